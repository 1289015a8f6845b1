/*
 * Gathers the state of one setup run in a single object reached through GetInstance.
 * DetectInstallMode fills the detected part from the registry, the configuration and the service
 * list, and the inline getters answer from what is stored. The pages put their selections in
 * through the setters, and GetAgentServerType turns these into a server type. Detection also
 * writes the install type, so a value set earlier is lost when it runs.
 */
#pragma once
// What the installer found on the machine when it started (the install mode, the registered
// products of the family, their services, the registered install type) and a few choices of the
// pages that the engine needs later.
#include <memory>
#include <string>
#include <utility>

#include "Codes.h"

namespace SetUp {

// A forward declaration is enough, as a shared_ptr member may hold an incomplete type.
class CRegeditInfo;

class CModeMgr {
public:
    static CModeMgr* GetInstance();

    void DetectInstallMode();
    // Stays kInstallModeUndetected until DetectInstallMode has run.
    int GetRunMode() const { return m_mode; }
    // After detection this is the installed version when the product is registered, otherwise the
    // package's own, so a non-empty text is no proof of an installation.
    std::string GetInstalledVersion() const { return m_version; }
    std::string QueryInstalledVersion();

    void SetServerSelected(bool selected) { m_serverSelected = selected; }
    void SetStreamServerSelected(bool selected) { m_streamServerSelected = selected; }
    void SetClientSelected(bool selected) { m_clientSelected = selected; }
    void SetDatabaseSetSelected(bool selected) { m_databaseSetSelected = selected; }
    bool IsServerSelected() const { return m_serverSelected; }
    bool IsStreamServerSelected() const { return m_streamServerSelected; }
    bool IsClientSelected() const { return m_clientSelected; }
    bool IsDatabaseSetSelected() const { return m_databaseSetSelected; }
    // The maintenance operation the user chose; kept in the install state, which the operation reads.
    void SetOperateType(int operation);
    void SetDeleteDbPathFlag(bool flag) { m_deleteDbPath = flag; }
    bool GetDeleteDbPathFlag() const { return m_deleteDbPath; }
    void SetInstallType(int type) { m_installType = type; }
    int GetInstallType() const { return m_installType; }
    bool IsNormalInstallType() const { return m_installType == kInstallTypeNormal; }
    bool IsSharedStorageHotSpare() const { return m_installType == kInstallTypeSharedStorageHotSpare; }
    bool IsMirrorHotSpare() const { return m_installType == kInstallTypeMirrorHotSpare; }
    // The qualified name reaches the free function; unqualified, the member would hide it and the
    // call would not compile.
    bool IsHotSpareInstallType() const { return SetUp::IsHotSpareInstallType(m_installType); }

    bool IsFullInstalled() const { return m_full.found; }
    bool IsOpenAPIInstalled() const { return m_openAPI.found; }
    bool IsSACInstalled() const { return m_sac.found; }
    bool IsClientInstalled() const { return m_client.found; }
    // These three copy the stored GUID even when they return false, so guid is then overwritten
    // with an empty text.
    bool GetFullInstalledGuid(std::string& guid) const { return CopyRecord(m_full, guid); }
    bool GetOpenAPIInstalledGuid(std::string& guid) const { return CopyRecord(m_openAPI, guid); }
    bool GetSACInstalledGuid(std::string& guid) const { return CopyRecord(m_sac, guid); }
    bool IsSYSServiceExist() const { return m_sysServiceExists; }
    bool IsStreamServiceExist() const { return m_streamServiceExists; }
    bool IsDBServiceManagerInstalled() const { return m_dbServiceManager; }
    bool IsVarnetProInstalled() const { return m_varnetPro; }
    bool IsVarnetLiteInstalled() const { return m_varnetLite; }
    bool IsWyfeVarnetInstalled() const { return m_wyfeVarnet; }
    // Detection does not touch this flag; it is false until a caller sets it.
    void SetCrossUpgrade(bool flag) { m_crossUpgrade = flag; }
    bool IsCrossUpgrade() const { return m_crossUpgrade; }
    // Detection only ever raises this flag, so clearing it takes a call of this setter.
    void SetFoundByCompatible(bool flag) { m_foundByCompatible = flag; }
    bool IsFoundByCompatible() const { return m_foundByCompatible; }
    bool IsFullGuidPackage() const { return m_fullGuidPackage; }
    bool IsClientGuidPackage() const { return m_clientGuidPackage; }
    bool IsAltFullPackage() const;
    bool IsAltFullGuid(std::string guid) const;
    bool IsADSInstalled();

    // Both leave guid as it was when they return false, unlike the getters above that copy a
    // record.
    bool FindCompatibleProduct(int productType, std::string& guid);
    bool FindUpgradeProduct(int productType, std::string& guid);
    int GetAgentServerType() const;

    void SetDatabaseCollation(const std::pair<int, std::string>& collation);
    std::pair<int, std::string> GetDatabaseCollation() const { return m_collation; }
    static std::string ReadCheckResult(const std::string& path);

private:
    // The two fields are set together: a product found through a rule carries the GUID named by
    // that rule, which may differ from the one of its product type.
    struct InstalledProduct {
        bool found = false;
        std::string guid;
    };
    static bool CopyRecord(const InstalledProduct& record, std::string& guid)
    {
        guid = record.guid;
        return record.found;
    }
    void FindRecord(InstalledProduct& record, int productType, bool withUpgrade);

    CModeMgr() = default;

    int m_mode = kInstallModeUndetected;
    bool m_serverSelected = false;
    bool m_streamServerSelected = false;
    bool m_clientSelected = false;
    bool m_databaseSetSelected = false;
    int m_installType = kInstallTypeNormal;
    // Null until the first detection creates it; later detections reuse it.
    std::shared_ptr<CRegeditInfo> m_registry;
    std::string m_version;
    bool m_deleteDbPath = false;
    InstalledProduct m_full;
    InstalledProduct m_openAPI;
    InstalledProduct m_sac;
    InstalledProduct m_client;
    bool m_sysServiceExists = false;
    bool m_streamServiceExists = false;
    bool m_dbServiceManager = false;
    bool m_varnetPro = false;
    bool m_varnetLite = false;
    bool m_wyfeVarnet = false;
    bool m_crossUpgrade = false;
    bool m_foundByCompatible = false;
    bool m_fullGuidPackage = false;
    bool m_clientGuidPackage = false;
    std::pair<int, std::string> m_collation{0, ""};
};

} // namespace SetUp
