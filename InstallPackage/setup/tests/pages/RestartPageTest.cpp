// The restart page: each mode's texts with restart now chosen, the two choices acting as one pair of
// radio buttons, Esc and Enter ignored, and restart later ending the run (in a program of its own, as
// setup.exe runs the page: the temporary folder removed, the log line, the exit code). Restart now is
// driven end to end (the open-API road), where the machine the command reaches is a throw-away one.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "PagesTest.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/ConfigXmlHandler.h"
#include "pages/RestartDlg.h"
#include "res/pages/RestartIds.h"

namespace {

// Language type 1 counts as Chinese, and whatever else the handler returns counts as English.
bool Chinese()
{
    return SetUp::CConfigXmlHandler::GetInstance()->GetLanguageType(true) == 1;
}

// Widened because the page's texts are read back as wide strings and compared with this one.
std::wstring DisplayName()
{
    return Base::StringToWString(SetUp::CConfigXmlHandler::GetInstance()->GetDisplayName());
}

// A text of the page in the run's language.
struct Said {
    const wchar_t* english;
    const wchar_t* chinese;
    // The language is looked up at each call, not when the constants below are built: those are
    // initialised before main runs and hold nothing but pointers to literals.
    std::wstring Text() const { return Chinese() ? chinese : english; }
};

const Said kRestartNow{L"Yes, restart the computer now.", L"\u662f\uff0c\u7acb\u5373\u91cd\u65b0\u542f\u52a8\u7535\u8111\u3002"};
const Said kRestartLater{L"No, I will restart the computer later.",
                         L"\u5426\uff0c\u7a0d\u540e\u91cd\u65b0\u542f\u52a8\u7535\u8111\u3002"};
const Said kNote{L"Click Complete to exit the wizard.", L"\u5355\u51fb\u201c\u5b8c\u6210\u201d\u9000\u51fa\u5411\u5bfc\u3002"};
const Said kComplete{L"Complete", L"\u5b8c\u6210"};
const Said kFinishedWithErrors{L"Installation finished with errors.",
                               L"\u5b89\u88c5\u5df2\u7ed3\u675f\uff0c\u4f46\u6709\u9519\u8bef\u3002"};

// What the page says in a mode; the result names the product (its display name after the text in
// English, before it in Chinese).
struct ModeTexts {
    int mode;
    const wchar_t* shot;
    Said heading;
    // Appended straight to DisplayName(), so the space that opens each text is what separates it
    // from the name.
    Said resultAfterName;
    Said advice;
};

// The test walks this table, so a further row is tested without new code. Texts are compared
// exactly: the space that ends the install heading counts, and the uninstall heading has none.
const ModeTexts kModes[] = {
    {CRestartDialog::kAfterInstall, L"restart_page_after_install",
     {L"Installation completed ", L"\u5b89\u88c5\u5b8c\u6210 "},
     {L" is installed successfully.", L" \u5b89\u88c5\u6210\u529f\u3002"},
     {L"You must restart the computer for the changes to take effect.",
      L"\u5fc5\u987b\u91cd\u65b0\u542f\u52a8\u7535\u8111\u624d\u80fd\u4f7f\u66f4\u6539\u751f\u6548\u3002"}},
    {CRestartDialog::kAfterUninstall, L"restart_page_after_uninstall",
     {L"Uninstallation completed", L"\u5378\u8f7d\u5b8c\u6210"},
     {L" is uninstalled successfully.", L" \u5378\u8f7d\u6210\u529f\u3002"},
     {L"Some files will be removed after the computer restarts.",
      L"\u90e8\u5206\u6587\u4ef6\u5c06\u5728\u7535\u8111\u91cd\u65b0\u542f\u52a8\u540e\u5220\u9664\u3002"}},
};

// Keeps one restart page running for the length of a scope: the constructor starts it on a second
// thread and waits for its window, the destructor ends its loop.
struct OpenRestartPage {
    // Declared before run, so it is destroyed after it. A future from std::async blocks in its
    // destructor until its thread is done, so the page outlives the thread that uses it even when
    // ResultOf gave up waiting.
    std::unique_ptr<CRestartDialog> page{new CRestartDialog(nullptr)};
    std::future<INT_PTR> run;
    DWORD thread = 0;
    HWND hwnd = nullptr;

    explicit OpenRestartPage(int mode)
    {
        // RunModal copies the job, which a lambda holding the unique_ptr would not allow, so the
        // lambda gets a plain pointer. The mode is set before the thread starts, because DoModal
        // runs there at once.
        CRestartDialog* p = page.get();
        p->SetMode(mode);
        run = RunModal([p] { return p->DoModal(); }, &thread);
        // Stays null when no page shows up in time, so each test asserts it before touching a
        // control.
        hwnd = WaitForPage(IDC_RESTART_LATER, nullptr, kWindowOpenTimeoutMs);
    }
    ~OpenRestartPage()
    {
        // The page has no way out but Complete, which would end this program.
        if (run.valid()) {
            // Posted to the thread and not to the window, so it also works when hwnd is null.
            // ResultOf then gives the loop time to end; its result does not matter here.
            PostThreadMessageW(thread, WM_QUIT, 0, 0);
            ResultOf(run);
        }
    }
    int Checked(int id) const
    {
        // The button belongs to the page's thread: SendMessageW blocks until that thread has
        // answered.
        return static_cast<int>(SendMessageW(UiDriver::Control(hwnd, id), BM_GETCHECK, 0, 0));
    }
};

// The tooltips the page made (owned by it).
std::vector<HWND> ToolTipsOf(HWND page)
{
    // Tooltips are top-level windows, so they are searched on the desktop, each search going on
    // after the window found last. Hidden ones are found too, so no tooltip has to be showing; the
    // owner tells this page's from others.
    std::vector<HWND> tips;
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, L"tooltips_class32", nullptr)) != nullptr) {
        if (GetWindow(window, GW_OWNER) == page)
            tips.push_back(window);
    }
    return tips;
}

// The whole log file ("" while there is none).
std::string ReadLog(const std::string& path)
{
    std::string text;
    // Binary mode keeps the bytes as they are in the file, so the length of the text can serve as
    // a position in the log.
    FILE* file = _wfopen(Base::StringToWString(path).c_str(), L"rb");
    if (!file)
        return text;
    char buffer[4096];
    size_t got = 0;
    // A file of 5000 bytes comes as 4096, then 904, then 0, which ends the loop.
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, got);
    fclose(file);
    return text;
}

} // namespace

class RestartPage : public ::testing::Test {
protected:
    // Runs once before each test, not before each page: pages that a test opens later in a loop do
    // without it.
    void SetUp() override { ResetLastPageRect(); }
};

TEST_F(RestartPage, EachModeTellsItsResultWithRestartNowChosen)
{
    for (const ModeTexts& m : kModes) {
        // Lives for one pass of the loop, so this page is ended before the next one opens.
        // WaitForPage looks for the same child id each time and could otherwise find the earlier
        // page.
        OpenRestartPage restart(m.mode);
        ASSERT_TRUE(restart.hwnd) << m.mode;
        const HWND page = restart.hwnd;
        const RECT window = UiDriver::WindowRect(page);
        EXPECT_EQ(720, window.right - window.left);
        EXPECT_EQ(456, window.bottom - window.top);
        EXPECT_TRUE(HasRect(page, IDC_RESTART_HEADING, 130, 103, 500, 21));
        EXPECT_TRUE(HasRect(page, IDC_RESTART_RESULT, 130, 154, 500, 20));
        EXPECT_TRUE(HasRect(page, IDC_RESTART_ADVICE, 130, 174, 500, 20));
        // Button and label share a middle line: 214 + 24 / 2 = 226 and 216 + 20 / 2 = 226. The
        // label starts 4 after the button's right edge, 130 + 24 + 4 = 158. The later pair repeats
        // this 44 lower.
        EXPECT_TRUE(HasRect(page, IDC_RESTART_NOW, 130, 214, 24, 24));
        EXPECT_TRUE(HasRect(page, IDC_RESTART_NOW_LABEL, 158, 216, 430, 20));
        EXPECT_TRUE(HasRect(page, IDC_RESTART_LATER, 130, 258, 24, 24));
        EXPECT_TRUE(HasRect(page, IDC_RESTART_LATER_LABEL, 158, 260, 430, 20));
        EXPECT_TRUE(HasRect(page, IDC_RESTART_NOTE, 130, 302, 500, 20));
        // The button ends at 596 + 96 = 692 and 396 + 32 = 428, which leaves 28 to the right and
        // to the bottom of a 720 by 456 page.
        EXPECT_TRUE(HasRect(page, IDC_RESTART_COMPLETE, 596, 396, 96, 32));
        EXPECT_FALSE(UiDriver::IsVisible(page, IDC_RESTART_PICTURE));
        EXPECT_TRUE(UiDriver::IsEnabled(page, IDC_RESTART_COMPLETE));

        EXPECT_EQ(m.heading.Text(), UiDriver::Text(page, IDC_RESTART_HEADING)) << m.mode;
        EXPECT_EQ(DisplayName() + m.resultAfterName.Text(), UiDriver::Text(page, IDC_RESTART_RESULT)) << m.mode;
        EXPECT_EQ(m.advice.Text(), UiDriver::Text(page, IDC_RESTART_ADVICE)) << m.mode;
        EXPECT_EQ(kRestartNow.Text(), UiDriver::Text(page, IDC_RESTART_NOW_LABEL));
        EXPECT_EQ(kRestartLater.Text(), UiDriver::Text(page, IDC_RESTART_LATER_LABEL));
        EXPECT_EQ(kNote.Text(), UiDriver::Text(page, IDC_RESTART_NOTE));
        EXPECT_EQ(kComplete.Text(), UiDriver::Text(page, IDC_RESTART_COMPLETE));

        EXPECT_EQ(BST_CHECKED, restart.Checked(IDC_RESTART_NOW));
        EXPECT_EQ(BST_UNCHECKED, restart.Checked(IDC_RESTART_LATER));
        // Each of the five labels under the heading shows its whole text in a tooltip of its own.
        EXPECT_EQ(5u, ToolTipsOf(page).size());
        // Without SS_NOTIFY a static lets the mouse through to its parent, so a tooltip tied to
        // the label would not come up.
        for (int id : {IDC_RESTART_RESULT, IDC_RESTART_ADVICE, IDC_RESTART_NOW_LABEL, IDC_RESTART_LATER_LABEL,
                       IDC_RESTART_NOTE})
            EXPECT_TRUE(GetWindowLongPtrW(UiDriver::Control(page, id), GWL_STYLE) & SS_NOTIFY) << id;
        Screenshot(page, m.shot);
    }
}

TEST_F(RestartPage, TheTwoChoicesActAsOnePairOfRadioButtons)
{
    // The clicks are made in order on a new page, which starts with restart now checked. "later
    // then now" thus goes from now to later and back to now.
    struct Case {
        const char* name;
        std::vector<int> clicks;
        int restartNow;
        int restartLater;
    } cases[] = {
        {"later", {IDC_RESTART_LATER}, BST_UNCHECKED, BST_CHECKED},
        {"later then now", {IDC_RESTART_LATER, IDC_RESTART_NOW}, BST_CHECKED, BST_UNCHECKED},
        // A click on the choice already made keeps it: never neither (Complete would take that for later).
        {"now again", {IDC_RESTART_NOW}, BST_CHECKED, BST_UNCHECKED},
        {"later twice", {IDC_RESTART_LATER, IDC_RESTART_LATER}, BST_UNCHECKED, BST_CHECKED},
    };
    for (const Case& c : cases) {
        OpenRestartPage restart(CRestartDialog::kAfterInstall);
        ASSERT_TRUE(restart.hwnd) << c.name;
        for (int id : c.clicks) {
            EXPECT_TRUE(UiDriver::Click(restart.hwnd, id)) << c.name;
            UiDriver::Settle(restart.hwnd);
        }
        // Both buttons are read, since a wrong pairing could leave both checked or neither.
        EXPECT_EQ(c.restartNow, restart.Checked(IDC_RESTART_NOW)) << c.name;
        EXPECT_EQ(c.restartLater, restart.Checked(IDC_RESTART_LATER)) << c.name;
        // "later twice" ends in the same state, so one picture is enough.
        if (std::string(c.name) == "later")
            Screenshot(restart.hwnd, L"restart_page_later_chosen");
    }
}

TEST_F(RestartPage, EscapeAndEnterDoNotLeaveThePage)
{
    OpenRestartPage restart(CRestartDialog::kAfterInstall);
    ASSERT_TRUE(restart.hwnd);
    // By default a dialog turns these keys into IDCANCEL and IDOK, and either would close it.
    UiDriver::PressKey(UiDriver::Control(restart.hwnd, IDC_RESTART_NOW), VK_ESCAPE);
    UiDriver::PressKey(UiDriver::Control(restart.hwnd, IDC_RESTART_NOW), VK_RETURN);
    UiDriver::Settle(restart.hwnd);
    // A wait of zero only asks for the state: timeout means that DoModal has not returned.
    EXPECT_EQ(std::future_status::timeout, restart.run.wait_for(std::chrono::seconds(0)));
    EXPECT_TRUE(IsWindowVisible(restart.hwnd));
    EXPECT_EQ(BST_CHECKED, restart.Checked(IDC_RESTART_NOW));
}

// Restart later in a program of its own (--open-restart-page), with a temporary folder of its own.
TEST_F(RestartPage, RestartLaterRemovesTheTemporaryFolderAndEndsTheRun)
{
    struct Case {
        const char* name;
        int mode;
        bool installFailed; // a component failed in the installation before the page
        DWORD exitCode;
    } cases[] = {
        {"after install", CRestartDialog::kAfterInstall, false, 0},
        {"after uninstall", CRestartDialog::kAfterUninstall, false, 0},
        // An installation with failures neither claims success nor ends with 0.
        {"after install with a failed component", CRestartDialog::kAfterInstall, true, 1603},
    };
    wchar_t self[MAX_PATH] = {};
    // The child is this same test program, started with another argument.
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The spaces are carried into the log folder and each temporary folder, so these paths must
    // survive quoting and the environment block.
    const std::string root = "C:\\restart page test";
    const std::string logFolder = root + "\\log";
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.wYear, now.wMonth, now.wDay);
    const std::string logFile = logFolder + "\\log_" + date + ".log";
    for (const Case& c : cases) {
        const std::string temp = root + "\\" + c.name;
        const std::string tempFolder = temp + "\\InstallationTempFile";
        Base::CFileUtils::CreateMultiDir(tempFolder);
        {
            // The marker makes the folder non-empty, so removing it has to deal with contents. It
            // is closed before the child starts, as an open handle could block the deletion.
            FILE* marker = _wfopen(Base::StringToWString(tempFolder + "\\left.txt").c_str(), L"w");
            ASSERT_TRUE(marker);
            fclose(marker);
        }
        std::wstring environment;
        // An environment block is a run of NAME=value strings, each closed by a NUL. The two new
        // entries come first, and the loop below leaves out the inherited TEMP and TMP so that
        // neither name occurs twice.
        for (const std::wstring& entry : {L"TEMP=" + Base::StringToWString(temp), L"TMP=" + Base::StringToWString(temp)})
            environment += entry + L'\0';
        wchar_t* strings = GetEnvironmentStringsW();
        for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
            // Variable names ignore case on Windows. The "=" is part of the comparison, so a name
            // such as TEMPDIR is kept.
            if (_wcsnicmp(entry, L"TEMP=", 5) != 0 && _wcsnicmp(entry, L"TMP=", 4) != 0)
                environment += std::wstring(entry) + L'\0';
        }
        FreeEnvironmentStringsW(strings);
        // The empty string that ends the whole block.
        environment += L'\0';
        // Earlier cases and runs write to the same day's log, so its length now marks where this
        // case's lines begin.
        const size_t logBefore = ReadLog(logFile).size();

        std::wstring command = L"\"" + std::wstring(self) + L"\" --open-restart-page " + std::to_wstring(c.mode) +
                               L" \"" + Base::StringToWString(logFolder) + L"\"" +
                               (c.installFailed ? L" --install-failed" : L"");
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        // CreateProcessW may write into the command line, so it gets the string's own buffer.
        // Without CREATE_UNICODE_ENVIRONMENT the block would be read as ANSI text.
        ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                                   &environment[0], nullptr, &startup, &process))
            << c.name;
        UiDriver::WindowQuery query;
        // The page belongs to the child, so the search is tied to the child's process id.
        query.processId = process.dwProcessId;
        query.className = L"#32770";
        query.childId = IDC_RESTART_LATER;
        HWND page = UiDriver::WaitForWindow(query, kWindowOpenTimeoutMs);
        // Not an ASSERT: the child must still be waited for, ended if need be, and its handles
        // closed. With no page nothing is clicked, and the wait below runs out.
        EXPECT_TRUE(page) << c.name;
        if (page) {
            UiDriver::Settle(page);
            if (c.installFailed)
                EXPECT_EQ(kFinishedWithErrors.Text(), UiDriver::Text(page, IDC_RESTART_RESULT));
            EXPECT_TRUE(UiDriver::Click(page, IDC_RESTART_LATER)) << c.name;
            UiDriver::Settle(page);
            EXPECT_TRUE(UiDriver::Click(page, IDC_RESTART_COMPLETE)) << c.name;
        }
        const bool ended = WaitForSingleObject(process.hProcess, kWindowOpenTimeoutMs) == WAIT_OBJECT_0;
        EXPECT_TRUE(ended) << c.name;
        if (!ended)
            TerminateProcess(process.hProcess, 99);
        // No case expects 99, so a code that could not be read fails the check. So does 3, which
        // the child's main returns when RunPage comes back.
        DWORD code = 99;
        GetExitCodeProcess(process.hProcess, &code);
        EXPECT_EQ(c.exitCode, code) << c.name;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        EXPECT_FALSE(Base::CFileUtils::IsFileExist(tempFolder)) << c.name << ": the temporary folder is removed\n" << ReadLog(logFile);
        std::string log = ReadLog(logFile);
        // Keeps what this case added: with 1200 bytes before and 1500 now, the last 300. The min
        // covers a log that has become shorter, where substr would throw.
        log = log.substr(std::min(logBefore, log.size()));
        EXPECT_NE(std::string::npos, log.find("RestartDlg Init")) << c.name;
        EXPECT_NE(std::string::npos, log.find("restart later.")) << c.name << "\n" << log;
        // The full path shows that the child took its temporary folder from the environment it was
        // given.
        EXPECT_NE(std::string::npos, log.find("delete folder: " + tempFolder)) << c.name << "\n" << log;
        EXPECT_EQ(std::string::npos, log.find("shutdown -r")) << c.name;
    }
}
