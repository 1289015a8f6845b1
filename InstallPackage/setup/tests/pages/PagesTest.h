#pragma once
// Helpers of the page tests: pages run modally on a thread of their own (as setup.exe runs them on
// its main thread) while the test drives them through the UI driver.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "UiDriver.h"

constexpr DWORD kTimeoutMs = 8000;
// A new page of this program: its thread creates it, loads what it draws with and lays it out. On a
// loaded machine the window tests' page missed 5 s, and a program's start takes Wine seconds at such
// loads; the wait ends as soon as the page is there.
constexpr DWORD kWindowOpenTimeoutMs = 60000;

// What the start page handed over to the progress page (HandOverRecorder.cpp).
struct HandOverRecord {
    std::atomic<int> count{0};
    std::atomic<bool> startPageVisible{true};
};
HandOverRecord& HandOver();

inline bool IsFullPackage()
{
    const char* package = std::getenv("PAGES_PACKAGE");
    return package && std::string(package) == "full";
}

inline std::wstring ShotName(const wchar_t* name)
{
    std::wstring result = name;
    if (const wchar_t* suffix = _wgetenv(L"PAGES_SHOT_SUFFIX"))
        result += suffix;
    return result;
}

// Runs a page's DoModal on a thread of its own, whose id goes to *thread. The thread has its message
// queue before the page is made, so a WM_QUIT posted to it ends the page whatever its state: a page
// still being created ends as soon as its loop runs.
template <typename Job> std::future<INT_PTR> RunModal(Job job, DWORD* thread)
{
    std::promise<DWORD> queued;
    std::future<DWORD> id = queued.get_future();
    std::future<INT_PTR> run = std::async(std::launch::async, [job, queued = std::move(queued)]() mutable {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        queued.set_value(GetCurrentThreadId());
        return static_cast<INT_PTR>(job());
    });
    *thread = id.get();
    return run;
}

// A visible dialog of this process with a child of that id (and without one of another id).
inline HWND WaitForPage(int childId, HWND exclude = nullptr, DWORD timeoutMs = kTimeoutMs)
{
    UiDriver::WindowQuery query;
    query.className = L"#32770";
    query.childId = childId;
    query.exclude = exclude;
    HWND found = UiDriver::WaitForWindow(query, timeoutMs);
    if (found) {
        UiDriver::WaitUntil([&] { return IsWindowVisible(found) != FALSE; }, kTimeoutMs);
        UiDriver::Settle(found);
    }
    return found;
}

template <typename T> INT_PTR ResultOf(std::future<T>& run)
{
    UiDriver::WaitUntil([&] { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kTimeoutMs);
    if (run.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return -100;
    return static_cast<INT_PTR>(run.get());
}

// Every static text and button caption the window shows fits its control (UiDriver::TextsThatDoNotFit).
inline ::testing::AssertionResult TextsFit(HWND window)
{
    std::wstring failure;
    const std::vector<std::wstring> cut = UiDriver::TextsThatDoNotFit(window, &failure);
    if (cut.empty() && failure.empty())
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    if (!failure.empty())
        result << "not measured: " << failure;
    for (const std::wstring& line : cut)
        result << "\n  cut: " << line;
    return result;
}

// A picture of the window as it shows now; every picture the tests take also checks that its texts fit.
inline void Screenshot(HWND window, const wchar_t* name)
{
    UiDriver::Settle(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    UiDriver::Settle(window);
    EXPECT_TRUE(UiDriver::SaveScreenshot(window, ShotName(name))) << "screenshot";
    EXPECT_TRUE(TextsFit(window)) << "texts of " << ShotName(name);
}

inline ::testing::AssertionResult HasRect(HWND dialog, int id, int x, int y, int w, int h)
{
    const RECT r = UiDriver::ControlRect(dialog, id);
    if (r.left == x && r.top == y && r.right - r.left == w && r.bottom - r.top == h)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "control " << id << " at " << r.left << "," << r.top << " "
                                         << (r.right - r.left) << "x" << (r.bottom - r.top) << " instead of " << x
                                         << "," << y << " " << w << "x" << h;
}

// Clicks a static that reports clicks (a text button), as the mouse would.
inline void ClickText(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, STN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// The question box of this process (the box, not the page that opened it).
inline HWND WaitForQuestionBox(HWND page)
{
    return WaitForPage(IDCANCEL, page);
}
