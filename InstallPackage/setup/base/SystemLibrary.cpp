// Libraries loaded from the system folder only (see SystemLibrary.h).
#include "SystemLibrary.h"

#include <string>

#include "Log.h"
#include "StringUtils.h"

namespace Base {

HMODULE LoadSystemLibrary(const wchar_t* fileName)
{
    HMODULE library = LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library && GetLastError() == ERROR_INVALID_PARAMETER) {
        // Windows 7 without its update knows no search flags: the system folder's file by its full path.
        wchar_t system[MAX_PATH] = {};
        const UINT length = GetSystemDirectoryW(system, MAX_PATH);
        if (length > 0 && length < MAX_PATH)
            library = LoadLibraryW((std::wstring(system) + L"\\" + fileName).c_str());
    }
    if (!library)
        LOG("the system library [%s] cannot be loaded: error %lu", WStringToString(fileName).c_str(), GetLastError());
    return library;
}

bool RestrictLibrarySearchToSystemFolder()
{
    using SetDefault = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto restrict =
        kernel ? reinterpret_cast<SetDefault>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
               : nullptr;
    return restrict && restrict(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

} // namespace Base
