#include "CrashDump.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FileUtils.h"
#include "StringUtils.h"

namespace Base {

namespace {
CCrashDump* g_crashDump = nullptr;

// MiniDumpWriteDump and its records, taken from DbgHelp.dll at the moment of the crash.
struct DumpExceptionInformation {
    DWORD ThreadId;
    EXCEPTION_POINTERS* ExceptionPointers;
    BOOL ClientPointers;
};
typedef BOOL(WINAPI* MiniDumpWriteDumpFn)(HANDLE, DWORD, HANDLE, int, DumpExceptionInformation*, void*, void*);
// Full memory, handle data, unloaded modules, full memory information and thread information.
const int kFullDumpType = 0x1826;
const int kNormalDumpType = 0;

const size_t kJumpSize = 5;

// A 32-bit relative jump reaches 2 GB either way. In a 64-bit process the replacement may lie
// further from the system function: the jump then goes to a stub allocated near the function,
// which jumps on through a 64-bit address.
void* StubNear(void* target, void* destination)
{
#if defined(_WIN64)
    SYSTEM_INFO info = {};
    GetSystemInfo(&info);
    const uintptr_t granularity = info.dwAllocationGranularity;
    const uintptr_t origin = reinterpret_cast<uintptr_t>(target) & ~(granularity - 1);
    const uintptr_t reach = 0x70000000;
    for (uintptr_t offset = granularity; offset < reach; offset += granularity) {
        for (int side = 0; side < 2; ++side) {
            if (side == 0 ? origin < offset : origin + offset < origin)
                continue;
            const uintptr_t address = side == 0 ? origin - offset : origin + offset;
            void* stub = VirtualAlloc(reinterpret_cast<void*>(address), granularity, MEM_RESERVE | MEM_COMMIT,
                                      PAGE_EXECUTE_READWRITE);
            if (!stub)
                continue;
            unsigned char* code = static_cast<unsigned char*>(stub);
            // jmp qword ptr [rip+0], followed by the address
            code[0] = 0xFF;
            code[1] = 0x25;
            std::memset(code + 2, 0, 4);
            std::memcpy(code + 6, &destination, sizeof(destination));
            FlushInstructionCache(GetCurrentProcess(), stub, 14);
            return stub;
        }
    }
    return nullptr;
#else
    (void)target;
    return destination;
#endif
}

bool FitsRel32(intptr_t distance)
{
    return distance >= INT32_MIN && distance <= INT32_MAX;
}
} // namespace

CCrashDump::CCrashDump()
{
    g_crashDump = this;
}

CCrashDump* CCrashDump::GetInstance()
{
    static CCrashDump* instance = new CCrashDump(); // lives as long as the process
    return instance;
}

bool CCrashDump::InstallFilter()
{
    ::SetUnhandledExceptionFilter(&CCrashDump::UnhandledExceptionFilter);
    return BlockSetUnhandledExceptionFilter();
}

bool CCrashDump::BlockSetUnhandledExceptionFilter()
{
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    if (!kernel)
        return false;
    void* entry = reinterpret_cast<void*>(GetProcAddress(kernel, "SetUnhandledExceptionFilter"));
    if (!entry) {
        FreeLibrary(kernel);
        return false;
    }
    void* destination = reinterpret_cast<void*>(&CCrashDump::FakeSetUnhandledExceptionFilter);
    intptr_t distance = reinterpret_cast<intptr_t>(destination) - (reinterpret_cast<intptr_t>(entry) + kJumpSize);
    if (!FitsRel32(distance)) {
        void* stub = StubNear(entry, destination);
        if (stub)
            distance = reinterpret_cast<intptr_t>(stub) - (reinterpret_cast<intptr_t>(entry) + kJumpSize);
        if (!stub || !FitsRel32(distance)) {
            FreeLibrary(kernel);
            return false;
        }
    }
    unsigned char jump[kJumpSize] = {0xE9};
    const int32_t displacement = static_cast<int32_t>(distance);
    std::memcpy(jump + 1, &displacement, sizeof(displacement));

    // The code page is read-only: open it for the write, then restore its protection.
    DWORD oldProtection = 0;
    const bool unprotected = VirtualProtect(entry, kJumpSize, PAGE_EXECUTE_READWRITE, &oldProtection) != 0;
    SIZE_T written = 0;
    const bool ok = WriteProcessMemory(GetCurrentProcess(), entry, jump, kJumpSize, &written) && written == kJumpSize;
    if (unprotected)
        VirtualProtect(entry, kJumpSize, oldProtection, &oldProtection);
    FlushInstructionCache(GetCurrentProcess(), entry, kJumpSize);
    FreeLibrary(kernel);
    return ok;
}

LPTOP_LEVEL_EXCEPTION_FILTER WINAPI CCrashDump::FakeSetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER)
{
    return nullptr;
}

LONG WINAPI CCrashDump::UnhandledExceptionFilter(EXCEPTION_POINTERS* exception)
{
    CCrashDump* self = g_crashDump;
    const std::string path = self ? self->GetDumpFilePath() : std::string();
    OutputDebugStringA("setup crash handler: writing dump\n");
    OutputDebugStringA((path + "\n").c_str());
    if (self && !path.empty())
        self->WriteDump(path, exception);
    return EXCEPTION_CONTINUE_SEARCH;
}

std::string CCrashDump::GetDumpFilePath()
{
    char module[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    const char* slash = std::strrchr(module, '\\');
    const char* forward = std::strrchr(module, '/');
    if (!slash || (forward && forward > slash))
        slash = forward;
    std::string name;
    if (slash) {
        name = slash + 1;
        name = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
    }

    char windows[MAX_PATH + 1] = {};
    if (!m_enabled || GetWindowsDirectoryA(windows, MAX_PATH) == 0 || !std::getenv("homepath"))
        return std::string();

    char folder[MAX_PATH] = {};
    std::snprintf(folder, sizeof(folder), "%c:\\Users\\Public\\install_log", windows[0]);
    if (!CFileUtils::IsFileExist(folder))
        CFileUtils::CreateMultiDir(folder);
    char dumpFolder[MAX_PATH] = {};
    std::snprintf(dumpFolder, sizeof(dumpFolder), "%s\\dump", folder);
    if (!CFileUtils::IsFileExist(dumpFolder))
        CFileUtils::CreateMultiDir(dumpFolder);
    char path[MAX_PATH] = {};
    std::snprintf(path, sizeof(path), "%s\\CrushDump_%s.dmp", dumpFolder, name.c_str());
    m_dumpPath = path;
    return m_dumpPath;
}

void CCrashDump::WriteDump(const std::string& path, EXCEPTION_POINTERS* exception)
{
    HMODULE dbghelp = LoadLibraryA("DbgHelp.dll");
    if (!dbghelp)
        return;
    auto writeDump =
        reinterpret_cast<MiniDumpWriteDumpFn>(reinterpret_cast<void*>(GetProcAddress(dbghelp, "MiniDumpWriteDump")));
    if (!writeDump) {
        FreeLibrary(dbghelp);
        return;
    }
    HANDLE file = CreateFileW(StringToWString(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_FLAG_WRITE_THROUGH | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        FreeLibrary(dbghelp);
        return;
    }
    DumpExceptionInformation information = {GetCurrentThreadId(), exception, TRUE};
    writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, m_enabled ? kFullDumpType : kNormalDumpType,
              &information, nullptr, nullptr);
    CloseHandle(file);
    FreeLibrary(dbghelp);
}

void InstallCrashHandler()
{
    CCrashDump::GetInstance()->InstallFilter();
}

void EnableCrashDump(bool enable)
{
    CCrashDump::GetInstance()->SetEnabled(enable);
}

} // namespace Base
