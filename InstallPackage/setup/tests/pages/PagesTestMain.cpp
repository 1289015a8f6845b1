// The page tests. With --open-start-page the program only opens the start page on its main thread,
// as setup.exe does (the tests that need the process to end run it that way).
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>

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
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
