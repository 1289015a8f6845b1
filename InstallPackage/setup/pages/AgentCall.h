#pragma once
// A page's call to the agent (starting it, opening its desktop program) on a worker thread: the
// agent's scripts and its start wait take seconds, and the page's window keeps answering meanwhile.
// The worker posts the page's message once the call has ended; the page ends the program only then
// (Finish), so that the call is never cut off halfway. The page cuts the link (Detach) before its
// window goes, and a report after that is dropped.
#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Posted (wParam 0, lParam 0) to the page when its agent call has ended.
#define WM_AGENT_CALL_DONE (WM_USER + 220)

class CAgentCall {
public:
    // The longest a page waits for its call. Every action inside has its own bound (the abort's wait
    // for the component groups, the agent's start scripts, its start wait); this one only makes sure
    // that the program ends when something outside them hangs.
    static const UINT kBoundMs = 30 * 60 * 1000;
    // The page's timer that ends the wait at the bound.
    static const UINT_PTR kTimerId = 0xA6E7;

    CAgentCall() = default;
    CAgentCall(const CAgentCall&) = delete;
    CAgentCall& operator=(const CAgentCall&) = delete;
    // A call still running when the page goes is left to end on its own (the program is ending).
    ~CAgentCall();

    // Runs the call on a worker and arms the page's bound timer. False when a call was started before.
    bool Start(HWND page, std::function<void()> call);
    bool Started() const { return m_worker.joinable() || m_finished; }
    // Called by the page on WM_AGENT_CALL_DONE (true) or on its bound timer (false): joins the worker
    // when it has ended, logs when it has not. True the first time only.
    bool Finish(bool reported);
    void Detach();

private:
    struct Link {
        std::mutex mutex;
        HWND page = nullptr;
    };
    std::shared_ptr<Link> m_link = std::make_shared<Link>();
    std::thread m_worker;
    bool m_finished = false;
};
