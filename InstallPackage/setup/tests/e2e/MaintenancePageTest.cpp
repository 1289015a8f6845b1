// The maintenance page: a run started again where the same version is installed opens it (Remove
// checked); its Repair and Modify go through the progress page to the finish page, its refusals keep it
// open, and its Remove is refused while the open-API product is installed in the platform's root.
#include "E2eSupport.h"

#include <string>
#include <vector>

#include "ExitCodes.h"
#include "MaintenanceIds.h"
#include "res/ui/UiResourceIds.h"
#include "base/ServerManager.h"
#include "components/ComponentTable.h"
#include "config/Catalogue.h"
#include "config/MenuAndDesk.h"

using namespace e2e;

namespace {

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// AnswerBox's pseudo button: the box closed by its system menu's Close (what Alt+F4 and the taskbar's
// "Close window" send), no button clicked.
constexpr int kSystemClose = -1;

class MaintenanceE2e : public FullE2e {
protected:
    // The maintenance page of a run started without a command line.
    HWND OpenPage(SetupProcess& setup)
    {
        HWND page = setup.WaitWindow(IDC_MAINT_NEXT, kPageTimeoutMs);
        if (!page) {
            ADD_FAILURE() << "the maintenance page did not open\n" << RunLog();
            return nullptr;
        }
        UiDriver::Settle(page);
        return page;
    }

    // A box of the run other than the page; its message is returned and the box closed with its button.
    std::wstring AnswerBox(SetupProcess& setup, HWND page, int button, const std::string& shot = "")
    {
        UiDriver::WindowQuery query;
        query.processId = setup.Pid();
        query.className = L"#32770";
        query.childId = button == kSystemClose ? IDC_BOX_CLOSE : button;
        query.exclude = page;
        HWND box = UiDriver::WaitForWindow(query, kPageTimeoutMs);
        if (!box) {
            ADD_FAILURE() << "no box opened\n" << RunLog();
            return L"";
        }
        UiDriver::Settle(box);
        if (!shot.empty())
            Shoot(box, shot);
        const std::wstring message = BoxMessage(box);
        if (button == kSystemClose)
            PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        else
            EXPECT_TRUE(UiDriver::Click(box, button));
        EXPECT_TRUE(UiDriver::WaitForClose(box, kPageTimeoutMs));
        UiDriver::Settle(page);
        return message;
    }

    // Next, then the progress page and the finish page, Complete; the run's exit code.
    long long NextToFinish(SetupProcess& setup, HWND page, const std::string& name)
    {
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
        HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
        if (!progress) {
            ADD_FAILURE() << "the progress page did not open\n" << RunLog();
            return -1;
        }
        Note(m_case + ": page passed: progress page (" + name + ")");
        HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
        if (!finish) {
            ADD_FAILURE() << "the finish page did not open\n" << RunLog();
            return -1;
        }
        UiDriver::Settle(finish);
        Shoot(finish, m_case + "_" + name + "_finish_page");
        EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
        return setup.WaitExit(kPageTimeoutMs);
    }

    // The progress page after a Next already clicked, then the finish page, Complete; the exit code.
    long long NextToFinishAfterClick(SetupProcess& setup, const std::string& name)
    {
        HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
        if (!progress) {
            ADD_FAILURE() << "the progress page did not open\n" << RunLog();
            return -1;
        }
        HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
        if (!finish) {
            ADD_FAILURE() << "the finish page did not open\n" << RunLog();
            return -1;
        }
        UiDriver::Settle(finish);
        Shoot(finish, m_case + "_" + name + "_finish_page");
        EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
        return setup.WaitExit(kPageTimeoutMs);
    }

    std::string ClientFolder() const { return m_installRoot + "\\Client"; }
};

// Installed silently, then run again three times: the page with its rows (Remove checked, the database
// folder hidden beside installed servers); Modify's refusals keep the page; Repair brings back a deleted
// file and service through the finish page; with the open-API product registered Remove and a Modify
// that takes the servers are refused, and Next again after that refusal modifies with the parts chosen
// then (never twice); the client part added, then removed again with the platform's services staying.
TEST_F(MaintenanceE2e, RepairModifyAndTheirRefusalsThroughThePage)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    const std::string file = m_installRoot + "\\VRX Servers\\QuavServer\\standin.txt";
    ASSERT_TRUE(Exists(file));
    ASSERT_TRUE(DeleteFileA(file.c_str()));
    const std::string service = SetUp::Row(SetUp::kComponentQuavServer).services.front();
    ASSERT_TRUE(RemoveService(service)) << service;

    // The page, its refusals and Repair.
    {
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND page = OpenPage(setup);
        ASSERT_TRUE(page);
        Note(m_case + ": page passed: maintenance page");
        Shoot(page, m_case + "_1_maintenance_page");
        EXPECT_EQ(UiDriver::Text(page, IDC_MAINT_MODIFY_LINE), L"1. Add or remove features of the current installation.");
        EXPECT_EQ(UiDriver::Text(page, IDC_MAINT_REPAIR_LINE), L"2. Reinstall all installed features.");
        EXPECT_EQ(UiDriver::Text(page, IDC_MAINT_REMOVE_LINE), L"3. Remove all installed features.");
        EXPECT_TRUE(UiDriver::IsVisible(page, IDC_MAINT_SERVER));
        EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_MAINT_SERVER)) << "Remove is checked: the boxes wait";
        EXPECT_FALSE(UiDriver::IsVisible(page, IDC_MAINT_DATA_EDIT)) << "the servers are installed";
        EXPECT_NE(RunLog().find("Remove checked"), std::string::npos);

        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_MODIFY));
        ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsEnabled(page, IDC_MAINT_SERVER); }, kPageTimeoutMs));
        // The installed parts again: use Repair.
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
        EXPECT_EQ(AnswerBox(setup, page, kBoxAction, m_case + "_2_same_parts"),
                  L"The selected features are the same as the installed ones. Use Repair instead.");
        // No part at all.
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_SERVER));
        UiDriver::Settle(page);
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
        EXPECT_FALSE(AnswerBox(setup, page, kBoxAction).empty());
        EXPECT_NE(RunLog().find("the modify is refused: checkcomponenttip"), std::string::npos) << RunLog();
        EXPECT_TRUE(::IsWindowVisible(page)) << "a refusal keeps the page";

        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_REPAIR));
        UiDriver::Settle(page);
        EXPECT_EQ(NextToFinish(setup, page, "3_repair"), 0) << RunLog();
        const std::string log = RunLog();
        EXPECT_EQ(Occurrences(log, "repair chosen"), 1u) << "one click, one action\n" << log;
        EXPECT_NE(log.find("repair started"), std::string::npos) << log;
        EXPECT_TRUE(Exists(file)) << "the deleted file is back";
        EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceExist(service)) << "the deleted service is back";
        EXPECT_EQ(MissingServices(), "") << log;
        Note(m_case + ": Repair through the finish page ended with 0, " + file + " and \"" + service + "\" back");
    }

    // The open-API product inside the root: Remove and a Modify that takes the servers are refused.
    SetUp::CRegeditInfo registry;
    const std::string openApiKey = kWowUninstall + registry.GetProductGUID(SetUp::kProductOpenApi);
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, openApiKey, KEY_WOW64_64KEY, "InstallLocation", m_installRoot));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, openApiKey, KEY_WOW64_64KEY, "DisplayVersion", "2.4.1"));
    {
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND page = OpenPage(setup);
        ASSERT_TRUE(page);
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
        EXPECT_FALSE(AnswerBox(setup, page, IDOK).empty()) << "the removal's question";
        EXPECT_EQ(AnswerBox(setup, page, kBoxAction, m_case + "_4_remove_refused"),
                  L"The OpenAPI product is installed. Uninstall it first.");
        EXPECT_TRUE(::IsWindowVisible(page));
        EXPECT_TRUE(Exists(file)) << "nothing was removed";

        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_MODIFY));
        ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsEnabled(page, IDC_MAINT_CLIENT); }, kPageTimeoutMs));
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_SERVER));
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_CLIENT));
        UiDriver::Settle(page);
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
        EXPECT_EQ(AnswerBox(setup, page, kBoxAction), L"The OpenAPI product is installed. Uninstall it first.");
        DeleteRegTree(HKEY_LOCAL_MACHINE, openApiKey, KEY_WOW64_64KEY);

        // The servers kept and the client added: the parts of this Next, never those of the refused one too.
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_SERVER));
        UiDriver::Settle(page);
        EXPECT_EQ(NextToFinish(setup, page, "5_client_added"), 0) << RunLog();
        const std::string log = RunLog();
        EXPECT_EQ(Occurrences(log, "modify started with"), 1u) << log;
        EXPECT_NE(log.find("modify started with 2 part(s)"), std::string::npos) << log;
        EXPECT_TRUE(Exists(ClientFolder())) << log;
        EXPECT_EQ(MissingServices(), "") << log;
        Note(m_case + ": Modify added the client part into " + ClientFolder());
    }
    // The client's own setup registers the client, by which the next run finds the part installed; the
    // test package's stand-in of that setup registers nothing.
    const std::string clientKey = kWowUninstall + registry.GetProductGUID(SetUp::kProductClient);
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, clientKey, KEY_WOW64_64KEY, "InstallLocation", ClientFolder()));
    DeleteRegTree(HKEY_LOCAL_MACHINE, openApiKey, KEY_WOW64_64KEY);

    // The client part removed again; the platform's servers stay and run.
    {
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND page = OpenPage(setup);
        ASSERT_TRUE(page);
        // Remove, its question answered, then the keep-data question closed with its X: nothing happens.
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
        EXPECT_FALSE(AnswerBox(setup, page, IDOK).empty()) << "the removal's question";
        const std::wstring keep = AnswerBox(setup, page, IDC_BOX_CLOSE, m_case + "_6_keep_data_question");
        EXPECT_NE(keep.find(L"Keep the database files?"), std::wstring::npos) << Base::WStringToString(keep);
        EXPECT_NE(RunLog().find("the keep-data question was closed without an answer"), std::string::npos) << RunLog();
        EXPECT_TRUE(::IsWindowVisible(page)) << "the X cancels the removal; the page stays";
        EXPECT_TRUE(Exists(file)) << "nothing was removed";

        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_MODIFY));
        ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsEnabled(page, IDC_MAINT_CLIENT); }, kPageTimeoutMs));
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_CLIENT));
        UiDriver::Settle(page);
        EXPECT_EQ(NextToFinish(setup, page, "7_client_removed"), 0) << RunLog();
        const std::string log = RunLog();
        EXPECT_NE(log.find("modify started with 1 part(s)"), std::string::npos) << log;
        EXPECT_NE(log.find("modify: 0 part(s) added, 1 removed"), std::string::npos) << log;
        EXPECT_FALSE(Exists(ClientFolder())) << log;
        EXPECT_EQ(MissingServices(), "") << log;
        EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceRunning("SYS")) << log;
        Note(m_case + ": Modify removed the client part; the platform's services stay");
    }
}

// Every refusal and cancel of the page is decided before the programs the action would end: the agent's
// desktop program and the web engine's process run on after each of them. Modify with the installed parts,
// with no part, with the servers and the stream server together (ServerorStream); Remove and a Modify that
// takes the servers while the open-API product is installed; Remove whose keep-data question is closed
// with its X; then the page closed: nothing was changed. Then, the servers taken away, a Modify that adds
// them while the database folder holds data.
TEST_F(MaintenanceE2e, RefusalsAndCancelsLeaveTheDesktopProgramsRunning)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    IdleProgram agentGui(m_installRoot + "\\VRX Servers\\Desktop\\TuvoAgentGUI.exe");
    IdleProgram webEngine(m_installRoot + "\\Client Desktop\\TuvoPD.exe");
    ASSERT_TRUE(agentGui.Running());
    ASSERT_TRUE(webEngine.Running());
    const auto stillRunning = [&](const char* after) {
        EXPECT_TRUE(agentGui.Running()) << after << " ended the agent's desktop program\n" << RunLog();
        EXPECT_TRUE(webEngine.Running()) << after << " ended the web engine's process\n" << RunLog();
    };
    const std::string stream = m_installRoot + "\\" + SetUp::GetComponentName(SetUp::kComponentStreamMediaServer);

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND page = OpenPage(setup);
    ASSERT_TRUE(page);

    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_MODIFY));
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsEnabled(page, IDC_MAINT_SERVER); }, kPageTimeoutMs));
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
    EXPECT_EQ(AnswerBox(setup, page, kBoxAction),
              L"The selected features are the same as the installed ones. Use Repair instead.");
    stillRunning("the same parts' refusal");
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_SERVER));
    UiDriver::Settle(page);
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
    EXPECT_FALSE(AnswerBox(setup, page, kBoxAction).empty());
    EXPECT_NE(RunLog().find("the modify is refused: checkcomponenttip"), std::string::npos) << RunLog();
    stillRunning("the refusal of no part");

    // The stream media server's folder beside the servers: both parts count as installed.
    MakeFolders(stream);
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_REPAIR));
    UiDriver::Settle(page);
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_MODIFY));
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsEnabled(page, IDC_MAINT_CLIENT); }, kPageTimeoutMs));
    UiDriver::Settle(page);
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
    EXPECT_FALSE(AnswerBox(setup, page, kBoxAction).empty());
    EXPECT_NE(RunLog().find("the modify is refused: ServerorStream"), std::string::npos) << RunLog();
    stillRunning("the refusal of the servers with the stream server");
    RemoveTree(stream);

    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_REMOVE));
    UiDriver::Settle(page);
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
    EXPECT_FALSE(AnswerBox(setup, page, IDOK).empty()) << "the removal's question";
    EXPECT_FALSE(AnswerBox(setup, page, IDC_BOX_CLOSE).empty()) << "the keep-data question";
    stillRunning("the keep-data question closed with its X");

    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_CLOSE));
    EXPECT_FALSE(AnswerBox(setup, page, IDOK).empty()) << "the cancel question";
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();
    stillRunning("closing the page");
    EXPECT_EQ(RunLog().find("operation begins"), std::string::npos) << "nothing started\n" << RunLog();

    // The open-API product registered inside the root (the page reads it as it opens).
    SetUp::CRegeditInfo registry;
    const std::string openApiKey = kWowUninstall + registry.GetProductGUID(SetUp::kProductOpenApi);
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, openApiKey, KEY_WOW64_64KEY, "InstallLocation", m_installRoot));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, openApiKey, KEY_WOW64_64KEY, "DisplayVersion", "2.4.1"));
    m_logStart = ReadFile(m_logFile).size();
    SetupProcess again(L"", m_temp);
    ASSERT_TRUE(again.Started());
    page = OpenPage(again);
    ASSERT_TRUE(page);
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_REMOVE));
    UiDriver::Settle(page);
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
    EXPECT_FALSE(AnswerBox(again, page, IDOK).empty()) << "the removal's question";
    EXPECT_EQ(AnswerBox(again, page, kBoxAction), L"The OpenAPI product is installed. Uninstall it first.");
    stillRunning("Remove's refusal beside the open-API product");
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_MODIFY));
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsEnabled(page, IDC_MAINT_CLIENT); }, kPageTimeoutMs));
    UiDriver::Settle(page);
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_SERVER));
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_CLIENT));
    UiDriver::Settle(page);
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
    EXPECT_EQ(AnswerBox(again, page, kBoxAction), L"The OpenAPI product is installed. Uninstall it first.");
    stillRunning("Modify's refusal beside the open-API product");
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_CLOSE));
    EXPECT_FALSE(AnswerBox(again, page, IDOK).empty()) << "the cancel question";
    EXPECT_EQ(again.WaitExit(kPageTimeoutMs), 0) << RunLog();
    DeleteRegTree(HKEY_LOCAL_MACHINE, openApiKey, KEY_WOW64_64KEY);
    stillRunning("closing the page");
    EXPECT_EQ(RunLog().find("operation begins"), std::string::npos) << "nothing started\n" << RunLog();
    EXPECT_EQ(MissingServices(), "") << RunLog();

    // The servers taken away by a Modify (the keep-data question answered No; its hand-over ends the
    // programs), then a Modify that adds them again while the database folder the page offers holds a
    // file: refused before anything is ended.
    {
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess removal(L"", m_temp);
        ASSERT_TRUE(removal.Started());
        page = OpenPage(removal);
        ASSERT_TRUE(page);
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_MODIFY));
        ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsEnabled(page, IDC_MAINT_CLIENT); }, kPageTimeoutMs));
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_SERVER));
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_CLIENT));
        UiDriver::Settle(page);
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
        EXPECT_FALSE(AnswerBox(removal, page, IDCANCEL).empty()) << "the keep-data question, answered No";
        ASSERT_EQ(NextToFinishAfterClick(removal, "servers_removed"), 0) << RunLog();
        ASSERT_FALSE(Base::CServerManager::GetInstance()->isServiceExist("SYS")) << RunLog();
    }
    IdleProgram agentGuiAgain(m_installRoot + "\\VRX Servers\\Desktop\\TuvoAgentGUI.exe");
    IdleProgram webEngineAgain(m_installRoot + "\\Client Desktop\\TuvoPD.exe");
    ASSERT_TRUE(agentGuiAgain.Running());
    ASSERT_TRUE(webEngineAgain.Running());
    m_logStart = ReadFile(m_logFile).size();
    SetupProcess adding(L"", m_temp);
    ASSERT_TRUE(adding.Started());
    page = OpenPage(adding);
    ASSERT_TRUE(page);
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_MODIFY));
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsEnabled(page, IDC_MAINT_SERVER); }, kPageTimeoutMs));
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_SERVER));
    UiDriver::Settle(page);
    ASSERT_TRUE(UiDriver::IsVisible(page, IDC_MAINT_DATA_EDIT)) << "the servers are not installed";
    const std::string offered = Base::WStringToString(UiDriver::Text(page, IDC_MAINT_DATA_EDIT));
    ASSERT_FALSE(offered.empty());
    WriteFile(offered + "\\base\\1\\rows.dat", "the user's rows");
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
    EXPECT_EQ(AnswerBox(adding, page, kBoxAction, m_case + "_data_folder_not_empty"),
              L"The database folder must be empty. Clear it or select another folder.");
    EXPECT_TRUE(agentGuiAgain.Running()) << "the data folder's refusal ended the agent's desktop program\n" << RunLog();
    EXPECT_TRUE(webEngineAgain.Running()) << "the data folder's refusal ended the web engine's process\n" << RunLog();
    EXPECT_TRUE(::IsWindowVisible(page)) << "the refusal keeps the page";
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_CLOSE));
    EXPECT_FALSE(AnswerBox(adding, page, IDOK).empty()) << "the cancel question";
    EXPECT_EQ(adding.WaitExit(kPageTimeoutMs), 0) << RunLog();
    const std::string log = RunLog();
    EXPECT_NE(log.find("PGData is not empty!!"), std::string::npos) << log;
    EXPECT_EQ(log.find("operation begins"), std::string::npos) << "nothing started\n" << log;
    EXPECT_EQ(ReadFile(offered + "\\base\\1\\rows.dat"), "the user's rows");
    EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceExist("SYS")) << log;
    Note(m_case + ": seven refusals and cancels, the desktop programs still running after each");
}

// SYS's service gone (deleted, or taken by a removal that ended halfway) while the data are at their path:
// Remove asks the keep-data question all the same, showing that path. Closed by its system menu's Close
// it answers nothing: the removal is cancelled, nothing is removed, and the page stays.
TEST_F(MaintenanceE2e, RemoveWithoutSysAsksTheKeepDataQuestionAndItsSystemMenuCloseCancels)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    const std::string data = m_installRoot + "\\VRX Servers\\PGData";
    WriteFile(data + "\\base\\1\\rows.dat", "the user's rows");
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    services->stopServiceUntilEnded("SYS");
    ASSERT_TRUE(services->deleteService("SYS"));
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return !services->isServiceExist("SYS"); }, kPageTimeoutMs));
    std::vector<std::string> installed;
    ListFiles(m_installRoot, "", installed);

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND page = OpenPage(setup);
    ASSERT_TRUE(page);
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
    EXPECT_FALSE(AnswerBox(setup, page, IDOK).empty()) << "the removal's question";
    const std::wstring keep = AnswerBox(setup, page, kSystemClose, m_case + "_keep_data_question");
    EXPECT_NE(keep.find(L"Keep the database files?"), std::wstring::npos) << Base::WStringToString(keep);
    EXPECT_NE(keep.find(Base::StringToWString(data)), std::wstring::npos) << Base::WStringToString(keep);
    const std::string log = RunLog();
    EXPECT_NE(log.find("the keep-data question was closed without an answer"), std::string::npos) << log;
    EXPECT_EQ(log.find("keep the database's files"), std::string::npos) << log;
    EXPECT_EQ(log.find("remove chosen"), std::string::npos) << log;
    EXPECT_TRUE(::IsWindowVisible(page)) << "the system menu's Close cancels the removal; the page stays";
    std::vector<std::string> after;
    ListFiles(m_installRoot, "", after);
    EXPECT_EQ(after, installed) << "files were removed";
    EXPECT_EQ(ReadFile(data + "\\base\\1\\rows.dat"), "the user's rows");
    EXPECT_NE(SetUp::CRegeditInfo().GetInstallLocation(SetUp::kProductFull, HKEY_LOCAL_MACHINE), "");

    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_CLOSE));
    EXPECT_FALSE(AnswerBox(setup, page, IDOK).empty()) << "the cancel question";
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();
    Note(m_case + ": without SYS, Remove asked the keep-data question; its system menu's Close removed nothing");
}

// The page in the user's language (the test runs with a Chinese user language): shot; its X asks and
// Cancel keeps the page; the servers and the stream server both installed: Modify refuses the two
// together and the page stays; then Remove, its question and the keep-data question answered
// Yes: the removal runs on the uninstall pages to their finish page and ends with 0, the product unregistered
// and the database's data kept at their path.
TEST_F(MaintenanceE2e, PageInTheUsersLanguageThenRemoveKeepingTheData)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    const std::string data = m_installRoot + "\\VRX Servers\\PGData\\base\\1\\rows.dat";
    WriteFile(data, "the user's rows");
    // The stream media server's folder in the root too: the page finds both the servers and the stream
    // server installed.
    const std::string stream = m_installRoot + "\\" + SetUp::GetComponentName(SetUp::kComponentStreamMediaServer);
    MakeFolders(stream);
    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND page = OpenPage(setup);
    ASSERT_TRUE(page);
    Shoot(page, m_case + "_1_maintenance_page");
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_CLOSE));
    EXPECT_FALSE(AnswerBox(setup, page, IDCANCEL, m_case + "_2_cancel_question").empty());
    EXPECT_TRUE(::IsWindowVisible(page)) << "Cancel in the question keeps the page";

    // Modify with both server parts' boxes checked, as installed: refused, the page stays.
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_MODIFY));
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsEnabled(page, IDC_MAINT_CLIENT); }, kPageTimeoutMs));
    UiDriver::Settle(page); // the click's handler enables every box first, then sets them to the installed parts
    EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_MAINT_SERVER)) << "the installed stream server excludes it";
    EXPECT_FALSE(UiDriver::IsEnabled(page, IDC_MAINT_STREAM)) << "the installed servers exclude it";
    Shoot(page, m_case + "_3_server_and_stream_installed");
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
    EXPECT_EQ(AnswerBox(setup, page, kBoxAction, m_case + "_4_server_and_stream_refused"),
              L"\u53ea\u80fd\u5b89\u88c5\u4e00\u4e2a\u670d\u52a1\u5668\u548c\u4e00\u4e2a\u6d41\u5a92\u4f53"
              L"\u670d\u52a1\u5668");
    EXPECT_NE(RunLog().find("the modify is refused: ServerorStream"), std::string::npos) << RunLog();
    EXPECT_TRUE(::IsWindowVisible(page)) << "a refusal keeps the page";
    RemoveTree(stream);
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_REMOVE));
    UiDriver::Settle(page);

    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
    EXPECT_FALSE(AnswerBox(setup, page, IDOK, m_case + "_5_remove_question").empty());
    EXPECT_FALSE(AnswerBox(setup, page, IDOK, m_case + "_6_keep_data_question").empty());
    // The removal's pages: the uninstall page, then its finish page, whose Complete ends the run.
    RemovalAnswers answers;
    answers.shots = m_case + "_7";
    RemovalSeen seen;
    EXPECT_EQ(DriveRemoval(setup.Pid(), answers, seen), 0) << RunLog();
    EXPECT_EQ(seen.pages, (std::vector<std::string>{"uninstall", "finish"})) << RunLog();
    EXPECT_TRUE(seen.questions.empty()) << "the page asked its questions already";
    const std::string log = RunLog();
    EXPECT_NE(log.find("remove chosen"), std::string::npos) << log;
    EXPECT_NE(log.find("keep the database's files: yes"), std::string::npos) << log;
    EXPECT_EQ(SetUp::CRegeditInfo().GetInstallLocation(SetUp::kProductFull, HKEY_LOCAL_MACHINE), "") << log;
    EXPECT_EQ(ReadFile(data), "the user's rows") << "the kept data stay at their path\n" << log;
    Note(m_case + ": Remove through the page ended with 0, the data kept at " + data);
}

// The servers taken away by a Modify (the keep-data question answered No), then added again while the
// database's port is held: refused before anything changes (10048); then added again while the
// database cannot be initialised: the modify stops there and the run ends with 1603 after the step's
// message; no roll-back removes what is installed, and the servers' services are not registered half.
// The agent's desktop program and the web engine's process, which the page ended for the modify, are
// started again from their own paths once it has stopped.
TEST_F(MaintenanceE2e, ModifyWhoseDatabaseCannotBeInitialisedEndsWith1603)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    {
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND page = OpenPage(setup);
        ASSERT_TRUE(page);
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_MODIFY));
        ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsEnabled(page, IDC_MAINT_CLIENT); }, kPageTimeoutMs));
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_SERVER));
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_CLIENT));
        UiDriver::Settle(page);
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
        EXPECT_FALSE(AnswerBox(setup, page, IDCANCEL).empty()) << "the keep-data question, answered No";
        EXPECT_EQ(NextToFinishAfterClick(setup, "1_servers_removed"), 0) << RunLog();
        EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceExist("SYS")) << RunLog();
    }
    const std::string client = m_installRoot + "\\Client";
    const std::string clientKey = kWowUninstall + SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductClient);
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, clientKey, KEY_WOW64_64KEY, "InstallLocation", client));
    // The database's port held by another program: the modify that adds the servers is refused before it
    // changes anything, told in its box, and the run ends with 10048.
    {
        PortHolder database(5432);
        ASSERT_TRUE(database.Held()) << "port 5432 is taken on this machine already";
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND page = OpenPage(setup);
        ASSERT_TRUE(page);
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_MODIFY));
        ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsEnabled(page, IDC_MAINT_SERVER); }, kPageTimeoutMs));
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_SERVER));
        UiDriver::Settle(page);
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
        UiDriver::WindowQuery query;
        query.processId = setup.Pid();
        query.className = L"#32770";
        HWND box = nullptr;
        EXPECT_TRUE(UiDriver::WaitUntil(
            [&] {
                for (HWND found : UiDriver::FindWindows(query))
                    if (UiDriver::Control(found, kBoxWaitLine) && UiDriver::IsVisible(found, IDCANCEL))
                        box = found;
                return box != nullptr || setup.WaitExit(0) != -1;
            },
            kPageTimeoutMs))
            << RunLog();
        ASSERT_TRUE(box) << "the refusal's box\n" << RunLog();
        UiDriver::Settle(box);
        Shoot(box, m_case + "_2_database_port_held");
        EXPECT_EQ(BoxMessage(box),
                  L"Port 5432 that the database needs is in use. Release the port and run the installation again.");
        EXPECT_TRUE(UiDriver::Click(box, IDCANCEL));
        const long long code = setup.WaitExit(kPageTimeoutMs);
        const std::string log = RunLog();
        EXPECT_EQ(code, SetUp::kExitDatabasePortInUse) << log;
        EXPECT_NE(log.find("Database 5432 port is disabled."), std::string::npos) << log;
        EXPECT_EQ(log.find("part(s) added"), std::string::npos) << "the modify never started\n" << log;
        for (const std::string& service : PlatformServerServices())
            EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service << "\n" << log;
        EXPECT_EQ(SetUp::CRegeditInfo().GetInstallLocation(SetUp::kProductFull, HKEY_LOCAL_MACHINE), m_installRoot)
            << log;
        Note(m_case + ": the modify with port 5432 held was refused, the run ended with " + std::to_string(code));
    }
    WriteFile(StandinRecordFolder() + "\\initdb.2", ""); // the stand-in initdb script: creation failed
    {
        const std::string agentGui = m_installRoot + "\\VRX Servers\\Desktop\\TuvoAgentGUI.exe";
        const std::string webEngine = m_installRoot + "\\Client Desktop\\TuvoPD.exe";
        ASSERT_NE(StartStayingProgram(agentGui), 0u);
        ASSERT_NE(StartStayingProgram(webEngine), 0u);
        ASSERT_TRUE(UiDriver::WaitUntil(
            [&] { return !ProcessesOf(Base::StringToWString(agentGui)).empty() &&
                         !ProcessesOf(Base::StringToWString(webEngine)).empty(); },
            kPageTimeoutMs));
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND page = OpenPage(setup);
        ASSERT_TRUE(page);
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_MODIFY));
        ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsEnabled(page, IDC_MAINT_SERVER); }, kPageTimeoutMs));
        EXPECT_TRUE(UiDriver::IsVisible(page, IDC_MAINT_DATA_EDIT)) << "the servers are not installed";
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_SERVER));
        UiDriver::Settle(page);
        Shoot(page, m_case + "_3_servers_added_again");
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
        ASSERT_TRUE(setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs)) << RunLog();
        // The step's message, then the end.
        UiDriver::WindowQuery query;
        query.processId = setup.Pid();
        query.className = L"#32770";
        long long code = -1;
        const ULONGLONG end = GetTickCount64() + kInstallTimeoutMs;
        while (GetTickCount64() < end && (code = setup.WaitExit(0)) == -1) {
            HWND box = nullptr;
            UiDriver::WaitUntil(
                [&] {
                    for (HWND found : UiDriver::FindWindows(query))
                        if (UiDriver::Control(found, kBoxWaitLine) && UiDriver::IsVisible(found, IDCANCEL))
                            box = found;
                    return box != nullptr || setup.WaitExit(0) != -1;
                },
                static_cast<DWORD>(end - GetTickCount64()));
            if (box) {
                UiDriver::Settle(box);
                Note(m_case + ": message: " + Base::WStringToString(BoxMessage(box)));
                UiDriver::Click(box, IDCANCEL);
                UiDriver::WaitForClose(box, kPageTimeoutMs);
            }
        }
        const std::string log = RunLog();
        EXPECT_EQ(code, SetUp::kExitInstallFailure) << log;
        EXPECT_NE(log.find("the maintenance operation stopped (exit code 1603)"), std::string::npos) << log;
        // Every group finishes the unit it is in: SYS's group may have begun SYS's unit before the
        // database's failure; then the unit ran to its end, never half.
        if (Base::CServerManager::GetInstance()->isServiceExist("SYS"))
            EXPECT_NE(log.find("the end of component SYS [1/1] done: check service \"SYS\" registered"),
                      std::string::npos)
                << "SYS is registered by a unit that did not end\n" << log;
        EXPECT_EQ(SetUp::CRegeditInfo().GetInstallLocation(SetUp::kProductFull, HKEY_LOCAL_MACHINE), m_installRoot)
            << "the product stays registered as it was\n" << log;
        // Ended by the page for the modify (the stand-ins that stayed are gone), then started again as a
        // desktop program is started; the stand-in records that run and ends.
        for (const std::string& program : {agentGui, webEngine}) {
            EXPECT_NE(log.find(program + "' started again"), std::string::npos) << program << "\n" << log;
            EXPECT_TRUE(UiDriver::WaitUntil([&] { return PlainStartsOf(program) == 1; }, kPageTimeoutMs))
                << program << " was not started again\n" << log;
        }
        Note(m_case + ": the modify stopped at the database and the run ended with " + std::to_string(code) +
             "; the desktop programs it ended were started again");
    }
    DeleteFileA((StandinRecordFolder() + "\\initdb.2").c_str());
}

std::wstring FolderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\'));
}

// The shortcut files in the folders.
std::vector<std::wstring> ShortcutsIn(const std::vector<std::wstring>& folders)
{
    std::vector<std::wstring> found;
    for (const std::wstring& folder : folders) {
        WIN32_FIND_DATAW data{};
        HANDLE search = FindFirstFileW((folder + L"\\*.lnk").c_str(), &data);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do
            found.push_back(folder + L"\\" + data.cFileName);
        while (FindNextFileW(search, &data));
        FindClose(search);
    }
    return found;
}

class ClientMaintenanceE2e : public SetupE2e {
protected:
    void SetUp() override
    {
        SetupE2e::SetUp();
        if (SetUp::CConfigXmlHandler::GetInstance()->GetProductType() != SetUp::kProductClient)
            GTEST_SKIP() << "a case of the desktop-client package";
        // A copy of the installed machine keeps what its installation left.
        if (!OnInstalledMachine())
            ForgetStandinInstallation();
    }
    void TearDown() override
    {
        SetupE2e::TearDown();
        ForgetStandinInstallation();
    }

    // The client installed quietly into InstalledClientFolder() (its files listed; on a copy of the machine
    // with the client installed it is there), then one of its files deleted (its stand-in marker where there
    // is one), for a repair to bring back.
    void InstallWithOneFileDeleted(std::vector<std::string>& files, std::string& marker)
    {
        const std::string folder = InstalledClientFolder();
        ASSERT_NO_FATAL_FAILURE(InstalledPackage());
        ListFiles(folder, "", files);
        ASSERT_FALSE(files.empty()) << "the client's files are in " << folder;
        marker = folder + "\\" + files.front();
        for (const std::string& name : files)
            if (name.size() >= 11 && name.compare(name.size() - 11, 11, "standin.txt") == 0)
                marker = folder + "\\" + name;
        ASSERT_TRUE(DeleteFileA(marker.c_str()));
    }
};

// The client installed quietly into a folder of its own, then run again: the page offers Repair and
// Remove only, and Repair reinstalls the client into the registered folder through the finish page,
// the earlier installation's shortcuts (the player's among them) removed first.
TEST_F(ClientMaintenanceE2e, RepairReinstallsIntoTheRegisteredFolder)
{
    const std::string folder = InstalledClientFolder();
    std::vector<std::string> files;
    std::string marker;
    ASSERT_NO_FATAL_FAILURE(InstallWithOneFileDeleted(files, marker));
    // The earlier installation's shortcuts: the client's, made by it, and the video player's, as the
    // player's own setup leaves them.
    SetUp::CMenuAndDesk shortcuts(folder);
    const std::vector<std::wstring> playerShortcuts = {shortcuts.ShortcutFile(true, L"Pelvane"),
                                                       shortcuts.ShortcutFile(false, L"Pelvane", "Pelvane")};
    const std::vector<std::wstring> clientShortcuts =
        ShortcutsIn({FolderOf(playerShortcuts[0]), FolderOf(shortcuts.ShortcutFile(false, L"any"))});
    ASSERT_GE(clientShortcuts.size(), 3u) << "the client's and its uninstaller's";
    for (const std::wstring& file : playerShortcuts)
        WriteFile(Base::WStringToString(file), "a shortcut of the earlier installation");

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND page = setup.WaitWindow(IDC_MAINT_NEXT, kPageTimeoutMs);
    ASSERT_TRUE(page) << RunLog();
    UiDriver::Settle(page);
    Note(m_case + ": page passed: maintenance page");
    Shoot(page, m_case + "_1_maintenance_page");
    EXPECT_FALSE(UiDriver::IsVisible(page, IDC_MAINT_MODIFY));
    EXPECT_EQ(UiDriver::Text(page, IDC_MAINT_REPAIR_LINE), L"1. Reinstall all installed features.");
    EXPECT_EQ(UiDriver::Text(page, IDC_MAINT_REMOVE_LINE), L"2. Remove all installed features.");
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_REPAIR));
    UiDriver::Settle(page);
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
    ASSERT_TRUE(setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs)) << RunLog();
    HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
    ASSERT_TRUE(finish) << RunLog();
    UiDriver::Settle(finish);
    Shoot(finish, m_case + "_2_finish_page");
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();
    const std::string log = RunLog();
    EXPECT_NE(log.find("client reinstall started into [" + folder + "]"), std::string::npos) << log;
    EXPECT_TRUE(Exists(marker)) << "the client's files are back in the registered folder\n" << log;
    // The earlier shortcuts went before the reinstall, which made the client's again.
    const size_t removed = log.find("the client's shortcuts of the earlier installation are removed");
    EXPECT_LT(removed, log.find("client reinstall started into")) << log;
    for (const std::wstring& file : playerShortcuts)
        EXPECT_FALSE(Exists(Base::WStringToString(file))) << Base::WStringToString(file);
    for (const std::wstring& file : clientShortcuts)
        EXPECT_TRUE(Exists(Base::WStringToString(file))) << Base::WStringToString(file);
    Note(m_case + ": Repair reinstalled the client into " + folder);
    RemoveTree(folder);
}

// The client registered in a folder that breaks the path rule (one below a profile whose name is
// Chinese): Repair has no folder to reinstall into. A box says so and names the folder as registered,
// every character of it whatever the system's code page holds, and the run ends with 1603 when it is
// closed; nothing is ended or reinstalled, the client's files stay as they are. In English and in Chinese.
TEST_F(ClientMaintenanceE2e, RepairWithAnInvalidRegisteredFolderIsToldAndEndsWith1603)
{
    const std::string folder = InstalledClientFolder();
    ASSERT_NO_FATAL_FAILURE(InstalledPackage());
    std::vector<std::string> files;
    ListFiles(folder, "", files);
    ASSERT_FALSE(files.empty()) << "the client's files are in " << folder;
    const std::wstring registered = L"C:\\Users\\\u5f20\u4e09\\AppData\\Roaming\\" + Base::StringToWString(m_brand);
    const std::wstring key =
        Base::StringToWString(kWowUninstall + SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductClient));
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"InstallLocation", REG_SZ, registered.c_str(),
                              static_cast<DWORD>((registered.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND page = setup.WaitWindow(IDC_MAINT_NEXT, kPageTimeoutMs);
    ASSERT_TRUE(page) << RunLog();
    UiDriver::Settle(page);
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_REPAIR));
    UiDriver::Settle(page);
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
    UiDriver::WindowQuery query;
    query.processId = setup.Pid();
    query.className = L"#32770";
    query.childId = kBoxAction;
    query.exclude = page;
    HWND box = UiDriver::WaitForWindow(query, kPageTimeoutMs);
    ASSERT_TRUE(box) << RunLog();
    UiDriver::Settle(box);
    Shoot(box, m_case + "_refused");
    // The folder as it is registered, every character of it, whatever the system's code page.
    const std::wstring brand = Base::StringToWString(m_brand);
    const bool chinese = GetUserDefaultLangID() == 0x0804;
    EXPECT_EQ(BoxMessage(box),
              chinese ? L"\u65e0\u6cd5\u4fee\u590d " + brand + L" \u5ba2\u6237\u7aef\uff1a\u5b83\u767b\u8bb0\u7684"
                        L"\u5b89\u88c5\u76ee\u5f55\uff08" + registered + L"\uff09\u4e0d\u662f\u6709\u6548\u7684"
                        L"\u5b89\u88c5\u8def\u5f84\u3002\u672a\u505a\u4efb\u4f55\u66f4\u6539\u3002"
                      : L"The " + brand + L" client cannot be repaired: the folder it is registered in (" +
                            registered + L") is not a valid installation path. Nothing was changed.");
    EXPECT_TRUE(UiDriver::Click(box, kBoxAction));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), SetUp::kExitInstallFailure) << RunLog();
    const std::string log = RunLog();
    EXPECT_NE(log.find("the repair is refused, nothing was changed"), std::string::npos) << log;
    EXPECT_EQ(log.find("client reinstall started"), std::string::npos) << log;
    EXPECT_EQ(log.find("shortcuts of the earlier installation are removed"), std::string::npos) << log;
    std::vector<std::string> after;
    ListFiles(folder, "", after);
    EXPECT_EQ(after, files) << "the client's files stay as they were";
    Note(m_case + ": the refusal told in a box, exit code 1603, nothing reinstalled");
    RemoveTree(folder);
}

// The client registered for this user only (its entry under the user's uninstall key, none under the
// machine's) in a valid folder: the maintenance page's Repair reinstalls it into the folder of the user's
// entry through the finish page, and the run ends with 0.
TEST_F(ClientMaintenanceE2e, RepairOfAClientRegisteredOnlyForTheUserReinstallsIntoTheUsersFolder)
{
    const std::string folder = InstalledClientFolder();
    std::vector<std::string> files;
    std::string marker;
    ASSERT_NO_FATAL_FAILURE(InstallWithOneFileDeleted(files, marker));
    // The machine's entry moved under the user's key, as a client installed for this user registers it.
    const std::string guid = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductClient);
    HKEY machine = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kWowUninstall + guid).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &machine),
              ERROR_SUCCESS);
    HKEY user = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (kUserUninstall + guid).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &user, nullptr),
              ERROR_SUCCESS);
    const LONG copied = RegCopyTreeA(machine, nullptr, user);
    RegCloseKey(machine);
    RegCloseKey(user);
    ASSERT_EQ(copied, ERROR_SUCCESS);
    DeleteRegTree(HKEY_LOCAL_MACHINE, kWowUninstall + guid, KEY_WOW64_64KEY);
    SetUp::CRegeditInfo registry;
    ASSERT_TRUE(registry.GetInstallLocation(SetUp::kProductClient, HKEY_LOCAL_MACHINE).empty());
    ASSERT_EQ(registry.GetInstallLocation(SetUp::kProductClient, HKEY_CURRENT_USER), folder);

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND page = setup.WaitWindow(IDC_MAINT_NEXT, kPageTimeoutMs);
    ASSERT_TRUE(page) << RunLog();
    UiDriver::Settle(page);
    Shoot(page, m_case + "_1_maintenance_page");
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_REPAIR));
    UiDriver::Settle(page);
    EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
    ASSERT_TRUE(setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs)) << RunLog();
    HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
    ASSERT_TRUE(finish) << RunLog();
    UiDriver::Settle(finish);
    Shoot(finish, m_case + "_2_finish_page");
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();
    const std::string log = RunLog();
    EXPECT_NE(log.find("client reinstall started into [" + folder + "]"), std::string::npos) << log;
    EXPECT_EQ(log.find("the repair is refused"), std::string::npos) << log;
    EXPECT_TRUE(Exists(marker)) << "the client's files are back in the user's folder\n" << log;
    EXPECT_EQ(registry.GetInstallLocation(SetUp::kProductClient, HKEY_CURRENT_USER), folder) << log;
    Note(m_case + ": Repair reinstalled the client registered for the user into " + folder);
    RemoveTree(folder);
}

} // namespace
