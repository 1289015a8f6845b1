// The full platform's unattended refusals leave the machine as they found it: a command line the
// package does not accept, and a silent installation that a check refuses (a program it would not end,
// the database port taken, a service name held by another program, a small drive), each met while our
// desktop client and agent run. Both keep running, and an earlier installation's folder stays.
#include "E2eSupport.h"

#include <functional>
#include <memory>
#include <string>

#include "engine/ProcessMgr.h"

using namespace e2e;

namespace {

class OurProgramsE2e : public FullE2e {
protected:
    void SetUp() override
    {
        FullE2e::SetUp();
        if (IsSkipped())
            return;
        // A standalone desktop client registered for all users: its folder is ours, and so are the
        // client and the agent that run from it.
        m_client = m_root + "\\Standalone Client";
        const std::string key = kWowUninstall + SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductClient);
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, "InstallLocation", m_client));
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, "DisplayVersion", "2.4.0"));
        m_earlier = m_installRoot + "\\VRX Servers\\SYS\\earlier.txt";
        WriteFile(m_earlier, "an earlier installation");
    }

    // Our client and agent running; the case's run; then both still running and the earlier
    // installation's file where it was.
    void ExpectRefusalLeavesOurPrograms(const std::wstring& commandLine, long long exitCode, const std::string& logLine)
    {
        SCOPED_TRACE(Base::WStringToString(commandLine) + " -> " + std::to_string(exitCode));
        IdleProgram client(m_client + "\\Client\\" + SetUp::CConfigXmlHandler::GetInstance()->GetClientName());
        IdleProgram agent(m_client + "\\TuvoAgent\\TuvoAgentGUI.exe");
        ASSERT_TRUE(client.Running());
        ASSERT_TRUE(agent.Running());
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(commandLine, m_temp);
        ASSERT_TRUE(setup.Started());
        const long long code = setup.WaitExit(kInstallTimeoutMs);
        const std::string log = RunLog();
        EXPECT_EQ(code, exitCode) << log;
        EXPECT_NE(log.find(logLine), std::string::npos) << log;
        const bool kept = client.Running() && agent.Running();
        EXPECT_TRUE(client.Running()) << "our client was ended by a refused run";
        EXPECT_TRUE(agent.Running()) << "our agent was ended by a refused run";
        EXPECT_EQ(log.find("terminate!!"), std::string::npos) << log;
        EXPECT_EQ(ReadFile(m_earlier), "an earlier installation") << "the refused run cleared the program folder";
        EXPECT_EQ(log.find("installing start"), std::string::npos) << "nothing installed";
        // The same programs are what the run would end: the refusal, not the look-up, kept them.
        SetUp::CProcessMgr::GetInstance()->TerminateClient();
        SetUp::CProcessMgr::GetInstance()->TerminateWachDog();
        EXPECT_TRUE(client.WaitEnded()) << "the test's client is not one the installer counts as ours";
        EXPECT_TRUE(agent.WaitEnded()) << "the test's agent is not one the installer counts as ours";
        Note(m_case + ": " + Base::WStringToString(commandLine) + " ended with " + std::to_string(code) +
             (kept ? ", our client and agent kept running" : ", our programs ended"));
    }

    std::string m_client, m_earlier;
};

// A command line the package does not accept is refused before anything else is looked at.
TEST_F(OurProgramsE2e, RefusedCommandLineLeavesOurProgramsRunning)
{
    for (const wchar_t* commandLine : {L"S", L"/s"})
        ExpectRefusalLeavesOurPrograms(commandLine, 1639,
                                       "Slient install param error! current param is [" +
                                           Base::WStringToString(commandLine) + "]");
}

// Each check that can refuse a silent installation comes before the run ends our programs.
TEST_F(OurProgramsE2e, SilentRefusalsLeaveOurProgramsRunning)
{
    struct Case {
        const char* name;
        long long exitCode;
        std::string logLine;
        // What holds the machine while the run is made; released when it returns.
        std::function<std::shared_ptr<void>()> hold;
    };
    const Case cases[] = {
        {"the video player running", 32, "Pelvane.exe is running.",
         [this] {
             auto player = std::make_shared<IdleProgram>(m_root + "\\Player\\Pelvane.exe");
             EXPECT_TRUE(player->Running());
             return std::shared_ptr<void>(player);
         }},
        {"the database port taken", 10048, "Database 5432 port is disabled.",
         [] {
             auto port = std::make_shared<PortHolder>(5432);
             EXPECT_TRUE(port->Held()) << "port 5432 is taken on this machine already";
             return std::shared_ptr<void>(port);
         }},
        {"a service name held by another program", 1078, "service VRX belongs to another program",
         [] {
             SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
             SC_HANDLE service = CreateServiceW(manager, L"VRX", L"VRX", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                                SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, L"\"C:\\Other\\VRX.exe\"",
                                                nullptr, nullptr, nullptr, nullptr, nullptr);
             EXPECT_NE(service, nullptr) << GetLastError();
             CloseServiceHandle(manager);
             return std::shared_ptr<void>(service, [](SC_HANDLE held) {
                 if (!held)
                     return;
                 DeleteService(held);
                 CloseServiceHandle(held);
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<void> held = c.hold();
        ExpectRefusalLeavesOurPrograms(L"s", c.exitCode, c.logLine);
    }
}

// Run on a machine whose drive C: is 1 GiB: the free space is refused before our programs are ended.
TEST_F(OurProgramsE2e, SmallDriveRefusalLeavesOurProgramsRunning)
{
    ExpectRefusalLeavesOurPrograms(L"s", 112, "Disk space not enough!");
}

} // namespace
