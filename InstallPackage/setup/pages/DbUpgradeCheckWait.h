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
    // page (Store below does both). The wait's bound is the run's (RunBounds::dbUpgradeCheckAnswerMs, handed
    // to the engine by the program): it keeps a check that does not call back from holding the page for ever.
    static Answer Run(const std::function<void(const std::shared_ptr<Shared>&, int, const CString&)>& notified,
                      HWND page, UINT message);

    // Stores the check's answer when the handler still waits (the first answer only) and closes the wait
    // box; posts `message` to the page when one was given. A late answer changes nothing.
    static void Store(Shared& shared, int type, const CString& text);
};

} // namespace Pages
