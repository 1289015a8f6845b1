// The database-upgrade tool's files without the tool: the setup values the installer writes (by
// product GUID and installed version), the result record read from real files (missing, half written,
// codes that are not numbers), the message of every error code, and the progress arithmetic.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "components/dbupgrade/DbUpgradeFiles.h"
#include "plan/ConfigEdits.h"

namespace fs = std::filesystem;
using namespace SetUp;

namespace {

// Each test works in its own folder under the system's temporary one, named after the test, so
// tests of this fixture do not see each other's files as long as their names differ.
class ToolFolder : public testing::Test {
protected:
    void SetUp() override
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        m_folder = fs::temp_directory_path() / ("db_upgrade_" + std::string(info->name()));
        // A run that ended before its TearDown leaves its files behind. Cleared here, they cannot
        // turn up as a file that a test expects to be missing.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Replaces a file of the same name and returns the full path. Binary mode keeps line ends as
    // given, and the temporary stream closes at the end of its statement, so the content is on
    // disk before the caller opens the file.
    std::string Write(const std::string& name, const std::string& content) const
    {
        std::ofstream((m_folder / name).string(), std::ios::binary) << content;
        return (m_folder / name).string();
    }
    // Gives the exact bytes, which lets a test show that a refused file was left untouched. A file
    // that cannot be opened reads as an empty string.
    static std::string Read(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }
    // Names a file without creating it, for the cases that need a missing one.
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }

    fs::path m_folder;
};

// The document without the writer's layout.
std::string Compact(const std::string& xml)
{
    // Parsing and printing again brings both sides of a comparison to one form: indentation goes,
    // and an element written as an open and close pair with nothing between prints like a
    // self-closed one.
    tinyxml2::XMLDocument document;
    // The prefix keeps damaged XML from ever equalling a parsed document, and the failure message
    // then shows the text itself.
    if (document.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS)
        return "unparsable: " + xml;
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    return printer.CStr();
}

// The elements that hold a text here show what an edit does to existing content: GUID is replaced,
// VRXClusterPath stays "shipped" unless a cluster share is given, and HotStandy keeps its 0 in
// each case.
const char* const kShippedSetup =
    "<UpgradeSetup><GUID>shipped</GUID><UpgradeFrom><Version/></UpgradeFrom><UpgradeTo><Version/></UpgradeTo>"
    "<DataBaseVersion><DstVer/></DataBaseVersion><UpgradeInfo><DstDBMSPath/><DstDataPath/><ResDBMSPath/>"
    "<ResDataPath/></UpgradeInfo><VRXPath/><VRXClusterPath>shipped</VRXClusterPath><HotStandy>0</HotStandy>"
    "</UpgradeSetup>";

TEST_F(ToolFolder, SetupFileGetsTheRunsValuesByGuidAndVersion)
{
    struct Case {
        const char* name;
        const char* installedVersion;
        // When false, the installed version no longer matters for the folder: 1.03.000 gives VRX
        // with true and SYS with false.
        bool fullGuidPackage;
        const char* clusterSharePath;
        const char* vrxFolder;      // below <root>\VRX Servers
        const char* clusterElement; // the VRXClusterPath the file ends with
    };
    // The bound is 1.04.000, which itself counts as new. A patch suffix does not move a version
    // across it: 1.03.000.patch2 still gives VRX and 1.04.000.patch1 gives SYS.
    const Case cases[] = {
        {"older_than_1_04_takes_the_central_server", "1.03.000", true, "", "VRX", "shipped"},
        {"1_04_itself_takes_sys", "1.04.000", true, "", "SYS", "shipped"},
        {"a_patch_of_1_04_is_not_older", "1.04.000.patch1", true, "", "SYS", "shipped"},
        {"a_patch_of_1_03_is_older", "1.03.000.patch2", true, "", "VRX", "shipped"},
        {"another_package_always_takes_sys", "1.03.000", false, "", "SYS", "shipped"},
        {"a_cluster_share_names_its_sys_folder", "2.0.0", true, "\\\\nas\\share", "SYS", "\\\\nas\\share\\SYS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpgradeSetupFacts facts;
        facts.installRoot = "D:\\Vantrel";
        facts.productGuid = "{PRODUCT-GUID}";
        facts.installedVersion = c.installedVersion;
        facts.packageVersion = "2.4.1";
        facts.dataPath = "E:\\pgdata";
        facts.fullGuidPackage = c.fullGuidPackage;
        facts.clusterSharePath = c.clusterSharePath;
        // Written anew for each case, because the edits of the case before have already replaced
        // the shipped texts.
        const std::string file = Write("UpgradeSetup.xml", kShippedSetup);
        ASSERT_TRUE(configedit::EditXmlFile(file, UpgradeSetupEdits(facts)));
        // The database folder ends with a backslash and goes into both DstDBMSPath and
        // ResDBMSPath. Its 11.8, like DstVer, comes from the code under test, since no fact
        // supplies it.
        const std::string db = "D:\\Vantrel\\VRX Servers\\PostgreSQL11.8\\";
        // The document is compared as a whole, so an edit that touches an element it should leave
        // alone fails as well.
        EXPECT_EQ(Compact(Read(file)),
                  Compact(std::string("<UpgradeSetup><GUID>{PRODUCT-GUID}</GUID><UpgradeFrom><Version>") +
                          c.installedVersion +
                          "</Version></UpgradeFrom><UpgradeTo><Version>2.4.1</Version></UpgradeTo>"
                          "<DataBaseVersion><DstVer>11.8</DstVer></DataBaseVersion><UpgradeInfo><DstDBMSPath>" +
                          db + "</DstDBMSPath><DstDataPath>E:\\pgdata</DstDataPath><ResDBMSPath>" + db +
                          "</ResDBMSPath><ResDataPath>E:\\pgdata</ResDataPath></UpgradeInfo><VRXPath>D:\\Vantrel\\VRX "
                          "Servers\\" +
                          c.vrxFolder + "</VRXPath><VRXClusterPath>" + c.clusterElement +
                          "</VRXClusterPath><HotStandy>0</HotStandy></UpgradeSetup>"));
    }
}

// A setup file that is missing or half written is never written (the tool must not run on it) and no
// element is created in a file that lacks it.
TEST_F(ToolFolder, SetupFileThatIsMissingOrDamagedIsNotWritten)
{
    UpgradeSetupFacts facts;
    facts.installRoot = "D:\\R";
    EXPECT_FALSE(configedit::EditXmlFile(Path("none.xml"), UpgradeSetupEdits(facts)));
    // A refused edit must not leave a new file behind as a side effect.
    EXPECT_FALSE(fs::exists(Path("none.xml")));
    // The first 60 characters end at "</U", inside the closing tag of UpgradeFrom, so the XML
    // cannot be parsed.
    const std::string half = Write("half.xml", std::string(kShippedSetup).substr(0, 60));
    EXPECT_FALSE(configedit::EditXmlFile(half, UpgradeSetupEdits(facts)));
    EXPECT_EQ(Read(half), std::string(kShippedSetup).substr(0, 60));
    const std::string bare = Write("bare.xml", "<S><GUID/></S>");
    // An edit whose element is absent is skipped and does not count as a failure: the call returns
    // true, and the install root set above finds no element to go into.
    ASSERT_TRUE(configedit::EditXmlFile(bare, UpgradeSetupEdits(facts)));
    EXPECT_EQ(Compact(Read(bare)), "<S><GUID/></S>");
}

TEST_F(ToolFolder, ResultRecordAsTheFileSaysIt)
{
    struct Case {
        const char* name;
        const char* content; // nullptr: no file
        ResultFileState state;
        // The order follows the checks below, not the order of the elements in the file, so a new
        // row has to be filled in by these names.
        int step, error, largeData, cost, config, record;
        const char* plugin;
    };
    // A readable file sets each compared field, with 0 or an empty name for what is absent and -1
    // for the error code. Numbers are taken from the front of the text: "15min" gives 15 and " 12
    // failed" gives 12, while "ok" as a code gives -1. A code without digits therefore cannot pass
    // for the success value 0.
    const Case cases[] = {
        {"complete", "<R><UpgradeStep>2</UpgradeStep><ErrorCode>0</ErrorCode><Async>1</Async><LargeDataVol>1"
                     "</LargeDataVol><CostTime>42</CostTime><ConfigUpgradeProgress>100</ConfigUpgradeProgress>"
                     "<RecordUpgradeProgress>7</RecordUpgradeProgress><PluginName>Alarm</PluginName></R>",
         ResultFileState::kRead, 2, 0, 1, 42, 100, 7, "Alarm"},
        {"absent_elements_keep_the_defaults", "<R/>", ResultFileState::kRead, 0, -1, 0, 0, 0, 0, ""},
        {"empty_numbers_read_0_but_an_empty_code_is_no_success",
         "<R><UpgradeStep/><ErrorCode></ErrorCode><CostTime/></R>", ResultFileState::kRead, 0, -1, 0, 0, 0, 0, ""},
        {"a_code_that_is_no_number_is_no_success", "<R><ErrorCode>ok</ErrorCode></R>", ResultFileState::kRead, 0,
         -1, 0, 0, 0, 0, ""},
        {"leading_blanks_and_trailing_words", "<R><ErrorCode> 12 failed</ErrorCode><CostTime>15min</CostTime></R>",
         ResultFileState::kRead, 0, 12, 0, 15, 0, 0, ""},
        {"the_tools_own_minus_one", "<R><ErrorCode>-1</ErrorCode></R>", ResultFileState::kRead, 0, -1, 0, 0, 0, 0,
         ""},
        {"half_written_keeps_the_last_record", "<R><UpgradeStep>1</UpgradeStep><ErrorCode>0</Err",
         ResultFileState::kUnreadable, 9, 9, 9, 9, 9, 9, "last"},
        {"empty_file_keeps_the_last_record", "", ResultFileState::kUnreadable, 9, 9, 9, 9, 9, 9, "last"},
        {"missing_keeps_the_last_record", nullptr, ResultFileState::kMissing, 9, 9, 9, 9, 9, 9, "last"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Path("UpgradeResult.xml");
        // Without this the last case, which writes no file, would read the one left by the case
        // before.
        fs::remove(file);
        if (c.content)
            Write("UpgradeResult.xml", c.content);
        // Values that no readable case expects. A 9 that survives a good read shows a field that
        // was not reset, and a 9 that is lost after a failed read shows that the last record was
        // overwritten.
        DBUpgradeToolResult result{9, 9, 9, 9, 9, 9, 9, "last"};
        EXPECT_EQ(ReadUpgradeResultFile(file, result), c.state);
        EXPECT_EQ(result.UpgradeStep, c.step);
        EXPECT_EQ(result.ErrorCode, c.error);
        EXPECT_EQ(result.LargeDataVol, c.largeData);
        EXPECT_EQ(result.CostTime, c.cost);
        EXPECT_EQ(result.ConfigUpgradeProgress, c.config);
        EXPECT_EQ(result.RecordUpgradeProgress, c.record);
        EXPECT_EQ(result.PluginName, c.plugin);
    }
}

TEST_F(ToolFolder, SingleTextsOfTheFiles)
{
    // The paths asked for below start under the root element, with a slash between levels.
    const std::string file = Write("S.xml", "<S><ErrorCode>6</ErrorCode><UpgradeTo><Version>2.4.1</Version></UpgradeTo>"
                                            "<UpgradeInfo><DstDataPath>E:\\data</DstDataPath></UpgradeInfo></S>");
    EXPECT_EQ(ReadUpgradeFileText(file, "ErrorCode"), "6");
    EXPECT_EQ(ReadUpgradeFileText(file, "UpgradeTo/Version"), "2.4.1");
    EXPECT_EQ(ReadUpgradeFileText(file, "UpgradeInfo/DstDataPath"), "E:\\data");
    // An absent element and, in the next check, a missing file both give an empty string, so a
    // caller cannot tell the two apart by the text.
    EXPECT_EQ(ReadUpgradeFileText(file, "UpgradeFrom/Version"), "");
    EXPECT_EQ(ReadUpgradeFileText(Path("none.xml"), "ErrorCode"), "");
}

// Each code's texts; the lookup gives the key in brackets, and the generic text's own placeholder.
TEST(DbUpgradeErrors, EveryCodeHasItsMessage)
{
    // Returning the key itself makes each expected message show which text was looked up. One key
    // needs a real text, because the plug-in's name is put in at its %s.
    const TextLookup text = [](const std::string& key) -> std::wstring {
        if (key == "QEND-ControlClient.2fd76a45593a4f338974b63f54f87fe0.msg")
            return L"Upgrading %s failed.";
        return L"[" + std::wstring(key.begin(), key.end()) + L"]";
    };
    // The generic message is two texts joined by a blank, with the plug-in's name already in the
    // first.
    const std::wstring generic = L"Upgrading Alarm failed. [QEND-InstallPackage.59e8ee8709104aa7b2da63b5756bb9bf.msg]";
    struct Case {
        int code;
        std::wstring message;
    };
    // Keys are compared letter by letter, so their spelling here has to match the lookup's. Code
    // 13 joins two texts, and codes without a text of their own, among them -1 for a result
    // without a usable code, get the generic message.
    const Case cases[] = {
        {1, L"[RrrorCodeONE]"},
        {2, L"[RrrorCodeTWO]"},
        {3, L"[RrrorCodeTHREE]"},
        {4, L"[RrrorCodeFOUR]"},
        {5, L"[XYoHZAcQFtGYSWOoNk]"},
        {6, L"[RrrorCodeFIFVE]"},
        {7, L"[RrrorCodeSeven]"},
        {8, generic},
        {11, generic},
        {12, L"[QEND-ControlClient.400c63042cdf46579446aff045f90bd4.msg]"},
        {13, L"[QEND-InstallPackage.5463ae79de1e401aa7c6f21d3141a394.msg] "
             L"[QEND-InstallPackage.59e8ee8709104aa7b2da63b5756bb9bf.msg]"},
        {14, L"[QEND-InstallPackage.dd50be69d12c460a91fb82487823a0a3.msg]"},
        {15, L"[QEND-InstallPackage.ff3b906dcc684c179e2f12f4ab7a4ac7.msg]"},
        {16, generic},
        {-1, generic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(UpgradeErrorMessage(c.code, L"Alarm", text), c.message);
    }
    // An empty name leaves two blanks; a name is never taken for a format.
    EXPECT_EQ(UpgradeErrorMessage(9, L"", text),
              L"Upgrading  failed. [QEND-InstallPackage.59e8ee8709104aa7b2da63b5756bb9bf.msg]");
    // The percent signs must come out as they went in. If the finished text were used as a format
    // again, %s and %n would be read as arguments that do not exist.
    EXPECT_EQ(UpgradeErrorMessage(9, L"%s%n", text),
              L"Upgrading %s%n failed. [QEND-InstallPackage.59e8ee8709104aa7b2da63b5756bb9bf.msg]");
}

TEST(DbUpgradeProgress, MeanOfThePhasesAndNeverShownPast100)
{
    struct Case {
        int config, record;
        int mean;
        bool inRange;
        int shown;
    };
    // The mean is cut towards zero: 99 and 0 give 49, -5 and 0 give -2. Two INT_MAX values must
    // give INT_MAX, so the sum cannot be formed in an int without overflowing.
    const Case cases[] = {
        {0, 0, 0, true, 0},        {100, 0, 50, true, 50},    {99, 0, 49, true, 49}, // truncated
        {100, 100, 100, true, 100}, {100, 101, 100, true, 100}, {101, 101, 101, false, 100},
        {300, 0, 150, false, 100}, {-5, 0, -2, false, 0},     {INT_MAX, INT_MAX, INT_MAX, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.config) + "," + std::to_string(c.record));
        DBUpgradeToolResult result;
        result.ConfigUpgradeProgress = c.config;
        result.RecordUpgradeProgress = c.record;
        const int mean = ImplicitUpgradeProgress(result);
        EXPECT_EQ(mean, c.mean);
        // The range check sees the mean and not the phases: 100 and 101 add up to 201, the mean is
        // 100, and that passes although one phase is past its end.
        EXPECT_EQ(IsProgressInRange(mean), c.inRange);
        EXPECT_EQ(ShownProgress(mean), c.shown);
    }
}

// The status line keeps every wide character of its texts and the plug-in's name.
TEST(DbUpgradeProgress, StatusTextsAreWideAndStayWithin100)
{
    // The texts are written as escapes, so they do not depend on the encoding the compiler assumes
    // for the source.
    const TextLookup chinese = [](const std::string& key) -> std::wstring {
        if (key == kUpgradeProcessKey)
            return L"\u5347\u7ea7\u8fdb\u5ea6\uff1a";
        if (key == kUpgradingConfigurationKey)
            return L"\u5347\u7ea7\u914d\u7f6e\u2026";
        if (key == kUpgradingRecordsKey)
            return L"\u5347\u7ea7\u5f55\u50cf\u2026";
        if (key == kUpgradingPluginKey)
            return L"\u63d2\u4ef6\uff1a%s";
        if (key == kSilentUpgradeKey)
            return L"\u9759\u9ed8";
        // A key outside the five above would show up as a question mark in the compared text.
        return L"?";
    };
    struct Case {
        int config, record;
        std::wstring text;
    };
    // The phase follows the configuration value. At exactly 100 the records text appears with the
    // records value, otherwise the configuration text with its own: 40 and 90 show 40%, not the
    // mean of 65. A value of 101 is not taken as finished, so it stays in the configuration phase
    // and is shown as 100%.
    const Case cases[] = {
        {40, 90, L"\u5347\u7ea7\u914d\u7f6e\u2026(\u5347\u7ea7\u8fdb\u5ea6\uff1a40%, \u63d2\u4ef6\uff1a\u544a\u8b66)"},
        {100, 7, L"\u5347\u7ea7\u5f55\u50cf\u2026(\u5347\u7ea7\u8fdb\u5ea6\uff1a7%, \u63d2\u4ef6\uff1a\u544a\u8b66)"},
        {100, 250, L"\u5347\u7ea7\u5f55\u50cf\u2026(\u5347\u7ea7\u8fdb\u5ea6\uff1a100%, \u63d2\u4ef6\uff1a\u544a\u8b66)"},
        {101, 0, L"\u5347\u7ea7\u914d\u7f6e\u2026(\u5347\u7ea7\u8fdb\u5ea6\uff1a100%, \u63d2\u4ef6\uff1a\u544a\u8b66)"},
    };
    for (const Case& c : cases) {
        DBUpgradeToolResult result;
        result.ConfigUpgradeProgress = c.config;
        result.RecordUpgradeProgress = c.record;
        EXPECT_EQ(UpgradeStatusText(result, L"\u544a\u8b66", chinese), c.text);
    }
    // This text takes one finished percentage in place of a result record, and limits it to 100 in
    // the same way.
    EXPECT_EQ(ImplicitUpgradeStatusText(55, chinese), L"\u9759\u9ed8(55%)");
    EXPECT_EQ(ImplicitUpgradeStatusText(101, chinese), L"\u9759\u9ed8(100%)");
}

} // namespace
