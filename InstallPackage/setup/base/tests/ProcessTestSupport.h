#pragma once
// Shared by the process tests: the helper programs beside the test program, the log file of the
// run, processes by name, small file helpers.
#include <windows.h>

#include <string>

namespace ProcessTests {

std::string ProgramDir();  // folder of the test program, with a trailing backslash
std::string HelperPath();  // process_helper.exe
std::string ServicePath(); // process_service.exe

// Waits (up to a few seconds) until a line of this run's log holds the text; the log is written by
// the logger's own thread.
bool LogHas(const std::string& text);
// The number of lines of this run's log that hold the text, once everything logged so far is in.
int LogCount(const std::string& text);
// The last line of this run's log that holds the text, or "" (for the message of a failed check).
std::string LastLogLineWith(const std::string& text);

bool IsProcessRunning(const wchar_t* exeName);
int CountProcesses(const wchar_t* exeName);

struct Captured {
    bool started = false;
    DWORD exitCode = 0;
    std::string output;
};
// Runs a command line, collects its standard output until it ends. environment: a block of
// "name=value\0" entries ending in an extra "\0", or null for the test program's own.
Captured RunAndCapture(const std::string& commandLine, const wchar_t* environment = nullptr);

std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& text);
bool CopyHelperAs(const std::string& target);
// A folder name with a blank and non-ASCII characters that the ANSI code page of the run can hold:
// Chinese (with characters whose second byte in code page 936 is '|' or '^'), else French.
std::string NonAsciiName();

// The tests' own service program registered under a name (on demand, with a start delay); stopped
// and deleted again when the object goes. With a program, that copy of the service program is the
// one registered.
class TestService {
public:
    TestService(const std::string& name, unsigned startDelayMs, const std::string& program = "");
    ~TestService();
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;
    bool created() const { return m_created; }
    DWORD StartType() const;

private:
    void Remove(SC_HANDLE manager);

    std::string m_name;
    bool m_created = false;
};

} // namespace ProcessTests
