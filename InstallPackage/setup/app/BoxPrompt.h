#pragma once
// The answerer of an interactive run: the engine's and the steps' messages and questions open the
// installer's boxes, modally and without an owner, on the thread that asks (a worker's box has its
// own message loop). The start-up installs it only when a user is there.
#include "run/UserPrompt.h"

class CBoxPrompt : public SetUp::IUserPrompt {
public:
    // The one-button box with the message; returns when the user has closed it.
    void Tell(const CString& message) override;
    // The question box with the captions "Yes" and "No"; true only for "Yes".
    bool Confirm(const CString& question) override;
    // The port prompt for the taken port; true with the free port the user entered.
    bool AskPort(unsigned short& port) override;
};
