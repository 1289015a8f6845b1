// The installed platform's folders: where the data and the install type are found, what the
// uninstall removes, which folders it never removes, and the readers that leave files untouched.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "config/Codes.h"
#include "run/InstallFolders.h"

namespace {

// Checks the rules that decide where an installation's data and install type are looked up, which
// folders a removal may take, and how pending renames and XML settings are read. Nearly all tests
// are tables: a row holds the facts and the expected answer, and a loop or a parameterised test
// feeds it to a function that gets its facts as arguments. The path constants here are shared by
// those tables, so changing one moves inputs and expectations together. Only the XmlReader tests
// write files, in a temporary folder made for the running test and deleted after it.
const std::string kRoot = "D:\\Brand";
// Spelled out instead of built from kRoot, so the two literals have to change together: the
// shared-root tables need this folder to lie inside kRoot.
const std::string kServers = "D:\\Brand\\VRX Servers";
const std::string kRuntimeStorage = kServers + "\\SYS\\META_INFO\\SYS\\runtime_script\\Storage.xml";

// --- the data folder ------------------------------------------------------------------------------

struct DataPathCase {
    // Also becomes the test's name through the lambda at the end of the table, so it has to be
    // unique there and may hold only letters, digits and underscores, as GoogleTest demands of
    // parameter names.
    const char* name;
    SetUp::DataPathFacts facts;
    // The expected folder when the facts alone settle it. It is empty when the answer has to be
    // read from settingsFile; rows where both are empty have neither a fixed folder nor a file to
    // read.
    std::string path;
    std::string settingsFile;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DataPathCase. Without it a failing row would be printed as raw bytes instead of by its name.
void PrintTo(const DataPathCase& c, std::ostream* os)
{
    *os << c.name;
}

// What the machine has: SYS's service, the full product under its own GUID.
enum Machine { kNeither = 0, kSysService = 1, kFullGuid = 2 };

// Takes machine as an int because combining two Machine values with | gives an int: kSysService |
// kFullGuid is 3, and each mask then picks its own bit out. The recorded data path is left at its
// default; a row that needs one wraps this call in Recorded.
SetUp::DataPathFacts Data(int productType, int machine, const char* version)
{
    SetUp::DataPathFacts facts;
    facts.productType = productType;
    facts.sysServiceExists = (machine & kSysService) != 0;
    facts.fullGuidPackage = (machine & kFullGuid) != 0;
    facts.installedVersion = version;
    return facts;
}

// Works on its own copy of the facts and returns it, so that it can wrap Data inside a table row.
SetUp::DataPathFacts Recorded(SetUp::DataPathFacts facts, const char* dataPath)
{
    facts.recordedDataPath = dataPath;
    return facts;
}

class DataPath : public testing::TestWithParam<DataPathCase> {};

// Compares both fields of the source, so a row also fails when the right place is found but the
// other field is filled as well.
TEST_P(DataPath, ComesFromTheRightPlace)
{
    const DataPathCase& c = GetParam();
    const SetUp::DataPathSource source = SetUp::ChooseDataPathSource(kRoot, c.facts);
    EXPECT_EQ(source.path, c.path);
    EXPECT_EQ(source.settingsFile, c.settingsFile);
}

// For the full product the service is looked at first: without it the recorded path wins, else the
// default PGData folder, even at version 1.00.000. With the service and the full GUID the version
// decides: 1.02.999 gives the fixed PostgreSQL folder, 1.03.000 and 1.03.9 the maintain file,
// 1.04.000 and later the runtime file. Without that GUID, 1.00.000 already reads the runtime file.
// The Wyfe row carries both facts and an old version to show that these version steps belong to
// the full product alone.
INSTANTIATE_TEST_SUITE_P(
    Products, DataPath,
    testing::Values(
        DataPathCase{"fresh_full", Data(SetUp::kProductFull, kFullGuid, "1.00.000"), kServers + "\\PGData", ""},
        DataPathCase{"fresh_full_other_guid", Data(SetUp::kProductFull, kNeither, ""), kServers + "\\PGData", ""},
        DataPathCase{"full_without_sys_keeps_its_recorded_path",
                     Recorded(Data(SetUp::kProductFull, kFullGuid, "2.4.1"), "E:\\Chosen\\PGData"), "E:\\Chosen\\PGData",
                     ""},
        DataPathCase{"full_other_guid_without_sys_keeps_its_recorded_path",
                     Recorded(Data(SetUp::kProductFull, kNeither, "2.4.1"), "E:\\Chosen\\PGData"), "E:\\Chosen\\PGData",
                     ""},
        // With the service the settings file stays the source, as before.
        DataPathCase{"full_with_sys_reads_its_settings",
                     Recorded(Data(SetUp::kProductFull, kSysService | kFullGuid, "2.4.1"), "E:\\Chosen\\PGData"), "",
                     kRuntimeStorage},
        DataPathCase{"full_before_1_03", Data(SetUp::kProductFull, kSysService | kFullGuid, "1.02.999"),
                     kServers + "\\PostgreSQL\\data", ""},
        DataPathCase{"full_1_03", Data(SetUp::kProductFull, kSysService | kFullGuid, "1.03.000"), "",
                     kServers + "\\VRX\\maintain\\Storage.xml"},
        DataPathCase{"full_1_03_9", Data(SetUp::kProductFull, kSysService | kFullGuid, "1.03.9"), "",
                     kServers + "\\VRX\\maintain\\Storage.xml"},
        DataPathCase{"full_1_04", Data(SetUp::kProductFull, kSysService | kFullGuid, "1.04.000"), "", kRuntimeStorage},
        DataPathCase{"full_2_1", Data(SetUp::kProductFull, kSysService | kFullGuid, "2.1.0"), "", kRuntimeStorage},
        // A patched installation is not older than its own version, nor than an older one.
        DataPathCase{"full_1_03_patch", Data(SetUp::kProductFull, kSysService | kFullGuid, "1.03.000.patch2"), "",
                     kServers + "\\VRX\\maintain\\Storage.xml"},
        DataPathCase{"full_2_0_patch", Data(SetUp::kProductFull, kSysService | kFullGuid, "2.0.000.patch1"), "",
                     kRuntimeStorage},
        DataPathCase{"full_other_guid_old_version", Data(SetUp::kProductFull, kSysService, "1.00.000"), "",
                     kRuntimeStorage},
        DataPathCase{"ads", Data(SetUp::kProductAds, kNeither, ""), "", kServers + "\\ADS\\maintain\\Storage.xml"},
        DataPathCase{"varnet_pro_without_sys", Data(SetUp::kProductVarnetPro, kNeither, ""), "", kRuntimeStorage},
        DataPathCase{"varnet_lite", Data(SetUp::kProductVarnetLite, kSysService, ""), "", kRuntimeStorage},
        DataPathCase{"wyfe_varnet", Data(SetUp::kProductWyfeVarnet, kSysService | kFullGuid, "1.00.000"), "",
                     kRuntimeStorage},
        DataPathCase{"open_api_registry_only", Data(SetUp::kProductOpenApi, kSysService | kFullGuid, "2.0.0"), "", ""},
        DataPathCase{"sac_registry_only", Data(SetUp::kProductSac, kSysService, ""), "", ""},
        DataPathCase{"client_registry_only", Data(SetUp::kProductClient, kNeither, ""), "", ""},
        DataPathCase{"language_registry_only", Data(SetUp::kProductLanguage, kSysService, ""), "", ""}),
    [](const testing::TestParamInfo<DataPathCase>& info) { return std::string(info.param.name); });

// --- the install type ------------------------------------------------------------------------------

struct InstallTypeCase {
    const char* name;
    int productType;
    bool fullGuid;
    const char* version;
    // Expected together with element: both are filled, or both are empty when the product has no
    // such file or the version is too old for it.
    std::string file;
    std::string element;
    // Filled in a single row, version 1.00.999 of the full product, where file and element stay
    // empty. A source therefore names one kind of file or the other, not both.
    std::string oldVersionFile;
};

void PrintTo(const InstallTypeCase& c, std::ostream* os)
{
    *os << c.name;
}

class InstallTypeFile : public testing::TestWithParam<InstallTypeCase> {};

// All three fields are compared in each row, so an answer that named the current file and the old
// one at once would fail.
TEST_P(InstallTypeFile, IsChosenByProductAndVersion)
{
    const InstallTypeCase& c = GetParam();
    SetUp::InstallTypeFacts facts;
    facts.productType = c.productType;
    facts.fullGuidPackage = c.fullGuid;
    facts.installedVersion = c.version;
    // Ends in a backslash, and the storage access row expects "Config.xml" directly behind it, so
    // the directory has to arrive with its separator. It is set for the other products too, which
    // shows that their answers do not depend on it.
    facts.productPublicDir = "C:\\Users\\Public\\Brand\\{guid}\\";
    const SetUp::InstallTypeSource source = SetUp::ChooseInstallTypeSource(kRoot, facts);
    EXPECT_EQ(source.file, c.file);
    EXPECT_EQ(source.element, c.element);
    EXPECT_EQ(source.oldVersionFile, c.oldVersionFile);
}

// Unlike kRuntimeStorage, which lies directly in runtime_script, this file lies one level deeper,
// in the maintain folder.
const std::string kRuntimeConfig = kServers + "\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\Config.xml";

INSTANTIATE_TEST_SUITE_P(
    Products, InstallTypeFile,
    testing::Values(
        InstallTypeCase{"full_before_1_01", SetUp::kProductFull, true, "1.00.999", "", "",
                        kServers + "\\VRX\\maintain\\Setup.xml"},
        InstallTypeCase{"full_1_01", SetUp::kProductFull, true, "1.01.000", kServers + "\\VRX\\maintain\\Config.xml",
                        "InstallType", ""},
        InstallTypeCase{"full_1_03", SetUp::kProductFull, true, "1.03.000", kServers + "\\SYS\\maintain\\Config.xml",
                        "InstallType", ""},
        InstallTypeCase{"full_1_99", SetUp::kProductFull, true, "1.99.0", kServers + "\\SYS\\maintain\\Config.xml",
                        "InstallType", ""},
        InstallTypeCase{"full_2_0", SetUp::kProductFull, true, "2.0.000", kRuntimeConfig, "InstallType", ""},
        InstallTypeCase{"full_1_01_patch", SetUp::kProductFull, true, "1.01.000.patch1",
                        kServers + "\\VRX\\maintain\\Config.xml", "InstallType", ""},
        InstallTypeCase{"full_other_guid_old", SetUp::kProductFull, false, "1.00.000", kRuntimeConfig, "InstallType",
                        ""},
        InstallTypeCase{"open_api", SetUp::kProductOpenApi, false, "",
                        kServers + "\\OpenAPI\\OpenDataServer\\maintain\\Storage.xml", "HotSpareInstallType", ""},
        InstallTypeCase{"sac", SetUp::kProductSac, false, "", "C:\\Users\\Public\\Brand\\{guid}\\Config.xml",
                        "InstallType", ""},
        InstallTypeCase{"calderin", SetUp::kProductCalderin, false, "", kRoot + "\\Config.xml", "InstallType", ""},
        InstallTypeCase{"ads_none", SetUp::kProductAds, false, "", "", "", ""},
        InstallTypeCase{"varnet_none", SetUp::kProductVarnetPro, false, "", "", "", ""},
        InstallTypeCase{"client_none", SetUp::kProductClient, false, "", "", "", ""}),
    [](const testing::TestParamInfo<InstallTypeCase>& info) { return std::string(info.param.name); });

// The two readers give "0" and "1" opposite meanings: "1" is the shared-storage hot spare in the
// current files, "0" in the old ones. Reading a file with the wrong one would therefore swap the
// types without any error. The rows " 2", "2 " and "02" rule out a number parser, which would
// accept some of them as 2; whatever is not an exact known digit falls back to the normal type.
TEST(InstallTypeText, OnlyTheExactDigitsCount)
{
    const struct {
        const char* text;
        int type;
        int oldVersionType;
    } cases[] = {
        {"0", SetUp::kInstallTypeNormal, SetUp::kInstallTypeSharedStorageHotSpare},
        {"1", SetUp::kInstallTypeSharedStorageHotSpare, SetUp::kInstallTypeNormal},
        {"2", SetUp::kInstallTypeMirrorHotSpare, SetUp::kInstallTypeNormal},
        {" 2", SetUp::kInstallTypeNormal, SetUp::kInstallTypeNormal},
        {"2 ", SetUp::kInstallTypeNormal, SetUp::kInstallTypeNormal},
        {"02", SetUp::kInstallTypeNormal, SetUp::kInstallTypeNormal},
        {"3", SetUp::kInstallTypeNormal, SetUp::kInstallTypeNormal},
        {"", SetUp::kInstallTypeNormal, SetUp::kInstallTypeNormal},
        {"true", SetUp::kInstallTypeNormal, SetUp::kInstallTypeNormal},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SetUp::InstallTypeFromText(c.text), c.type) << "'" << c.text << "'";
        EXPECT_EQ(SetUp::InstallTypeFromOldVersionText(c.text), c.oldVersionType) << "'" << c.text << "'";
    }
}

TEST(AgentDetails, OldFullPlatformsKeepThemWithTheWatchdog)
{
    // The watchdog folder is expected only with the full GUID and a version below 1.05: 1.04.999
    // still gets it, 1.05.000 and its patch do not. An empty version counts as older than 1.05, so
    // it gets the watchdog file too. Without the GUID even 1.00.000 gets the agent's file.
    const std::string watchdog = kServers + "\\Watchdog\\WatchDogServer\\ComponentDetail.config";
    const std::string agent = kServers + "\\TuvoAgent\\META_INFO\\TuvoAgent\\runtime_script\\ComponentDetail.config";
    const struct {
        bool fullGuid;
        const char* version;
        // A reference to one of the two strings above, which therefore have to be declared before
        // the table and outlive it.
        const std::string& file;
    } cases[] = {
        {true, "1.04.999", watchdog}, {true, "1.05.000", agent},  {true, "1.05.000.patch1", agent},
        {true, "", watchdog},         {false, "1.00.000", agent}, {false, "2.0.0", agent},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetUp::AgentDetailFile(kRoot, c.fullGuid, c.version), c.file) << c.fullGuid << " " << c.version;
}

// --- removal ------------------------------------------------------------------------------------------

TEST(DatabaseData, OwnedByTheProductsThatInstallIt)
{
    // What the machine has: the full product installed, a shared-storage hot spare.
    enum Has { kAlone = 0, kFullInstalled = 1, kSharedStorage = 2 };
    enum Ownership { kNotOwned, kOwned };
    // Two products change sides with what is installed beside them. Open API owns the data when
    // alone but not beside the full product. Storage access is the other way round: it owns
    // nothing when alone, and owns the data when the full product and shared storage are both
    // there. The client and language rows set both bits to show that these make no owner of them.
    const struct {
        int productType;
        int has;
        Ownership data;
    } cases[] = {
        {SetUp::kProductFull, kFullInstalled, kOwned},
        {SetUp::kProductAds, kAlone, kOwned},
        {SetUp::kProductVarnetPro, kAlone, kOwned},
        {SetUp::kProductVarnetLite, kSharedStorage, kOwned},
        {SetUp::kProductWyfeVarnet, kFullInstalled | kSharedStorage, kOwned},
        {SetUp::kProductOpenApi, kAlone, kOwned},
        {SetUp::kProductOpenApi, kFullInstalled, kNotOwned},
        {SetUp::kProductSac, kAlone, kNotOwned},
        {SetUp::kProductSac, kFullInstalled | kSharedStorage, kOwned},
        {SetUp::kProductClient, kFullInstalled | kSharedStorage, kNotOwned},
        {SetUp::kProductCalderin, kAlone, kNotOwned},
        {SetUp::kProductLanguage, kFullInstalled | kSharedStorage, kNotOwned},
    };
    for (const auto& c : cases) {
        // The bits are taken apart here because OwnsDatabaseData takes two plain flags; has may
        // hold both, as 1 | 2 = 3.
        const bool fullInstalled = (c.has & kFullInstalled) != 0;
        const bool sharedStorage = (c.has & kSharedStorage) != 0;
        EXPECT_EQ(SetUp::OwnsDatabaseData(c.productType, fullInstalled, sharedStorage), c.data == kOwned)
            << "type " << c.productType << " full " << fullInstalled << " shared " << sharedStorage;
    }
}

TEST(SharedStorage, FolderToDeleteByProduct)
{
    // For the full product the folder to delete is the share's parent: "E:\Share\Brand\data" gives
    // "E:\Share\Brand", with or without a trailing backslash. Storage access goes up to the parent
    // only when the full product is absent. Beside it, "E:\Share\Brand\sac" has to be returned as
    // it is, because the parent also holds the full product's data folder. An empty answer means
    // there is nothing to delete.
    const struct {
        int productType;
        const char* share;
        bool fullInstalled;
        const char* folder;
    } cases[] = {
        {SetUp::kProductFull, "E:\\Share\\Brand\\data", false, "E:\\Share\\Brand"},
        {SetUp::kProductFull, "E:\\Share\\Brand\\data\\", true, "E:\\Share\\Brand"},
        {SetUp::kProductSac, "E:\\Share\\Brand\\sac", true, "E:\\Share\\Brand\\sac"},
        {SetUp::kProductSac, "E:\\Share\\Brand\\sac", false, "E:\\Share\\Brand"},
        {SetUp::kProductFull, "", false, ""},
        {SetUp::kProductAds, "E:\\Share\\Brand\\data", false, ""},
        {SetUp::kProductVarnetPro, "E:\\Share\\Brand\\data", false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetUp::SharedStorageFolderToDelete(c.productType, c.share, c.fullInstalled), c.folder)
            << c.productType << " " << c.share;
}

TEST(SharedStorage, ShareOnADriveRootIsNeverDeleted)
{
    // A share right below a drive or server root would leave the root itself to delete.
    for (const char* share : {"E:\\data", "E:\\", "\\\\server\\share\\data", "data"}) {
        // Joins the two functions as a deletion needs them: whatever folder the first returns for
        // such a share, the second has to refuse it. The list of system folders is empty on
        // purpose, so the refusal has to come from the form of the path alone, such as a bare
        // drive, a server share or an empty string.
        const std::string folder = SetUp::SharedStorageFolderToDelete(SetUp::kProductFull, share, false);
        EXPECT_TRUE(SetUp::IsProtectedFolder(folder, {})) << share << " -> '" << folder << "'";
    }
}

TEST(Paths, ParentFolder)
{
    // The result carries no trailing separator, so "D:\Brand" gives "D:" and not "D:\". Doubled
    // and trailing separators are skipped when the last name is cut off, while forward slashes in
    // the rest stay as written. A single name has no parent and gives an empty string.
    const struct {
        const char* path;
        const char* parent;
    } cases[] = {
        {"D:\\Brand", "D:"},
        {"D:\\Program Files\\Brand", "D:\\Program Files"},
        {"D:\\Program Files\\Brand\\", "D:\\Program Files"},
        {"D:\\Program Files\\\\Brand\\\\", "D:\\Program Files"},
        {"D:/Program Files/Brand", "D:/Program Files"},
        {"Brand", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetUp::ParentFolder(c.path), c.parent) << c.path;
}

// Where kept data wait while the install root goes. A root right under a drive root parks at that
// drive's root folder: "D:" alone would be the command interpreter's current folder on D:.
TEST(Paths, KeptFoldersAreParkedBesideTheRootUnderTheirOwnNames)
{
    using Parked = std::vector<std::pair<std::string, std::string>>;
    // Nested folders give one move, since moving the outer one takes the inner one along; the rows
    // list the outer folder first in one case and last in another, so the answer may not depend on
    // order. Folders are matched without regard to case or slash direction, which makes
    // "e:/brand/pgdata/" a repeat of "E:\Brand\PGData". "D:\Brand Data" only shares a prefix with
    // the root and stays where it is.
    const struct {
        const char* name;
        std::string root;
        std::vector<std::string> kept;
        // Pairs of the folder as it was passed in and the place where it waits. The first keeps
        // its spelling, including a trailing backslash; the second is built from the root's parent
        // and the folder's last name, without one.
        Parked parked;
    } cases[] = {
        {"data in the root", "D:\\Program Files\\Brand", {"D:\\Program Files\\Brand\\VRX Servers\\PGData"},
         {{"D:\\Program Files\\Brand\\VRX Servers\\PGData", "D:\\Program Files\\PGData"}}},
        {"root under a drive root", "D:\\Brand", {"D:\\Brand\\VRX Servers\\PGData"},
         {{"D:\\Brand\\VRX Servers\\PGData", "D:\\PGData"}}},
        {"root under a drive root, trailing separator", "D:\\Brand\\", {"D:\\Brand\\VRX Servers\\PGData\\"},
         {{"D:\\Brand\\VRX Servers\\PGData\\", "D:\\PGData"}}},
        {"a data folder of another name keeps it", "D:\\Brand", {"D:\\Brand\\My Data"},
         {{"D:\\Brand\\My Data", "D:\\My Data"}}},
        {"the archive beside the data", "E:\\Apps\\Brand",
         {"E:\\Apps\\Brand\\VRX Servers\\PGData", "E:\\Apps\\Brand\\VRX Servers\\PostgreSQL11.8\\pitr"},
         {{"E:\\Apps\\Brand\\VRX Servers\\PGData", "E:\\Apps\\PGData"},
          {"E:\\Apps\\Brand\\VRX Servers\\PostgreSQL11.8\\pitr", "E:\\Apps\\pitr"}}},
        {"the archive inside the data goes with them", "E:\\Brand",
         {"E:\\Brand\\PGData", "e:\\brand\\pgdata\\archive"}, {{"E:\\Brand\\PGData", "E:\\PGData"}}},
        {"the data inside the archive go with it", "E:\\Brand", {"E:\\Brand\\keep\\PGData", "E:\\Brand\\keep"},
         {{"E:\\Brand\\keep", "E:\\keep"}}},
        {"the same folder twice, once", "E:\\Brand", {"E:\\Brand\\PGData", "e:/brand/pgdata/"},
         {{"E:\\Brand\\PGData", "E:\\PGData"}}},
        {"outside the root: stays where it is", "D:\\Brand", {"E:\\Data\\PGData", "D:\\Brand Data\\PGData", ""}, {}},
        {"the root itself is no folder inside it", "D:\\Brand", {"D:\\Brand"}, {}},
        {"a drive root has no parent", "D:\\", {"D:\\PGData"}, {}},
    };
    for (const auto& c : cases) {
        Parked parked;
        for (const SetUp::ParkedFolder& folder : SetUp::FoldersToPark(c.root, c.kept))
            parked.emplace_back(folder.path, folder.parked);
        // Vectors compare element by element, so the order of the moves is checked as well: the
        // data comes before the archive when they were passed in that order.
        EXPECT_EQ(parked, c.parked) << c.name;
    }
}

TEST(Paths, InsideComparesWholeComponents)
{
    // Inside is strict: a folder is not inside itself, with or without a trailing backslash. Names
    // are compared whole, since a plain prefix test would put "C:\Data2\PGData" into "C:\Data". An
    // empty folder holds nothing; taken as a prefix it would hold every path.
    const struct {
        const char* path;
        const char* folder;
        bool inside;
    } cases[] = {
        {"C:\\Data\\PGData", "C:\\Data", true},
        {"C:\\Data2\\PGData", "C:\\Data", false},
        {"C:\\Data2", "C:\\Data", false},
        {"C:\\Data", "C:\\Data", false},
        {"C:\\Data\\", "C:\\Data", false},
        {"C:\\Data", "C:\\Data\\PGData", false},
        {"c:\\data\\pgdata", "C:\\DATA", true},
        {"C:\\Data\\PGData", "C:\\Data\\", true},
        {"C:\\Data\\\\PGData\\", "C:\\Data", true},
        {"C:/Data/PGData", "C:\\Data", true},
        {"D:\\Brand\\VRX Servers\\PGData", "D:\\Brand", true},
        {"D:\\Brand Data\\PGData", "D:\\Brand", false},
        {"E:\\Brand\\PGData", "D:\\Brand", false},
        {"C:\\Data\\PGData", "", false},
        {"", "C:\\Data", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetUp::IsPathInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
    EXPECT_TRUE(SetUp::IsSamePath("C:\\Data\\", "c:/data"));
    EXPECT_FALSE(SetUp::IsSamePath("C:\\Data", "C:\\Data2"));
    // Two empty paths are not the same folder, so an unset path never matches another unset one.
    EXPECT_FALSE(SetUp::IsSamePath("", ""));
}

// --- products sharing a root --------------------------------------------------------------------------

// A product's own folder: its root alone, inside the root of the product it is installed beside.
TEST(SharedRoot, EachProductsOwnFolder)
{
    const struct {
        const char* name;
        int productType;
        // The rows name only the products that are present; members left out of a designated
        // initialiser keep their defaults.
        SetUp::RegisteredBeside beside;
        // Which neighbour counts depends on the product. Storage access moves into its subfolder
        // beside the platform or the open-API product, while open API does so only beside the
        // platform and keeps the root beside an ADS product. The platform keeps the root whoever
        // else is registered. Calderin gets its subfolder even with nothing beside it.
        std::string folder;
    } cases[] = {
        {"the platform", SetUp::kProductFull, {.openApi = true, .sac = true}, kRoot},
        {"storage access alone", SetUp::kProductSac, {}, kRoot},
        {"storage access beside the platform", SetUp::kProductSac, {.full = true},
         kServers + "\\StorageAccessComponent"},
        {"storage access beside the open-API product", SetUp::kProductSac, {.openApi = true},
         kServers + "\\StorageAccessComponent"},
        {"open API alone", SetUp::kProductOpenApi, {}, kRoot},
        {"open API beside the platform", SetUp::kProductOpenApi, {.full = true}, kServers + "\\OpenAPI"},
        {"open API beside an ADS product only", SetUp::kProductOpenApi, {.ads = true}, kRoot},
        {"the client beside the platform", SetUp::kProductClient, {.full = true}, kRoot + "\\Client"},
        {"the client alone", SetUp::kProductClient, {}, kRoot},
        {"ADS beside the client", SetUp::kProductAds, {.client = true}, kServers},
        {"Calderin", SetUp::kProductCalderin, {}, kRoot + "\\CalderinCore"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetUp::ProductOwnFolder(c.productType, kRoot, c.beside), c.folder) << c.name;
    // Without a root the answer has to stay empty. Appending the subfolder anyway would give a
    // path without a drive, which Windows resolves against the current folder or drive.
    EXPECT_EQ(SetUp::ProductOwnFolder(SetUp::kProductSac, "", {.full = true}), "") << "no root, no folder";
}

// What a removal may take where products share a root: its own folders, never a folder another registered
// product owns, holds or lies in (the platform's "installation log" and agent beside the storage access).
TEST(SharedRoot, ARemovalTakesOnlyItsOwnFolders)
{
    const std::string sac = kServers + "\\StorageAccessComponent";
    const std::string openApi = kServers + "\\OpenAPI";
    const std::vector<SetUp::OwnedFolder> platform = {{kRoot, "the platform"}};
    const std::vector<SetUp::OwnedFolder> sacAndOpenApi = {{sac, "storage access"}, {openApi, "open API"}};
    // The storage access folder lies inside the platform's root and may still be taken, so a
    // product's own folder outweighs the fact that another's root surrounds it. The reverse does
    // not hold: the platform may not take its root or its servers' folder while they contain
    // another product's folder. "E:\PGData" is in nobody's folder and may go, and "D:\Brand2" only
    // shares a prefix with the platform's root.
    const struct {
        const char* name;
        std::string folder;
        std::string own;
        std::vector<SetUp::OwnedFolder> others;
        // The name expected in owner on a refusal. When several products stand in the way it is
        // the first of the list: the root holds both folders, and storage access is listed before
        // open API.
        const char* owner; // nullptr: may be taken
    } cases[] = {
        {"storage access: its own folder", sac, sac, platform, nullptr},
        {"storage access: a component's folder in its own", sac + "\\mdb", sac, platform, nullptr},
        {"storage access: the platform's installation log", kRoot + "\\installation log", sac, platform,
         "the platform"},
        {"storage access: the platform's agent", kServers + "\\TuvoAgent", sac, platform, "the platform"},
        {"storage access: the platform's root", kRoot, sac, platform, "the platform"},
        {"storage access: a data folder elsewhere", "E:\\PGData", sac, platform, nullptr},
        {"the platform: its root holds both products", kRoot, kRoot, sacAndOpenApi, "storage access"},
        {"the platform: its servers' folder holds them", kServers, kRoot, sacAndOpenApi, "storage access"},
        {"the platform: the open-API folder itself", openApi + "\\", kRoot, sacAndOpenApi, "open API"},
        {"the platform: inside the open-API folder", openApi + "\\redis", kRoot, sacAndOpenApi, "open API"},
        {"the platform: a folder beside them", kServers + "\\SYS", kRoot, sacAndOpenApi, nullptr},
        {"the platform: its log folder", kRoot + "\\installation log", kRoot, sacAndOpenApi, nullptr},
        {"alone: its whole root", kRoot, kRoot, {}, nullptr},
        {"a folder only sharing a prefix", kRoot + "2", sac, platform, nullptr},
    };
    for (const auto& c : cases) {
        // A starting value that no row expects, so a refusal that forgets to name the owner fails
        // the comparison below. After a permission the value is not looked at.
        std::string owner = "unset";
        const bool may = SetUp::RemovalMayTake(c.folder, c.own, c.others, &owner);
        EXPECT_EQ(may, c.owner == nullptr) << c.name;
        if (c.owner)
            EXPECT_EQ(owner, c.owner) << c.name;
    }
}

TEST(Paths, SystemFoldersAndRootsAreNeverDeleted)
{
    // One entry ends in a backslash while the row for it does not, and rows differ from the list
    // in case, so both sides have to be normalised before they are compared.
    const std::vector<std::string> system = {
        "C:\\Windows", "C:\\Windows\\System32", "C:\\Program Files", "C:\\Program Files (x86)", "C:\\Users\\alice",
        "C:\\Users",   "C:\\Users\\Public\\",   "C:\\ProgramData",
    };
    // The first rows are refused for their form: drive and share roots, and paths such as "Brand",
    // "\Brand" and "C:Brand", whose target depends on the current folder or drive. "C:\Windows."
    // and "C:\Windows \" are refused because Windows drops trailing dots and spaces from names and
    // would open the real folder. Paths with "." or ".." parts or a stream name are refused too.
    // The system folders are protected themselves, not what lies below them, or no product under
    // Program Files could be removed.
    const struct {
        const char* path;
        bool isProtected;
    } cases[] = {
        {"", true},
        {"C:", true},
        {"C:\\", true},
        {"c:\\\\", true},
        {"C:/", true},
        {"\\\\server\\share", true},
        {"\\\\server\\share\\", true},
        {"\\\\server", true},
        {"Brand", true},
        {"\\Brand", true},
        {"C:Brand", true},
        {"C:\\Windows", true},
        {"c:\\windows\\", true},
        {"C:\\WINDOWS\\system32", true},
        {"C:\\Program Files", true},
        {"C:\\Program Files (x86)\\", true},
        {"C:\\Users", true},
        {"C:\\Users\\alice", true},
        {"C:\\Users\\Public", true},
        {"C:\\ProgramData", true},
        {"C:\\Windows.", true},
        {"C:\\Windows \\", true},
        {"C:\\Brand\\..\\Windows", true},
        {"C:\\Brand\\.", true},
        {"C:\\Brand\\data:stream", true},
        // Folders below the system ones, and beside them, may go.
        {"C:\\Program Files (x86)\\Brand", false},
        {"C:\\Program Files (x86)\\Brand\\VRX Servers\\PGData", false},
        {"C:\\Users\\alice\\AppData\\Roaming\\Brand", false},
        {"C:\\Windows2", false},
        {"D:\\Brand", false},
        {"D:\\Data2", false},
        {"\\\\server\\share\\Brand", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetUp::IsProtectedFolder(c.path, system), c.isProtected) << "'" << c.path << "'";
    // A folder that holds the profiles is protected although only a profile was named.
    EXPECT_TRUE(SetUp::IsProtectedFolder("D:\\Home", {"D:\\Home\\alice"}));
    // "D:\Home2" only begins like the parent of the profile. The empty entry in the list must be
    // ignored and not protect every path.
    EXPECT_FALSE(SetUp::IsProtectedFolder("D:\\Home2", {"D:\\Home\\alice", ""}));
}

// Every profile is protected with its known folders, not only the running account's: a removal started as
// one administrator (or as SYSTEM) never takes another user's Downloads or Pictures.
TEST(Paths, EveryProfileAndItsKnownFoldersAreNeverDeleted)
{
    // The input has a profile with a trailing backslash and an empty entry; neither may spoil the
    // list that is built.
    std::vector<std::string> system = SetUp::ProfileFolders({"C:\\Users\\alice", "C:\\Users\\bob\\", "D:\\Staff\\carol", ""});
    system.push_back("C:\\Users");
    // "D:\Staff" was never added to the list; it is protected because carol's profile lies in it.
    // "D:\Staff\dave" is free, since he is not among the profiles passed in: protection follows
    // the list, not the look of the path. The known folders are protected themselves, while a
    // product's folder one level further down may go.
    const struct {
        const char* path;
        bool isProtected;
    } cases[] = {
        {"C:\\Users\\bob", true},
        {"C:\\users\\BOB\\", true},
        {"C:\\Users\\bob\\Desktop", true},
        {"C:\\Users\\bob\\Documents", true},
        {"C:\\Users\\bob\\Downloads", true},
        {"C:\\Users\\bob\\Pictures", true},
        {"C:\\Users\\bob\\Music", true},
        {"C:\\Users\\bob\\Videos", true},
        {"C:\\Users\\bob\\AppData", true},
        {"C:\\Users\\bob\\AppData\\Roaming", true},
        {"C:\\Users\\bob\\AppData\\Local", true},
        {"D:\\Staff\\carol\\Downloads", true},
        {"D:\\Staff", true},
        // What a product puts inside them may go.
        {"C:\\Users\\bob\\AppData\\Roaming\\Brand", false},
        {"C:\\Users\\bob\\Documents\\Brand Data", false},
        {"C:\\Users\\bob\\Downloads\\Brand", false},
        {"D:\\Staff\\dave", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetUp::IsProtectedFolder(c.path, system), c.isProtected) << "'" << c.path << "'";
}

// --- renames Windows makes at its next start ------------------------------------------------------------

// The value as the registry holds it: an empty target is an empty string inside it, not its end.
TEST(PendingRenames, AreReadByTheirLengthAndWrittenBackTheSame)
{
    using SetUp::PendingRename;
    const struct {
        const char* name;
        // Built with an explicit length, because a wide string made from the pointer alone would
        // end at the first zero character. The first deletion has 14 characters, one zero that
        // ends the source and one for the empty target: 16. A count that is off by one cuts off an
        // end mark or adds one, and so tests a different case.
        std::wstring value;
        // Source and target in pairs. A value that breaks off still gives what it holds: a last
        // string without its zero is kept, and a source without a target reads as a deletion. In
        // the 22-character row the third zero after the first source stands where the next source
        // would begin, so the list ends there and the second path is not read.
        std::vector<std::pair<std::wstring, std::wstring>> entries;
    } cases[] = {
        {"nothing", std::wstring(), {}},
        {"one deletion", std::wstring(L"\\??\\C:\\old.dll\0\0\0", 16), {{L"\\??\\C:\\old.dll", L""}}},
        {"a deletion as Wine writes it, then a replacement",
         std::wstring(L"\\??\\C:\\a\0\0\\??\\C:\\b.tmp\0!\\??\\C:\\b.dll\0\0", 38),
         {{L"\\??\\C:\\a", L""}, {L"\\??\\C:\\b.tmp", L"!\\??\\C:\\b.dll"}}},
        {"a last string without its end", std::wstring(L"\\??\\C:\\a\0\\??\\C:\\b", 17), {{L"\\??\\C:\\a", L"\\??\\C:\\b"}}},
        {"a source without a target", std::wstring(L"\\??\\C:\\a", 8), {{L"\\??\\C:\\a", L""}}},
        {"the list ends at an empty source", std::wstring(L"\\??\\C:\\a\0\0\0\\??\\C:\\b\0\0\0", 22),
         {{L"\\??\\C:\\a", L""}}},
    };
    for (const auto& c : cases) {
        const std::vector<PendingRename> read = SetUp::ParsePendingRenames(c.value);
        std::vector<std::pair<std::wstring, std::wstring>> got;
        for (const PendingRename& rename : read)
            got.emplace_back(rename.source, rename.target);
        EXPECT_EQ(got, c.entries) << c.name;
        // Writes the entries back and reads them again; only their number is compared here, and
        // the exact characters are checked below.
        EXPECT_EQ(SetUp::ParsePendingRenames(SetUp::PendingRenamesValue(read)).size(), read.size()) << c.name;
    }
    // The 30 characters are 8 + 2 for the deletion, 8 + 1 for the second source, 9 + 1 for its
    // target and one more zero that ends the list.
    EXPECT_EQ(SetUp::PendingRenamesValue({{L"\\??\\C:\\a", L""}, {L"\\??\\C:\\b", L"!\\??\\C:\\c"}}),
              std::wstring(L"\\??\\C:\\a\0\0\\??\\C:\\b\0!\\??\\C:\\c\0\0", 30));
    // An empty list is still written as its end mark, one zero character, and not as an empty
    // string.
    EXPECT_EQ(SetUp::PendingRenamesValue({}), std::wstring(1, L'\0'));
}

// An installation drops only the entries that name files in its own folders; every other program's stay.
TEST(PendingRenames, OnlyEntriesInTheProductsOwnFoldersAreTheProducts)
{
    // The last two entries must match nothing. An empty folder or a drive root taken at its word
    // would claim every rename on C:, and other programs' pending updates would be dropped with
    // ours.
    const std::vector<std::wstring> own = {L"C:\\Program Files (x86)\\Brand", L"D:\\PGData",
                                           L"C:\\Users\\Public\\Brand\\{GUID}", L"", L"C:\\"};
    const struct {
        const char* name;
        std::wstring source;
        std::wstring target;
        bool ours;
    } cases[] = {
        {"a file the removal left in the root", L"\\??\\C:\\Program Files (x86)\\Brand\\VRX Servers\\a.dll", L"", true},
        {"the root itself", L"\\??\\c:\\program files (x86)\\brand", L"", true},
        {"in the data path", L"\\??\\D:\\PGData\\base\\1", L"", true},
        {"in the public folder", L"\\??\\C:\\Users\\Public\\Brand\\{GUID}\\uninstall.exe", L"", true},
        {"another program renamed into the root", L"\\??\\C:\\Temp\\x.tmp", L"!\\??\\C:\\Program Files (x86)\\Brand\\x.dll",
         true},
        {"another program's update", L"\\??\\C:\\Windows\\System32\\new.tmp", L"!\\??\\C:\\Windows\\System32\\lib.dll",
         false},
        {"another program's deletion", L"\\??\\C:\\Program Files (x86)\\Other\\old.dll", L"", false},
        {"a folder whose name begins like the root", L"\\??\\C:\\Program Files (x86)\\Brand2\\a.dll", L"", false},
        {"beside the public folder", L"\\??\\C:\\Users\\Public\\Brand\\uninstall-copy.exe", L"", false},
        {"a drive root is no folder of ours", L"\\??\\C:\\pagefile.tmp", L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetUp::PendingRenameTouches({c.source, c.target}, own), c.ours) << c.name;
}

// --- readers --------------------------------------------------------------------------------------------

class XmlReader : public testing::Test {
protected:
    // GoogleTest calls this before each test. The name is also that of the namespace, but a name
    // in front of :: is looked up only among namespaces and types, so SetUp::ReadXmlElementText in
    // the tests below still finds the function.
    void SetUp() override
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        // The test's name and a random number keep the folders of different tests, and of test
        // programs running at the same time, apart.
        m_folder = std::filesystem::temp_directory_path() /
                   (std::string("install_folders_") + info->name() + "_" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(m_folder);
    }
    // This form of remove_all throws when something cannot be deleted, and Windows does not
    // normally delete a file that is still open, so the helpers must leave no stream behind.
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string Write(const std::string& name, const std::string& content)
    {
        const std::filesystem::path file = m_folder / name;
        // Binary mode keeps the bytes as given; text mode on Windows would change line ends and
        // break the comparisons with Content. The stream is a temporary, so it is flushed and
        // closed at the end of this statement, before a reader opens the file.
        std::ofstream(file, std::ios::binary) << content;
        return file.string();
    }
    static std::string Content(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        // Stream buffer iterators take each byte as it is, white space and zeros included, whereas
        // formatted reading would skip some.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path m_folder;
};

TEST_F(XmlReader, ReadsTheElementBelowTheRoot)
{
    const std::string storage =
        Write("Storage.xml", "<Storage><DatabaseData><Path>D:\\Data\\PGData</Path></DatabaseData>"
                             "<InstallType>2</InstallType><Empty/></Storage>");
    const struct {
        // The names lead down from the root element, which is not named itself. An empty element,
        // a missing one and a missing parent all give an empty string, so a caller cannot tell
        // them apart.
        std::vector<std::string> elements;
        const char* text;
    } cases[] = {
        {{"DatabaseData", "Path"}, "D:\\Data\\PGData"},
        {{"InstallType"}, "2"},
        {{"Empty"}, ""},
        {{"DatabaseData", "Missing"}, ""},
        {{"Missing", "Path"}, ""},
        {{"Storage"}, ""}, // the root itself is not its own child
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetUp::ReadXmlElementText(storage, c.elements), c.text) << c.elements.front();
    // A file that does not exist and an empty file name read as nothing as well, without an error.
    EXPECT_EQ(SetUp::ReadXmlElementText((m_folder / "absent.xml").string(), {"InstallType"}), "");
    EXPECT_EQ(SetUp::ReadXmlElementText("", {"InstallType"}), "");
}

TEST_F(XmlReader, LeavesDamagedAndEmptyFilesAsTheyAre)
{
    // A file that does not parse reads as nothing and is not replaced by an empty document.
    const std::vector<std::string> contents = {
        "<Config><InstallType>1</InstallType>",
        "<Config><InstallType>1</Install",
        "",
        std::string("\0\0\x7f<Config>", 11),
    };
    // The contents are an unclosed root, a tag cut off in the middle, an empty file, and one that
    // starts with bytes no XML has. The last is given its length, 3 bytes plus the 8 of
    // "<Config>", since its leading zeros would otherwise make it an empty string.
    for (size_t i = 0; i < contents.size(); ++i) {
        const std::string file = Write("Config" + std::to_string(i) + ".xml", contents[i]);
        EXPECT_EQ(SetUp::ReadXmlElementText(file, {"InstallType"}), "") << i;
        // None of the contents has these elements, so a reader that adds what it does not find
        // would show up in the comparison of the bytes below.
        EXPECT_EQ(SetUp::ReadXmlElementText(file, {"LicenseStorePath", "IsSysPath"}), "") << i;
        EXPECT_EQ(Content(file), contents[i]) << i;
    }
    // A sound file is not rewritten either (no reformatting, no declaration added).
    const std::string sound = "<Config>\r\n  <InstallType>1</InstallType>\r\n</Config>";
    // Line ends and indentation are part of the check: a parser that saved the document again
    // would most likely change them.
    const std::string file = Write("Sound.xml", sound);
    // Takes the text through both steps, from the file to "1" and from "1" to the type, so the
    // file is known to have been parsed before its bytes are compared.
    EXPECT_EQ(SetUp::InstallTypeFromText(SetUp::ReadXmlElementText(file, {"InstallType"})),
              SetUp::kInstallTypeSharedStorageHotSpare);
    EXPECT_EQ(Content(file), sound);
}

} // namespace
