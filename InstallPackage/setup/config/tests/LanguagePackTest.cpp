// The language-pack build's configuration as the start-up reads it from the resources.
#include <gtest/gtest.h>

#include <fstream>

#include "ConfigXmlHandler.h"
#include "Codes.h"
#include "InstallState.h"
#include "ModeMgr.h"
#include "RegeditInfo.h"
#include "base/FileUtils.h"

using namespace SetUp;

TEST(LanguagePack, ConfigurationFromTheResources)
{
    // A multi-product file of an earlier run must not be read in place of the missing resource.
    std::ofstream(Base::CFileUtils::GetTempDir() + "MultiProductGUID.xml")
        << "<m><Version>1.0.0.ROZ</Version><upgrade><updateGuid>{0C3CB84E-DC40-42E1-9841-3D47C5863A0D}"
           "</updateGuid></upgrade><InstallPackageConfig><RunWebClient>0</RunWebClient></InstallPackageConfig></m>";
    CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
    ASSERT_TRUE(config->IsLoaded());
    EXPECT_TRUE(config->InitProductGUID());
    config->InitMultiProductGUID();
    EXPECT_EQ(10, config->GetProductType());
    EXPECT_EQ(L"Tavlin Platform Language", config->MakeDisplayName(-1, false));
    EXPECT_EQ("Tavlin Platform Language", config->GetDisplayName());
    EXPECT_EQ("", config->GetProductGUID());
    EXPECT_TRUE(config->GetUpgradeConfigs().empty());
    EXPECT_EQ(1, config->GetRunWebClient());
    EXPECT_FALSE(config->GetROZFlag());
    // Left as it was (nothing replaced it), and not read.
    EXPECT_TRUE(Base::CFileUtils::IsFileExist(Base::CFileUtils::GetTempDir() + "MultiProductGUID.xml"));
    EXPECT_EQ(Base::CFileUtils::GetPublicDir() + "Tavlin Platform\\", Base::CFileUtils::GetProductPublicDir(-1));
    EXPECT_EQ(std::string("{CE04A0C0-1967-4A81-A470-649C787FC055}"), Base::CFileUtils::GetProductGUID(12));
}

TEST(LanguagePack, NeverRegisteredItself)
{
    // The language pack has no product GUID: whatever is registered, it installs (mode 1).
    CRegeditInfo writer;
    writer.SetProductType(kProductDeridadeProMain);
    ASSERT_TRUE(writer.WriteProductGuid());
    ASSERT_TRUE(writer.WriteDisplayVersion("2.4.1"));
    CModeMgr* mode = CModeMgr::GetInstance();
    mode->DetectInstallMode();
    EXPECT_EQ(1, mode->GetRunMode());
    EXPECT_EQ("2.4.1", mode->GetInstalledVersion());
    std::string guid;
    // The full platform of the brand is found under the override of its branded type.
    EXPECT_TRUE(mode->GetFullInstalledGuid(guid));
    EXPECT_EQ("{CE04A0C0-1967-4A81-A470-649C787FC055}", guid);
    writer.DeleteProductKey(kProductDeridadeProMain);
    EXPECT_FALSE(
        writer.KeyExists(writer.GetUninstallKeyPath(kProductDeridadeProMain, HKEY_LOCAL_MACHINE), HKEY_LOCAL_MACHINE));
}
