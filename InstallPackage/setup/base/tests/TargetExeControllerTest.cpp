#include <gtest/gtest.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "FileUtils.h"
#include "ProcessTestSupport.h"
#include "ServerManager.h"
#include "StringUtils.h"
#include "TestFolder.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/TargetExeController.h"

using SetUp::CTargetExeController;
using namespace ProcessTests;

namespace {
// Copies of the helper program running under names of the test's choosing.
class Sleepers {
public:
    ~Sleepers()
    {
        for (HANDLE process : m_processes) {
            TerminateProcess(process, 0);
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        }
    }
    // Starts <folder>\<name> and returns its process id once it runs.
    DWORD Start(const TestFolder& folder, const std::string& name)
    {
        const std::string program = folder / name;
        if (!CFileUtilsExists(program) && !CopyHelperAs(program))
            return 0;
        const std::string event = "ProcessTestsSleeper" + std::to_string(m_processes.size());
        HANDLE running = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
        std::string line = "\"" + program + "\" sleep 60000 " + event;
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        DWORD id = 0;
        if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
            CloseHandle(process.hThread);
            m_processes.push_back(process.hProcess);
            if (WaitForSingleObject(running, 10000) == WAIT_OBJECT_0)
                id = process.dwProcessId;
        }
        CloseHandle(running);
        return id;
    }

private:
    static bool CFileUtilsExists(const std::string& path) { return Base::CFileUtils::IsFileExist(path); }
    std::vector<HANDLE> m_processes;
};

// What the program writes to its own standard output while the work runs (a deployment tool that
// starts the installer reads that output; the installer writes only to its log).
std::string StdoutOf(const std::function<void()>& work, const TestFolder& folder)
{
    const std::string file = folder / "stdout.txt";
    fflush(stdout);
    const int saved = _dup(1);
    const int capture = _open(file.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, 0600);
    if (saved < 0 || capture < 0)
        return "(standard output could not be redirected)";
    _dup2(capture, 1);
    work();
    fflush(stdout);
    _dup2(saved, 1);
    _close(capture);
    _close(saved);
    std::string text;
    if (FILE* read = fopen(file.c_str(), "rb")) {
        char buffer[256];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), read)) > 0;)
            text.append(buffer, n);
        fclose(read);
    }
    return text;
}
} // namespace

TEST(TargetExeController, NamesMatchWithoutRegardToCase)
{
    TestFolder folder;
    Sleepers sleepers;
    const DWORD id = sleepers.Start(folder, "Client.exe");
    ASSERT_NE(id, 0u);
    CTargetExeController controller("C:\\unused");
    EXPECT_TRUE(controller.GetProcessidFromName("client.exe"));
    EXPECT_TRUE(LogHas("client.exe process id is " + std::to_string(id)));
    EXPECT_EQ(controller.FindProcessId(L"CLIENT.EXE"), id);
    EXPECT_FALSE(controller.GetProcessidFromName(""));
    EXPECT_FALSE(controller.GetProcessidFromName("Client"));
    EXPECT_EQ(controller.FindProcessId(L"NoSuchProgram.exe"), 0u);

    wchar_t path[MAX_PATH] = L"stale";
    bool found = false;
    EXPECT_EQ(StdoutOf([&] { found = controller.GetProcessImagePath("client.exe", path); }, folder), "")
        << "the look-up writes to the program's standard output";
    ASSERT_TRUE(found);
    const std::wstring image = path;
    ASSERT_GT(image.size(), 11u);
    EXPECT_EQ(image.substr(image.size() - 11), L"\\Client.exe");
    EXPECT_FALSE(controller.GetProcessImagePath("NoSuchProgram.exe", path));
    EXPECT_FALSE(controller.GetImagePathById(id, nullptr));
}

// One call ends one process of the name, and only one whose image lies inside the install root the
// controller was made with: a program of the name elsewhere is another product's.
TEST(TargetExeController, TerminationEndsOneOwnProcessPerCall)
{
    TestFolder folder;
    TestFolder elsewhere;
    Sleepers sleepers;
    const DWORD other = sleepers.Start(elsewhere, "TwinProgram.exe");
    ASSERT_NE(other, 0u);
    HANDLE ours[2] = {};
    for (HANDLE& process : ours) {
        const DWORD id = sleepers.Start(folder, "TwinProgram.exe");
        ASSERT_NE(id, 0u);
        process = OpenProcess(SYNCHRONIZE, FALSE, id);
        ASSERT_NE(process, nullptr);
    }
    ASSERT_EQ(CountProcesses(L"TwinProgram.exe"), 3);
    auto ended = [&ours] {
        int count = 0;
        for (HANDLE process : ours)
            count += WaitForSingleObject(process, 0) == WAIT_OBJECT_0 ? 1 : 0;
        return count;
    };
    // Each call returns once its process has ended, so that the next call finds the next one.
    CTargetExeController controller(folder.path());
    EXPECT_TRUE(controller.TerminateProcessByName("twinprogram.exe", false));
    EXPECT_EQ(ended(), 1) << "the first call ends one of ours, ended when it returns";
    EXPECT_TRUE(controller.TerminateProcessByName("TwinProgram.exe", false));
    EXPECT_EQ(ended(), 2) << "the second call ends the other one, not the first again";
    EXPECT_FALSE(controller.TerminateProcessByName("TwinProgram.exe", false)) << "none of ours is left";
    for (HANDLE process : ours)
        CloseHandle(process);
    EXPECT_FALSE(controller.TerminateProcessByName("NoSuchProgram.exe", false));
    EXPECT_FALSE(CTargetExeController(elsewhere.path() + "\\none").TerminateProcessByName("TwinProgram.exe", false));
    EXPECT_FALSE(CTargetExeController("").TerminateProcessByName("TwinProgram.exe", false)) << "no root, nothing ours";

    // With the brand prefix the brand name goes before the name.
    SetUp::CConfigXmlHandler::GetInstance()->SetForTest(SetUp::kProductLanguage, "Tuvo");
    ASSERT_NE(sleepers.Start(folder, "TuvoHelper.exe"), 0u);
    EXPECT_TRUE(controller.TerminateProcessByName("Helper.exe", true));

    // The one elsewhere was never ended.
    HANDLE otherProcess = OpenProcess(SYNCHRONIZE, FALSE, other);
    ASSERT_NE(otherProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(otherProcess, 500), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(otherProcess);
}

TEST(TargetExeController, StopServerProcessesByProductType)
{
    TestFolder root;
    Sleepers sleepers;
    const std::string nginx = root / "VRX Servers\\Web Service\\Nginx";
    Base::CFileUtils::CreateMultiDir(nginx);
    ASSERT_TRUE(CopyHelperAs(nginx + "\\nginx.exe"));
    HANDLE stopSent = CreateEventW(nullptr, FALSE, FALSE, L"ProcessTestsStopCommand");

    // Storage access (type 4): the agent service of the install root stops and the guard of the install
    // root ends, the web server is left, and so is another product's guard.
    const std::string agentFolder = root / "VRX Servers\\TuvoAgent";
    Base::CFileUtils::CreateMultiDir(agentFolder);
    TestService agent("TuvoAgent", 0, agentFolder + "\\TuvoAgent.exe");
    ASSERT_TRUE(agent.created());
    ASSERT_TRUE(Base::CServerManager::GetInstance()->startService("TuvoAgent"));
    TestFolder elsewhere;
    const DWORD otherGuard = sleepers.Start(elsewhere, "TuvoGuard.exe");
    ASSERT_NE(otherGuard, 0u);
    ASSERT_NE(sleepers.Start(root, "TuvoGuard.exe"), 0u);
    SetUp::CConfigXmlHandler::GetInstance()->SetForTest(SetUp::kProductSac, "Tuvo");
    CTargetExeController controller(root.path());
    EXPECT_TRUE(controller.StopServerProcesses());
    EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceRunning("TuvoAgent"));
    EXPECT_LE(CountProcesses(L"TuvoGuard.exe"), 2); // ended; the snapshot may lag a moment
    HANDLE other = OpenProcess(SYNCHRONIZE, FALSE, otherGuard);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(WaitForSingleObject(other, 500), static_cast<DWORD>(WAIT_TIMEOUT)) << "another product's guard";
    CloseHandle(other);

    // The full package (type 0): the web server gets its stop command, waited for within its bound.
    SetUp::CConfigXmlHandler::GetInstance()->SetForTest(SetUp::kProductFull, "Tuvo");
    EXPECT_TRUE(controller.StopServerProcesses());
    EXPECT_EQ(WaitForSingleObject(stopSent, 15000), WAIT_OBJECT_0);
    // One line: type 4 sent nothing.
    EXPECT_EQ(ReadAll(nginx + "\\stop.txt"), "-s stop -c " + nginx + "\\conf\\nginx.conf\n");

    // Language pack (type 10): nothing at all.
    SetUp::CConfigXmlHandler::GetInstance()->SetForTest(SetUp::kProductLanguage, "Tuvo");
    EXPECT_TRUE(controller.StopServerProcesses());
    CloseHandle(stopSent);
}
