// The database-upgrade check as a page waits for it.
#include "DbUpgradeCheckWait.h"

#include "PageText.h"
#include "base/Log.h"
#include "controls/TipDlg.h"
#include "engine/ProcessMgr.h"

namespace Pages {

namespace {

// The bound passed: the wait ends without an answer.
VOID CALLBACK BoundReached(PVOID context, BOOLEAN)
{
    DbUpgradeCheckWait::Shared* shared = static_cast<DbUpgradeCheckWait::Shared*>(context);
    std::lock_guard<std::mutex> guard(shared->lock);
    if (shared->box && !shared->answer.answered) {
        LOG("the database-upgrade check gave no answer within its bound; the page stops waiting");
        shared->box->OnBnClickedClose();
    }
}

} // namespace

void DbUpgradeCheckWait::Store(Shared& shared, int type, const CString& text)
{
    std::lock_guard<std::mutex> guard(shared.lock);
    if (!shared.waiting || shared.answer.answered) {
        LOG("a database-upgrade check answer after its wait ended is dropped (type %d)", type);
        return;
    }
    shared.answer.answered = true;
    shared.answer.type = type;
    shared.answer.message = text;
    if (shared.page && shared.message)
        PostMessageW(shared.page, shared.message, 0, 0);
    // Closing is safe from this thread, also before the box has opened (it then ends as it opens).
    if (shared.box)
        shared.box->OnBnClickedClose();
}

DbUpgradeCheckWait::Answer
DbUpgradeCheckWait::Run(const std::function<void(const std::shared_ptr<Shared>&, int, const CString&)>& notified,
                        HWND page, UINT message)
{
    const std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    CTipDlg box(nullptr);
    box.SetWaitMode();
    box.SetWaitText(Text("QEND-ControlClient.6f6755f7106641d59d7e23f390f62cb5.msg"));
    {
        std::lock_guard<std::mutex> guard(shared->lock);
        shared->box = &box;
        shared->page = page;
        shared->message = message;
    }
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    // The engine's callback holds the shared state, never the page or this handler's variables.
    engine->setDbUpgradeTypeResultFunc(
        [shared, notified](int type, CString text) { notified(shared, type, text); });
    const DWORD boundMs = engine->GetRunBounds().dbUpgradeCheckAnswerMs;
    HANDLE bound = nullptr;
    if (!CreateTimerQueueTimer(&bound, nullptr, BoundReached, shared.get(), boundMs, 0, WT_EXECUTEONLYONCE)) {
        LOG("the bound of the wait for the database-upgrade check cannot be set (error %lu)", GetLastError());
        bound = nullptr;
    }
    engine->StartCheckDbUpgradeType();
    LOG("start wait DBUpgrade check.");
    box.DoModal();
    // The bound's callback has ended (or never runs) once its timer is deleted this way.
    if (bound)
        DeleteTimerQueueTimer(nullptr, bound, INVALID_HANDLE_VALUE);
    std::lock_guard<std::mutex> guard(shared->lock);
    shared->waiting = false;
    shared->box = nullptr;
    shared->page = nullptr;
    return shared->answer;
}

} // namespace Pages
