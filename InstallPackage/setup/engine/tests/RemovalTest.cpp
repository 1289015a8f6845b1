// Removal of the product's install folder under Wine: the registered folder goes with all it
// holds, and a registered folder that is a system folder or a drive root stays whatever the
// registry says. One registered root per run (the engine keeps the first it reads): REMOVAL_ROOT
// is "product", "windows" or "drive".
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/RegeditInfo.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"
#include "engine/RunGather.h"

using namespace enginetest;

namespace {

const std::string kWork = "C:\\removal test";
const std::string kLogDir = kWork + "\\log";

std::string Mode()
{
    const char* mode = std::getenv("REMOVAL_ROOT");
    return mode ? mode : "product";
}

std::string WindowsFolder()
{
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, MAX_PATH);
    return folder;
}

void Register(const std::string& root)
{
    SetUp::CRegeditInfo registry;
    registry.SetProductType(SetUp::CConfigXmlHandler::GetInstance()->GetProductType());
    ASSERT_TRUE(registry.WriteInstallLocation(root));
    ASSERT_EQ(SetUp::CProcessMgr::GetInstance()->GetInstallPath(), root);
}

// Before the folder goes: the install type and the data folder of the registered platform.
TEST(InstalledPlatform, InstallTypeIsReadWithoutWritingBack)
{
    if (Mode() != "product")
        GTEST_SKIP() << "the product folder only";
    const std::string root = kWork + "\\Brand";
    Register(root);
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const std::string config = root + "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\Config.xml";
    const struct {
        const char* content;
        int type;
    } cases[] = {
        {"<Config><InstallType>2</InstallType></Config>", SetUp::kInstallTypeMirrorHotSpare},
        {"<Config><InstallType>1</InstallType></Config>", SetUp::kInstallTypeSharedStorageHotSpare},
        {"<Config><InstallType> 2</InstallType></Config>", SetUp::kInstallTypeNormal},
        {"<Config><InstallType>2</InstallType>", SetUp::kInstallTypeNormal}, // damaged: kept as it is
    };
    for (const auto& c : cases) {
        WriteFile(config, c.content);
        EXPECT_EQ(engine->GetInstallType(), c.type) << c.content;
        EXPECT_EQ(ReadFile(config), c.content);
    }
    // No platform service here: a fresh installation's data folder, found without any file.
    EXPECT_EQ(engine->GetDataPath(), root + "\\VRX Servers\\PGData");
    engine->SetDataPath("E:\\Data");
    EXPECT_EQ(engine->GetDataPath(), "E:\\Data");
}

// Data the user keeps, and the point-in-time archive in the database's folder, wait beside the install root
// while it goes and come back to their paths, whichever asks for the parking first and however often: the
// database's removal (before its folder goes) and then the clean-up, or the clean-up alone, asked twice.
// One park each, one move back, nothing else of the folder left.
TEST(InstallFolderRemoval, KeptDataAreParkedOnceAndComeBackToTheirPaths)
{
    if (Mode() != "product")
        GTEST_SKIP() << "the product folder only";
    const std::string root = kWork + "\\Brand";
    Register(root);
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const std::string data = root + "\\VRX Servers\\PGData";
    const std::string database = root + "\\VRX Servers\\PostgreSQL11.8";
    const std::string archive = database + "\\archive";
    for (const bool databaseRemovalFirst : {true, false}) {
        SCOPED_TRACE(databaseRemovalFirst ? "the database's removal, then the clean-up" : "the clean-up's park twice");
        // The removal's own operation: what its steps park and bring back is its own.
        const auto removal = std::make_shared<SetUp::OperationRun>("uninstall");
        engine->SetKeepDbData(*removal, true);
        WriteFile(data + "\\base\\1.dat", "rows");
        WriteFile(archive + "\\qend_pg_base_backup\\base.tar.gz", "backup");
        WriteFile(database + "\\qend_scripts\\PITR\\ArchivePathRecord\\UseForClean\\Path\\ArchivePath.txt",
                  "\"" + archive + "\"\r\n");
        WriteFile(database + "\\bin\\postgres.exe", "program");
        WriteFile(root + "\\VRX Servers\\SYS\\SYS.exe", "program");
        engine->SetDataPath(data);
        removal->Hold(SetUp::GatherRemovalRun(root));
        const size_t logStart = StopLogAndRead(kLogDir).size();
        StartLog(kLogDir);

        if (databaseRemovalFirst) {
            SetUp::CComponent component(SetUp::kComponentDatabase, root, removal->run);
            EXPECT_TRUE(component.uninstall().Complete());
            EXPECT_FALSE(Exists(database + "\\bin")) << "the database's folder stayed";
        } else {
            engine->delDBPath(*removal);
        }
        engine->delDBPath(*removal);
        engine->delInstallPath(*removal);
        engine->MoveKeptDataBack(*removal);

        const std::string log = StopLogAndRead(kLogDir).substr(logStart);
        StartLog(kLogDir);
        EXPECT_EQ(ReadFile(data + "\\base\\1.dat"), "rows") << log;
        EXPECT_EQ(ReadFile(archive + "\\qend_pg_base_backup\\base.tar.gz"), "backup") << log;
        EXPECT_FALSE(Exists(kWork + "\\PGData")) << log;
        EXPECT_FALSE(Exists(kWork + "\\archive")) << log;
        EXPECT_FALSE(Exists(database + "\\bin")) << log;
        EXPECT_FALSE(Exists(root + "\\VRX Servers\\SYS")) << log;
        size_t parks = 0;
        for (size_t at = log.find("wait at "); at != std::string::npos; at = log.find("wait at ", at + 1))
            ++parks;
        EXPECT_EQ(parks, 2u) << "the data and the archive, each once\n" << log;
        EXPECT_EQ(engine->GetFailures(), std::vector<std::string>()) << log;
        EXPECT_EQ(removal->Outcome().FailureTexts(), std::vector<std::string>()) << log;
        // Once back, they keep their folder: a later park or folder removal of the same removal takes nothing.
        engine->delDBPath(*removal);
        engine->delInstallPath(*removal);
        EXPECT_EQ(ReadFile(data + "\\base\\1.dat"), "rows");
        EXPECT_EQ(ReadFile(archive + "\\qend_pg_base_backup\\base.tar.gz"), "backup");
        RemoveTree(root);
    }
    engine->SetKeepDbData(false);
}

// Data the user chose to keep are parked beside the install root before the folder goes; when that
// move fails (a folder of that name with other data is in the way) the folder and the data stay.
TEST(InstallFolderRemoval, KeptDataThatCouldNotBeParkedKeepTheFolder)
{
    if (Mode() != "product")
        GTEST_SKIP() << "the product folder only";
    const std::string root = kWork + "\\Brand";
    Register(root);
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const std::string data = root + "\\VRX Servers\\PGData";
    const std::string inTheWay = kWork + "\\PGData\\other.txt";
    WriteFile(data + "\\base\\1.dat", "rows");
    WriteFile(inTheWay, "other data where the data would be parked");
    engine->SetDataPath(data);
    engine->SetKeepDbData(true);

    engine->delDBPath();
    engine->delInstallPath();

    EXPECT_EQ(ReadFile(data + "\\base\\1.dat"), "rows") << "the kept data went with the install folder";
    EXPECT_EQ(ReadFile(inTheWay), "other data where the data would be parked");
    // The log is read by the next test: the lines of this one are among it.
    engine->SetKeepDbData(false);
    RemoveTree(kWork + "\\PGData");
}

TEST(InstallFolderRemoval, TakesTheRegisteredFolderOrRefusesASystemOne)
{
    const std::string mode = Mode();
    std::string root;
    std::vector<std::string> mustStay;
    if (mode == "product") {
        root = kWork + "\\Brand";
        WriteFile(root + "\\VRX Servers\\SYS\\maintain\\Config.xml", "<Config/>");
        WriteFile(root + "\\readme.txt", "text");
    } else if (mode == "windows") {
        root = WindowsFolder();
        mustStay = {root + "\\system32", root + "\\win.ini"};
    } else {
        root = WindowsFolder().substr(0, 2) + "\\";
        mustStay = {WindowsFolder(), kWork};
    }
    for (const std::string& path : mustStay)
        ASSERT_TRUE(Exists(path)) << path;
    Register(root);

    SetUp::CProcessMgr::GetInstance()->delInstallPath();

    const std::string log = StopLogAndRead(kLogDir);
    if (mode == "product") {
        EXPECT_FALSE(Exists(root));
        EXPECT_NE(log.find("delete install path finised."), std::string::npos) << log;
        // The earlier test's refusal, told in the same log.
        EXPECT_NE(log.find("the database data to keep were not moved out of"), std::string::npos) << log;
        EXPECT_NE(log.find("the database data to keep are still in"), std::string::npos) << log;
    } else {
        for (const std::string& path : mustStay)
            EXPECT_TRUE(Exists(path)) << path;
        EXPECT_NE(log.find("refuse to delete folder"), std::string::npos) << log;
        EXPECT_EQ(log.find("delete install path finised."), std::string::npos) << log;
    }
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    RemoveTree(kWork);
    MakeFolders(kLogDir);
    StartLog(kLogDir);
    SetUp::CConfigXmlHandler::GetInstance()->InitProductGUID();
    return RUN_ALL_TESTS();
}
