/*
 * Asks a yes-or-no question in a modal box that paints its own skin. The texts must be set before
 * DoModal, because OnInitDialog passes them to the controls once. Button clicks arrive in
 * OnCommand, while window closes are caught in OnMessage and Esc and Enter in PreTranslateMessage,
 * before they can turn into button commands. The box owns the tooltip that ShowMessage may hand
 * back, and feeds it the mouse moves.
 */
#include "TipCertainDlg.h"

#include "BoxCommon.h"
#include "PageFrame.h"
#include "UiText.h"
#include "res/ui/UiResourceIds.h"

CTipCertainDlg::CTipCertainDlg(HWND parent)
    : CDialogWindow(IDD_QUESTION_BOX, parent), m_okCaption(UiText("ok")), m_cancelCaption(UiText("cancel"))
{}

CTipCertainDlg::~CTipCertainDlg()
{
    delete m_tip;
}

void CTipCertainDlg::BindControls()
{
    m_btnClose.Attach(GetSafeHwnd(), IDC_BOX_CLOSE);
    m_btnOk.Attach(GetSafeHwnd(), IDOK);
    m_btnCancel.Attach(GetSafeHwnd(), IDCANCEL);
}

BOOL CTipCertainDlg::OnInitDialog()
{
    using namespace BoxCommon;
    HWND box = GetSafeHwnd();
    CreatePageFonts();
    SetWindowPos(box, nullptr, 0, 0, 0, 0, SWP_NOZORDER);
    const int W = kWidth, H = kHeight;

    MoveControl(box, IDC_BOX_CLOSE, W - 32, 8, 24, 24);
    MoveControl(box, IDC_BOX_ICON, 28, 60, 40, 40);

    m_edit = FindMessageEdit(box);
    if (m_edit) {
        SendMessageW(m_edit, WM_SETFONT, reinterpret_cast<WPARAM>(g_fontText), TRUE);
        MoveWindowTo(m_edit, 84, 24, 296, 128);
    }

    SetFontOf(box, IDOK, g_fontBold);
    m_btnOk.SetCaption(m_okCaption);
    // With W = 400 and H = 200 this button covers x 176 to 272 and y 152 to 184. The secondary one
    // starts at x 284, which leaves a gap of 12 pixels.
    MoveControl(box, IDOK, W - 224, H - 48, 96, 32);
    m_btnOk.SetButtonType(1);

    SetFontOf(box, IDCANCEL, g_fontBold);
    m_btnCancel.SetCaption(m_cancelCaption);
    MoveControl(box, IDCANCEL, W - 116, H - 48, 96, 32);
    m_btnCancel.SetButtonType(0);

    ShowMessage(box, m_edit, m_message, 360, &m_tip);

    SkinCloseButton(m_btnClose);

    SetWindowPos(box, nullptr, 0, 0, W, H, SWP_NOZORDER);
    ShowWindow(box, SW_SHOW);
    ShowWindow(box, SW_SHOWNORMAL);
    CenterOnLastPage(box);
    InvalidateCtrlArea(box, IDCANCEL);
    return TRUE;
}

bool CTipCertainDlg::OnCommand(int id, int code, HWND control)
{
    if (id == IDC_BOX_CLOSE && code == BN_CLICKED) {
        OnBnClickedClose();
        return true;
    }
    // BN_CLICKED is 0, the same code the dialog manager sends with IDCANCEL for Esc, so this test
    // cannot tell a key from a click. PreTranslateMessage has to stop the key earlier.
    if (id == IDCANCEL && code == BN_CLICKED) {
        OnBnClickedCancel();
        return true;
    }
    return CDialogWindow::OnCommand(id, code, control);
}

bool CTipCertainDlg::OnMessage(UINT message, WPARAM, LPARAM, LRESULT* result)
{
    // A close that is no click on a button (Alt+F4, the system menu's or the taskbar's Close) answers
    // nothing: the default would turn it into the secondary button's command.
    if (message == WM_CLOSE) {
        OnBnClickedClose();
        *result = 0;
        return true;
    }
    return false;
}

bool CTipCertainDlg::PreTranslateMessage(MSG* msg)
{
    if (m_tip && (msg->message == WM_MOUSEMOVE || msg->message == WM_MOUSELEAVE))
        m_tip->RelayEvent(msg);
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN))
        return true;
    return CDialogWindow::PreTranslateMessage(msg);
}

bool CTipCertainDlg::OnPaint()
{
    BoxCommon::PaintBackground(GetSafeHwnd());
    return true;
}

bool CTipCertainDlg::OnEraseBackground(HDC, BOOL* erased)
{
    *erased = TRUE;
    return true;
}

HBRUSH CTipCertainDlg::OnCtlColor(HDC dc, HWND control, UINT)
{
    // The hollow brush keeps the painted background visible behind the text. The null test stops a
    // null control from matching an m_edit that was not found.
    if (control && control == m_edit) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, BoxCommon::kTextColour);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    return nullptr;
}

void CTipCertainDlg::OnLButtonDown(UINT, POINT point)
{
    DragWindowFrom(GetSafeHwnd(), point);
}
