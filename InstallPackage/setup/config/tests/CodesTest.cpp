// The named codes: every product type against the catalogue's text and the families it belongs to,
// the mode and install-type predicates over every value, and the component ranges.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "Catalogue.h"
#include "Codes.h"

using namespace SetUp;

namespace {

// What a product type is: of the full family, of the Varnet family, named by the brand, a client package.
enum ProductFamilies { kNoFamily = 0, kInFullFamily = 1, kInVarnetFamily = 2, kBrandNamed = 4, kClientPackage = 8 };

struct ProductRow {
    const char* text;
    int type;
    int is;
};

// The package configuration's texts with their numbers, written out rather than by name, so that
// a wrong value in the names shows against the catalogue.
const ProductRow kProducts[] = {
    {"FULL", 0, kInFullFamily},
    {"Client", 1, kClientPackage},
    {"ADS", 2, kNoFamily},
    {"OpenAPI", 3, kNoFamily},
    {"SAC", 4, kNoFamily},
    {"ClientMSI", 5, kNoFamily},
    {"Calderin", 6, kBrandNamed},
    {"ORLOClient", 7, kClientPackage},
    {"ORLOPROMAIN", 8, kNoFamily},
    {"ORLOADS", 9, kNoFamily},
    {"Language", 10, kNoFamily},
    {"DeridadeClient", 11, kNoFamily},
    {"DeridadePROMAIN", 12, kNoFamily},
    {"DeridadeADS", 13, kNoFamily},
    {"DeridadeOpenAPI", 14, kNoFamily},
    {"VarnetPro", 15, kInFullFamily | kInVarnetFamily | kBrandNamed},
    {"VarnetLite", 16, kInFullFamily | kInVarnetFamily | kBrandNamed},
    {"WyfeVarnet", 17, kInFullFamily | kInVarnetFamily | kBrandNamed},
};

} // namespace

TEST(Codes, EveryProductTypeWithItsTextAndFamilies)
{
    ASSERT_EQ(static_cast<size_t>(kProductTypeCount), std::size(kProducts));
    ASSERT_EQ(g_mapProductType.size(), std::size(kProducts));
    for (const ProductRow& row : kProducts) {
        SCOPED_TRACE(row.text);
        ASSERT_EQ(1u, g_mapProductType.count(row.text));
        EXPECT_EQ(row.type, g_mapProductType.at(row.text));
        EXPECT_EQ((row.is & kInFullFamily) != 0, IsFullFamily(row.type));
        EXPECT_EQ((row.is & kInVarnetFamily) != 0, IsVarnetFamily(row.type));
        EXPECT_EQ((row.is & kBrandNamed) != 0, IsBrandNamedProduct(row.type));
        EXPECT_EQ((row.is & kClientPackage) != 0, IsClientPackage(row.type));
    }
    for (int outside : {-1, kProductTypeCount, 100}) {
        SCOPED_TRACE(outside);
        EXPECT_FALSE(IsFullFamily(outside) || IsVarnetFamily(outside) || IsBrandNamedProduct(outside) ||
                     IsClientPackage(outside));
    }
}

TEST(Codes, ModeAndInstallTypePredicatesOverEveryValue)
{
    // Install modes 0-9: only 3 (older version registered) and 7 (newer patch) upgrade; 4, 5 and 9
    // never arise.
    const struct {
        int mode;
        bool upgrade;
    } modes[] = {
        {0, false}, {1, false}, {2, false}, {3, true},  {4, false},
        {5, false}, {6, false}, {7, true},  {8, false}, {9, false},
    };
    for (const auto& m : modes)
        EXPECT_EQ(m.upgrade, IsUpgradeMode(m.mode)) << "mode " << m.mode;
    const struct {
        int type;
        bool hotSpare;
    } types[] = {{-1, false}, {0, false}, {1, true}, {2, true}, {3, false}};
    for (const auto& t : types)
        EXPECT_EQ(t.hotSpare, IsHotSpareInstallType(t.type)) << "install type " << t.type;
}

TEST(Codes, ComponentIdsAtTheEdgesOfTheirRanges)
{
    const struct {
        int id;
        const char* name;
        bool openApi;
    } rows[] = {
        {0, "PostgreSQL11.8", false},
        {1, "DBUpgradeTool", false},
        {3, "SYS", false},
        {5, "Web Service", false},
        {11, "extendeddeviceaccessserver", false},
        {101, "Client", false},
        {103, "TuvoAgent", false},
        {200, "jre", true},
        {204, "brevant", true},
        {207, "WyfeVideoSDK", true},
        {300, "sac", false},
        {301, "mdb", false},
        {501, "WebService", false},
        {503, "MongoDB", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.name, GetComponentName(row.id)) << "component " << row.id;
        EXPECT_EQ(row.openApi, IsOpenApiComponent(row.id)) << "component " << row.id;
    }
    // Exactly the eight open-API rows of the catalogue are open-API components.
    int openApi = 0;
    for (const auto& row : g_mapComponentName)
        openApi += IsOpenApiComponent(row.first) ? 1 : 0;
    EXPECT_EQ(8, openApi);
    EXPECT_FALSE(IsOpenApiComponent(199));
    EXPECT_FALSE(IsOpenApiComponent(208));
}
