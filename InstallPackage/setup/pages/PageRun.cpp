// Running a wizard page, and the end of the run when it cannot open.
#include "PageRun.h"

#include "ExitCodes.h"
#include "base/Log.h"

INT_PTR RunPage(WinUI::CDialogWindow& page, const char* name)
{
    const INT_PTR result = page.DoModal();
    if (result == -1) {
        LOG("the %s (dialog template %u) could not be opened; the run ends", name, page.TemplateId());
        Base::ExitProgram(SetUp::kExitInstallFailure);
    }
    return result;
}
