/*
 * Reads, writes and deletes a product's entry below the Windows Uninstall key, and derives the
 * installed components from detection results, services and folders. A product type is turned into
 * a GUID, the GUID into a path below the root that GetUninstallRoot picks, and ViewOf adds the
 * registry view for that path. The text readers answer an absent key or value with an empty text.
 * GetInstalledComponents relies on the records of CModeMgr, so detection must have run before it,
 * while detection itself uses the readers here.
 */
#include "RegeditInfo.h"

#include <algorithm>

#include "Catalogue.h"
#include "Codes.h"
#include "ConfigXmlHandler.h"
#include "InstallState.h"
#include "ModeMgr.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"

namespace SetUp {

namespace {

// Both roots end in a backslash, so a GUID is appended as it is; code that needs the Uninstall key
// itself has to take the backslash off.
const char kPlainUninstallRoot[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char kWowUninstallRoot[] = "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// Values are read into a buffer of 1024 UTF-16 characters, the last one always left as terminator.
const DWORD kValueBufferBytes = 2048;

const char* HiveName(HKEY hive)
{
    return hive == HKEY_CURRENT_USER ? "HKCU" : "HKLM";
}

int OwnProductType()
{
    return CConfigXmlHandler::GetInstance()->GetProductType();
}

// Reads a string value; "" when the key, the value, its type or its length does not do.
std::wstring ReadWideValue(HKEY hive, const std::string& path, const std::string& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, Base::StringToWString(path).c_str(), 0, KEY_READ | CRegeditInfo::ViewOf(hive, path),
                      &key) != ERROR_SUCCESS)
        return std::wstring();
    wchar_t buffer[kValueBufferBytes / sizeof(wchar_t)] = {};
    DWORD type = 0;
    // 2046 bytes, that is 1023 characters of two bytes. A longer value makes the query fail with
    // ERROR_MORE_DATA, so it is logged and read as empty rather than cut.
    DWORD size = kValueBufferBytes - sizeof(wchar_t);
    const LONG result = RegQueryValueExW(key, Base::StringToWString(name).c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    // An absent value is an ordinary case and stays out of the log, unlike other read failures.
    if (result == ERROR_FILE_NOT_FOUND)
        return std::wstring();
    if (result != ERROR_SUCCESS) {
        LOG("read %s\\%s value %s failed: %ld", HiveName(hive), path.c_str(), name.c_str(), result);
        return std::wstring();
    }
    // Variables in a REG_EXPAND_SZ value are returned as written, not expanded.
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        LOG("%s\\%s value %s is not a text (type %lu), ignored", HiveName(hive), path.c_str(), name.c_str(), type);
        return std::wstring();
    }
    // The zeroed buffer and the character kept back end the text even when the value was stored
    // without its terminating null.
    return buffer;
}

std::string ReadStringValue(HKEY hive, const std::string& path, const std::string& name)
{
    return Base::WStringToString(ReadWideValue(hive, path, name));
}

bool SetStringValue(HKEY key, const std::string& name, const std::string& value, const std::string& where)
{
    const std::wstring wide = Base::StringToWString(value);
    // With the terminating null, as the registry's string values are meant to be stored.
    const LONG result =
        RegSetValueExW(key, Base::StringToWString(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                       static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    if (result != ERROR_SUCCESS) {
        LOG("write %s value %s failed: %ld", where.c_str(), name.c_str(), result);
        return false;
    }
    return true;
}

bool ProductTypeIn(int type, std::initializer_list<int> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

} // namespace

// A plain HKLM path is sent to the 32-bit view explicitly; a path that spells out Wow6432Node
// names that place itself and gets no flag. HKCU paths are opened as they stand. Code that opens,
// creates or deletes an uninstall entry has to pass this value for its path, or a 64-bit process
// could look in the other view.
REGSAM CRegeditInfo::ViewOf(HKEY hive, const std::string& path)
{
    if (hive == HKEY_LOCAL_MACHINE && path.find("Wow6432Node") == std::string::npos)
        return KEY_WOW64_32KEY;
    return 0;
}

// --- keys ----------------------------------------------------------------------------------------
std::string CRegeditInfo::GetUninstallRoot(HKEY hive)
{
    // For example, an all-users setup on 64-bit Windows gets the Wow6432Node root for HKLM, but
    // the plain root for HKCU.
    if (hive == HKEY_LOCAL_MACHINE && Base::CFileUtils::isX64() && CInstallScope::GetInstance()->IsAllUsers())
        return kWowUninstallRoot;
    return kPlainUninstallRoot;
}

std::string CRegeditInfo::GetProductGUID(int productType)
{
    return Base::CFileUtils::GetProductGUID(productType);
}

std::string CRegeditInfo::GetProductGUIDOf(int productType)
{
    return Base::CFileUtils::GetProductGUID(productType);
}

// An empty path stands for a product type without a GUID; KeyExists and the readers take it as not
// registered.
std::string CRegeditInfo::GetUninstallKeyPath(int productType, HKEY hive)
{
    const std::string guid = GetProductGUID(productType);
    return guid.empty() ? std::string() : GetUninstallRoot(hive) + guid;
}

// The type must have a GUID: without one the result is the Uninstall root itself.
std::string CRegeditInfo::GetUninstallKeyPathOf(int productType, HKEY hive)
{
    return GetUninstallRoot(hive) + GetProductGUID(productType);
}

std::string CRegeditInfo::GetUninstallKeyByGuid(const std::string& guid, HKEY hive)
{
    return guid.empty() ? std::string() : GetUninstallRoot(hive) + guid;
}

bool CRegeditInfo::KeyExists(const std::string& path, HKEY hive)
{
    // An empty name would open the hive itself and pass for an existing key.
    if (path.empty())
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, Base::StringToWString(path).c_str(), 0, KEY_READ | ViewOf(hive, path), &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// --- writing -------------------------------------------------------------------------------------
bool CRegeditInfo::WriteUninstallValue(const std::string& name, const std::string& value, int productType)
{
    // The hive follows m_allUsers of this object, whereas GetUninstallRoot asks CInstallScope; the
    // two have to agree for the entry to land where the readers look.
    const HKEY hive = m_allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const std::string guid = GetProductGUID(productType);
    if (guid.empty()) {
        // Without a GUID the value would land on the Uninstall key itself.
        LOG("product type %d has no product GUID, %s not written", productType, name.c_str());
        return false;
    }
    const std::string root = GetUninstallRoot(hive);
    const std::string path = root + guid;
    HKEY key = nullptr;
    // Opens the key when it exists and creates it otherwise, so the values can be written in any
    // order and the first write makes the entry.
    const LONG result = RegCreateKeyExW(hive, Base::StringToWString(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        KEY_WRITE | ViewOf(hive, path), nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) {
        LOG("create %s\\%s failed: %ld, %s not written", HiveName(hive), path.c_str(), result, name.c_str());
        return false;
    }
    const bool written = SetStringValue(key, name, value, std::string(HiveName(hive)) + "\\" + path);
    RegCloseKey(key);
    return written;
}

bool CRegeditInfo::WriteDisplayVersion(const std::string& version)
{
    return WriteUninstallValue("DisplayVersion", version, m_productType);
}

bool CRegeditInfo::WriteInstallLocation(const std::string& folder)
{
    return WriteUninstallValue("InstallLocation", folder, m_productType);
}

// IsProductInstalled takes an entry for an installed product only when this value is there.
bool CRegeditInfo::WriteProductGuid()
{
    return WriteUninstallValue("ProductGuid", GetProductGUID(m_productType), m_productType);
}

bool CRegeditInfo::WriteDisplayName(const std::string& name)
{
    return WriteUninstallValue("DisplayName", name, m_productType);
}

bool CRegeditInfo::WritePublisher(const std::string& name)
{
    return WriteUninstallValue("Publisher", name, m_productType);
}

bool CRegeditInfo::WriteUninstallString()
{
    // The quotes keep a folder name with spaces from being split when the command is run.
    const std::string uninstaller = "\"" + Base::CFileUtils::GetProductPublicDir(-1) + "\\uninstall.exe\"";
    return WriteUninstallValue("UninstallString", uninstaller, m_productType);
}

bool CRegeditInfo::WriteDisplayIcon()
{
    const std::string uninstaller = "\"" + Base::CFileUtils::GetProductPublicDir(-1) + "\\uninstall.exe\"";
    return WriteUninstallValue("DisplayIcon", uninstaller, m_productType);
}

// Product types without this value report success, so that WriteUninstallEntry does not count a
// skipped value as a failed one. The two writers below do the same.
bool CRegeditInfo::WriteDataInstallString()
{
    if (!ProductTypeIn(m_productType, {kProductFull, kProductAds, kProductOpenApi}))
        return true;
    return WriteUninstallValue("DataInstallString", CInstallState::GetInstance()->GetDBDataPath(), m_productType);
}

bool CRegeditInfo::WriteAgentServerType(int type)
{
    if (!ProductTypeIn(m_productType, {kProductFull, kProductOpenApi, kProductSac}))
        return true;
    return WriteUninstallValue("TuvoAgentServerType", Base::IntToString(type), m_productType);
}

bool CRegeditInfo::WriteDataBaseServiceManager(bool installed)
{
    if (m_productType != kProductFull)
        return true;
    return WriteUninstallValue("DataBaseServiceManager", installed ? "1" : "0", m_productType);
}

bool CRegeditInfo::WriteInstallMode(int installType)
{
    bool written = WriteUninstallValue("InstallMode", Base::IntToString(installType), m_productType);
    // The share path is stored for this mode alone, and is tried even when the mode itself could
    // not be written; a failure of either gives false.
    if (installType == kInstallTypeSharedStorageHotSpare)
        written = WriteUninstallValue("ClusterSharePath", CInstallState::GetInstance()->GetClusterSharePath(),
                                      m_productType) &&
                  written;
    return written;
}

// Each write stands left of && so that it is carried out even after an earlier one failed; with
// written first the remaining values would be skipped. The result is true when no write failed.
bool CRegeditInfo::WriteUninstallEntry(const EntryValues& values)
{
    bool written = WriteDisplayVersion(values.version);
    written = WriteInstallLocation(values.installRoot) && written;
    written = WriteProductGuid() && written;
    written = WriteDisplayName(values.displayName) && written;
    written = WritePublisher(values.publisher) && written;
    written = WriteUninstallString() && written;
    written = WriteDisplayIcon() && written;
    written = WriteDataInstallString() && written;
    written = WriteAgentServerType(values.agentServerType) && written;
    written = WriteDataBaseServiceManager(values.databaseSetSelected) && written;
    written = WriteInstallMode(values.installType) && written;
    return written;
}

// --- reading -------------------------------------------------------------------------------------
std::string CRegeditInfo::ReadUninstallValue(const std::string& name, int productType, HKEY hive)
{
    const std::string path = GetUninstallKeyPath(productType, hive);
    return path.empty() ? std::string() : ReadStringValue(hive, path, name);
}

std::string CRegeditInfo::ReadUninstallValueByGuid(const std::string& name, const std::string& guid, HKEY hive)
{
    const std::string path = GetUninstallKeyByGuid(guid, hive);
    return path.empty() ? std::string() : ReadStringValue(hive, path, name);
}

// A client set up for one user is looked for in that user's hive alone; set up for all users it is
// looked for in HKLM first and then there. The full package falls back on the entry of product
// type 1 when it has no version of its own.
std::string CRegeditInfo::GetDisplayVersion()
{
    const int own = OwnProductType();
    if (own == kProductClient) {
        if (!CInstallScope::GetInstance()->IsAllUsers())
            return ReadUninstallValue("DisplayVersion", own, HKEY_CURRENT_USER);
        std::string version = ReadUninstallValue("DisplayVersion", own, HKEY_LOCAL_MACHINE);
        if (version.empty())
            version = ReadUninstallValue("DisplayVersion", own, HKEY_CURRENT_USER);
        return version;
    }
    std::string version = ReadUninstallValue("DisplayVersion", own, HKEY_LOCAL_MACHINE);
    if (version.empty() && own == kProductFull)
        version = ReadUninstallValue("DisplayVersion", 1, HKEY_LOCAL_MACHINE);
    return version;
}

// The getters by GUID read HKLM alone and serve products whose GUID is not that of their type,
// such as one found through a compatibility rule.
std::string CRegeditInfo::GetDisplayVersionByGuid(const std::string& guid)
{
    return ReadUninstallValueByGuid("DisplayVersion", guid, HKEY_LOCAL_MACHINE);
}

std::string CRegeditInfo::GetInstallLocation(int productType, HKEY hive)
{
    if (!KeyExists(GetUninstallKeyPath(productType, hive), hive))
        return std::string();
    return ReadUninstallValue("InstallLocation", productType, hive);
}

// Returns the wide text without the conversion to a narrow string, which could lose characters.
std::wstring CRegeditInfo::GetInstallLocationAsWritten(int productType, HKEY hive)
{
    const std::string path = GetUninstallKeyPath(productType, hive);
    return path.empty() ? std::wstring() : ReadWideValue(hive, path, "InstallLocation");
}

std::string CRegeditInfo::GetOwnInstallLocation()
{
    const int own = OwnProductType();
    const HKEY hive = CInstallScope::GetInstance()->IsAllUsers() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    // The places are tried in order until one gives a text: the hive of the install scope, product
    // type 1 for the full package, then the user's hive for client packages.
    std::string location = ReadUninstallValue("InstallLocation", own, hive);
    if (location.empty() && own == kProductFull)
        location = ReadUninstallValue("InstallLocation", 1, HKEY_LOCAL_MACHINE);
    if (location.empty() && IsClientPackage(own))
        location = ReadUninstallValue("InstallLocation", own, HKEY_CURRENT_USER);
    return location;
}

std::string CRegeditInfo::GetInstallLocationHKLM(int productType)
{
    return ReadUninstallValue("InstallLocation", productType, HKEY_LOCAL_MACHINE);
}

std::string CRegeditInfo::GetInstallLocationByGuid(const std::string& guid)
{
    return ReadUninstallValueByGuid("InstallLocation", guid, HKEY_LOCAL_MACHINE);
}

std::string CRegeditInfo::GetDataInstallString(int productType)
{
    return ReadUninstallValue("DataInstallString", productType, HKEY_LOCAL_MACHINE);
}

std::string CRegeditInfo::GetDataInstallStringByGuid(const std::string& guid)
{
    return ReadUninstallValueByGuid("DataInstallString", guid, HKEY_LOCAL_MACHINE);
}

std::string CRegeditInfo::GetDisplayNameByGuid(const std::string& guid)
{
    return ReadUninstallValueByGuid("DisplayName", guid, HKEY_LOCAL_MACHINE);
}

std::string CRegeditInfo::GetAgentServerTypeByGuid(const std::string& guid)
{
    return ReadUninstallValueByGuid("TuvoAgentServerType", guid, HKEY_LOCAL_MACHINE);
}

// Reads the entry of product type 0 whichever package is running. DetectInstallMode compares the
// text with "1", so an absent value counts as not installed.
std::string CRegeditInfo::GetDataBaseServiceManager()
{
    return ReadUninstallValue("DataBaseServiceManager", 0, HKEY_LOCAL_MACHINE);
}

std::string CRegeditInfo::GetDataBaseServiceManagerByGuid(const std::string& guid)
{
    return ReadUninstallValueByGuid("DataBaseServiceManager", guid, HKEY_LOCAL_MACHINE);
}

int CRegeditInfo::GetInstallMode()
{
    return Base::StringToInt(ReadUninstallValue("InstallMode", OwnProductType(), HKEY_LOCAL_MACHINE));
}

int CRegeditInfo::GetInstallModeByGuid(const std::string& guid)
{
    return Base::StringToInt(ReadUninstallValueByGuid("InstallMode", guid, HKEY_LOCAL_MACHINE));
}

// WriteInstallMode stores this for the shared-storage hot spare alone, so expect an empty text in
// the other modes.
std::string CRegeditInfo::GetClusterSharePath()
{
    return ReadUninstallValue("ClusterSharePath", OwnProductType(), HKEY_LOCAL_MACHINE);
}

std::string CRegeditInfo::GetClusterSharePathByGuid(const std::string& guid)
{
    return ReadUninstallValueByGuid("ClusterSharePath", guid, HKEY_LOCAL_MACHINE);
}

// --- registration tests --------------------------------------------------------------------------
bool CRegeditInfo::IsProductInstalled(int productType)
{
    const HKEY hive = CInstallScope::GetInstance()->IsAllUsers() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    // A key without a ProductGuid value is no installation here, which is stricter than KeyExists:
    // an entry holding only InstallLocation gives false.
    auto registeredIn = [&](HKEY where) {
        const std::string path = GetUninstallKeyPath(productType, where);
        if (path.empty())
            return false;
        HKEY key = nullptr;
        if (RegOpenKeyExW(where, Base::StringToWString(path).c_str(), 0, KEY_READ | ViewOf(where, path), &key) !=
            ERROR_SUCCESS)
            return false;
        BYTE buffer[1024] = {};
        DWORD size = sizeof(buffer);
        // The content is not looked at. A value above 1024 bytes would fail the query and count as
        // absent.
        const bool hasGuid = RegQueryValueExW(key, L"ProductGuid", nullptr, nullptr, buffer, &size) == ERROR_SUCCESS;
        RegCloseKey(key);
        return hasGuid;
    };
    if (registeredIn(hive))
        return true;
    // A setup for all users still finds a client that was installed for the current user; the
    // reverse search is not made.
    return IsClientPackage(productType) && hive == HKEY_LOCAL_MACHINE && registeredIn(HKEY_CURRENT_USER);
}

std::vector<int> CRegeditInfo::GetInstalledProductTypes()
{
    std::vector<int> types;
    // Types of g_mapProductGUID come first, then those of the configuration. A type listed in both
    // is returned twice, so the list suits looking a type up, as DetectInstallMode does, but not
    // counting.
    for (const auto& row : g_mapProductGUID)
        if (IsProductInstalled(row.first))
            types.push_back(row.first);
    for (const auto& row : CConfigXmlHandler::GetInstance()->GetProductGUIDMap())
        if (IsProductInstalled(row.first))
            types.push_back(row.first);
    return types;
}

// --- deletion ------------------------------------------------------------------------------------
namespace {
// Where a product type's uninstall entry lies: the client installed for one user keeps it in that user's
// part of the registry.
HKEY ProductKeyHive(int productType)
{
    return (CInstallScope::GetInstance()->IsAllUsers() || productType != kProductClient) ? HKEY_LOCAL_MACHINE
                                                                                         : HKEY_CURRENT_USER;
}
} // namespace

void CRegeditInfo::DeleteProductKey(int productType)
{
    // -1 stands for the product of the running package.
    if (productType == -1)
        productType = OwnProductType();
    const std::string guid = GetProductGUID(productType);
    if (guid.empty()) {
        // An empty name would stand for the Uninstall key itself.
        LOG("product type %d has no product GUID, no uninstall key deleted", productType);
        return;
    }
    // The HKLM root serves for both hives: the entry lies in HKCU only when the scope is not all
    // users, and then GetUninstallRoot returns the plain root.
    std::string parent = GetUninstallRoot(HKEY_LOCAL_MACHINE);
    // Takes off the closing backslash, as the GUID is passed on as a separate subkey name.
    parent.pop_back();
    DeleteRegByKey(parent, {guid}, ProductKeyHive(productType));
}

// Looks at the same hive and path as DeleteProductKey, so it can tell whether that deletion
// worked.
bool CRegeditInfo::ProductKeyExists(int productType)
{
    if (productType == -1)
        productType = OwnProductType();
    const std::string guid = GetProductGUID(productType);
    return !guid.empty() && KeyExists(GetUninstallRoot(HKEY_LOCAL_MACHINE) + guid, ProductKeyHive(productType));
}

void CRegeditInfo::DeleteKeyByGuid(const std::string& guid)
{
    if (guid.empty()) {
        LOG("no GUID given, no uninstall key deleted");
        return;
    }
    DeleteRegByKey(GetUninstallRoot(HKEY_LOCAL_MACHINE) + guid, HKEY_LOCAL_MACHINE);
}

bool CRegeditInfo::DeleteRegByKey(const std::string& parent, const std::vector<std::string>& names, HKEY hive)
{
    HKEY key = nullptr;
    const REGSAM view = ViewOf(hive, parent);
    if (RegOpenKeyExW(hive, Base::StringToWString(parent).c_str(), 0, KEY_SET_VALUE | view, &key) != ERROR_SUCCESS)
        return false;
    bool result = true;
    for (const std::string& name : names) {
        // RegDeleteKeyExW removes a key with its values but fails on one that still has subkeys.
        result = RegDeleteKeyExW(key, Base::StringToWString(name).c_str(), view, 0) == ERROR_SUCCESS;
        if (result)
            LOG("delete reg %s-%s successful.", parent.c_str(), name.c_str());
        else
            LOG("delete reg %s-%s failed.", parent.c_str(), name.c_str());
    }
    RegCloseKey(key);
    return result;
}

bool CRegeditInfo::DeleteRegByKey(const std::string& path, HKEY hive)
{
    const bool deleted =
        RegDeleteKeyExW(hive, Base::StringToWString(path).c_str(), ViewOf(hive, path), 0) == ERROR_SUCCESS;
    if (!deleted)
        LOG("delete reg %s", path.c_str());
    return deleted;
}

// --- other records -------------------------------------------------------------------------------
bool CRegeditInfo::WriteStreamServiceSettings()
{
    // These values go to the 64-bit view, unlike the uninstall entries, so a 32-bit reader that
    // does not ask for KEY_WOW64_64KEY would not see them.
    HKEY client = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Client\\", 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE | KEY_WOW64_64KEY, nullptr, &client, nullptr) != ERROR_SUCCESS) {
        LOG("create HKLM\\SOFTWARE\\Client failed");
        return false;
    }
    HKEY settings = nullptr;
    if (RegCreateKeyExW(client, L"YH", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_WOW64_64KEY, nullptr,
                        &settings, nullptr) != ERROR_SUCCESS) {
        LOG("create HKLM\\SOFTWARE\\Client\\YH failed");
        RegCloseKey(client);
        return false;
    }
    const struct {
        const wchar_t* name;
        DWORD value;
    } numbers[] = {{L"TYP", 0}, {L"HN", 2}, {L"SCN", 0}, {L"MOD", 0}, {L"LEN", 2}, {L"PD", 0}, {L"RN", 0}};
    // A value that cannot be written does not stop the rest; written only remembers that something
    // failed.
    bool written = true;
    for (const auto& number : numbers)
        if (RegSetValueExW(settings, number.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number.value),
                           sizeof(number.value)) != ERROR_SUCCESS) {
            LOG("write HKLM\\SOFTWARE\\Client\\YH value %s failed", Base::WStringToString(number.name).c_str());
            written = false;
        }
    const std::string where = "HKLM\\SOFTWARE\\Client\\YH";
    written = SetStringValue(settings, "KR", "Wq4tLm+8bRz2kVcX", where) && written;
    written = SetStringValue(settings, "PARAM", "N3pfYe9+uAs7HdJo", where) && written;
    written = SetStringValue(
                  settings, "HT",
                  "3f7a9b3a6c2f6d40d8d8b9b0a5d3a9d71c9a4f4d0a0d6d8b6d0a1f9f9e8b9d0a0d2f8d4e3a0a1b0e6b4a0c7d4f7c7e2b8"
                  "e0d2f0f1b3f4a1f4a5f6a2c8d7b9f8c",
                  where) &&
              written;
    RegCloseKey(settings);
    RegCloseKey(client);
    return written;
}

// --- installed components ------------------------------------------------------------------------
void CRegeditInfo::AddServerComponents(std::vector<int>& ids, bool central)
{
    // Gives ten components, or eight for the package with kAltFullPackageGuid, which gets neither
    // kComponentThirdPluginServer nor kComponentExtendedDeviceAccess. The order counts, as
    // GetInstalledComponents turns the whole list round at its end.
    if (central) {
        ids.insert(ids.end(), {kComponentDatabase, kComponentDbUpgradeTool, kComponentSms, kComponentSys,
                               kComponentWebService, kComponentStreamingGateway});
        if (!CModeMgr::GetInstance()->IsAltFullPackage())
            ids.insert(ids.end(), {kComponentThirdPluginServer, kComponentExtendedDeviceAccess});
        ids.insert(ids.end(), {kComponentQuavServer, kComponentAgent});
    } else {
        // The web service and the agent are in both sets, so a caller that adds both has to drop
        // the doubles.
        ids.insert(ids.end(), {kComponentStreamMediaServer, kComponentWebService, kComponentAgent});
    }
}

bool CRegeditInfo::GetInstalledComponents(std::vector<int>& ids, const std::string& installRoot)
{
    ids.clear();
    CModeMgr* mode = CModeMgr::GetInstance();
    CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    const int brandType = config->GetBrandType();
    // True as soon as one edition's service exists; an edition without a product name for this
    // brand is passed over.
    auto streamServiceExists = [&](std::initializer_list<int> editions) {
        for (int edition : editions) {
            const std::string name = GetStreamProductName(brandType, edition);
            if (!name.empty() && services->isServiceExist(name))
                return true;
        }
        return false;
    };

    switch (config->GetProductType()) {
    case kProductFull:
        if (mode->IsClientInstalled())
            ids.push_back(kComponentClient);
        // With the database service manager this short list is final: neither services nor folders
        // are asked.
        if (mode->IsDBServiceManagerInstalled()) {
            ids.insert(ids.end(), {kComponentDatabase, kComponentSys, kComponentAgent});
            break;
        }
        {
            // The services say what runs; a server's own folder says what is installed when a service
            // was deleted (what a repair brings back) or is shared between the parts.
            auto serverFolderExists = [&installRoot](int componentId, const std::string& base) {
                // An empty installRoot makes this false, and then the services alone decide.
                return !installRoot.empty() &&
                       Base::CFileUtils::IsFileExist(installRoot + base + "\\" + GetComponentName(componentId));
            };
            const std::string servers = "\\" + GetServerDir(0);
            // One sign is enough, so a central server whose SYS service was deleted is still
            // recognised by its folder.
            const bool central = services->isServiceExist("SYS") || services->isServiceExist("VRX") ||
                                 serverFolderExists(kComponentSys, servers);
            // A streaming service counts only when no central server was found; beside one, only
            // the folder of the stream media server proves the streaming part.
            const bool stream = serverFolderExists(kComponentStreamMediaServer, "") ||
                                (!central && streamServiceExists({2, 0, 1}));
            // With both parts present the central set brings ten ids and the streaming set adds
            // only kComponentStreamMediaServer, as its other two are there already: eleven, or
            // twelve with the client.
            if (central)
                AddServerComponents(ids, true);
            if (stream) {
                // The web service and the agent of both parts are installed once.
                std::vector<int> streamIds;
                AddServerComponents(streamIds, false);
                for (int id : streamIds)
                    if (std::find(ids.begin(), ids.end(), id) == ids.end())
                        ids.push_back(id);
            }
        }
        break;
    // These packages have a fixed set, listed without asking the services; only the client depends
    // on detection.
    case kProductVarnetPro:
    case kProductVarnetLite:
    case kProductWyfeVarnet:
        if (mode->IsClientInstalled())
            ids.push_back(kComponentClient);
        ids.insert(ids.end(),
                   {kComponentDatabase, kComponentDbUpgradeTool, kComponentSms, kComponentSys, kComponentWebService,
                    kComponentStreamingGateway, kComponentQuavServer, kComponentAgent});
        break;
    case kProductClient: ids.push_back(kComponentClient); break;
    case kProductAds:
        ids.insert(ids.end(), {kComponentDatabase, kComponentDbUpgradeTool, kComponentAds, kComponentAgent});
        break;
    case kProductOpenApi: {
        std::string fullGuid;
        // When the full product on this machine has the database service manager,
        // kComponentBrevant is the whole list.
        if (mode->GetFullInstalledGuid(fullGuid) && GetDataBaseServiceManagerByGuid(fullGuid) == "1") {
            ids.push_back(kComponentBrevant);
            break;
        }
        ids.insert(ids.end(), {kComponentJre, kComponentNodejs, kComponentRedis, kComponentMinio, kComponentBrevant,
                               kComponentOpenDataServer, kComponentDocument, kComponentWyfeVideoSdk});
        // Without the SYS service this product also lists the web service and the database, and
        // the agent too unless SAC is registered: eight components then grow to eleven.
        if (!services->isServiceExist("SYS")) {
            ids.insert(ids.end(), {kComponentWebService, kComponentDatabase});
            if (!mode->IsSACInstalled())
                ids.push_back(kComponentAgent);
        }
        break;
    }
    case kProductSac:
        ids.insert(ids.end(), {kComponentMdb, kComponentSac});
        // The agent is left out when the OpenAPI product is registered, or the full one together
        // with a streaming service; the full product alone does not exclude it.
        if (!(mode->IsOpenAPIInstalled() || (mode->IsFullInstalled() && streamServiceExists({0, 1, 2}))))
            ids.push_back(kComponentAgent);
        break;
    case kProductCalderin:
        ids.insert(ids.end(),
                   {kComponentCalderinData, kComponentMongoDb, kComponentCalderinCore, kComponentCalderinWebService});
        break;
    default: break;
    }
    // The caller gets the last added component first: for a full package with central and
    // streaming servers and a client, kComponentStreamMediaServer leads and kComponentClient
    // closes the list.
    std::reverse(ids.begin(), ids.end());
    return true;
}

} // namespace SetUp
