/*
 * Runs the prompt that asks for another port and closes with IDOK only when the entered one passes
 * the busy check. The edit field doubles as its own hint: m_placeholderText is shown as ordinary
 * text, and m_placeholder tells whether the field counts as unfilled, which selects its colour and
 * whether focus clears it. Text set by the code goes through SetEditText, whose flag keeps
 * OnEnChangePort from treating it as typing. A busy port rewrites the prompt text and empties the
 * field, and the dialog stays open.
 */
#include "NignxPort.h"

#include <atomic>
#include <cwchar>

#include "Layout.h"
#include "PageFrame.h"
#include "UiText.h"
#include "base/Log.h"
#include "base/PortCheck.h"
#include "config/InstallState.h"
#include "res/ui/UiResourceIds.h"
#include "winui/Gdi.h"

namespace {

bool DefaultPortBusy(unsigned short port)
{
    return Base::CPortCheck::GetInstance()->CheckPort(port, Base::CPortCheck::kTcp);
}

// Atomic because prompts open on worker threads, while SetPortBusyCheck may swap the pointer from
// another one.
std::atomic<CNignxPort::PortBusyCheck> g_portBusy{&DefaultPortBusy};

const COLORREF kBack = RGB(0x29, 0x29, 0x29);
const COLORREF kFrame = RGB(0x53, 0x53, 0x53);
const COLORREF kText = RGB(0xAB, 0xAB, 0xAB);
const COLORREF kPlaceholder = RGB(0x65, 0x65, 0x65);

} // namespace

void CNignxPort::SetPortBusyCheck(PortBusyCheck check)
{
    // Passing null puts the default checker back, so the pointer called by the OK handler is not
    // null.
    g_portBusy = check ? check : &DefaultPortBusy;
}

CNignxPort::CNignxPort(unsigned short port, HWND parent) : CDialogWindow(IDD_PORT_PROMPT, parent)
{
    SetPort(port);
}

INT_PTR CNignxPort::DoModal()
{
    if (SetUp::CInstallState::GetInstance()->IsUnattended()) {
        // Nobody is there to answer: the caller keeps the port it had.
        LOG("port %u is in use; no port prompt in an unattended run", static_cast<unsigned>(m_port));
        return IDCANCEL;
    }
    return CDialogWindow::DoModal();
}

void CNignxPort::BindControls()
{
    m_btnOk.Attach(GetSafeHwnd(), IDOK);
}

BOOL CNignxPort::OnInitDialog()
{
    HWND box = GetSafeHwnd();
    CreatePageFonts();
    SetWindowPos(box, nullptr, 0, 0, 360, 168, SWP_NOZORDER);
    ShowWindow(box, SW_SHOWNORMAL);
    // Centring reads the window's current size, so the 360 by 168 size has to be set before this
    // call.
    CenterOnLastPage(box);

    HWND prompt = GetItem(IDC_PORT_TEXT);
    SendMessageW(prompt, WM_SETFONT, reinterpret_cast<WPARAM>(g_fontText), TRUE);
    SetWindowPos(prompt, nullptr, 20, 36, 312, 24, SWP_NOZORDER);
    ShowPortPrompt(m_port);

    HWND edit = GetItem(IDC_PORT_EDIT);
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(g_fontText), TRUE);
    SetWindowPos(edit, nullptr, 20, 64, 320, 32, SWP_NOZORDER);
    // Kept whole, range suffix included, because the change and OK handlers recognise the hint by
    // comparing the field's text with this string.
    m_placeholderText = UiText("PleaseEntesAyxcEuu");
    m_placeholderText += L"(1~65535)";
    SetEditText(m_placeholderText.GetString());

    RECT format{};
    // Read after the edit has been resized and given its font, since both the client height and
    // the line height go into the vertical offset.
    GetClientRect(edit, &format);
    const TEXTMETRICW tm = WinUI::DefaultTextMetrics(edit);
    const int off = UiLayout::CenteredLineOffset(format.bottom - format.top, tm.tmHeight + tm.tmExternalLeading);
    format.left += 3;
    format.right -= 6;
    OffsetRect(&format, 0, off);
    // Moving the formatting rectangle down centres the line vertically. This message has an effect
    // only on a multi-line edit, and it does not redraw the control.
    SendMessageW(edit, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&format));

    HWND ok = GetItem(IDOK);
    SendMessageW(ok, WM_SETFONT, reinterpret_cast<WPARAM>(g_fontBold), TRUE);
    m_btnOk.SetCaption(UiText("ok"));
    SetWindowPos(ok, nullptr, 244, 116, 96, 32, SWP_NOZORDER);
    m_btnOk.SetButtonType(1);
    return TRUE;
}

void CNignxPort::ShowPortPrompt(unsigned short port)
{
    // The translated text is never used as a format: its one number placeholder is filled here.
    const std::wstring text = UiLayout::FillNumberPlaceholder(UiString("DLG_NGINX_MSG"), port);
    SetDlgItemTextW(GetSafeHwnd(), IDC_PORT_TEXT, text.c_str());
    // The prompt text is drawn transparently, so without repainting the dialog beneath it the new
    // sentence would appear over the old one.
    InvalidateCtrlArea(GetSafeHwnd(), IDC_PORT_TEXT);
}

CString CNignxPort::EditText() const
{
    HWND edit = GetItem(IDC_PORT_EDIT);
    const int length = GetWindowTextLengthW(edit);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(edit, &text[0], length + 1)));
    return CString(text);
}

void CNignxPort::SetEditText(const wchar_t* text)
{
    // Text set from code is never a user change.
    m_settingText = true;
    // Any EN_CHANGE this raises arrives before the call returns, so the flag needs to span only
    // this line.
    SetDlgItemTextW(GetSafeHwnd(), IDC_PORT_EDIT, text);
    m_settingText = false;
}

void CNignxPort::OnEnChangePort()
{
    if (m_settingText)
        return;
    const CString text = EditText();
    // A rejected entry clears the whole field, not just the last character. The local text keeps
    // the old content, so the test below still sees an entry and ends placeholder mode.
    if (text != m_placeholderText && !UiLayout::IsPortText(text))
        SetEditText(L"");
    if (text.IsEmpty() && !m_placeholder)
        m_placeholder = true;
    else if (text != m_placeholderText)
        m_placeholder = false;
}

void CNignxPort::OnEnSetFocusPort()
{
    if (m_placeholder) {
        SetEditText(L"");
        m_placeholder = false;
    }
}

void CNignxPort::OnBnClickedOk()
{
    const CString text = EditText();
    // An empty field, the untouched hint or an invalid entry leaves the dialog open without a
    // message.
    if (text.IsEmpty() || text == m_placeholderText || !UiLayout::IsPortText(text))
        return;
    // The cast relies on the IsPortText check above, as it would wrap by itself: 65537 would
    // become 1. Base 10 makes a leading zero harmless, so 080 reads as 80, not as octal.
    m_port = static_cast<unsigned short>(std::wcstoul(text.GetString(), nullptr, 10));
    PortBusyCheck busy = g_portBusy;
    if (busy(m_port)) {
        ShowPortPrompt(m_port);
        SetEditText(L"");
        return;
    }
    EndDialog(IDOK);
}

void CNignxPort::OnOK()
{
    // Sends the dialog's OK action through the same checks, so that it cannot close the prompt
    // with an unchecked port.
    OnBnClickedOk();
}

bool CNignxPort::OnCommand(int id, int code, HWND control)
{
    if (id == IDC_PORT_EDIT) {
        if (code == EN_CHANGE)
            OnEnChangePort();
        else if (code == EN_SETFOCUS)
            OnEnSetFocusPort();
        return true;
    }
    return CDialogWindow::OnCommand(id, code, control);
}

bool CNignxPort::PreTranslateMessage(MSG* msg)
{
    // Caught before the dialog manager can turn Esc into IDCANCEL.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return true;
    return CDialogWindow::PreTranslateMessage(msg);
}

bool CNignxPort::OnPaint()
{
    WinUI::CPaintScope paint(GetSafeHwnd());
    RECT client{};
    GetClientRect(GetSafeHwnd(), &client);
    WinUI::CMemoryDc memory(paint.Dc());
    WinUI::CBitmap surface(CreateCompatibleBitmap(paint.Dc(), client.right, client.bottom));
    // When no off-screen surface can be had, the plain background is painted directly, without the
    // edit's frame.
    if (!memory.Dc() || !surface) {
        WinUI::FillSolid(paint.Dc(), client, kBack);
        return true;
    }
    {
        // The inner scope deselects the bitmap before it is destroyed; GDI does not delete a
        // bitmap that is still selected into a DC.
        WinUI::CSelection use(memory.Dc(), surface.Get());
        WinUI::FillSolid(memory.Dc(), client, kBack);
        // One pixel larger than the edit on each side: the edit covers x 20 to 340 and y 64 to 96,
        // this covers 19 to 341 and 63 to 97. The ring left visible is the border, so both must
        // change together.
        WinUI::FillSolid(memory.Dc(), RECT{19, 63, 19 + 322, 63 + 34}, kFrame);
        BitBlt(paint.Dc(), 0, 0, client.right, client.bottom, memory.Dc(), 0, 0, SRCCOPY);
    }
    return true;
}

HBRUSH CNignxPort::OnCtlColor(HDC dc, HWND control, UINT)
{
    if (control == GetItem(IDC_PORT_TEXT)) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kText);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    if (control == GetItem(IDC_PORT_EDIT)) {
        RECT client{};
        GetClientRect(control, &client);
        // The null brush returned below paints nothing, so the field's background has to be filled
        // here.
        WinUI::FillSolid(dc, client, kBack);
        SetBkColor(dc, kBack);
        SetTextColor(dc, m_placeholder ? kPlaceholder : kText);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    return nullptr;
}

void CNignxPort::OnLButtonDown(UINT, POINT point)
{
    DragWindowFrom(GetSafeHwnd(), point);
}
