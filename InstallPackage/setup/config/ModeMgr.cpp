/*
 * Works out what a setup run is dealing with by comparing the package's configuration with the
 * registry and the Windows services. DetectInstallMode is the entry point: it settles the install
 * mode from a version comparison, then records the sibling products, partly through FindRecord,
 * which falls back on the configuration's compatibility and upgrade rules. The results stay in one
 * shared object, so they mean something only after detection has run. GetAgentServerType combines
 * the pages' selections with the package type.
 */
#include "ModeMgr.h"

#include <algorithm>

#include <tinyxml2.h>

#include "Catalogue.h"
#include "Codes.h"
#include "ConfigXmlHandler.h"
#include "InstallState.h"
#include "RegeditInfo.h"
#include "VersionBounds.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/Version.h"

namespace SetUp {

// Created on first use and never deleted, so the pointer stays valid until the process ends.
CModeMgr* CModeMgr::GetInstance()
{
    static CModeMgr* instance = new CModeMgr();
    return instance;
}

void CModeMgr::SetOperateType(int operation)
{
    CInstallState::GetInstance()->SetOperateType(operation);
}

// Gives an empty text until DetectInstallMode has made m_registry; after that each call reads the
// registry again, while GetInstalledVersion returns the value kept by the last detection.
std::string CModeMgr::QueryInstalledVersion()
{
    return m_registry ? m_registry->GetDisplayVersion() : std::string();
}

bool CModeMgr::IsAltFullPackage() const
{
    return CConfigXmlHandler::GetInstance()->GetProductGUID() == kAltFullPackageGuid;
}

bool CModeMgr::IsAltFullGuid(std::string guid) const
{
    return guid == kAltFullPackageGuid;
}

bool CModeMgr::IsADSInstalled()
{
    CRegeditInfo registry;
    return registry.KeyExists(registry.GetUninstallKeyPath(kProductAds, HKEY_LOCAL_MACHINE), HKEY_LOCAL_MACHINE);
}

void CModeMgr::DetectInstallMode()
{
    CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
    if (!m_registry)
        m_registry = std::make_shared<CRegeditInfo>();

    // Until a registration is found this counts as a first install and the version is the
    // package's own; both are overwritten below.
    m_mode = kInstallModeFirstInstall;
    m_version = config->GetVersion();
    const std::string packageGuid = config->GetProductGUID();
    m_fullGuidPackage = packageGuid == g_mapProductGUID.at(kProductFull);
    m_clientGuidPackage = packageGuid == g_mapProductGUID.at(kProductClient);

    // Own registration; a full package takes a registered desktop client as its own.
    const int own = config->GetProductType();
    // These types need a ProductGuid value in their entry, a stricter test than the plain
    // KeyExists used for the siblings below.
    const std::vector<int> registered = m_registry->GetInstalledProductTypes();
    auto has = [&](int type) { return std::find(registered.begin(), registered.end(), type) != registered.end(); };
    if (has(own) || (own == kProductFull && has(kProductClient))) {
        const std::string installed = QueryInstalledVersion();
        m_version = installed;
        // The result says how the package stands to the installed version: a newer package gives
        // kInstallModeUpgrade, an older one kInstallModeNewerInstalled. A result without a case
        // leaves kInstallModeFirstInstall.
        int code = Base::CompareVersion(config->GetVersion(), installed, config->GetJKN());
        // For this package, when the versions differ and the full product's GUID is
        // kAltFullPackageGuid, 2.2.1 takes the place of the package version in the comparison.
        if (own == kProductOpenApi && installed != config->GetVersion() &&
            Base::CFileUtils::GetProductGUID(kProductFull) == kAltFullPackageGuid)
            code = Base::CompareVersion("2.2.1", installed, config->GetJKN());
        switch (code) {
        case Base::kVersionEqual: m_mode = kInstallModeSameVersion; break;
        case Base::kVersionNewer: m_mode = kInstallModeUpgrade; break;
        case Base::kVersionOlder: m_mode = kInstallModeNewerInstalled; break;
        case Base::kVersionHigherPatch: m_mode = kInstallModePatchUpgrade; break;
        case Base::kVersionNewerPatch: m_mode = kInstallModePatchOnOlder; break;
        default: break;
        }
        LOG("installed version %s, package version %s, install mode %d", installed.c_str(),
            config->GetVersion().c_str(), m_mode);
    }

    // The sibling products; a record once found stays found.
    FindRecord(m_full, kProductFull, true);
    FindRecord(m_openAPI, kProductOpenApi, false);
    FindRecord(m_sac, kProductSac, false);
    {
        // The client may be registered per machine or per user, so both hives are tried; the
        // compatibility rules are not consulted for it here.
        CRegeditInfo registry;
        if (registry.KeyExists(registry.GetUninstallKeyPath(kProductClient, HKEY_LOCAL_MACHINE), HKEY_LOCAL_MACHINE) ||
            registry.KeyExists(registry.GetUninstallKeyPath(kProductClient, HKEY_CURRENT_USER), HKEY_CURRENT_USER)) {
            m_client.found = true;
            m_client.guid = Base::CFileUtils::GetProductGUID(kProductClient);
        }
    }

    Base::CServerManager* services = Base::CServerManager::GetInstance();
    m_sysServiceExists = services->isServiceExist("SYS");
    m_streamServiceExists = false;
    // Streaming services are looked for only when SYS is absent, so a false m_streamServiceExists
    // beside a true m_sysServiceExists says nothing about them.
    if (!m_sysServiceExists) {
        for (int edition : {2, 0, 1}) {
            const std::string name = GetStreamProductName(config->GetBrandType(), edition);
            if (!name.empty() && services->isServiceExist(name)) {
                m_streamServiceExists = true;
                break;
            }
        }
    }

    CRegeditInfo registry;
    m_dbServiceManager = registry.GetDataBaseServiceManager() == "1";
    m_installType = registry.GetInstallMode();
    m_varnetPro =
        registry.KeyExists(registry.GetUninstallKeyPath(kProductVarnetPro, HKEY_LOCAL_MACHINE), HKEY_LOCAL_MACHINE);
    m_varnetLite =
        registry.KeyExists(registry.GetUninstallKeyPath(kProductVarnetLite, HKEY_LOCAL_MACHINE), HKEY_LOCAL_MACHINE);
    m_wyfeVarnet =
        registry.KeyExists(registry.GetUninstallKeyPath(kProductWyfeVarnet, HKEY_LOCAL_MACHINE), HKEY_LOCAL_MACHINE);
}

// The product's own key in HKLM wins over the rules, and a compatible product wins over an
// upgradable one. When nothing matches the record is left untouched. m_foundByCompatible is raised
// for an upgrade match as well.
void CModeMgr::FindRecord(InstalledProduct& record, int productType, bool withUpgrade)
{
    CRegeditInfo registry;
    if (registry.KeyExists(registry.GetUninstallKeyPath(productType, HKEY_LOCAL_MACHINE), HKEY_LOCAL_MACHINE)) {
        record.found = true;
        record.guid = Base::CFileUtils::GetProductGUID(productType);
        return;
    }
    std::string guid;
    if (FindCompatibleProduct(productType, guid) || (withUpgrade && FindUpgradeProduct(productType, guid))) {
        record.found = true;
        record.guid = guid;
        m_foundByCompatible = true;
    }
}

// The first rule whose key exists and whose version lies in its range decides, so the order of the
// rules matters; guid changes only on success.
bool CModeMgr::FindCompatibleProduct(int productType, std::string& guid)
{
    const auto rules = CConfigXmlHandler::GetInstance()->GetCompatibleConfigs(productType);
    CRegeditInfo registry;
    auto pass = [&](HKEY hive) {
        for (const auto& rule : rules) {
            const std::string path = registry.GetUninstallKeyByGuid(rule->CompatibleGuid, hive);
            if (!registry.KeyExists(path, hive))
                continue;
            const std::string installed =
                registry.ReadUninstallValueByGuid("DisplayVersion", rule->CompatibleGuid, hive);
            if (PlaceInVersionRange(installed, rule->minVersion, rule->maxVersion) == VersionRange::kWithin) {
                guid = rule->CompatibleGuid;
                return true;
            }
        }
        return false;
    };
    if (pass(HKEY_LOCAL_MACHINE))
        return true;
    // The user's hive is searched for the client alone, and after HKLM, so a machine-wide match is
    // preferred.
    return productType == kProductClient && pass(HKEY_CURRENT_USER);
}

bool CModeMgr::FindUpgradeProduct(int productType, std::string& guid)
{
    if (productType != kProductFull)
        return false;
    CRegeditInfo registry;
    // Presence of the key is enough here; no version is compared.
    for (const auto& entry : CConfigXmlHandler::GetInstance()->GetUpgradeConfigs()) {
        if (registry.KeyExists(registry.GetUninstallKeyByGuid(entry->updateGuid, HKEY_LOCAL_MACHINE),
                               HKEY_LOCAL_MACHINE)) {
            guid = entry->updateGuid;
            return true;
        }
    }
    return false;
}

int CModeMgr::GetAgentServerType() const
{
    switch (CConfigXmlHandler::GetInstance()->GetProductType()) {
    case kProductFull:
    case kProductVarnetPro:
    case kProductVarnetLite:
    case kProductWyfeVarnet:
        // The order ranks the selections: with both the server and the stream server selected the
        // result is a central type, and the database set counts only when neither is.
        if (m_serverSelected)
            return IsAltFullPackage() ? kAgentServerAltCentral : kAgentServerCentral;
        if (m_streamServerSelected)
            return kAgentServerStreaming;
        if (m_databaseSetSelected)
            return IsAltFullPackage() ? kAgentServerAltCentral : kAgentServerCentral;
        return kAgentServerNone;
    case kProductOpenApi: return kAgentServerOpenApi;
    case kProductSac: return kAgentServerStorage;
    default: return kAgentServerNone;
    }
}

void CModeMgr::SetDatabaseCollation(const std::pair<int, std::string>& collation)
{
    m_collation = collation;
    LOG("Set database collation, language type is %d, language name is %s", collation.first, collation.second.c_str());
}

std::string CModeMgr::ReadCheckResult(const std::string& path)
{
    tinyxml2::XMLDocument document;
    document.LoadFile(path.c_str());
    const tinyxml2::XMLElement* root = document.RootElement();
    const tinyxml2::XMLElement* check = root ? root->FirstChildElement("Check") : nullptr;
    const char* text = check ? check->GetText() : nullptr;
    // Copied into the returned string before the document goes, since GetText points into it. A
    // file that cannot be opened, or has no Check element or no text in it, gives an empty result.
    return text ? text : "";
}

} // namespace SetUp
