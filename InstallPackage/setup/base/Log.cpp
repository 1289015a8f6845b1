#include "Log.h"

#include <cstdio>
#include <ctime>
#include <memory>

#include "FileUtils.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace Base {

// ---------------------------------------------------------------------------------------------
void CBlockingQueue::Push(const std::string& line)
{
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wasEmpty = m_lines.empty();
        m_lines.push_back(line);
    }
    // Only an empty queue can have a waiter: the one writer takes lines until the queue is empty.
    if (wasEmpty)
        m_cond.notify_one();
}

std::string CBlockingQueue::Pop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [this] { return !m_lines.empty(); });
    std::string line = std::move(m_lines.front());
    m_lines.pop_front();
    return line;
}

bool CBlockingQueue::PopAllUnlessStopped(std::deque<std::string>& lines, const std::atomic<bool>& stop)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [&] { return !m_lines.empty() || stop.load(); });
    if (stop.load())
        return false;
    lines.swap(m_lines);
    return true;
}

void CBlockingQueue::WakeAll()
{
    // Taking the mutex orders the wake-up after a waiter's check of its condition.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
    }
    m_cond.notify_all();
}

bool CBlockingQueue::Empty()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines.empty();
}

std::deque<std::string> CBlockingQueue::TakeAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::deque<std::string> lines;
    lines.swap(m_lines);
    return lines;
}

// ---------------------------------------------------------------------------------------------
namespace {
struct LocalTime {
    int year, month, day, hour, minute, second;
};

LocalTime Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Seconds of the system clock, cheaply: the runtime's time() is far slower than the system call.
long long CurrentSecond()
{
#ifdef _WIN32
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return static_cast<long long>((static_cast<unsigned long long>(now.dwHighDateTime) << 32 | now.dwLowDateTime) /
                                  10000000ULL);
#else
    return static_cast<long long>(std::time(nullptr));
#endif
}

// Holder of the process-wide logger: at exit it drains the queue and closes the file, but keeps the
// object alive for threads that may still be logging.
struct LogHolder {
    CLog* log = new CLog();
    ~LogHolder() { log->Stop(); }
};
} // namespace

CLog::~CLog()
{
    if (!m_stop.load())
        Stop();
    if (m_file.is_open())
        m_file.close();
}

CLog* CLog::GetInstance()
{
    static LogHolder holder; // thread-safe initialisation
    return holder.log;
}

void CLog::AddLog(const std::string& line)
{
    m_queue.Push(line);
}

void CLog::SetLogDir(const std::string& folder)
{
    {
        std::lock_guard<std::mutex> lock(m_dirMutex);
        m_logDir = folder;
    }
    if (!folder.empty() && !CFileUtils::IsFileExist(folder))
        CFileUtils::CreateMultiDir(folder);
}

std::string CLog::GetLogDir()
{
    std::lock_guard<std::mutex> lock(m_dirMutex);
    return m_logDir;
}

std::string CLog::LogFilePath(int year, int month, int day)
{
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
    return GetLogDir() + "/log_" + date + ".log";
}

bool CLog::OpenFile()
{
    if (m_file.is_open())
        return true;
    if (GetLogDir().empty())
        return false;
    const LocalTime now = Now();
    // Append mode creates a missing file and never truncates; the runtime opens it shared for
    // reading and writing.
    m_file.open(LogFilePath(now.year, now.month, now.day), std::ios::out | std::ios::app);
    return m_file.is_open();
}

void CLog::WriteLine(const std::string& line)
{
    if (!m_file.is_open())
        return;
    m_file << line << '\n';
    m_file.flush();
}

void CLog::Run()
{
    {
        std::lock_guard<std::mutex> lock(m_runMutex);
        if (m_writerRunning || m_stop.load())
            return;
        m_writerRunning = true;
    }
    OpenFile();
    // Lines are taken in batches (one lock for all that queued up meanwhile) and each is flushed.
    std::deque<std::string> batch;
    while (m_queue.PopAllUnlessStopped(batch, m_stop)) {
        for (const std::string& line : batch)
            WriteLine(line);
        batch.clear();
    }
    {
        std::lock_guard<std::mutex> lock(m_runMutex);
        m_writerRunning = false;
    }
    m_runCond.notify_all();
}

void CLog::Stop()
{
    m_stop.store(true);
    m_queue.WakeAll();
    {
        std::unique_lock<std::mutex> lock(m_runMutex);
        m_runCond.wait(lock, [this] { return !m_writerRunning; });
    }
    // The writer has left its loop (or never ran): what is still queued is written here, also when
    // the run ended before the writer thread was started.
    std::lock_guard<std::mutex> lock(m_runMutex);
    std::deque<std::string> rest = m_queue.TakeAll();
    if (!rest.empty() && OpenFile()) {
        for (const std::string& line : rest)
            WriteLine(line);
    }
}

// ---------------------------------------------------------------------------------------------
std::string ComposeLogLine(const std::string& function, int line, const std::string& message)
{
    // The stamp changes once a second: each thread formats it again only when the second changed.
    thread_local long long stampSecond = -1;
    thread_local char stamp[64];
    const long long second = CurrentSecond();
    if (second != stampSecond) {
        const LocalTime now = Now();
        std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d %02d:%2d:%2d]", now.year, now.month, now.day, now.hour,
                      now.minute, now.second);
        stampSecond = second;
    }
    std::string text;
    text.reserve(96 + function.size() + message.size());
    text += stamp;
    text += " [";
    text += function;
    text += "] [";
    text += std::to_string(line);
    text += "] ";
    text += message;
    return text;
}

std::string QualifiedFunctionName(const char* prettyFunction)
{
    if (!prettyFunction)
        return std::string();
    const std::string signature(prettyFunction);
    // The name ends at the parameter list: the first '(' outside template brackets that is not part
    // of "operator()" or a lambda's "<lambda(...)>".
    int angle = 0;
    size_t nameEnd = std::string::npos;
    for (size_t i = 0; i < signature.size(); ++i) {
        const char c = signature[i];
        if (c == '<')
            ++angle;
        else if (c == '>' && angle > 0)
            --angle;
        else if (c == '(' && angle == 0) {
            if (signature.compare(i, 2, "()") == 0 && i >= 8 && signature.compare(i - 8, 8, "operator") == 0)
                continue;
            nameEnd = i;
            break;
        }
    }
    if (nameEnd == std::string::npos)
        nameEnd = signature.size();
    // The name starts after the last blank outside template brackets before it (return type).
    size_t nameStart = 0;
    angle = 0;
    for (size_t i = nameEnd; i-- > 0;) {
        const char c = signature[i];
        if (c == '>')
            ++angle;
        else if (c == '<' && angle > 0)
            --angle;
        else if (c == ' ' && angle == 0) {
            nameStart = i + 1;
            break;
        }
    }
    std::string name = signature.substr(nameStart, nameEnd - nameStart);
    // A lambda: "Outer::<lambda(args)>" as "Outer::<lambda>::operator ()".
    const size_t lambda = signature.find("::<lambda");
    if (lambda != std::string::npos) {
        const std::string outer = QualifiedFunctionName(signature.substr(0, lambda).c_str());
        name = outer + "::<lambda>::operator ()";
    }
    return name;
}

void ExitProgram(int exitCode)
{
    CLog::GetInstance()->Stop();
#ifdef _WIN32
    ExitProcess(static_cast<UINT>(exitCode));
#else
    std::_Exit(exitCode);
#endif
}

} // namespace Base
