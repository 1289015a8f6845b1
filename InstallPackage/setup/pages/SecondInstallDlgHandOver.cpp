// The maintenance page's hand-over of Repair and Modify to the progress page, which starts the engine's
// repair or modify; it runs inside the Next handler once the page has ended. (Remove takes the removal's
// own road: Pages::RunRemoveRoad.)
#include "InstallingDlg.h"
#include "PageRun.h"
#include "SecondInstallDlg.h"

void CSecondInstallDlg::RunProgressPage()
{
    // The maintenance page ends once this handler returns; it gives way to the progress page now.
    OnCancel();
    ShowWindow(GetSafeHwnd(), SW_HIDE);
    CInstallingDlg progress(nullptr);
    RunPage(progress, "progress page");
}
