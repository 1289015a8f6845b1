/*
 * Paints a flat text button and tracks its hover, pressed and disabled states. Mouse moves change
 * the state and request a repaint; the draw request then records the item rectangle, folds in the
 * pressed flag, fetches the caption if none is cached, and paints with colours looked up from
 * type, style and state. The recorded rectangle is shared with the mouse tracking, which uses it
 * to tell when the pointer has left.
 */
#include "MyButton.h"

#include <windowsx.h>

#include "winui/Gdi.h"

CMyButton::Colours CMyButton::StateColours(int type, int style, int state)
{
    // An unknown state falls back to Normal, which keeps the index inside the four-entry tables.
    if (state < Normal || state > Disabled)
        state = Normal;
    static const Colours darkPrimary[4] = {{RGB(0x68, 0x68, 0x68), RGB(0x09, 0x0A, 0x0B), RGB(0x47, 0x47, 0x47)},
                                           {RGB(0x68, 0x68, 0x68), RGB(0x33, 0x33, 0x33), RGB(0x47, 0x47, 0x47)},
                                           {RGB(0xFF, 0xFF, 0xFF), RGB(0x24, 0x24, 0x24), RGB(0x47, 0x47, 0x47)},
                                           {RGB(0x45, 0x45, 0x45), RGB(0x20, 0x20, 0x20), RGB(0x2E, 0x2E, 0x2E)}};
    static const Colours redPrimary[4] = {{RGB(0xFF, 0xFF, 0xFF), RGB(0xF5, 0x25, 0x2C), RGB(0xF5, 0x25, 0x2C)},
                                          {RGB(0xFF, 0xFF, 0xFF), RGB(0xF7, 0x50, 0x56), RGB(0xF7, 0x50, 0x56)},
                                          {RGB(0xFF, 0xFF, 0xFF), RGB(0xDC, 0x21, 0x27), RGB(0xDC, 0x21, 0x27)},
                                          {RGB(0xFF, 0xFF, 0xFF), RGB(0xF9, 0x91, 0x95), RGB(0xF9, 0x91, 0x95)}};
    static const Colours blackSecondary[4] = {{RGB(0xB2, 0xB2, 0xB2), RGB(0x09, 0x0A, 0x0B), RGB(0x47, 0x47, 0x47)},
                                              {RGB(0xB2, 0xB2, 0xB2), RGB(0x33, 0x33, 0x33), RGB(0x47, 0x47, 0x47)},
                                              {RGB(0xFF, 0xFF, 0xFF), RGB(0x24, 0x24, 0x24), RGB(0x47, 0x47, 0x47)},
                                              {RGB(0x99, 0x99, 0x99), RGB(0x53, 0x56, 0x59), RGB(0x53, 0x56, 0x59)}};
    static const Colours greySecondary[4] = {{RGB(0xB2, 0xB2, 0xB2), RGB(0x29, 0x29, 0x29), RGB(0x47, 0x47, 0x47)},
                                             {RGB(0xB2, 0xB2, 0xB2), RGB(0x33, 0x33, 0x33), RGB(0x47, 0x47, 0x47)},
                                             {RGB(0xFF, 0xFF, 0xFF), RGB(0x24, 0x24, 0x24), RGB(0x47, 0x47, 0x47)},
                                             {RGB(0x99, 0x99, 0x99), RGB(0x53, 0x56, 0x59), RGB(0x53, 0x56, 0x59)}};
    // Style 3 matters only for a nonzero type and style 5 only for type 0. The defaults, type 1
    // and style 0, therefore give the red table.
    if (type != 0)
        return style == 3 ? darkPrimary[state] : redPrimary[state];
    return style == 5 ? blackSecondary[state] : greySecondary[state];
}

void CMyButton::SetCaption(CString text)
{
    // Emptying the cached caption makes the next OnDrawItem read the window text again; without
    // this the old caption would still be painted.
    m_caption.Empty();
    if (GetSafeHwnd())
        SetWindowTextW(GetSafeHwnd(), text.GetString());
}

void CMyButton::OnAttached()
{
    HWND hwnd = GetSafeHwnd();
    SetWindowLongPtrW(hwnd, GWL_STYLE, GetWindowLongPtrW(hwnd, GWL_STYLE) | BS_OWNERDRAW);
}

LRESULT CMyButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        // SendMessageW returns only after the parent has handled the notice, so the parent acts
        // before the default button processing below.
        SendMessageW(GetParentWindow(), m_type ? WM_MYBUTTON_PRIMARY : WM_MYBUTTON_SECONDARY,
                     message == WM_LBUTTONDOWN ? 1 : 0, 0);
        break;
    case WM_MOUSEMOVE: OnMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); break;
    default: break;
    }
    return Default(message, wParam, lParam);
}

void CMyButton::OnMouseMove(POINT point)
{
    HWND hwnd = GetSafeHwnd();
    // Capture is held while the pointer is over the button, so moves outside it still arrive here
    // and the leave can be noticed. If capture was lost meanwhile, for example after a click, the
    // next move takes it again and returns the state to Hover.
    if (!m_tracking || GetCapture() != hwnd) {
        m_tracking = 1;
        SetCapture(hwnd);
        m_state = Hover;
        Invalidate();
    } else if (!PtInRect(&m_item, point)) {
        m_tracking = 0;
        ReleaseCapture();
        m_state = Normal;
        Invalidate();
    }
}

bool CMyButton::OnDrawItem(DRAWITEMSTRUCT* dis)
{
    m_item = dis->rcItem;
    if (dis->itemState & ODS_SELECTED)
        m_state = Pressed;
    if (m_caption.IsEmpty()) {
        const int length = GetWindowTextLengthW(GetSafeHwnd());
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        // The buffer has room for the terminator; resizing to the copied count drops it.
        text.resize(static_cast<size_t>(GetWindowTextW(GetSafeHwnd(), &text[0], length + 1)));
        m_caption = text;
    }
    WinUI::CSavedState saved(dis->hDC);
    PaintButton(dis->hDC);
    return true;
}

void CMyButton::PaintButton(HDC dc)
{
    // Disabled is worked out anew from the window style at each paint. Clearing it first lets a
    // button that has been enabled again return to Normal.
    if (m_state == Disabled)
        m_state = Normal;
    if (GetWindowLongPtrW(GetSafeHwnd(), GWL_STYLE) & WS_DISABLED)
        m_state = Disabled;
    m_colours = StateColours(m_type, m_style, m_state);

    WinUI::CBrush fill(CreateSolidBrush(m_colours.fill));
    WinUI::CPen border(CreatePen(PS_SOLID, 1, m_colours.border));
    {
        WinUI::CSelection useBrush(dc, fill.Get());
        WinUI::CSelection usePen(dc, border.Get());
        // A corner ellipse of 0 x 0 gives square corners; this one call draws both the fill and
        // the frame.
        RoundRect(dc, m_item.left, m_item.top, m_item.right, m_item.bottom, 0, 0);
    }
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(GetSafeHwnd(), WM_GETFONT, 0, 0));
    WinUI::CSelection useFont(dc, font);
    SetTextColor(dc, m_colours.text);
    SetBkMode(dc, TRANSPARENT);
    RECT text = m_item;
    DrawTextW(dc, m_caption.GetString(), m_caption.GetLength(), &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}
