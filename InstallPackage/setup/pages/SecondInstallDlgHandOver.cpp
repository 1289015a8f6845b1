// The maintenance page's hand-overs: Repair and Modify to the progress page, which starts the engine's
// repair or modify; Remove to the removal. Each runs inside the Next handler once the page has ended.
#include "InstallingDlg.h"
#include "PageRun.h"
#include "SecondInstallDlg.h"

#include "ExitCodes.h"
#include "base/Log.h"

namespace {

CSecondInstallDlg::RemovalRoad& Road()
{
    static CSecondInstallDlg::RemovalRoad road;
    return road;
}

} // namespace

void CSecondInstallDlg::SetRemovalRoad(RemovalRoad road)
{
    Road() = std::move(road);
}

void CSecondInstallDlg::RunProgressPage()
{
    // The maintenance page ends once this handler returns; it gives way to the progress page now.
    OnCancel();
    ShowWindow(GetSafeHwnd(), SW_HIDE);
    CInstallingDlg progress(nullptr);
    RunPage(progress, "progress page");
}

void CSecondInstallDlg::HandOverToRemoval()
{
    OnCancel();
    ShowWindow(GetSafeHwnd(), SW_HIDE);
    if (!Road()) {
        LOG("no removal is set for the maintenance page; the run ends");
        Base::ExitProgram(SetUp::kExitInstallFailure);
    }
    const int code = Road()();
    LOG("the removal ended with exit code %d", code);
    Base::ExitProgram(code);
}
