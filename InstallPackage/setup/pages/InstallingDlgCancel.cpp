// The progress page's cancel and abort: the user's cancel (not carried by this build), and a
// component step's abort, after which the component groups stop and the agent is started again
// before the program ends.
#include "InstallingDlg.h"

#include <string>

#include "ExitCodes.h"
#include "PageText.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "config/Codes.h"
#include "controls/TipCertainDlg.h"
#include "controls/TipDlg.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"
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
    CTipCertainDlg question(nullptr);
    question.SetMessageText(Text("cancelinstalltip"));
    if (question.DoModal() != IDOK)
        return;
    WaitCancelBegin();
}

void CInstallingDlg::WaitCancelBegin()
{
    m_link->cancelFinished = false;
    m_notCancelled = false;
    m_btnClose.LoadStateImages(IDB_PAGE_CLOSE_HOVER, IDB_PAGE_CLOSE_PRESSED, IDB_CLOSE_DISABLED, 0, 0, 0, 0, 0);
    EnableWindow(GetItem(IDC_PAGE_CLOSE), FALSE);
    EnableWindow(GetItem(IDC_INSTALL_CANCEL), FALSE);
    // No operation this build starts can be cancelled (the language pack shows no cancel control).
    NotAvailable("the cancel and roll-back of an installation");
}

LRESULT CInstallingDlg::CancelCallBack()
{
    if (m_waitBox) {
        LOG("cancel operator finished.");
        m_waitBox->OnBnClickedClose();
    }
    NotAvailable("the roll-back after a cancel");
    return 0;
}

LRESULT CInstallingDlg::AbortCallBack()
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    if (engine->OperationStopReason() == SetUp::StopReason::kEndedByStage) {
        // A stage ended the installation with a code of its own (the database upgrade, after its message):
        // its worker has ended, what it stopped stays stopped, and the program ends with that code.
        LOG("a stage ended the installation (exit code %d)", engine->OperationExitCode());
        m_link->Detach();
        Base::ExitProgram(engine->OperationExitCode());
    }
    LOG("a component step aborted the installation");
    m_link->Detach();
    // On a worker, so that the page keeps answering: the component groups that still run finish the
    // component they are in and start no other, so that no step is cut off halfway; then the agent,
    // which the installation stopped, is started again. The program ends once the worker reports back.
    const std::string root = SetUp::CProcessMgr::GetInstance()->GetInstallPath();
    m_agentCall.Start(GetSafeHwnd(), [root]() {
        if (!SetUp::CProcessMgr::GetInstance()->StopAndWaitForWorker(kAbortStopTimeoutMs))
            LOG("the installation's threads did not stop within %lu ms; the program ends without them",
                kAbortStopTimeoutMs);
        if (Base::CServerManager::GetInstance()->isServiceExist("TuvoAgent")) {
            SetUp::CComponent agent(SetUp::kComponentAgent, root, SetUp::CProcessMgr::GetInstance()->CurrentRun()->run);
            agent.StartWatchDogByProduct(false);
        }
    });
    return 0;
}

void CInstallingDlg::EndAfterAgentCall(bool reported)
{
    if (m_agentCall.Finish(reported))
        Base::ExitProgram(SetUp::kExitInstallFailure);
}

LRESULT CInstallingDlg::WaitCancelCallBack()
{
    if (m_recordedMode == SetUp::kInstallModeSameVersion) {
        EndMaintenanceAfterStop();
        return 0;
    }
    WaitCancelBegin();
    return 0;
}
