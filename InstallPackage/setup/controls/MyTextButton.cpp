/*
 * Turns a static control into clickable text driven by one state value. Mouse messages set m_state
 * and invalidate, and OnPaint then derives colour and underline from it. Hover depends on mouse
 * capture: the first move captures the mouse, so a later move outside the control still arrives
 * here and can end the hover. TextLayout serves both the painting and the layout request message,
 * so the two agree.
 */
#include "MyTextButton.h"

#include <windowsx.h>

#include <string>

#include "winui/Gdi.h"

COLORREF CMyTextButton::StateColour(int mode, int state)
{
    switch (state) {
    case Hover: return mode ? RGB(0xFF, 0xFF, 0xFF) : RGB(0x1E, 0x90, 0xFF);
    case Pressed: return RGB(0x35, 0x73, 0xC8);
    case Disabled: return RGB(0x3B, 0x5C, 0x89);
    default: return mode ? RGB(0xB2, 0xB2, 0xB2) : RGB(0x1E, 0x90, 0xFF);
    }
}

DrawnTextLayout CMyTextButton::TextLayout() const
{
    DrawnTextLayout layout;
    GetClientRect(GetSafeHwnd(), &layout.room);
    layout.format = m_mode == 0 ? DT_LEFT | DT_SINGLELINE | DT_NOPREFIX : DT_RIGHT | DT_SINGLELINE;
    return layout;
}

void CMyTextButton::OnAttached()
{
    HWND hwnd = GetSafeHwnd();
    // Without SS_NOTIFY a static control is transparent to the mouse and sends its parent no
    // STN_CLICKED.
    SetWindowLongPtrW(hwnd, GWL_STYLE, GetWindowLongPtrW(hwnd, GWL_STYLE) | SS_NOTIFY);
}

LRESULT CMyTextButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
        m_state = Pressed;
        Invalidate();
        // Leaves the switch rather than returning, so the control's default handling also sees the
        // button message.
        break;
    case WM_LBUTTONUP:
        m_state = Hover;
        Invalidate();
        break;
    case WM_MOUSEMOVE: OnMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); break;
    case WM_PAINT: OnPaint(); return 0;
    default:
        if (message == DrawnTextLayoutRequest() && lParam) {
            *reinterpret_cast<DrawnTextLayout*>(lParam) = TextLayout();
            return 1;
        }
        break;
    }
    return Default(message, wParam, lParam);
}

void CMyTextButton::OnMouseMove(POINT point)
{
    HWND hwnd = GetSafeHwnd();
    // Starting a hover takes the capture, also when another window holds it.
    if (!m_tracking || (GetCapture() && GetCapture() != hwnd)) {
        m_tracking = 1;
        SetCapture(hwnd);
        m_state = Hover;
        Invalidate();
        return;
    }
    RECT client{};
    GetClientRect(hwnd, &client);
    if (!PtInRect(&client, point)) {
        m_tracking = 0;
        ReleaseCapture();
        m_state = Normal;
        Invalidate();
    }
}

void CMyTextButton::OnPaint()
{
    HWND hwnd = GetSafeHwnd();
    WinUI::CPaintScope paint(hwnd);
    HDC dc = paint.Dc();
    // Disabled is worked out afresh from the window style at each paint, so a control enabled
    // again falls back to Normal, while Hover and Pressed survive a repaint.
    if (m_state == Disabled)
        m_state = Normal;
    if (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_DISABLED)
        m_state = Disabled;
    UpdateTextColor();

    WinUI::CFont drawn;
    if (HFONT font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0))) {
        LOGFONTW lf{};
        if (GetObjectW(font, sizeof(lf), &lf)) {
            if (m_mode == 0) {
                if (m_state == Hover || m_state == Pressed)
                    lf.lfUnderline = TRUE;
                else if (m_state == Normal)
                    lf.lfUnderline = FALSE;
            } else {
                lf.lfUnderline = FALSE;
            }
            drawn.Reset(CreateFontIndirectW(&lf));
        }
    }
    WinUI::CSelection useFont(dc, drawn.Get());
    SetTextColor(dc, m_textColour);
    SetBkMode(dc, TRANSPARENT);

    const int length = GetWindowTextLengthW(hwnd);
    // The extra element holds the terminator; the resize then trims to the count really copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(hwnd, &text[0], length + 1)));
    if (text.empty())
        return;
    DrawnTextLayout layout = TextLayout();
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &layout.room, layout.format);
}
