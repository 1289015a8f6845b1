#pragma once
// The database-upgrade check as a page waits for it: the engine's check runs once on its own thread,
// the page's handler waits in a modal wait box (its loop keeps every window of the thread painted and
// movable; no polling) until the check calls back or the wait's bound has passed.
// The answer lives in an object that the handler and the check thread both hold: an answer that comes
// after the handler stopped waiting lands there and is dropped with it, never in a returned handler.
#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>

#include "winui/CString.h"

class CTipDlg;

namespace Pages {

class DbUpgradeCheckWait {
public:
    // What the check said. Written once, by the first of the check's call-back or the bound.
    struct Answer {
        bool answered = false;
        int type = 0;
        CString message;
    };

    // The wait's bound: longer than the check's own bounds (the database service's bounded starts and
    // the upgrade tool's 30 minutes without progress), so the check ends by itself first; the bound only
    // keeps a check that never calls back from holding the page for ever.
    static constexpr DWORD kBoundMs = 60 * 60 * 1000;

    // The shared state of one wait.
    struct Shared {
        std::mutex lock;
        Answer answer;
        bool waiting = true;      // cleared when the handler's wait has ended
        CTipDlg* box = nullptr;   // the wait box while its loop runs
        HWND page = nullptr;      // told of the answer with `message` while waiting (0: not told)
        UINT message = 0;
    };

    // Runs the check and waits for it. `notified` is the page's result callback (its NotifyDbUpgradeType),
    // called on the check thread with the shared state and the answer; it stores the answer and tells the
    // page (Store below does both). bound: test hook, kBoundMs unless given.
    static Answer Run(const std::function<void(const std::shared_ptr<Shared>&, int, const CString&)>& notified,
                      HWND page, UINT message, DWORD boundMs = kBoundMs);

    // Stores the check's answer when the handler still waits (the first answer only) and closes the wait
    // box; posts `message` to the page when one was given. A late answer changes nothing.
    static void Store(Shared& shared, int type, const CString& text);
};

} // namespace Pages
