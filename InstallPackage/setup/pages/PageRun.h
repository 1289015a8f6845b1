#pragma once
// Running a wizard page. The pages end the process themselves when the run is over; a page that
// cannot open at all leaves the run with nothing to show and nobody to tell.
#include "winui/DialogWindow.h"

// Runs the page modally and returns its result. When the page cannot open (DoModal gives -1: its
// template or its window could not be made) the run ends here with the installer-failure code,
// after a log line naming the page.
INT_PTR RunPage(WinUI::CDialogWindow& page, const char* name);
