#include "CrashDump.h"

// dbghelp's own declaration of the exception record: it packs its structures to 4 bytes, so that on
// 64-bit the pointer follows the thread id directly (a structure of our own, naturally aligned, gave
// MiniDumpWriteDump a pointer made of padding, and the handler faulted inside it).
#include <dbghelp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FileUtils.h"
#include "StringUtils.h"
#include "SystemLibrary.h"

namespace Base {

namespace {
CCrashDump* g_crashDump = nullptr;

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
    PrepareDumpPath();
    // Loaded once and kept for the life of the process.
    if (!m_writeDump) {
        if (HMODULE dbghelp = LoadSystemLibrary(L"dbghelp.dll")) {
            m_writeDump =
                reinterpret_cast<MiniDumpWriter>(reinterpret_cast<void*>(GetProcAddress(dbghelp, "MiniDumpWriteDump")));
            if (!m_writeDump)
                FreeLibrary(dbghelp);
        }
    }
    if (m_enabled)
        CreateDumpFolders();
    ::SetUnhandledExceptionFilter(&CCrashDump::UnhandledExceptionFilter);
    return BlockSetUnhandledExceptionFilter();
}

void CCrashDump::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (enabled)
        CreateDumpFolders();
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
    // Reads what the installation settled; allocates nothing.
    const CCrashDump* self = g_crashDump;
    const bool dump = self && self->m_enabled && !self->m_dumpPath.empty();
    OutputDebugStringA("setup crash handler: writing dump\n");
    if (dump) {
        OutputDebugStringA(self->m_dumpPath.c_str());
        OutputDebugStringA("\n");
        self->WriteDump(self->m_dumpPath, exception);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

void CCrashDump::PrepareDumpPath()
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

    m_dumpPath.clear();
    m_wideDumpPath.clear();
    m_dumpFolder.clear();
    char windows[MAX_PATH + 1] = {};
    if (GetWindowsDirectoryA(windows, MAX_PATH) == 0 || !std::getenv("homepath"))
        return;
    char folder[MAX_PATH] = {};
    std::snprintf(folder, sizeof(folder), "%c:\\Users\\Public\\install_log\\dump", windows[0]);
    char path[MAX_PATH] = {};
    std::snprintf(path, sizeof(path), "%s\\CrushDump_%s.dmp", folder, name.c_str());
    m_dumpFolder = folder;
    m_dumpPath = path;
    m_wideDumpPath = StringToWString(m_dumpPath);
}

void CCrashDump::CreateDumpFolders() const
{
    if (m_dumpFolder.empty())
        return;
    // install_log, then dump inside it.
    const std::string parent = m_dumpFolder.substr(0, m_dumpFolder.rfind('\\'));
    for (const std::string& folder : {parent, m_dumpFolder})
        if (!CFileUtils::IsFileExist(folder))
            CFileUtils::CreateMultiDir(folder);
}

std::string CCrashDump::GetDumpFilePath() const
{
    return m_enabled ? m_dumpPath : std::string();
}

void CCrashDump::WriteDump(const std::string& path, EXCEPTION_POINTERS* exception) const
{
    if (!m_writeDump)
        return;
    // The settled path is already in UTF-16; only another path is converted here.
    const std::wstring other = path == m_dumpPath ? std::wstring() : StringToWString(path);
    const wchar_t* widePath = path == m_dumpPath ? m_wideDumpPath.c_str() : other.c_str();
    HANDLE file = CreateFileW(widePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_FLAG_WRITE_THROUGH | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    MINIDUMP_EXCEPTION_INFORMATION information = {GetCurrentThreadId(), exception, TRUE};
    m_writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, m_enabled ? kFullDumpType : kNormalDumpType,
                &information, nullptr, nullptr);
    CloseHandle(file);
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
