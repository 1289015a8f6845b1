#pragma once
// The package's own configuration, compiled in as XML resources: the brand and product
// configuration (SetupClientAndServer.xml), the product GUID overrides (PackageGUID.xml) and the
// multi-product rules (MultiProductGUID.xml).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Catalogue.h"

namespace tinyxml2 {
class XMLElement;
}

namespace SetUp {

// A product that counts as compatible with a product type of this package.
struct CompatibleConfig {
    std::string CompatibleGuid;
    std::string minVersion;
    std::string maxVersion;
    int CurrentPackageType = 0;
    int CompatiblePackageType = 0;
};

// A registered product that this package may take over.
struct UpgradeConfig {
    std::string updateGuid;
    std::string packageName;
    std::string minVersion;
    std::string maxVersion;
    std::string brandName;
};

// Resource ids and file names of the three configuration files.
constexpr int kConfigResourceId = 260;
constexpr int kProductGuidResourceId = 506;
constexpr int kMultiProductResourceId = 499;
constexpr const char* kConfigFileName = "SetupClientAndServer.xml";
constexpr const char* kProductGuidFileName = "PackageGUID.xml";
constexpr const char* kMultiProductFileName = "MultiProductGUID.xml";

// A product GUID as the uninstall keys are named: braces around 8-4-4-4-12 hexadecimal digits.
bool IsWellFormedGuid(const std::string& guid);

class CConfigXmlHandler {
public:
    // The process-wide object; the first call loads SetupClientAndServer.xml.
    static CConfigXmlHandler* GetInstance();

    // A separate, unloaded object (for tools and tests that read files of their own).
    struct Unloaded {};
    explicit CConfigXmlHandler(Unloaded);

    void InitConfig();
    bool InitProductGUID();
    void InitMultiProductGUID();

    // The readers behind the three Init functions, on a file already written out.
    bool LoadConfigFile(const std::string& path);
    bool LoadProductGUIDFile(const std::string& path);
    void LoadMultiProductFile(const std::string& path);

    static std::string ReadValue(const tinyxml2::XMLElement* root, const std::string& key);
    static std::string ReadText(const tinyxml2::XMLElement* element, const std::string& key);
    static std::vector<std::string> ReadValueList(const tinyxml2::XMLElement* root, const std::string& key);
    static bool IsROZVersion(const std::string& path);

    bool IsLoaded() const { return m_loaded; }
    int GetProductType() const { return m_productType; }
    int GetBrandType() const { return m_brandType; }
    int GetBrandProductType(int type = -1) const;
    void SetBrandProductType(int productType, int brandType);
    int GetLanguageType(bool selected) const { return selected ? m_uiLanguage : m_systemLanguage; }
    std::string GetBrandName() const { return m_brandName; }
    const std::string& GetCompanyName() const { return m_companyName; }
    const std::string& GetClientName() const { return m_clientName; }
    std::string GetJKN() const { return m_jkn; }
    // How long a page or a cancel waits for a stopped operation's worker: the package's own bound where
    // its configuration names one (<WorkerEndBoundSeconds>, a test package's, so that a test can see the
    // bound pass), else the standard one given.
    unsigned long WorkerEndBoundMs(unsigned long standard) const
    {
        return m_workerEndBoundSeconds > 0 ? static_cast<unsigned long>(m_workerEndBoundSeconds) * 1000ul : standard;
    }
    const std::string& GetVersion() const { return m_version; }
    const std::string& GetProductName() const { return m_productName; }
    const std::string& GetProductTypeText() const { return m_productTypeText; }
    const std::string& GetDisplayName() const { return m_displayName; }
#ifdef _WIN32
    std::wstring MakeDisplayName(int type = -1, bool useBrandName = false) const;
#endif
    std::string MakeDisplayNameA(int type = -1, bool useBrandName = false) const;
    std::string GetProductFolderName() const;
    bool IsX64Package() const
    {
        return m_x64Package;
    }
    std::string GetProductGUID() const;
    std::map<int, std::string> GetProductGUIDMap() const
    {
        return m_productGuids;
    }
    std::vector<std::shared_ptr<CompatibleConfig>> GetCompatibleConfigs(int packageType) const;
    std::vector<std::string> GetExclusiveList() const
    {
        return m_exclusiveList;
    }
    std::vector<std::shared_ptr<UpgradeConfig>> GetUpgradeConfigs() const
    {
        return m_upgradeConfigs;
    }
    bool GetROZFlag() const
    {
        return m_roz;
    }
    int GetRunWebClient() const
    {
        return m_runWebClient;
    }

    // The product GUID of a product type (-1: the package's own): the package's override for the
    // type itself, else the built-in GUID of the branded type, else "".
    std::string ResolveProductGUID(int productType) const;
    // The branded form of a product type under a brand type.
    static int BrandedProductType(int productType, int brandType);

private:
    CConfigXmlHandler();

    std::string m_version;
    std::string m_companyName;
    int m_productType = -1;
    int m_brandProductType = -1;
    int m_systemLanguage = 0;
    int m_uiLanguage = 0;
    int m_brandType = 0;
    std::string m_brandName;
    std::string m_displayName;
    std::string m_productTypeText;
    std::string m_productName;
    std::string m_jkn;
    int m_workerEndBoundSeconds = 0;
    std::string m_clientName;
    std::map<int, std::string> m_productGuids;
    bool m_x64Package = false;
    bool m_loaded = false;
    std::vector<std::string> m_exclusiveList;
    std::vector<std::shared_ptr<UpgradeConfig>> m_upgradeConfigs;
    std::vector<std::shared_ptr<CompatibleConfig>> m_compatibleConfigs;
    bool m_roz = false;
    int m_runWebClient = 1;
};

} // namespace SetUp
