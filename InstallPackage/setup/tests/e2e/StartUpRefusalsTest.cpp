// The start of any package's run: a second instance refused, command lines the package does not
// accept, and the product type the package reads from the configuration it carries.
#include "E2eSupport.h"

#include <cctype>
#include <string>

using namespace e2e;

namespace {

TEST_F(SetupE2e, SecondInstanceRefused)
{
    InstallSamplePlatform();
    SetupProcess first(L"", m_temp);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(first.WaitWindow(IDC_START_NEXT, kPageTimeoutMs));

    SetupProcess second(L"", m_temp);
    ASSERT_TRUE(second.Started());
    HWND box = second.WaitWindow(kBoxWaitLine, kPageTimeoutMs, L"#32770");
    ASSERT_TRUE(box);
    UiDriver::Settle(box);
    Shoot(box, m_case + "_mutex");
    EXPECT_EQ(BoxMessage(box).rfind(L"Another Vantrel Professional software is being installed.", 0), 0u)
        << Base::WStringToString(BoxMessage(box));
    EXPECT_TRUE(UiDriver::Click(box, kBoxAction));
    EXPECT_EQ(second.WaitExit(kPageTimeoutMs), 1618);

    // A run with a command line is not stopped by the mutex: it ends on its own refusal.
    SetupProcess third(L"s", m_temp);
    ASSERT_TRUE(third.Started());
    EXPECT_EQ(third.WaitExit(kPageTimeoutMs), 1639);
    EXPECT_NE(RunLog().find("Don't support slient install"), std::string::npos);
}

TEST_F(SetupE2e, CommandLineRefused)
{
    InstallSamplePlatform();
    struct Case {
        const wchar_t* arguments;
        const char* logLine;
    };
    const Case cases[] = {
        {L"s", "Don't support slient install"},
        {L"/s", "Slient install param error! current param is [/s]"},
        {L"S", "Slient install param error! current param is [S]"},
        {L"/q", "Slient install param error! current param is [/q]"},
    };
    for (const Case& c : cases) {
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(c.arguments, m_temp);
        ASSERT_TRUE(setup.Started());
        // No box may wait for a user: the run ends by itself.
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1639) << c.logLine;
        EXPECT_NE(RunLog().find(c.logLine), std::string::npos) << c.logLine;
        EXPECT_EQ(RunLog().find("install language begin"), std::string::npos);
    }
    EXPECT_TRUE(m_http->Requests().empty());
}

TEST_F(SetupE2e, PackageReadsItsProductType)
{
    // A run with a command line has no user: the program reads the configuration it carries, logs what
    // it is and ends on its first decision by itself, without a window.
    SetupProcess setup(L"/q", m_temp);
    ASSERT_TRUE(setup.Started());
    const long long code = setup.WaitExit(kPageTimeoutMs);
    EXPECT_NE(code, -1) << "the run did not end by itself";
    EXPECT_NE(code, 0) << "an unattended run that asks for nothing cannot succeed";
    const std::string line =
        "## product type: " + std::to_string(SetUp::CConfigXmlHandler::GetInstance()->GetProductType());
    const std::string log = RunLog();
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    const size_t after = at + line.size();
    EXPECT_TRUE(after == log.size() || !std::isdigit(static_cast<unsigned char>(log[after]))) << log.substr(at, 40);
    Note(m_case + ": " + line + ", exit code " + std::to_string(code));
}

} // namespace
