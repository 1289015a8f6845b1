// The configuration-file edits on real files in a scratch folder: which elements each editor sets,
// files that did not load are never written, the readers, the text lines and properties (a key that
// is missing or only part of a longer key changes nothing), and the stream ports carried over.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/Codes.h"
#include "plan/ConfigEdits.h"

namespace fs = std::filesystem;
using namespace SetUp;
using namespace SetUp::configedit;

namespace {

// Fixture base for the tests that touch the disk. The derived fixtures add no members of their
// own, so a test that needs files works through Path, Write and Read inside m_folder, which exists
// only while that one test runs.
class ScratchFolder : public testing::Test {
protected:
    // Overrides the hook that the framework calls before a test body. It shares its name with the
    // SetUp namespace, but a name followed by :: is looked up only among namespaces and types, so
    // SetUp::kProductFull still resolves inside test classes.
    void SetUp() override
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Names of parameterized tests contain slashes, as in "Cases/XmlEdits" and the test name
        // ending in "/upgrade_versions". Left in, they would nest folders, and TearDown would
        // remove only the innermost one.
        for (char& c : name)
            if (c == '/')
                c = '_';
        m_folder = fs::temp_directory_path() / ("config_edits_" + name);
        // A run that stopped before TearDown leaves its folder behind under the same name.
        // Removing it first keeps old files from satisfying or breaking the checks, and a folder
        // that does not exist is no error here.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    // Runs after the test body, so the check for leftovers covers the failed replacements as well
    // as the successful ones. It looks at the top level of the folder only. EXPECT rather than
    // ASSERT lets the removal below run even when a leftover is found.
    void TearDown() override
    {
        // No temporary file of a rewrite is left beside the files.
        for (const auto& entry : fs::directory_iterator(m_folder))
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
        fs::remove_all(m_folder);
    }

    // Only builds the path and creates nothing, so tests also use it to name files that must stay
    // missing.
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }
    std::string Write(const std::string& name, const std::string& content) const
    {
        // Binary mode keeps the line ends exactly as given, which the line-end tests depend on.
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned. An existing file of that name is overwritten.
        std::ofstream(Path(name), std::ios::binary) << content;
        return Path(name);
    }
    // Returns the raw bytes, so "\r\n" and "\n" stay distinguishable. A file that cannot be opened
    // also gives an empty string, which is why tests about missing files ask fs::exists instead.
    static std::string Read(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }

    fs::path m_folder;
};

// The document's content without the layout the writer chose (the editors write the indented form).
std::string Content(const std::string& xml)
{
    tinyxml2::XMLDocument document;
    // Returning the broken text with a prefix makes a comparison with well-formed XML fail and
    // shows the offending content in the test output.
    if (document.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS)
        return "not well-formed: " + xml;
    // No file and compact mode: the printer collects the text in memory without indentation.
    // CStr() points into the printer, so the result has to be copied into the returned string
    // before the printer goes out of scope.
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    return printer.CStr();
}

// --- the editors' calls as data ---------------------------------------------------------------------

// A plan's editor action and the component object's editor run the same call: its file, its table
// for the arguments, its log line; the description names all three.
TEST(XmlEditors, CallsCarryTheirTableFileAndLogLine)
{
    const XmlEditor storage = StorageEditor("C:\\S.xml", SetUp::kProductFull, "C:\\P", "E:\\db");
    EXPECT_EQ(storage.name, "UpgradeStorage");
    // The edits must come from the same table that StorageEdits builds for these arguments. For
    // kProductFull that leaves a single path, DatabaseData/Path, in the description checked below.
    EXPECT_EQ(storage.edits.size(), StorageEdits(SetUp::kProductFull, "C:\\P", "E:\\db").size());
    EXPECT_EQ(storage.logLine, "Upgrade Storage.xml, xml file path: C:\\S.xml, database file path: E:\\db");
    EXPECT_EQ(Describe(storage), "UpgradeStorage \"C:\\S.xml\": DatabaseData/Path = \"E:\\db\"");
    EXPECT_EQ(Describe(PostgreSqlPathEditor("C:\\C.xml", "C:\\P")),
              "SetPostgreSQLPath \"C:\\C.xml\": PostgreSQLPath/Value = \"C:\\P\\VRX Servers\\PostgreSQL11.8\\\"");
    // The log line is optional: this editor has none, while the storage editor above has one.
    EXPECT_TRUE(PostgreSqlPathEditor("C:\\C.xml", "C:\\P").logLine.empty());
    EXPECT_EQ(Describe(NodeTextEditor("C:\\C.xml", "InstallType", "2")), "SetXmlNodeText \"C:\\C.xml\": InstallType = \"2\"");

    // The shared-storage hot spare empties the store path.
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse("<C><Setup><StorePath>D:\\s</StorePath></Setup></C>"), tinyxml2::XML_SUCCESS);
    // The document holds StorePath but neither IsSysPath nor InstallType, so one edit finds its
    // element and the result is 1. The path arguments of the editor are empty because only its
    // edits are used here.
    EXPECT_EQ(ApplyXmlEdits(document, SetupValuesEditor("", "0", "", "1").edits), 1);
    // GetText() may return null for an element without text, so null and "" are both taken as
    // empty in the check below.
    const char* store = document.RootElement()->FirstChildElement("Setup")->FirstChildElement("StorePath")->GetText();
    EXPECT_EQ(std::string(store ? store : ""), "");
}

// --- the editors' element tables ----------------------------------------------------------------------

struct EditCase {
    // Becomes the last part of the test's name through the lambda at the end of the instantiation,
    // so it must be unique among the cases and hold only letters, digits and underscores.
    const char* name;
    // Written to the scratch file byte for byte before the edit.
    const char* before;
    std::vector<XmlEdit> edits;
    // Compared through Content, so it fixes elements, attributes and text but not indentation.
    const char* after;
};

class XmlEdits : public ScratchFolder, public testing::WithParamInterface<EditCase> {};

// Runs once for each EditCase: writes the document, edits it on disk and compares the file read
// back, so loading, editing and saving are covered together.
TEST_P(XmlEdits, SetsOnlyTheNamedElementsAndKeepsTheRest)
{
    const EditCase& c = GetParam();
    const std::string file = Write("edit.xml", c.before);
    // True means that the file was loaded and saved, not that an element was changed. The cases
    // node_text_missing and setup_values_without_setup match nothing and still expect true.
    EXPECT_TRUE(EditXmlFile(file, c.edits));
    EXPECT_EQ(Content(Read(file)), Content(c.after));
}

// Has no final backslash; the editors add the separators. PostgreSqlPathEdits turns it into
// "C:\Program Files\VRX Servers\PostgreSQL11.8\", while StorageEdits gives the same folder without
// the last backslash.
const char* const kRoot = "C:\\Program Files";

// Several documents carry a decoy that must stay as it is. The product decides where the database
// path goes: kProductOpenApi fills PostgresSQL/DatabaseDataPath and leaves DatabaseData/Path
// empty, and kProductFull does the reverse. In cluster_config the ClusterSharePath directly below
// the root stays empty, because only the one below Setup is meant. The language cases write "0,1"
// to Languages/Value whatever the language, and only LanguageActive/Value depends on it.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlEdits,
    testing::Values(
        EditCase{"upgrade_versions",
                 "<?xml version=\"1.0\"?>\n<Upgrade>\n  <UpgradeFrom><Version>1</Version></UpgradeFrom>\n"
                 "  <UpgradeTo><Version>2</Version><Keep a=\"1\"/></UpgradeTo>\n</Upgrade>\n",
                 UpgradeVersionEdits("1.2.0", "2.4.1"),
                 "<?xml version=\"1.0\"?>\n<Upgrade>\n  <UpgradeFrom><Version>1.2.0</Version></UpgradeFrom>\n"
                 "  <UpgradeTo><Version>2.4.1</Version><Keep a=\"1\"/></UpgradeTo>\n</Upgrade>\n"},
        // A missing element skips only its own value.
        EditCase{"upgrade_to_missing", "<U><UpgradeFrom><Version/></UpgradeFrom><UpgradeTo/></U>",
                 UpgradeVersionEdits("1.2.0", "2.4.1"),
                 "<U><UpgradeFrom><Version>1.2.0</Version></UpgradeFrom><UpgradeTo/></U>"},
        EditCase{"database_version", "<X><DataBaseVersion><DstVer>9.6</DstVer></DataBaseVersion></X>",
                 DataBaseVersionEdits("11.8"), "<X><DataBaseVersion><DstVer>11.8</DstVer></DataBaseVersion></X>"},
        EditCase{"upgrade_info_paths",
                 "<X><UpgradeInfo><DstDBMSPath/><DstDataPath/><ResDBMSPath/><ResDataPath/></UpgradeInfo></X>",
                 UpgradeInfoPathEdits("P:\\pg", "D:\\data"),
                 "<X><UpgradeInfo><DstDBMSPath>P:\\pg</DstDBMSPath><DstDataPath>D:\\data</DstDataPath>"
                 "<ResDBMSPath>P:\\pg</ResDBMSPath><ResDataPath>D:\\data</ResDataPath></UpgradeInfo></X>"},
        EditCase{"node_text", "<Config>\n\t<InstallType>0</InstallType>\n</Config>", NodeTextEdits("InstallType", "2"),
                 "<Config>\n\t<InstallType>2</InstallType>\n</Config>"},
        // The root's own name is never tested, and a missing element rewrites the file as it was.
        EditCase{"node_text_missing", "<Config>\n\t<Other>0</Other>\n</Config>", NodeTextEdits("InstallType", "2"),
                 "<Config>\n\t<Other>0</Other>\n</Config>"},
        EditCase{
            "postgresql_path_with_final_backslash", "<C><PostgreSQLPath><Value/></PostgreSQLPath></C>",
            PostgreSqlPathEdits(kRoot),
            "<C><PostgreSQLPath><Value>C:\\Program Files\\VRX Servers\\PostgreSQL11.8\\</Value></PostgreSQLPath></C>"},
        EditCase{
            "storage_open_api_without_final_backslash",
            "<S><PostgresSQL><DatabaseDataPath/><InstallPath/></PostgresSQL><DatabaseData><Path/></DatabaseData></S>",
            StorageEdits(SetUp::kProductOpenApi, kRoot, "E:\\db"),
            "<S><PostgresSQL><DatabaseDataPath>E:\\db</DatabaseDataPath><InstallPath>C:\\Program Files\\VRX "
            "Servers\\PostgreSQL11.8</InstallPath></PostgresSQL><DatabaseData><Path/></DatabaseData></S>"},
        EditCase{
            "storage_full", "<S><PostgresSQL><DatabaseDataPath/></PostgresSQL><DatabaseData><Path/></DatabaseData></S>",
            StorageEdits(SetUp::kProductFull, kRoot, "E:\\db"),
            "<S><PostgresSQL><DatabaseDataPath/></PostgresSQL><DatabaseData><Path>E:\\db</Path></DatabaseData></S>"},
        EditCase{"language_english",
                 "<S><LanguageActive><Value>1</Value></LanguageActive><Languages><Value/></Languages></S>",
                 LanguageActiveEdits(1033),
                 "<S><LanguageActive><Value>0</Value></LanguageActive><Languages><Value>0,1</Value></Languages></S>"},
        EditCase{"language_chinese_singapore",
                 "<S><LanguageActive><Value>0</Value></LanguageActive><Languages><Value/></Languages></S>",
                 LanguageActiveEdits(4100),
                 "<S><LanguageActive><Value>1</Value></LanguageActive><Languages><Value>0,1</Value></Languages></S>"},
        EditCase{"language_without_active_value", "<S><LanguageActive/><Languages><Value/></Languages></S>",
                 LanguageActiveEdits(2052), "<S><LanguageActive/><Languages><Value>0,1</Value></Languages></S>"},
        // The shared-storage hot spare's values below Setup, not the root's InstallType.
        // (StorePath's empty text: see XmlEditors.)
        EditCase{"setup_values",
                 "<C><InstallType>0</InstallType><Setup><IsSysPath>1</IsSysPath><InstallType>0</InstallType></Setup></C>",
                 SetupValuesEditor("", "0", "", "1").edits,
                 "<C><InstallType>0</InstallType><Setup><IsSysPath>0</IsSysPath><InstallType>1</InstallType></Setup></C>"},
        EditCase{"setup_values_without_setup", "<C><IsSysPath>1</IsSysPath></C>", SetupValuesEditor("", "0", "", "1").edits,
                 "<C><IsSysPath>1</IsSysPath></C>"},
        EditCase{"cluster_config",
                 "<K><Setup><ClusterEnable>0</ClusterEnable><ClusterSharePath/></Setup><ClusterSharePath/></K>",
                 ClusterConfigEditor("", "\\\\nas\\sys").edits,
                 "<K><Setup><ClusterEnable>1</ClusterEnable><ClusterSharePath>\\\\nas\\sys</ClusterSharePath></Setup>"
                 "<ClusterSharePath/></K>"},
        // Entities stay entities, and text with markup characters is escaped.
        EditCase{"entities", "<C><Name>a &amp; b</Name><InstallType/></C>", NodeTextEdits("InstallType", "<1&2>"),
                 "<C><Name>a &amp; b</Name><InstallType>&lt;1&amp;2&gt;</InstallType></C>"}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(LanguageActive, OnlyTheTwoChineseLanguagesSwitchItOn)
{
    EXPECT_EQ(LanguageActiveValue(2052), "1");
    EXPECT_EQ(LanguageActiveValue(4100), "1");
    // 1028, 3076 and 5124 have the same low ten bits as 2052 and 4100 (each is a multiple of 1024
    // plus 4), so comparing only those bits would fail here. 3076 also lies between the two
    // accepted values, which rules out a range check.
    for (unsigned short other : {1028, 1033, 3076, 5124, 0})
        EXPECT_EQ(LanguageActiveValue(other), "0") << other;
}

class XmlFiles : public ScratchFolder {};

TEST_F(XmlFiles, AFileThatDidNotLoadIsNeverWritten)
{
    const std::vector<XmlEdit> edits = NodeTextEdits("A", "1");
    // An edit must not create the file it was asked to change.
    EXPECT_FALSE(EditXmlFile(Path("missing.xml"), edits));
    EXPECT_FALSE(fs::exists(Path("missing.xml")));
    // Covers empty and blank files, mismatched and unclosed tags, plain text, and a document with
    // a comment but no root element. All of them must count as not loaded.
    for (const char* content : {"", "   \r\n", "<A>1</B>", "<A><B></A>", "not xml", "<!-- only a comment -->"}) {
        const std::string file = Write("broken.xml", content);
        EXPECT_FALSE(EditXmlFile(file, edits)) << content;
        // Compares the bytes, so even a rewrite that changed only the line end of the blank file
        // would show.
        EXPECT_EQ(Read(file), content);
    }
}

TEST_F(XmlFiles, AFileThatCannotBeReplacedStaysAsItWas)
{
    // The folder that would hold the temporary file is gone: nothing is written anywhere.
    EXPECT_FALSE(ReplaceFileContent(Path("gone/file.xml"), "<A/>"));
    // The missing parent folder must not be created on the way either.
    EXPECT_FALSE(fs::exists(Path("gone")));
    // The target is a folder: the replacement fails and the temporary file is removed.
    fs::create_directories(Path("folder.xml"));
    // Here the parent folder exists, so a temporary file can be written before the replacement
    // fails. TearDown is what checks that none is left.
    EXPECT_FALSE(ReplaceFileContent(Path("folder.xml"), "<A/>"));
    EXPECT_TRUE(fs::is_directory(Path("folder.xml")));
}

// --- readers ---------------------------------------------------------------------------------------------

TEST(ErrorCode, TheNumberAtTheStartOfTheText)
{
    // Leading blanks and a sign are accepted, and reading stops at the first character that is not
    // a digit: "12 34" gives 12. Null, text without a leading number and numbers too large for an
    // int all give 0, not the nearest limit, while 2147483647, the largest 32-bit int, still
    // passes. A result of 0 therefore does not prove that the text held a zero.
    const struct {
        const char* text;
        int code;
    } cases[] = {{"0", 0},     {"3", 3}, {"12abc", 12}, {"  -7", -7},          {"+5", 5}, {"", 0},
                 {"abc", 0},   {" ", 0}, {nullptr, 0},  {"99999999999999", 0}, {"-", 0},  {"2147483647", 2147483647},
                 {"12 34", 12}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseErrorCode(c.text), c.code) << (c.text ? c.text : "(null)");
}

// Ignores the result of Parse on purpose of the empty case: the document then has no root element,
// and ReadErrorCode has to cope with that.
int ErrorCodeOf(const char* xml)
{
    tinyxml2::XMLDocument document;
    document.Parse(xml);
    return ReadErrorCode(document);
}

// Only an ErrorCode directly below the root counts, so the one nested in Other gives 0, the same
// result as an empty or absent element.
TEST(ErrorCode, FromTheResultDocument)
{
    EXPECT_EQ(ErrorCodeOf("<R><ErrorCode>17</ErrorCode></R>"), 17);
    EXPECT_EQ(ErrorCodeOf("<R><ErrorCode/></R>"), 0);
    EXPECT_EQ(ErrorCodeOf("<R><Other><ErrorCode>5</ErrorCode></Other></R>"), 0);
    EXPECT_EQ(ErrorCodeOf(""), 0);
}

TEST(RoleAndUserNames, MissingParentsKeepTheFormerValues)
{
    // The two values are judged separately. Once the parent element exists, its value is replaced,
    // even by "" when RoleNames is absent as in the second case. When the parent is missing, the
    // caller's value stays: the third case reads "r" for the roles but keeps "old users".
    const struct {
        const char* xml;
        const char* roles;
        const char* users;
    } cases[] = {
        {"<R><UpgradeInfo><V1100><RoleInfo><RoleNames>admin,op</RoleNames></RoleInfo>"
         "<UserRelatedRoleInfo><UserNames>sam</UserNames></UserRelatedRoleInfo></V1100></UpgradeInfo></R>",
         "admin,op", "sam"},
        {"<R><UpgradeInfo><V1100><RoleInfo/><UserRelatedRoleInfo><UserNames/></UserRelatedRoleInfo></V1100></UpgradeInfo></R>",
         "", ""},
        {"<R><UpgradeInfo><V1100><RoleInfo><RoleNames>r</RoleNames></RoleInfo></V1100></UpgradeInfo></R>", "r",
         "old users"},
        {"<R><UpgradeInfo/></R>", "old roles", "old users"},
        {"", "old roles", "old users"},
    };
    for (const auto& c : cases) {
        tinyxml2::XMLDocument document;
        document.Parse(c.xml);
        // Start values that occur in none of the documents, so an untouched string can be told
        // from one that was read.
        std::string roles = "old roles";
        std::string users = "old users";
        ReadRoleAndUserNames(document, roles, users);
        EXPECT_EQ(roles, c.roles) << c.xml;
        EXPECT_EQ(users, c.users) << c.xml;
    }
}

TEST(Attributes, FoundByNameWithAValue)
{
    tinyxml2::XMLDocument document;
    document.Parse("<s><web web_port=\"8443\" newrest_port=\"\"/><rtsp port=\"554\"/></s>");
    const tinyxml2::XMLElement* root = document.RootElement();
    // A failed lookup must leave the output alone, which this start value makes visible.
    std::string value = "before";
    EXPECT_FALSE(FindAttributeValue(value, nullptr, "port"));
    // "por" is only the beginning of "port", so this fails unless names are compared whole.
    EXPECT_FALSE(FindAttributeValue(value, root->FirstChildElement("rtsp"), "por"));
    EXPECT_EQ(value, "before");
    EXPECT_TRUE(FindAttributeValue(value, root->FirstChildElement("rtsp"), "port"));
    EXPECT_EQ(value, "554");
    EXPECT_TRUE(FindAttributeValue(value, root->FirstChildElement("web"), "web_port"));
    EXPECT_EQ(value, "8443");
}

// --- text lines and properties --------------------------------------------------------------------

class TextLines : public ScratchFolder {};

TEST_F(TextLines, ReadWithEitherLineEndAndWrittenBackWithCrLf)
{
    // Both "\r\n" and "\n" end a line, but a lone "\r" is ordinary text, so "fourth\rstill fourth"
    // is one line. The blank line is kept and the last line counts without a line end, which makes
    // five lines.
    const std::string file = Write("lines.conf", "first\r\nsecond\n\nfourth\rstill fourth\r\nlast");
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadLines(file, lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "", "fourth\rstill fourth", "last"}));
    ASSERT_TRUE(WriteLines(file, lines));
    // The last line gains a line end it did not have, and the "\r" inside the fourth line is
    // written back unchanged.
    EXPECT_EQ(Read(file), "first\r\nsecond\r\n\r\nfourth\rstill fourth\r\nlast\r\n");
    // The vector still holds the five lines from above; a failed read has to empty it so that old
    // content is not mistaken for the file's.
    EXPECT_FALSE(ReadLines(Path("missing.conf"), lines));
    EXPECT_TRUE(lines.empty());
}

TEST(FindLine, FromTheStartLineOnAndNotFoundIsNotALineNumber)
{
    // Line numbers count from 1, so the two listen lines are 2 and 4. The search text may stand
    // anywhere in a line.
    const std::vector<std::string> lines = {"a", "  listen       80;", "b", "  listen       443 ssl;", "c", "d"};
    const struct {
        const char* text;
        int start;
        int number;
        const char* line;
    } cases[] = {
        {"listen       ", 0, 2, "  listen       80;"},    {"listen       ", 1, 2, "  listen       80;"},
        {"listen       ", 2, 2, "  listen       80;"},    {"listen       ", 3, 4, "  listen       443 ssl;"},
        {"listen       ", 5, kLineNotFound, "unchanged"}, {"listen       ", 100, kLineNotFound, "unchanged"},
        {"missing", 0, kLineNotFound, "unchanged"},       {"d", -3, 6, "d"},
    };
    for (const auto& c : cases) {
        std::string line = "unchanged";
        EXPECT_EQ(FindLine(lines, c.text, c.start, line), c.number) << c.text << " from " << c.start;
        EXPECT_EQ(line, c.line) << c.text << " from " << c.start;
    }
}

TEST(ReplaceLine, OnlyALineTheFileHas)
{
    std::vector<std::string> lines = {"one", "two", "three"};
    // Both failure codes must be refused, so the result of a search can be passed on without being
    // mistaken for a line. 4 is the first number beyond this three-line list.
    for (int number : {kFileUnreadable, kLineNotFound, 4, 100})
        EXPECT_FALSE(ReplaceLine(lines, number, "new")) << number;
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(ReplaceLine(lines, 3, "new"));
    EXPECT_EQ(lines.back(), "new");
}

TEST(Properties, TheKeyMatchesWhole)
{
    const std::vector<std::string> lines = {
        "# ums.1.rtspPort=1", "ums.1.rtspPortBackup=2", "other=ums.1.rtspPort=3",
        "xums.1.rtspPort=4",  "ums.1.rtspPort   = 554", "ums.1.rtspPort=5",
    };
    EXPECT_EQ(FindPropertyLine(lines, "ums.1.rtspPort"), 5);
    EXPECT_EQ(FindPropertyLine(lines, "ums.1.rtspPortBackup"), 2);
    EXPECT_EQ(FindPropertyLine(lines, "ums.1.httpsPort"), kLineNotFound);
    // Blanks and tabs before the key are ignored. The next check shows that a key without "=" is
    // not a property at all.
    EXPECT_EQ(FindPropertyLine({"\t ums.1.httpsPort=1"}, "ums.1.httpsPort"), 1);
    EXPECT_EQ(FindPropertyLine({"ums.1.httpsPort"}, "ums.1.httpsPort"), kLineNotFound);
    EXPECT_EQ(FindPropertyLine(lines, ""), kLineNotFound);

    EXPECT_EQ(WithPropertyValue("ums.1.rtspPort= 554", "10554"), "ums.1.rtspPort=10554");
    EXPECT_EQ(WithPropertyValue("ums.1.rtspPort   =554", "10554"), "ums.1.rtspPort   =10554");
    EXPECT_EQ(WithPropertyValue("url=http://a/?x=1", "v"), "url=v");
}

class PropertiesFile : public ScratchFolder {};

TEST_F(PropertiesFile, SetsTheValueAndChangesNothingElse)
{
    // rtspPortOld stands before the wanted key, so a search for the key as mere text would change
    // the wrong line.
    const std::string file =
        Write("config.properties", "# ports\nums.1.rtspPortOld=1\nums.1.rtspPort= 554\nums.1.webSocketPort=9000");
    EXPECT_TRUE(SetPropertyValue(file, "ums.1.rtspPort", "10554"));
    // Saving goes through the whole file: the "\n" line ends become "\r\n" and the last line gets
    // one too, although only one value changed.
    EXPECT_EQ(Read(file), "# ports\r\nums.1.rtspPortOld=1\r\nums.1.rtspPort=10554\r\nums.1.webSocketPort=9000\r\n");
}

TEST_F(PropertiesFile, AMissingKeyOrAnEmptyValueLeavesTheFileAlone)
{
    // Found nowhere: the last line (the line count a plain line search gives) keeps its value.
    const std::string content = "ums.1.rtspPort=554\nums.1.webSocketPort=9000";
    // The "\n" line ends and the missing final one act as a marker: any rewrite would turn them
    // into "\r\n", so the comparison below also shows that nothing was saved.
    const std::string file = Write("config.properties", content);
    EXPECT_FALSE(SetPropertyValue(file, "ums.1.httpsPort", "8443"));
    EXPECT_FALSE(SetPropertyValue(file, "ums.1.rtspPort", ""));
    // "Port" is part of both keys in the file but equals neither.
    EXPECT_FALSE(SetPropertyValue(file, "Port", "1"));
    EXPECT_EQ(Read(file), content);
    EXPECT_FALSE(SetPropertyValue(Path("missing.properties"), "ums.1.rtspPort", "1"));
    EXPECT_FALSE(fs::exists(Path("missing.properties")));
}

// --- stream ports -------------------------------------------------------------------------------------

class StreamPortsCarry : public ScratchFolder {};

TEST_F(StreamPortsCarry, OldFilesToTheNewLayout)
{
    // Has no newrest_port attribute, so the https port is taken from web_port.
    Write("stream.xml", "<stream><rtsp port=\"10554\"/><websocket port=\"9100\"/><web web_port=\"8443\"/></stream>");
    Write("plugin_config.xml", "<c><SingleStreamPort>7001</SingleStreamPort><TrevalaVoiceTalkPort/></c>");
    StreamPortBackup ports;
    ReadStreamPorts(Path("stream.xml"), Path("plugin_config.xml"), ports);
    EXPECT_TRUE(ports.saved);
    EXPECT_EQ(ports.rtsp, "10554");
    EXPECT_EQ(ports.websocket, "9100");
    EXPECT_EQ(ports.https, "8443");
    EXPECT_EQ(ports.singleStream, "7001");
    // The voice-talk element is present but empty and the broadcast element is missing; both are
    // saved as an empty string.
    EXPECT_EQ(ports.voiceTalk, "");
    EXPECT_EQ(ports.broadcast, "");

    // The new files start with other values than the saved ones, so a port that was not carried
    // over is noticed. ums.1.name has no counterpart in the record and must survive.
    const std::string properties =
        Write("config.properties", "ums.1.rtspPort=554\nums.1.webSocketPort=9000\nums.1.httpsPort=443\nums.1.name=x\n");
    const std::string plugin =
        Write("new_plugin.xml",
              "<c>\n<SingleStreamPort>1</SingleStreamPort>\n<TrevalaVoiceTalkPort>2</TrevalaVoiceTalkPort>\n"
              "<TrevalaBroadcastPort>3</TrevalaBroadcastPort>\n</c>");
    WriteStreamPorts(properties, plugin, ports);
    EXPECT_EQ(Read(properties),
              "ums.1.rtspPort=10554\r\nums.1.webSocketPort=9100\r\nums.1.httpsPort=8443\r\nums.1.name=x\r\n");
    // Empty saved values are never written.
    EXPECT_EQ(Content(Read(plugin)),
              Content("<c><SingleStreamPort>7001</SingleStreamPort><TrevalaVoiceTalkPort>2"
                      "</TrevalaVoiceTalkPort><TrevalaBroadcastPort>3</TrevalaBroadcastPort></c>"));
}

TEST_F(StreamPortsCarry, TheNewRestPortComesFirstAndMissingFilesSaveOrWriteNothing)
{
    StreamPortBackup ports;
    ReadStreamPorts(Path("stream.xml"), Path("plugin_config.xml"), ports);
    // With neither source file present the record stays unsaved, and WriteStreamPorts refuses such
    // a record, as the end of this test shows.
    EXPECT_FALSE(ports.saved);

    Write("stream.xml", "<stream><web web_port=\"8443\" newrest_port=\"9443\"/></stream>");
    ReadStreamPorts(Path("stream.xml"), Path("plugin_config.xml"), ports);
    // plugin_config.xml is still missing, so stream.xml alone is enough for a saved record. Of the
    // two web ports 9443 is chosen over 8443.
    EXPECT_TRUE(ports.saved);
    EXPECT_EQ(ports.https, "9443");
    EXPECT_EQ(ports.rtsp, "");

    // Without the properties file the plugin file is not touched either.
    const std::string plugin = Write("new_plugin.xml", "<c><SingleStreamPort>1</SingleStreamPort></c>");
    // An empty port would be skipped anyway. With a value set, only the missing properties file
    // can be the reason that the plugin file stays unchanged.
    ports.singleStream = "7001";
    WriteStreamPorts(Path("config.properties"), plugin, ports);
    EXPECT_EQ(Read(plugin), "<c><SingleStreamPort>1</SingleStreamPort></c>");
    EXPECT_FALSE(fs::exists(Path("config.properties")));

    // A record never saved writes nothing.
    const std::string properties = Write("config.properties", "ums.1.httpsPort=443");
    // Both files exist now and all six ports have values, so the false in the first field is all
    // that holds the write back.
    WriteStreamPorts(properties, plugin, StreamPortBackup{false, "1", "2", "3", "4", "5", "6"});
    EXPECT_EQ(Read(properties), "ums.1.httpsPort=443");
}

} // namespace
