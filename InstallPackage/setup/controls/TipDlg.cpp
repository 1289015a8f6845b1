/*
 * Runs a modal box that is either a message with one action button or, in wait mode, a status line
 * that stays until the owner closes it. Mode and texts must be set before DoModal, since
 * OnInitDialog lays the box out from them. A close may be asked for from another thread:
 * m_closeLock guards m_window and m_closeRequested, and the request is stored, posted or dropped
 * depending on whether the window is still to come, open or gone. Enter and the system menu's
 * Close go through OnOK and OnCancel instead, which do nothing in wait mode.
 */
#include "TipDlg.h"

#include "BoxCommon.h"
#include "Layout.h"
#include "PageFrame.h"
#include "UiText.h"
#include "res/ui/UiResourceIds.h"
#include "winui/Gdi.h"

namespace {
const UINT_PTR kWaitTimer = 1;
// Asks the box's own thread to end it (OnBnClickedClose from another thread).
const UINT kCloseRequest = WM_APP + 0x3A1;
} // namespace

CTipDlg::CTipDlg(HWND parent) : CDialogWindow(IDD_MESSAGE_BOX, parent), m_buttonCaption(UiText("close"))
{}

CTipDlg::~CTipDlg()
{
    delete m_tip;
}

void CTipDlg::BindControls()
{
    m_btnClose.Attach(GetSafeHwnd(), IDC_BOX_CLOSE);
    m_btnAction.Attach(GetSafeHwnd(), IDCANCEL);
}

BOOL CTipDlg::OnInitDialog()
{
    using namespace BoxCommon;
    HWND box = GetSafeHwnd();
    {
        // Marking the window open and looking for an early request are one step under the lock. A
        // close from another thread has either set the flag by now or will find the window open
        // and post to it, so none is lost.
        std::lock_guard<std::mutex> lock(m_closeLock);
        m_window = Window::Open;
        if (m_closeRequested) {
            // The owner's work ended before the box could open: it ends at once, never shown.
            EndDialog(IDCLOSE);
            return TRUE;
        }
    }
    CreatePageFonts();
    SetWindowPos(box, nullptr, 0, 0, 0, 0, SWP_NOZORDER);
    const int W = kWidth, H = kHeight;

    SetFontOf(box, IDC_BOX_WAIT_LINE, g_fontTitle);
    SetDlgItemTextW(box, IDC_BOX_WAIT_LINE, m_waitText.GetString());
    MoveControl(box, IDC_BOX_WAIT_LINE, 84, 30, 256, 24);
    ShowWindow(GetItem(IDC_BOX_WAIT_LINE), SW_HIDE);

    MoveControl(box, IDC_BOX_CLOSE, W - 32, 8, 24, 24);
    MoveControl(box, IDC_BOX_ICON, 28, 60, 40, 40);

    m_edit = FindMessageEdit(box);
    if (m_edit) {
        SendMessageW(m_edit, WM_SETFONT, reinterpret_cast<WPARAM>(g_fontText), TRUE);
        MoveWindowTo(m_edit, 84, 24, W - 104, H - 72);
        SetWindowTextW(m_edit, L"");
    }

    SetFontOf(box, IDCANCEL, g_fontBold);
    m_btnAction.SetCaption(m_buttonCaption);
    const TEXTMETRICW tm = WinUI::DefaultTextMetrics(GetItem(IDCANCEL));
    // The caption "Close" in a 400 x 200 box gives x 280, y 152 and 96 x 32; a longer caption
    // moves the left edge and keeps the right one at 376.
    const UiLayout::Box button = UiLayout::MessageActionButton(W, H, m_buttonCaption.GetLength(), tm.tmAveCharWidth);
    MoveControl(box, IDCANCEL, button.x, button.y, button.width, button.height);
    m_btnAction.SetButtonType(0);

    ShowMessage(box, m_edit, m_message, 300, &m_tip);

    if (m_wait) {
        ShowWindow(GetItem(IDC_BOX_CLOSE), SW_HIDE);
        ShowWindow(GetItem(IDCANCEL), SW_HIDE);
        if (m_edit)
            ShowWindow(m_edit, SW_HIDE);
        // Icon and status line get the same middle: 80 + 40 / 2 and 88 + 24 / 2 are both 100, half
        // the box's height.
        MoveControl(box, IDC_BOX_ICON, 28, 80, 40, 40);
        ShowWindow(GetItem(IDC_BOX_WAIT_LINE), SW_SHOW);
        MoveControl(box, IDC_BOX_WAIT_LINE, 84, 88, 256, 24);
        SetFontOf(box, IDC_BOX_WAIT_LINE, g_fontText);
        InvalidateCtrlArea(box, IDC_BOX_WAIT_LINE);
        SetTimer(box, kWaitTimer, 500, nullptr);
    }

    SetWindowPos(box, nullptr, 0, 0, W, H, SWP_NOZORDER);
    ShowWindow(box, SW_SHOWNORMAL);
    CenterOnLastPage(box);
    InvalidateCtrlArea(box, IDCANCEL);
    return TRUE;
}

void CTipDlg::OnBnClickedClose()
{
    {
        std::lock_guard<std::mutex> lock(m_closeLock);
        if (m_window == Window::Ended)
            return;
        if (m_window == Window::NotYetOpen) {
            m_closeRequested = true;
            return;
        }
        HWND box = GetSafeHwnd();
        if (GetWindowThreadProcessId(box, nullptr) != GetCurrentThreadId()) {
            // Posting under the lock keeps the handle valid, as OnDestroy has to wait. Sending
            // instead could deadlock: the box's thread may be waiting for this lock and would not
            // answer.
            PostMessageW(box, kCloseRequest, 0, 0);
            return;
        }
    }
    // The lock is released by now, but WM_DESTROY is handled on this same thread, so the window
    // cannot go away in between.
    EndDialog(IDCLOSE);
}

void CTipDlg::OnDestroy()
{
    std::lock_guard<std::mutex> lock(m_closeLock);
    // From here on OnBnClickedClose returns before it uses the handle, whose value the system may
    // give to another window.
    m_window = Window::Ended;
}

bool CTipDlg::OnCommand(int id, int code, HWND control)
{
    if (id == IDC_BOX_CLOSE && code == BN_CLICKED) {
        OnBnClickedClose();
        return true;
    }
    return CDialogWindow::OnCommand(id, code, control);
}

// The result is IDCANCEL, the action button's id, so a caller cannot tell Enter from a click on
// it.
void CTipDlg::OnOK()
{
    // Enter acts as the action button; a wait box ignores it.
    if (!m_wait)
        EndDialog(IDCANCEL);
}

void CTipDlg::OnCancel()
{
    // While the owner's operation runs, neither Esc nor the system menu's Close ends a wait box.
    if (!m_wait)
        EndDialog(IDCANCEL);
}

bool CTipDlg::PreTranslateMessage(MSG* msg)
{
    if (m_wait)
        return CDialogWindow::PreTranslateMessage(msg);
    if (m_tip && (msg->message == WM_MOUSEMOVE || msg->message == WM_MOUSELEAVE))
        m_tip->RelayEvent(msg);
    // Left alone, Esc would become the IDCANCEL command and count as a click on the action button.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return true;
    return CDialogWindow::PreTranslateMessage(msg);
}

bool CTipDlg::OnPaint()
{
    if (!m_wait)
        BoxCommon::SkinCloseButton(m_btnClose);
    BoxCommon::PaintBackground(GetSafeHwnd());
    return true;
}

bool CTipDlg::OnEraseBackground(HDC, BOOL* erased)
{
    *erased = TRUE;
    return true;
}

HBRUSH CTipDlg::OnCtlColor(HDC dc, HWND control, UINT)
{
    if ((control && control == m_edit) || control == GetItem(IDC_BOX_WAIT_LINE)) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, BoxCommon::kTextColour);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    return nullptr;
}

void CTipDlg::OnTimer(UINT_PTR id)
{
    if (id != kWaitTimer || !m_wait)
        return;
    HWND line = GetItem(IDC_BOX_WAIT_LINE);
    const int length = GetWindowTextLengthW(line);
    std::wstring current(static_cast<size_t>(length) + 1, L'\0');
    // The animation keeps no counter: the shown text is its state. "Cancelling" has 10 characters,
    // so 11 are reserved for the terminator's sake and the string is cut back to the 10 really
    // copied.
    current.resize(static_cast<size_t>(GetWindowTextW(line, &current[0], length + 1)));
    const std::wstring next = UiLayout::NextWaitLine(m_waitText, current);
    if (next != current)
        SetWindowTextW(line, next.c_str());
    // The line is drawn over a hollow brush, so old dots vanish only when the background under
    // them is painted again.
    InvalidateCtrlArea(GetSafeHwnd(), IDC_BOX_WAIT_LINE);
}

void CTipDlg::OnLButtonDown(UINT, POINT point)
{
    if (!m_wait)
        DragWindowFrom(GetSafeHwnd(), point);
}

bool CTipDlg::OnMessage(UINT message, WPARAM, LPARAM, LRESULT* result)
{
    // Ends the box directly and not through OnCancel, which would ignore it in wait mode.
    if (message == kCloseRequest) {
        EndDialog(IDCLOSE);
        *result = 0;
        return true;
    }
    return false;
}
