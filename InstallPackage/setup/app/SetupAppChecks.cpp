// The checks a run passes before it installs: what the machine has installed that excludes this
// package, the version already installed, another instance, the client's scope, and the hardware.
// Each check is written once here; the attended and the unattended start call them, each in its
// own order.
#include "SetupApp.h"

#include <memory>
#include <utility>

#include "ExitCodes.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "config/VersionBounds.h"
#include "engine/ProcessMgr.h"
#include "pages/PageText.h"

using Pages::Text;

namespace {

// A product of another product line that excludes every package of this platform.
const char kOtherLineGuid[] = "{47E18D35-3B57-497E-B6FB-F7DC682DCCE9}";

bool UninstallKeyExists(const std::string& guid)
{
    SetUp::CRegeditInfo registry;
    const std::string key = registry.GetUninstallKeyByGuid(guid, HKEY_LOCAL_MACHINE);
    return !key.empty() && registry.KeyExists(key, HKEY_LOCAL_MACHINE);
}

} // namespace

bool IsProcessElevated()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    DWORD elevation = 0;
    DWORD size = 0;
    const bool ok =
        GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) && size == sizeof(elevation);
    CloseHandle(token);
    return ok && elevation != 0;
}

// --- the products installed -----------------------------------------------------------------------

bool CsetupApp::Conflict(const CString& message, bool silent)
{
    if (message.IsEmpty())
        return false;
    if (!silent)
        ShowTip(message);
    return true;
}

bool CsetupApp::IsOrloProductInstalled()
{
    SetUp::CRegeditInfo registry;
    for (int type : {SetUp::kProductOrloClient, SetUp::kProductOrloProMain, SetUp::kProductOrloAds}) {
        const std::string key = registry.GetUninstallKeyPath(type, HKEY_LOCAL_MACHINE);
        if (!key.empty() && registry.KeyExists(key, HKEY_LOCAL_MACHINE))
            return true;
    }
    return false;
}

bool CsetupApp::IsPlatformProductInstalled()
{
    SetUp::CRegeditInfo registry;
    for (int type : {SetUp::kProductDeridadeClient, SetUp::kProductDeridadeProMain, SetUp::kProductDeridadeAds,
                     SetUp::kProductDeridadeOpenApi}) {
        const std::string key = registry.GetUninstallKeyPath(type, HKEY_LOCAL_MACHINE);
        if (!key.empty() && registry.KeyExists(key, HKEY_LOCAL_MACHINE))
            return true;
    }
    return false;
}

bool CsetupApp::IsBaseProductInstalled()
{
    // The built-in product identities, whatever this package's configuration overrides.
    for (int type : {SetUp::kProductClient, SetUp::kProductFull, SetUp::kProductAds, SetUp::kProductOpenApi,
                     SetUp::kProductClientMsi}) {
        const auto found = SetUp::g_mapProductGUID.find(type);
        if (found != SetUp::g_mapProductGUID.end() && UninstallKeyExists(found->second))
            return true;
    }
    return false;
}

bool CsetupApp::IsPlatformClientInstalled()
{
    SetUp::CRegeditInfo registry;
    const std::string full = registry.GetInstallLocation(SetUp::kProductFull, HKEY_LOCAL_MACHINE);
    if (full.empty() || !Base::CFileUtils::IsFileExist(full + "\\Client"))
        return false;
    const std::string key = registry.GetUninstallKeyPath(SetUp::kProductClient, HKEY_LOCAL_MACHINE);
    return !key.empty() && registry.KeyExists(key, HKEY_LOCAL_MACHINE);
}

bool CsetupApp::RefusedByPlatformClient()
{
    if (!IsPlatformClientInstalled())
        return false;
    // The installed platform brings the desktop client this machine uses: this package installs nothing
    // beside it. A running client is named first, for its user to close.
    LOG("the platform's desktop client is installed: the client package installs nothing beside it");
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    if (engine->IsClientRunning()) {
        LOG("Client is running.");
        ShowTip(
            Text("closeprocesstip", {Base::StringToWString(SetUp::CConfigXmlHandler::GetInstance()->GetBrandName())}));
        Refuse(SetUp::kExitProgramRunning, FALSE);
        return true;
    }
    // The client's background programs of ours end, as the platform's client leaves them behind.
    engine->TerminateTuvoPD();
    SetUp::CRegeditInfo registry;
    std::string platform = registry.GetDisplayNameByGuid(registry.GetProductGUID(SetUp::kProductFull));
    if (platform.empty())
        platform = "Vantrel Professional";
    ShowTip(Text("TheProductIsNotCompacFVClhb", {Base::StringToWString(platform)}));
    Refuse(SetUp::kExitProductConflict, FALSE);
    return true;
}

bool CsetupApp::IsHostProductInstalled()
{
    SetUp::CRegeditInfo registry;
    const std::pair<int, HKEY> hosts[] = {{SetUp::kProductFull, HKEY_LOCAL_MACHINE},
                                          {SetUp::kProductAds, HKEY_LOCAL_MACHINE},
                                          {SetUp::kProductClient, HKEY_LOCAL_MACHINE},
                                          {SetUp::kProductClient, HKEY_CURRENT_USER},
                                          {SetUp::kProductWyfeVarnet, HKEY_LOCAL_MACHINE}};
    for (const auto& host : hosts) {
        if (!registry.GetInstallLocation(host.first, host.second).empty())
            return true;
    }
    return false;
}

CString CsetupApp::CheckExclusiveInstalled()
{
    SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
    if (mode->IsFoundByCompatible() || mode->IsCrossUpgrade())
        return CString();
    SetUp::CRegeditInfo registry;
    for (const std::string& guid : SetUp::CConfigXmlHandler::GetInstance()->GetExclusiveList()) {
        if (!UninstallKeyExists(guid))
            continue;
        const std::string name = registry.GetDisplayNameByGuid(guid);
        LOG("%s installed", name.c_str());
        return Text("TheProductIsNotCompacFVClhb", {Base::StringToWString(name)});
    }
    return CString();
}

// The products of other brands that exclude this package: their message, or empty when none is installed.
CString CsetupApp::CheckBrandProducts(int brand)
{
    if (brand != SetUp::kBrandOrlo && IsOrloProductInstalled()) {
        LOG("OrloCenterInstalled");
        return Text("szOrloCenterInstalledInfo");
    }
    if (brand == SetUp::kBrandDefault && IsPlatformProductInstalled()) {
        LOG("VMSPlatformInstalled");
        return Text("szVMSPlatformInstalledInfo");
    }
    if (brand != SetUp::kBrandDefault && IsBaseProductInstalled()) {
        LOG("IsNormalInstalled");
        return Text("TheProductIsNotCompacFVClhb", {L"Vantrel Professional"});
    }
    return CString();
}

bool CsetupApp::CheckFULL(bool silent)
{
    SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
    const int brand = SetUp::CConfigXmlHandler::GetInstance()->GetBrandType();
    CString message;
    if (UninstallKeyExists(kOtherLineGuid)) {
        LOG("Kestrow installed");
        message = Text("HASEXPRESS");
    } else if (!Base::CFileUtils::isX64()) {
        LOG("It's not X64 system");
        message = Text("INSTALLSYSERROR");
    } else if (UninstallKeyExists(SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductAds))) {
        LOG("ADS installed");
        message = Text("szZIRKInstalledInfo");
    } else if (!mode->IsCrossUpgrade() && mode->IsOpenAPIInstalled()) {
        LOG("OpenAPI installed");
        message = Text("PleaseInstallSInstalDDTWYotO", {L"Vantrel Professional", L"Vantrel Professional OpenAPI"});
    } else if (!mode->IsCrossUpgrade() && mode->IsSACInstalled()) {
        LOG("SAC installed");
        message = Text("PleaseInstallSInstalDDTWYotO", {L"Vantrel Professional", L"Vantrel Professional SAC"});
    } else {
        message = CheckBrandProducts(brand);
        if (message.IsEmpty())
            message = CheckExclusiveInstalled();
    }
    return Conflict(message, silent);
}

bool CsetupApp::CheckClient(bool silent)
{
    const int brand = SetUp::CConfigXmlHandler::GetInstance()->GetBrandType();
    CString message;
    if (SetUp::CConfigXmlHandler::GetInstance()->IsX64Package() && !Base::CFileUtils::isX64()) {
        LOG("It's not X64 system");
        message = Text("ClientInstalled");
    } else {
        message = CheckBrandProducts(brand);
    }
    return Conflict(message, silent);
}

bool CsetupApp::CheckProduct(bool silent)
{
    switch (SetUp::CConfigXmlHandler::GetInstance()->GetProductType()) {
    case SetUp::kProductFull:
    case SetUp::kProductVarnetPro:
    case SetUp::kProductVarnetLite:
    case SetUp::kProductWyfeVarnet: return CheckFULL(silent);
    case SetUp::kProductClient: return CheckClient(silent);
    default: return false;
    }
}

// The ADS, open-API and SAC checks (types 2, 3, 4) come with those products' operations.
bool CsetupApp::ProductChecksBuilt(int productType)
{
    return productType != SetUp::kProductAds && productType != SetUp::kProductOpenApi &&
           productType != SetUp::kProductSac;
}

bool CsetupApp::CheckBeforeInstall()
{
    LOG("start check before install....");
    return CheckProduct(false);
}

bool CsetupApp::CheckBeforeSlient()
{
    return !CheckProduct(true);
}

bool CsetupApp::CheckConfiguration()
{
    const int type = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
    if (type != SetUp::kProductFull && type != SetUp::kProductAds && type != SetUp::kProductOpenApi &&
        type != SetUp::kProductSac)
        return true;
    // The hardware check script reports a shortfall only where the package carries it.
    if (Base::CFileUtils::RunCheckInfoBat())
        return true;
    LOG("the hardware check reported a shortfall; the configuration-warning page is not part of this build");
    return false;
}

// --- the start-up's checks, before either road ----------------------------------------------------

bool CsetupApp::RefusedByOtherPackageProduct(int productType)
{
    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    SetUp::CModeMgr* modes = SetUp::CModeMgr::GetInstance();
    if (productType == SetUp::kProductFull) {
        SetUp::CRegeditInfo registry;
        for (const std::shared_ptr<SetUp::UpgradeConfig>& entry : config->GetUpgradeConfigs()) {
            if (!entry)
                continue;
            const std::string key = registry.GetUninstallKeyByGuid(entry->updateGuid, HKEY_LOCAL_MACHINE);
            if (key.empty() || !registry.KeyExists(key, HKEY_LOCAL_MACHINE))
                continue;
            const std::string installed = registry.GetDisplayVersionByGuid(entry->updateGuid);
            // The same range as the mode manager's compatible rules: outside it the installed product
            // must go first, inside it this package takes it over.
            if (SetUp::PlaceInVersionRange(installed, entry->minVersion, entry->maxVersion) !=
                SetUp::VersionRange::kWithin) {
                ShowTip(Text("installmutextip", {Base::StringToWString(entry->packageName)}));
                Refuse(SetUp::kExitProductConflict, TRUE);
                return true;
            }
            m_upgrade = entry;
            modes->SetCrossUpgrade(true);
            break;
        }
    }
    return false;
}

bool CsetupApp::RefusedByAnotherInstance()
{
    if (m_cmdLine.empty() && IsAnotherInstanceRunning()) {
        ShowTip(Text("ThisInstallationAlregEBrSkNy"));
        Refuse(SetUp::kExitAnotherInstall, TRUE);
        return true;
    }
    return false;
}

bool CsetupApp::RefusedByClientScope(int productType)
{
    SetUp::CModeMgr* modes = SetUp::CModeMgr::GetInstance();
    if (SetUp::IsClientPackage(productType)) {
        SetUp::CInstallScope* scope = SetUp::CInstallScope::GetInstance();
        SetUp::CRegeditInfo registry;
        scope->SetAllUsers(true);
        const std::string clientPath = registry.GetInstallLocation(productType, HKEY_LOCAL_MACHINE);
        scope->SetAllUsers(false);
        const std::string clientUserPath = registry.GetInstallLocation(productType, HKEY_CURRENT_USER);
        LOG("client_path: %s", clientPath.c_str());
        LOG("client_user_path: %s", clientUserPath.c_str());
        if (!IsProcessElevated()) {
            if (m_cmdLine == L"/q") {
                LOG("The MSI Format installer can not use non-administrator install");
                Refuse(SetUp::kExitElevationRequired, FALSE);
                return true;
            }
            LOG("not admin user run");
            if (clientUserPath.empty() && !clientPath.empty()) {
                ShowTip(Text("TheClientWithAdminAuNxPewcds"));
                Refuse(SetUp::kExitAccessDenied, FALSE);
                return true;
            }
            scope->SetAllUsers(false);
        } else {
            LOG("admin user run");
            scope->SetAllUsers(!(!clientUserPath.empty() && clientPath.empty()));
        }
        modes->DetectInstallMode();
    }
    return false;
}

// --- the checks of each road ------------------------------------------------------------------------

bool CsetupApp::RefusedByInstalledVersion(int mode)
{
    if (mode == SetUp::kInstallModeNewerInstalled) {
        ShowTip(Text("installlowversiontip"));
        Refuse(SetUp::kExitProductConflict, FALSE);
        return true;
    }
    if (mode == SetUp::kInstallModePatchOnOlder) {
        ShowTip(Text("SoftwareVersionMismatchwsFccfIn"));
        Refuse(SetUp::kExitVersionMismatch, FALSE);
        return true;
    }
    return false;
}

bool CsetupApp::RefusedByUnbuiltChecks(int productType, const char* what)
{
    if (ProductChecksBuilt(productType))
        return false;
    NotAvailable(what);
    return true;
}

bool CsetupApp::RefusedByConflict()
{
    CheckConfiguration();
    if (CheckBeforeInstall()) {
        Refuse(SetUp::kExitProductConflict, FALSE);
        return true;
    }
    return false;
}

bool CsetupApp::RefusedByConflictUnattended()
{
    if (!CheckBeforeSlient()) {
        LOG("CheckBeforeSlient false");
        Refuse(SetUp::kExitInstallFailure, FALSE);
        return true;
    }
    return false;
}
