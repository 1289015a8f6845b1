// The named codes: every product type against the catalogue's text and the families it belongs to,
// the mode and install-type predicates over every value, and the component ranges.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "Catalogue.h"
#include "Codes.h"

using namespace SetUp;

namespace {

struct ProductRow {
    const char* text;
    int type;
    bool full;
    bool varnet;
    bool brandNamed;
    bool clientPackage;
};

// The package configuration's texts with their numbers, written out rather than by name, so that
// a wrong value in the names shows against the catalogue.
const ProductRow kProducts[] = {
    {"FULL", 0, true, false, false, false},
    {"Client", 1, false, false, false, true},
    {"ADS", 2, false, false, false, false},
    {"OpenAPI", 3, false, false, false, false},
    {"SAC", 4, false, false, false, false},
    {"ClientMSI", 5, false, false, false, false},
    {"Calderin", 6, false, false, true, false},
    {"ORLOClient", 7, false, false, false, true},
    {"ORLOPROMAIN", 8, false, false, false, false},
    {"ORLOADS", 9, false, false, false, false},
    {"Language", 10, false, false, false, false},
    {"DeridadeClient", 11, false, false, false, false},
    {"DeridadePROMAIN", 12, false, false, false, false},
    {"DeridadeADS", 13, false, false, false, false},
    {"DeridadeOpenAPI", 14, false, false, false, false},
    {"VarnetPro", 15, true, true, true, false},
    {"VarnetLite", 16, true, true, true, false},
    {"WyfeVarnet", 17, true, true, true, false},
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
        EXPECT_EQ(row.full, IsFullFamily(row.type));
        EXPECT_EQ(row.varnet, IsVarnetFamily(row.type));
        EXPECT_EQ(row.brandNamed, IsBrandNamedProduct(row.type));
        EXPECT_EQ(row.clientPackage, IsClientPackage(row.type));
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
