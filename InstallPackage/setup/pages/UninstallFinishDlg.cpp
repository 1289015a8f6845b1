// The uninstall finish page, opened by the uninstall progress page.
#include "UninstallFinishDlg.h"

#include "ExitCodes.h"
#include "PagePaint.h"
#include "PageSkin.h"
#include "PageText.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "components/Component.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "controls/BoxCommon.h"
#include "engine/ProcessMgr.h"
#include "engine/RunGather.h"
#include "res/pages/UninstallIds.h"

using Pages::Text;

// Shows how a removal ended and, once a button is pressed, ends the program with the removal's
// exit code. The exit code and the operation must be set before the page opens, because the text
// is chosen while the dialog is initialised and the operation's run is passed on to the agent.
// Both buttons lead into StartEnd, which starts the agent call on a worker. The worker's report
// arrives as a window message and the passing of its time bound as a timer; both meet in
// EndAfterAgentCall, which ends the page and the process.
CUninstallFinishDlg::CUninstallFinishDlg(HWND parent) : CPageWindow(IDD_UNINSTALL_FINISH_PAGE, parent, Frame{})
{
    LoadConfigValues();
}

void CUninstallFinishDlg::LoadConfigValues()
{
    m_brandName = Base::StringToWString(SetUp::CConfigXmlHandler::GetInstance()->GetBrandName());
}

// The button wrappers need their windows attached before OnInitDialog skins, captions and styles
// them.
void CUninstallFinishDlg::BindControls()
{
    m_btnClose.Attach(GetSafeHwnd(), IDC_PAGE_CLOSE);
    m_btnComplete.Attach(GetSafeHwnd(), IDC_UNINSTALL_COMPLETE);
}

BOOL CUninstallFinishDlg::OnInitDialog()
{
    using BoxCommon::MoveControl;
    using BoxCommon::SetFontOf;
    HideWhileBuilding();
    HWND page = GetSafeHwnd();
    CreatePageFonts();

    for (int id : {IDC_PAGE_PICTURE, IDC_PAGE_DETAIL_PICTURE, IDC_UNINSTALL_FINISH_PICTURE, IDC_PAGE_TITLE,
                   IDC_PAGE_CLOSE})
        ShowWindow(GetItem(id), SW_HIDE);
    SetFontOf(page, IDC_PAGE_TITLE, g_fontTitle);
    SetDlgItemTextW(page, IDC_PAGE_TITLE, Text("installguide", {m_brandName}).GetString());
    Pages::SkinCloseButton(m_btnClose);
    MoveControl(page, IDC_PAGE_CLOSE, 688, 10, 24, 24);

    HWND message = GetDlgItem(page, IDC_UNINSTALL_MESSAGE);
    // Both layouts centre on x = 360, half the page width of 720: 247 + 226 / 2 for the short
    // success line and 110 + 500 / 2 for the taller box that has room for the code and the folder
    // path.
    if (m_exitCode == SetUp::kExitSuccess) {
        SetWindowTextW(message, Text("uninstallcomplete").GetString());
        BoxCommon::MoveWindowTo(message, 247, 213, 226, 25);
    } else {
        // Something other than files in use stayed: the page must not claim a completed removal. It
        // names the code and the log folder, whose lines name what stayed.
        const std::string logFolder = Base::CFileUtils::GetPublicDir() +
                                      SetUp::CConfigXmlHandler::GetInstance()->GetBrandName() + "\\install_log";
        SetWindowTextW(message, Text("uninstallfailedtip", {CString(std::to_wstring(m_exitCode)),
                                                            CString(Base::StringToWString(logFolder))})
                                    .GetString());
        BoxCommon::MoveWindowTo(message, 110, 190, 500, 100);
    }
    SendMessageW(message, WM_SETFONT, reinterpret_cast<WPARAM>(g_fontTitle), TRUE);

    m_btnComplete.SetButtonType(0);
    m_btnComplete.SetStyle(5);
    m_btnComplete.SetCaption(Text("complete"));
    SetFontOf(page, IDC_UNINSTALL_COMPLETE, g_fontBold);
    MoveControl(page, IDC_UNINSTALL_COMPLETE, 230, 305, 260, 32);

    ShowCentered(720, 456, true);
    ShowWindow(page, SW_SHOWNORMAL);
    LOG("uninstall finish page shown (exit code %d)", m_exitCode);
    return TRUE;
}

bool CUninstallFinishDlg::PreTranslateMessage(MSG* msg)
{
    // Swallowed here, Escape does not reach the dialog's keyboard handling, which would turn it
    // into IDCANCEL.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return true;
    return CPageWindow::PreTranslateMessage(msg);
}

bool CUninstallFinishDlg::OnCommand(int id, int code, HWND control)
{
    if (code == BN_CLICKED && id == IDC_UNINSTALL_COMPLETE) {
        OnBnClickedComplete();
        return true;
    }
    if (code == BN_CLICKED && id == IDC_PAGE_CLOSE) {
        OnBnClickedClose();
        return true;
    }
    // Windows can send these ids without a click on either button, IDOK for Enter and IDCANCEL for
    // Alt+F4, so they are consumed whatever the notification code.
    if (id == IDOK || id == IDCANCEL)
        return true; // only Complete ends this page
    return CPageWindow::OnCommand(id, code, control);
}

void CUninstallFinishDlg::OnBnClickedComplete()
{
    StartEnd(true);
}

void CUninstallFinishDlg::OnBnClickedClose()
{
    StartEnd(false);
}

void CUninstallFinishDlg::StartEnd(bool endPage)
{
    // The end starts once. This test stands before m_endPage is set, so a later click on the other
    // button cannot change the first choice.
    if (m_agentCall.Started()) {
        LOG("Complete while the agent is being started");
        return;
    }
    m_endPage = endPage;
    EnableWindow(GetItem(IDC_UNINSTALL_COMPLETE), FALSE);
    Base::CFileUtils::delTempDir();
    // The agent's steps after a removal run on a worker (its start waits for its services); the page ends
    // once they have reported back.
    const std::string root = Base::CStringToString(SetUp::CInstallState::GetInstance()->GetInstallPath());
    const std::shared_ptr<const SetUp::Run> run = m_operation ? m_operation->run : nullptr;
    // The worker gets copies of the root and of the shared run and does not capture the page, so
    // its steps do not depend on the page's members staying alive.
    m_agentCall.Start(GetSafeHwnd(), [root, run]() {
        SetUp::CComponent agent(SetUp::kComponentAgent, root, SetUp::RunOrGathered(run, root));
        agent.StartWatchDogByProduct(true);
    });
}

void CUninstallFinishDlg::EndAfterAgentCall(bool reported)
{
    // The report and the timer can both lead here, and a false from Finish leaves without ending
    // anything. When the bound passed without a report, the worker may still be busy, so the
    // temporary folder is not deleted again. The exit code stays the removal's in both cases: a
    // removal that ended with 0 still exits with 0.
    if (!m_agentCall.Finish(reported))
        return;
    // The component object gathers its run, which makes the temporary folder again: it goes once more.
    if (reported)
        Base::CFileUtils::delTempDir();
    LOG("the uninstall finish page ends the run (exit code %d)", m_exitCode);
    if (m_endPage)
        OnCancel();
    Base::ExitProgram(m_exitCode);
}

bool CUninstallFinishDlg::OnMessage(UINT message, WPARAM, LPARAM, LRESULT* result)
{
    if (message != WM_AGENT_CALL_DONE)
        return false;
    EndAfterAgentCall(true);
    *result = 0;
    return true;
}

void CUninstallFinishDlg::OnTimer(UINT_PTR id)
{
    // False tells the end that the bound passed with no report from the worker.
    if (id == CAgentCall::kTimerId)
        EndAfterAgentCall(false);
}

void CUninstallFinishDlg::OnDestroy()
{
    m_agentCall.Detach();
}

bool CUninstallFinishDlg::OnPaint()
{
    PaintPageBitmap(GetSafeHwnd(), IDB_UNINSTALL_FINISH_BACKGROUND);
    return true;
}

HBRUSH CUninstallFinishDlg::OnCtlColor(HDC dc, HWND control, UINT type)
{
    // Other control types keep their default colours. For static text, the transparent mode and
    // the hollow brush let the page bitmap show behind the letters, and the colour follows the
    // same success test as the message.
    if (type != CTLCOLOR_STATIC)
        return nullptr;
    (void)control;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, m_exitCode == SetUp::kExitSuccess ? Pages::kDoneColour : Pages::kFailedColour);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}
