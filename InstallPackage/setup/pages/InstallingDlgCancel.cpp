// The progress page's cancel and abort: the user's cancel (or a failed database initialisation), the
// wait for the installation's threads and the roll-back of what it began, ended by the stop message;
// and a component step's abort, after which the component groups stop and the agent is started again
// before the program ends.
#include "InstallingDlg.h"

#include <string>

#include "EndedPrograms.h"
#include "ExitCodes.h"
#include "PageText.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "config/Codes.h"
#include "controls/TipCertainDlg.h"
#include "controls/TipDlg.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"
#include "engine/Rollback.h"
#include "engine/RunGather.h"
#include "res/pages/InstallPageIds.h"

using Pages::Text;

namespace {

// After an abort the component groups finish the component each is in (its steps and its unpack,
// a few minutes on a slow disk) before the program ends. Ten minutes still ends the program when
// one of them hangs; every action inside it has its own bound as well.
const unsigned long kAbortStopTimeoutMs = 10 * 60 * 1000;

} // namespace

void CInstallingDlg::OnBnClickedCancel()
{
    // One cancel per run: the controls are disabled once it begins, and a click that was on its way
    // then changes nothing.
    if (!m_notCancelled || m_asking)
        return;
    m_asking = true;
    CTipCertainDlg question(nullptr);
    question.SetMessageText(Text("cancelinstalltip"));
    const int answer = question.DoModal();
    m_asking = false;
    if (m_aborted) {
        // A component step aborted the installation while the question was open: the abort came first and
        // ends the run; the answer changes nothing.
        LOG("a component step aborted the installation while the cancel question was open (answer %d): the "
            "cancel changes nothing",
            answer);
        return;
    }
    if (m_dbInitFailureWaits) {
        // The database could not be initialised while the question was open: the installation stopped
        // there, and it is rolled back now, whatever the answer.
        LOG("the database could not be initialised while the cancel question was open (answer %d): the "
            "installation is rolled back",
            answer);
        m_dbInitFailureWaits = false;
        WaitCancelBegin();
        return;
    }
    if (m_finishWaits) {
        // The installation reached its end while the question was open: it is complete, nothing is taken
        // back, whatever the answer.
        LOG("the installation finished while the cancel question was open (answer %d): nothing is taken back",
            answer);
        m_finishWaits = false;
        InstallFinishCallBack();
        return;
    }
    if (answer == IDOK) {
        WaitCancelBegin();
        return;
    }
    LOG("the cancel question was answered %d: the installation goes on", answer);
}

void CInstallingDlg::WaitCancelBegin()
{
    if (!m_notCancelled)
        return; // a failed database initialisation after the user's cancel: the same cancel goes on
    m_link->cancelFinished = false;
    if (!SetUp::CProcessMgr::GetInstance()->Cancel(Running())) {
        // The installation had counted its last stage (the bar stood at 100 %, its hand-over to the finish
        // page on its way): it is complete, nothing is taken back, and the finish page opens.
        LOG("the installation had reached 100 %% when the cancel was confirmed: nothing is taken back");
        if (m_finishWaits) {
            m_finishWaits = false;
            InstallFinishCallBack();
        }
        return;
    }
    m_notCancelled = false;
    m_btnClose.LoadStateImages(IDB_PAGE_CLOSE_HOVER, IDB_PAGE_CLOSE_PRESSED, IDB_CLOSE_DISABLED, 0, 0, 0, 0, 0);
    EnableWindow(GetItem(IDC_PAGE_CLOSE), FALSE);
    EnableWindow(GetItem(IDC_INSTALL_CANCEL), FALSE);
    // The engine may have reported the end already (the installation's worker had ended).
    if (m_link->cancelFinished)
        return;
    if (!m_waitBox) {
        m_waitBox = new CTipDlg(nullptr);
        m_waitBox->SetWaitMode();
        m_waitBox->SetWaitText(Text("cancelinstall"));
    }
    LOG("start wait cancel operator.");
    m_waitBox->DoModal();
}

LRESULT CInstallingDlg::CancelCallBack()
{
    if (m_rollingBack)
        return 0;
    if (m_waitBox) {
        LOG("cancel operator finished.");
        m_waitBox->OnBnClickedClose();
    }
    const std::shared_ptr<SetUp::OperationRun> stopped = Running();
    if (!stopped || !stopped->Outcome().Finished()) {
        // The installation's threads did not end within their bound: nothing is rolled back over units
        // that still run. The user is told that the installation stopped and to look at its log.
        LOG("the cancelled installation's threads did not end within their bound: nothing is rolled back; the "
            "run ends with %d",
            SetUp::kExitInstallFailure);
        m_rollingBack = true;
        m_link->Detach();
        ShowWindow(GetSafeHwnd(), SW_HIDE);
        CTipDlg stop(nullptr);
        stop.SetMessageText(CString(Text("installstop") + L" " + Text("SeeInstallLogTip")));
        stop.DoModal();
        Base::ExitProgram(SetUp::kExitInstallFailure);
    }
    // The installation's own 100 % can no longer come: the roll-back's ends the run.
    m_rollingBack = true;
    m_link->finishGate = 1;
    m_rolledBack = stopped;
    m_rollback = SetUp::CProcessMgr::GetInstance()->RollBack(stopped, false);
    return 0;
}

LRESULT CInstallingDlg::AbortCallBack()
{
    const std::shared_ptr<SetUp::OperationRun> running = Running();
    const SetUp::StopReason stoppedBefore = running ? running->Outcome().Stopped() : SetUp::StopReason::kNone;
    const SetUp::AbortEnd end = m_rollingBack || !m_notCancelled ? SetUp::AbortEnd::kEarlierStopGoesOn
                                                                  : SetUp::EndOfAnAbort(stoppedBefore);
    if (end == SetUp::AbortEnd::kEarlierStopGoesOn) {
        // The user's cancel (or a failed database initialisation) stopped the installation first: its wait
        // and its roll-back go on, and end the run.
        LOG("a component step aborted the installation after it was stopped (%s): the roll-back goes on",
            SetUp::StopReasonWord(stoppedBefore));
        return 0;
    }
    if (end == SetUp::AbortEnd::kEndsWithTheStagesCode) {
        // A stage ended the installation with a code of its own (the database upgrade, after its message):
        // its worker has ended, what it stopped stays stopped, and the program ends with that code.
        LOG("a stage ended the installation (exit code %d)", running->Outcome().ExitCode());
        m_link->Detach();
        Base::ExitProgram(running->Outcome().ExitCode());
    }
    LOG("a component step aborted the installation");
    // The abort ends the run: a cancel asked from now on changes nothing.
    m_aborted = true;
    EnableWindow(GetItem(IDC_PAGE_CLOSE), FALSE);
    EnableWindow(GetItem(IDC_INSTALL_CANCEL), FALSE);
    m_link->Detach();
    // On a worker, so that the page keeps answering: the component groups that still run finish the
    // component they are in and start no other, so that no step is cut off halfway; then the agent,
    // which the installation stopped, is started again, and the desktop programs the run ended before it
    // began, as they ran. The program ends once the worker reports back.
    const std::string root = SetUp::CProcessMgr::GetInstance()->GetInstallPath();
    m_agentCall.Start(GetSafeHwnd(), [root, running]() {
        if (running)
            running->RequestStop();
        if (!running || !running->Outcome().WaitFinished(kAbortStopTimeoutMs))
            LOG("the installation's threads did not stop within %lu ms; the program ends without them",
                kAbortStopTimeoutMs);
        if (Base::CServerManager::GetInstance()->isServiceExist("TuvoAgent")) {
            SetUp::CComponent agent(SetUp::kComponentAgent, root,
                                    SetUp::RunOrGathered(running ? running->run : nullptr, root));
            agent.StartWatchDogByProduct(false);
        }
        Pages::StartEndedProgramsAgain();
    });
    return 0;
}

void CInstallingDlg::EndAfterRollback()
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    LOG("the roll-back reached its end");
    m_link->Detach();
    // On a worker, as after an abort: the roll-back's last lines are written, then the agent, which the
    // installation stopped, is started again where it still exists (another installation's, which this
    // one used), then the desktop programs the run ended before it began, where their files are still
    // there. The page keeps answering meanwhile.
    const std::string root = engine->GetInstallPath();
    const std::shared_ptr<SetUp::OperationRun> rollback = m_rollback;
    m_agentCall.Start(GetSafeHwnd(), [root, rollback]() {
        if (!rollback->Outcome().WaitFinished(kAbortStopTimeoutMs))
            LOG("the roll-back did not end within %lu ms", kAbortStopTimeoutMs);
        if (Base::CServerManager::GetInstance()->isServiceExist("TuvoAgent")) {
            SetUp::CComponent agent(SetUp::kComponentAgent, root, SetUp::RunOrGathered(rollback->run, root));
            agent.StartWatchDogByProduct(false);
        }
        Pages::StartEndedProgramsAgain();
    });
}

void CInstallingDlg::EndAfterAgentCall(bool reported)
{
    if (!m_agentCall.Finish(reported))
        return;
    if (!m_rollingBack)
        Base::ExitProgram(SetUp::kExitInstallFailure);
    // The user's cancel ends with 0; a roll-back nobody asked for (the database could not be
    // initialised) with the failure's code. Either way the user is told that the installation stopped.
    // Why the roll-back was made: the stop of the operation it takes back.
    const bool asked = m_rolledBack && m_rolledBack->Outcome().Stopped() == SetUp::StopReason::kUserCancel;
    const int code = asked ? m_rollback->Outcome().ExitCode() : SetUp::kExitInstallFailure;
    LOG("the installation was rolled back (%s); the run ends with %d",
        asked ? "the user's cancel" : "it could not go on", code);
    ShowWindow(GetSafeHwnd(), SW_HIDE);
    CTipDlg stop(nullptr);
    stop.SetMessageText(Text("installstop"));
    stop.DoModal();
    Base::ExitProgram(code);
}

LRESULT CInstallingDlg::WaitCancelCallBack()
{
    // A repair or modify stopped by its operation ends with the operation's code: the installed product
    // is never rolled back.
    if (m_recordedMode == SetUp::kInstallModeSameVersion) {
        EndMaintenanceAfterStop();
        return 0;
    }
    // Nor is an upgraded one: the upgrade ends with its repair's code.
    if (m_upgrading) {
        StopUpgradeAfterDbInitFailure();
        return 0;
    }
    // The database could not be initialised: the installation is cancelled without asking. While the
    // user's cancel question is open, its answer comes first.
    if (m_asking) {
        m_dbInitFailureWaits = true;
        return 0;
    }
    WaitCancelBegin();
    return 0;
}
