/*
 * Pins single catalogue rows and name lookups, including rows that must be absent and lookups that
 * must give an empty string.
 */
#include <gtest/gtest.h>

#include "Catalogue.h"

using namespace SetUp;

TEST(Catalogue, RowsThatCallersRelyOn)
{
    EXPECT_EQ(0u, g_mapProductType.count("PlatformClient"));
    EXPECT_EQ(11, g_mapProductType.at("DeridadeClient"));
    EXPECT_EQ(0u, g_mapProductGUID.count(10));
    EXPECT_EQ(0u, g_mapProductName.count(10));
    EXPECT_EQ(311, g_mapProductBitmap.at(10));
    EXPECT_EQ("", GetComponentName(12));
    EXPECT_EQ("Web Service", GetComponentName(5));
    EXPECT_EQ("", GetServerDir(1));
    EXPECT_EQ("VRX Servers", GetServerDir(0));
    // Version 2 with architecture 1 has no row in any of the three runtime tables. Four versions
    // by two architectures less this pair leave the seven rows expected below.
    for (auto* table : {&g_mapVCRedistGUID, &g_mapVCRedistExe})
        EXPECT_EQ(0u, table->count({2, 1}));
    EXPECT_EQ(0u, g_mapVCRedistResID.count({2, 1}));
    EXPECT_EQ(7u, g_mapVCRedistResID.size());
}

TEST(Catalogue, StreamServiceNames)
{
    const struct {
        int brand, edition;
        const char* name;
    } cases[] = {
        {1, 0, "Vantrel Professional STREAM"},
        {0, 0, "Vantrel STREAM"},
        {2, 1, "Vantrel Professional STREAM"},
        {1, 2, "STREAM"},
        {3, 0, ""},
        {0, 3, ""},
        {0, -1, ""},
    };
    // Edition 2 gives the bare name; a brand or edition outside the known values gives an empty
    // one.
    for (const auto& c : cases)
        EXPECT_EQ(c.name, GetStreamProductName(c.brand, c.edition)) << c.brand << "/" << c.edition;
    EXPECT_EQ("STREAM", GetStreamProductName(0, "any brand", 2));
}
