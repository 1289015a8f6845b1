// Stands in for the desktop client's setup program in the install tests: writes the command line it
// was given to "client-setup.txt" beside itself, makes the client folder "<parameters>\Client" that
// the real program leaves (unless CLIENT_SETUP_LEAVES_NOTHING is set), and exits.
#include <windows.h>

#include <string>

int main()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    folder = folder.substr(0, folder.rfind(L'\\') + 1);
    HANDLE file = CreateFileW((folder + L"client-setup.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    const char* line = GetCommandLineA();
    DWORD written = 0;
    WriteFile(file, line, lstrlenA(line), &written, nullptr);
    CloseHandle(file);

    if (GetEnvironmentVariableW(L"CLIENT_SETUP_LEAVES_NOTHING", nullptr, 0) > 0)
        return 0;
    // The parameters (after the quoted program path) are the install root.
    const wchar_t* rest = GetCommandLineW();
    if (*rest == L'"') {
        for (++rest; *rest && *rest != L'"'; ++rest) {
        }
        if (*rest)
            ++rest;
    }
    while (*rest == L' ')
        ++rest;
    std::wstring root(rest);
    while (!root.empty() && (root.back() == L' ' || root.back() == L'\\'))
        root.pop_back();
    if (root.empty())
        return 1;
    CreateDirectoryW(root.c_str(), nullptr);
    return CreateDirectoryW((root + L"\\Client").c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 1;
}
