// The page tests. With --open-start-page the program only opens the start page on its main thread,
// as setup.exe does (the tests that need the process to end run it that way); with
// --open-missing-page it runs a page whose dialog template the program lacks, as setup.exe runs its
// pages.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "pages/PageRun.h"
#include "pages/StartDlg.h"
#include "config/CharacterMgr.h"
#include "config/ConfigXmlHandler.h"
#include "controls/PageFrame.h"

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
    if (argc > 1 && std::strcmp(argv[1], "--open-missing-page") == 0) {
        const UINT kNoSuchTemplate = 0x7F00;
        CPageWindow page(kNoSuchTemplate, nullptr, CPageWindow::Frame{});
        RunPage(page, "missing page");
        return 3; // a page that did not open must not let the run go on
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
