// The component objects' configuration-file editors and the certificate maker under Wine, with the
// full test package's stand-in payload among the program's resources (the certificate tool, ZIP 399,
// whose "createCert.bat" and "createInternalCert.bat" leave "A-server" and "Distributed-Server" in
// their folder and record their runs in %SystemDrive%\StandinRecords).
//
// The tests of one process run in order: the certificate tool's archive is written by the first
// certificates of the run and damaged by the last test.
#include "engine/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <thread>

#include "base/FileUtils.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/RegeditInfo.h"
#include "components/Component.h"
#include "plan/ConfigEdits.h"
#include "engine/ProcessMgr.h"

using namespace enginetest;

namespace {

const std::string kWork = "C:\\editors test";
const std::string kLogDir = kWork + "\\log";
const std::string kRoot = kWork + "\\Plat form";
const std::string kFiles = kWork + "\\files";

std::string Temp()
{
    return Base::CFileUtils::GetTempDir();
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

std::string Canonical(const std::string& xml)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS)
        return "not well-formed: " + xml;
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    return printer.CStr();
}

// Every name in the folder that a rewrite's temporary file would have.
std::vector<std::string> TemporaryFiles(const std::string& folder)
{
    std::vector<std::string> files;
    std::vector<std::string> leftovers;
    ListFiles(folder, "", files);
    for (const std::string& file : files)
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".tmp") == 0)
            leftovers.push_back(file);
    return leftovers;
}

class Environment : public testing::Environment {
public:
    void SetUp() override
    {
        UseFreshWorkFolder(kWork);
        RemoveTree(StandinRecordFolder());
        MakeFolders(kLogDir);
        MakeFolders(kFiles);
        StartLog(kLogDir);
        SetUp::CConfigXmlHandler::GetInstance()->InitProductGUID();
    }
};

// --- editors ---------------------------------------------------------------------------------------------

TEST(Editors, EachEditorRewritesItsFileThroughAReplacement)
{
    SetUp::CComponent component(SetUp::kComponentSys, kRoot, enginetest::ComponentRun(kRoot));
    const std::string upgrade = kFiles + "\\UpgradeSetup.xml";
    WriteFile(upgrade, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Setup>\r\n"
                       "<UpgradeFrom><Version>0</Version></UpgradeFrom><UpgradeTo><Version>0</Version></UpgradeTo>"
                       "<DataBaseVersion><DstVer/></DataBaseVersion>"
                       "<UpgradeInfo><DstDBMSPath/><DstDataPath/><ResDBMSPath/><ResDataPath/></UpgradeInfo>"
                       "<InstallType>0</InstallType></Setup>\r\n");
    EXPECT_TRUE(component.SetUpgradeVersion(upgrade, "1.2.0", "2.4.1"));
    EXPECT_TRUE(component.SetDataBaseVersion(upgrade, "11.8"));
    EXPECT_TRUE(component.SetUpgradeInfoPaths(upgrade, "C:\\pg", "D:\\data"));
    EXPECT_TRUE(component.SetXmlNodeText(upgrade, "InstallType", "2"));
    EXPECT_EQ(
        Canonical(ReadFile(upgrade)),
        Canonical("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Setup>"
                  "<UpgradeFrom><Version>1.2.0</Version></UpgradeFrom><UpgradeTo><Version>2.4.1</Version></UpgradeTo>"
                  "<DataBaseVersion><DstVer>11.8</DstVer></DataBaseVersion>"
                  "<UpgradeInfo><DstDBMSPath>C:\\pg</DstDBMSPath><DstDataPath>D:\\data</DstDataPath>"
                  "<ResDBMSPath>C:\\pg</ResDBMSPath><ResDataPath>D:\\data</ResDataPath></UpgradeInfo>"
                  "<InstallType>2</InstallType></Setup>"));

    const std::string config = kFiles + "\\maintain\\Config.xml";
    WriteFile(config, "<Config><PostgreSQLPath><Value/></PostgreSQLPath></Config>");
    EXPECT_TRUE(component.SetPostgreSQLPath(config));
    EXPECT_EQ(Canonical(ReadFile(config)),
              Canonical("<Config><PostgreSQLPath><Value>" + kRoot +
                        "\\VRX Servers\\PostgreSQL11.8\\</Value></PostgreSQLPath></Config>"));

    // The full package is no open-API stack: the data path goes to DatabaseData/Path.
    const std::string storage = kFiles + "\\maintain\\Storage.xml";
    WriteFile(storage, "<S><DatabaseData><Path/></DatabaseData><PostgresSQL><DatabaseDataPath/></PostgresSQL></S>");
    EXPECT_TRUE(component.UpgradeStorage(storage, "E:\\db data"));
    EXPECT_EQ(Canonical(ReadFile(storage)),
              Canonical("<S><DatabaseData><Path>E:\\db data</Path></DatabaseData><PostgresSQL><DatabaseDataPath/>"
                        "</PostgresSQL></S>"));

    const std::string agent = kFiles + "\\Setup.xml";
    WriteFile(agent, "<S><LanguageActive><Value>x</Value></LanguageActive><Languages><Value/></Languages></S>");
    EXPECT_TRUE(component.SetLanguageActive(agent));
    EXPECT_EQ(Canonical(ReadFile(agent)),
              Canonical("<S><LanguageActive><Value>" + SetUp::configedit::LanguageActiveValue(GetUserDefaultLangID()) +
                        "</Value></LanguageActive><Languages><Value>0,1</Value></Languages></S>"));

    EXPECT_TRUE(TemporaryFiles(kFiles).empty());
}

TEST(Editors, MissingOrBrokenFilesAreNeitherCreatedNorWritten)
{
    SetUp::CComponent component(SetUp::kComponentSys, kRoot, enginetest::ComponentRun(kRoot));
    const std::string missing = kFiles + "\\missing\\Config.xml";
    EXPECT_FALSE(component.SetXmlNodeText(missing, "InstallType", "1"));
    EXPECT_FALSE(component.SetPostgreSQLPath(missing));
    EXPECT_FALSE(component.SetLanguageActive(missing));
    EXPECT_FALSE(Exists(kFiles + "\\missing"));

    const std::string broken = kFiles + "\\broken.xml";
    WriteFile(broken, "<Config><InstallType>1</Config>");
    EXPECT_FALSE(component.SetXmlNodeText(broken, "InstallType", "2"));
    EXPECT_FALSE(component.UpgradeStorage(broken, "E:\\db"));
    EXPECT_EQ(ReadFile(broken), "<Config><InstallType>1</Config>");
}

TEST(Editors, AFileHeldOpenStaysAsItWas)
{
    // Another program holds the file without letting it be replaced: the edit fails, the original
    // keeps its content and no temporary file is left beside it.
    SetUp::CComponent component(SetUp::kComponentSys, kRoot, enginetest::ComponentRun(kRoot));
    const std::string held = kFiles + "\\held\\Config.xml";
    WriteFile(held, "<Config><InstallType>1</InstallType></Config>");
    HANDLE handle = CreateFileW(Base::StringToWString(held).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(component.SetXmlNodeText(held, "InstallType", "2"));
    CloseHandle(handle);
    EXPECT_EQ(ReadFile(held), "<Config><InstallType>1</InstallType></Config>");
    EXPECT_TRUE(TemporaryFiles(kFiles + "\\held").empty());
    // Released, the same edit goes through.
    EXPECT_TRUE(component.SetXmlNodeText(held, "InstallType", "2"));
    EXPECT_EQ(Canonical(ReadFile(held)), Canonical("<Config><InstallType>2</InstallType></Config>"));
}

TEST(Editors, TheUpgradeToolsResult)
{
    SetUp::CComponent component(SetUp::kComponentSys, kRoot, enginetest::ComponentRun(kRoot));
    const std::string result = kFiles + "\\UpgradeResult.xml";
    const std::string text =
        "<R><ErrorCode>  42 failed</ErrorCode><UpgradeInfo><V1100><RoleInfo><RoleNames>a,b</RoleNames>"
        "</RoleInfo></V1100></UpgradeInfo></R>";
    WriteFile(result, text);
    EXPECT_EQ(component.GetErrorCode(result), 42);
    EXPECT_EQ(component.GetErrorCode(kFiles + "\\none.xml"), 0);
    std::string roles;
    std::string users = "kept";
    component.GetRoleAndUserNames(result, roles, users);
    EXPECT_EQ(roles, "a,b");
    EXPECT_EQ(users, "kept");
    EXPECT_EQ(ReadFile(result), text);
}

// The upgrade tool's setup file gets the run's values; one that is missing or damaged is never made or
// written, so the tool cannot run on a setup that is not this run's.
TEST(Editors, TheUpgradeToolsSetupFile)
{
    SetUp::CComponent component(SetUp::kComponentDbUpgradeTool, kRoot, enginetest::ComponentRun(kRoot));
    const std::string setup = kRoot + "\\VRX Servers\\DBUpgradeTool\\UpgradeSetup.xml";
    EXPECT_FALSE(component.SetDBUpgradeSetupXML());
    EXPECT_FALSE(Base::CFileUtils::IsFileExist(setup));

    const std::string shipped = "<UpgradeSetup><GUID/><UpgradeFrom><Version/></UpgradeFrom><UpgradeTo><Version/>"
                                "</UpgradeTo><VRXPath/><VRXClusterPath>shipped</VRXClusterPath></UpgradeSetup>";
    WriteFile(setup, shipped.substr(0, 50));
    EXPECT_FALSE(component.SetDBUpgradeSetupXML());
    EXPECT_EQ(ReadFile(setup), shipped.substr(0, 50));

    WriteFile(setup, shipped);
    ASSERT_TRUE(component.SetDBUpgradeSetupXML());
    SetUp::CRegeditInfo registry;
    const std::string guid = registry.GetProductGUIDOf(SetUp::CConfigXmlHandler::GetInstance()->GetProductType());
    ASSERT_FALSE(guid.empty());
    const std::string version = SetUp::CConfigXmlHandler::GetInstance()->GetVersion();
    EXPECT_EQ(Canonical(ReadFile(setup)),
              Canonical("<UpgradeSetup><GUID>" + guid + "</GUID><UpgradeFrom><Version>" +
                        component.GetInstalledVersion() + "</Version></UpgradeFrom><UpgradeTo><Version>" + version +
                        "</Version></UpgradeTo><VRXPath>" + kRoot +
                        "\\VRX Servers\\SYS</VRXPath><VRXClusterPath>shipped</VRXClusterPath></UpgradeSetup>"));
    EXPECT_EQ(component.GetUpgradeToVersion(setup), version);
    EXPECT_TRUE(component.UpgradeSetup(setup, kRoot + "\\VRX Servers\\ADS"));
    EXPECT_NE(ReadFile(setup).find("<VRXPath>" + kRoot + "\\VRX Servers\\ADS</VRXPath>"), std::string::npos);
    EXPECT_TRUE(component.SetUpgradeSetupValue(setup, "1", "GUID"));
    EXPECT_EQ(component.GetUpgradeErrorCode(setup), "");
    EXPECT_TRUE(TemporaryFiles(kRoot + "\\VRX Servers\\DBUpgradeTool").empty());

    // The message of a failed plug-in names it in the user's texts.
    SetUp::DBUpgradeToolResult result;
    result.ErrorCode = 9;
    result.PluginName = "\xe5\x91\x8a\xe8\xad\xa6"; // two Chinese characters, UTF-8 as the tool writes them
    CString message;
    EXPECT_TRUE(component.GetDBUpgradeErrorMessage(result, message));
    EXPECT_NE(message.find(L"\u544a\u8b66"), std::wstring::npos);
    result.ErrorCode = 0;
    EXPECT_FALSE(component.GetDBUpgradeErrorMessage(result, message));
}

// The installed platform's cluster share path is taken only from an element directly below the root;
// a file or an element that is not there leaves the path read before.
TEST(Editors, TheInstalledClusterSharePath)
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const std::string file = kFiles + "\\ClusterConfig.xml";
    struct Case {
        const char* text; // nullptr: no file
        const char* expected;
    };
    const Case cases[] = {
        {"<Cluster><ClusterSharePath>\\\\nas\\share</ClusterSharePath></Cluster>", "\\\\nas\\share"},
        {"<Cluster><Setup><ClusterSharePath>\\\\other</ClusterSharePath></Setup></Cluster>", "\\\\nas\\share"},
        {nullptr, "\\\\nas\\share"},
        {"<Cluster><ClusterSharePath/></Cluster>", ""},
    };
    for (const Case& c : cases) {
        DeleteFileA(file.c_str());
        if (c.text)
            WriteFile(file, c.text);
        engine->ReadClusterSharePath(file);
        EXPECT_EQ(engine->GetClusterSharePath(), c.expected) << (c.text ? c.text : "no file");
    }
}

TEST(Lines, FindReplaceAndProperties)
{
    SetUp::CComponent component(SetUp::kComponentSys, kRoot, enginetest::ComponentRun(kRoot));
    const std::string nginx = kFiles + "\\nginx.conf";
    WriteFile(nginx, "http {\n        listen       80;\n        listen       443 ssl;\n}\n");
    std::string line;
    EXPECT_EQ(component.FindFileLine(nginx, "listen       ", line, 0), 2);
    EXPECT_EQ(line, "        listen       80;");
    EXPECT_EQ(component.FindFileLine(nginx, "listen       ", line, 3), 3);
    EXPECT_EQ(component.FindFileLine(nginx, "listen       ", line, 4), SetUp::configedit::kLineNotFound);
    EXPECT_EQ(component.FindFileLine(kFiles + "\\none.conf", "listen", line, 0), SetUp::configedit::kFileUnreadable);
    EXPECT_TRUE(component.ReplaceFileLine(nginx, "        listen       8080;", 2));
    EXPECT_FALSE(component.ReplaceFileLine(nginx, "        listen       8443 ssl;", 5));
    EXPECT_FALSE(component.ReplaceFileLine(kFiles + "\\none.conf", "x", 1));
    EXPECT_FALSE(Exists(kFiles + "\\none.conf"));
    EXPECT_EQ(ReadFile(nginx), "http {\r\n        listen       8080;\r\n        listen       443 ssl;\r\n}\r\n");

    const std::string properties = kFiles + "\\conf\\config.properties";
    WriteFile(properties, "ums.1.rtspPortOld=1\r\nums.1.rtspPort= 554\r\nums.1.httpsPort=443\r\n");
    SetUp::CPropertiesFile file(component, properties);
    EXPECT_TRUE(file.SetPropertiesValue("ums.1.rtspPort", "10554"));
    EXPECT_FALSE(file.SetPropertiesValue("ums.1.webSocketPort", "9100"));
    EXPECT_EQ(ReadFile(properties), "ums.1.rtspPortOld=1\r\nums.1.rtspPort=10554\r\nums.1.httpsPort=443\r\n");
    EXPECT_TRUE(TemporaryFiles(kFiles).empty());
}

// The stream steps' use: the ports saved into the component object before the unpacking, written
// into the new layout after it (in the streaming gateway's own folder).
class StreamComponent : public SetUp::CComponent {
public:
    using SetUp::CComponent::CComponent;
    void SavePorts() { GetStreamDataPort(m_streamPortBackup); }
};

TEST(Lines, StreamPortsCarriedOverAnUpgrade)
{
    const std::string folder = kRoot + "\\VRX Servers\\Streaming Gateway";
    WriteFile(folder + "\\stream.xml", "<stream><rtsp port=\"10554\"/><websocket port=\"9100\"/>"
                                       "<web web_port=\"8443\" newrest_port=\"9443\"/></stream>");
    WriteFile(folder + "\\plugin_config.xml", "<c><TrevalaBroadcastPort>7003</TrevalaBroadcastPort></c>");
    StreamComponent gateway(SetUp::kComponentStreamingGateway, kRoot, enginetest::ComponentRun(kRoot));
    gateway.SavePorts();
    RemoveTree(folder);

    WriteFile(folder + "\\conf\\config.properties",
              "ums.1.rtspPort=554\r\nums.1.webSocketPort=9000\r\nums.1.httpsPort=443\r\n");
    WriteFile(folder + "\\bin\\plugin_config.xml",
              "<c><SingleStreamPort>1</SingleStreamPort><TrevalaBroadcastPort>3</TrevalaBroadcastPort></c>");
    gateway.SetStreamConfigPort();
    EXPECT_EQ(ReadFile(folder + "\\conf\\config.properties"),
              "ums.1.rtspPort=10554\r\nums.1.webSocketPort=9100\r\nums.1.httpsPort=9443\r\n");
    EXPECT_EQ(
        Canonical(ReadFile(folder + "\\bin\\plugin_config.xml")),
        Canonical("<c><SingleStreamPort>1</SingleStreamPort><TrevalaBroadcastPort>7003</TrevalaBroadcastPort></c>"));
}

// --- certificates ----------------------------------------------------------------------------------------

// One component object asks the maker directly while another component's step plan makes its
// certificates through the plan's certificate action, as the steps do: one maker, one lock, the tool
// written once.
TEST(Certificates, TwoComponentsAtOnceWriteTheToolOnce)
{
    bool adsMade = false;
    bool agentMade = false;
    std::string adsFolder;
    const std::string agentFolder = Temp() + "OpensslCreateCert-WatchDog";
    std::thread ads([&] {
        SetUp::CComponent component(SetUp::kComponentAds, kRoot, enginetest::ComponentRun(kRoot));
        adsMade = component.CreateServer("ADS", true, adsFolder);
    });
    std::thread agent([&] {
        SetUp::CComponent component(SetUp::kComponentAgent, kRoot, enginetest::ComponentRun(kRoot));
        agentMade = component.RunPlan("agent's step", SetUp::Plan().MakeCertificates(Temp(), "WatchDog", false)).Ok();
    });
    ads.join();
    agent.join();

    EXPECT_TRUE(adsMade);
    EXPECT_TRUE(agentMade);
    EXPECT_EQ(adsFolder, Temp() + "OpensslCreateCert-ADS");
    EXPECT_TRUE(Exists(adsFolder + "\\A-server"));
    EXPECT_TRUE(Exists(adsFolder + "\\Distributed-Server"));
    EXPECT_TRUE(Exists(agentFolder + "\\A-server"));
    EXPECT_FALSE(Exists(agentFolder + "\\Distributed-Server"));
    // Only the internal certificates ran the second script. (The two runs of "createCert.bat" append
    // to one record file at the same time, so its count says nothing; their certificates do.)
    EXPECT_EQ(Count(ReadFile(StandinRecordFolder() + "\\createInternalCert.bat.log"), "createInternalCert.bat|"), 1u);

    // A later component reuses the archive.
    SetUp::CComponent sys(SetUp::kComponentSys, kRoot, enginetest::ComponentRun(kRoot));
    std::string sysFolder;
    EXPECT_TRUE(sys.CreateServer("SYS", true, sysFolder));
    EXPECT_TRUE(Exists(sysFolder + "\\Distributed-Server"));
}

TEST(Certificates, ACertificateThatWasNotMadeIsReported)
{
    // The run's archive is cut short: nothing unpacks, and an earlier call's certificates in the
    // same folder do not pass for this call's.
    const std::string archive = Temp() + "OpensslCreateCert.7z";
    ASSERT_TRUE(Exists(archive));
    const std::string content = ReadFile(archive);
    WriteFile(archive, content.substr(0, 60));
    SetUp::CComponent ads(SetUp::kComponentAds, kRoot, enginetest::ComponentRun(kRoot));
    std::string folder;
    EXPECT_FALSE(ads.CreateServer("ADS", true, folder));
    EXPECT_FALSE(Exists(folder + "\\A-server"));

    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_EQ(Count(log, "free resource 'OpensslCreateCert.7z'"), 1u) << log;
    EXPECT_EQ(Count(log, "unzip 'OpensslCreateCert.7z' to ["), 4u);
    EXPECT_NE(log.find("certificates 'ADS' not made"), std::string::npos);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new Environment);
    return RUN_ALL_TESTS();
}
