// The components of a registered product, in the order they are removed, for the product type the
// program runs as (PACKAGE_TYPE), over uninstall entries and services made in the prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "Codes.h"
#include "ConfigXmlHandler.h"
#include "ModeMgr.h"
#include "PackageTypeFixtures.h"
#include "RegeditInfo.h"
#include "base/FileUtils.h"

using namespace SetUp;

namespace {
// The stream-media services of brand type 0, editions 0, 1 and 2.
const char* const kFirstStream = "Vantrel STREAM";
const char* const kStream = "Vantrel Professional STREAM";
const char* const kOtherStream = "STREAM";

struct Situation {
    const char* what;
    int productType;
    bool altFullPackage;
    std::vector<const char*> services;
    std::vector<int> registered;  // product types with an uninstall entry
    const char* dbServiceManager; // "DataBaseServiceManager" of the full platform's entry, or null
    std::vector<int> expected;    // component ids, in removal order
};

// Rows of one product type run in this order: a registered product, once found, stays found for
// the rest of the run, so the rows without one come first.
const Situation kSituations[] = {
    // Full platform.
    {"nothing installed", kProductFull, false, {}, {}, nullptr, {}},
    {"database service manager", kProductFull, false, {}, {kProductFull}, "1", {103, 3, 0}},
    {"SYS exists", kProductFull, false, {"SYS"}, {kProductFull}, "0", {103, 10, 11, 9, 6, 5, 3, 2, 1, 0}},
    {"only VRX exists", kProductFull, false, {"VRX"}, {kProductFull}, nullptr, {103, 10, 11, 9, 6, 5, 3, 2, 1, 0}},
    {"SYS wins over a stream service",
     kProductFull,
     false,
     {"SYS", kStream},
     {},
     nullptr,
     {103, 10, 11, 9, 6, 5, 3, 2, 1, 0}},
    {"only a stream service", kProductFull, false, {kStream}, {}, nullptr, {103, 5, 102}},
    {"only the other stream service", kProductFull, false, {kOtherStream}, {}, nullptr, {103, 5, 102}},
    {"only the first edition's stream service", kProductFull, false, {kFirstStream}, {}, nullptr, {103, 5, 102}},
    {"client registered, no services", kProductFull, false, {}, {kProductClient}, nullptr, {101}},
    {"client and database service manager", kProductFull, false, {}, {kProductFull}, "1", {103, 3, 0, 101}},
    {"client and SYS", kProductFull, false, {"SYS"}, {}, nullptr, {103, 10, 11, 9, 6, 5, 3, 2, 1, 0, 101}},
    {"client and a stream service", kProductFull, false, {kStream}, {}, nullptr, {103, 5, 102, 101}},
    // The alternate full package has no plug-in gateway (9) and no extended device access (11).
    {"alternate package, SYS exists", kProductFull, true, {"SYS"}, {}, nullptr, {103, 10, 6, 5, 3, 2, 1, 0}},
    {"alternate package, stream service", kProductFull, true, {kStream}, {}, nullptr, {103, 5, 102}},
    // Varnet products: the servers whatever exists.
    {"nothing installed", kProductVarnetPro, false, {}, {}, nullptr, {103, 10, 6, 5, 3, 2, 1, 0}},
    {"client registered", kProductVarnetPro, false, {}, {kProductClient}, nullptr, {103, 10, 6, 5, 3, 2, 1, 0, 101}},
    {"nothing installed", kProductVarnetLite, false, {}, {}, nullptr, {103, 10, 6, 5, 3, 2, 1, 0}},
    {"client registered", kProductVarnetLite, false, {}, {kProductClient}, nullptr, {103, 10, 6, 5, 3, 2, 1, 0, 101}},
    {"nothing installed", kProductWyfeVarnet, false, {}, {}, nullptr, {103, 10, 6, 5, 3, 2, 1, 0}},
    {"client registered", kProductWyfeVarnet, false, {}, {kProductClient}, nullptr, {103, 10, 6, 5, 3, 2, 1, 0, 101}},
    // Client, ADS, Calderin: fixed lists.
    {"always", kProductClient, false, {"SYS"}, {}, nullptr, {101}},
    {"always", kProductAds, false, {"SYS"}, {kProductClient}, nullptr, {103, 4, 1, 0}},
    {"always", kProductCalderin, false, {}, {kProductFull}, nullptr, {501, 500, 503, 502}},
    // Open-API stack.
    {"alone", kProductOpenApi, false, {}, {}, nullptr, {103, 0, 5, 207, 206, 205, 204, 203, 202, 201, 200}},
    {"SYS exists", kProductOpenApi, false, {"SYS"}, {}, nullptr, {207, 206, 205, 204, 203, 202, 201, 200}},
    {"storage access registered",
     kProductOpenApi,
     false,
     {},
     {kProductSac},
     nullptr,
     {0, 5, 207, 206, 205, 204, 203, 202, 201, 200}},
    {"full platform without database service manager",
     kProductOpenApi,
     false,
     {},
     {kProductFull},
     "0",
     {0, 5, 207, 206, 205, 204, 203, 202, 201, 200}},
    {"full platform with database service manager", kProductOpenApi, false, {"SYS"}, {kProductFull}, "1", {204}},
    // Storage access.
    {"alone", kProductSac, false, {kStream}, {}, nullptr, {103, 300, 301}},
    {"full platform without a stream service", kProductSac, false, {}, {kProductFull}, nullptr, {103, 300, 301}},
    {"full platform and a stream service", kProductSac, false, {kStream}, {kProductFull}, nullptr, {300, 301}},
    {"full platform and the other stream service", kProductSac, false, {kOtherStream}, {}, nullptr, {300, 301}},
    {"full platform and the first edition's stream service",
     kProductSac,
     false,
     {kFirstStream},
     {},
     nullptr,
     {300, 301}},
    {"open-API registered", kProductSac, false, {}, {kProductOpenApi}, nullptr, {300, 301}},
    // Packages without components of their own.
    {"language pack", kProductLanguage, false, {"SYS"}, {kProductFull}, nullptr, {}},
    {"client MSI", kProductClientMsi, false, {"SYS"}, {kProductFull}, nullptr, {}},
};
} // namespace

TEST(InstalledComponents, ByProductTypeAndWhatTheMachineHolds)
{
    CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
    const int type = config->GetProductType();
    const bool alt = CModeMgr::GetInstance()->IsAltFullPackage();
    int rows = 0;
    for (const Situation& s : kSituations) {
        if (s.productType != type || s.altFullPackage != alt)
            continue;
        ++rows;
        MachineState machine;
        for (int registered : s.registered) {
            if (registered == kProductFull && s.dbServiceManager)
                machine.Register(registered, {{"DataBaseServiceManager", s.dbServiceManager}});
            else
                machine.Register(registered);
        }
        for (const char* service : s.services)
            ASSERT_TRUE(machine.AddService(service)) << service;
        CModeMgr::GetInstance()->DetectInstallMode();
        std::vector<int> ids = {42}; // the list is cleared first
        CRegeditInfo registry;
        EXPECT_TRUE(registry.GetInstalledComponents(ids));
        EXPECT_EQ(s.expected, ids) << "product type " << type << ": " << s.what;
    }
    EXPECT_GT(rows, 0) << "no case for product type " << type;
}

TEST(InstalledComponents, ServicesAreTestedAtTheCall)
{
    // A service created after the mode was detected counts; one removed since does not.
    CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
    if (config->GetProductType() != kProductFull || CModeMgr::GetInstance()->IsAltFullPackage())
        GTEST_SKIP() << "full platform only";
    CModeMgr::GetInstance()->DetectInstallMode();
    CRegeditInfo registry;
    // Without the client, which an earlier test may have left registered for the run.
    auto servers = [&] {
        std::vector<int> ids;
        registry.GetInstalledComponents(ids);
        ids.erase(std::remove(ids.begin(), ids.end(), 101), ids.end());
        return ids;
    };
    {
        MachineState machine;
        ASSERT_TRUE(machine.AddService("SYS"));
        EXPECT_EQ((std::vector<int>{103, 10, 11, 9, 6, 5, 3, 2, 1, 0}), servers());
    }
    EXPECT_TRUE(servers().empty());
}

// The full platform's server parts below its install folder: a part whose own server's folder is there is
// installed whatever its services say (the system service deleted, the stream service shared by the
// streaming gateway and the stream media server); without such a folder the services decide as before.
TEST(InstalledComponents, FullPlatformServerPartsAreFoundByTheirServersFolders)
{
    CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
    if (config->GetProductType() != kProductFull || CModeMgr::GetInstance()->IsAltFullPackage())
        GTEST_SKIP() << "full platform only";
    const std::string root = "C:\\installed components root";
    const std::string sysFolder = root + "\\VRX Servers\\SYS";
    const std::string streamFolder = root + "\\Stream Media Server";
    const std::vector<int> central = {103, 10, 11, 9, 6, 5, 3, 2, 1, 0};
    const std::vector<int> stream = {103, 5, 102};
    const std::vector<int> both = {102, 103, 10, 11, 9, 6, 5, 3, 2, 1, 0};
    const struct {
        const char* what;
        std::vector<const char*> services;
        std::vector<std::string> folders;
        std::vector<int> expected;
    } cases[] = {
        {"SYS deleted, the gateway's stream service stays", {kStream}, {sysFolder}, central},
        {"SYS and the stream service deleted", {}, {sysFolder}, central},
        {"stream media server beside the platform servers", {"SYS", kStream}, {sysFolder, streamFolder}, both},
        {"stream media server beside the platform servers, SYS deleted", {kStream}, {sysFolder, streamFolder}, both},
        {"stream media server alone, its service deleted", {}, {streamFolder}, stream},
        {"no server folder: a stream service alone", {kStream}, {}, stream},
        {"no server folder: SYS wins over a stream service", {"SYS", kStream}, {}, central},
        {"no server folder, no service", {}, {}, {}},
    };
    CModeMgr::GetInstance()->DetectInstallMode();
    for (const auto& c : cases) {
        MachineState machine;
        for (const char* service : c.services)
            ASSERT_TRUE(machine.AddService(service)) << service;
        for (const std::string& folder : c.folders)
            Base::CFileUtils::CreateMultiDir(folder);
        std::vector<int> ids;
        CRegeditInfo().GetInstalledComponents(ids, root);
        ids.erase(std::remove(ids.begin(), ids.end(), 101), ids.end()); // a client an earlier test registered
        EXPECT_EQ(c.expected, ids) << c.what;
        for (const std::string& folder : {sysFolder, root + "\\VRX Servers", streamFolder, root})
            RemoveDirectoryA(folder.c_str());
        ASSERT_FALSE(Base::CFileUtils::IsFileExist(root));
    }
}
