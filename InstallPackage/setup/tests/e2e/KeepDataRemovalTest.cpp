// The uninstaller's keep-data question, answered as a user does: the X cancels the removal and nothing
// goes; "Yes" removes the product through the uninstall page and its finish page and leaves the database's data at the path the question showed, and the
// point-in-time archive wherever it lay, also where both lie inside the install root (they wait beside
// the root while its folder goes), and for a root right under a drive root ("C:\<brand>", chosen in the
// start page's folder browser), whose kept data wait in the drive's root folder.
#include "E2eSupport.h"

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ExitCodes.h"
#include "base/ServerManager.h"
#include "engine/ProcessMgr.h"
#include "plan/RunRecordFile.h"
#include "run/InstallFolders.h"

using namespace e2e;

namespace {

// The shell's folder browser the page opened (a dialog of the process with a tree of folders).
HWND WaitForFolderBrowser(SetupProcess& setup, HWND page, HWND* tree)
{
    UiDriver::WindowQuery query;
    query.processId = setup.Pid();
    query.className = L"#32770";
    query.exclude = page;
    HWND browser = nullptr;
    UiDriver::WaitUntil(
        [&] {
            for (HWND window : UiDriver::FindWindows(query)) {
                *tree = FindWindowExW(window, nullptr, WC_TREEVIEWW, nullptr);
                if (*tree) {
                    browser = window;
                    return true;
                }
            }
            return false;
        },
        kPageTimeoutMs);
    return browser;
}

// The path a keep-data question showed: what follows "Database path:", without the blanks around it.
std::string ShownDataPath(const std::wstring& question)
{
    const std::wstring marker = L"Database path:";
    const size_t at = question.find(marker);
    if (at == std::wstring::npos)
        return "";
    std::wstring path = question.substr(at + marker.size());
    const size_t first = path.find_first_not_of(L" \t\r\n");
    const size_t last = path.find_last_not_of(L" \t\r\n");
    return first == std::wstring::npos ? "" : Base::WStringToString(path.substr(first, last - first + 1));
}

class KeepDataE2e : public FullE2e {
protected:
    // The database's data and a point-in-time archive with a base backup, as the database's scripts leave
    // them: the archive named by the record in the database's folder.
    void WriteDataAndArchive(const std::string& root, const std::string& archive)
    {
        m_data = root + "\\VRX Servers\\PGData";
        m_archive = archive;
        WriteFile(m_data + "\\base\\1\\rows.dat", "the user's rows");
        WriteFile(m_archive + "\\qend_pg_base_backup\\base.tar.gz", "a base backup");
        WriteFile(m_archive + "\\000000010000000000000001", "a write-ahead log segment");
        WriteFile(root + "\\VRX Servers\\PostgreSQL11.8\\qend_scripts\\PITR\\ArchivePathRecord\\UseForClean\\Path\\"
                         "ArchivePath.txt",
                  "\"" + m_archive + "\"\r\n");
    }

    void ExpectDataAndArchiveWhole()
    {
        EXPECT_EQ(ReadFile(m_data + "\\base\\1\\rows.dat"), "the user's rows") << m_data;
        EXPECT_EQ(ReadFile(m_archive + "\\qend_pg_base_backup\\base.tar.gz"), "a base backup") << m_archive;
        EXPECT_EQ(ReadFile(m_archive + "\\000000010000000000000001"), "a write-ahead log segment") << m_archive;
    }

    // Runs the uninstall entry as Windows' list of programs does, confirms the removal, answers the
    // keep-data question and drives the pages; returns the copy's exit code (-1: it did not end, or no copy
    // ran).
    long long RemoveAnswering(KeepDataAnswer answer, RemovalSeen& seen)
    {
        m_logStart = ReadFile(m_logFile).size();
        const std::string guid = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
        SetupProcess list(SetupProcess::OtherProgram{L"uninstaller.exe --remove " + Base::StringToWString(guid)},
                          m_temp);
        EXPECT_TRUE(list.Started());
        std::vector<RunningProgram> copies;
        if (!UiDriver::WaitUntil([&] { return !(copies = UninstallerCopiesIn(m_temp, guid)).empty(); },
                                 kPageTimeoutMs)) {
            ADD_FAILURE() << "no copy runs from the temporary folder\n" << RunLog();
            return -1;
        }
        RemovalAnswers answers;
        answers.keepData = answer;
        answers.shots = m_case + (answer == KeepDataAnswer::kYes           ? "_yes"
                                  : answer == KeepDataAnswer::kSystemClose ? "_system_close"
                                                                           : "_x");
        const long long code = DriveRemoval(copies[0].pid, answers, seen);
        EXPECT_GE(list.WaitExit(kPageTimeoutMs), 0) << "the started program did not end";
        return code;
    }

    // The files below the folder that are neither the kept data nor the archive.
    std::vector<std::string> OthersLeftIn(const std::string& folder) const
    {
        std::vector<std::string> files, others;
        if (Exists(folder))
            ListFiles(folder, "", files);
        for (const std::string& file : files) {
            const std::string path = folder + "\\" + file;
            if (path.rfind(m_data + "\\", 0) != 0 && path.rfind(m_archive + "\\", 0) != 0)
                others.push_back(file);
        }
        return others;
    }

    // Every file below the folder with its bytes.
    static std::map<std::string, std::string> Contents(const std::string& folder)
    {
        std::vector<std::string> files;
        if (Exists(folder))
            ListFiles(folder, "", files);
        std::map<std::string, std::string> contents;
        for (const std::string& file : files)
            contents[file] = ReadFile(folder + "\\" + file);
        return contents;
    }

    std::string m_data;
    std::string m_archive;
};

// Installed silently; the archive lies in the database's own folder, which its removal takes. The keep-data
// question closed with its X or the system menu's Close cancels: nothing is removed and the uninstaller ends
// with 1602. Asked again and
// answered "Yes", the product goes, and the data are at the path the question showed, the archive where it
// lay, both whole.
TEST_F(KeepDataE2e, ClosedKeepDataQuestionRemovesNothingAndYesKeepsTheDataAndTheArchiveWhereTheyWere)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    WriteDataAndArchive(m_installRoot, m_installRoot + "\\VRX Servers\\PostgreSQL11.8\\pitr archive");
    const std::string guid = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
    std::vector<std::string> installed;
    ListFiles(m_installRoot, "", installed);

    // Its X, and the system menu's Close (what Alt+F4 and the taskbar's "Close window" send): neither is "No".
    for (const KeepDataAnswer close : {KeepDataAnswer::kClose, KeepDataAnswer::kSystemClose}) {
        const char* how = close == KeepDataAnswer::kClose ? "its X" : "the system menu's Close";
        SCOPED_TRACE(how);
        RemovalSeen closed;
        EXPECT_EQ(RemoveAnswering(close, closed), SetUp::kExitRemovalDeclined) << RunLog();
        ASSERT_EQ(closed.questions.size(), 2u) << RunLog();
        EXPECT_TRUE(closed.messages.empty()) << "a cancelled removal tells no outcome";
        EXPECT_TRUE(closed.pages.empty()) << "a cancelled removal opens no page";
        EXPECT_NE(RunLog().find("the keep-data question was closed without an answer"), std::string::npos)
            << RunLog();
        EXPECT_EQ(RunLog().find("keep the database's files"), std::string::npos) << RunLog();
        EXPECT_EQ(RunLog().find("uninstall component"), std::string::npos) << RunLog();
        EXPECT_NE(OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(guid), std::string::npos);
        for (const std::string& service : PlatformServerServices())
            EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service;
        std::vector<std::string> after;
        ListFiles(m_installRoot, "", after);
        EXPECT_EQ(after, installed) << how << " removed files";
        ExpectDataAndArchiveWhole();
    }

    RemovalSeen kept;
    const long long code = RemoveAnswering(KeepDataAnswer::kYes, kept);
    const std::string log = RunLog();
    ASSERT_EQ(kept.questions.size(), 2u) << log;
    EXPECT_EQ(ShownDataPath(kept.questions[1]), m_data) << Base::WStringToString(kept.questions[1]);
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("keep the database's files: yes"), std::string::npos) << log;
    // Through the uninstall page to its finish page, which tells a complete removal.
    EXPECT_EQ(kept.pages, (std::vector<std::string>{"uninstall", "finish"})) << log;
    EXPECT_EQ(kept.finishMessage, L"Uninstallation completed");
    EXPECT_TRUE(kept.messages.empty());
    EXPECT_EQ(OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(guid), std::string::npos);
    for (const std::string& service : PlatformServerServices())
        EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service;
    ExpectDataAndArchiveWhole();
    EXPECT_EQ(OthersLeftIn(m_installRoot), std::vector<std::string>()) << "left besides the kept data";
    EXPECT_FALSE(Exists(SetUp::ParentFolder(m_installRoot) + "\\PGData")) << "the data stayed where they waited";
    Note(m_case + ": X and the system menu's Close cancelled with 1602, nothing removed; Yes removed the product, "
                  "data and archive kept");
}

// Installed through the pages into "C:\<brand>" (C:\ chosen for both folders in the folder browser): the
// data below a root right under a drive root wait in "C:\PGData" (not in the command interpreter's
// current folder on C:), and the archive, elsewhere in the root, waits beside them; both come back.
TEST_F(KeepDataE2e, KeptDataBelowARootUnderADriveRootComeBackToTheShownPath)
{
    const std::string root = "C:\\" + m_brand;
    RemoveTree(root);
    RemoveTree("C:\\PGData");
    {
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND start = AcceptLicence(setup);
        ASSERT_TRUE(start);
        EXPECT_TRUE(UiDriver::Click(start, IDC_START_DETAILS_TOGGLE));
        ASSERT_TRUE(
            UiDriver::WaitUntil([&] { return UiDriver::IsVisible(start, IDC_START_PROGRAM_EDIT); }, kPageTimeoutMs));
        UiDriver::Settle(start);
        for (int browse : {IDC_START_PROGRAM_BROWSE, IDC_START_DATA_BROWSE}) {
            EXPECT_TRUE(UiDriver::Click(start, browse));
            HWND tree = nullptr;
            HWND browser = WaitForFolderBrowser(setup, start, &tree);
            ASSERT_TRUE(browser) << "the folder browser did not open";
            UiDriver::Settle(browser);
            std::wstring seen;
            ASSERT_TRUE(UiDriver::SelectTreePath(tree, {L"desktop", L"my computer|this pc|computer", L"c:"},
                                                 kPageTimeoutMs, &seen))
                << Base::WStringToString(seen);
            UiDriver::Settle(browser);
            EXPECT_TRUE(UiDriver::Click(browser, IDOK));
            ASSERT_TRUE(UiDriver::WaitForClose(browser, kPageTimeoutMs));
            UiDriver::Settle(start);
        }
        ASSERT_EQ(Base::StringToWString(root), UiDriver::Text(start, IDC_START_PROGRAM_EDIT));
        EXPECT_TRUE(UiDriver::Click(start, IDC_START_DETAILS_TOGGLE));
        ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsVisible(start, IDC_START_NEXT); }, kPageTimeoutMs));
        EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
        HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
        ASSERT_TRUE(finish) << "the finish page did not open\n" << RunLog();
        UiDriver::Settle(finish);
        EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
        ASSERT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();
    }
    ASSERT_EQ(SetUp::CRegeditInfo().GetInstallLocationHKLM(SetUp::kProductFull), root);
    WriteDataAndArchive(root, root + "\\PITR Archive");

    RemovalSeen kept;
    const long long code = RemoveAnswering(KeepDataAnswer::kYes, kept);
    const std::string log = RunLog();
    ASSERT_EQ(kept.questions.size(), 2u) << log;
    EXPECT_EQ(ShownDataPath(kept.questions[1]), m_data) << Base::WStringToString(kept.questions[1]);
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("wait at C:\\PGData"), std::string::npos) << log;
    EXPECT_NE(log.find("wait at C:\\PITR Archive"), std::string::npos) << log;
    ExpectDataAndArchiveWhole();
    EXPECT_FALSE(Exists("C:\\PGData"));
    EXPECT_FALSE(Exists("C:\\PITR Archive"));
    EXPECT_EQ(OthersLeftIn(root), std::vector<std::string>()) << "left besides the kept data";
    for (const std::string& service : PlatformServerServices())
        EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service;
    Note(m_case + ": the kept data waited at C:\\PGData and came back to " + m_data);
    RemoveTree(root);
}

// The data a removal kept at their path are the user's: the next silent installation into the same folders
// neither parks nor deletes them (the database would refuse the old cluster and the roll-back take the
// folder). It stops before any change, naming the folder, and the data stay where they are, byte for byte.
TEST_F(KeepDataE2e, DataKeptByARemovalStayWholeThroughTheNextInstallation)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    m_data = m_installRoot + "\\VRX Servers\\PGData";
    WriteFile(m_data + "\\base\\1\\rows.dat", "the user's rows");
    RemovalSeen kept;
    EXPECT_EQ(RemoveAnswering(KeepDataAnswer::kYes, kept), 0) << RunLog();
    const std::map<std::string, std::string> data = Contents(m_data);
    ASSERT_EQ(data.count("base\\1\\rows.dat"), 1u) << "the removal did not keep the data\n" << RunLog();

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess install(L"s", m_temp);
    ASSERT_TRUE(install.Started());
    const long long code = install.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(Contents(m_data), data) << "exit code " << code << "\n" << log;
    EXPECT_FALSE(Exists(SetUp::ParentFolder(m_installRoot) + "\\PGData")) << "the kept data were parked\n" << log;
    EXPECT_EQ(code, SetUp::kExitInstallFailure) << log;
    EXPECT_NE(log.find("the database data folder " + m_data + " holds data already"), std::string::npos) << log;
    EXPECT_FALSE(SetUp::CRegeditInfo().ProductKeyExists(SetUp::kProductFull)) << "nothing is installed";
    for (const std::string& service : PlatformServerServices())
        EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service;
    Note(m_case + ": kept data (" + std::to_string(data.size()) + " files) whole after the removal and the next \"s\" (" +
         std::to_string(code) + ")");
}

// A removal that keeps the data ("Yes") ended (its process tree killed) while the kept data wait beside the
// root: the record's "parked" line written, the data and the archive moved out, not yet back. The next
// removal ("d", which asks nobody) brings them back first, says so in its log, and keeps them as the killed
// removal's answer said: the data and the archive at their paths afterwards, byte for byte, nothing left
// where they waited, the product removed.
TEST_F(KeepDataE2e, KeptDataOfARemovalKilledWhileTheyWaitedComeBackAndTheNextRemovalKeepsThem)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    WriteDataAndArchive(m_installRoot, m_installRoot + "\\VRX Servers\\PostgreSQL11.8\\pitr archive");
    const std::map<std::string, std::string> data = Contents(m_data);
    const std::map<std::string, std::string> archive = Contents(m_archive);
    const std::string record = SetUp::UninstallRunRecordPath();
    const std::string guid = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);

    m_logStart = ReadFile(m_logFile).size();
    {
        // The database's unit is the last one removed: the data wait while the clean-up takes the install
        // folder, which a held file here makes try again for a while.
        UnclearableFolder held(m_installRoot + "\\VRX Servers\\Held");
        ASSERT_TRUE(held.Ready());
        SetupProcess list(SetupProcess::OtherProgram{L"uninstaller.exe --remove " + Base::StringToWString(guid), L""},
                          m_temp);
        ASSERT_TRUE(list.Started());
        std::vector<RunningProgram> copies;
        ASSERT_TRUE(UiDriver::WaitUntil([&] { return !(copies = UninstallerCopiesIn(m_temp, guid)).empty(); },
                                        kPageTimeoutMs))
            << RunLog();
        // Ended the moment the record says the data are parked and they have left their path.
        std::atomic<bool> ended{false}, stop{false};
        std::thread killer([&] {
            const ULONGLONG deadline = GetTickCount64() + kInstallTimeoutMs;
            while (!stop && GetTickCount64() < deadline) {
                if (SetUp::ReadRunRecordFile(record).find("\nparked ") != std::string::npos && !Exists(m_data)) {
                    EndProcessTree(copies[0].pid);
                    ended = true;
                    return;
                }
                Sleep(5);
            }
        });
        RemovalAnswers answers;
        answers.keepData = KeepDataAnswer::kYes;
        answers.shots = m_case;
        RemovalSeen seen;
        DriveRemoval(copies[0].pid, answers, seen);
        stop = true;
        killer.join();
        ASSERT_TRUE(ended) << "the removal was not ended while the data waited\n" << RunLog();
        list.WaitExit(kPageTimeoutMs);
    }
    const std::vector<SetUp::ParkedData> parked =
        SetUp::ReadRunRecord(SetUp::ReadRunRecordFile(record)).StillParked();
    ASSERT_FALSE(parked.empty()) << SetUp::ReadRunRecordFile(record);
    ASSERT_FALSE(Exists(m_data)) << "the data came back before the end";
    for (const SetUp::ParkedData& waiting : parked)
        if (SetUp::IsSamePath(waiting.path, m_data)) {
            EXPECT_EQ(Contents(waiting.parked), data) << waiting.parked;
        }
    ASSERT_TRUE(SetUp::CRegeditInfo().ProductKeyExists(SetUp::kProductFull)) << "the entry goes last";

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess removal(L"d", m_temp);
    ASSERT_TRUE(removal.Started());
    const long long code = removal.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(Contents(m_data), data) << "exit code " << code << "\n" << log;
    EXPECT_EQ(Contents(m_archive), archive) << log;
    for (const SetUp::ParkedData& waiting : parked) {
        EXPECT_NE(log.find("the database data an earlier run kept and left at " + waiting.parked + " are back at " +
                           waiting.path),
                  std::string::npos)
            << log;
        EXPECT_FALSE(Exists(waiting.parked)) << waiting.parked;
    }
    EXPECT_EQ(code, 0) << log;
    EXPECT_FALSE(SetUp::CRegeditInfo().ProductKeyExists(SetUp::kProductFull)) << log;
    EXPECT_EQ(OthersLeftIn(m_installRoot), std::vector<std::string>()) << "left besides the kept data";
    Note(m_case + ": killed with " + std::to_string(parked.size()) + " folder(s) parked; the next \"d\" ended with " +
         std::to_string(code) + ", data (" + std::to_string(data.size()) + " files) and archive whole at their paths");
}

} // namespace
