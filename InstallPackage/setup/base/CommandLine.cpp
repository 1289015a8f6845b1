#include "CommandLine.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <mutex>
#include <vector>

#include "Log.h"
#include "StringUtils.h"

namespace Base {

namespace {
#ifdef _WIN32
std::wstring Wide(const std::string& text)
{
    return StringToWString(text);
}
#else
// Outside Windows the narrow text is UTF-8; a byte that starts no valid sequence stands for itself.
std::wstring Wide(const std::string& text)
{
    std::wstring wide;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length <= 1 || i + length > text.size()) {
            wide.push_back(static_cast<wchar_t>(c));
            ++i;
            continue;
        }
        unsigned long code = c & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        wide.push_back(static_cast<wchar_t>(code));
        i += length;
    }
    return wide;
}
#endif

// The checks look at the UTF-16 form: in double-byte code pages (936 and others) the second byte of
// a character may have the value of '|' or '^', which is no operator at all.
bool IsQuotableWide(const std::wstring& value)
{
    for (wchar_t c : value)
        if (c == L'"' || c == L'%' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

bool IsOperator(wchar_t c)
{
    switch (c) {
    case L'&':
    case L'|':
    case L'<':
    case L'>':
    case L'^':
    case L'(':
    case L')': return true;
    default: return false;
    }
}

bool IsWordWide(const std::wstring& value)
{
    if (value.empty() || !IsQuotableWide(value))
        return false;
    for (wchar_t c : value)
        if (IsOperator(c) || c == L' ' || c == L',' || c == L';' || c == L'=' || c == L'!')
            return false;
    return true;
}

#ifdef _WIN32
std::wstring SystemCmdPath()
{
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length > MAX_PATH)
        return L"cmd.exe";
    return std::wstring(folder) + L"\\cmd.exe";
}
#endif
} // namespace

bool IsCmdQuotable(const std::string& value)
{
    return IsQuotableWide(Wide(value));
}

bool IsCmdWord(const std::string& value)
{
    return IsWordWide(Wide(value));
}

bool IsCmdArgumentText(const std::string& text)
{
    const std::wstring wide = Wide(text);
    bool quoted = false;
    for (wchar_t c : wide) {
        if (c == L'"') {
            quoted = !quoted;
            continue;
        }
        if (c == L'%' || c < 0x20 || c == 0x7F)
            return false;
        if (!quoted && IsOperator(c))
            return false;
    }
    return !quoted; // an open quote would swallow whatever follows it on the line
}

CCmdLine& CCmdLine::Text(const std::string& fixedText)
{
    m_line += fixedText;
    return *this;
}

CCmdLine& CCmdLine::Quoted(const std::string& value)
{
    if (!IsCmdQuotable(value))
        Refuse(value);
    m_line += '"';
    m_line += value;
    m_line += '"';
    return *this;
}

CCmdLine& CCmdLine::Word(const std::string& value)
{
    if (!IsCmdWord(value))
        Refuse(value);
    m_line += value;
    return *this;
}

CCmdLine& CCmdLine::Arguments(const std::string& text)
{
    if (!IsCmdArgumentText(text))
        Refuse(text);
    m_line += text;
    return *this;
}

void CCmdLine::Refuse(const std::string& value)
{
    if (m_valid)
        m_refused = value;
    m_valid = false;
}

#ifdef _WIN32
// Running children: Windows only. The composition above is OS-free.
namespace {
// Children that write into a file inherit its handle; while one is being started no other thread
// makes such a handle, so that each child inherits its own only.
std::mutex g_inheritedOutput;

// A start that failed in the system while the new process was being set up, before any of its own
// code ran: out of resources for a moment, or (under Wine, on a loaded machine) a new process that
// died while it initialised (ERROR_INTERNAL_ERROR). Such a start is made once more; nothing of the
// child has run, so nothing is done twice.
bool StartFailedInTheSystem(DWORD error)
{
    return error == ERROR_INTERNAL_ERROR || error == ERROR_NO_SYSTEM_RESOURCES || error == ERROR_NOT_ENOUGH_MEMORY ||
           error == ERROR_OUTOFMEMORY || error == ERROR_COMMITMENT_LIMIT;
}
constexpr DWORD kStartAgainAfterMs = 250;

// Creates the child, hidden; with inJob set it is created suspended, joins a job of its own (handed over in
// job, nullptr when it could not join one) and then runs. The process handle is handed over in process.
ChildResult CreateHidden(const std::wstring& application, const std::wstring& line, const wchar_t* folder,
                         const std::wstring& outputFile, bool inJob, HANDLE& process, HANDLE& job)
{
    ChildResult result;
    process = nullptr;
    job = nullptr;
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION created = {};

    // In a job of its own a time-out can end everything the child started. It is created suspended
    // and joins the job before it can start anything.
    job = inJob ? CreateJobObjectW(nullptr, nullptr) : nullptr;
    const DWORD flags = CREATE_NO_WINDOW | (job ? CREATE_SUSPENDED : 0);
    const auto start = [&]() {
        if (outputFile.empty())
            return CreateProcessW(application.c_str(), buffer.data(), nullptr, nullptr, FALSE, flags, nullptr, folder,
                                  &startup, &created) != 0;
        // Its output and errors are appended to the file, as ">>file 2>&1" would.
        std::lock_guard<std::mutex> lock(g_inheritedOutput);
        SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
        HANDLE output = CreateFileW(outputFile.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherited, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (output == INVALID_HANDLE_VALUE)
            return false;
        startup.dwFlags |= STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = output;
        startup.hStdError = output;
        const bool started = CreateProcessW(application.c_str(), buffer.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                            folder, &startup, &created) != 0;
        const DWORD error = GetLastError();
        CloseHandle(output);
        SetLastError(error);
        return started;
    };
    bool made = start();
    if (!made && StartFailedInTheSystem(GetLastError())) {
        LOG("starting '%s' failed in the system (error %lu); started once more", Base::WStringToString(line).c_str(),
            static_cast<unsigned long>(GetLastError()));
        Sleep(kStartAgainAfterMs);
        made = start();
    }
    if (!made) {
        result.error = GetLastError();
        if (job)
            CloseHandle(job);
        job = nullptr;
        return result;
    }
    result.started = true;
    if (job) {
        if (!AssignProcessToJobObject(job, created.hProcess)) {
            CloseHandle(job);
            job = nullptr;
        }
        ResumeThread(created.hThread);
    }
    CloseHandle(created.hThread);
    process = created.hProcess;
    return result;
}

// Ends the child together with everything of its job (the child alone without one), and waits a
// moment for its end.
void EndTree(HANDLE process, HANDLE job)
{
    if (!job || !TerminateJobObject(job, 1))
        TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
}

// Waits up to timeoutMs for the child; one still running then is ended together with everything of
// its job.
void WaitOrEnd(HANDLE process, HANDLE job, unsigned long timeoutMs, ChildResult& result)
{
    if (WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        result.finished = true;
        result.exitCode = code;
        return;
    }
    // The whole tree: the child and whatever it started and is still running.
    result.timedOut = true;
    EndTree(process, job);
}

ChildResult RunHidden(const std::wstring& application, const std::wstring& line, const wchar_t* folder,
                      const std::wstring& outputFile, unsigned long timeoutMs, bool wait, HANDLE* keep = nullptr)
{
    HANDLE process = nullptr;
    HANDLE job = nullptr;
    ChildResult result = CreateHidden(application, line, folder, outputFile, wait, process, job);
    if (!result.started)
        return result;
    if (wait)
        WaitOrEnd(process, job, timeoutMs, result);
    // Programs that a batch file started on purpose and that outlive it keep running: the job is
    // closed without ending them.
    if (job)
        CloseHandle(job);
    if (keep)
        *keep = process;
    else
        CloseHandle(process);
    return result;
}
} // namespace

ChildResult RunHiddenCmd(const std::string& parameters, unsigned long timeoutMs, bool wait)
{
    return RunHidden(SystemCmdPath(), L"cmd " + StringToWString(parameters), nullptr, L"", timeoutMs, wait);
}

ChildResult StartHiddenCmd(const std::string& parameters, void** process)
{
    HANDLE kept = nullptr;
    const ChildResult result =
        RunHidden(SystemCmdPath(), L"cmd " + StringToWString(parameters), nullptr, L"", 0, false, &kept);
    *process = kept;
    return result;
}

ChildResult RunHiddenCmdUncut(const std::string& parameters, unsigned long timeoutMs)
{
    // Without a job: what the child started is not tied to this wait either.
    HANDLE process = nullptr;
    ChildResult result =
        RunHidden(SystemCmdPath(), L"cmd " + StringToWString(parameters), nullptr, L"", 0, false, &process);
    if (!result.started || !process)
        return result;
    if (WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        result.finished = true;
        result.exitCode = code;
    } else {
        result.leftRunning = true;
    }
    CloseHandle(process);
    return result;
}

ChildResult RunHiddenProgram(const std::string& program, const std::string& arguments, const std::string& folder,
                             const std::string& outputFile, unsigned long timeoutMs)
{
    const std::wstring application = StringToWString(program);
    const std::wstring workFolder = StringToWString(folder);
    return RunHidden(application, L"\"" + application + L"\" " + StringToWString(arguments),
                     folder.empty() ? nullptr : workFolder.c_str(), StringToWString(outputFile), timeoutMs, true);
}

StartedChild StartHiddenProgramInJob(const std::string& program, const std::string& arguments,
                                     const std::string& folder, const std::string& outputFile)
{
    const std::wstring application = StringToWString(program);
    const std::wstring workFolder = StringToWString(folder);
    StartedChild child;
    HANDLE process = nullptr;
    HANDLE job = nullptr;
    child.m_result = CreateHidden(application, L"\"" + application + L"\" " + StringToWString(arguments),
                                  folder.empty() ? nullptr : workFolder.c_str(), StringToWString(outputFile), true,
                                  process, job);
    child.m_process = process;
    child.m_job = job;
    return child;
}

StartedChild::StartedChild(StartedChild&& other) noexcept
    : m_process(other.m_process), m_job(other.m_job), m_result(other.m_result)
{
    other.m_process = nullptr;
    other.m_job = nullptr;
}

StartedChild& StartedChild::operator=(StartedChild&& other) noexcept
{
    if (this != &other) {
        End();
        m_process = other.m_process;
        m_job = other.m_job;
        m_result = other.m_result;
        other.m_process = nullptr;
        other.m_job = nullptr;
    }
    return *this;
}

StartedChild::~StartedChild()
{
    End();
}

ChildResult StartedChild::Wait(unsigned long timeoutMs)
{
    if (m_process) {
        WaitOrEnd(m_process, m_job, timeoutMs, m_result);
        Release();
    }
    return m_result;
}

void StartedChild::End()
{
    if (!m_process)
        return;
    EndTree(m_process, m_job);
    Release();
}

void StartedChild::Release()
{
    if (m_job)
        CloseHandle(m_job);
    CloseHandle(m_process);
    m_job = nullptr;
    m_process = nullptr;
}

bool LogChildOutcome(const ChildResult& result, unsigned long timeoutMs)
{
    if (!result.started) {
        LOG("cannot start the command interpreter: %lu", result.error);
        return false;
    }
    if (result.timedOut) {
        LOG("no end after %lu ms: the command and every program it started were ended", timeoutMs);
        return false;
    }
    if (result.leftRunning) {
        LOG("no end after %lu ms: left running, no longer waited for; its work counts as not done", timeoutMs);
        return false;
    }
    LOG("exit code %lu", result.exitCode);
    return result.exitCode == 0;
}

#endif

} // namespace Base
