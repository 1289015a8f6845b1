// The run's answerer of messages and questions, and the fallback to the log when there is none.
#include "UserPrompt.h"

#include <atomic>

#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/InstallState.h"

namespace SetUp {

namespace {
std::atomic<IUserPrompt*> g_prompt{nullptr};

// The answerer when a user is there; none in an unattended run, even if one was installed.
IUserPrompt* Answerer()
{
    return CInstallState::GetInstance()->IsUnattended() ? nullptr : g_prompt.load();
}
} // namespace

void SetUserPrompt(IUserPrompt* prompt)
{
    g_prompt = prompt;
}

bool TellUser(const CString& message)
{
    const std::string text = Base::CStringToString(message);
    IUserPrompt* prompt = Answerer();
    if (!prompt) {
        LOG("Slient install error: %s", text.c_str());
        return false;
    }
    LOG("Tips: %s", text.c_str());
    prompt->Tell(message);
    return true;
}

bool ConfirmWithUser(const CString& question, bool unattendedAnswer)
{
    const std::string text = Base::CStringToString(question);
    IUserPrompt* prompt = Answerer();
    if (!prompt) {
        LOG("unattended: '%s' answered %s", text.c_str(), unattendedAnswer ? "yes" : "no");
        return unattendedAnswer;
    }
    const bool yes = prompt->Confirm(question);
    LOG("'%s' answered %s", text.c_str(), yes ? "yes" : "no");
    return yes;
}

bool AskUserForPort(unsigned short& port)
{
    const unsigned taken = port;
    IUserPrompt* prompt = Answerer();
    if (!prompt) {
        LOG("port %u is in use; no port prompt in an unattended run", taken);
        return false;
    }
    unsigned short chosen = port;
    if (!prompt->AskPort(chosen)) {
        LOG("port %u is in use; the port prompt was closed without a port", taken);
        return false;
    }
    LOG("port %u is in use; the user chose port %u", taken, static_cast<unsigned>(chosen));
    port = chosen;
    return true;
}

} // namespace SetUp
