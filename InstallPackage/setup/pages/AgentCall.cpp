/*
 * Runs one call on a worker thread and settles once whether it reported in time or ran into the
 * bound. The page's handle sits in a Link that this object and the worker both hold, so the worker
 * can still lock it after the object has gone. Detach clears the handle under that lock, and the
 * worker then posts nothing.
 */
#include "AgentCall.h"

#include "base/Log.h"

CAgentCall::~CAgentCall()
{
    Detach();
    if (m_worker.joinable())
        m_worker.detach();
}

bool CAgentCall::Start(HWND page, std::function<void()> call)
{
    if (Started())
        return false;
    {
        std::lock_guard<std::mutex> lock(m_link->mutex);
        m_link->page = page;
    }
    SetTimer(page, kTimerId, kBoundMs, nullptr);
    std::shared_ptr<Link> link = m_link;
    m_worker = std::thread([link, call]() {
        call();
        std::lock_guard<std::mutex> lock(link->mutex);
        if (link->page)
            PostMessageW(link->page, WM_AGENT_CALL_DONE, 0, 0);
    });
    return true;
}

bool CAgentCall::Finish(bool reported)
{
    // The report and the bound timer may both arrive; whichever comes second gets false.
    if (m_finished)
        return false;
    m_finished = true;
    HWND page;
    {
        std::lock_guard<std::mutex> lock(m_link->mutex);
        page = m_link->page;
    }
    if (page)
        KillTimer(page, kTimerId);
    if (reported) {
        // It posted its report as its last move: the join returns at once.
        if (m_worker.joinable())
            m_worker.join();
    } else {
        LOG("the agent call did not end within %u ms; the program ends without it", kBoundMs);
        Detach();
        if (m_worker.joinable())
            m_worker.detach();
    }
    return true;
}

void CAgentCall::Detach()
{
    std::lock_guard<std::mutex> lock(m_link->mutex);
    m_link->page = nullptr;
}
