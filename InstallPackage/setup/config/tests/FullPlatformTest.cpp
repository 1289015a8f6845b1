// Install modes of the full-platform configuration (version 2.4.1) over installed products.
#include <gtest/gtest.h>

#include "Catalogue.h"
#include "Codes.h"
#include "ConfigXmlHandler.h"
#include "Fixtures.h"
#include "ModeMgr.h"
#include "VersionBounds.h"

using namespace SetUp;

namespace {
const std::string kFull = g_mapProductGUID.at(kProductFull);
const std::string kClient = g_mapProductGUID.at(kProductClient);
const std::string kOtherBrandFull = "{CE04A0C0-1967-4A81-A470-649C787FC055}"; // compatible rule
const std::string kOrloAds = "{E123EFEF-CB5C-41CB-99F0-2E7E894396FF}";        // upgrade entry

class FullPlatform : public ::testing::Test {
protected:
    // Runs once before the suite's tests, so the GUID tables are filled from the loaded
    // configuration before the first detection.
    static void SetUpTestSuite()
    {
        CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
        ASSERT_TRUE(config->IsLoaded());
        config->InitProductGUID();
        config->InitMultiProductGUID();
    }
    // Detection works on the shared CModeMgr instance and is run anew at each call, so a test
    // registers its products first and then calls this.
    int Detect()
    {
        CModeMgr::GetInstance()->DetectInstallMode();
        return CModeMgr::GetInstance()->GetRunMode();
    }
};
} // namespace

TEST_F(FullPlatform, InstallModes)
{
    // With no product registered yet, the mode is 1 and the installed version reads as the
    // configuration's own 2.4.1.
    EXPECT_EQ(1, Detect());
    EXPECT_EQ("2.4.1", CModeMgr::GetInstance()->GetInstalledVersion());
    EXPECT_TRUE(CModeMgr::GetInstance()->IsFullGuidPackage());
    // Against 2.4.1, an equal registered version gives mode 2, an older one mode 3 and a newer one
    // mode 6.
    const struct {
        const char* registered;
        int mode;
    } cases[] = {{"2.4.1", 2}, {"2.4.0", 3}, {"2.5.0", 6}};
    for (const auto& c : cases) {
        // Declared inside the loop, so each version's entry is gone before the next is written.
        RegisteredProducts products;
        products.Add(kFull, c.registered);
        EXPECT_EQ(c.mode, Detect()) << c.registered;
        EXPECT_EQ(c.registered, CModeMgr::GetInstance()->GetInstalledVersion());
    }
}

TEST_F(FullPlatform, RegisteredClientCountsAsOwnRegistration)
{
    RegisteredProducts products;
    products.Add(kClient, "2.3.0");
    // The empty version leaves DisplayVersion out of the platform's entry. The version then comes
    // from the client's 2.3.0, which is older than 2.4.1, hence mode 3.
    products.Add(kFull, "");
    EXPECT_EQ(3, Detect());
    EXPECT_EQ("2.3.0", CModeMgr::GetInstance()->GetInstalledVersion());
    EXPECT_TRUE(CModeMgr::GetInstance()->IsClientInstalled());
}

TEST_F(FullPlatform, CompatibleAndUpgradeRules)
{
    CModeMgr* mode = CModeMgr::GetInstance();
    std::string guid;
    {
        // A patch of the other brand's platform within the rule's bounds (2.0.0 to 2.4.1).
        RegisteredProducts products;
        products.Add(kOtherBrandFull, "2.4.1.patch1");
        EXPECT_TRUE(mode->FindCompatibleProduct(kProductFull, guid));
        EXPECT_EQ(kOtherBrandFull, guid);
        // A compatible product does not count as the platform's own registration: the mode stays
        // 1, yet GetFullInstalledGuid hands out the other brand's GUID.
        EXPECT_EQ(1, Detect());
        EXPECT_TRUE(mode->GetFullInstalledGuid(guid));
        EXPECT_EQ(kOtherBrandFull, guid);
        EXPECT_TRUE(mode->IsFoundByCompatible());
    }
    // One version on each side of the bounds: 2.5.0 lies above 2.4.1 and 1.9.9 below 2.0.0.
    for (const char* outside : {"2.5.0", "1.9.9"}) {
        RegisteredProducts products;
        products.Add(kOtherBrandFull, outside);
        guid.clear();
        EXPECT_FALSE(mode->FindCompatibleProduct(kProductFull, guid)) << outside;
    }
    {
        // The open-API rule has no bounds; the upgrade entry is for the full platform only.
        RegisteredProducts products;
        products.Add("{A0259094-2270-4C93-AE81-48AF5DF2D281}", "0.0.1");
        products.Add(kOrloAds, "1.0.0");
        EXPECT_TRUE(mode->FindCompatibleProduct(kProductOpenApi, guid));
        EXPECT_TRUE(mode->FindUpgradeProduct(kProductFull, guid));
        EXPECT_EQ(kOrloAds, guid);
        // The same entry is still registered; only the product type asked for differs from the
        // successful lookup.
        EXPECT_FALSE(mode->FindUpgradeProduct(kProductOpenApi, guid));
    }
}

// A patch suffix does not lift a version over an equal maximum, nor drop it under an equal
// minimum. The leading numbers still decide: 2.5.0.patch1 is newer than 2.4.1.
TEST(VersionBounds, MaskChoices)
{
    EXPECT_TRUE(IsNewerThanMax("2.5.0", "2.4.1"));
    EXPECT_TRUE(IsNewerThanMax("2.5.0.patch1", "2.4.1"));
    EXPECT_FALSE(IsNewerThanMax("2.4.1.patch1", "2.4.1"));
    EXPECT_TRUE(IsOlderThanMin("1.9.0", "2.0.0"));
    EXPECT_FALSE(IsOlderThanMin("2.4.1.patch1", "2.0.0"));
    EXPECT_FALSE(IsOlderThanMin("2.0.0.patch1", "2.0.0"));
}
