// Which program the installer's code is linked into: a package's installer, or the uninstaller that
// the packages carry (compiled once each way; see the folder's CMakeLists.txt).
#include "SetupApp.h"

bool IsUninstallerProgram()
{
#ifdef SETUP_PROGRAM_IS_UNINSTALLER
    return true;
#else
    return false;
#endif
}
