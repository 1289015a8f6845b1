#pragma once
// The installer's log: one line per significant step, composed on the logging thread, queued, and
// written with a flush per line by the logger's own writer thread to
// <log folder>/log_YYYY-MM-DD.log.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>

#include "StringUtils.h"

namespace Base {

class CBlockingQueue {
public:
    void Push(const std::string& line);
    // Waits while the queue is empty, then removes and returns the front line.
    std::string Pop();
    // Waits while the queue is empty, then takes every queued line at once (into an empty deque);
    // gives up (returns false) once stop is set and WakeAll has been called.
    bool PopAllUnlessStopped(std::deque<std::string>& lines, const std::atomic<bool>& stop);
    void WakeAll();
    bool Empty();
    // Takes every queued line at once, in order.
    std::deque<std::string> TakeAll();

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<std::string> m_lines;
};

class CLog {
public:
    CLog() = default;
    ~CLog();
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // The process-wide logger, created on first use. It stays valid until the process ends: at exit
    // its remaining lines are written and the file is closed, but the object itself is kept, so a
    // thread that still logs then never touches freed memory (its line is dropped).
    static CLog* GetInstance();

    void AddLog(const std::string& line);
    void SetLogDir(const std::string& folder);
    std::string GetLogDir();
    // Body of the writer thread.
    void Run();
    // Stops the writer, then writes every line still queued. Safe to call more than once.
    void Stop();

    // The log file for a given local date: <folder>/log_YYYY-MM-DD.log.
    std::string LogFilePath(int year, int month, int day);

private:
    bool OpenFile();
    void WriteLine(const std::string& line);

    CBlockingQueue m_queue;
    std::mutex m_dirMutex;
    std::string m_logDir;
    std::ofstream m_file;
    std::atomic<bool> m_stop{false};

    std::mutex m_runMutex;
    std::condition_variable m_runCond;
    bool m_writerRunning = false;
};

// Composes a log line: "[YYYY-MM-DD HH:MM:SS] [function] [line] message" (minutes and seconds
// padded with blanks), from the local time of this moment.
std::string ComposeLogLine(const std::string& function, int line, const std::string& message);

// "Base::CFileUtils::delFolder" from a compiler's pretty function signature
// ("bool Base::CFileUtils::delFolder(CString, bool)").
std::string QualifiedFunctionName(const char* prettyFunction);

// The one orderly way to end the process, from any thread: the log is drained and closed first.
[[noreturn]] void ExitProgram(int exitCode);

} // namespace Base

#if defined(__GNUC__)
#define BASE_FUNCTION_SIGNATURE __PRETTY_FUNCTION__
#else
#define BASE_FUNCTION_SIGNATURE __FUNCSIG__
#endif

// LOG("format", args...): text from outside the program goes in as an argument of "%s", never as
// the format itself (the compiler checks the format against its arguments).
#define LOG(...)                                                                                                       \
    do {                                                                                                               \
        static const std::string logFunctionName_ = ::Base::QualifiedFunctionName(BASE_FUNCTION_SIGNATURE);            \
        ::Base::CLog::GetInstance()->AddLog(                                                                           \
            ::Base::ComposeLogLine(logFunctionName_, __LINE__, ::Base::FormatString(__VA_ARGS__)));                    \
    } while (0)
