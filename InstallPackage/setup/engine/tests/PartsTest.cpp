// The expansion of selected parts into components and the folding of components back into parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "config/Codes.h"
#include "engine/PartsAndComponents.h"

namespace {

using SetUp::PartExpansionFacts;
using Ids = std::vector<int>;

PartExpansionFacts Facts(int productType)
{
    PartExpansionFacts facts;
    facts.productType = productType;
    facts.sysServiceExists = true;
    return facts;
}

struct ExpandCase {
    const char* name;
    Ids parts;
    PartExpansionFacts facts;
    Ids components;
    bool platformPresentAfter; // starting from false
};

void PrintTo(const ExpandCase& c, std::ostream* os)
{
    *os << c.name;
}

PartExpansionFacts WithoutSys(PartExpansionFacts facts)
{
    facts.sysServiceExists = false;
    return facts;
}

PartExpansionFacts AltFull()
{
    PartExpansionFacts facts = Facts(SetUp::kProductFull);
    facts.altFullPackage = true;
    return facts;
}

PartExpansionFacts FullAsDbServiceManager(bool sys)
{
    PartExpansionFacts facts = Facts(SetUp::kProductOpenApi);
    facts.fullIsDbServiceManager = true;
    facts.sysServiceExists = sys;
    return facts;
}

PartExpansionFacts Installed(bool openApi, bool sac)
{
    PartExpansionFacts facts = WithoutSys(Facts(SetUp::kProductFull));
    facts.openApiInstalled = openApi;
    facts.sacInstalled = sac;
    return facts;
}

const Ids kFullServers = {0, 1, 2, 3, 5, 6, 9, 11, 10, 103};
const Ids kShortServers = {0, 1, 2, 3, 5, 6, 10, 103};
const Ids kOpenApiStack = {200, 201, 202, 203, 204, 205, 206, 207, 103};

Ids Join(Ids a, const Ids& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Expand : public testing::TestWithParam<ExpandCase> {};

TEST_P(Expand, ListsThePartsComponentsInInstallOrderPartAfterPart)
{
    const ExpandCase& c = GetParam();
    bool platformPresent = false;
    EXPECT_EQ(SetUp::ExpandPartsToComponents(c.parts, c.facts, platformPresent), c.components);
    EXPECT_EQ(platformPresent, c.platformPresentAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, Expand,
    testing::Values(
        ExpandCase{"servers_full_package", {0}, Facts(SetUp::kProductFull), kFullServers, false},
        ExpandCase{"servers_alternate_full_package", {0}, AltFull(), kShortServers, false},
        ExpandCase{"servers_varnet_pro", {0}, Facts(SetUp::kProductVarnetPro), kShortServers, false},
        ExpandCase{"servers_varnet_lite", {0}, Facts(SetUp::kProductVarnetLite), kShortServers, false},
        ExpandCase{"servers_wyfe_varnet", {0}, Facts(SetUp::kProductWyfeVarnet), kShortServers, false},
        // A component that two parts bring stands twice: the web service and the agent here (the
        // stage plan installs and counts it once).
        ExpandCase{
            "servers_and_stream_media", {0, 3}, Facts(SetUp::kProductFull), Join(kFullServers, {102, 5, 103}), false},
        ExpandCase{
            "stream_media_then_servers", {3, 0}, Facts(SetUp::kProductFull), Join({102, 5, 103}, kFullServers), false},
        ExpandCase{
            "database_only_and_servers", {7, 0}, Facts(SetUp::kProductFull), Join({0, 3, 103}, kFullServers), false},
        ExpandCase{"same_part_twice", {4, 4}, Facts(SetUp::kProductClient), {101, 101}, false},
        ExpandCase{"open_api_beside_db_service_manager", {1}, FullAsDbServiceManager(true), {204}, false},
        // The short branch asks nothing: without "SYS" it still adds only the gateway.
        ExpandCase{"open_api_beside_db_service_manager_no_sys", {1}, FullAsDbServiceManager(false), {204}, false},
        ExpandCase{
            "open_api_alone", {1}, WithoutSys(Facts(SetUp::kProductOpenApi)), Join(kOpenApiStack, {5, 0}), false},
        ExpandCase{"open_api_beside_sys", {1}, Facts(SetUp::kProductOpenApi), kOpenApiStack, true},
        ExpandCase{"open_api_beside_storage_access", {1}, Installed(false, true), Join(kOpenApiStack, {5, 0}), true},
        ExpandCase{"open_api_beside_open_api_only", {1}, Installed(true, false), Join(kOpenApiStack, {5, 0}), false},
        ExpandCase{"storage_access_alone", {5}, WithoutSys(Facts(SetUp::kProductSac)), {301, 300, 103}, false},
        ExpandCase{"storage_access_beside_sys", {5}, Facts(SetUp::kProductSac), {301, 300, 103}, true},
        ExpandCase{"storage_access_beside_open_api", {5}, Installed(true, false), {301, 300, 103}, true},
        ExpandCase{"storage_access_beside_storage_access_only", {5}, Installed(false, true), {301, 300, 103}, false},
        ExpandCase{"open_api_then_storage_access",
                   {1, 5},
                   WithoutSys(Facts(SetUp::kProductFull)),
                   Join(kOpenApiStack, {5, 0, 301, 300, 103}),
                   false},
        ExpandCase{"ads", {2}, Facts(SetUp::kProductAds), {0, 1, 4, 103}, false},
        ExpandCase{"client", {4}, Facts(SetUp::kProductClient), {101}, false},
        ExpandCase{"calderin", {6}, Facts(SetUp::kProductCalderin), {502, 503, 500, 501}, false},
        ExpandCase{"database_only", {7}, Facts(SetUp::kProductFull), {0, 3, 103}, false},
        ExpandCase{"unknown_parts", {8, -1, 100}, Facts(SetUp::kProductFull), {}, false},
        ExpandCase{"unknown_part_between", {4, 8, 6}, Facts(SetUp::kProductFull), {101, 502, 503, 500, 501}, false},
        ExpandCase{"nothing_selected", {}, Facts(SetUp::kProductFull), {}, false}),
    [](const testing::TestParamInfo<ExpandCase>& info) { return std::string(info.param.name); });

TEST(ExpandFlag, IsNeverCleared)
{
    // A later expansion that finds no platform leaves the flag an earlier one set.
    bool platformPresent = true;
    SetUp::ExpandPartsToComponents({1, 5}, WithoutSys(Facts(SetUp::kProductFull)), platformPresent);
    EXPECT_TRUE(platformPresent);
    SetUp::ExpandPartsToComponents({0, 2, 3, 4, 6, 7}, Facts(SetUp::kProductFull), platformPresent);
    EXPECT_TRUE(platformPresent);
}

TEST(ExpandFold, SelectedPartsOfTheFullPackageComeBack)
{
    // What the full package installs for a selection folds back to that selection.
    const std::vector<Ids> selections = {{0}, {3}, {4}, {0, 3}, {0, 4}, {3, 4}, {0, 3, 4}, {4, 3, 0}};
    for (const Ids& selection : selections) {
        bool platformPresent = false;
        const Ids components = SetUp::ExpandPartsToComponents(selection, Facts(SetUp::kProductFull), platformPresent);
        Ids sorted = selection;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(SetUp::FoldComponentsToParts(components, SetUp::kProductFull, false, false), sorted)
            << "selection of " << selection.size() << " parts starting with " << selection.front();
    }
}

struct FoldCase {
    const char* name;
    int productType;
    Ids components;
    bool dbServiceManager;
    bool databaseSetSelected;
    Ids parts;
};

void PrintTo(const FoldCase& c, std::ostream* os)
{
    *os << c.name;
}

class Fold : public testing::TestWithParam<FoldCase> {};

TEST_P(Fold, GivesEachPartOnceAscending)
{
    const FoldCase& c = GetParam();
    EXPECT_EQ(SetUp::FoldComponentsToParts(c.components, c.productType, c.dbServiceManager, c.databaseSetSelected),
              c.parts);
}

INSTANTIATE_TEST_SUITE_P(
    Components, Fold,
    testing::Values(
        FoldCase{"full_servers_and_stream_media", SetUp::kProductFull, Join(kFullServers, {102}), false, false, {0, 3}},
        FoldCase{"full_with_duplicates", SetUp::kProductFull, {102, 5, 103, 0, 1, 102, 5, 0}, false, false, {0, 3}},
        FoldCase{"database_set_as_service_manager", SetUp::kProductFull, {0, 3, 103}, true, false, {7}},
        FoldCase{"database_set_selected", SetUp::kProductFull, {0, 3, 103}, false, true, {7}},
        FoldCase{"database_set_neither_flag", SetUp::kProductFull, {0, 3, 103}, false, false, {0}},
        // The servers other than the database belong to no part beside the database set; the web
        // service alone still does.
        FoldCase{"servers_beside_database_set", SetUp::kProductFull, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11}, true, false, {}},
        FoldCase{"web_service_beside_database_set", SetUp::kProductFull, {5}, false, true, {0}},
        FoldCase{"web_service_alone", SetUp::kProductFull, {5}, false, false, {0}},
        FoldCase{"web_service_with_stream_media", SetUp::kProductFull, {5, 102}, false, false, {3}},
        FoldCase{"stream_media_after_web_service", SetUp::kProductFull, {102, 5}, false, false, {3}},
        FoldCase{"open_api_and_agent_only",
                 SetUp::kProductFull,
                 Join(kOpenApiStack, {300, 301, 500, 503}),
                 false,
                 false,
                 {}},
        FoldCase{"client_and_stream_media", SetUp::kProductWyfeVarnet, {101, 102}, false, false, {3, 4}},
        FoldCase{"varnet_pro_servers", SetUp::kProductVarnetPro, kShortServers, false, false, {0}},
        FoldCase{"varnet_lite_database_set", SetUp::kProductVarnetLite, {0, 3, 103}, false, true, {7}},
        FoldCase{"full_nothing", SetUp::kProductFull, {}, false, false, {}},
        FoldCase{"client_package", SetUp::kProductClient, {0, 1}, false, false, {4}},
        FoldCase{"ads_package_empty", SetUp::kProductAds, {}, false, false, {2}},
        FoldCase{"open_api_package", SetUp::kProductOpenApi, {101}, false, false, {1}},
        FoldCase{"sac_package", SetUp::kProductSac, {}, false, false, {5}},
        FoldCase{"calderin_package", SetUp::kProductCalderin, {0}, false, false, {6}},
        FoldCase{"language_pack", SetUp::kProductLanguage, Join(kFullServers, {101, 102}), false, false, {}},
        FoldCase{"client_msi", SetUp::kProductClientMsi, {101}, false, false, {}},
        FoldCase{"orlo_full", SetUp::kProductOrloProMain, kFullServers, false, false, {}},
        FoldCase{"unknown_type", 18, kFullServers, false, false, {}}),
    [](const testing::TestParamInfo<FoldCase>& info) { return std::string(info.param.name); });

} // namespace
