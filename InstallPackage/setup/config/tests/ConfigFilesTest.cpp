// The package configuration files as the readers see them, the shipped ones and broken ones.
#include <gtest/gtest.h>

#include "ConfigXmlHandler.h"
#include "TestFiles.h"

using namespace SetUp;

namespace {
// Builds a small configuration with the product name "P" and the brand name "B", so that an
// expected display name shows which of the two was used. The extra text lands inside the root
// element, as a sibling of the other keys.
std::string BrandFile(const std::string& productType, const std::string& extra = "")
{
    return "<c><ProductType><Value>" + productType +
           "</Value></ProductType><ProductName><Value>P</Value></ProductName>"
           "<BrandName><Value>B</Value></BrandName><Version><Value>2.4.1</Value></Version>" +
           extra + "</c>";
}

// The result of LoadConfigFile is dropped on purpose of use: a configuration that failed to load
// is returned too, and the caller asks IsLoaded.
CConfigXmlHandler Loaded(const std::string& content)
{
    CConfigXmlHandler config{CConfigXmlHandler::Unloaded{}};
    TempXml file(content);
    config.LoadConfigFile(file.path());
    return config;
}
} // namespace

// A platform suffix is cut off before the type is looked up, and only "_x64" sets the flag:
// "Language_arm" is still type 10, but not an x64 package.
TEST(ConfigFiles, ProductTypeAndPlatformSuffix)
{
    const struct {
        const char* text;
        int type;
        const char* typeText;
        bool x64;
    } cases[] = {
        {"Language_x64", 10, "Language", true}, {"Language_x86", 10, "Language", false},
        {"Language", 10, "Language", false},    {"Language_arm", 10, "Language", false},
        {"FULL_x64", 0, "FULL", true},          {"DeridadeClient", 11, "DeridadeClient", false},
    };
    for (const auto& c : cases) {
        const CConfigXmlHandler config = Loaded(BrandFile(c.text));
        ASSERT_TRUE(config.IsLoaded()) << c.text;
        EXPECT_EQ(c.type, config.GetProductType()) << c.text;
        EXPECT_EQ(c.typeText, config.GetProductTypeText()) << c.text;
        EXPECT_EQ(c.x64, config.IsX64Package()) << c.text;
    }
}

TEST(ConfigFiles, LanguagePackConfiguration)
{
    CConfigXmlHandler config{CConfigXmlHandler::Unloaded{}};
    ASSERT_TRUE(config.LoadConfigFile(SETUP_CONFIG_DIR "/language/SetupClientAndServer.xml"));
    ASSERT_TRUE(config.LoadProductGUIDFile(SETUP_CONFIG_DIR "/language/PackageGUID.xml"));
    // The return value isn't checked; the empty upgrade and exclusive lists below are what is
    // expected in this case.
    config.LoadMultiProductFile(SETUP_CONFIG_DIR "/language/MultiProductGUID.xml"); // not carried
    EXPECT_EQ(10, config.GetProductType());
    EXPECT_EQ(1, config.GetBrandType());
    // Brand 1 leaves the language pack's type 10 as it is, unlike type 0, which it turns into 12.
    EXPECT_EQ(10, config.GetBrandProductType());
    EXPECT_EQ("Tavlin Platform Language", config.GetDisplayName());
    EXPECT_EQ("Tavlin Platform", config.GetProductFolderName());
    EXPECT_EQ("2.4.1", config.GetVersion());
    const std::map<int, std::string> overrides = {{11, "{2EEC3128-4975-40AD-ACD6-E60258AA4A15}"},
                                                  {12, "{CE04A0C0-1967-4A81-A470-649C787FC055}"},
                                                  {14, "{A0259094-2270-4C93-AE81-48AF5DF2D281}"}};
    EXPECT_EQ(overrides, config.GetProductGUIDMap());
    // Type 10 is not among the overrides above, nor has it a row in the built-in GUID table, so
    // the package has no product GUID of its own.
    EXPECT_EQ("", config.GetProductGUID());
    // Brand 1: the override is found under the branded type, the built-in table by branding.
    EXPECT_EQ("{CE04A0C0-1967-4A81-A470-649C787FC055}", config.ResolveProductGUID(12));
    // Type 0 under brand 1 becomes 12, hence the expected value is row 12 of the built-in table
    // and not row 0.
    EXPECT_EQ(g_mapProductGUID.at(12), config.ResolveProductGUID(0));
    EXPECT_TRUE(config.GetUpgradeConfigs().empty());
    EXPECT_TRUE(config.GetExclusiveList().empty());
    EXPECT_EQ(1, config.GetRunWebClient());
    EXPECT_FALSE(config.GetROZFlag());
}

TEST(ConfigFiles, FullPlatformRules)
{
    CConfigXmlHandler config{CConfigXmlHandler::Unloaded{}};
    ASSERT_TRUE(config.LoadConfigFile(SETUP_CONFIG_DIR "/full/SetupClientAndServer.xml"));
    config.LoadMultiProductFile(SETUP_CONFIG_DIR "/full/MultiProductGUID.xml");
    EXPECT_EQ(0, config.GetProductType());
    EXPECT_EQ("Vantrel Professional", config.GetDisplayName());
    // The size is asserted, not merely expected, because the next line indexes the first element.
    ASSERT_EQ(1u, config.GetCompatibleConfigs(0).size());
    EXPECT_EQ("2.0.0", config.GetCompatibleConfigs(0)[0]->minVersion);
    ASSERT_EQ(1u, config.GetUpgradeConfigs().size());
    EXPECT_EQ("Orlo Center Professional", config.GetUpgradeConfigs()[0]->packageName);
    EXPECT_EQ(1u, config.GetExclusiveList().size());
}

// Types differ in how they form the name: the client and ADS packages append a suffix to the
// product name, while Calderin shows the brand name, also for its folder.
TEST(ConfigFiles, DisplayNames)
{
    const CConfigXmlHandler client = Loaded(BrandFile("Client"));
    EXPECT_EQ("P Control Client", client.GetDisplayName());
    EXPECT_EQ("P", client.MakeDisplayNameA(1, false));
    EXPECT_EQ("B", client.MakeDisplayNameA(-1, true));
    const CConfigXmlHandler calderin = Loaded(BrandFile("Calderin"));
    EXPECT_EQ("B", calderin.GetDisplayName());
    EXPECT_EQ("B", calderin.GetProductFolderName());
    EXPECT_EQ("P ADS", Loaded(BrandFile("ADS")).GetDisplayName());
}

TEST(ConfigFiles, BrandTypeAndBrandedTypes)
{
    // The number is read leniently: leading space and plus sign are skipped and reading stops at
    // the first other character, so " +2xyz" is 2. Text without digits gives 0, and a number too
    // large for an int ends at 2147483647.
    EXPECT_EQ(2, Loaded(BrandFile("FULL", "<BrandType><Value> +2xyz</Value></BrandType>")).GetBrandType());
    EXPECT_EQ(0, Loaded(BrandFile("FULL", "<BrandType><Value>abc</Value></BrandType>")).GetBrandType());
    EXPECT_EQ(2147483647,
              Loaded(BrandFile("FULL", "<BrandType><Value>99999999999999999999</Value></BrandType>")).GetBrandType());
    // Rows are the product types 0 to 3, columns the brands 0 to 2. Brand 0 keeps the type; type 2
    // becomes 13 under brand 1 and 9 under brand 2, while type 3 has no variant for brand 2 and
    // stays 3.
    const int expected[4][3] = {{0, 12, 8}, {1, 11, 7}, {2, 13, 9}, {3, 14, 3}};
    for (int type = 0; type < 4; ++type)
        for (int brand = 0; brand < 3; ++brand)
            EXPECT_EQ(expected[type][brand], CConfigXmlHandler::BrandedProductType(type, brand));
    EXPECT_EQ(6, CConfigXmlHandler::BrandedProductType(6, 1));
}

// An empty RunWebClient element counts as 1, the same as a file without one; the text "0" switches
// it off. The marker is recognised in capitals behind the version digits, with or without a dot
// before it, but not at the start of the text.
TEST(ConfigFiles, RunWebClientAndRozMarker)
{
    const struct {
        const char* body;
        int runWebClient;
        bool roz;
    } cases[] = {
        {"<InstallPackageConfig><RunWebClient></RunWebClient></InstallPackageConfig>", 1, false},
        {"<InstallPackageConfig><RunWebClient>0</RunWebClient></InstallPackageConfig>", 0, false},
        {"<Version>1.0.0.0ROZ</Version>", 1, true},
        {"<Version>2.4.1.ROZ01</Version>", 1, true},
        {"<Version>1.0.0.roz</Version>", 1, false},
        {"<Version>ROZ.1.2.3</Version>", 1, false},
        {"<Version></Version>", 1, false},
    };
    for (const auto& c : cases) {
        CConfigXmlHandler config{CConfigXmlHandler::Unloaded{}};
        // Each body becomes the content of a root element, since the reader looks for its keys
        // below the root.
        TempXml file(std::string("<m>") + c.body + "</m>");
        config.LoadMultiProductFile(file.path());
        EXPECT_EQ(c.runWebClient, config.GetRunWebClient()) << c.body;
        EXPECT_EQ(c.roz, config.GetROZFlag()) << c.body;
    }
}

// Broken files: each gets a defined result, and nothing read from them reaches the registry paths.
TEST(ConfigFiles, BrokenFiles)
{
    const char* unloadable[] = {
        "",
        "<c><ProductType><Value>FULL</Value></ProductType>",         // truncated
        "<c><ProductType>FULL</ProductType></c>",                    // no Value child
        "<c><ProductType><Value>Platform</Value></ProductType></c>", // unknown product type
        "not xml at all",
    };
    // The content is streamed into the failure message, as the loop gives no other hint of which
    // case failed.
    for (const char* content : unloadable)
        EXPECT_FALSE(Loaded(content).IsLoaded()) << content;
    // Any root element is accepted, but the keys must be its children.
    EXPECT_FALSE(Loaded("<other>" + BrandFile("SAC") + "</other>").IsLoaded());
    // The same text without the outer element loads, so the extra nesting alone explains the
    // failure above.
    EXPECT_TRUE(Loaded(BrandFile("SAC")).IsLoaded());

    CConfigXmlHandler config = Loaded(BrandFile("FULL"));
    // The first value is a path and the second a GUID without its last group. Both are dropped
    // while the file still counts as loaded, and only the well-formed kSacVersion remains, under
    // type 4.
    TempXml guids("<g><kFull><Value>..\\..\\Run</Value></kFull><kClientVersion><Value>{E4197C07-D076-43DE-8122}"
                  "</Value></kClientVersion><kSacVersion><Value>{3BC75284-06F6-4988-8FEF-5A91272C2921}</Value>"
                  "</kSacVersion></g>");
    EXPECT_TRUE(config.LoadProductGUIDFile(guids.path()));
    EXPECT_EQ((std::map<int, std::string>{{4, "{3BC75284-06F6-4988-8FEF-5A91272C2921}"}}), config.GetProductGUIDMap());

    // A rule with an unusable GUID is kept with an empty one, and even an empty Compatible element
    // makes a rule, which gives the count of two. Exclusive entries consist of nothing but their
    // GUID, so invalid and empty ones are left out altogether.
    TempXml rules("<m><Compatible><CompatibleGuid>SOFTWARE\\Run</CompatibleGuid><CompatiblePackageType>x"
                  "</CompatiblePackageType></Compatible><Compatible/><upgrade><updateGuid></updateGuid></upgrade>"
                  "<Exclusive><Value>bad</Value><Value></Value></Exclusive></m>");
    config.LoadMultiProductFile(rules.path());
    ASSERT_EQ(2u, config.GetCompatibleConfigs(0).size());
    EXPECT_EQ("", config.GetCompatibleConfigs(0)[0]->CompatibleGuid);
    ASSERT_EQ(1u, config.GetUpgradeConfigs().size());
    EXPECT_EQ("", config.GetUpgradeConfigs()[0]->updateGuid);
    EXPECT_TRUE(config.GetExclusiveList().empty());
    // A file that can't be opened is a failure, in contrast to the readable file with bad entries
    // above.
    EXPECT_FALSE(config.LoadProductGUIDFile("/no/such/file.xml"));
}
