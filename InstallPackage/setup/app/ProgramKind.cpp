// Which program the installer's code is linked into: a package's installer, or the uninstaller that
// the packages carry (compiled once each way; see the folder's CMakeLists.txt), and the bounds of its
// waits (a test package's installer is compiled with short ones).
#include "SetupApp.h"

#include "base/SystemLibrary.h"

namespace {

// Both run elevated from folders that others can write to (the user's Downloads, the public folder, the
// temporary folder): a library loaded by name must come from the system folder, never from the
// program's own folder or the current one. Done before any other initialisation of the program, so
// that nothing is loaded by name before it (the loader has resolved the program's own imports by then,
// which are only libraries Windows always takes from the system folder).
bool g_dllSearchRestricted = false;

__attribute__((constructor(101))) void RestrictDllSearchFirst()
{
    g_dllSearchRestricted = Base::RestrictLibrarySearchToSystemFolder();
}

} // namespace

bool IsUninstallerProgram()
{
#ifdef SETUP_PROGRAM_IS_UNINSTALLER
    return true;
#else
    return false;
#endif
}

bool IsDllSearchRestricted()
{
    return g_dllSearchRestricted;
}

SetUp::RunBounds ProgramRunBounds()
{
    SetUp::RunBounds bounds;
#ifdef SETUP_PROGRAM_UPGRADE_TOOL_STALL_MS
    bounds.upgradeToolStallMs = SETUP_PROGRAM_UPGRADE_TOOL_STALL_MS;
#endif
#ifdef SETUP_PROGRAM_DB_UPGRADE_CHECK_ANSWER_MS
    bounds.dbUpgradeCheckAnswerMs = SETUP_PROGRAM_DB_UPGRADE_CHECK_ANSWER_MS;
#endif
    return bounds;
}
