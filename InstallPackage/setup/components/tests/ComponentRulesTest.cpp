// Rules of the component objects for the package the program runs as (PACKAGE_TYPE, and
// PACKAGE_VERSION for a patch): the class the factory makes, the repair and upgrade flags by install
// mode, and when the web service's component installs the web client.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "config/tests/PackageTypeFixtures.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"
#include "engine/tests/TestSupport.h"

using namespace SetUp;

namespace {
const std::string kRoot = "C:\\Program Files\\Tavlin";

int PackageType()
{
    return CConfigXmlHandler::GetInstance()->GetProductType();
}

const char* ClassOf(const CComponentImp* component)
{
    if (dynamic_cast<const CADSComponent*>(component))
        return "CADSComponent";
    if (dynamic_cast<const CCalderinComponent*>(component))
        return "CCalderinComponent";
    if (dynamic_cast<const CComponent*>(component))
        return "CComponent";
    return "CComponentImp";
}
} // namespace

TEST(ComponentRules, FactoryMakesTheClassOfTheProductType)
{
    const struct {
        int productType;
        const char* className;
    } cases[] = {
        {kProductAds, "CADSComponent"},    {kProductCalderin, "CCalderinComponent"},
        {kProductFull, "CComponent"},      {kProductOpenApi, "CComponent"},
        {kProductSac, "CComponent"},       {kProductClient, "CComponent"},
        {kProductVarnetPro, "CComponent"}, {kProductLanguage, "CComponent"},
    };
    for (const auto& c : cases) {
        if (c.productType != PackageType())
            continue;
        const std::shared_ptr<CComponentImp> component = CProcessMgr::GetInstance()->CreateComponent(kRoot);
        ASSERT_TRUE(component);
        EXPECT_STREQ(c.className, ClassOf(component.get())) << "product type " << c.productType;
        EXPECT_EQ(0, component->GetComponentId());
        EXPECT_EQ(kRoot, component->GetInstallRoot());
        return;
    }
    GTEST_SKIP() << "no factory case for product type " << PackageType();
}

TEST(ComponentRules, RepairAndUpgradeFlagsByInstallMode)
{
    // The full platform registered at a version (none: not registered), the cross-upgrade flag of
    // the mode manager, and what a component made then holds. The engine's own repair flag is not
    // set in these runs (no repair operation runs).
    const std::string package = CConfigXmlHandler::GetInstance()->GetVersion();
    enum Cross { kNotCross, kCrossUpgrade };
    // The flags the component holds.
    enum Flags { kNeither = 0, kRepairFlag = 1, kUpgradeFlag = 2 };
    const struct {
        const char* packageVersion;
        const char* registered;
        Cross cross;
        int mode;
        int flags;
    } cases[] = {
        {"2.4.1", nullptr, kNotCross, kInstallModeFirstInstall, kNeither},
        {"2.4.1", nullptr, kCrossUpgrade, kInstallModeFirstInstall, kUpgradeFlag},
        {"2.4.1", "2.4.1", kNotCross, kInstallModeSameVersion, kNeither},
        {"2.4.1", "2.4.0", kNotCross, kInstallModeUpgrade, kUpgradeFlag},
        {"2.4.1", "2.4.0", kCrossUpgrade, kInstallModeUpgrade, kUpgradeFlag},
        {"2.4.1", "2.5.0", kNotCross, kInstallModeNewerInstalled, kNeither},
        // A patch over the same version repairs; a cross-upgrade makes it an upgrade, never both.
        {"2.4.1.patch2", "2.4.1", kNotCross, kInstallModePatchUpgrade, kRepairFlag},
        {"2.4.1.patch2", "2.4.1.patch1", kNotCross, kInstallModePatchUpgrade, kRepairFlag},
        {"2.4.1.patch2", "2.4.1", kCrossUpgrade, kInstallModePatchUpgrade, kUpgradeFlag},
        {"2.4.1.patch2", "2.4.0", kNotCross, kInstallModePatchOnOlder, kNeither},
    };
    if (PackageType() != kProductFull)
        GTEST_SKIP() << "full platform only";
    int rows = 0;
    for (const auto& c : cases) {
        if (package != c.packageVersion)
            continue;
        ++rows;
        const bool crossUpgrade = c.cross == kCrossUpgrade;
        const bool repair = (c.flags & kRepairFlag) != 0;
        const bool upgrade = (c.flags & kUpgradeFlag) != 0;
        MachineState machine;
        if (c.registered)
            machine.Register(kProductFull, {{"DisplayVersion", c.registered}});
        CModeMgr* mode = CModeMgr::GetInstance();
        mode->DetectInstallMode();
        mode->SetCrossUpgrade(crossUpgrade);
        const std::string what =
            std::string(c.registered ? c.registered : "nothing") + " registered, cross " + std::to_string(crossUpgrade);
        ASSERT_EQ(c.mode, mode->GetRunMode()) << what;
        ASSERT_FALSE(CProcessMgr::GetInstance()->IsRestore());
        const CComponent component(kComponentSys, kRoot, enginetest::ComponentRun(kRoot));
        EXPECT_EQ(repair, component.IsRepair()) << what;
        EXPECT_EQ(upgrade, component.IsUpgrade()) << what;
        EXPECT_EQ(c.registered ? c.registered : package, component.GetInstalledVersion()) << what;
        // Another id set on the same object keeps the flags.
        CComponent reused(kComponentDatabase, kRoot, enginetest::ComponentRun(kRoot));
        mode->SetCrossUpgrade(!crossUpgrade);
        reused.SetComponentId(kComponentWebService);
        EXPECT_EQ(repair, reused.IsRepair()) << what;
        EXPECT_EQ(upgrade, reused.IsUpgrade()) << what;
        mode->SetCrossUpgrade(false);
    }
    EXPECT_GT(rows, 0) << "no case for package version " << package;
}

TEST(ComponentRules, WebServiceInstallsTheWebClientUnlessOpenApiOrStreamPart)
{
    // The web client's steps of component 5 run unless the package is the open-API one or the
    // stream media server part is selected. Told from the log of the dispatch; the selected parts
    // only grow during a run, so the cases of a type run in this order.
    enum WebClient { kWithoutWebClient, kWithWebClient };
    const struct {
        int productType;
        std::vector<int> addParts;
        WebClient webClient;
    } cases[] = {
        {kProductFull, {}, kWithWebClient},
        {kProductFull, {kPartPlatformServers, kPartClient}, kWithWebClient},
        {kProductFull, {kPartStreamMediaServer}, kWithoutWebClient},
        {kProductVarnetLite, {kPartPlatformServers}, kWithWebClient},
        {kProductSac, {}, kWithWebClient},
        {kProductOpenApi, {}, kWithoutWebClient},
        {kProductOpenApi, {kPartOpenApi}, kWithoutWebClient},
    };
    // A log folder and markers of this process: a log file of an earlier run may still be there.
    const std::string run = std::to_string(GetCurrentProcessId());
    const std::string folder = Base::CFileUtils::GetTempDir() + "component_rules_log_" + run;
    Base::CFileUtils::CreateMultiDir(folder);
    Base::CLog::GetInstance()->SetLogDir(folder);
    std::thread([] { Base::CLog::GetInstance()->Run(); }).detach();

    std::vector<bool> expected;
    for (const auto& c : cases) {
        if (c.productType != PackageType())
            continue;
        CInstallState::GetInstance()->AddParts(c.addParts);
        LOG("web client case %s.%d", run.c_str(), static_cast<int>(expected.size()));
        CComponent webService(kComponentWebService, kRoot, enginetest::ComponentRun(kRoot));
        webService.installing();
        webService.installed();
        expected.push_back(c.webClient == kWithWebClient);
    }
    LOG("web client cases end %s", run.c_str());
    Base::CLog::GetInstance()->Stop();
    std::string text;
    for (const std::string& file : Base::CFileUtils::GetFilesInDir(folder)) {
        std::vector<std::string> lines;
        Base::CFileUtils::ReadTextFile(lines, file);
        for (const std::string& line : lines)
            text += line + "\n";
    }
    Base::CFileUtils::delFolder(CString(Base::StringToWString(folder)), false);
    if (expected.empty())
        GTEST_SKIP() << "no web-client case for product type " << PackageType();

    for (size_t i = 0; i < expected.size(); ++i) {
        const size_t begin = text.find("web client case " + run + "." + std::to_string(i));
        const size_t end = text.find(i + 1 < expected.size() ? "web client case " + run + "." + std::to_string(i + 1)
                                                             : "web client cases end " + run);
        ASSERT_NE(std::string::npos, begin);
        ASSERT_NE(std::string::npos, end);
        const std::string section = text.substr(begin, end - begin);
        // The steps every web service runs, then the two of the web client.
        EXPECT_NE(std::string::npos, section.find("NginxInstalling")) << section;
        EXPECT_NE(std::string::npos, section.find("WebSslInstalled")) << section;
        EXPECT_EQ(expected[i], section.find("WebClientInstalling") != std::string::npos) << "case " << i;
        EXPECT_EQ(expected[i], section.find("WebDownloadInstalled") != std::string::npos) << "case " << i;
    }
}
