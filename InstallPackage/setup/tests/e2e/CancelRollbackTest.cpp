// A first installation of the full platform cancelled on its progress page, and one whose database could
// not be initialised: each is rolled back, and the machine is as before (no service, no entry in the
// list of programs, no install root or product folder, no shortcuts, no public data folder), but for a
// folder of the user's that was there before, which keeps its files. A cancel while the client's setup
// program runs ends that program at once. The stand-ins hold the installation at a known point while a
// test's file lies in their record folder.
#include "E2eSupport.h"

#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/ServerManager.h"
#include "components/ComponentTable.h"
#include "config/Catalogue.h"
#include "config/MenuAndDesk.h"
#include "engine/ProcessMgr.h"
#include "plan/RunRecord.h"
#include "plan/RunRecordFile.h"
#include "run/InstallFolders.h"

using namespace e2e;

namespace {

std::wstring SpecialFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    return SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) ? path : L"";
}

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

// The names of the files directly in a folder, sorted.
std::vector<std::wstring> FileNames(const std::string& folder)
{
    std::vector<std::wstring> names = FilesIn(Base::StringToWString(folder), L"*");
    std::sort(names.begin(), names.end());
    return names;
}

class CancelE2e : public FullE2e {
protected:
    // The machine's recycle bin made ready (without it a deletion to it deletes outright), and what it
    // held before the run.
    void SetUp() override
    {
        FullE2e::SetUp();
        if (IsSkipped())
            return;
        m_trash = RecycleBin();
        ASSERT_FALSE(m_trash.empty()) << "no recycle bin of this machine";
        m_trashedBefore = TrashedPaths(m_trash);
    }

    // What arrived in the recycle bin during the run and lies outside the install root, the product's
    // public data folder and the installer's own working folder in the temporary folder, where everything
    // the installation makes lies (a folder of the user's there keeps its files: each test that has one
    // checks them): anything else the run had no business deleting.
    std::string TrashedBeyondTheRun() const
    {
        // Wine records a trashed path through the machine's drive link ("dosdevices/c:/..."): both sides
        // are compared as the path on drive C:, in lower case.
        const auto onDriveC = [](const std::string& path, bool unixPath) {
            std::string rest;
            if (!unixPath) {
                rest = path.size() > 2 && path[1] == ':' ? path.substr(2) : path;
            } else {
                size_t at = path.rfind("/dosdevices/");
                if (at != std::string::npos)
                    rest = path.substr(at + 14); // past "/dosdevices/c:"
                else if ((at = path.rfind("/drive_c")) != std::string::npos)
                    rest = path.substr(at + 8);
                else
                    rest = path;
            }
            for (char& c : rest)
                c = c == '\\' ? '/' : static_cast<char>(tolower(static_cast<unsigned char>(c)));
            return rest;
        };
        const std::vector<std::string> created = {onDriveC(m_installRoot, false), onDriveC(PublicData(), false),
                                                  onDriveC(TempFolder(), false)};
        std::vector<std::string> before = m_trashedBefore;
        std::string beyond;
        for (const std::string& path : TrashedPaths(m_trash)) {
            const auto old = std::find(before.begin(), before.end(), path);
            if (old != before.end()) {
                before.erase(old);
                continue;
            }
            const std::string trashed = onDriveC(path, true);
            const bool ours = std::any_of(created.begin(), created.end(), [&trashed](const std::string& folder) {
                return trashed == folder || trashed.rfind(folder + "/", 0) == 0;
            });
            if (!ours)
                beyond += " " + path + " in the recycle bin;";
        }
        return beyond;
    }

    // A file in the stand-ins' record folder that holds the named program or service script.
    std::string HoldFile(const std::string& name) const { return StandinRecordFolder() + "\\" + name + ".hold"; }

    std::string Guid() const { return SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull); }
    std::string PublicData() const { return Base::CFileUtils::GetPublicDir() + m_brand + "\\" + Guid(); }

    // Everything a first installation makes is gone again; what is still there is named.
    std::string WhatIsLeft() const
    {
        std::string left;
        for (const std::string& service : PlatformServerServices())
            if (Base::CServerManager::GetInstance()->isServiceExist(service))
                left += " service " + service + ";";
        if (OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(Guid()) != std::string::npos)
            left += " the entry in the list of programs;";
        if (Exists(m_installRoot + "\\VRX Servers"))
            left += " the product's folder;";
        const std::wstring startMenu = SpecialFolder(CSIDL_COMMON_STARTMENU) + L"\\Programs\\" +
                                       SetUp::ShortcutFileName(Base::StringToWString(
                                           SetUp::CConfigXmlHandler::GetInstance()->GetProductFolderName()));
        if (Exists(Base::WStringToString(startMenu)))
            left += " the start-menu folder;";
        if (Exists(PublicData()))
            left += " the public data folder;";
        return left + TrashedBeyondTheRun();
    }

    // The one-button box of the run (the wait box has its button hidden), when it opens.
    HWND WaitMessageBox(SetupProcess& setup, bool waitBox, DWORD timeoutMs)
    {
        UiDriver::WindowQuery query;
        query.processId = setup.Pid();
        query.childId = kBoxWaitLine;
        HWND box = nullptr;
        UiDriver::WaitUntil(
            [&] {
                for (HWND found : UiDriver::FindWindows(query))
                    if (IsWindowVisible(found) && UiDriver::IsVisible(found, IDCANCEL) != waitBox)
                        box = found;
                return box != nullptr;
            },
            timeoutMs);
        return box;
    }

    // The cancel question after a click on the page's close button.
    HWND AskCancel(SetupProcess& setup, HWND progress)
    {
        EXPECT_TRUE(UiDriver::Click(progress, IDC_PAGE_CLOSE));
        UiDriver::WindowQuery query;
        query.processId = setup.Pid();
        query.childId = IDOK;
        query.exclude = progress;
        HWND box = UiDriver::WaitForWindow(query, kPageTimeoutMs);
        if (box)
            UiDriver::Settle(box);
        return box;
    }

    // Cancels the installation held by the hold file: asked and answered Cancel first (nothing changes),
    // then confirmed; the wait box shows until the hold ends; the roll-back ends with the stop message and
    // exit 0. Screenshots of the question, the wait box and the stop message under the prefix.
    void CancelHeldInstallation(SetupProcess& setup, HWND progress, const std::string& hold, const std::string& shots,
                                bool english)
    {
        HWND question = AskCancel(setup, progress);
        ASSERT_TRUE(question) << "the cancel question";
        Shoot(question, shots + "_cancel_question");
        if (english)
            EXPECT_EQ(UiDriver::Text(question, -1), L"Confirm to cancel installation?");
        EXPECT_TRUE(UiDriver::Click(question, IDCANCEL));
        EXPECT_TRUE(UiDriver::WaitForClose(question, kPageTimeoutMs));
        UiDriver::Settle(progress);
        EXPECT_TRUE(UiDriver::IsEnabled(progress, IDC_PAGE_CLOSE)) << "a cancel answered Cancel changes nothing";
        EXPECT_EQ(RunLog().find("operation is cancelled"), std::string::npos) << "nothing was cancelled";

        question = AskCancel(setup, progress);
        ASSERT_TRUE(question) << "the cancel question, again";
        EXPECT_TRUE(UiDriver::Click(question, IDOK));
        HWND wait = WaitMessageBox(setup, true, kPageTimeoutMs);
        ASSERT_TRUE(wait) << "the wait box\n" << RunLog();
        UiDriver::Settle(wait);
        Shoot(wait, shots + "_wait_box");
        if (english)
            EXPECT_EQ(UiDriver::Text(wait, kBoxWaitLine).find(L"Cancelling the installation"), 0u)
                << Base::WStringToString(UiDriver::Text(wait, kBoxWaitLine));
        EXPECT_FALSE(UiDriver::IsEnabled(progress, IDC_PAGE_CLOSE)) << "one cancel per run";
        // The page keeps answering while its installation's threads finish their units.
        DWORD_PTR answer = 0;
        EXPECT_TRUE(SendMessageTimeoutW(progress, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer));
        ASSERT_TRUE(DeleteFileA(hold.c_str())) << hold;

        HWND stop = WaitMessageBox(setup, false, kInstallTimeoutMs);
        ASSERT_TRUE(stop) << "the stop message\n" << RunLog();
        UiDriver::Settle(stop);
        Shoot(stop, shots + "_stop_message");
        if (english)
            EXPECT_EQ(BoxMessage(stop), L"The installation has been cancelled.");
        EXPECT_TRUE(UiDriver::Click(stop, kBoxAction));
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();
    }

    // The roll-back's own record (beside the product's public data folder).
    std::vector<SetUp::RecordedOperation> RollbackRecord() const
    {
        return SetUp::ReadRunRecord(SetUp::ReadRunRecordFile(Base::CFileUtils::GetPublicDir() + m_brand +
                                                             "\\RunRecord-" + Guid() + ".txt"))
            .operations;
    }

    // Confirms the cancel question; the wait box shows.
    void ConfirmCancel(SetupProcess& setup, HWND progress)
    {
        HWND question = AskCancel(setup, progress);
        ASSERT_TRUE(question) << "the cancel question";
        EXPECT_TRUE(UiDriver::Click(question, IDOK));
        ASSERT_TRUE(WaitMessageBox(setup, true, kPageTimeoutMs)) << "the wait box\n" << RunLog();
    }

    // A silent installation ended halfway (its process tree killed once the second server group has begun
    // the plug-in device gateway): its record is left unfinished, its services registered.
    void KillSilentInstallationHalfway()
    {
        SetupProcess first(L"s", m_temp);
        ASSERT_TRUE(first.Started());
        const bool halfway = UiDriver::WaitUntil(
            [&] { return RunLog().find("start installing component[11]") != std::string::npos; }, kInstallTimeoutMs);
        ASSERT_TRUE(halfway) << RunLog();
        EndProcessTree(first.Pid());
        EXPECT_NE(first.WaitExit(kPageTimeoutMs), 0);
        m_logStart = ReadFile(m_logFile).size();
    }

    // An installation whose database service will not start: the database's register script is held
    // until its service's stand-in is told to refuse every start (the unit unpacked its folder by then);
    // the database step then shows its message "Failed to initialize the database." and, once it is
    // closed, aborts the installation. Returns that message, open (the step waits on it).
    HWND DatabaseServiceThatWillNotStart(SetupProcess& setup, HWND* progress)
    {
        WriteFile(HoldFile("PostgreSQL"), "");
        EXPECT_TRUE(AcceptAndInstall(setup));
        *progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
        EXPECT_TRUE(*progress) << "the progress page did not open";
        const std::string bin = m_installRoot + "\\" + SetUp::Row(SetUp::kComponentDatabase).folder + "\\bin";
        const bool registering = UiDriver::WaitUntil(
            [&] {
                for (const std::string& line : Records("InstallService.bat"))
                    if (line.find(bin) != std::string::npos)
                        return true;
                return false;
            },
            kInstallTimeoutMs);
        EXPECT_TRUE(registering) << "the database's register script did not run\n" << RunLog();
        WriteFile(bin + "\\postgres.fail-start", "");
        EXPECT_TRUE(DeleteFileA(HoldFile("PostgreSQL").c_str()));
        HWND message = WaitMessageBox(setup, false, kInstallTimeoutMs);
        EXPECT_TRUE(message) << "the database step's message\n" << RunLog();
        if (message) {
            UiDriver::Settle(message);
            EXPECT_EQ(BoxMessage(message), L"Failed to initialize the database.");
        }
        return message;
    }

    std::wstring m_trash;
    std::vector<std::string> m_trashedBefore;
};

// Cancelled while the system service's register script runs (its unit begun, the other groups inside or
// between theirs): every unit begun is removed, last first, and nothing of the installation is left.
TEST_F(CancelE2e, CancelDuringAUnitsScriptLeavesNothingAndEndsWith0)
{
    // The install root is a folder of the user's, not empty: it was there before and keeps its files.
    WriteFile(m_installRoot + "\\notes.txt", "the user's own");
    WriteFile(HoldFile("SYS"), "");
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = AcceptAndInstall(setup);
    ASSERT_TRUE(start);
    // Asked whether to clear it first, the user keeps it.
    UiDriver::WindowQuery query;
    query.processId = setup.Pid();
    query.childId = IDCANCEL;
    query.exclude = start;
    HWND clear = UiDriver::WaitForWindow(query, kPageTimeoutMs);
    ASSERT_TRUE(clear) << "the question whether to clear the install folder";
    UiDriver::Settle(clear);
    EXPECT_EQ(UiDriver::Text(clear, -1), L"The installation directory already exists. Clear the contents in it first?");
    EXPECT_TRUE(UiDriver::Click(clear, IDCANCEL));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open";
    EXPECT_TRUE(UiDriver::IsVisible(progress, IDC_PAGE_CLOSE)) << "a first installation can be cancelled";
    EXPECT_TRUE(UiDriver::IsEnabled(progress, IDC_PAGE_CLOSE));
    EXPECT_TRUE(UiDriver::IsVisible(progress, IDC_INSTALL_CANCEL));
    // The system service's register script runs in its folder (the client has a script of that name too).
    const auto sysScriptRuns = [] {
        for (const std::string& line : Records("installer.bat"))
            if (line.find("\\SYS\\") != std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(UiDriver::WaitUntil(sysScriptRuns, kInstallTimeoutMs)) << "the system service's script did not run\n"
                                                                        << RunLog();
    EXPECT_TRUE(Exists(m_installRoot + "\\VRX Servers")) << "the installation began";

    CancelHeldInstallation(setup, progress, HoldFile("SYS"), m_case, true);
    const std::string log = RunLog();
    EXPECT_EQ(WhatIsLeft(), "") << log;
    EXPECT_EQ(ReadFile(m_installRoot + "\\notes.txt"), "the user's own") << "a folder kept keeps its files";
    EXPECT_FALSE(Exists(m_installRoot + "\\installation log")) << "the run's own folder in it goes";
    EXPECT_NE(log.find("the roll-back of the installation into"), std::string::npos) << log;
    EXPECT_NE(log.find("the runtimes stay"), std::string::npos) << log;
    // The roll-back's record: every unit it took ended, and it finished.
    const std::vector<SetUp::RecordedOperation> recorded =
        SetUp::ReadRunRecord(SetUp::ReadRunRecordFile(Base::CFileUtils::GetPublicDir() + m_brand + "\\RunRecord-" +
                                                      Guid() + ".txt"))
            .operations;
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.back().start.operation, "rollback");
    EXPECT_FALSE(recorded.back().start.components.empty()) << "units were begun and taken back";
    EXPECT_TRUE(recorded.back().notEnded.empty());
    EXPECT_TRUE(recorded.back().finished);
    Note(m_case + ": cancel answered Cancel changed nothing; confirmed: " +
         std::to_string(recorded.back().start.components.size()) + " units taken back, nothing left, the user's file kept, exit 0");
}

// Cancelled before the first unit (the cleaner tool holds), in the language of the machine: no
// unit runs, the folders the run created go, exit 0. Its screenshots show the question, the wait box and
// the stop message in that language.
TEST_F(CancelE2e, CancelBeforeTheFirstUnitLeavesNothingAndEndsWith0)
{
    WriteFile(HoldFile("RoziRaroz.exe"), "");
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    ASSERT_TRUE(AcceptAndInstall(setup));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open";
    ASSERT_TRUE(UiDriver::WaitUntil([] { return !Records("RoziRaroz.exe").empty(); }, kInstallTimeoutMs))
        << RunLog();
    const char* language = getenv("LC_ALL");
    const bool english = !language || std::string(language).find("zh") == std::string::npos;
    CancelHeldInstallation(setup, progress, HoldFile("RoziRaroz.exe"), m_case, english);
    const std::string log = RunLog();
    EXPECT_EQ(WhatIsLeft(), "") << log;
    EXPECT_FALSE(Exists(m_installRoot)) << "the run created the root: it goes";
    EXPECT_EQ(log.find("start installing component"), std::string::npos) << "no unit began\n" << log;
    Note(m_case + ": cancelled while the cleaner tool ran, nothing left, exit 0");
}

// Cancelled after the last unit, before 100 % (the agent's pre-install tool holds at its "CopyConfig" in
// the agent's start, the uninstall entry written): everything the installation made is taken back, exit 0.
TEST_F(CancelE2e, CancelAfterTheLastUnitTakesEverythingBackAndEndsWith0)
{
    WriteFile(HoldFile("PreInstall.exe.CopyConfig"), "");
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    ASSERT_TRUE(AcceptAndInstall(setup));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open";
    const auto agentStartHolds = [] {
        for (const std::string& line : Records("PreInstall.exe"))
            if (line.find("CopyConfig") != std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(UiDriver::WaitUntil(agentStartHolds, kInstallTimeoutMs)) << "the agent's start did not begin\n"
                                                                         << RunLog();
    EXPECT_EQ(MissingServices(), "") << "every unit has ended";
    EXPECT_FALSE(SetUp::CRegeditInfo().GetInstallLocation(SetUp::kProductFull, HKEY_LOCAL_MACHINE).empty())
        << "the entry is written before the agent's start";
    const LRESULT percent = SendMessageW(UiDriver::Control(progress, IDC_INSTALL_PROGRESS), PBM_GETPOS, 0, 0);
    EXPECT_LT(percent, 100);

    CancelHeldInstallation(setup, progress, HoldFile("PreInstall.exe.CopyConfig"), m_case + "_after_last_unit", true);
    const std::string log = RunLog();
    EXPECT_EQ(WhatIsLeft(), "") << log;
    EXPECT_FALSE(Exists(m_installRoot)) << "the run created the root: it goes";
    EXPECT_NE(log.find("the roll-back of the installation into"), std::string::npos) << log;
    Note(m_case + ": cancelled at " + std::to_string(percent) + " % after the last unit, everything taken back, exit 0");
}

// Cancelled while the client's setup program runs (the full package writes it into the temporary folder
// and bounds its run by half an hour; its stand-in holds): the cancel ends that program at once, without
// its hold ever ending, and the installation is rolled back, nothing left, exit 0.
TEST_F(CancelE2e, CancelEndsTheRunningClientSetupAtOnce)
{
    WriteFile(HoldFile("setup.exe"), "");
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = AcceptLicence(setup);
    ASSERT_TRUE(start);
    // The client part is selected in the details view.
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_DETAILS_TOGGLE));
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsVisible(start, IDC_START_CLIENT); }, kPageTimeoutMs));
    UiDriver::Settle(start);
    if (SendMessageW(UiDriver::Control(start, IDC_START_CLIENT), BM_GETCHECK, 0, 0) != BST_CHECKED)
        EXPECT_TRUE(UiDriver::Click(start, IDC_START_CLIENT));
    UiDriver::Settle(start);
    ASSERT_EQ(SendMessageW(UiDriver::Control(start, IDC_START_CLIENT), BM_GETCHECK, 0, 0), BST_CHECKED);
    Shoot(start, m_case + "_3_details_view");
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_DETAILS_TOGGLE));
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsVisible(start, IDC_START_NEXT); }, kPageTimeoutMs));
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open";
    // The client setup runs from the temporary folder and holds, its run recorded.
    const std::wstring program = Base::StringToWString(TempFolder() + "\\setup.exe");
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return !ProcessesOf(program).empty() && !Records("setup.exe").empty(); },
                                    kInstallTimeoutMs))
        << "the client setup did not run\n"
        << RunLog();

    const DWORD confirmed = GetTickCount();
    HWND question = AskCancel(setup, progress);
    ASSERT_TRUE(question) << "the cancel question";
    EXPECT_TRUE(UiDriver::Click(question, IDOK));
    HWND wait = WaitMessageBox(setup, true, kPageTimeoutMs);
    ASSERT_TRUE(wait) << "the wait box\n" << RunLog();
    Shoot(wait, m_case + "_wait_box");
    // Far within the program's own bound, and with its hold still in place: the cancel ended it.
    EXPECT_TRUE(UiDriver::WaitUntil([&] { return ProcessesOf(program).empty(); }, kPageTimeoutMs))
        << "the client setup still runs\n"
        << RunLog();
    const DWORD setupEndedMs = GetTickCount() - confirmed;
    EXPECT_TRUE(Exists(HoldFile("setup.exe"))) << "its hold did not end";

    HWND stop = WaitMessageBox(setup, false, kInstallTimeoutMs);
    ASSERT_TRUE(stop) << "the stop message\n" << RunLog();
    UiDriver::Settle(stop);
    Shoot(stop, m_case + "_stop_message");
    EXPECT_EQ(BoxMessage(stop), L"The installation has been cancelled.");
    const DWORD cancelMs = GetTickCount() - confirmed;
    EXPECT_TRUE(UiDriver::Click(stop, kBoxAction));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();
    const std::string log = RunLog();
    const size_t ended = log.find("the cancel ends the client setup program");
    ASSERT_NE(ended, std::string::npos) << log;
    EXPECT_NE(log.substr(ended, log.find('\n', ended) - ended).find(": ended"), std::string::npos) << log;
    EXPECT_EQ(WhatIsLeft(), "") << log;
    EXPECT_FALSE(Exists(m_installRoot)) << "the run created the root: it goes";
    DeleteFileA(HoldFile("setup.exe").c_str());
    Note(m_case + ": the held client setup ended " + std::to_string(setupEndedMs) + " ms after the confirmed cancel, " +
         "the stop message after " + std::to_string(cancelMs) + " ms, nothing left, exit 0");
}

// The database cannot be initialised in a silent installation: the component groups finish the unit
// each is in, the installation is rolled back by itself, nothing of the product is left (the root the
// run created neither), and the run ends with 1603.
TEST_F(CancelE2e, SilentDatabaseInitialisationFailureIsRolledBackAndEndsWith1603)
{
    WriteFile(StandinRecordFolder() + "\\initdb.2", "");
    SetupProcess setup(L"s", m_temp);
    ASSERT_TRUE(setup.Started());
    const long long code = setup.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, 1603) << log;
    EXPECT_NE(log.find("the installation is rolled back"), std::string::npos) << log;
    EXPECT_EQ(WhatIsLeft(), "") << log;
    EXPECT_FALSE(Exists(m_installRoot)) << "the run created the root: it goes";
    const std::vector<SetUp::RecordedOperation> recorded =
        SetUp::ReadRunRecord(SetUp::ReadRunRecordFile(Base::CFileUtils::GetPublicDir() + m_brand + "\\RunRecord-" +
                                                      Guid() + ".txt"))
            .operations;
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.back().start.operation, "rollback");
    EXPECT_TRUE(recorded.back().notEnded.empty());
    Note(m_case + ": exit code " + std::to_string(code) + ", " +
         std::to_string(recorded.back().start.components.size()) + " units taken back, nothing left");
}

// The database cannot be initialised in an installation through the pages: no question is asked, the
// wait box shows while the component groups finish their units, the installation is rolled back, the
// stop message is shown, and the run ends with 1603 (nobody asked for the roll-back).
TEST_F(CancelE2e, AttendedDatabaseInitialisationFailureIsRolledBackAndEndsWith1603)
{
    WriteFile(StandinRecordFolder() + "\\initdb.2", "");
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    ASSERT_TRUE(AcceptAndInstall(setup));
    ASSERT_TRUE(setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs)) << "the progress page did not open";
    // The database step's own message (a one-button box) comes first, then the stop message.
    std::vector<std::wstring> messages;
    for (int shown = 0; shown < 3; ++shown) {
        HWND box = WaitMessageBox(setup, false, kInstallTimeoutMs);
        if (!box)
            break;
        UiDriver::Settle(box);
        messages.push_back(BoxMessage(box));
        EXPECT_TRUE(UiDriver::Click(box, kBoxAction));
        UiDriver::WaitForClose(box, kPageTimeoutMs);
        if (messages.back() == L"The installation has been cancelled.")
            break;
    }
    ASSERT_FALSE(messages.empty()) << RunLog();
    EXPECT_EQ(messages.back(), L"The installation has been cancelled.") << RunLog();
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1603) << RunLog();
    const std::string log = RunLog();
    EXPECT_EQ(WhatIsLeft(), "") << log;
    EXPECT_EQ(log.find("cancel question"), std::string::npos) << "nobody was asked";
    EXPECT_NE(log.find("the installation was rolled back (it could not go on)"), std::string::npos) << log;
    Note(m_case + ": " + std::to_string(messages.size()) + " message(s), rolled back, nothing left, exit 1603");
}

// The data folder the details view makes of "C:\" ("C:\<brand>\VRX Servers\PGData") was there before the
// run, empty (a folder that holds data is refused before anything changes), with a file of the user's
// beside it; the installation is cancelled after its last unit (the database's removal among the units
// taken back): the roll-back takes only what the run made, and the user's folders stay, the file too.
TEST_F(CancelE2e, CancelKeepsTheUsersDataFolderThatWasThereBefore)
{
    const std::string mine = "C:\\" + m_brand;
    const std::string data = mine + "\\VRX Servers\\PGData";
    const std::string notes = mine + "\\VRX Servers\\notes.txt";
    RemoveTree(mine);
    WriteFile(notes, "the user's own");
    MakeFolders(data);
    WriteFile(HoldFile("PreInstall.exe.CopyConfig"), "");
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = AcceptLicence(setup);
    ASSERT_TRUE(start);
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_DETAILS_TOGGLE));
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsVisible(start, IDC_START_DATA_BROWSE); }, kPageTimeoutMs));
    UiDriver::Settle(start);
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_DATA_BROWSE));
    HWND tree = nullptr;
    HWND browser = WaitForFolderBrowser(setup, start, &tree);
    ASSERT_TRUE(browser) << "the folder browser did not open";
    UiDriver::Settle(browser);
    std::wstring seen;
    ASSERT_TRUE(UiDriver::SelectTreePath(tree, {L"desktop", L"my computer|this pc|computer", L"c:"}, kPageTimeoutMs,
                                         &seen))
        << Base::WStringToString(seen);
    EXPECT_TRUE(UiDriver::Click(browser, IDOK));
    ASSERT_TRUE(UiDriver::WaitForClose(browser, kPageTimeoutMs));
    UiDriver::Settle(start);
    ASSERT_EQ(Base::StringToWString(data), UiDriver::Text(start, IDC_START_DATA_EDIT));
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_DETAILS_TOGGLE));
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsVisible(start, IDC_START_NEXT); }, kPageTimeoutMs));
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open\n" << RunLog();
    const auto agentStartHolds = [] {
        for (const std::string& line : Records("PreInstall.exe"))
            if (line.find("CopyConfig") != std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(UiDriver::WaitUntil(agentStartHolds, kInstallTimeoutMs)) << "the agent's start did not begin\n"
                                                                         << RunLog();
    EXPECT_NE(RunLog().find(SetUp::GetComponentName(SetUp::kComponentDatabase) + " installing start"), std::string::npos)
        << "the database's unit ran";

    CancelHeldInstallation(setup, progress, HoldFile("PreInstall.exe.CopyConfig"), m_case, true);
    const std::string log = RunLog();
    EXPECT_EQ(ReadFile(notes), "the user's own") << log;
    EXPECT_TRUE(Exists(data)) << "the data folder was there before the run\n" << log;
    EXPECT_NE(log.find("the data path " + data + " was there before the installation: the roll-back keeps it"),
              std::string::npos)
        << log;
    EXPECT_EQ(WhatIsLeft(), "") << log;
    EXPECT_FALSE(Exists(m_installRoot)) << "the run created the root: it goes";
    Note(m_case + ": cancelled after the last unit; the user's data folder " + data + " kept beside the user's file, exit 0");
    RemoveTree(mine);
}

// The desktop client is installed in a folder of its own, its web engine's process and the agent's
// desktop program running from it, when the platform's Install Now is clicked: the start page ends them
// (a folder of ours). The installation is cancelled before its first unit (the cleaner tool holds) and
// rolled back, which leaves the client's folder alone; then both are started again from their own paths,
// as a desktop program is started, and the cancel ends the run with 0.
TEST_F(CancelE2e, DesktopProgramsEndedForACancelledInstallationRunAgainAfterItsRollback)
{
    const std::string client = std::string(1, m_installRoot[0]) + ":\\ClientHome";
    const std::string clientKey = kWowUninstall + SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductClient);
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, clientKey, KEY_WOW64_64KEY, "InstallLocation", client));
    const std::string agentGui = client + "\\Client\\TuvoAgentGUI.exe";
    const std::string webEngine = client + "\\Client\\TuvoPD.exe";
    ASSERT_NE(StartStayingProgram(agentGui), 0u);
    ASSERT_NE(StartStayingProgram(webEngine), 0u);
    const auto running = [](const std::string& program) {
        return !ProcessesOf(Base::StringToWString(program)).empty();
    };
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return running(agentGui) && running(webEngine); }, kPageTimeoutMs));

    WriteFile(HoldFile("RoziRaroz.exe"), "");
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    ASSERT_TRUE(AcceptAndInstall(setup));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open\n" << RunLog();
    ASSERT_TRUE(UiDriver::WaitUntil([] { return !Records("RoziRaroz.exe").empty(); }, kInstallTimeoutMs))
        << RunLog();
    EXPECT_FALSE(running(agentGui)) << "Install Now ended the agent's desktop program\n" << RunLog();
    EXPECT_FALSE(running(webEngine)) << "Install Now ended the web engine's process\n" << RunLog();

    CancelHeldInstallation(setup, progress, HoldFile("RoziRaroz.exe"), m_case, true);
    const std::string log = RunLog();
    for (const std::string& program : {agentGui, webEngine}) {
        EXPECT_TRUE(Exists(program)) << "the roll-back left the client's folder\n" << log;
        EXPECT_NE(log.find(program + "' started again"), std::string::npos) << program << "\n" << log;
        EXPECT_TRUE(UiDriver::WaitUntil([&] { return PlainStartsOf(program) == 1; }, kPageTimeoutMs))
            << program << " was not started again\n" << log;
    }
    DeleteRegTree(HKEY_LOCAL_MACHINE, clientKey, KEY_WOW64_64KEY);
    Note(m_case + ": cancelled while the cleaner tool ran, exit 0; the client's desktop programs Install Now ended "
                  "run again");
}

// A silent installation killed halfway, then run through the pages: Install Now completes it and is
// cancelled at once (before the completion's first unit). The roll-back takes back both runs together:
// the units the killed run began (their services) as well as the folders the runs created, so that no
// service of ours stays registered for a program that is gone.
TEST_F(CancelE2e, KilledInstallationAndItsCancelledCompletionAreTakenBackTogether)
{
    ASSERT_NO_FATAL_FAILURE(KillSilentInstallationHalfway());
    const std::string gateway = SetUp::Row(SetUp::kComponentThirdPluginServer).services.front();
    EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceExist(gateway)) << "the killed run registered it";

    const size_t cleanerRuns = Records("RoziRaroz.exe").size();
    WriteFile(HoldFile("RoziRaroz.exe"), "");
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = AcceptLicence(setup);
    ASSERT_TRUE(start);
    EXPECT_EQ(Base::WStringToString(UiDriver::Text(start, IDC_START_PROGRAM_EDIT)), m_installRoot);
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open\n" << RunLog();
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return Records("RoziRaroz.exe").size() > cleanerRuns; }, kInstallTimeoutMs))
        << RunLog();
    CancelHeldInstallation(setup, progress, HoldFile("RoziRaroz.exe"), m_case, true);
    const std::string log = RunLog();
    EXPECT_NE(log.find("Install Now completes it"), std::string::npos) << log;
    EXPECT_NE(log.find("the roll-back takes back 2 unfinished installations"), std::string::npos) << log;
    EXPECT_EQ(WhatIsLeft(), "") << log;
    EXPECT_FALSE(Exists(m_installRoot)) << "the killed run created the root: it goes";
    Note(m_case + ": the killed run's completion cancelled before its first unit; both runs taken back, nothing left, "
                  "exit 0");
}

// Cancelled after its last unit, the roll-back is ended halfway (the program killed while the agent's
// removal holds). The next silent installation completes that roll-back first (its record says what it
// had not taken back yet), then installs: every service registered, exit 0, the roll-back's record settled.
TEST_F(CancelE2e, RollbackKilledHalfwayIsCompletedByTheNextSilentRun)
{
    WriteFile(HoldFile("PreInstall.exe.CopyConfig"), "");
    {
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        ASSERT_TRUE(AcceptAndInstall(setup));
        HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
        ASSERT_TRUE(progress) << "the progress page did not open";
        const auto agentStartHolds = [] {
            for (const std::string& line : Records("PreInstall.exe"))
                if (line.find("CopyConfig") != std::string::npos)
                    return true;
            return false;
        };
        ASSERT_TRUE(UiDriver::WaitUntil(agentStartHolds, kInstallTimeoutMs)) << RunLog();
        ASSERT_NO_FATAL_FAILURE(ConfirmCancel(setup, progress));
        WriteFile(HoldFile("PreInstall.exe.UNINSTALL"), "");
        ASSERT_TRUE(DeleteFileA(HoldFile("PreInstall.exe.CopyConfig").c_str()));
        const auto agentRemovalHolds = [] {
            for (const std::string& line : Records("PreInstall.exe"))
                if (line.find("UNINSTALL") != std::string::npos)
                    return true;
            return false;
        };
        ASSERT_TRUE(UiDriver::WaitUntil(agentRemovalHolds, kInstallTimeoutMs)) << "the roll-back did not reach the "
                                                                                  "agent\n"
                                                                               << RunLog();
        EndProcessTree(setup.Pid());
        EXPECT_NE(setup.WaitExit(kPageTimeoutMs), 0);
    }
    ASSERT_TRUE(DeleteFileA(HoldFile("PreInstall.exe.UNINSTALL").c_str()));
    const std::vector<SetUp::RecordedOperation> killed = RollbackRecord();
    ASSERT_FALSE(killed.empty());
    ASSERT_EQ(killed.back().start.operation, "rollback");
    ASSERT_FALSE(killed.back().finished);

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess again(L"s", m_temp);
    ASSERT_TRUE(again.Started());
    const long long code = again.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    const size_t completed = log.find("a roll-back of the installation into [" + m_installRoot +
                                      "] did not finish: this run completes it first");
    EXPECT_NE(completed, std::string::npos) << log;
    EXPECT_LT(completed, log.find("silent install into")) << "the roll-back is completed before the installation";
    EXPECT_EQ(code, 0) << log;
    EXPECT_EQ(MissingServices(), "") << log;
    const std::vector<SetUp::RecordedOperation> after = RollbackRecord();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back().start.operation, "rollback");
    EXPECT_TRUE(after.back().finished) << "the roll-back's record is settled";
    Note(m_case + ": the roll-back killed at the agent's removal; the next s completed it, then installed, exit " +
         std::to_string(code));
}

// A record lies in the product's public folder before the run, forged to name an unfinished installation
// into the install root that "created" the system's drivers folder and a folder of the user's. Install Now
// takes up that installation and is cancelled before its first unit: neither folder is touched (nothing
// outside the run's folders goes to the recycle bin), and the log says those lines were not believed.
TEST_F(CancelE2e, ForgedRecordsFoldersOutsideTheRunAreNeverTouched)
{
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::string drivers = Base::WStringToString(system) + "\\drivers";
    const std::vector<std::wstring> driversBefore = FileNames(drivers);
    ASSERT_FALSE(driversBefore.empty()) << drivers;
    const std::string photos = Base::WStringToString(SpecialFolder(CSIDL_PERSONAL)) + "\\Family photos";
    WriteFile(photos + "\\summer.txt", "the user's own");

    SetUp::RunRecordStart forged;
    forged.operation = "install";
    forged.root = m_installRoot;
    forged.dataPath = m_installRoot + "\\VRX Servers\\PGData";
    forged.components = {SetUp::kComponentSys};
    forged.created = {drivers, photos};
    WriteFile(SetUp::InstallRunRecordPath(), SetUp::RunRecordStartLines(forged));

    const size_t cleanerRuns = Records("RoziRaroz.exe").size();
    WriteFile(HoldFile("RoziRaroz.exe"), "");
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    ASSERT_TRUE(AcceptAndInstall(setup));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open\n" << RunLog();
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return Records("RoziRaroz.exe").size() > cleanerRuns; }, kInstallTimeoutMs))
        << RunLog();
    CancelHeldInstallation(setup, progress, HoldFile("RoziRaroz.exe"), m_case, true);
    const std::string log = RunLog();
    EXPECT_EQ(FileNames(drivers), driversBefore) << log;
    EXPECT_EQ(ReadFile(photos + "\\summer.txt"), "the user's own") << log;
    for (const std::string& folder : {drivers, photos})
        EXPECT_NE(log.find("the record's line \"created " + folder + "\" is not believed"), std::string::npos)
            << folder << "\n" << log;
    // The public data folder held the forged record before the run: it is not the run's, and stays.
    EXPECT_EQ(WhatIsLeft(), " the public data folder;") << log;
    EXPECT_FALSE(Exists(m_installRoot)) << "the run created the root: it goes";
    Note(m_case + ": a forged record's created lines for " + drivers + " and " + photos +
         " not believed; both untouched, exit 0");
    RemoveTree(photos);
}

// The installation's record file is deleted while the system service's register script runs (its unit
// begun, as a cleaner or another program might take the file); then the installation is cancelled. The
// roll-back takes back what the installation's own list in memory says it began, and nothing is left.
TEST_F(CancelE2e, CancelWithoutTheRecordFileTakesBackWhatTheRunBegan)
{
    WriteFile(HoldFile("SYS"), "");
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    ASSERT_TRUE(AcceptAndInstall(setup));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open";
    const auto sysScriptRuns = [] {
        for (const std::string& line : Records("installer.bat"))
            if (line.find("\\SYS\\") != std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(UiDriver::WaitUntil(sysScriptRuns, kInstallTimeoutMs)) << RunLog();
    ASSERT_TRUE(DeleteFileW(Base::StringToWString(SetUp::InstallRunRecordPath()).c_str()))
        << SetUp::InstallRunRecordPath();

    CancelHeldInstallation(setup, progress, HoldFile("SYS"), m_case, true);
    const std::string log = RunLog();
    EXPECT_EQ(log.find("the installation's record is missing"), std::string::npos) << log;
    EXPECT_EQ(WhatIsLeft(), "") << log;
    EXPECT_FALSE(Exists(m_installRoot)) << "the run created the root: it goes";
    Note(m_case + ": the record file deleted during the installation; the cancel took back what the run began, "
                  "nothing left, exit 0");
}

// The agent's starts the stand-in pre-install tool recorded: the platform's installation ran it at its
// agent's start too, so a run's own is the next one.
size_t AgentStarts()
{
    size_t starts = 0;
    for (const std::string& line : Records("PreInstall.exe"))
        starts += line.find("CopyConfig") != std::string::npos ? 1 : 0;
    return starts;
}

// The storage-access package's installation through its wizard into the platform's root (the only root its
// start page offers beside the platform), cancelled after its last unit (the agent's start holds), its agent
// unit among them: the storage-access product is taken back (its services, folder and entry), and the platform
// stays whole: the agent it shares (its service and its folder), every other service, its entry with the
// uninstaller, and every file it had. The run ends with 0.
TEST_F(CancelE2e, StorageAccessCancelledInThePlatformsRootLeavesThePlatformWhole)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    const std::string agentFolder = m_installRoot + "\\" + SetUp::Row(SetUp::kComponentAgent).folder;
    const std::string sacFolder = m_installRoot + "\\VRX Servers\\StorageAccessComponent";
    const std::string uninstaller = PublicData() + "\\uninstall.exe";
    ASSERT_TRUE(Exists(agentFolder)) << agentFolder;
    ASSERT_TRUE(Exists(uninstaller)) << uninstaller;
    std::vector<std::string> platformFiles;
    ListFiles(m_installRoot, "", platformFiles);
    const bool agentRan = Base::CServerManager::GetInstance()->isServiceRunning("TuvoAgent");

    WriteFile(HoldFile("PreInstall.exe.CopyConfig"), "");
    m_logStart = ReadFile(m_logFile).size();
    const size_t earlierStarts = AgentStarts();
    const std::wstring sacSetup = g_setup.substr(0, g_setup.find_last_of(L'\\') + 1) + L"setup-sac.exe";
    SetupProcess setup(SetupProcess::OtherProgram{L"\"" + sacSetup + L"\"", L""}, m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = setup.WaitWindow(IDC_START_NEXT, kPageTimeoutMs);
    ASSERT_TRUE(start) << "the start page did not open\n" << RunLog();
    UiDriver::Settle(start);
    ASSERT_TRUE(AcceptLicenceWhenAsked(setup, start));
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open\n" << RunLog();
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return AgentStarts() > earlierStarts; }, kInstallTimeoutMs))
        << "the agent's start did not begin\n"
        << RunLog();
    const std::string record = SetUp::ReadRunRecordFile(Base::CFileUtils::GetPublicDir() + m_brand + "\\" +
                                                        SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductSac) +
                                                        "\\RunRecord.txt");
    EXPECT_NE(record.find("end " + std::to_string(SetUp::kComponentAgent) + " installed"), std::string::npos)
        << "the agent's unit ran in the platform's root\n"
        << record;

    CancelHeldInstallation(setup, progress, HoldFile("PreInstall.exe.CopyConfig"), m_case, true);
    const std::string log = RunLog();
    // The storage-access product is taken back.
    EXPECT_TRUE(SetUp::CRegeditInfo().GetInstallLocation(SetUp::kProductSac, HKEY_LOCAL_MACHINE).empty()) << log;
    for (int id : {SetUp::kComponentSac, SetUp::kComponentMdb})
        for (const std::string& service : SetUp::Row(id).services)
            EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service;
    EXPECT_FALSE(Exists(sacFolder)) << sacFolder;
    // The platform is whole.
    EXPECT_EQ(SetUp::CRegeditInfo().GetInstallLocation(SetUp::kProductFull, HKEY_LOCAL_MACHINE), m_installRoot) << log;
    EXPECT_TRUE(Exists(uninstaller)) << uninstaller;
    EXPECT_EQ(MissingServices(), "") << log;
    EXPECT_TRUE(Exists(agentFolder + "\\TuvoAgent.exe")) << agentFolder << "\n" << log;
    std::vector<std::string> missing;
    for (const std::string& file : platformFiles)
        if (!Exists(m_installRoot + "\\" + file))
            missing.push_back(file);
    EXPECT_TRUE(missing.empty()) << missing.size() << " files of the platform went: " << testing::PrintToString(missing)
                                 << "\n" << log;
    const bool agentRuns = Base::CServerManager::GetInstance()->isServiceRunning("TuvoAgent");
    Note(m_case + ": the storage-access installation cancelled after its agent's unit, exit 0; the platform's " +
         std::to_string(platformFiles.size()) + " files, services and entry kept; its agent " +
         (agentRan ? "ran" : "did not run") + " before and " + (agentRuns ? "runs" : "does not run") + " after");
}

// The open-API package's installation through its wizard into the platform's root (its start page offers
// that root only), cancelled after its last unit (the agent's start holds). The platform's entry records no
// database set (as an earlier release's entry), so the open-API part carries its whole stack with the
// agent. The roll-back takes the open-API product back (its entry, its gateway's services) and leaves the
// platform whole: the agent they share (service and folder), every other service, its entry with the
// uninstaller and every file it had. The run ends with 0.
TEST_F(CancelE2e, OpenApiCancelledInThePlatformsRootLeavesThePlatformWhole)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    const std::string platformKey = kWowUninstall + Guid();
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, platformKey, KEY_WOW64_64KEY, "DataBaseServiceManager", "0"));
    const std::string agentFolder = m_installRoot + "\\" + SetUp::Row(SetUp::kComponentAgent).folder;
    const std::string uninstaller = PublicData() + "\\uninstall.exe";
    ASSERT_TRUE(Exists(agentFolder)) << agentFolder;
    ASSERT_TRUE(Exists(uninstaller)) << uninstaller;
    std::vector<std::string> platformFiles;
    ListFiles(m_installRoot, "", platformFiles);

    WriteFile(HoldFile("PreInstall.exe.CopyConfig"), "");
    m_logStart = ReadFile(m_logFile).size();
    const size_t earlierStarts = AgentStarts();
    const std::wstring openApiSetup = g_setup.substr(0, g_setup.find_last_of(L'\\') + 1) + L"setup-openapi.exe";
    SetupProcess setup(SetupProcess::OtherProgram{L"\"" + openApiSetup + L"\"", L""}, m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = setup.WaitWindow(IDC_START_NEXT, kPageTimeoutMs);
    ASSERT_TRUE(start) << "the start page did not open\n" << RunLog();
    UiDriver::Settle(start);
    ASSERT_TRUE(AcceptLicenceWhenAsked(setup, start));
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open\n" << RunLog();
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return AgentStarts() > earlierStarts; }, kInstallTimeoutMs))
        << "the agent's start did not begin\n"
        << RunLog();
    const std::string openApiGuid = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductOpenApi);
    const std::string record =
        SetUp::ReadRunRecordFile(Base::CFileUtils::GetPublicDir() + m_brand + "\\" + openApiGuid + "\\RunRecord.txt");
    EXPECT_NE(record.find("end " + std::to_string(SetUp::kComponentAgent) + " installed"), std::string::npos)
        << "the agent's unit ran in the platform's root\n"
        << record;
    EXPECT_NE(record.find("root " + m_installRoot + "\n"), std::string::npos) << record;

    CancelHeldInstallation(setup, progress, HoldFile("PreInstall.exe.CopyConfig"), m_case, true);
    const std::string log = RunLog();
    // The open-API product is taken back.
    EXPECT_TRUE(SetUp::CRegeditInfo().GetInstallLocation(SetUp::kProductOpenApi, HKEY_LOCAL_MACHINE).empty()) << log;
    for (const std::string& service : SetUp::Row(SetUp::kComponentBrevant).services)
        EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service;
    EXPECT_NE(log.find("the roll-back leaves component " + std::to_string(SetUp::kComponentAgent)), std::string::npos)
        << log;
    // The platform is whole.
    EXPECT_EQ(SetUp::CRegeditInfo().GetInstallLocation(SetUp::kProductFull, HKEY_LOCAL_MACHINE), m_installRoot) << log;
    EXPECT_TRUE(Exists(uninstaller)) << uninstaller;
    EXPECT_EQ(MissingServices(), "") << log;
    EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceExist("TuvoAgent")) << log;
    EXPECT_TRUE(Exists(agentFolder + "\\TuvoAgent.exe")) << agentFolder << "\n" << log;
    std::vector<std::string> missing;
    for (const std::string& file : platformFiles)
        if (!Exists(m_installRoot + "\\" + file))
            missing.push_back(file);
    EXPECT_TRUE(missing.empty()) << missing.size() << " files of the platform went: " << testing::PrintToString(missing)
                                 << "\n" << log;
    Note(m_case + ": the open-API installation cancelled after its agent's unit, exit 0; the platform's " +
         std::to_string(platformFiles.size()) + " files, services, agent and entry kept");
}

// The database cannot be initialised while the user's cancel question is open (the cleaner tool held the
// installation until the question was open): from the database's failure on no component group starts
// another unit, the installation does not run on to its end, and when the question closes, here answered
// Cancel, the installation is rolled back: the stop message, nothing left, 1603.
TEST_F(CancelE2e, DatabaseFailureWhileTheCancelQuestionIsOpenIsRolledBackWhateverTheAnswer)
{
    WriteFile(StandinRecordFolder() + "\\initdb.2", "");
    WriteFile(HoldFile("RoziRaroz.exe"), "");
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    ASSERT_TRUE(AcceptAndInstall(setup));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open";
    ASSERT_TRUE(UiDriver::WaitUntil([] { return !Records("RoziRaroz.exe").empty(); }, kInstallTimeoutMs))
        << RunLog();
    HWND question = AskCancel(setup, progress);
    ASSERT_TRUE(question) << "the cancel question";
    ASSERT_TRUE(DeleteFileA(HoldFile("RoziRaroz.exe").c_str()));

    // The database step's message opens beside the question; the installation stopped before it opened.
    HWND failure = WaitMessageBox(setup, false, kInstallTimeoutMs);
    ASSERT_TRUE(failure) << "the database step's message\n" << RunLog();
    UiDriver::Settle(failure);
    Shoot(failure, m_case + "_database_message");
    const std::string stopLine = "the database could not be initialised: every component group finishes";
    EXPECT_NE(RunLog().find(stopLine), std::string::npos) << RunLog();
    EXPECT_TRUE(UiDriver::Click(failure, kBoxAction));
    EXPECT_TRUE(UiDriver::WaitForClose(failure, kPageTimeoutMs));
    UiDriver::Settle(question);
    EXPECT_TRUE(UiDriver::Click(question, IDCANCEL));

    HWND stop = WaitMessageBox(setup, false, kInstallTimeoutMs);
    ASSERT_TRUE(stop) << "the stop message\n" << RunLog();
    UiDriver::Settle(stop);
    EXPECT_EQ(BoxMessage(stop), L"The installation has been cancelled.");
    EXPECT_TRUE(UiDriver::Click(stop, kBoxAction));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1603) << RunLog();
    const std::string log = RunLog();
    const size_t stopped = log.find(stopLine);
    ASSERT_NE(stopped, std::string::npos) << log;
    // A group's start of a unit is decided and logged as one step with the failure's stop: a unit that began
    // before it may still log its own first lines after the stop line, none may begin after it.
    EXPECT_EQ(log.find("a component group starts unit", stopped), std::string::npos)
        << "a unit started after the database's failure\n" << log;
    EXPECT_NE(log.find("a component group starts unit"), std::string::npos) << "the groups' starts are logged\n" << log;
    EXPECT_EQ(log.find("the finish page waits for the answer"), std::string::npos) << "it ran on to its end\n" << log;
    EXPECT_NE(log.find("the installation was rolled back (it could not go on)"), std::string::npos) << log;
    EXPECT_EQ(WhatIsLeft(), "") << log;
    Note(m_case + ": the database failed while the question was open; answered Cancel, rolled back, nothing left, exit 1603");
}

// The database step cannot start its service and shows its message; while it is open the user confirms the
// cancel (the wait box shows), then closes the message: the step's abort comes second. The cancel's
// roll-back goes on: the stop message, nothing left, 0 as after any confirmed cancel.
TEST_F(CancelE2e, AStepsAbortAfterTheConfirmedCancelIsRolledBackAndEndsWith0)
{
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND progress = nullptr;
    HWND failure = DatabaseServiceThatWillNotStart(setup, &progress);
    ASSERT_TRUE(progress && failure);
    Shoot(failure, m_case + "_database_message");
    ASSERT_NO_FATAL_FAILURE(ConfirmCancel(setup, progress));
    EXPECT_TRUE(UiDriver::Click(failure, kBoxAction));
    EXPECT_TRUE(UiDriver::WaitForClose(failure, kPageTimeoutMs));

    // Either the stop message opens or the program ends without one (the abort ended it).
    HWND stop = nullptr;
    long long code = -1;
    UiDriver::WaitUntil(
        [&] {
            code = setup.WaitExit(0);
            stop = code == -1 ? WaitMessageBox(setup, false, 0) : nullptr;
            return code != -1 || stop;
        },
        kInstallTimeoutMs);
    ASSERT_TRUE(stop) << "no stop message; exit " << code << "\n" << RunLog();
    UiDriver::Settle(stop);
    Shoot(stop, m_case + "_stop_message");
    EXPECT_EQ(BoxMessage(stop), L"The installation has been cancelled.");
    EXPECT_TRUE(UiDriver::Click(stop, kBoxAction));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();
    const std::string log = RunLog();
    EXPECT_NE(log.find("a component step aborted the installation after it was stopped (user-cancel): the roll-back "
                       "goes on"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("the installation was rolled back (the user's cancel)"), std::string::npos) << log;
    EXPECT_EQ(WhatIsLeft(), "") << log;
    EXPECT_FALSE(Exists(m_installRoot)) << "the run created the root: it goes";
    Note(m_case + ": the cancel confirmed while the database's message was open, the step's abort after it; rolled "
                  "back, nothing left, exit 0");
}

// The other order: the database step's abort comes while the cancel question is open (its message closed
// first). The abort ends the run as an abort: nothing is taken back, 1603; the answer changes nothing.
TEST_F(CancelE2e, AStepsAbortBeforeTheCancelIsAnsweredEndsTheRunWith1603)
{
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND progress = nullptr;
    HWND failure = DatabaseServiceThatWillNotStart(setup, &progress);
    ASSERT_TRUE(progress && failure);
    HWND question = AskCancel(setup, progress);
    ASSERT_TRUE(question) << "the cancel question";
    EXPECT_TRUE(UiDriver::Click(failure, kBoxAction));
    // The page's own line for an abort that ends the run (the line's end follows it).
    const auto abortEndsTheRun = [this] {
        const std::string said = "a component step aborted the installation";
        const std::string log = RunLog();
        for (size_t at = log.find(said); at != std::string::npos; at = log.find(said, at + 1))
            if (at + said.size() < log.size() && (log[at + said.size()] == '\r' || log[at + said.size()] == '\n'))
                return true;
        return false;
    };
    ASSERT_TRUE(UiDriver::WaitUntil(abortEndsTheRun, kInstallTimeoutMs)) << RunLog();
    // The run may have ended already; else the question is answered OK.
    if (setup.WaitExit(0) == -1 && IsWindow(question))
        UiDriver::Click(question, IDOK);
    EXPECT_EQ(setup.WaitExit(kInstallTimeoutMs), 1603) << RunLog();
    const std::string log = RunLog();
    EXPECT_EQ(log.find("operation is cancelled"), std::string::npos) << "the cancel after the abort changed nothing\n"
                                                                      << log;
    EXPECT_EQ(log.find("the roll-back of the installation into"), std::string::npos) << "nothing is taken back\n" << log;
    EXPECT_TRUE(Exists(m_installRoot + "\\" + SetUp::Row(SetUp::kComponentDatabase).folder)) << log;
    Note(m_case + ": the step's abort came while the cancel question was open; nothing taken back, exit 1603");
}

// The installation meets a database cluster in its data path (put there while the cleaner tool held the
// run, before any unit): the database step keeps it, tells so, and the installation stops; the user also
// confirms a cancel while that message is open. The roll-back parks the kept data beside the root (its
// record says where before they move), takes back every unit, brings the data back before its clean-up
// deletes anything, and deletes what the run made around them: the data at their path byte for byte,
// nothing else of the run left, 1603 (the database's failure came first).
TEST_F(CancelE2e, DataKeptFromTheDataPathAreBackByteForByteAfterTheRollback)
{
    WriteFile(HoldFile("RoziRaroz.exe"), "");
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    ASSERT_TRUE(AcceptAndInstall(setup));
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open";
    ASSERT_TRUE(UiDriver::WaitUntil([] { return !Records("RoziRaroz.exe").empty(); }, kInstallTimeoutMs))
        << RunLog();
    const std::vector<SetUp::RecordedOperation> begun =
        SetUp::ReadRunRecord(SetUp::ReadRunRecordFile(SetUp::InstallRunRecordPath())).operations;
    ASSERT_FALSE(begun.empty());
    const std::string data = begun.back().start.dataPath;
    ASSERT_TRUE(SetUp::IsPathInside(data, m_installRoot)) << data;
    ASSERT_FALSE(Exists(data)) << "the run is to create it";
    EXPECT_NE(std::find(begun.back().start.created.begin(), begun.back().start.created.end(), m_installRoot),
              begun.back().start.created.end())
        << "the run created the root";
    std::string binary;
    for (int i = 0; i < 3 * 256; ++i)
        binary += static_cast<char>(i * 7 % 256);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"PG_VERSION", "11\n"}, {"base\\1\\1259", binary}, {"postgresql.conf", "port = 5432\r\n"}};
    for (const auto& file : files)
        WriteFile(data + "\\" + file.first, file.second);
    ASSERT_TRUE(DeleteFileA(HoldFile("RoziRaroz.exe").c_str()));

    HWND kept = WaitMessageBox(setup, false, kInstallTimeoutMs);
    ASSERT_TRUE(kept) << "the database step's message\n" << RunLog();
    UiDriver::Settle(kept);
    Shoot(kept, m_case + "_old_cluster_message");
    EXPECT_EQ(BoxMessage(kept).find(L"There is an old database cluster in the database installation path."), 0u)
        << Base::WStringToString(BoxMessage(kept));
    ASSERT_NO_FATAL_FAILURE(ConfirmCancel(setup, progress));
    EXPECT_TRUE(UiDriver::Click(kept, kBoxAction));
    EXPECT_TRUE(UiDriver::WaitForClose(kept, kPageTimeoutMs));
    HWND stop = WaitMessageBox(setup, false, kInstallTimeoutMs);
    ASSERT_TRUE(stop) << "the stop message\n" << RunLog();
    UiDriver::Settle(stop);
    EXPECT_EQ(BoxMessage(stop), L"The installation has been cancelled.");
    EXPECT_TRUE(UiDriver::Click(stop, kBoxAction));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1603) << RunLog();

    const std::string log = RunLog();
    for (const auto& file : files)
        EXPECT_EQ(ReadFile(data + "\\" + file.first), file.second) << file.first << "\n" << log;
    // The record said where they went before they moved, and that they came back.
    const std::string parkedAt = SetUp::ParentFolder(m_installRoot) + "\\PGData";
    const std::string record = SetUp::ReadRunRecordFile(Base::CFileUtils::GetPublicDir() + m_brand + "\\RunRecord-" +
                                                        Guid() + ".txt");
    EXPECT_NE(record.find("parked " + data + "|" + parkedAt + "\n"), std::string::npos) << record;
    EXPECT_NE(record.find("unparked " + data + "\n"), std::string::npos) << record;
    EXPECT_TRUE(SetUp::ReadRunRecord(record).StillParked().empty()) << record;
    EXPECT_FALSE(Exists(parkedAt)) << parkedAt;
    // Back before the clean-up deleted anything.
    const size_t back = log.find("the kept database data are back at " + data);
    ASSERT_NE(back, std::string::npos) << log;
    EXPECT_LT(log.find("the database data to keep " + data + " wait at " + parkedAt), back) << log;
    EXPECT_EQ(log.rfind("the roll-back deletes the folder", back), std::string::npos) << log;
    // Nothing else of the run is left: the root holds the kept data only.
    std::vector<std::string> left;
    ListFiles(m_installRoot, "", left);
    const std::string inData = data.substr(m_installRoot.size() + 1) + "\\";
    for (const std::string& file : left)
        EXPECT_EQ(file.rfind(inData, 0), 0u) << file << " was left\n" << log;
    EXPECT_EQ(WhatIsLeft(), " the product's folder;") << "the product's folder holds the kept data only\n" << log;
    Note(m_case + ": an old cluster in the data path kept through the cancelled installation's roll-back: parked at " +
         parkedAt + ", back at " + data + " byte for byte, nothing else left, exit 1603");
}

} // namespace
