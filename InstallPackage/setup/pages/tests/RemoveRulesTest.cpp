// Which removals ask whether the database's files stay.
#include <gtest/gtest.h>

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

} // namespace
