// The progress page's end: the operation reported 100 % and the page gives way to the finish page (the
// restart page for the open-API package), or ends the run where what follows is not carried by this
// build.
#include "InstallingDlg.h"

#include "Elapsed.h"
#include "InstallFinishDlg.h"
#include "PageRun.h"
#include "RestartDlg.h"
#include "base/Log.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/ModeMgr.h"
#include "engine/ProcessMgr.h"

using Pages::MillisecondsSince;

LRESULT CInstallingDlg::InstallFinishCallBack()
{
    if (m_asking) {
        // No page opens inside the cancel question: its answer decides (OnBnClickedCancel).
        LOG("the installation reached 100 %% while the cancel question is open: the finish page waits for the answer");
        m_finishWaits = true;
        return 0;
    }
    if (m_rollingBack) {
        EndAfterRollback();
        return 0;
    }
    if (!m_notCancelled) {
        // The installation's own end, reported before its worker saw the cancel: the roll-back follows.
        LOG("the installation reached 100 %% as it was cancelled: the roll-back follows");
        return 0;
    }
    const int productType = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
    // The open-API stack ends on the restart page instead, run the same way.
    if (productType == SetUp::kProductOpenApi) {
        LOG("the restart page opens %lld ms after the operation started", MillisecondsSince(m_link->started));
        CRestartDialog restart(nullptr);
        restart.SetMode(CRestartDialog::kAfterInstall);
        restart.SetOperation(Running());
        m_link->Detach();
        EndDialog(IDCANCEL);
        ShowWindow(GetSafeHwnd(), SW_HIDE);
        RunPage(restart, "restart page");
        return 0;
    }
    if (SetUp::IsFullFamily(productType) &&
        SetUp::CModeMgr::GetInstance()->GetRunMode() == SetUp::kInstallModeSameVersion &&
        SetUp::CModeMgr::GetInstance()->GetDeleteDbPathFlag()) {
        // A modify took the servers: their database folder goes too, unless its data were kept.
        SetUp::CProcessMgr::GetInstance()->delDBPath();
    }
    LOG("the finish page opens %lld ms after the operation started", MillisecondsSince(m_link->started));
    // This page ends here: the engine's reports stop reaching it, and it leaves the screen to the
    // finish page, which runs modally inside this handler and ends the process.
    m_link->Detach();
    EndDialog(IDCANCEL);
    ShowWindow(GetSafeHwnd(), SW_HIDE);
    CInstallFinishDlg finish(nullptr);
    finish.SetOperation(Running());
    RunPage(finish, "finish page");
    return 0;
}
