// The progress page's link to the engine's threads and the finish page's search of the 7-Zip logs,
// in-process: the once-only hand-over when several threads report 100 %, reports after the page is
// gone, the upgrade's held hand-over and its questions, and which log counts as reporting an extraction
// error; the uninstall page's link the same way.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "pages/AgentCall.h"
#include "pages/InstallFinishDlg.h"
#include "pages/InstallingDlg.h"
#include "pages/UninstallingDlg.h"
#include "TestSupport.h"

using namespace enginetest;

namespace {

struct PageWindows {
    HWND page = CreateWindowExW(0, L"STATIC", L"page", WS_POPUP, 0, 0, 720, 456, nullptr, nullptr, nullptr, nullptr);
    HWND bar = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD, 12, 408, 696, 4, page, nullptr, nullptr, nullptr);
    HWND status = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 12, 420, 696, 20, page, nullptr, nullptr, nullptr);
    ~PageWindows() { DestroyWindow(page); }
};

int CountPosted(HWND window, UINT message)
{
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, window, message, message, PM_REMOVE))
        ++count;
    return count;
}

// Runs the reports on worker threads while this thread handles the messages they send it.
void RunOnWorkers(const std::vector<std::function<void()>>& work)
{
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> remaining{static_cast<int>(work.size())};
    std::vector<std::thread> threads;
    for (const auto& job : work)
        threads.emplace_back([&, job] {
            job();
            if (--remaining == 0)
                SetEvent(done);
        });
    for (;;) {
        const DWORD r = MsgWaitForMultipleObjects(1, &done, FALSE, 10000, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1)
            break;
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE); // handles the sent messages
    }
    for (auto& thread : threads)
        thread.join();
    CloseHandle(done);
}

TEST(ProgressLink, HundredFromSeveralThreadsHandsOverOnce)
{
    PageWindows windows;
    auto link = std::make_shared<CInstallingDlg::Link>();
    link->page = windows.page;
    link->progress = windows.bar;
    link->status = windows.status;
    link->started = std::chrono::steady_clock::now();
    RunOnWorkers(
        {[&] { link->NotifyProgress(100); }, [&] { link->NotifyProgress(100); }, [&] { link->NotifyProgress(100); }});
    EXPECT_EQ(CountPosted(windows.page, WM_INSTALL_FINISH), 1);
    EXPECT_EQ(SendMessageW(windows.bar, PBM_GETPOS, 0, 0), 100);
    // Values below 100 move the bar and never hand over.
    RunOnWorkers({[&] { link->NotifyProgress(40); }});
    EXPECT_EQ(CountPosted(windows.page, WM_INSTALL_FINISH), 0);
}

TEST(ProgressLink, ReportsAfterThePageIsGoneAreDropped)
{
    auto link = std::make_shared<CInstallingDlg::Link>();
    {
        PageWindows windows;
        link->page = windows.page;
        link->progress = windows.bar;
        link->status = windows.status;
        link->Detach();
    }
    const auto start = std::chrono::steady_clock::now();
    link->NotifyProgress(100);
    link->NotifyImplicitUpgradeProgress(50);
    link->NotifyStatusText(L"late");
    link->Post(WM_CANCEL_FINISH);
    // No pause is spent for a page that no longer shows anything.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    EXPECT_EQ(link->finishGate.load(), 1);
}

// The uninstall page's link: the removal's 100 % and its worker's end (both signal the end) open the next
// page once, however many threads report.
TEST(UninstallLink, HundredAndTheWorkersEndHandOverOnce)
{
    PageWindows windows;
    auto link = std::make_shared<CUninstallingDlg::Link>();
    link->page = windows.page;
    link->progress = windows.bar;
    link->status = windows.status;
    RunOnWorkers({[&] { link->NotifyStatusText(L"removing"); }, [&] { link->NotifyProgress(100); },
                  [&] { link->NotifyProgress(100); }, [&] { link->PostFinishOnce(); }});
    EXPECT_EQ(CountPosted(windows.page, WM_UNINSTALL_FINISH), 1);
    EXPECT_EQ(SendMessageW(windows.bar, PBM_GETPOS, 0, 0), 100);
    wchar_t text[32] = {};
    GetWindowTextW(windows.status, text, 32);
    EXPECT_STREQ(text, L"removing");
    link->PostFinishOnce();
    EXPECT_EQ(CountPosted(windows.page, WM_UNINSTALL_FINISH), 0);
}

// Once the page has cut its link (it does when the removal's end reaches it and when it goes), the
// engine's reports reach none of its windows, spend no pause, and open no page; the windows may still
// exist or be gone.
TEST(UninstallLink, ReportsAfterThePageCutItsLinkReachNothing)
{
    PageWindows windows;
    auto link = std::make_shared<CUninstallingDlg::Link>();
    link->page = windows.page;
    link->progress = windows.bar;
    link->status = windows.status;
    link->Detach();
    const auto start = std::chrono::steady_clock::now();
    link->NotifyProgress(40);
    link->NotifyStatusText(L"late");
    link->NotifyProgress(100);
    link->PostFinishOnce();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    EXPECT_EQ(CountPosted(windows.page, WM_UNINSTALL_FINISH), 0);
    EXPECT_EQ(SendMessageW(windows.bar, PBM_GETPOS, 0, 0), 0);
    wchar_t text[32] = {};
    GetWindowTextW(windows.status, text, 32);
    EXPECT_STREQ(text, L"");
}

// The page's answers to the upgrade's questions in this test: yes to the implicit upgrade, no to the
// data part, and the thread that answered.
std::atomic<DWORD> g_answeringThread{0};
WNDPROC g_staticProc = nullptr;

LRESULT CALLBACK AnsweringPage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_UPGRADE_QUESTION) {
        g_answeringThread = GetCurrentThreadId();
        return wParam == CInstallingDlg::kAskImplicitUpgrade ? 1 : 0;
    }
    return CallWindowProcW(g_staticProc, window, message, wParam, lParam);
}

// The upgrade's repair reports 100 % before the take-over: the hand-over waits for the upgrade's end, which
// the worker posts with its code. Its questions are answered on the page's thread, and no page is a no.
TEST(ProgressLink, UpgradeHoldsTheHandOverAndAsksOnThePagesThread)
{
    PageWindows windows;
    g_staticProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(windows.page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AnsweringPage)));
    auto link = std::make_shared<CInstallingDlg::Link>();
    link->page = windows.page;
    link->progress = windows.bar;
    link->status = windows.status;
    link->finishHeld = true;
    bool implicit = false, dataPart = true;
    RunOnWorkers({[&] {
        link->NotifyProgress(100);
        implicit = link->Ask(CInstallingDlg::kAskImplicitUpgrade);
        dataPart = link->Ask(CInstallingDlg::kAskDataPart);
        link->Post(WM_UPGRADE_FINISHED, 1603);
    }});
    EXPECT_EQ(CountPosted(windows.page, WM_INSTALL_FINISH), 0) << "the repair's 100 % does not hand over";
    EXPECT_TRUE(link->reachedFull.load());
    EXPECT_TRUE(implicit);
    EXPECT_FALSE(dataPart);
    EXPECT_EQ(g_answeringThread.load(), GetCurrentThreadId());
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, windows.page, WM_UPGRADE_FINISHED, WM_UPGRADE_FINISHED, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1603u);

    link->Detach();
    g_answeringThread = 0;
    bool lateAnswer = true;
    RunOnWorkers({[&] { lateAnswer = link->Ask(CInstallingDlg::kAskImplicitUpgrade); }});
    EXPECT_FALSE(lateAnswer) << "a page that is gone answers no";
    EXPECT_EQ(g_answeringThread.load(), 0u);
}

// Whether the message comes to the window within the time, this thread answering messages meanwhile.
bool Arrives(HWND window, UINT message, DWORD timeoutMs)
{
    const DWORD begin = GetTickCount();
    MSG msg;
    while (!PeekMessageW(&msg, window, message, message, PM_REMOVE)) {
        const DWORD passed = GetTickCount() - begin;
        if (passed >= timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs - passed, QS_POSTMESSAGE);
    }
    return true;
}

// A page's agent call runs on a worker: Start returns while the call still runs (the window's thread
// stays free), the report comes once, the page's Finish joins the worker, and a page that cut the link
// gets no report.
TEST(AgentCall, RunsOffTheWindowsThreadAndReportsBackOnce)
{
    PageWindows windows;
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> ran{false};
    {
        CAgentCall call;
        ASSERT_TRUE(call.Start(windows.page, [&] {
            WaitForSingleObject(release, 10000);
            ran = true;
        }));
        EXPECT_FALSE(call.Start(windows.page, [] {})) << "one call per page";
        EXPECT_FALSE(Arrives(windows.page, WM_AGENT_CALL_DONE, 200)) << "no report while the call runs";
        EXPECT_FALSE(ran);
        SetEvent(release);
        ASSERT_TRUE(Arrives(windows.page, WM_AGENT_CALL_DONE, 10000));
        EXPECT_TRUE(call.Finish(true));
        EXPECT_TRUE(ran);
        EXPECT_FALSE(call.Finish(true)) << "the page ends once";
    }
    ResetEvent(release);
    {
        CAgentCall call;
        ASSERT_TRUE(call.Start(windows.page, [&] { WaitForSingleObject(release, 10000); }));
        call.Detach();
        SetEvent(release);
        EXPECT_TRUE(call.Finish(true)); // joins the worker, which has nobody to tell
        EXPECT_EQ(CountPosted(windows.page, WM_AGENT_CALL_DONE), 0);
    }
    CloseHandle(release);
}

TEST(UnzipErrors, FirstLogWithAnErrorLineCounts)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files; // name, content ("/" makes a folder)
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"none", {{"a.log", "Everything is Ok\r\n"}, {"b.log", "error in lower case\r\n"}}, ""},
        {"last_line_without_break", {{"a.log", "Everything is Ok\r\nERROR: Data Error"}}, "a.log"},
        {"later_file", {{"a.log", "Everything is Ok\r\n"}, {"b.log", "x\r\nERROR: CRC Failed : y\r\n"}}, "b.log"},
        {"folder_skipped", {{"sub/", ""}, {"c.log", "Can not open the file as archive: ERROR\r\n"}}, "c.log"},
        {"empty_folder", {}, ""},
    };
    for (const Case& c : cases) {
        const std::string folder = std::string("C:\\setup unzip test\\") + c.name;
        RemoveTree(folder);
        MakeFolders(folder);
        for (const auto& file : c.files) {
            if (file.first.back() == '/')
                MakeFolders(folder + "\\" + file.first.substr(0, file.first.size() - 1));
            else
                WriteFile(folder + "\\" + file.first, file.second);
        }
        const std::string found = FindUnzipErrorLog(folder);
        EXPECT_EQ(found.empty() ? std::string() : found.substr(found.find_last_of('\\') + 1), c.expected) << c.name;
        RemoveTree(folder);
    }
}

} // namespace
