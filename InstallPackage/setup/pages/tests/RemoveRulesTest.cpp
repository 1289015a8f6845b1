// Which removals ask whether the database's files stay.
#include <gtest/gtest.h>

#include <string>

#include "config/Codes.h"
#include "pages/RemoveRules.h"

namespace {

struct KeepDataCase {
    const char* what;
    Pages::RemoveFacts facts;
    bool asks;
};

TEST(RemoveRules, KeepDataQuestionOnlyWhereADatabaseGoesAway)
{
    using namespace SetUp;
    const KeepDataCase cases[] = {
        {"full platform with its servers", {.productType = kProductFull, .sysServiceExists = true}, true},
        {"full platform without servers (client or stream part only)", {.productType = kProductFull}, false},
        {"full platform whose servers' service is gone, its data folder still there",
         {.productType = kProductFull, .dataFolderExists = true},
         true},
        {"Varnet product with its servers", {.productType = kProductVarnetLite, .sysServiceExists = true}, true},
        {"WyfeVarnet without servers", {.productType = kProductWyfeVarnet}, false},
        {"ADS alone: its database goes", {.productType = kProductAds}, true},
        {"ADS beside a full platform, whose database stays",
         {.productType = kProductAds, .sysServiceExists = true, .fullInstalled = true},
         false},
        {"open-API stack alone", {.productType = kProductOpenApi, .sysServiceExists = true}, true},
        {"open-API stack beside a full platform", {.productType = kProductOpenApi, .fullInstalled = true}, false},
        {"storage access has no database", {.productType = kProductSac, .sysServiceExists = true}, false},
        {"desktop client", {.productType = kProductClient, .sysServiceExists = true}, false},
        {"Calderin", {.productType = kProductCalderin, .sysServiceExists = true}, false},
    };
    for (const KeepDataCase& c : cases)
        EXPECT_EQ(Pages::AsksKeepDataOnRemove(c.facts), c.asks) << c.what;
}

// Removing the platform while the open-API or storage-access product (inside its root) is installed is
// refused with the message that names the one to remove first; their own removals are never refused.
TEST(RemoveRules, ThePlatformWaitsForTheProductsInsideItsRoot)
{
    using namespace SetUp;
    const struct {
        const char* what;
        Pages::RemoveFacts facts;
        const char* refusal;
    } cases[] = {
        {"the platform alone", {.productType = kProductFull, .sysServiceExists = true}, nullptr},
        {"the platform beside the open-API product", {.productType = kProductFull, .openApiInstalled = true},
         "szUNIOpenAPI"},
        {"the platform beside the storage-access product", {.productType = kProductFull, .sacInstalled = true},
         "szUNISAC"},
        {"the platform beside both: the open-API product first",
         {.productType = kProductFull, .openApiInstalled = true, .sacInstalled = true}, "szUNIOpenAPI"},
        {"a Varnet product beside the storage-access product", {.productType = kProductVarnetPro, .sacInstalled = true},
         "szUNISAC"},
        {"the storage-access product beside the platform",
         {.productType = kProductSac, .fullInstalled = true, .sacInstalled = true}, nullptr},
        {"the open-API product beside the platform and the storage access",
         {.productType = kProductOpenApi, .fullInstalled = true, .openApiInstalled = true, .sacInstalled = true},
         nullptr},
        {"the desktop client beside both", {.productType = kProductClient, .openApiInstalled = true, .sacInstalled = true},
         nullptr},
    };
    for (const auto& c : cases) {
        const char* refusal = Pages::RemovalRefusal(c.facts);
        EXPECT_EQ(refusal ? std::string(refusal) : "", c.refusal ? std::string(c.refusal) : "") << c.what;
    }
}

} // namespace

// What a removal through the pages checks before it starts, by product type: the platform's programs and
// the products inside its root for the platform's family, the client's programs for the desktop client,
// the keep-data question ahead of the agents' programs for the ADS and open-API packages.
TEST(RemoveRules, ChecksBeforeARemovalByProductType)
{
    using namespace SetUp;
    using Pages::ProgramCheck;
    const struct {
        const char* what;
        int productType;
        ProgramCheck programs;
        bool keepDataFirst;
        bool packageRule;
    } cases[] = {
        {"full platform", kProductFull, ProgramCheck::kPlatform, false, true},
        {"Varnet Pro", kProductVarnetPro, ProgramCheck::kPlatform, false, true},
        {"WyfeVarnet", kProductWyfeVarnet, ProgramCheck::kPlatform, false, true},
        {"desktop client", kProductClient, ProgramCheck::kClient, false, false},
        {"ADS", kProductAds, ProgramCheck::kAgentGui, true, false},
        {"open-API stack", kProductOpenApi, ProgramCheck::kAgentGui, true, false},
        {"storage access", kProductSac, ProgramCheck::kAgentGui, false, false},
        {"Calderin", kProductCalderin, ProgramCheck::kNone, false, false},
        {"language pack", kProductLanguage, ProgramCheck::kNone, false, false},
    };
    for (const auto& c : cases) {
        const Pages::RemoveChecks checks = Pages::RemoveChecksOf(c.productType);
        EXPECT_EQ(checks.programs, c.programs) << c.what;
        EXPECT_EQ(checks.keepDataFirst, c.keepDataFirst) << c.what;
        EXPECT_EQ(checks.packageRule, c.packageRule) << c.what;
        EXPECT_TRUE(checks.keepData) << c.what << ": a removal asks where AsksKeepDataOnRemove says so";
    }
}

// The removal ends on the restart page only when nothing but files Windows deletes at its next restart
// stayed; a removal that left anything else, or nothing, ends on the finish page.
TEST(RemoveRules, TheRestartPageOnlyForFilesLeftToTheNextRestart)
{
    EXPECT_EQ(Pages::PageAfter(0), Pages::PageAfterRemoval::kFinish);
    EXPECT_EQ(Pages::PageAfter(3010), Pages::PageAfterRemoval::kRestart);
    EXPECT_EQ(Pages::PageAfter(1603), Pages::PageAfterRemoval::kFinish);
    EXPECT_EQ(Pages::PageAfter(1605), Pages::PageAfterRemoval::kFinish);
}
