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
    ~OpenedPage()
    {
        if (run.valid())
            Close();
    }
};
