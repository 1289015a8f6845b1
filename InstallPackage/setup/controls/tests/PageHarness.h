#pragma once
// Opens the tests' page on a thread of its own and closes it again.
#include <memory>

#include "TestPage.h"
#include "UiTestUtil.h"

struct OpenedPage {
    std::unique_ptr<CTestPage> page;
    std::future<INT_PTR> run;
    HWND hwnd = nullptr;

    // Waits for the page's own word that it has opened, not for a window to show up: the page is
    // closed again by Close whenever it opens, even after the wait has given up on it.
    explicit OpenedPage(CPageWindow::Frame frame = CPageWindow::Frame{}) : page(new CTestPage(nullptr, frame))
    {
        CTestPage* p = page.get();
        run = RunModalOnThread([p] { return p->DoModal(); });
        hwnd = p->WaitOpened(kWindowOpenTimeoutMs);
        if (hwnd) {
            UiDriver::WaitUntil([&] { return IsWindowVisible(hwnd) != FALSE; }, kTimeoutMs);
            UiDriver::Settle(hwnd);
        }
    }
    INT_PTR Close()
    {
        page->EndFromAnyThread();
        return ResultOf(run);
    }
    // A test that stopped early (a failed assertion) may leave a box of the page's thread open: the
    // page cannot end under it, and the thread's future would block this destructor for ever. Such a
    // box is closed, and the test fails saying so, instead of hanging until the run's time-out.
    ~OpenedPage()
    {
        if (!run.valid())
            return;
        const DWORD pageThread = hwnd ? GetWindowThreadProcessId(hwnd, nullptr) : 0;
        if (Close() != -100 || !pageThread)
            return;
        ADD_FAILURE() << "the page did not end: a window of its thread was still open; closing it";
        for (int attempt = 0; attempt < 10 && run.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
             ++attempt) {
            EnumThreadWindows(
                pageThread,
                [](HWND window, LPARAM page) {
                    if (window != reinterpret_cast<HWND>(page) && IsWindowVisible(window))
                        PostMessageW(window, WM_CLOSE, 0, 0);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(hwnd));
            page->EndFromAnyThread();
            run.wait_for(std::chrono::seconds(1));
        }
    }
};
