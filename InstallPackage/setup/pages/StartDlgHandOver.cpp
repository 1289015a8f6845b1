// The start page's hand-over to the progress page, which runs inside the start page's Next handler.
#include "InstallingDlg.h"
#include "PageRun.h"
#include "StartDlg.h"

void CStartDlg::RunProgressPage()
{
    CInstallingDlg progress(nullptr);
    progress.SetUpgradeConfig(m_upgradeConfig);
    progress.SetCompletion(m_completion);
    if (m_upgradeConfig)
        progress.SetCheckedUpgradeType(m_takeOverCheckedType);
    RunPage(progress, "progress page");
}
