// The restart page, opened by the progress page after an installation of the open-API package and by
// the uninstall progress page after a removal that left files to the next restart.
#include "RestartDlg.h"

#include <commctrl.h>

#include "ExitCodes.h"
#include "PagePaint.h"
#include "PageText.h"
#include "base/CommandLine.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "components/Component.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "controls/BoxCommon.h"
#include "engine/ProcessMgr.h"
#include "engine/RunGather.h"
#include "res/pages/RestartIds.h"

using Pages::Text;

namespace {

const COLORREF kLabelColour = RGB(0xB3, 0xB3, 0xB3);

bool IsPageText(int id)
{
    switch (id) {
    case IDC_RESTART_HEADING:
    case IDC_RESTART_RESULT:
    case IDC_RESTART_ADVICE:
    case IDC_RESTART_NOW_LABEL:
    case IDC_RESTART_LATER_LABEL:
    case IDC_RESTART_NOTE: return true;
    default: return false;
    }
}

} // namespace

const char CRestartDialog::kRestartCommand[] = "shutdown -r -t 0 -f";

CRestartDialog::CRestartDialog(HWND parent) : CPageWindow(IDD_RESTART_PAGE, parent, Frame{Erase::System, true, true})
{
    LoadConfigValues();
}

void CRestartDialog::LoadConfigValues()
{
    m_displayName = Base::StringToWString(SetUp::CConfigXmlHandler::GetInstance()->GetDisplayName());
}

void CRestartDialog::BindControls()
{
    HWND page = GetSafeHwnd();
    m_checkRestartNow.Attach(page, IDC_RESTART_NOW);
    m_checkRestartLater.Attach(page, IDC_RESTART_LATER);
    m_btnComplete.Attach(page, IDC_RESTART_COMPLETE);
}

void CRestartDialog::SetLabel(int id, int x, int y, int width, int height, HFONT font, const CString& text, int tip)
{
    HWND page = GetSafeHwnd();
    BoxCommon::MoveControl(page, id, x, y, width, height);
    BoxCommon::SetFontOf(page, id, font);
    SetDlgItemTextW(page, id, text.GetString());
    HWND label = GetItem(id);
    SetWindowLongPtrW(label, GWL_STYLE, GetWindowLongPtrW(label, GWL_STYLE) | SS_NOTIFY);
    if (tip < 0)
        return;
    std::unique_ptr<WinUI::CToolTip> tooltip(new WinUI::CToolTip());
    if (!tooltip->Create(page, TTS_ALWAYSTIP)) {
        LOG("the tooltip of control %d cannot be made", id);
        return;
    }
    tooltip->SetMaxTipWidth(300);
    tooltip->SetDelayTime(TTDT_AUTOPOP, 10000);
    tooltip->AddTool(label, text.GetString());
    tooltip->Activate(true);
    AddRelayedToolTip(tooltip.get());
    m_tips[tip] = std::move(tooltip);
}

BOOL CRestartDialog::OnInitDialog()
{
    using BoxCommon::MoveControl;
    HideWhileBuilding();
    CreatePageFonts();
    HWND page = GetSafeHwnd();
    const bool afterInstall = m_mode != kAfterUninstall;

    ShowWindow(GetItem(IDC_RESTART_PICTURE), SW_HIDE);
    SetLabel(IDC_RESTART_HEADING, 130, 103, 500, 21, g_fontTitle,
             Text(afterInstall ? "installDone" : "uninstallcomplete"), -1);
    CString result = Text(afterInstall ? "InstalledSuccessfullysSowzIAI" : "SuccessfullyUnloadedstmfGZEOq",
                          {m_displayName});
    // Components that did not install: the page must not claim a successful installation.
    if (afterInstall && m_operation && m_operation->Outcome().HasFailures())
        result = Text("InstallFinishedWithErrorsTip");
    SetLabel(IDC_RESTART_RESULT, 130, 154, 500, 20, g_fontText, result, 0);
    SetLabel(IDC_RESTART_ADVICE, 130, 174, 500, 20, g_fontText,
             Text(afterInstall ? "YouMustRestartYourCormGpDSQy" : "uninstallfinishtip"), 1);
    SetLabel(IDC_RESTART_NOW_LABEL, 158, 216, 430, 20, g_fontText, Text("YesRestartTheComputebNNwRIMc"), 2);
    SetLabel(IDC_RESTART_LATER_LABEL, 158, 260, 430, 20, g_fontText, Text("NoRestartTheComputerDZfyIpEb"), 3);
    SetLabel(IDC_RESTART_NOTE, 130, 302, 500, 20, g_fontText, Text("JypikdWT"), 4);

    for (CButtonST* choice : {&m_checkRestartNow, &m_checkRestartLater}) {
        choice->LoadStateImages(IDB_RESTART_CHOICE_HOVER, IDB_RESTART_CHOICE_CHECKED, IDB_RESTART_CHOICE_NORMAL, 0, 0,
                                0, 0, 0);
    }
    MoveControl(page, IDC_RESTART_NOW, 130, 214, 24, 24);
    MoveControl(page, IDC_RESTART_LATER, 130, 258, 24, 24);

    m_btnComplete.SetButtonType(1);
    m_btnComplete.SetCaption(Text("complete"));
    BoxCommon::SetFontOf(page, IDC_RESTART_COMPLETE, g_fontBold);
    MoveControl(page, IDC_RESTART_COMPLETE, 596, 396, 96, 32);
    EnableWindow(GetItem(IDC_RESTART_COMPLETE), TRUE);
    ShowWindow(GetItem(IDC_RESTART_COMPLETE), SW_SHOW);

    m_checkRestartNow.SetCheckState(1, FALSE);
    m_checkRestartLater.SetCheckState(0, FALSE);
    LOG("RestartDlg Init");
    ShowCentered(720, 456, true);
    return TRUE;
}

bool CRestartDialog::OnCommand(int id, int code, HWND control)
{
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_RESTART_NOW: OnBnClickedRestartNow(); return true;
        case IDC_RESTART_LATER: OnBnClickedRestartLater(); return true;
        case IDC_RESTART_COMPLETE: OnClickedComplete(); return true;
        default: break;
        }
    }
    if (id == IDOK || id == IDCANCEL)
        return true; // only Complete ends this page
    return CPageWindow::OnCommand(id, code, control);
}

void CRestartDialog::Choose(bool restartNow)
{
    // The pictured boxes toggle on every click; a click on the chosen one must not leave neither chosen
    // (Complete would then take it for restart later).
    m_checkRestartNow.SetCheckState(restartNow ? 1 : 0, TRUE);
    m_checkRestartLater.SetCheckState(restartNow ? 0 : 1, TRUE);
}

void CRestartDialog::OnBnClickedRestartNow()
{
    Choose(true);
}

void CRestartDialog::OnBnClickedRestartLater()
{
    Choose(false);
}

void CRestartDialog::OnClickedComplete()
{
    if (m_agentCall.Started()) {
        LOG("Complete while the agent is being started");
        return;
    }
    Base::CFileUtils::delTempDir();
    if (m_checkRestartNow.GetCheckState() == 1) {
        StartRestart();
        return;
    }
    EnableWindow(GetItem(IDC_RESTART_COMPLETE), FALSE);
    EnableWindow(GetItem(IDC_RESTART_NOW), FALSE);
    EnableWindow(GetItem(IDC_RESTART_LATER), FALSE);
    // The agent is started on a worker (its start waits for its services); the page ends once it has
    // reported back.
    const std::string root = SetUp::CProcessMgr::GetInstance()->GetInstallPath();
    const bool afterInstall = m_mode != kAfterUninstall;
    const std::shared_ptr<const SetUp::Run> run = m_operation ? m_operation->run : nullptr;
    m_agentCall.Start(GetSafeHwnd(), [root, afterInstall, run]() {
        SetUp::CComponent agent(SetUp::kComponentAgent, root, SetUp::RunOrGathered(run, root));
        if (afterInstall)
            agent.StartWatchDogUIByProduct();
        else
            agent.StartWatchDogByProduct(true);
    });
}

void CRestartDialog::StartRestart()
{
    LOG("%s", kRestartCommand);
    // Not waited for: Windows restarts at once and ends this program with the others. When the command
    // does nothing, the page stays and Complete can be pressed again.
    const Base::ChildResult started = Base::RunHiddenCmd(std::string("/c ") + kRestartCommand, 0, false);
    if (!started.started)
        LOG("the restart command could not be started: %lu", started.error);
}

void CRestartDialog::EndAfterAgentCall(bool reported)
{
    if (!m_agentCall.Finish(reported))
        return;
    // The component object gathers its run, which makes the temporary folder again: it goes once more.
    if (reported)
        Base::CFileUtils::delTempDir();
    LOG("restart later.");
    int exitCode = m_mode == kAfterUninstall ? m_laterExitCode : SetUp::kExitSuccess;
    // An installation that left components out did not do what it was asked (the engine has told the
    // user which ones at its end): the exit code says so, as the finish page's does.
    if (m_mode != kAfterUninstall && m_operation && m_operation->Outcome().HasFailures()) {
        LOG("the installation finished with failures");
        exitCode = m_operation->Outcome().ExitCode();
    }
    OnCancel();
    Base::ExitProgram(exitCode);
}

bool CRestartDialog::OnMessage(UINT message, WPARAM, LPARAM, LRESULT* result)
{
    if (message != WM_AGENT_CALL_DONE)
        return false;
    EndAfterAgentCall(true);
    *result = 0;
    return true;
}

void CRestartDialog::OnTimer(UINT_PTR id)
{
    if (id == CAgentCall::kTimerId)
        EndAfterAgentCall(false);
}

void CRestartDialog::OnDestroy()
{
    m_agentCall.Detach();
}

bool CRestartDialog::OnPaint()
{
    PaintPageBitmap(GetSafeHwnd(), IDB_RESTART_BACKGROUND);
    return true;
}

HBRUSH CRestartDialog::OnCtlColor(HDC dc, HWND control, UINT type)
{
    if (!IsPageText(GetDlgCtrlID(control)))
        return nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kLabelColour);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}
