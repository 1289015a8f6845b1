// The checks before an installation as decisions over what the machine has (portable; tested natively).
#include "CheckDecisions.h"

#include <utility>

#include "base/TextFill.h"
#include "config/Codes.h"
#include "config/VersionBounds.h"

namespace SetUp {

// Turns facts gathered beforehand into a conflict, a placement or a yes/no answer, without
// touching the machine. The product checks walk a fixed ladder of conditions and return at the
// first hit, so their order decides which message and exit code appear when several conflicts
// hold; the client's upgrade check instead lets the last hit win. Shared sub-checks for brand
// lines, compatible versions and the exclusive list follow a product's own conditions. An empty
// CheckConflict lets the run go on; otherwise ConflictMessage fills the values into the text of
// its key.
const wchar_t kPlatformName[] = L"Vantrel Professional";
const wchar_t kOpenApiProductName[] = L"Vantrel Professional OpenAPI";
const wchar_t kSacProductName[] = L"Vantrel Professional SAC";
const wchar_t kOrloProductName[] = L"Orlo Center Professional";

namespace {

CheckConflict Conflict(const std::string& logLine, const std::string& key, std::vector<std::wstring> values = {})
{
    // The exit code stays at the struct's default, 1638. The key must not be empty, or Found()
    // would report no conflict.
    CheckConflict conflict;
    conflict.logLine = logLine;
    conflict.key = key;
    conflict.values = std::move(values);
    return conflict;
}

CheckConflict On32BitWindows(const std::string& key, std::vector<std::wstring> values = {})
{
    CheckConflict conflict = Conflict("It's not X64 system", key, std::move(values));
    // Replaces the default 1638 with 1633, so that an unsuitable Windows can be told from an
    // excluding product.
    conflict.exitCode = kExitPlatformUnsupported;
    return conflict;
}

// "The <product> cannot be installed on 32-bit operating system": the values in the order of the
// English text (the name, then the bitness).
CheckConflict Not64Bit(const wchar_t* product)
{
    // The bitness travels as text; ConflictMessage recognises the digits and fills them in as a
    // number.
    return On32BitWindows("NotInTheDbitOperatinSWGktaKZ", {product, L"32"});
}

CheckConflict OrloInstalled()
{
    return Conflict("OrloCenterInstalled", "szOrloCenterInstalledInfo");
}

// The products of the other brands' lines: brand type 1's beside the default brand, the built-in
// products beside the other brands.
CheckConflict OtherBrandLine(const MachineFacts& facts)
{
    if (facts.brandType == kBrandDefault && facts.platformProductInstalled)
        return Conflict("VMSPlatformInstalled", "szVMSPlatformInstalledInfo");
    if (facts.brandType != kBrandDefault && facts.baseProductInstalled)
        return Conflict("IsNormalInstalled", "TheProductIsNotCompacFVClhb", {kPlatformName});
    return CheckConflict();
}

} // namespace

// The product names are ASCII: the log writes them as they are.
std::string LogName(const std::wstring& asciiName)
{
    // Each wide character is cut to one char, which keeps only ASCII intact. Names read from the
    // machine therefore have narrow log fields of their own in MachineFacts.
    return std::string(asciiName.begin(), asciiName.end());
}

int CompatibleRulesPackageType(int productType, bool sysService)
{
    // Beside the SYS service the package type no longer matters.
    if (sysService)
        return kProductFull;
    return productType == kProductSac ? kProductOpenApi : kProductSac;
}

CheckConflict CheckCompatibleVersion(int productType, const MachineFacts& facts)
{
    if (productType != kProductSac && productType != kProductOpenApi)
        return CheckConflict();
    const std::wstring own = productType == kProductSac ? kSacProductName : kOpenApiProductName;
    const std::wstring other = facts.sysService ? facts.managementServerName
                                                : (productType == kProductSac ? kOpenApiProductName : kSacProductName);
    const std::string otherInLog = facts.sysService ? facts.managementServerLogName : LogName(other);
    // A rule whose product is absent or whose version fits is passed over. With bounds 2.0 to 3.0,
    // an installed 2.5 moves on to the next rule, while an installed 3.5 ends the loop with a
    // conflict.
    for (const CompatibleRuleOnMachine& rule : facts.compatibleRules) {
        if (!rule.installed)
            continue;
        if (PlaceInVersionRange(rule.version, rule.minVersion, rule.maxVersion) == VersionRange::kWithin)
            continue;
        // The other service fills the first and third placeholders, with this package's own name
        // between them.
        return Conflict("Different other service version installed.[installed service: " + otherInLog +
                            "] [version: " + rule.version + "]",
                        "InstalledsVersionAndkpzXoyuA", {other, own, other});
    }
    return CheckConflict();
}

CheckConflict CheckExclusiveInstalled(const MachineFacts& facts)
{
    if (facts.foundByCompatible || facts.crossUpgrade || !facts.exclusiveInstalled)
        return CheckConflict();
    return Conflict(facts.exclusiveName + " installed", "TheProductIsNotCompacFVClhb", {facts.exclusiveNameText});
}

CheckConflict CheckFull(const MachineFacts& facts)
{
    // Tested before the bitness: on a 32-bit Windows that also has this product, the run ends with
    // 1638, not 1633.
    if (facts.otherLineInstalled)
        return Conflict("Kestrow installed", "HASEXPRESS");
    if (!facts.windowsX64)
        return On32BitWindows("INSTALLSYSERROR");
    if (facts.adsInstalled)
        return Conflict("ADS installed", "szZIRKInstalledInfo");
    // A cross-product upgrade replaces the listed product, so finding an open-API or
    // storage-access product must not refuse it.
    if (!facts.crossUpgrade && facts.openApiInstalled)
        return Conflict("OpenAPI installed", "PleaseInstallSInstalDDTWYotO", {kPlatformName, kOpenApiProductName});
    if (!facts.crossUpgrade && facts.sacInstalled)
        return Conflict("SAC installed", "PleaseInstallSInstalDDTWYotO", {kPlatformName, kSacProductName});
    if (facts.brandType != kBrandOrlo && facts.orloInstalled)
        return OrloInstalled();
    const CheckConflict brands = OtherBrandLine(facts);
    if (brands.Found())
        return brands;
    return CheckExclusiveInstalled(facts);
}

CheckConflict CheckAds(const MachineFacts& facts)
{
    if (!facts.windowsX64)
        return On32BitWindows("ADSINSTALLSYS");
    // Unlike in CheckFull, this refuses whatever the package's own brand type is.
    if (facts.orloInstalled)
        return OrloInstalled();
    if (facts.openApiInstalled)
        return Conflict("OpenAPI installed", "szOpenAPIInstalled");
    if (facts.sacInstalled)
        return Conflict("SAC installed", "szSACInstalled");
    // A package of brand type kBrandOrlo passes here even beside a FULL product.
    if (facts.brandType != kBrandOrlo && facts.fullInstalled)
        return Conflict("FULL installed", "szZIRKInstalledInfo");
    return OtherBrandLine(facts);
}

CheckConflict CheckSac(int productType, const MachineFacts& facts)
{
    if (!facts.windowsX64)
        return Not64Bit(kSacProductName);
    if (facts.orloInstalled)
        return OrloInstalled();
    if (facts.brandType != kBrandOrlo && facts.adsInstalled)
        return Conflict("ADS installed", "szSACInstalled");
    if (facts.dbServiceManagerInstalled)
        return Conflict("Database server manager installed", "QEND-ControlClient.d0574676236f457cb1f8794a63236722.msg",
                        {kSacProductName});
    // The version rules come before the exclusive list, which is skipped for a product found
    // through a compatible rule; here such a product is still held to its bounds.
    const CheckConflict version = CheckCompatibleVersion(productType, facts);
    if (version.Found())
        return version;
    const CheckConflict brands = OtherBrandLine(facts);
    if (brands.Found())
        return brands;
    return CheckExclusiveInstalled(facts);
}

CheckConflict CheckOpenApi(int productType, const MachineFacts& facts)
{
    if (!facts.windowsX64)
        return Not64Bit(kOpenApiProductName);
    if (facts.brandType != kBrandOrlo && facts.orloInstalled)
        return OrloInstalled();
    if (facts.adsInstalled)
        return Conflict("ADS installed", "szOpenAPIInstalled");
    // Beside the SYS service a stream-media service is no obstacle; alone it refuses the package.
    if (!facts.sysService && facts.streamService)
        return Conflict("SMS installed", "TheSServiceCannotBeIGanDNMfx", {kOpenApiProductName});
    const CheckConflict version = CheckCompatibleVersion(productType, facts);
    if (version.Found())
        return version;
    const CheckConflict brands = OtherBrandLine(facts);
    if (brands.Found())
        return brands;
    return CheckExclusiveInstalled(facts);
}

CheckConflict CheckClient(const MachineFacts& facts)
{
    // A 32-bit client package may go onto a 32-bit Windows.
    if (facts.packageX64 && !facts.windowsX64)
        return On32BitWindows("ClientInstalled");
    if (facts.brandType != kBrandOrlo && facts.orloInstalled)
        return OrloInstalled();
    return OtherBrandLine(facts);
}

CheckConflict CheckClientUpdate(const MachineFacts& facts)
{
    // Each hit replaces the whole conflict, exit code included. A 64-bit package on a 32-bit
    // Windows beside an Orlo product first gets 1633, then ends with 1638 and the Orlo message.
    CheckConflict conflict;
    if (facts.packageX64 && !facts.windowsX64)
        conflict = On32BitWindows("INSTALLSYSERROR");
    if (facts.brandType != kBrandOrlo && facts.orloInstalled)
        conflict = Conflict("OrloCenterInstalled", "TheProductIsNotCompacFVClhb", {kOrloProductName});
    const CheckConflict brands = OtherBrandLine(facts);
    if (brands.Found())
        conflict = brands;
    return conflict;
}

CheckConflict CheckBeforeUpdate(int productType, const MachineFacts& facts)
{
    // The brand, exclusive and other-product checks of a first installation are not repeated here,
    // except the client's.
    switch (productType) {
    case kProductFull:
        return facts.windowsX64 ? CheckConflict() : On32BitWindows("INSTALLSYSERROR");
    case kProductClient: return CheckClientUpdate(facts);
    case kProductOpenApi:
    case kProductSac: return CheckCompatibleVersion(productType, facts);
    default: return CheckConflict();
    }
}

int OpenApiPlacement(const MachineFacts& facts)
{
    // FULL is tested first, so it decides the placement when a storage-access product is installed
    // too. The SYS service counts only together with FULL.
    if (facts.fullInstalled)
        return facts.sysService ? kStartModeOpenApiBesideSys : kStartModeOpenApiBeside;
    if (facts.sacInstalled)
        return kStartModeOpenApiBeside;
    return kStartModeOpenApi;
}

std::wstring ConflictMessage(const std::wstring& pattern, const CheckConflict& conflict)
{
    std::vector<Base::FillValue> values;
    for (const std::wstring& value : conflict.values) {
        // Fewer than nine digits keeps std::stoi within int: the largest value is 99999999. "32"
        // becomes a number, while an empty value, a nine-digit one or a product name stays text.
        const bool digits = !value.empty() && value.size() < 9 &&
                            value.find_first_not_of(L"0123456789") == std::wstring::npos;
        values.push_back(digits ? Base::FillValue(std::stoi(value)) : Base::FillValue(value));
    }
    // One fill with every value: a '%' inside a value is never filled again.
    switch (values.size()) {
    case 0: return pattern;
    case 1: return Base::FillText(pattern, {values[0]});
    case 2: return Base::FillText(pattern, {values[0], values[1]});
    // Takes three values, the most a check in this file passes; a fourth would be ignored.
    default: return Base::FillText(pattern, {values[0], values[1], values[2]});
    }
}

bool WalksUpgradeList(const std::wstring& commandLine, bool uninstallerCopy, int installMode)
{
    if (uninstallerCopy)
        return false;
    // The wizard's empty line gives a null character, which matches neither letter, so an
    // interactive run walks the list.
    const wchar_t first = commandLine.empty() ? L'\0' : commandLine[0];
    if (first == L'd')
        return false;
    // "s" with nothing registered, or over an older version, still walks the list; only the repair
    // is left out.
    return !(first == L's' && installMode == kInstallModeSameVersion);
}

} // namespace SetUp
