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
