/*
 * Sets up common controls and page fonts before the tests run, and returns their result.
 */
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include "PageFrame.h"

int main(int argc, char** argv)
{
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    CreatePageFonts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
