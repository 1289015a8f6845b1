#pragma once
// Helpers of the window tests: finding the boxes, waiting for their results, screenshots.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "PageFrame.h"
#include "UiDriver.h"

constexpr DWORD kTimeoutMs = 5000;
// A new window of this program: its thread creates it, loads what it draws with and lays it out. On a
// loaded machine a whole test of a page took up to 12 s and the page alone missed 5 s, and a program's
// start takes Wine seconds at such loads; the wait ends as soon as the window is there.
constexpr DWORD kWindowOpenTimeoutMs = 60000;

// A modal window run on a thread of its own, as the engine's workers run theirs.
template <typename Job> std::future<INT_PTR> RunModalOnThread(Job job)
{
    return std::async(std::launch::async, [job]() mutable { return static_cast<INT_PTR>(job()); });
}

// A dialog of this process that has a child with the given id.
inline HWND WaitForDialog(int childId, HWND exclude = nullptr)
{
    UiDriver::WindowQuery query;
    query.className = L"#32770";
    query.childId = childId;
    query.exclude = exclude;
    HWND found = UiDriver::WaitForWindow(query, kWindowOpenTimeoutMs);
    // Visible already inside its initialisation: let it finish (placement, owner disabled).
    if (found)
        UiDriver::Settle(found);
    return found;
}

// The result of a modal run, or -100 when it did not end in time.
template <typename T> INT_PTR ResultOf(std::future<T>& run)
{
    INT_PTR result = -100;
    UiDriver::WaitUntil([&] { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kTimeoutMs);
    if (run.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        result = static_cast<INT_PTR>(run.get());
    return result;
}

// Still open after everything sent to it so far has been handled.
inline bool StaysOpen(HWND window)
{
    UiDriver::Settle(window);
    UiDriver::Settle(window);
    return IsWindow(window) && IsWindowVisible(window);
}

// Paints the window and its children now (before pixels are read).
inline void PaintNow(HWND window)
{
    UiDriver::Settle(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    UiDriver::Settle(window);
}

inline void Screenshot(HWND window, const wchar_t* name)
{
    UiDriver::Settle(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    UiDriver::Settle(window);
    EXPECT_TRUE(UiDriver::SaveScreenshot(window, name)) << "screenshot";
}

inline RECT Rc(int x, int y, int w, int h)
{
    return RECT{x, y, x + w, y + h};
}

inline ::testing::AssertionResult SameRect(const RECT& actual, const RECT& expected)
{
    if (EqualRect(&actual, &expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.left << "," << actual.top << ")-(" << actual.right << ","
                                         << actual.bottom << ") instead of (" << expected.left << "," << expected.top
                                         << ")-(" << expected.right << "," << expected.bottom << ")";
}

inline POINT DesktopCentred(int w, int h)
{
    RECT desktop = UiDriver::WindowRect(GetDesktopWindow());
    return POINT{(desktop.right - desktop.left) / 2 - w / 2, (desktop.bottom - desktop.top) / 2 - h / 2};
}

inline std::wstring Narrow(const std::wstring& w)
{
    return w;
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLastPageRect(); }
};
