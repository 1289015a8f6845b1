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

// The service named "SYS" counts as present by default, so a case that needs it absent has to say
// so through WithoutSys. Parts 0, 2, 3, 4, 6 and 7 are expected to leave the platform flag alone
// even with it present; parts 1 and 5 are expected to set it.
PartExpansionFacts Facts(int productType)
{
    PartExpansionFacts facts;
    facts.productType = productType;
    facts.sysServiceExists = true;
    return facts;
}

// Whether the expansion found the platform present (starting from not).
enum Platform { kNoPlatform, kPlatformFound };

// One row of the expansion table: the selected parts and the facts go in, and the component list
// and the platform flag are expected out.
struct ExpandCase {
    // Becomes the suffix of the test's name, so it has to be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    Ids parts;
    PartExpansionFacts facts;
    // Compared as a whole vector, so order and repeats count: {102, 5, 103} and {5, 102, 103}
    // would differ.
    Ids components;
    Platform platformAfter;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ExpandCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const ExpandCase& c, std::ostream* os)
{
    *os << c.name;
}

// Takes the facts by value and changes that copy, so it can wrap any other builder within a table
// row.
PartExpansionFacts WithoutSys(PartExpansionFacts facts)
{
    facts.sysServiceExists = false;
    return facts;
}

// Differs from Facts(kProductFull) in one flag, and that flag alone moves the servers part from
// kFullServers to kShortServers.
PartExpansionFacts AltFull()
{
    PartExpansionFacts facts = Facts(SetUp::kProductFull);
    facts.altFullPackage = true;
    return facts;
}

enum Sys { kSysAbsent, kSysPresent };

// Both values of sys are expected to give the same result, {204} with the platform flag unset,
// although "SYS" alone sets the flag for the same part when fullIsDbServiceManager is not set.
PartExpansionFacts FullAsDbServiceManager(Sys sys)
{
    PartExpansionFacts facts = Facts(SetUp::kProductOpenApi);
    facts.fullIsDbServiceManager = true;
    facts.sysServiceExists = sys == kSysPresent;
    return facts;
}

// The other packages installed beside the full product.
enum Beside { kOpenApiInstalled = 1, kSacInstalled = 2 };

// Takes an int because the Beside values are bits that may be combined. Installed(kSacInstalled)
// passes 2, so openApiInstalled becomes false and sacInstalled true.
PartExpansionFacts Installed(int beside)
{
    // "SYS" has to be absent here: its presence sets the platform flag by itself and would hide
    // whether the neighbouring package did.
    PartExpansionFacts facts = WithoutSys(Facts(SetUp::kProductFull));
    facts.openApiInstalled = (beside & kOpenApiInstalled) != 0;
    facts.sacInstalled = (beside & kSacInstalled) != 0;
    return facts;
}

// The order is part of the expectation, with 11 ahead of 10 and 103 last. Sorting these lists
// would break the comparisons.
const Ids kFullServers = {0, 1, 2, 3, 5, 6, 9, 11, 10, 103};
// The full list without 9 and 11, the rest in the same order.
const Ids kShortServers = {0, 1, 2, 3, 5, 6, 10, 103};
const Ids kOpenApiStack = {200, 201, 202, 203, 204, 205, 206, 207, 103};

// Appends without removing repeats, as the expansion does: joining {102, 5, 103} to kFullServers
// leaves 5 and 103 in the result twice. The first list is a copy, so the shared constants stay
// unchanged.
Ids Join(Ids a, const Ids& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Expand : public testing::TestWithParam<ExpandCase> {};

TEST_P(Expand, ListsThePartsComponentsInInstallOrderPartAfterPart)
{
    const ExpandCase& c = GetParam();
    // Passed by reference and only ever raised by the call, so it has to start as false for the
    // second check to tell whether this expansion found the platform.
    bool platformPresent = false;
    EXPECT_EQ(SetUp::ExpandPartsToComponents(c.parts, c.facts, platformPresent), c.components);
    EXPECT_EQ(platformPresent, c.platformAfter == kPlatformFound);
}

// For part 1, "SYS" both sets the flag and leaves out the trailing {5, 0}. An installed storage
// access package sets the flag too, but {5, 0} is still added. A package does not count as its own
// neighbour: part 1 beside open API only, and part 5 beside storage access only, leave the flag
// unset. Part 5 lists {301, 300, 103} in all its cases, so only the flag tells them apart. Unknown
// numbers such as 8 or -1 add nothing and do not stop the parts after them.
INSTANTIATE_TEST_SUITE_P(
    Parts, Expand,
    testing::Values(
        ExpandCase{"servers_full_package", {0}, Facts(SetUp::kProductFull), kFullServers, kNoPlatform},
        ExpandCase{"servers_alternate_full_package", {0}, AltFull(), kShortServers, kNoPlatform},
        ExpandCase{"servers_varnet_pro", {0}, Facts(SetUp::kProductVarnetPro), kShortServers, kNoPlatform},
        ExpandCase{"servers_varnet_lite", {0}, Facts(SetUp::kProductVarnetLite), kShortServers, kNoPlatform},
        ExpandCase{"servers_wyfe_varnet", {0}, Facts(SetUp::kProductWyfeVarnet), kShortServers, kNoPlatform},
        // A component that two parts bring stands twice: the web service and the agent here (the
        // stage plan installs and counts it once).
        ExpandCase{"servers_and_stream_media",
                   {0, 3},
                   Facts(SetUp::kProductFull),
                   Join(kFullServers, {102, 5, 103}),
                   kNoPlatform},
        ExpandCase{"stream_media_then_servers",
                   {3, 0},
                   Facts(SetUp::kProductFull),
                   Join({102, 5, 103}, kFullServers),
                   kNoPlatform},
        ExpandCase{"database_only_and_servers",
                   {7, 0},
                   Facts(SetUp::kProductFull),
                   Join({0, 3, 103}, kFullServers),
                   kNoPlatform},
        ExpandCase{"same_part_twice", {4, 4}, Facts(SetUp::kProductClient), {101, 101}, kNoPlatform},
        ExpandCase{"open_api_beside_db_service_manager", {1}, FullAsDbServiceManager(kSysPresent), {204}, kNoPlatform},
        // The short branch asks nothing: without "SYS" it still adds only the gateway.
        ExpandCase{
            "open_api_beside_db_service_manager_no_sys", {1}, FullAsDbServiceManager(kSysAbsent), {204}, kNoPlatform},
        ExpandCase{
            "open_api_alone", {1}, WithoutSys(Facts(SetUp::kProductOpenApi)), Join(kOpenApiStack, {5, 0}), kNoPlatform},
        ExpandCase{"open_api_beside_sys", {1}, Facts(SetUp::kProductOpenApi), kOpenApiStack, kPlatformFound},
        ExpandCase{"open_api_beside_storage_access",
                   {1},
                   Installed(kSacInstalled),
                   Join(kOpenApiStack, {5, 0}),
                   kPlatformFound},
        ExpandCase{"open_api_beside_open_api_only",
                   {1},
                   Installed(kOpenApiInstalled),
                   Join(kOpenApiStack, {5, 0}),
                   kNoPlatform},
        ExpandCase{"storage_access_alone", {5}, WithoutSys(Facts(SetUp::kProductSac)), {301, 300, 103}, kNoPlatform},
        ExpandCase{"storage_access_beside_sys", {5}, Facts(SetUp::kProductSac), {301, 300, 103}, kPlatformFound},
        ExpandCase{
            "storage_access_beside_open_api", {5}, Installed(kOpenApiInstalled), {301, 300, 103}, kPlatformFound},
        ExpandCase{
            "storage_access_beside_storage_access_only", {5}, Installed(kSacInstalled), {301, 300, 103}, kNoPlatform},
        ExpandCase{"open_api_then_storage_access",
                   {1, 5},
                   WithoutSys(Facts(SetUp::kProductFull)),
                   Join(kOpenApiStack, {5, 0, 301, 300, 103}),
                   kNoPlatform},
        ExpandCase{"ads", {2}, Facts(SetUp::kProductAds), {0, 1, 4, 103}, kNoPlatform},
        ExpandCase{"client", {4}, Facts(SetUp::kProductClient), {101}, kNoPlatform},
        ExpandCase{"calderin", {6}, Facts(SetUp::kProductCalderin), {502, 503, 500, 501}, kNoPlatform},
        ExpandCase{"database_only", {7}, Facts(SetUp::kProductFull), {0, 3, 103}, kNoPlatform},
        ExpandCase{"unknown_parts", {8, -1, 100}, Facts(SetUp::kProductFull), {}, kNoPlatform},
        ExpandCase{
            "unknown_part_between", {4, 8, 6}, Facts(SetUp::kProductFull), {101, 502, 503, 500, 501}, kNoPlatform},
        ExpandCase{"nothing_selected", {}, Facts(SetUp::kProductFull), {}, kNoPlatform}),
    [](const testing::TestParamInfo<ExpandCase>& info) { return std::string(info.param.name); });

TEST(ExpandFlag, IsNeverCleared)
{
    // A later expansion that finds no platform leaves the flag an earlier one set.
    bool platformPresent = true;
    // Starting from false, these same arguments leave the flag false (the case
    // open_api_then_storage_access), so a true afterwards can only be the earlier value kept.
    SetUp::ExpandPartsToComponents({1, 5}, WithoutSys(Facts(SetUp::kProductFull)), platformPresent);
    EXPECT_TRUE(platformPresent);
    // The remaining known parts, which do not touch the flag even with "SYS" present.
    SetUp::ExpandPartsToComponents({0, 2, 3, 4, 6, 7}, Facts(SetUp::kProductFull), platformPresent);
    EXPECT_TRUE(platformPresent);
}

// Only parts 0, 3 and 4 make the round trip with both fold flags false. Part 7 expands to {0, 3,
// 103}, which folds to part 0 unless a flag names the database set, and the components of part 1
// fold to nothing in the full package.
TEST(ExpandFold, SelectedPartsOfTheFullPackageComeBack)
{
    // What the full package installs for a selection folds back to that selection.
    const std::vector<Ids> selections = {{0}, {3}, {4}, {0, 3}, {0, 4}, {3, 4}, {0, 3, 4}, {4, 3, 0}};
    for (const Ids& selection : selections) {
        // Needed only as the reference argument; the fold does not use it.
        bool platformPresent = false;
        const Ids components = SetUp::ExpandPartsToComponents(selection, Facts(SetUp::kProductFull), platformPresent);
        // The fold answers in ascending order whatever the order of selection, so {4, 3, 0} has to
        // be compared as {0, 3, 4}.
        Ids sorted = selection;
        std::sort(sorted.begin(), sorted.end());
        // The failure message reads selection.front(), so a selection added to the list must not
        // be empty.
        EXPECT_EQ(SetUp::FoldComponentsToParts(components, SetUp::kProductFull, false, false), sorted)
            << "selection of " << selection.size() << " parts starting with " << selection.front();
    }
}

// What the run was told besides the components: the full product manages the database service, the
// database set is selected.
enum Told { kNothingTold = 0, kDbServiceManager = 1, kDatabaseSetSelected = 2 };

// One row of the folding table, the reverse direction: components and package type in, parts out.
struct FoldCase {
    const char* name;
    int productType;
    Ids components;
    // A sum of Told bits, split again into the two bool arguments by the test body.
    int told;
    Ids parts;
};

// Separate from the overload for ExpandCase because GoogleTest picks the printer by parameter
// type.
void PrintTo(const FoldCase& c, std::ostream* os)
{
    *os << c.name;
}

class Fold : public testing::TestWithParam<FoldCase> {};

// Exact vector comparison checks both halves of the name: {102, 5, 103, 0, 1, 102, 5, 0} has to
// give {0, 3}, neither {3, 0} nor a list with repeats.
TEST_P(Fold, GivesEachPartOnceAscending)
{
    const FoldCase& c = GetParam();
    EXPECT_EQ(SetUp::FoldComponentsToParts(c.components, c.productType, (c.told & kDbServiceManager) != 0,
                                           (c.told & kDatabaseSetSelected) != 0),
              c.parts);
}

// Component 5 belongs to two parts, so its neighbours decide: alone it gives part 0, with 102 in
// either order it gives part 3, and part 0 joins only when another server such as 0 is there.
// Either Told bit turns {0, 3, 103} from part 0 into part 7. The client, ads, open API, storage
// access and calderin packages answer with their one part whatever the components, even for an
// empty list. The language pack, the client MSI, kProductOrloProMain and the unknown type 18 give
// no part at all.
INSTANTIATE_TEST_SUITE_P(
    Components, Fold,
    testing::Values(
        FoldCase{"full_servers_and_stream_media", SetUp::kProductFull, Join(kFullServers, {102}), kNothingTold, {0, 3}},
        FoldCase{"full_with_duplicates", SetUp::kProductFull, {102, 5, 103, 0, 1, 102, 5, 0}, kNothingTold, {0, 3}},
        FoldCase{"database_set_as_service_manager", SetUp::kProductFull, {0, 3, 103}, kDbServiceManager, {7}},
        FoldCase{"database_set_selected", SetUp::kProductFull, {0, 3, 103}, kDatabaseSetSelected, {7}},
        FoldCase{"database_set_neither_flag", SetUp::kProductFull, {0, 3, 103}, kNothingTold, {0}},
        // The servers other than the database belong to no part beside the database set; the web
        // service alone still does.
        FoldCase{"servers_beside_database_set",
                 SetUp::kProductFull,
                 {1, 2, 3, 4, 6, 7, 8, 9, 10, 11},
                 kDbServiceManager,
                 {}},
        FoldCase{"web_service_beside_database_set", SetUp::kProductFull, {5}, kDatabaseSetSelected, {0}},
        FoldCase{"web_service_alone", SetUp::kProductFull, {5}, kNothingTold, {0}},
        FoldCase{"web_service_with_stream_media", SetUp::kProductFull, {5, 102}, kNothingTold, {3}},
        FoldCase{"stream_media_after_web_service", SetUp::kProductFull, {102, 5}, kNothingTold, {3}},
        FoldCase{"open_api_and_agent_only",
                 SetUp::kProductFull,
                 Join(kOpenApiStack, {300, 301, 500, 503}),
                 kNothingTold,
                 {}},
        FoldCase{"client_and_stream_media", SetUp::kProductWyfeVarnet, {101, 102}, kNothingTold, {3, 4}},
        FoldCase{"varnet_pro_servers", SetUp::kProductVarnetPro, kShortServers, kNothingTold, {0}},
        FoldCase{"varnet_lite_database_set", SetUp::kProductVarnetLite, {0, 3, 103}, kDatabaseSetSelected, {7}},
        FoldCase{"full_nothing", SetUp::kProductFull, {}, kNothingTold, {}},
        FoldCase{"client_package", SetUp::kProductClient, {0, 1}, kNothingTold, {4}},
        FoldCase{"ads_package_empty", SetUp::kProductAds, {}, kNothingTold, {2}},
        FoldCase{"open_api_package", SetUp::kProductOpenApi, {101}, kNothingTold, {1}},
        FoldCase{"sac_package", SetUp::kProductSac, {}, kNothingTold, {5}},
        FoldCase{"calderin_package", SetUp::kProductCalderin, {0}, kNothingTold, {6}},
        FoldCase{"language_pack", SetUp::kProductLanguage, Join(kFullServers, {101, 102}), kNothingTold, {}},
        FoldCase{"client_msi", SetUp::kProductClientMsi, {101}, kNothingTold, {}},
        FoldCase{"orlo_full", SetUp::kProductOrloProMain, kFullServers, kNothingTold, {}},
        FoldCase{"unknown_type", 18, kFullServers, kNothingTold, {}}),
    [](const testing::TestParamInfo<FoldCase>& info) { return std::string(info.param.name); });

} // namespace
