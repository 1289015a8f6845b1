#pragma once
// How the engine and the component steps reach the user, without knowing of windows. An interactive
// run installs an answerer that opens the installer's boxes (modally, without an owner, on the thread
// that asks); an unattended run (the install state's flag) installs none and uses none, and every
// message and question is then written to the log and answered with the caller's default.
#include "winui/CString.h"

namespace SetUp {

class IUserPrompt {
public:
    virtual ~IUserPrompt() = default;
    // A one-button message; returns when the user has closed it.
    virtual void Tell(const CString& message) = 0;
    // A two-button question; true only for the affirmative button.
    virtual bool Confirm(const CString& question) = 0;
    // The port question: TCP port `port` is taken and the user may enter another one, which the prompt
    // has found free before it lets the user go on. True with that port in `port`; false when the user
    // closed the prompt, `port` unchanged.
    virtual bool AskPort(unsigned short& port) = 0;
};

// Installs the run's answerer (nullptr: none). Set once at start-up, before any worker starts.
void SetUserPrompt(IUserPrompt* prompt);

// The step's message: shown by the answerer, or logged when the run has none. True when it was shown.
bool TellUser(const CString& message);
// The step's question: asked by the answerer, or logged and answered with unattendedAnswer.
bool ConfirmWithUser(const CString& question, bool unattendedAnswer);
// The step's port question for the taken `port`: asked by the answerer and logged. False, with `port`
// unchanged, when the user closed the prompt or when the run has no answerer (nobody is there to choose
// a port, so the caller keeps its file and reports the port as busy).
bool AskUserForPort(unsigned short& port);

} // namespace SetUp
