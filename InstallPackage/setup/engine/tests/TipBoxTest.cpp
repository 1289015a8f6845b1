// A step's message in an attended run: the one-button box opens modally on the calling thread,
// without an owner, and its answer comes back. A hook of this thread presses the box's button as soon
// as the box is activated.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include "engine/Component.h"
#include "engine/ProcessMgr.h"

using namespace enginetest;

namespace {

HHOOK g_hook = nullptr;
HWND g_box = nullptr;

LRESULT CALLBACK PressButton(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && !g_box) {
        g_box = reinterpret_cast<HWND>(wParam);
        PostMessageW(g_box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(g_box, IDCANCEL)));
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

TEST(TipBox, AttendedRunShowsTheBoxAndReturnsItsAnswer)
{
    const std::string logDir = "C:\\engine tipbox\\log";
    RemoveTree("C:\\engine tipbox");
    StartLog(logDir);
    ASSERT_FALSE(SetUp::CProcessMgr::GetInstance()->IsWait());

    g_hook = SetWindowsHookExW(WH_CBT, PressButton, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_hook, nullptr);
    SetUp::CComponent component(0, "C:\\root");
    const int answer = component.ShowTipDlg(L"The database service did not start.");
    UnhookWindowsHookEx(g_hook);

    EXPECT_NE(g_box, nullptr) << "no box was opened";
    EXPECT_EQ(answer, IDCANCEL);
    const std::string log = StopLogAndRead(logDir);
    EXPECT_NE(log.find("Tips: The database service did not start."), std::string::npos);
    EXPECT_EQ(log.find("Slient install error"), std::string::npos);
}

} // namespace
