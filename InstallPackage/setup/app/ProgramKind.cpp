// Which program the installer's code is linked into: a package's installer, or the uninstaller that
// the packages carry (compiled once each way; see the folder's CMakeLists.txt).
#include "SetupApp.h"

#ifdef SETUP_PROGRAM_IS_UNINSTALLER
namespace {

// The uninstaller runs from folders that others can write to (the public folder, the user's temporary
// folder): a library loaded by name must come from the system folder, never from the program's own
// folder or the current one. Done before any other initialisation of the program, so that nothing is
// loaded by name before it (the loader has resolved the program's own imports by then). Windows before
// 8 has the call only with its update; without it the search stays as it was, and the log says so.
bool RestrictDllSearch()
{
    using SetDefault = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto restrict =
        kernel ? reinterpret_cast<SetDefault>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
               : nullptr;
    return restrict && restrict(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

bool g_dllSearchRestricted = false;

__attribute__((constructor(101))) void RestrictDllSearchFirst()
{
    g_dllSearchRestricted = RestrictDllSearch();
}

} // namespace
#endif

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
#ifdef SETUP_PROGRAM_IS_UNINSTALLER
    return g_dllSearchRestricted;
#else
    return false;
#endif
}
