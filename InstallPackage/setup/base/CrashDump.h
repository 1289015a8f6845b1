#pragma once
// Full memory dump of the installer when it crashes, written to
// <Windows drive>:\Users\Public\install_log\dump\CrushDump_<program>.dmp. The handler is installed at
// the very start of the run and protected against being replaced later in the process.
#include <windows.h>

#include <atomic>
#include <string>

namespace Base {

class CCrashDump {
public:
    static CCrashDump* GetInstance();

    // Settles everything the filter needs (the dump's path, the dump writer of DbgHelp.dll) and
    // installs the filter. The filter itself only reads: it runs in a process that has just failed,
    // where allocating, loading a library or changing this object may fail or hang.
    bool InstallFilter();
    // Makes every later SetUnhandledExceptionFilter call of the process land in
    // FakeSetUnhandledExceptionFilter, so that no runtime or library replaces the installed filter.
    bool BlockSetUnhandledExceptionFilter();
    static LPTOP_LEVEL_EXCEPTION_FILTER WINAPI FakeSetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);
    static LONG WINAPI UnhandledExceptionFilter(EXCEPTION_POINTERS* exception);

    // The path settled at installation; empty when dumps are off, or when the Windows folder was
    // unknown or "homepath" not set when the filter was installed.
    std::string GetDumpFilePath() const;
    void WriteDump(const std::string& path, EXCEPTION_POINTERS* exception) const;

    // Switching dumps on creates the dump's folders (once the filter is installed).
    void SetEnabled(bool enabled);

    CCrashDump();

private:
    typedef BOOL(WINAPI* MiniDumpWriter)(HANDLE, DWORD, HANDLE, int, void*, void*, void*);

    void PrepareDumpPath();
    void CreateDumpFolders() const;

    std::atomic<bool> m_enabled{false};
    std::string m_dumpPath;
    std::wstring m_wideDumpPath;
    std::string m_dumpFolder;
    MiniDumpWriter m_writeDump = nullptr;
};

void InstallCrashHandler();
void EnableCrashDump(bool enable);

} // namespace Base
