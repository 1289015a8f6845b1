// The platform's process names and the decisions of a first installation without pages: the client
// exe name by brand, the brand test on image paths, the capture driver's folder, the start page's
// check by product type, the silent installation's parts, folders and free space.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "config/Codes.h"
#include "components/PlatformProcesses.h"

namespace {

struct ClientNameCase {
    int brandType;
    bool professional;
    std::string name;
};

void PrintTo(const ClientNameCase& c, std::ostream* os)
{
    *os << "brand " << c.brandType << (c.professional ? " professional" : " package");
}

class ClientName : public testing::TestWithParam<ClientNameCase> {};

TEST_P(ClientName, FollowsTheBrand)
{
    const ClientNameCase& c = GetParam();
    EXPECT_EQ(SetUp::ClientExeName(c.brandType, "Brandy", "PackageClient.exe", c.professional), c.name);
}

INSTANTIATE_TEST_SUITE_P(Brands, ClientName,
                         testing::Values(ClientNameCase{SetUp::kBrandDefault, true, "VantrelProfessionalClient.exe"},
                                         ClientNameCase{SetUp::kBrandDefault, false, "PackageClient.exe"},
                                         ClientNameCase{SetUp::kBrandOrlo, true, "VantrelProfessionalClient.exe"},
                                         ClientNameCase{SetUp::kBrandOrlo, false, "PackageClient.exe"},
                                         // Both editions of the second brand carry the brand's own name.
                                         ClientNameCase{SetUp::kBrandDeridade, true, "BrandyControlClient.exe"},
                                         ClientNameCase{SetUp::kBrandDeridade, false, "BrandyControlClient.exe"},
                                         // A brand without a client: no name, so no process can ever match.
                                         ClientNameCase{3, true, ""}, ClientNameCase{-1, false, ""}));

TEST(WatchdogBrand, OnlyProcessesBelowTheBrandCount)
{
    EXPECT_TRUE(SetUp::ImagePathHasBrand("\\Device\\HarddiskVolume1\\Program Files\\Brandy\\Agent\\TuvoAgentGUI.exe",
                                         "Brandy"));
    // Another product's agent of the same exe name is left alone; the test is case-sensitive.
    EXPECT_FALSE(SetUp::ImagePathHasBrand("C:\\Other\\Agent\\TuvoAgentGUI.exe", "Brandy"));
    EXPECT_FALSE(SetUp::ImagePathHasBrand("C:\\brandy\\TuvoAgentGUI.exe", "Brandy"));
    // No path (the image could not be read) never belongs to a brand; an empty brand takes nothing: the
    // agent of another product is not ended because a package names no brand.
    EXPECT_FALSE(SetUp::ImagePathHasBrand("", "Brandy"));
    EXPECT_FALSE(SetUp::ImagePathHasBrand("C:\\Other\\TuvoAgentGUI.exe", ""));
    EXPECT_FALSE(SetUp::ImagePathHasBrand("", ""));
}

TEST(WatchdogNames, AreTestedAgentFirstWithTheirExactSpelling)
{
    EXPECT_STREQ(SetUp::kWatchdogExeNames[0], "TuvoAgentGUI.exe");
    EXPECT_STREQ(SetUp::kWatchdogExeNames[1], "WatchDog.exe");
    EXPECT_STREQ(SetUp::kWatchdogExeNames[2], "Watchdog.exe");
}

TEST(NpfFolder, LiesBesideTheInstallFolder)
{
    const std::pair<std::string, std::string> cases[] = {
        {"D:\\Platform\\Vantrel", "D:\\Platform\\Npf"},
        {"D:\\Platform\\Vantrel\\", "D:\\Platform\\Vantrel\\Npf"}, // the cut falls on the trailing backslash
        {"D:\\Vantrel", "D:\\Npf"},
        {"Vantrel", "Vantrel\\Npf"},
        {"", "\\Npf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetUp::NpfFolderOf(c.first), c.second) << c.first;
}

TEST(PreInstallCheckTable, CoversEveryProductType)
{
    using SetUp::PreInstallCheck;
    for (int type = -1; type <= SetUp::kProductTypeCount; ++type) {
        PreInstallCheck expected = PreInstallCheck::kNone;
        if (type == SetUp::kProductFull || type == SetUp::kProductVarnetPro || type == SetUp::kProductVarnetLite ||
            type == SetUp::kProductWyfeVarnet)
            expected = PreInstallCheck::kFull;
        if (type == SetUp::kProductAds || type == SetUp::kProductOpenApi || type == SetUp::kProductSac)
            expected = PreInstallCheck::kAgentOnly;
        EXPECT_EQ(SetUp::PreInstallCheckOf(type), expected) << "product type " << type;
    }
}

TEST(SilentInstallParts, ByProductType)
{
    struct Case {
        int type;
        std::vector<int> parts;
        bool server;
    };
    const Case cases[] = {
        {SetUp::kProductFull, {SetUp::kPartPlatformServers}, true},
        {SetUp::kProductVarnetPro, {SetUp::kPartPlatformServers}, true},
        {SetUp::kProductVarnetLite, {SetUp::kPartPlatformServers}, true},
        {SetUp::kProductWyfeVarnet, {SetUp::kPartPlatformServers}, true},
        {SetUp::kProductAds, {SetUp::kPartAds}, false},
        {SetUp::kProductOpenApi, {SetUp::kPartOpenApi}, false},
        {SetUp::kProductSac, {SetUp::kPartStorageAccess}, false},
        // No silent installation: the client (it has its quiet one), the language pack, Calderin.
        {SetUp::kProductClient, {}, false},
        {SetUp::kProductLanguage, {}, false},
        {SetUp::kProductCalderin, {}, false},
        {99, {}, false},
    };
    for (const Case& c : cases) {
        bool server = !c.server;
        EXPECT_EQ(SetUp::SilentInstallParts(c.type, &server), c.parts) << "product type " << c.type;
        EXPECT_EQ(server, c.server) << "product type " << c.type;
    }
}

TEST(FreeSpace, TruncatesToMiBAroundTheLimit)
{
    // 4 KiB clusters: 256 clusters a MiB.
    EXPECT_EQ(SetUp::FreeMiB(8, 512, 3072 * 256), 3072);
    EXPECT_EQ(SetUp::FreeMiB(8, 512, 3072 * 256 - 1), 3071);
    EXPECT_EQ(SetUp::FreeMiB(8, 512, 0), 0);
    // A cluster geometry whose product does not fit 32 bits, and more space than an int holds.
    EXPECT_EQ(SetUp::FreeMiB(65536, 65536, 1), 4096);
    EXPECT_EQ(SetUp::FreeMiB(65536, 65536, 0xFFFFFFFFul), 2147483647);
}

TEST(SilentFolders, RootAndQuietClientFolder)
{
    EXPECT_EQ(SetUp::SilentInstallRoot(L'C', "Brandy"), "C:\\Program Files (x86)\\Brandy");
    EXPECT_EQ(SetUp::QuietClientFolder("/q", true, L'D', "C:\\users\\me", "Brandy"), "D:\\Program Files (x86)\\Brandy");
    EXPECT_EQ(SetUp::QuietClientFolder("/q", false, L'D', "C:\\users\\me", "Brandy"),
              "C:\\users\\me\\AppData\\Roaming\\Brandy");
    // Anything else is the folder itself, unchanged (also "/Q" and a spaced path).
    EXPECT_EQ(SetUp::QuietClientFolder("E:\\Apps\\My Client", true, L'C', "", "Brandy"), "E:\\Apps\\My Client");
    EXPECT_EQ(SetUp::QuietClientFolder("/Q", false, L'C', "", "Brandy"), "/Q");
}

TEST(SilentFolders, QuietClientReinstallFolder)
{
    const struct {
        const char* commandLine;
        bool allUsers;
        const char* machineFolder;
        const char* userFolder;
        const char* folder;
    } cases[] = {
        // "/q": the machine-wide registration for all users, else the brand's folder on the system
        // drive, never Program Files itself.
        {"/q", true, "E:\\Clients\\Brandy", "C:\\users\\me\\Brandy", "E:\\Clients\\Brandy"},
        {"/q", true, "", "", "D:\\Program Files (x86)\\Brandy"},
        {"/q", false, "E:\\Clients\\Brandy", "C:\\users\\me\\Brandy", "D:\\Program Files (x86)\\Brandy"},
        // Any other text: the folder registered for the run's scope, empty when there is none.
        {"x", true, "E:\\Clients\\Brandy", "C:\\users\\me\\Brandy", "E:\\Clients\\Brandy"},
        {"x", false, "E:\\Clients\\Brandy", "C:\\users\\me\\Brandy", "C:\\users\\me\\Brandy"},
        {"/Q", true, "", "C:\\users\\me\\Brandy", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            SetUp::QuietClientReinstallFolder(c.commandLine, c.allUsers, c.machineFolder, c.userFolder, L'D', "Brandy"),
            c.folder)
            << c.commandLine << " all users " << c.allUsers;
}

TEST(PlatformProcesses, ServicesStoppedByProductType)
{
    const std::vector<std::string> stream = {"STREAM", "Stream Lite", "Stream Pro"};
    EXPECT_EQ(
        SetUp::ServicesToStop(SetUp::kProductFull, stream),
        (std::vector<std::string>{"TuvoAgent", "VRX", "PostgreSQL", "nginx", "STREAM", "Stream Lite", "Stream Pro",
                                  "3rd Party Device Access Gateway", "KPS", "QuavServer", "SYS", "ADS", "SWMS"}));
    EXPECT_EQ(SetUp::ServicesToStop(SetUp::kProductAds, stream),
              (std::vector<std::string>{"TuvoAgent", "PostgreSQL", "ADS"}));
    EXPECT_EQ(SetUp::ServicesToStop(SetUp::kProductOpenApi, stream),
              (std::vector<std::string>{"TuvoAgent", "PostgreSQL", "nginx", "redis", "minio", "Brevant", "Brevant-web",
                                        "Brevant-portal", "OpenDataServer"}));
    EXPECT_EQ(SetUp::ServicesToStop(SetUp::kProductSac, stream), (std::vector<std::string>{"TuvoAgent"}));
    for (int type = SetUp::kProductClientMsi; type < SetUp::kProductTypeCount + 2; ++type)
        EXPECT_TRUE(SetUp::ServicesToStop(type, stream).empty()) << type;
    EXPECT_TRUE(SetUp::ServicesToStop(SetUp::kProductClient, stream).empty());
}

} // namespace
