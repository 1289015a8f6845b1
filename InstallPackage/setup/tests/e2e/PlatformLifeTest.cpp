// The full platform's whole life on one machine, as a user meets it: installed through the wizard's
// pages, the package run again for a repair, a modify that adds the client part and one that removes
// it, an earlier release upgraded through the upgrade page, and the removal through the uninstaller as
// Windows' list of programs starts it, keeping the database; and a second machine's first installation
// cancelled half way. Each step prints the pages passed, the exit code, the services, the files, the
// uninstall entry before and after, and the names of its screenshots (scripts/run-main.sh --full).
#include "E2eSupport.h"

#include <string>
#include <vector>

#include "MaintenanceIds.h"
#include "UpgradeIds.h"
#include "base/ServerManager.h"
#include "components/ComponentTable.h"

using namespace e2e;

namespace {

// Joins with ", ", so "a" and "b" give "a, b". An empty list gives "none", which keeps a report
// line readable when a step passed no page or took no screenshot.
std::string Joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text.empty() ? "none" : text;
}

// Turns a test into numbered steps. Begin takes the state before the step, the helpers drive the
// setup's windows and note pages and screenshots as they go, and End checks the exit code and
// prints the report. A check belonging to a step has to stand between Begin and End to count in
// that step's verdict.
class PlatformLifeE2e : public FullE2e {
protected:
    std::string Guid() const { return SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull); }
    std::string Version() const { return SetUp::CConfigXmlHandler::GetInstance()->GetVersion(); }
    std::string ClientFolder() const { return m_installRoot + "\\Client"; }
    // A path inside the servers' own folder, so the data outlive a removal only if that folder is
    // not simply deleted whole.
    std::string Data() const { return m_installRoot + "\\VRX Servers\\PGData\\base\\1\\rows.dat"; }

    // The product's uninstall entry, which Windows' list of programs shows (read from the registry: the
    // list's own program, run before any window of the machine has opened, starts the desktop process,
    // which keeps the output pipe of its reader open).
    std::string Entry() const
    {
        // The key is opened only to learn whether the entry exists, and closed at once; the values
        // are read through the registry helpers below. If it cannot be opened the result is
        // exactly "none", a word both tests compare against, so it must not be changed here alone.
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kWowUninstall + Guid()).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
            ERROR_SUCCESS)
            return "none";
        RegCloseKey(key);
        const std::string version = RegisteredVersion(SetUp::kProductFull);
        SetUp::CRegeditInfo registry;
        return Guid() + " \"" + registry.ReadUninstallValue("DisplayName", SetUp::kProductFull, HKEY_LOCAL_MACHINE) +
               "\" version " + version + " in [" + registry.GetInstallLocationHKLM(SetUp::kProductFull) +
               "], uninstall command " + registry.ReadUninstallValue("UninstallString", SetUp::kProductFull, HKEY_LOCAL_MACHINE);
    }

    // One line for the report, for example "3 of the platform's 4 services registered, 2 running
    // (not running: SYS)". It only describes and fails nothing; the tests check the services
    // themselves.
    std::string Services() const
    {
        const std::vector<std::string> services = PlatformServerServices();
        int registered = 0, running = 0;
        std::string stopped;
        for (const std::string& service : services) {
            const bool exists = Base::CServerManager::GetInstance()->isServiceExist(service);
            // Running is asked only of a service that exists, so one that is not registered lowers
            // the first count and is not listed among the stopped ones.
            const bool runs = exists && Base::CServerManager::GetInstance()->isServiceRunning(service);
            registered += exists ? 1 : 0;
            running += runs ? 1 : 0;
            if (exists && !runs)
                stopped += " " + service;
        }
        return std::to_string(registered) + " of the platform's " + std::to_string(services.size()) +
               " services registered, " + std::to_string(running) + " running" +
               (stopped.empty() ? "" : " (not running:" + stopped + ")");
    }

    std::string Files() const
    {
        std::vector<std::string> files;
        ListFiles(m_installRoot, "", files);
        return std::to_string(files.size()) + " files below " + m_installRoot + "; client part " +
               (Exists(ClientFolder()) ? "there" : "not there");
    }

    // A step begins: its name, the entry before it, the run's log from here on.
    void Begin(const std::string& step)
    {
        // Everything a step gathers starts afresh here, because the steps of one test share the
        // fixture. Without the clearing, the pages of one step would appear in the next report and
        // shift the numbers in its screenshot names.
        m_step = step;
        m_pages.clear();
        m_shots.clear();
        m_entryBefore = Entry();
        // The test's results keep adding up over its steps; End subtracts this count to find the
        // failures of this step alone.
        m_failuresBefore = Failures();
        m_logStart = ReadFile(m_logFile).size();
        Note(m_case + ": --- " + step);
    }
    // The prefix of the step's screenshot names: the case and the step's text up to its first
    // space. "2 repair through the maintenance page" gives the case followed by "_2", so a step's
    // name has to begin with its number and a space.
    std::string Shots() const { return m_case + "_" + m_step.substr(0, m_step.find(' ')); }
    void Passed(const std::string& page) { m_pages.push_back(page); }
    // A screenshot of the step (run-main.sh --full keeps it as <name>.png).
    void Shot(HWND window, const std::string& name)
    {
        Shoot(window, name);
        Taken(name);
    }
    // Only notes the name for the report and takes no picture; it serves screenshots that were
    // made elsewhere, such as those of the licence and removal helpers.
    void Taken(const std::string& name) { m_shots.push_back(name + ".png"); }

    // A step ends: what it did, and whether it ended as it should.
    void End(long long code, long long wanted, const std::string& what)
    {
        // Checked before the failures are counted below, so that a wrong exit code makes the step
        // itself read as failed.
        EXPECT_EQ(code, wanted) << m_step << "\n" << RunLog();
        Note(m_case + ":   pages passed: " + Joined(m_pages));
        Note(m_case + ":   exit code: " + std::to_string(code) + " (wanted " + std::to_string(wanted) + ")");
        Note(m_case + ":   services: " + Services());
        Note(m_case + ":   files: " + Files());
        Note(m_case + ":   uninstall entry before: " + m_entryBefore);
        Note(m_case + ":   uninstall entry after:  " + Entry());
        Note(m_case + ":   screenshots: " + Joined(m_shots));
        Note(m_case + ":   " + what);
        const int failed = Failures() - m_failuresBefore;
        Note(m_case + ":   " + (failed == 0 ? std::string("ended as it should")
                                             : "FAILED: " + std::to_string(failed) + " check(s) did not hold"));
    }

    // GoogleTest records a part for a check that fails but none for an EXPECT or ASSERT that
    // holds, so the growth of this total is the number of failed checks. It needs a running test,
    // since the current test's info is null outside one.
    static int Failures()
    {
        return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    }

    // The page with the control, shot; null (and a failure) when it did not open.
    HWND Page(SetupProcess& setup, int control, const std::string& name, DWORD timeoutMs = kPageTimeoutMs)
    {
        HWND page = setup.WaitWindow(control, timeoutMs);
        if (!page) {
            ADD_FAILURE() << "the " << name << " did not open\n" << RunLog();
            return nullptr;
        }
        // The page is left to settle before the picture is taken, and the caller gets it back in
        // that state, ready for its clicks.
        UiDriver::Settle(page);
        std::string file = name;
        for (char& c : file)
            c = c == ' ' ? '_' : c;
        // The page is not yet in the list, hence the + 1: after the start, licence and progress
        // pages the list holds three, and the finish page is saved with "_4_finish_page".
        Shot(page, Shots() + "_" + std::to_string(m_pages.size() + 1) + "_" + file);
        Passed(name);
        return page;
    }

    // The progress page, then the finish page and its Complete; the run's exit code.
    long long ProgressToComplete(SetupProcess& setup)
    {
        // Used by the install, the repair, both modifies and the upgrade, which all end the same
        // way. A result of -1 means that a page did not open; as the steps want 0, End then
        // reports the wrong code as well.
        HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
        if (!progress) {
            ADD_FAILURE() << "the progress page did not open\n" << RunLog();
            return -1;
        }
        Passed("progress page");
        HWND bar = UiDriver::Control(progress, IDC_INSTALL_PROGRESS);
        // Waits for the bar to reach 20 so that the picture shows work under way. Not reaching it
        // costs only the screenshot and is no failure. The page is already in the list here, so
        // its number needs no + 1, unlike in Page.
        if (UiDriver::WaitUntil([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) >= 20; }, kInstallTimeoutMs))
            Shot(progress, Shots() + "_" + std::to_string(m_pages.size()) + "_progress_page");
        // The finish page appears only when the whole work is done, so it gets the long
        // installation timeout instead of that of a page.
        HWND finish = Page(setup, IDC_FINISH_COMPLETE, "finish page", kInstallTimeoutMs);
        if (!finish)
            return -1;
        EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
        return setup.WaitExit(kPageTimeoutMs);
    }

    // The package run again on the installed platform: its maintenance page, the action chosen (and for a
    // modify the part box clicked), Next, and the progress and finish pages; the run's exit code.
    long long Maintenance(int action, int partBox)
    {
        // Started without arguments, so the package itself has to find the installed platform and
        // show the maintenance page rather than the wizard.
        SetupProcess setup(L"", m_temp);
        EXPECT_TRUE(setup.Started());
        HWND page = Page(setup, IDC_MAINT_NEXT, "maintenance page");
        if (!page)
            return -1;
        EXPECT_TRUE(UiDriver::Click(page, action));
        // Zero means that no box is clicked, as for a repair. A click switches the box over, so
        // the same call adds the client part when it is absent and removes it when it is found
        // installed. The box must be enabled first, which is waited for after the action is
        // chosen.
        if (partBox) {
            EXPECT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::IsEnabled(page, partBox); }, kPageTimeoutMs));
            EXPECT_TRUE(UiDriver::Click(page, partBox));
        }
        UiDriver::Settle(page);
        EXPECT_TRUE(UiDriver::Click(page, IDC_MAINT_NEXT));
        return ProgressToComplete(setup);
    }

    std::string m_step, m_entryBefore;
    // Besides feeding the report, the number of pages passed so far numbers the screenshots that
    // Page and ProgressToComplete take.
    std::vector<std::string> m_pages, m_shots;
    int m_failuresBefore = 0;
};

// The steps build on one another and cannot be reordered: each works on the installation the one
// before left behind. An ASSERT therefore guards what later steps cannot do without, while an
// EXPECT lets the life go on and only marks its step as failed.
TEST_F(PlatformLifeE2e, InstallRepairModifyUpgradeAndRemoveOnOneMachine)
{
    {
        Begin("1 install through the wizard's pages (servers, without the client part)");
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND start = AcceptLicence(setup);
        ASSERT_TRUE(start);
        Passed("start page");
        Passed("licence page");
        // The licence helper has already gone through these two pages, so their screenshots are
        // only listed here.
        Taken(m_case + "_1_start_page");
        Taken(m_case + "_2_licence_page");
        EXPECT_TRUE(UiDriver::Click(start, IDC_START_CLIENT)); // the client part is added by a modify later
        UiDriver::Settle(start);
        EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
        const long long code = ProgressToComplete(setup);
        EXPECT_EQ(MissingServices(), "") << RunLog();
        EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), Version());
        EXPECT_FALSE(Exists(ClientFolder()));
        End(code, 0, "installed version " + Version() + " into " + m_installRoot);
        // Stands after End so that the report of a failed installation is still printed before the
        // test stops; without an installed platform the later steps would mean nothing.
        ASSERT_EQ(code, 0);
    }
    {
        Begin("2 repair through the maintenance page");
        // What the repair is to bring back: a file of a component and its service.
        const std::string file = m_installRoot + "\\VRX Servers\\QuavServer\\standin.txt";
        const std::string service = SetUp::Row(SetUp::kComponentQuavServer).services.front();
        // Both deletions are checked, for a repair that found the file and the service still in
        // place would prove nothing.
        EXPECT_TRUE(DeleteFileA(file.c_str())) << file;
        EXPECT_TRUE(RemoveService(service)) << service;
        Note(m_case + ":   deleted before the repair: " + file + " and the service \"" + service + "\"");
        const long long code = Maintenance(IDC_MAINT_REPAIR, 0);
        EXPECT_NE(RunLog().find("repair started"), std::string::npos) << RunLog();
        EXPECT_TRUE(Exists(file));
        EXPECT_EQ(MissingServices(), "") << RunLog();
        End(code, 0, std::string("after the repair the file is ") + (Exists(file) ? "back" : "MISSING") +
                         ", the service " + (Base::CServerManager::GetInstance()->isServiceExist(service) ? "back" : "MISSING"));
    }
    {
        Begin("3 modify that adds the client part");
        const long long code = Maintenance(IDC_MAINT_MODIFY, IDC_MAINT_CLIENT);
        EXPECT_NE(RunLog().find("modify started with 2 part(s)"), std::string::npos) << RunLog();
        EXPECT_TRUE(Exists(ClientFolder()));
        EXPECT_EQ(MissingServices(), "") << RunLog();
        End(code, 0, "the client part added into " + ClientFolder());
    }
    // The client's own setup registers the client, by which the next run finds the part installed; the
    // test package's stand-in of that setup registers nothing.
    const std::string clientKey = kWowUninstall + SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductClient);
    // Needed by the next step: its click on the client box means a removal only if the setup finds
    // the part installed.
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, clientKey, KEY_WOW64_64KEY, "InstallLocation", ClientFolder()));
    {
        Begin("4 modify that removes the client part");
        const long long code = Maintenance(IDC_MAINT_MODIFY, IDC_MAINT_CLIENT);
        EXPECT_NE(RunLog().find("modify: 0 part(s) added, 1 removed"), std::string::npos) << RunLog();
        EXPECT_FALSE(Exists(ClientFolder()));
        EXPECT_EQ(MissingServices(), "") << RunLog();
        // The check above is about registration; this one shows that removing the client also left
        // a server running.
        EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceRunning("SYS"));
        End(code, 0, "the client part removed; the platform's servers stay");
    }
    // Likewise its own removal takes its registration.
    DeleteRegTree(HKEY_LOCAL_MACHINE, clientKey, KEY_WOW64_64KEY);
    {
        Begin("5 earlier release upgraded through the upgrade page");
        ASSERT_TRUE(SetInstalledReleaseBack(SetUp::kProductFull, kEarlierRelease));
        // Read again because Begin took the entry before the version was set back; the report
        // would otherwise show the current version as the one upgraded from.
        m_entryBefore = Entry();
        Note(m_case + ":   the installation set back to the earlier release " + std::string(kEarlierRelease));
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND page = Page(setup, IDC_UPGRADE_NOW, "upgrade page");
        ASSERT_TRUE(page);
        EXPECT_EQ(UiDriver::Text(page, IDC_UPGRADE_VERSIONS),
                  L"Upgrade from version " + Base::StringToWString(kEarlierRelease) + L" to version " +
                      Base::StringToWString(Version()));
        EXPECT_TRUE(UiDriver::Click(page, IDC_UPGRADE_NOW));
        const long long code = ProgressToComplete(setup);
        // Read once after the run has ended, so that the checks below look at the same text.
        const std::string log = RunLog();
        EXPECT_NE(log.find("start wait DBUpgrade check."), std::string::npos) << log;
        EXPECT_EQ(log.find("finished with failures"), std::string::npos) << log;
        EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), Version()) << log;
        EXPECT_EQ(MissingServices(), "") << log;
        End(code, 0, "upgraded from " + std::string(kEarlierRelease) + " to " + RegisteredVersion(SetUp::kProductFull));
    }
    {
        Begin("6 removal through the uninstaller as Windows' list of programs starts it, keeping the database");
        // A known content is written so that the check after the removal can compare the text, not
        // merely find that some file is there.
        WriteFile(Data(), "the user's rows");
        const std::string guid = Guid();
        SetupProcess list(SetupProcess::OtherProgram{L"uninstaller.exe --remove " + Base::StringToWString(guid), L""},
                          m_temp);
        ASSERT_TRUE(list.Started());
        Note(m_case + ":   started: wine uninstaller --remove " + guid);
        std::vector<RunningProgram> copies;
        // The program started from the list hands over to a copy of the uninstaller running from
        // the temporary folder, and that copy shows the pages. The condition stores what it finds
        // in copies, so the list is not empty once the wait succeeds and front() can be used
        // below.
        ASSERT_TRUE(UiDriver::WaitUntil([&] { return !(copies = UninstallerCopiesIn(m_temp, guid)).empty(); },
                                        kPageTimeoutMs))
            << "the uninstaller's copy did not start\n" << RunLog();
        RemovalAnswers answers;
        answers.keepData = KeepDataAnswer::kYes;
        answers.shots = Shots();
        RemovalSeen seen;
        // The exit code judged by End is that of the copy, which does the removal. Of the program
        // started first it is only required that it ends, whatever non-negative code it returns.
        const long long code = DriveRemoval(copies.front().pid, answers, seen);
        EXPECT_GE(list.WaitExit(kPageTimeoutMs), 0) << "the uninstaller Windows started did not end";
        for (const std::string& page : seen.pages) {
            // The removal's "finish" is renamed to keep it apart from the setup's finish page: it
            // is reported as "uninstall finish page" and its picture ends in
            // "_6_uninstall_finish_page.png". The page "uninstall" simply becomes "uninstall
            // page".
            const std::string name = page == "finish" ? "uninstall finish page" : page + " page";
            Passed(name);
            Taken(Shots() + "_" + (page == "finish" ? "uninstall_finish" : page) + "_page");
        }
        for (size_t i = 0; i < seen.questions.size(); ++i)
            Taken(Shots() + "_question_" + std::to_string(i));
        for (size_t i = 0; i < seen.messages.size(); ++i)
            Taken(Shots() + "_message_" + std::to_string(i));
        EXPECT_EQ(seen.pages, (std::vector<std::string>{"uninstall", "finish"})) << RunLog();
        EXPECT_EQ(seen.questions.size(), 2u) << "the removal's question and the keep-data question";
        for (const std::wstring& question : seen.questions) {
            std::string text = Base::WStringToString(question);
            // Puts a question of several lines on one line of the report: "a", a line break and
            // "b" become "a / b". The search can go on from the same place because the inserted
            // text holds no line break.
            for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
                text.replace(at, 1, " / ");
            Note(m_case + ":   asked: \"" + text + "\" (answered Yes)");
        }
        EXPECT_EQ(Entry(), "none");
        EXPECT_EQ(RegisteredVersion(SetUp::kProductFull), "");
        for (const std::string& service : PlatformServerServices())
            EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service;
        EXPECT_EQ(ReadFile(Data()), "the user's rows") << "the database's data are kept\n" << RunLog();
        End(code, 0, std::string("the product removed; the database's data ") +
                         (ReadFile(Data()) == "the user's rows" ? "kept at " + Data() : "NOT KEPT"));
    }
}

// The cancel has to fall while a service is being registered, so a hold file stops the script at a
// known place. The order matters: hold, start, wait for the script, cancel, see the wait box,
// release the hold, read the stop message, and only then look for remains.
TEST_F(PlatformLifeE2e, SecondMachinesInstallationCancelledHalfWay)
{
    Begin("7 a second machine's first installation cancelled half way");
    // The stand-in of the system service's register script holds while this file lies in its record folder.
    const std::string hold = StandinRecordFolder() + "\\SYS.hold";
    // Written before the setup starts, so that the script cannot run past the point where it is to
    // be held.
    WriteFile(hold, "");
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    ASSERT_TRUE(AcceptAndInstall(setup));
    Passed("start page");
    Passed("licence page");
    Taken(m_case + "_1_start_page");
    Taken(m_case + "_2_licence_page");
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open\n" << RunLog();
    // Looks for SYS as a whole folder name in the recorded script calls; the backslashes on both
    // sides keep a longer name that merely contains SYS from matching.
    const auto sysScriptRuns = [] {
        for (const std::string& line : Records("installer.bat"))
            if (line.find("\\SYS\\") != std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(UiDriver::WaitUntil(sysScriptRuns, kInstallTimeoutMs)) << RunLog();
    // Read before the cancel is clicked, so the report tells how far the installation had come.
    const LRESULT position = SendMessageW(UiDriver::Control(progress, IDC_INSTALL_PROGRESS), PBM_GETPOS, 0, 0);
    Passed("progress page (cancelled at " + std::to_string(position) + " %)");
    Shot(progress, Shots() + "_3_progress_page");
    // Shows that there was something to roll back. If nothing had been installed yet, finding
    // nothing left at the end would prove nothing.
    const bool installing = Exists(m_installRoot + "\\VRX Servers");
    EXPECT_TRUE(installing) << "the installation began";

    EXPECT_TRUE(UiDriver::Click(progress, IDC_PAGE_CLOSE));
    UiDriver::WindowQuery query;
    query.processId = setup.Pid();
    query.childId = IDOK;
    // The progress page belongs to the same process, so it is excluded to keep it from being taken
    // for the question.
    query.exclude = progress;
    HWND question = UiDriver::WaitForWindow(query, kPageTimeoutMs);
    ASSERT_TRUE(question) << "the cancel question";
    UiDriver::Settle(question);
    Shot(question, Shots() + "_4_cancel_question");
    Passed("cancel question (OK)");
    EXPECT_TRUE(UiDriver::Click(question, IDOK));
    // The wait box while the component groups finish the units they are in; the hold then ends.
    HWND wait = nullptr;
    UiDriver::WindowQuery boxes;
    boxes.processId = setup.Pid();
    boxes.childId = kBoxWaitLine;
    // The wait box and the stop message both have the wait line's control and are told apart by
    // their cancel button: box(true) takes a visible window where it is hidden, box(false) one
    // where it is shown. The result is null when the time runs out. The stop message gets the
    // longer time, since the work in hand and the roll-back come before it.
    const auto box = [&](bool waitBox) {
        HWND found = nullptr;
        UiDriver::WaitUntil(
            [&] {
                for (HWND window : UiDriver::FindWindows(boxes))
                    if (IsWindowVisible(window) && UiDriver::IsVisible(window, IDCANCEL) != waitBox)
                        found = window;
                return found != nullptr;
            },
            waitBox ? kPageTimeoutMs : kInstallTimeoutMs);
        return found;
    };
    wait = box(true);
    EXPECT_TRUE(wait) << "the wait box\n" << RunLog();
    if (wait) {
        UiDriver::Settle(wait);
        Shot(wait, Shots() + "_5_wait_box");
        Passed("wait box");
    }
    // Released only after the wait box has been looked for, because the box may be gone soon after
    // the script goes on. It is released even when the box was not seen, so that the setup can
    // still come to its end.
    EXPECT_TRUE(DeleteFileA(hold.c_str()));
    HWND stop = box(false);
    ASSERT_TRUE(stop) << "the stop message\n" << RunLog();
    UiDriver::Settle(stop);
    Shot(stop, Shots() + "_6_stop_message");
    EXPECT_EQ(BoxMessage(stop), L"The installation has been cancelled.");
    Passed("stop message");
    EXPECT_TRUE(UiDriver::Click(stop, kBoxAction));
    const long long code = setup.WaitExit(kPageTimeoutMs);

    const std::string log = RunLog();
    EXPECT_NE(log.find("the roll-back of the installation into"), std::string::npos) << log;
    // Remains are gathered instead of checked one by one, so that a single failure names them
    // together, for example " service SYS; the uninstall entry;". An empty text means that the
    // services, the entry, the product's folder and the public data folder are gone.
    std::string left;
    for (const std::string& service : PlatformServerServices())
        if (Base::CServerManager::GetInstance()->isServiceExist(service))
            left += " service " + service + ";";
    if (Entry() != "none")
        left += " the uninstall entry;";
    if (Exists(m_installRoot + "\\VRX Servers"))
        left += " the product's folder;";
    if (Exists(Base::CFileUtils::GetPublicDir() + m_brand + "\\" + Guid()))
        left += " the public data folder;";
    EXPECT_EQ(left, "") << log;
    // A cancelled installation is also expected to end with exit code 0, so the code alone does
    // not tell it from a finished one; the stop message, the log and the search for remains do.
    End(code, 0, "rolled back: " + (left.empty() ? std::string("nothing of the installation is left") : "left:" + left));
}

} // namespace
