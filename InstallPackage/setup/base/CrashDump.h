#pragma once
// Full memory dump of the installer when it crashes, written to
// <Windows drive>:\Users\Public\install_log\dump\CrushDump_<program>.dmp. The handler is installed at
// the very start of the run and protected against being replaced later in the process.
#include <windows.h>

#include <string>

namespace Base {

class CCrashDump {
public:
    static CCrashDump* GetInstance();

    bool InstallFilter();
    // Makes every later SetUnhandledExceptionFilter call of the process land in
    // FakeSetUnhandledExceptionFilter, so that no runtime or library replaces the installed filter.
    bool BlockSetUnhandledExceptionFilter();
    static LPTOP_LEVEL_EXCEPTION_FILTER WINAPI FakeSetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);
    static LONG WINAPI UnhandledExceptionFilter(EXCEPTION_POINTERS* exception);

    // Empty when dumps are off, the Windows folder is unknown or "homepath" is not set.
    std::string GetDumpFilePath();
    void WriteDump(const std::string& path, EXCEPTION_POINTERS* exception);

    void SetEnabled(bool enabled) { m_enabled = enabled; }

    CCrashDump();

private:
    bool m_enabled = false;
    std::string m_dumpPath;
};

void InstallCrashHandler();
void EnableCrashDump(bool enable);

} // namespace Base
