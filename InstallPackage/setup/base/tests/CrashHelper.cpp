// The crashing program of the crash-dump tests:
//   crash <0|1> [override|late] installs the crash handler (dumps on or off), optionally tries to
//                              replace the filter (prints whether that returned null), or prints
//                              whether the dump's folder is there already and then loses "homepath"
//                              (what the crash finds then must not matter), then crashes
// A program of its own, apart from the other helpers: a full dump holds every module the process has
// loaded and what the dump writer allocates while it reads their debugging information, so the fewer
// modules the crashing process loads, the smaller (and quicker to write) its full dump.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CrashDump.h"

namespace {
LONG WINAPI OtherFilter(EXCEPTION_POINTERS*)
{
    return EXCEPTION_EXECUTE_HANDLER;
}

int Crash(bool enable, const char* option)
{
    Base::InstallCrashHandler();
    Base::EnableCrashDump(enable);
    const bool tryOverride = option && std::strcmp(option, "override") == 0;
    if (option && std::strcmp(option, "late") == 0) {
        char windows[MAX_PATH + 1] = {};
        GetWindowsDirectoryA(windows, MAX_PATH);
        const std::string folder = std::string(1, windows[0]) + ":\\Users\\Public\\install_log\\dump";
        std::printf("dump folder %s\n",
                    GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES ? "ready" : "missing");
        std::fflush(stdout);
        _putenv("HOMEPATH=");
        SetEnvironmentVariableA("HOMEPATH", nullptr);
    }
    if (tryOverride) {
        const bool replacedNothing = SetUnhandledExceptionFilter(OtherFilter) == nullptr;
        std::printf("override returned %s\n", replacedNothing ? "null" : "a filter");
        std::fflush(stdout);
    }
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "crash") == 0)
        return Crash(std::strcmp(argv[2], "1") == 0, argc > 3 ? argv[3] : nullptr);
    std::fprintf(stderr, "unknown mode\n");
    return 64;
}
