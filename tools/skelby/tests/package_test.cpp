// The unpacked Skelby package run the way the installer runs it:
//   cmd /c cd /d "<temp>\Skelby" && .\Skelby.bat "<install root>\VRX Servers\Web Service\Nginx\conf"
// started with CreateProcessW, with listeners on 127.0.0.1. The package's own curl.exe posts.
// The working folder is the unpacked package.
#include "test_listener.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

using skelby_test::Listener;
using skelby_test::Request;

namespace {

// Runs the package's batch file through cmd.exe and compares its output, its exit code and the
// requests that reached the loopback listeners. The fixture copies the working folder's files into
// a temporary folder named after the process, with blanks in its path; a test then writes a
// configuration naming its ports and calls runAsInstaller. The listeners are asked for their
// requests only after that call has returned, when the batch file has ended.
std::wstring tempFolder()
{
    wchar_t buffer[MAX_PATH];
    GetTempPathW(MAX_PATH, buffer);
    return std::wstring(buffer) + L"skelby package test " + std::to_wstring(GetCurrentProcessId()) + L"\\";
}

bool exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Works depth first, because RemoveDirectoryW removes only an empty folder. For a folder that does
// not exist the search yields no handle and the last call just fails, so SetUp can call this
// before anything was created.
void removeTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // Following "." would recurse into the same folder without end, and ".." would climb
            // out and delete the parent's content.
            if (name == L"." || name == L"..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(folder + L"\\" + name);
            else
                DeleteFileW((folder + L"\\" + name).c_str());
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

// CreateDirectoryW makes one level at a time, so the parents come first. Starting at index 3 skips
// the drive's root: for C:\a\b the loop creates C:\a and the last call C:\a\b. Results are ignored
// because a level that already exists makes the call fail.
void makeFolders(const std::wstring& path)
{
    for (std::size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(path.c_str(), nullptr);
}

struct RunResult {
    DWORD exitCode = 0;
    std::string out;
};

// Runs the interpreter as the installer does (hidden, waited for); collects its standard output.
RunResult runAsInstaller(const std::wstring& folder, const std::wstring& parameter)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    // Both ends were created inheritable; the read end is taken out again, so that of the pipe
    // only the write end passes to the child.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring interpreter = std::wstring(system) + L"\\cmd.exe";
    // CreateProcessW may write into its command line, hence a string that is not const. The folder
    // is quoted because its path holds blanks; the caller quotes `parameter`.
    std::wstring line = L"cmd.exe /c cd /d \"" + folder + L"\" && .\\Skelby.bat " + parameter;
    PROCESS_INFORMATION process{};
    RunResult run;
    const BOOL started = CreateProcessW(interpreter.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &startup, &process);
    // This copy of the write end must be closed before reading starts: while it is open, ReadFile
    // never reports the end of the pipe and the loop below would hang.
    CloseHandle(writeEnd);
    EXPECT_TRUE(started);
    if (!started) {
        CloseHandle(readEnd);
        return run;
    }
    char buffer[4096];
    DWORD n;
    while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0)
        run.out.append(buffer, n);
    CloseHandle(readEnd);
    // The wait comes after the pipe is drained, since a child that fills the pipe blocks until
    // somebody reads. The 60 seconds therefore count from the end of the output, not from the
    // start of the process.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return run;
}

// Ends in \r\n because runAsInstaller collects the raw bytes of the pipe without converting line
// ends.
std::string command(int port)
{
    return "curl.exe -X POST http://127.0.0.1:" + std::to_string(port) +
           "/KLEMA/Marrowby/Platform/V1/Language/UpdateList\r\n";
}

void expectRefreshRequest(const std::vector<Request>& requests, int port)
{
    // A failed ASSERT leaves only this helper, which is enough to keep requests[0] from being read
    // in an empty vector; the calling test goes on.
    ASSERT_EQ(requests.size(), 1u);
    const Request& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/KLEMA/Marrowby/Platform/V1/Language/UpdateList");
    EXPECT_EQ(r.headers.at("host"), "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(r.body, "");
    EXPECT_FALSE(r.hasHeader("content-type"));
}

class SkelbyPackage : public ::testing::Test {
protected:
    void SetUp() override
    {
        temp_ = tempFolder();
        // removeTree adds its own backslash, so the one at the end of temp_ is cut. Clearing first
        // removes what an interrupted run with the same process id left behind.
        removeTree(temp_.substr(0, temp_.size() - 1));
        folder_ = temp_ + L"Skelby";
        conf_ = temp_ + L"Platform Root\\VRX Servers\\Web Service\\Nginx\\conf";
        makeFolders(folder_);
        makeFolders(conf_);
        // The unpacked package (the working folder).
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW(L"*", &found);
        ASSERT_NE(find, INVALID_HANDLE_VALUE);
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                ASSERT_TRUE(CopyFileW(found.cFileName, (folder_ + L"\\" + found.cFileName).c_str(), FALSE));
            }
        } while (FindNextFileW(find, &found));
        FindClose(find);
        // From a wrong working folder the copying would succeed with other files. A fatal failure
        // here makes GoogleTest skip the test body, while TearDown still cleans up.
        ASSERT_TRUE(exists(folder_ + L"\\Skelby.bat"));
        ASSERT_TRUE(exists(folder_ + L"\\Skelby.exe"));
        ASSERT_TRUE(exists(folder_ + L"\\curl.exe"));
    }
    void TearDown() override { removeTree(temp_.substr(0, temp_.size() - 1)); }

    void writeConfiguration(const std::string& httpServer, const std::string& http2Server)
    {
        // Binary mode keeps \r\n as written; text mode would turn it into \r\r\n.
        std::ofstream(std::filesystem::path(conf_ + L"\\nginx_upstream.conf"), std::ios::binary)
            << "upstream http_backend {\r\n    server " << httpServer << ";\r\n}\r\n"
            << "upstream http2_backend {\r\n    server " << http2Server << ";\r\n}\r\n";
    }
    std::wstring quotedConf() const { return L"\"" + conf_ + L"\""; }

    std::wstring temp_, folder_, conf_;
};

TEST_F(SkelbyPackage, PostsToBothPorts)
{
    Listener http, http2;
    writeConfiguration("127.0.0.1:" + http.portText(), "127.0.0.1:" + http2.portText());
    const RunResult run = runAsInstaller(folder_, quotedConf());
    EXPECT_EQ(run.out, command(http.port()) + command(http2.port()));
    EXPECT_EQ(run.exitCode, 0u);
    // Every curl run was waited for: both requests are in when the batch file has ended.
    expectRefreshRequest(http.requests(), http.port());
    expectRefreshRequest(http2.requests(), http2.port());
}

// curl's failure is seen through the batch file: the next port is still posted, the run ends with 1.
TEST_F(SkelbyPackage, ServiceDownIsReported)
{
    const int down = skelby_test::closedPort();
    Listener http2;
    writeConfiguration("127.0.0.1:" + std::to_string(down), "127.0.0.1:" + http2.portText());
    const RunResult run = runAsInstaller(folder_, quotedConf());
    EXPECT_EQ(run.out, command(down) + "failed: curl ended with exit code 7\r\n" + command(http2.port()));
    EXPECT_EQ(run.exitCode, 1u);
    expectRefreshRequest(http2.requests(), http2.port());
}

// The first port text has no blank and ends in a digit, so the upstream match takes it whole, up
// to the 1 of rem1. If an interpreter ever ran it, the redirection would create x in the batch
// file's working folder, which is why that file is looked for in addition to comparing the output.
TEST_F(SkelbyPackage, InterpreterTextNeverRuns)
{
    Listener http2;
    writeConfiguration("127.0.0.1:80&echo,pwned>x&rem1", "127.0.0.1:" + http2.portText());
    const RunResult run = runAsInstaller(folder_, quotedConf());
    EXPECT_EQ(run.out,
              "skipped: \"80&echo,pwned>x&rem1\" is not a port number from 1 to 65535\r\n" + command(http2.port()));
    EXPECT_EQ(run.exitCode, 1u);
    expectRefreshRequest(http2.requests(), http2.port());
    EXPECT_FALSE(exists(folder_ + L"\\x"));
    EXPECT_FALSE(exists(folder_ + L"\\pwned"));
}

TEST_F(SkelbyPackage, MissingConfiguration)
{
    const RunResult run = runAsInstaller(folder_, L"\"" + temp_ + L"no such folder\"");
    EXPECT_EQ(run.out, "");
    // This is -1 read as an unsigned DWORD.
    EXPECT_EQ(run.exitCode, 0xFFFFFFFFu);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
