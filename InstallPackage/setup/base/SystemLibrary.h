#pragma once
// Libraries that Windows does not always take from the system folder, loaded from there by the
// program at run time. The installer and the uninstaller run elevated from folders others can write to
// (the user's Downloads, the public folder, the temporary folder): a library of the same name placed
// beside them would be loaded by a static import before any code of the program ran, or by a plain
// LoadLibrary. So the programs import statically only the libraries Windows always loads from the
// system folder, and load every other one through this.
#include <windows.h>

namespace Base {

// The library of this file name from the system folder, loaded once and kept for the life of the
// process; nullptr (and a log line) when it cannot be loaded.
HMODULE LoadSystemLibrary(const wchar_t* fileName);

// A function of such a library, cast to its type; nullptr when the library or the function is missing.
template <typename Function> Function SystemFunction(const wchar_t* fileName, const char* name)
{
    HMODULE library = LoadSystemLibrary(fileName);
    return library ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

// Restricts the search of every library loaded by name, from now on, to the system folder (the
// programs call it before anything else of theirs runs); false where Windows cannot (Windows 7 without
// its update), and the search stays as it was.
bool RestrictLibrarySearchToSystemFolder();

} // namespace Base
