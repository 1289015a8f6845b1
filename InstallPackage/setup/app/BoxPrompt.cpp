// The boxes behind the engine's user prompt.
#include "BoxPrompt.h"

#include "controls/NignxPort.h"
#include "controls/TipCertainDlg.h"
#include "controls/TipDlg.h"
#include "controls/UiText.h"

// Each call builds its box on the stack and blocks in DoModal until it closes; where an answer is
// expected, only IDOK counts as one.
void CBoxPrompt::Tell(const CString& message)
{
    CTipDlg box(nullptr);
    box.SetMessageText(message);
    box.DoModal();
}

bool CBoxPrompt::Confirm(const CString& question)
{
    CTipCertainDlg box(nullptr);
    box.SetButtonTexts(UiText("Yes"), UiText("No"));
    box.SetMessageText(question);
    return box.DoModal() == IDOK;
}

bool CBoxPrompt::AskPort(unsigned short& port)
{
    CNignxPort box(port, nullptr);
    // On any other close, port keeps the number it came in with.
    if (box.DoModal() != IDOK)
        return false;
    port = box.GetPort();
    return true;
}
