// The language pack's road through its pages: the translations copied into the installed platform,
// its web service asked to refresh, the 7-Zip errors reported, and a machine without a platform
// refused.
#include "E2eSupport.h"

#include <string>
#include <vector>

using namespace e2e;

namespace {

TEST_F(SetupE2e, LanguagePackRoad)
{
    InstallSamplePlatform();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND finish = DriveToFinish(setup);
    ASSERT_TRUE(finish);
    EXPECT_FALSE(UiDriver::Text(finish, -1).empty()) << "the completion message";
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0);
    Note(m_case + ": page passed: Complete, exit code 0");

    ExpectTranslationsCopied();
    ExpectRefreshed();
    EXPECT_FALSE(Exists(TempFolder())) << "the temporary folder is removed";

    const std::string log = RunLog();
    EXPECT_NE(log.find("## product type: 10"), std::string::npos);
    EXPECT_NE(log.find("language pack finished"), std::string::npos);
    EXPECT_EQ(log.find("OnBnClickedComplete twice."), std::string::npos);
    Note(m_case + ": log: " + m_logFile);

    // The wizard's share of the time: the engine's reports, each followed by the page's 100 ms pause on
    // the worker, then the hand-over to the finish page.
    const long long engineTo100 = ValueAfter(log, "the operation reported 100 % after ");
    const long long toFinishPage = ValueAfter(log, "the finish page opens ");
    Note(m_case + ": Next to finish page " + std::to_string(m_nextToFinishMs) + " ms; engine reported 100 % after " +
         std::to_string(engineTo100) + " ms (four 100 ms page pauses included); finish page opened " +
         std::to_string(toFinishPage) + " ms after the start");
    ASSERT_GT(engineTo100, 0);
    // Past the engine's 100 %: the fifth pause and the hand-over; nothing that grows with the work. A
    // busy machine slows the hand-over as much as the work before it, so the one is weighed against
    // the other, not against the clock: work done again after the 100 % would take about as long as
    // the work itself.
    EXPECT_LT(toFinishPage - engineTo100, engineTo100 / 2);
}

TEST_F(SetupE2e, UnzipErrorsReported)
{
    InstallSamplePlatform();
    // A 7-Zip log of this run's temporary folder that reports an error.
    const std::string seeded = TempFolder() + "\\unzip_info\\redirect_log_file_seeded.log";
    WriteFile(seeded, "7-Zip (r) 23.01\r\nERROR: Data Error : Language\\seeded.xml\r\n");
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND finish = DriveToFinish(setup);
    ASSERT_TRUE(finish);
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    HWND box = setup.WaitWindow(kBoxWaitLine, kPageTimeoutMs, L"#32770");
    ASSERT_TRUE(box) << "the extraction-failed box";
    UiDriver::Settle(box);
    Shoot(box, m_case + "_4_extraction_failed");
    EXPECT_FALSE(BoxMessage(box).empty());
    // The logs were copied before the box opened, while the temporary folder still exists.
    const std::string copy =
        Base::CFileUtils::GetPublicDir() + m_brand + "\\install_log\\unzip_info\\" + "redirect_log_file_seeded.log";
    EXPECT_EQ(ReadFile(copy), ReadFile(seeded));
    EXPECT_TRUE(UiDriver::Click(box, kBoxAction));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1603) << "archives that did not unpack are a failure";
    EXPECT_FALSE(Exists(TempFolder()));
    EXPECT_NE(ReadFile(copy).find("ERROR: Data Error"), std::string::npos) << "the copy outlives the temporary folder";
}

TEST_F(SetupE2e, NoPlatformRefused)
{
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND box = setup.WaitWindow(kBoxWaitLine, kPageTimeoutMs, L"#32770");
    ASSERT_TRUE(box);
    UiDriver::Settle(box);
    Shoot(box, m_case + "_refusal");
    EXPECT_EQ(BoxMessage(box), L"Please install " + Base::StringToWString(m_brand) + L" Professional first.");
    EXPECT_TRUE(UiDriver::Click(box, kBoxAction));
    EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 1605);
    EXPECT_FALSE(Exists(TempFolder() + "\\Language")) << "nothing unpacked";
    const std::string log = RunLog();
    EXPECT_EQ(log.find("install language begin"), std::string::npos);
    EXPECT_NE(log.find("the run ends with exit code 1605"), std::string::npos);
}

} // namespace
