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
};

// Installs the run's answerer (nullptr: none). Set once at start-up, before any worker starts.
void SetUserPrompt(IUserPrompt* prompt);

// The step's message: shown by the answerer, or logged when the run has none. True when it was shown.
bool TellUser(const CString& message);
// The step's question: asked by the answerer, or logged and answered with unattendedAnswer.
bool ConfirmWithUser(const CString& question, bool unattendedAnswer);

} // namespace SetUp
