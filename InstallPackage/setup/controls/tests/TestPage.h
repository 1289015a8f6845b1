#pragma once
// The tests' wizard page: one of each skinned control on a page frame, run on a thread of its own.
#include <windows.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

#include "ButtonST.h"
#include "MyButton.h"
#include "MyComboBox.h"
#include "MyProgress.h"
#include "MyTextButton.h"
#include "PageFrame.h"
#include "TestPageIds.h"

// Runs a job on the page's thread (wParam: the job).
#define WM_TEST_RUN (WM_APP + 50)
// Ends the page (wParam: the result).
#define WM_TEST_END (WM_APP + 51)

class CTestPage : public CPageWindow {
public:
    CTestPage(HWND owner = nullptr, Frame frame = Frame{});
    ~CTestPage() override;
    CTestPage(const CTestPage&) = delete;
    CTestPage& operator=(const CTestPage&) = delete;

    // From any thread: waits until the page has run its initialisation (DoModal on its thread), then
    // its window; null when it has not opened in that time or has been ended already.
    HWND WaitOpened(DWORD timeoutMs);
    // From any thread: ends the page with IDCANCEL whatever its state. A page still being created
    // ends as soon as its initialisation has run; one that has ended already is left as it is.
    void EndFromAnyThread();

    // Runs a job on the page's own thread and waits for it.
    void RunOnPage(const std::function<void()>& job);
    // Queues a job for the page's thread and returns at once (for jobs that open modal boxes).
    void PostToPage(const std::function<void()>& job);

    CMyButton primary, secondary, darkPrimary, disabled, longCaption;
    CButtonST check, picture;
    CMyProgress progress;
    CMyTextButton link, plain;
    CMyComboBox combo;

    struct Event {
        UINT message;
        WPARAM wParam;
        int id;
    };
    std::vector<Event> Events();
    void ClearEvents();

protected:
    void BindControls() override;
    BOOL OnInitDialog() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnPaint() override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnDestroy() override;

private:
    std::mutex m_mutex;
    std::vector<Event> m_events;

    // The open window and whether an end was asked for, kept together: an end asked for while the
    // page is being created is seen by its initialisation, and one asked for later finds the window.
    std::mutex m_openMutex;
    HWND m_openWindow = nullptr;
    bool m_endAsked = false;
    HANDLE m_initialised = nullptr; // set once the initialisation has run
};
