// The web service's HTTP port taken by another program: asked through the pages (and the finish page
// opens the chosen one), refused in a silent run.
#include "E2eSupport.h"

#include <sstream>
#include <string>
#include <vector>

#include "res/ui/UiResourceIds.h"

using namespace e2e;

namespace {

// The listen lines of the installed web service's nginx.conf, trimmed, in their order.
std::vector<std::string> ListenLines(const std::string& installRoot)
{
    std::vector<std::string> lines;
    std::istringstream text(ReadFile(installRoot + "\\VRX Servers\\Web Service\\Nginx\\conf\\nginx.conf"));
    for (std::string line; std::getline(text, line);) {
        const size_t first = line.find_first_not_of(" \t");
        const size_t last = line.find_last_not_of(" \t\r");
        if (first != std::string::npos && line.compare(first, 6, "listen") == 0)
            lines.push_back(line.substr(first, last - first + 1));
    }
    return lines;
}

const char kHttpOpenCommand[] = "http\\shell\\open\\command";

// The machine's browser replaced for the test: the http protocol's "open" command runs this test
// program with "--opened <record> <address>" (see main), which appends the address to the record, so
// that no browser of the host starts. The machine's own command is put back at the end.
class BrowserStandin {
public:
    explicit BrowserStandin(const std::string& record) : m_record(record)
    {
        DeleteFileW(Base::StringToWString(record).c_str());
        wchar_t old[1024] = {};
        DWORD size = sizeof(old);
        m_hadCommand = RegGetValueW(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", nullptr,
                                    RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &m_oldType, old,
                                    &size) == ERROR_SUCCESS;
        m_oldCommand = old;
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        m_registered = SetRegString(HKEY_CLASSES_ROOT, kHttpOpenCommand, 0, "",
                                    "\"" + Base::WStringToString(self) + "\" --opened \"" + record + "\" \"%1\"");
    }
    ~BrowserStandin()
    {
        if (!m_hadCommand) {
            DeleteRegTree(HKEY_CLASSES_ROOT, kHttpOpenCommand, 0);
            return;
        }
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegSetValueExW(key, nullptr, 0, m_oldType, reinterpret_cast<const BYTE*>(m_oldCommand.c_str()),
                           static_cast<DWORD>((m_oldCommand.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
    }
    bool Registered() const { return m_registered; }
    // The addresses opened so far, waiting up to timeoutMs for the first one.
    std::vector<std::string> Opened(DWORD timeoutMs) const
    {
        UiDriver::WaitUntil([&] { return !ReadFile(m_record).empty(); }, timeoutMs);
        std::vector<std::string> addresses;
        std::istringstream text(ReadFile(m_record));
        for (std::string line; std::getline(text, line);)
            if (!line.empty())
                addresses.push_back(line);
        return addresses;
    }

private:
    std::string m_record;
    bool m_registered = false;
    bool m_hadCommand = false;
    DWORD m_oldType = REG_SZ;
    std::wstring m_oldCommand;
};

// The web service's HTTP port taken by another program during an attended installation: the port
// question comes up while the components install, the user's 8080 goes into both HTTP listen lines of
// nginx.conf, and the finish page's web-client option (shown and checked) opens the web client on
// 8080 when Complete is clicked.
TEST_F(FullE2e, HeldWebPortIsAskedAndTheFinishPageOpensTheChosenOne)
{
    PortHolder web(80);
    ASSERT_TRUE(web.Held()) << "port 80 is taken on this machine already";
    ASSERT_TRUE(PortHolder(443).Held() && PortHolder(8080).Held())
        << "port 443 or 8080 of this test's machine is taken";
    BrowserStandin browser(m_root + "\\opened.txt");
    ASSERT_TRUE(browser.Registered());

    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    ASSERT_TRUE(AcceptAndInstall(setup));
    ASSERT_TRUE(setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs)) << "the progress page did not open";
    HWND prompt = setup.WaitWindow(IDC_PORT_EDIT, kInstallTimeoutMs, L"#32770");
    ASSERT_TRUE(prompt) << "the port question did not come up\n" << RunLog();
    UiDriver::Settle(prompt);
    Note(m_case + ": port question shown during the installation");
    Shoot(prompt, m_case + "_3_port_question");
    EXPECT_EQ(UiDriver::Text(prompt, IDC_PORT_TEXT), L"Port 80 is occupied. Please enter another port.");
    HWND edit = UiDriver::Control(prompt, IDC_PORT_EDIT);
    EXPECT_TRUE(UiDriver::Focus(edit));
    EXPECT_TRUE(UiDriver::TypeText(edit, L"8080"));
    EXPECT_TRUE(UiDriver::Click(prompt, IDOK));
    EXPECT_TRUE(UiDriver::WaitForClose(prompt, kPageTimeoutMs));

    HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
    ASSERT_TRUE(finish) << "the finish page did not open";
    UiDriver::Settle(finish);
    Shoot(finish, m_case + "_4_finish_page");
    EXPECT_EQ(UiDriver::Text(finish, -1), L"Installation completed.");
    ASSERT_TRUE(UiDriver::IsVisible(finish, IDC_FINISH_RUN_WEB)) << "the web-client option";
    EXPECT_EQ(SendMessageW(UiDriver::Control(finish, IDC_FINISH_RUN_WEB), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << RunLog();

    EXPECT_EQ(browser.Opened(kPageTimeoutMs), std::vector<std::string>{"http://127.0.0.1:8080"});
    const std::string log = RunLog();
    EXPECT_NE(log.find("the user chose port 8080"), std::string::npos) << log;
    EXPECT_NE(log.find("open the web client http://127.0.0.1:8080"), std::string::npos) << log;
    EXPECT_EQ(ListenLines(m_installRoot),
              (std::vector<std::string>{"listen       8080;", "listen       [::]:8080;", "listen       443 ssl;",
                                        "listen       [::]:443 ssl;"}));
    // The service stage gave SYS the chosen port: on a first installation its maintain copy of Setup.xml,
    // which SYS starts from.
    const std::string setupXml =
        ReadFile(m_installRoot + "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\Setup.xml");
    EXPECT_NE(setupXml.find("<Nginx>8080</Nginx>"), std::string::npos) << setupXml;
    Note(m_case + ": 8080 typed, written into nginx.conf and SYS's Setup.xml, opened by the finish page; exit code 0");
}

// The same taken port in a silent run: nobody is asked (no window of the run appears), nginx.conf keeps
// the delivered listen lines, and the run ends with the busy-port code.
TEST_F(FullE2e, HeldWebPortEndsASilentRunWith10049)
{
    PortHolder web(80);
    ASSERT_TRUE(web.Held()) << "port 80 is taken on this machine already";
    ASSERT_TRUE(PortHolder(443).Held()) << "port 443 of this test's machine is taken";
    SetupProcess setup(L"s", m_temp);
    ASSERT_TRUE(setup.Started());
    UiDriver::WindowQuery anyWindow;
    anyWindow.processId = setup.Pid();
    HWND shown = nullptr;
    UiDriver::WaitUntil([&] { return (shown = UiDriver::FindWindowOf(anyWindow)) || setup.WaitExit(0) != -1; },
                        kInstallTimeoutMs);
    EXPECT_EQ(shown, nullptr) << "a silent run showed a window: " << Base::WStringToString(UiDriver::Text(shown));
    const long long code = setup.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    EXPECT_EQ(code, 10049) << log;
    EXPECT_NE(log.find("port 80 is in use; no port prompt in an unattended run"), std::string::npos) << log;
    EXPECT_EQ(ListenLines(m_installRoot),
              (std::vector<std::string>{"listen       80;", "listen       [::]:80;", "listen       443 ssl;",
                                        "listen       [::]:443 ssl;"}));
    Note(m_case + ": exit code " + std::to_string(code) + ", nginx.conf as delivered");
}

} // namespace
