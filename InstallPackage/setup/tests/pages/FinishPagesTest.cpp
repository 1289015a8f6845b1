// The install finish page and the uninstall finish page in each way a run ends on them, each page in a
// program of its own as setup.exe runs it (with the engine's outcome of that end): the message says how
// the run ended, in the success colour or the failure colour, and every text of the page fits, in the
// run's language.
#include <string>

#include "PagesTest.h"
#include "base/StringUtils.h"
#include "config/ConfigXmlHandler.h"
#include "res/pages/InstallPageIds.h"
#include "res/pages/UninstallIds.h"

namespace {

bool Chinese()
{
    return SetUp::CConfigXmlHandler::GetInstance()->GetLanguageType(true) == 1;
}

struct FinishCase {
    const wchar_t* page; // "install" or "uninstall"
    int exitCode;        // the end the page shows
    const wchar_t* english;
    const wchar_t* chinese; // how the message begins
    bool failed;            // drawn in the failure colour
};

const FinishCase kFinishes[] = {
    {L"install", 0, L"Installation completed.", L"\u5b89\u88c5\u5b8c\u6210\u3002", false},
    // Only files in use stayed (parts a modify removed): Windows deletes them at its next restart.
    {L"install", 3010, L"Some files will be removed after the computer restarts.",
     L"\u90e8\u5206\u6587\u4ef6\u5c06\u5728\u7535\u8111\u91cd\u65b0\u542f\u52a8\u540e\u5220\u9664\u3002", false},
    {L"install", 1603, L"Installation finished with errors.",
     L"\u5b89\u88c5\u5df2\u7ed3\u675f\uff0c\u4f46\u6709\u9519\u8bef\u3002", true},
    {L"uninstall", 0, L"Uninstallation completed", L"\u5378\u8f7d\u5b8c\u6210", false},
    {L"uninstall", 1603, L"The uninstallation did not finish (code 1603). The installation log is in ",
     L"\u5378\u8f7d\u672a\u5b8c\u6210\uff08\u4ee3\u7801 1603\uff09\u3002\u5b89\u88c5\u65e5\u5fd7\u4f4d\u4e8e ", true},
};

} // namespace

TEST(FinishPages, EachEndIsToldInItsOwnWordsAndColour)
{
    // The language pack's finish page tells no component's failure (its Complete checks the unpacking).
    if (!IsFullPackage())
        GTEST_SKIP() << "the full package's pages";
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    for (const FinishCase& c : kFinishes) {
        const std::wstring name = std::wstring(c.page) + L"_finish_page_" + std::to_wstring(c.exitCode);
        SCOPED_TRACE(Base::WStringToString(name));
        std::wstring command =
            L"\"" + std::wstring(self) + L"\" --open-finish-page " + c.page + L" " + std::to_wstring(c.exitCode);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION child{};
        ASSERT_TRUE(
            CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
        UiDriver::WindowQuery query;
        query.processId = child.dwProcessId;
        query.className = L"#32770";
        query.childId = std::wstring(c.page) == L"install" ? IDC_FINISH_COMPLETE : IDC_UNINSTALL_COMPLETE;
        HWND page = UiDriver::WaitForWindow(query, kWindowOpenTimeoutMs);
        EXPECT_TRUE(page);
        if (page) {
            // The page's own process paints the message after the page: the shot waits until it shows.
            HWND shown = UiDriver::Control(page, -1);
            UiDriver::RedAndGreen colours;
            EXPECT_TRUE(UiDriver::WaitUntil(
                [&] {
                    colours = UiDriver::RedAndGreenPixels(shown);
                    return colours.red + colours.green > 0;
                },
                kTimeoutMs))
                << "the message never showed";
            Screenshot(page, name.c_str());
            const std::wstring message = UiDriver::Text(page, -1);
            EXPECT_EQ(message.find(Chinese() ? c.chinese : c.english), 0u) << Base::WStringToString(message);
            colours = UiDriver::RedAndGreenPixels(shown);
            EXPECT_GT(c.failed ? colours.red : colours.green, 0) << "drawn in its colour";
            EXPECT_EQ(c.failed ? colours.green : colours.red, 0) << "nothing in the other colour";
        }
        // Only Complete ends the page, and the program with it.
        TerminateProcess(child.hProcess, 0);
        WaitForSingleObject(child.hProcess, kTimeoutMs);
        CloseHandle(child.hProcess);
        CloseHandle(child.hThread);
    }
}
