// Reading the package configuration files. Nothing here needs the operating system, so the readers
// also build (and are fuzzed) natively.
#include <cctype>
#include <climits>

#include <tinyxml2.h>

#include "Codes.h"
#include "ConfigXmlHandler.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "base/Version.h"

namespace SetUp {

namespace {

// Leading blanks, an optional sign, then the leading digits; 0 when there are none. Values beyond
// the range of int are clamped instead of overflowing.
int LeadingDecimal(const std::string& text)
{
    // Worked through: " 12ab" gives 12, "-7" gives -7, and "abc" or an empty text gives 0. The
    // casts to unsigned char are needed because isspace and isdigit are undefined for negative
    // char values.
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    long long value = 0;
    for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
        value = value * 10 + (text[pos] - '0');
        // The cap is one above INT_MAX so that "-2147483648" can still reach INT_MIN after the
        // sign is applied. Capping after every digit keeps the next multiplication by ten well
        // within long long, however long the text is.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    // Only a positive value can still be one too large here: "2147483648" ends as 2147483647.
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

// A missing element and an element without text both become an empty string. The text is copied
// because tinyxml2 owns it and the readers' documents are local, gone when the reader returns.
std::string TextOf(const tinyxml2::XMLElement* element)
{
    const char* text = element ? element->GetText() : nullptr;
    return text ? std::string(text) : std::string();
}

// True guarantees a root element, which the callers use without a further test. The error code is
// left in the document for their log lines.
bool LoadDocument(tinyxml2::XMLDocument& document, const std::string& path)
{
    document.LoadFile(path.c_str());
    return document.RootElement() != nullptr;
}

// A GUID that names an uninstall key: anything else (a path, an empty text) must not reach the
// registry, where a backslash would address some other key.
std::string CheckedGuid(const std::string& guid, const char* what, const std::string& path)
{
    // An empty text is passed on without a log line, as it simply means that no GUID was given. A
    // malformed one also comes back empty, so callers have just one case to test.
    if (guid.empty() || IsWellFormedGuid(guid))
        return guid;
    LOG("%s: %s is not a product GUID, ignored: %s", path.c_str(), what, guid.c_str());
    return std::string();
}

} // namespace

// Accepts the braced form only, 38 characters long, with hex digits in either case. The pattern is
// walked in step with the text: an 'x' stands for one hex digit, and any other character must
// match itself.
bool IsWellFormedGuid(const std::string& guid)
{
    static const char pattern[] = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    // The length is compared first so that the loop cannot index past the pattern; the 1 taken off
    // is its terminating zero.
    if (guid.size() != sizeof(pattern) - 1)
        return false;
    for (size_t i = 0; i < guid.size(); ++i) {
        if (pattern[i] == 'x') {
            if (!std::isxdigit(static_cast<unsigned char>(guid[i])))
                return false;
        } else if (guid[i] != pattern[i]) {
            return false;
        }
    }
    return true;
}

// The tag argument selects a constructor that reads no file, which leaves loading to explicit
// calls of the Load methods.
CConfigXmlHandler::CConfigXmlHandler(Unloaded)
{}

// Reads the nested form <key><Value>text</Value></key>, from the first element of that name. A
// null root or a missing level gives an empty string, so callers need no checks of their own.
std::string CConfigXmlHandler::ReadValue(const tinyxml2::XMLElement* root, const std::string& key)
{
    const tinyxml2::XMLElement* element = root ? root->FirstChildElement(key.c_str()) : nullptr;
    return TextOf(element ? element->FirstChildElement("Value") : nullptr);
}

// Reads the flat form <key>text</key>, without the Value level that ReadValue expects; the two are
// not interchangeable.
std::string CConfigXmlHandler::ReadText(const tinyxml2::XMLElement* element, const std::string& key)
{
    return TextOf(element ? element->FirstChildElement(key.c_str()) : nullptr);
}

// Collects the Value children of the first element named key, in file order. Empty values are
// dropped, and a second element with the same name is not looked at.
std::vector<std::string> CConfigXmlHandler::ReadValueList(const tinyxml2::XMLElement* root, const std::string& key)
{
    std::vector<std::string> values;
    const tinyxml2::XMLElement* element = root ? root->FirstChildElement(key.c_str()) : nullptr;
    if (!element)
        return values;
    for (const tinyxml2::XMLElement* value = element->FirstChildElement("Value"); value;
         value = value->NextSiblingElement("Value")) {
        const std::string text = TextOf(value);
        if (!text.empty())
            values.push_back(text);
    }
    return values;
}

// Looks at the fourth dot-separated field of the version: "1.2.3.ROZ4" qualifies, while "1.2.ROZ"
// has too few fields. The text is taken directly from the Version element, not from a Value child
// as in LoadConfigFile.
bool CConfigXmlHandler::IsROZVersion(const std::string& path)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!LoadDocument(document, path))
        return false;
    const tinyxml2::XMLElement* version = document.RootElement()->FirstChildElement("Version");
    if (!version)
        return false;
    // A Version element without text is no ROZ version.
    const std::vector<std::string> fields = Base::SplitString(TextOf(version), ".");
    return fields.size() >= 4 && fields[3].find("ROZ") != std::string::npos;
}

// Types without a counterpart under the brand come back unchanged, such as OpenAPI under brand
// type 2. Types that are already brand-specific do too, so applying the mapping twice does no
// harm.
int CConfigXmlHandler::BrandedProductType(int productType, int brandType)
{
    if (brandType == kBrandDeridade) {
        switch (productType) {
        case kProductFull: return kProductDeridadeProMain;
        case kProductClient: return kProductDeridadeClient;
        case kProductAds: return kProductDeridadeAds;
        case kProductOpenApi: return kProductDeridadeOpenApi;
        default: return productType;
        }
    }
    if (brandType == kBrandOrlo) {
        switch (productType) {
        case kProductFull: return kProductOrloProMain;
        case kProductClient: return kProductOrloClient;
        case kProductAds: return kProductOrloAds;
        default: return productType;
        }
    }
    return productType;
}

void CConfigXmlHandler::SetBrandProductType(int productType, int brandType)
{
    m_brandProductType = BrandedProductType(productType, brandType);
}

// Here -1 stands for the package's own type. The result is computed afresh from m_brandType and
// does not depend on SetBrandProductType having been called.
int CConfigXmlHandler::GetBrandProductType(int type) const
{
    return BrandedProductType(type == -1 ? m_productType : type, m_brandType);
}

// Fills the package's identity once: after a success, further calls return true without reading,
// whatever path they name. Every check comes before the first assignment to a member, so a failed
// load leaves the object as it was and another file can be tried.
bool CConfigXmlHandler::LoadConfigFile(const std::string& path)
{
    if (m_loaded)
        return true;
    // Whitespace in texts is kept, so a blank around the product type would make the exact lookup
    // below fail.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!LoadDocument(document, path)) {
        LOG("load package configuration %s failed, error is %d", path.c_str(), static_cast<int>(document.ErrorID()));
        return false;
    }
    const tinyxml2::XMLElement* root = document.RootElement();

    std::string typeText = ReadValue(root, "ProductType");
    bool x64 = m_x64Package;
    // "Client_x64" becomes the type text "Client" with x64 set. The part after the first
    // underscore is removed even when it names neither platform; the x64 setting then stays as it
    // was.
    const size_t underscore = typeText.find('_');
    if (underscore != std::string::npos) {
        const std::string platform = typeText.substr(underscore + 1);
        if (platform == "x64")
            x64 = true;
        else if (platform == "x86")
            x64 = false;
        typeText.erase(underscore);
    }
    const auto row = g_mapProductType.find(typeText);
    if (row == g_mapProductType.end()) {
        // Every decision of the installer depends on the product type: a build without a known one
        // is treated like one whose configuration could not be read.
        LOG("package configuration %s: unknown product type [%s]", path.c_str(), typeText.c_str());
        return false;
    }

    m_version = ReadValue(root, "Version");
    m_x64Package = x64;
    m_productTypeText = typeText;
    m_productType = row->second;
    // A missing or non-numeric BrandType reads as 0, which is kBrandDefault. It has to be known
    // before the brand product type on the next line can be derived.
    m_brandType = LeadingDecimal(ReadValue(root, "BrandType"));
    SetBrandProductType(m_productType, m_brandType);
    // These four names are converted to the ANSI code page; the other values are stored just as
    // they were read.
    m_brandName = Base::Utf8ToAnsi(ReadValue(root, "BrandName").c_str());
    m_companyName = Base::Utf8ToAnsi(ReadValue(root, "CompanyName").c_str());
    m_clientName = Base::Utf8ToAnsi(ReadValue(root, "ClientName").c_str());
    m_productName = Base::Utf8ToAnsi(ReadValue(root, "ProductName").c_str());
    m_jkn = ReadValue(root, "JKN");
    m_workerEndBoundSeconds = LeadingDecimal(ReadValue(root, "WorkerEndBoundSeconds"));

    // With the product name "Foo", FULL gives "Foo", ADS gives "Foo ADS" and Client gives "Foo
    // Control Client". Calderin and the Varnet products show the brand name alone.
    m_displayName = m_productName;
    if (IsBrandNamedProduct(m_productType)) {
        m_displayName = m_brandName;
    } else {
        if (m_productType == kProductClient)
            m_displayName += " Control";
        if (m_productType != kProductFull)
            m_displayName += " " + m_productTypeText;
    }
    m_loaded = true;
    return true;
}

// Takes GUIDs from a file, which ResolveProductGUID prefers to the built-in table. True means that
// the file was readable, even if no GUID in it was accepted. LoadConfigFile must have run before,
// since m_brandType decides under which type a GUID is stored.
bool CConfigXmlHandler::LoadProductGUIDFile(const std::string& path)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!LoadDocument(document, path)) {
        LOG("load product GUID file %s failed, error is %d", path.c_str(), static_cast<int>(document.ErrorID()));
        return false;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    // Each message is used as the format of a log call with one string argument, so it must hold
    // exactly one %s.
    struct Key {
        const char* name;
        int brand1Type;
        int otherType;
        const char* message;
    };
    static const Key keys[] = {
        {"kFull", kProductDeridadeProMain, kProductFull, "Full GUID: %s"},
        {"kClientVersion", kProductDeridadeClient, kProductClient, "Client GUID: %s"},
        {"kSacVersion", kProductSac, kProductSac, "SAC GUID: %s"},
        {"kOpenAPIVersion", kProductDeridadeOpenApi, kProductOpenApi, "OpenAPI GUID: %s"},
    };
    for (const Key& key : keys) {
        const std::string value = ReadValue(root, key.name);
        // "0" counts as not set, just like an empty value, and is skipped without a log line.
        if (value.empty() || value == "0")
            continue;
        if (!IsWellFormedGuid(value)) {
            LOG("%s: %s is not a product GUID, ignored: %s", path.c_str(), key.name, value.c_str());
            continue;
        }
        // Under brand type 1 the GUID of kFull is stored for type 12, otherwise for type 0; SAC is
        // type 4 in both cases. Insert keeps a GUID that is already there, so the first one loaded
        // wins.
        m_productGuids.insert({m_brandType == kBrandDeridade ? key.brand1Type : key.otherType, value});
        LOG(key.message, value.c_str());
    }
    return true;
}

// Upgrade entries are replaced by each call, whereas compatible rules and exclusive GUIDs are
// added to those already held. If the file cannot be read, the upgrade list ends up empty and
// m_roz false.
void CConfigXmlHandler::LoadMultiProductFile(const std::string& path)
{
    m_upgradeConfigs.clear();
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (LoadDocument(document, path)) {
        const tinyxml2::XMLElement* root = document.RootElement();
        for (const tinyxml2::XMLElement* element = root->FirstChildElement("Compatible"); element;
             element = element->NextSiblingElement("Compatible")) {
            auto rule = std::make_shared<CompatibleConfig>();
            // A malformed GUID does not drop the rule: it is stored with an empty CompatibleGuid,
            // which users of the list must expect. The upgrade entries below behave the same way.
            rule->CompatibleGuid = CheckedGuid(ReadText(element, "CompatibleGuid"), "CompatibleGuid", path);
            rule->minVersion = ReadText(element, "minVersion");
            rule->maxVersion = ReadText(element, "maxVersion");
            rule->CompatiblePackageType = Base::StringToInt(ReadText(element, "CompatiblePackageType"));
            rule->CurrentPackageType = Base::StringToInt(ReadText(element, "CurrentPackageType"));
            m_compatibleConfigs.push_back(rule);
        }
        for (const std::string& guid : ReadValueList(root, "Exclusive")) {
            const std::string checked = CheckedGuid(guid, "Exclusive", path);
            // Unlike the rules above, an exclusive entry consists of its GUID alone, so without a
            // valid one nothing is stored.
            if (!checked.empty())
                m_exclusiveList.push_back(checked);
        }
        for (const tinyxml2::XMLElement* element = root->FirstChildElement("upgrade"); element;
             element = element->NextSiblingElement("upgrade")) {
            auto entry = std::make_shared<UpgradeConfig>();
            entry->updateGuid = CheckedGuid(ReadText(element, "updateGuid"), "updateGuid", path);
            entry->minVersion = ReadText(element, "minVersion");
            entry->maxVersion = ReadText(element, "maxVersion");
            entry->packageName = ReadText(element, "packageName");
            entry->brandName = ReadText(element, "brandName");
            m_upgradeConfigs.push_back(entry);
        }
        if (const tinyxml2::XMLElement* config = root->FirstChildElement("InstallPackageConfig")) {
            const std::string runWebClient = ReadText(config, "RunWebClient");
            // An absent or empty RunWebClient leaves the present setting untouched instead of
            // turning it into 0.
            if (!runWebClient.empty())
                m_runWebClient = Base::StringToInt(runWebClient);
        }
    }
    // The same file is opened and parsed a second time here, independent of the document above.
    m_roz = IsROZVersion(path);
}

// The client gets the bare product name here, whereas m_displayName adds " Control Client" for it.
// With useBrandName set, the brand name is returned for every type.
std::string CConfigXmlHandler::MakeDisplayNameA(int type, bool useBrandName) const
{
    if (type == -1)
        type = m_productType;
    if (IsBrandNamedProduct(type) || useBrandName)
        return m_brandName;
    if (type != kProductFull && type != kProductClient)
        return m_productName + " " + m_productTypeText;
    return m_productName;
}

// No type text is added, so packages with the same product name get the same folder name.
std::string CConfigXmlHandler::GetProductFolderName() const
{
    if (IsBrandNamedProduct(m_productType))
        return m_brandName;
    return m_productName;
}

// The returned list shares its rule objects with the handler, so a change made through it also
// changes the stored rule. The order is that of loading, and no match gives an empty list.
std::vector<std::shared_ptr<CompatibleConfig>> CConfigXmlHandler::GetCompatibleConfigs(int packageType) const
{
    std::vector<std::shared_ptr<CompatibleConfig>> rules;
    for (const auto& rule : m_compatibleConfigs)
        if (rule->CompatiblePackageType == packageType)
            rules.push_back(rule);
    return rules;
}

// A GUID read from the file is looked up under the type exactly as given; only the built-in table
// is asked with the brand applied. For type 1 under brand type 2 without a loaded GUID, the row of
// type 7 answers. The language pack has no built-in row, so the result can be empty and must be
// tested before it names a registry key.
std::string CConfigXmlHandler::ResolveProductGUID(int productType) const
{
    if (productType == -1)
        productType = m_productType;
    const auto own = m_productGuids.find(productType);
    if (own != m_productGuids.end())
        return own->second;
    const auto builtIn = g_mapProductGUID.find(GetBrandProductType(productType));
    return builtIn == g_mapProductGUID.end() ? std::string() : builtIn->second;
}

std::string CConfigXmlHandler::GetProductGUID() const
{
    return ResolveProductGUID(m_productType);
}

} // namespace SetUp
