#pragma once
// Opens the tests' page on a thread of its own and closes it again.
#include <memory>

#include "TestPage.h"
#include "UiTestUtil.h"

struct OpenedPage {
    std::unique_ptr<CTestPage> page;
    std::future<INT_PTR> run;
    HWND hwnd = nullptr;

    explicit OpenedPage(CPageWindow::Frame frame = CPageWindow::Frame{}, HWND exclude = nullptr)
        : page(new CTestPage(nullptr, frame))
    {
        CTestPage* p = page.get();
        run = RunModalOnThread([p] { return p->DoModal(); });
        hwnd = WaitForDialog(IDC_T_PRIMARY, exclude);
        if (hwnd)
            UiDriver::WaitUntil([&] { return IsWindowVisible(hwnd) != FALSE; }, kTimeoutMs);
    }
    INT_PTR Close()
    {
        if (hwnd && IsWindow(hwnd))
            page->RunOnPage([p = page.get()] { p->EndDialog(IDCANCEL); });
        return ResultOf(run);
    }
    ~OpenedPage()
    {
        if (run.valid())
            Close();
    }
};
