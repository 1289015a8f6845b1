// The engine's upgrade under Wine as the take-over of an older product of the full package's upgrade
// list: the older product's installation (made by installing the test package, then registering it under
// the older product's GUID only) is upgraded in its own registered folder. The test package carries a
// damaged component archive, so the upgrade of the installed parts fails: the older product's entry and
// public folder stay, and the upgrade ends with the failure's code.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/FileUtils.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "engine/ProcessMgr.h"
#include "ExitCodes.h"

using namespace enginetest;
using SetUp::CProcessMgr;

namespace {

const std::string kWork = "C:\\upgrade test";
const std::string kLogDir = kWork + "\\log";
const std::string kRoot = kWork + "\\Older Product";
const char kUninstall[] = "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::string ReadUninstallValue(const std::string& guid, const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Base::StringToWString(kUninstall + guid).c_str(), 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return std::string();
    wchar_t value[1024] = {};
    DWORD size = sizeof(value) - sizeof(wchar_t);
    DWORD type = 0;
    const LONG read = RegQueryValueExW(key, Base::StringToWString(name).c_str(), nullptr, &type,
                                       reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_SZ ? Base::WStringToString(value) : std::string();
}

TEST(TakeOver, AFailedUnitKeepsTheOlderProductsEntryAndPublicFolder)
{
    CProcessMgr* engine = CProcessMgr::GetInstance();
    SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    config->InitMultiProductGUID();
    ASSERT_FALSE(config->GetUpgradeConfigs().empty()) << "the full test package lists an older product";
    const std::shared_ptr<const SetUp::UpgradeConfig> older = config->GetUpgradeConfigs().front();

    // The older product's installation: the test package's platform servers (its damaged archive's unit
    // fails), then registered under the older product's GUID only.
    mode->DetectInstallMode();
    mode->SetServerSelected(true);
    SetUp::CInstallState::GetInstance()->AddParts({SetUp::kPartPlatformServers});
    engine->install({SetUp::kPartPlatformServers}, kRoot, true);
    const std::string own = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
    ASSERT_EQ(ReadUninstallValue(own, "InstallLocation"), kRoot);
    DeleteRegTree(HKEY_LOCAL_MACHINE, kUninstall + own, KEY_WOW64_64KEY);
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kUninstall + older->updateGuid, KEY_WOW64_64KEY, "InstallLocation",
                             kRoot));
    ASSERT_TRUE(
        SetRegString(HKEY_LOCAL_MACHINE, kUninstall + older->updateGuid, KEY_WOW64_64KEY, "DisplayVersion", "2.3.0"));
    const std::string publicFolder = Base::CFileUtils::GetPublicDir() + older->brandName + "\\" + older->updateGuid;
    WriteFile(publicFolder + "\\Config.xml", "<Config/>");
    mode->DetectInstallMode();
    mode->SetCrossUpgrade(true);
    SetUp::CInstallState::GetInstance()->SetRunMode(mode->GetRunMode());

    const size_t logStart = StopLogAndRead(kLogDir).size();
    StartLog(kLogDir);
    CProcessMgr::UpgradeRequest request;
    request.root = kRoot;
    request.takeOver = older;
    int told = -1;
    request.finished = [&told](int code) { told = code; };
    const std::shared_ptr<SetUp::OperationRun> upgrade = engine->Upgrade(request, true);
    const std::string log = StopLogAndRead(kLogDir).substr(logStart);

    EXPECT_TRUE(upgrade->Outcome().Finished());
    EXPECT_EQ(upgrade->Outcome().ExitCode(), SetUp::kExitInstallFailure) << log;
    EXPECT_EQ(told, SetUp::kExitInstallFailure);
    // The repair ran in the older product's folder, which this product had not registered.
    EXPECT_EQ(log.find("no install folder is registered"), std::string::npos) << log;
    EXPECT_NE(log.find("the run is gathered for [" + kRoot + "]"), std::string::npos) << log;
    EXPECT_NE(log.find("upgrade stage upgrade of the installed parts: ends the upgrade"), std::string::npos) << log;
    EXPECT_EQ(log.find("is taken over"), std::string::npos) << log;
    EXPECT_EQ(ReadUninstallValue(older->updateGuid, "InstallLocation"), kRoot) << "the older entry stays";
    EXPECT_TRUE(Exists(publicFolder + "\\Config.xml")) << "the older public folder stays";
    printf("the failed upgrade ended with %d; the entry of %s and %s stay\n", upgrade->Outcome().ExitCode(),
           older->updateGuid.c_str(), publicFolder.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    UseFreshWorkFolder(kWork);
    MakeFolders(kLogDir);
    StartLog(kLogDir);
    SetUp::CConfigXmlHandler::GetInstance()->InitProductGUID();
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CInstallState::GetInstance()->SetDBDataPath(kRoot + "\\VRX Servers\\PGData");
    return RUN_ALL_TESTS();
}
