// The page tests. With --open-start-page the program only opens the start page on its main thread,
// as setup.exe does (the tests that need the process to end run it that way); with
// --open-restart-page <mode> <log folder> [--install-failed] the restart page in that mode, logging into
// that folder (after an installation in which a component failed); with --open-finish-page <install|uninstall>
// <exit code> the install or uninstall finish page after a run that ended with that code; with
// --open-missing-page it runs a page whose dialog template the program lacks, as setup.exe runs its pages.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "ExitCodes.h"
#include "base/Log.h"
#include "pages/InstallFinishDlg.h"
#include "pages/UninstallFinishDlg.h"
#include "pages/PageRun.h"
#include "pages/RestartDlg.h"
#include "pages/StartDlg.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "controls/PageFrame.h"
#include "engine/ProcessMgr.h"

int main(int argc, char** argv)
{
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    CreatePageFonts();
    SetUp::CConfigXmlHandler::GetInstance();
    SetUp::CCharacterMgr::GetInstance()->init();

    if (argc > 1 && std::strcmp(argv[1], "--open-start-page") == 0) {
        CStartDlg page(nullptr);
        page.DoModal();
        return 3; // the page never returns by itself
    }
    if (argc > 3 && std::strcmp(argv[1], "--open-restart-page") == 0) {
        Base::CLog::GetInstance()->SetLogDir(argv[3]);
        // The operation the page is handed, as the progress page hands it.
        auto operation = std::make_shared<SetUp::OperationRun>("install");
        if (argc > 4 && std::strcmp(argv[4], "--install-failed") == 0)
            operation->RecordFailure(SetUp::kComponentAgent, "failed for the test");
        CRestartDialog page(nullptr);
        page.SetMode(std::atoi(argv[2]));
        page.SetOperation(operation);
        RunPage(page, "restart page");
        return 3; // only Complete ends the page, and the program with it
    }
    if (argc > 3 && std::strcmp(argv[1], "--open-finish-page") == 0) {
        const int exitCode = std::atoi(argv[3]);
        if (std::strcmp(argv[2], "uninstall") == 0) {
            CUninstallFinishDlg page(nullptr);
            page.SetExitCode(exitCode);
            RunPage(page, "uninstall finish page");
            return 3;
        }
        // The installation's outcome that gives the code: only files in use, or a component that failed.
        auto operation = std::make_shared<SetUp::OperationRun>("install");
        if (exitCode == SetUp::kExitRestartRequired)
            operation->Outcome().Fail(SetUp::FailureKind::kFilesInUse, "files in use, for the test");
        else if (exitCode != SetUp::kExitSuccess)
            operation->RecordFailure(SetUp::kComponentAgent, "failed for the test");
        CInstallFinishDlg page(nullptr);
        page.SetOperation(operation);
        RunPage(page, "install finish page");
        return 3; // only Complete ends the page, and the program with it
    }
    if (argc > 1 && std::strcmp(argv[1], "--open-missing-page") == 0) {
        const UINT kNoSuchTemplate = 0x7F00;
        CPageWindow page(kNoSuchTemplate, nullptr, CPageWindow::Frame{});
        RunPage(page, "missing page");
        return 3; // a page that did not open must not let the run go on
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
