#pragma once
// The Windows uninstall entries of the package family's products, and the stream services' machine-wide
// settings.
#include <windows.h>

#include <string>
#include <vector>

namespace SetUp {

class CRegeditInfo {
public:
    CRegeditInfo() = default;

    void SetProductType(int productType) { m_productType = productType; }
    void SetAllUsers(bool allUsers) { m_allUsers = allUsers; }

    // --- writing the entry of the object's product type (false: nothing or not all was written)
    bool WriteUninstallValue(const std::string& name, const std::string& value, int productType);
    bool WriteDisplayVersion(const std::string& version);
    bool WriteInstallLocation(const std::string& folder);
    bool WriteProductGuid();
    bool WriteDisplayName(const std::string& name);
    bool WritePublisher(const std::string& name);
    bool WriteUninstallString();
    bool WriteDisplayIcon();
    bool WriteDataInstallString();
    bool WriteAgentServerType(int type);
    bool WriteDataBaseServiceManager(bool installed);
    bool WriteInstallMode(int installType);

    // What an installation's uninstall entry carries besides what the members above read themselves (the
    // product GUID, the uninstaller's path, and from the install state the data path and the cluster share).
    struct EntryValues {
        std::string version;     // the package's version
        std::string installRoot; // InstallLocation
        std::string displayName;
        std::string publisher;
        int agentServerType = 0;
        bool databaseSetSelected = false;
        int installType = 0;
    };
    // The uninstall entry of the object's product type, in this order: DisplayVersion, InstallLocation,
    // ProductGuid, DisplayName, Publisher, UninstallString, DisplayIcon, DataInstallString,
    // TuvoAgentServerType, DataBaseServiceManager, InstallMode (with ClusterSharePath), each through its
    // member above, so only for the product types that member names. Every value is written even when
    // one before it failed: what can be written keeps the installation removable. False when one was not.
    bool WriteUninstallEntry(const EntryValues& values);

    // --- reading ("" when the key or value cannot be read) --------------------------------------
    std::string ReadUninstallValue(const std::string& name, int productType, HKEY hive);
    std::string ReadUninstallValueByGuid(const std::string& name, const std::string& guid, HKEY hive);
    std::string GetDisplayVersion();
    std::string GetDisplayVersionByGuid(const std::string& guid);
    std::string GetInstallLocation(int productType, HKEY hive);
    // The value in UTF-16 as the entry holds it, for a caller that must see every character (the
    // narrow reads turn what the code page lacks into '?').
    std::wstring GetInstallLocationAsWritten(int productType, HKEY hive);
    std::string GetOwnInstallLocation();
    std::string GetInstallLocationHKLM(int productType);
    std::string GetInstallLocationByGuid(const std::string& guid);
    std::string GetDataInstallString(int productType);
    std::string GetDataInstallStringByGuid(const std::string& guid);
    std::string GetDisplayNameByGuid(const std::string& guid);
    std::string GetAgentServerTypeByGuid(const std::string& guid);
    std::string GetDataBaseServiceManager();
    std::string GetDataBaseServiceManagerByGuid(const std::string& guid);
    int GetInstallMode();
    int GetInstallModeByGuid(const std::string& guid);
    std::string GetClusterSharePath();
    std::string GetClusterSharePathByGuid(const std::string& guid);

    // --- keys, tests and deletion -------------------------------------------------------------
    std::string GetUninstallRoot(HKEY hive);
    std::string GetUninstallKeyPath(int productType, HKEY hive);
    std::string GetUninstallKeyPathOf(int productType, HKEY hive);
    std::string GetUninstallKeyByGuid(const std::string& guid, HKEY hive);
    std::string GetProductGUID(int productType);
    std::string GetProductGUIDOf(int productType);
    bool KeyExists(const std::string& path, HKEY hive);
    bool IsProductInstalled(int productType);
    std::vector<int> GetInstalledProductTypes();
    void DeleteProductKey(int productType = -1);
    // Whether the key DeleteProductKey deletes is there (false for a product type without a GUID).
    bool ProductKeyExists(int productType = -1);
    void DeleteKeyByGuid(const std::string& guid);
    bool DeleteRegByKey(const std::string& parent, const std::vector<std::string>& names, HKEY hive);
    bool DeleteRegByKey(const std::string& path, HKEY hive);

    // --- other records ------------------------------------------------------------------------
    // The stream services' settings block (HKLM\SOFTWARE\Client\YH); true when every value was
    // written (each failure is logged).
    bool WriteStreamServiceSettings();

    // --- installed components of the registered product, in uninstall order --------------------
    // installRoot: the product's install folder. A full platform's server parts are also found by
    // their own server's folder below it: the platform servers' by "VRX Servers\SYS" when their
    // services were deleted, the stream media server's beside the platform servers, with which it
    // shares its service. Each component is listed once.
    bool GetInstalledComponents(std::vector<int>& ids, const std::string& installRoot = std::string());
    void AddServerComponents(std::vector<int>& ids, bool central);

    // The registry view in which a key is opened: the installer is a 32-bit program, so machine
    // keys are opened in the 32-bit view, which every build (the 64-bit test build too) shares;
    // a path that names Wow6432Node itself is opened as it stands.
    static REGSAM ViewOf(HKEY hive, const std::string& path);

private:
    int m_productType = -1;
    bool m_allUsers = true;
};

} // namespace SetUp
