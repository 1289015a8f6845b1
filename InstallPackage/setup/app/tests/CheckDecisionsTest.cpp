// The checks before an installation: which installed product or service refuses which package, in
// which order, with which log line, message and exit code; the version check against the compatible
// rules; the open-API package's placement. The 32-bit Windows cases only show here: the test machines
// run no 32-bit Windows.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "ExitCodes.h"
#include "app/CheckDecisions.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"

namespace {

using SetUp::CheckConflict;
using SetUp::MachineFacts;
using Fact = bool MachineFacts::*;

// Both forms of this name reach the checks as facts of the machine. The expected values below use
// this constant, while the expected log lines and the English text table spell the name out, so a
// change here has to be made there too.
const std::wstring kManagementServer = L"Video Surveillance Management Server";

// A machine with the named facts true, of brand type 0 on a 64-bit Windows unless told otherwise.
MachineFacts Machine(std::initializer_list<Fact> facts, int brand = SetUp::kBrandDefault)
{
    // The two bitness facts, windowsX64 and packageX64, are not set here but come from the
    // defaults of MachineFacts. The rows expecting no conflict rely on this: with windowsX64 false
    // by default, "sac_alone" would be refused just as "sac_on_32_bit" is.
    MachineFacts machine;
    machine.brandType = brand;
    // The wide name goes into a message's values, the narrow one into the log line. They are set
    // on all machines but matter where a version conflict arises beside SYS, as in
    // "openapi_version_beside_sys", which expects both.
    machine.managementServerName = kManagementServer;
    machine.managementServerLogName = "Video Surveillance Management Server";
    // A Fact is a pointer to a bool member, so the list can name flags and can only turn them on.
    // Text fields, rules and flags that must become false need the helpers below.
    for (Fact fact : facts)
        machine.*fact = true;
    return machine;
}

// The machine is taken by value and the changed copy returned, as in the two helpers that follow,
// so calls can be nested and no row changes another's machine. This one alters Windows and leaves
// packageX64 as it was, which the client rows rely on.
MachineFacts On32Bit(MachineFacts machine)
{
    machine.windowsX64 = false;
    return machine;
}

// The flag and both forms of the name belong together: the checks are expected to put the narrow
// name into the log line ("Other Product 1.0 installed") and the wide one into the message's
// values.
MachineFacts WithExclusive(MachineFacts machine, const std::string& name)
{
    machine.exclusiveInstalled = true;
    machine.exclusiveName = name;
    // Widening character by character is right for plain ASCII names. A name with UTF-8 sequences
    // would turn each byte into a character of its own and no longer match the expected text.
    machine.exclusiveNameText = std::wstring(name.begin(), name.end());
    return machine;
}

// Adds one compatible rule with the version found on the machine. A null installedVersion means
// that the rule's service is not installed. An open bound is written as an empty string: "2.0.0"
// with a minimum of "2.1.0" and an empty maximum is refused for being too low, while nothing
// limits it upwards.
MachineFacts WithRule(MachineFacts machine, const char* installedVersion, const char* min, const char* max)
{
    SetUp::CompatibleRuleOnMachine rule;
    rule.installed = installedVersion != nullptr;
    rule.version = installedVersion ? installedVersion : "";
    rule.minVersion = min;
    rule.maxVersion = max;
    // Rules are appended, so in nested calls the innermost one comes first in the list.
    // "first_mismatch_of_several" depends on this order.
    machine.compatibleRules.push_back(rule);
    return machine;
}

// --- the product checks -------------------------------------------------------------------------

enum class Check { kFull, kAds, kSac, kOpenApi, kClient };

// Gives the five checks one signature, so that one test body can serve the rows of all packages.
// The storage-access and open-API checks also take a product type, which is fixed here to their
// own package's.
CheckConflict RunCheck(Check check, const MachineFacts& machine)
{
    switch (check) {
    case Check::kFull: return SetUp::CheckFull(machine);
    case Check::kAds: return SetUp::CheckAds(machine);
    case Check::kSac: return SetUp::CheckSac(SetUp::kProductSac, machine);
    case Check::kOpenApi: return SetUp::CheckOpenApi(SetUp::kProductOpenApi, machine);
    case Check::kClient: return SetUp::CheckClient(machine);
    }
    // All enumerators return above. This empty conflict is for a value outside the enumeration,
    // which would otherwise run off the end of a function that must return something.
    return CheckConflict();
}

// One row: a machine, the check run on it and the conflict expected. The rows are filled by
// position, so a new member placed between the others would shift the values in every row of the
// four lists below.
struct ProductCase {
    const char* name;
    Check check;
    MachineFacts machine;
    std::string logLine; // empty: no conflict
    // The text's key decides whether the row expects a conflict: the test compares Found() with
    // this field being non-empty. A row without a conflict therefore leaves the key, the log line
    // and the values empty.
    std::string key;
    // The values in the order the check gives them, compared element by element. A name the
    // message uses twice is listed twice, as in the version conflict: other service, own package,
    // other service.
    std::vector<std::wstring> values;
    // Compared for rows with a conflict only. The 0 in the other rows is a filler and claims
    // nothing about the exit code of an empty conflict.
    int exitCode;
};

// GoogleTest finds this overload through the namespace of its argument, so it must stay in the
// same namespace as ProductCase. Without it a failing row would be shown as a dump of the
// structure's bytes instead of by its name.
void PrintTo(const ProductCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture holds no state. Four lists below feed it, one each for the ADS, storage-access and
// open-API packages and one shared by the full and client packages. Their rows are numbered in the
// test names because no name generator is given, so inserting a row renumbers those after it.
class ProductCheck : public testing::TestWithParam<ProductCase> {};

// Rows with two conflicting facts at once are what pins the order: the check must report the one
// it tests first. Rows with a single fact show that the condition refuses by itself.
TEST_P(ProductCheck, NamesTheFirstConflictOfItsOrder)
{
    const ProductCase& c = GetParam();
    const CheckConflict conflict = RunCheck(c.check, c.machine);
    // These are EXPECTs, not ASSERTs, so one run shows every part of a row that differs. A wrong
    // key together with the right log line, for instance, points at the text and not at the order
    // of the checks.
    EXPECT_EQ(conflict.Found(), !c.key.empty());
    EXPECT_EQ(conflict.key, c.key);
    EXPECT_EQ(conflict.logLine, c.logLine);
    EXPECT_EQ(conflict.values, c.values);
    if (conflict.Found()) {
        EXPECT_EQ(conflict.exitCode, c.exitCode);
    }
}

const int kConflict = SetUp::kExitProductConflict;
// A refusal for the bitness of Windows has its own exit code, apart from the product conflicts.
// "full_other_line_before_32_bit" runs on a 32-bit Windows too but expects kConflict, because
// there the other product line is found first.
const int k32Bit = SetUp::kExitPlatformUnsupported;
const std::wstring kPlatform = L"Vantrel Professional";
const std::wstring kOpenApi = L"Vantrel Professional OpenAPI";
const std::wstring kSac = L"Vantrel Professional SAC";
// The key is used exactly as it stands in the translation files, where the text test below looks
// up the same string.
const char kDbManagerKey[] = "QEND-ControlClient.d0574676236f457cb1f8794a63236722.msg";

// "ads_on_32_bit_before_anything" also has two conflicting products installed and still expects
// the bitness, so that test comes first. The brand matters in pairs of rows: an installed full
// platform refuses the package for brand 0 and passes for brand 2, and the base product refuses
// for brand 1 and passes for brand 0. Most keys stand for a pair of products, so the open-API list
// expects szOpenAPIInstalled for the reverse case.
INSTANTIATE_TEST_SUITE_P(
    Ads, ProductCheck,
    testing::Values(
        ProductCase{"ads_alone", Check::kAds, Machine({}), "", "", {}, 0},
        ProductCase{"ads_on_32_bit_before_anything", Check::kAds,
                    On32Bit(Machine({&MachineFacts::orloInstalled, &MachineFacts::fullInstalled})),
                    "It's not X64 system", "ADSINSTALLSYS", {}, k32Bit},
        // The other brand's line refuses whatever the package's brand.
        ProductCase{"ads_orlo_of_brand_2", Check::kAds, Machine({&MachineFacts::orloInstalled}, SetUp::kBrandOrlo),
                    "OrloCenterInstalled", "szOrloCenterInstalledInfo", {}, kConflict},
        ProductCase{"ads_openapi_before_sac", Check::kAds,
                    Machine({&MachineFacts::openApiInstalled, &MachineFacts::sacInstalled}), "OpenAPI installed",
                    "szOpenAPIInstalled", {}, kConflict},
        ProductCase{"ads_sac", Check::kAds, Machine({&MachineFacts::sacInstalled}), "SAC installed", "szSACInstalled",
                    {}, kConflict},
        ProductCase{"ads_full", Check::kAds, Machine({&MachineFacts::fullInstalled}), "FULL installed",
                    "szZIRKInstalledInfo", {}, kConflict},
        // Brand type 2 sells its ADS beside its full platform.
        ProductCase{"ads_full_brand_2", Check::kAds, Machine({&MachineFacts::fullInstalled}, SetUp::kBrandOrlo), "",
                    "", {}, 0},
        ProductCase{"ads_platform_line_brand_0", Check::kAds, Machine({&MachineFacts::platformProductInstalled}),
                    "VMSPlatformInstalled", "szVMSPlatformInstalledInfo", {}, kConflict},
        ProductCase{"ads_base_product_brand_1", Check::kAds,
                    Machine({&MachineFacts::baseProductInstalled}, SetUp::kBrandDeridade), "IsNormalInstalled",
                    "TheProductIsNotCompacFVClhb", {kPlatform}, kConflict},
        ProductCase{"ads_base_product_brand_0", Check::kAds, Machine({&MachineFacts::baseProductInstalled}), "", "",
                    {}, 0},
        // The ADS check has no exclusive list.
        ProductCase{"ads_exclusive_ignored", Check::kAds, WithExclusive(Machine({}), "Other Product"), "", "", {},
                    0}));

// In "sac_version_before_brand_line" version 2.0.0 lies below the minimum 2.1.0 while the platform
// line is installed as well, and the version is what gets reported. Its values name the open-API
// service, this package and the open-API service again. An ADS refuses for brand 0 and passes for
// brand 2, whereas the Orlo product refuses for brand 2 here.
INSTANTIATE_TEST_SUITE_P(
    Sac, ProductCheck,
    testing::Values(
        ProductCase{"sac_alone", Check::kSac, Machine({}), "", "", {}, 0},
        ProductCase{"sac_on_32_bit", Check::kSac, On32Bit(Machine({})), "It's not X64 system",
                    "NotInTheDbitOperatinSWGktaKZ", {kSac, L"32"}, k32Bit},
        ProductCase{"sac_orlo_of_brand_2", Check::kSac, Machine({&MachineFacts::orloInstalled}, SetUp::kBrandOrlo),
                    "OrloCenterInstalled", "szOrloCenterInstalledInfo", {}, kConflict},
        ProductCase{"sac_ads_before_db_manager", Check::kSac,
                    Machine({&MachineFacts::adsInstalled, &MachineFacts::dbServiceManagerInstalled}), "ADS installed",
                    "szSACInstalled", {}, kConflict},
        ProductCase{"sac_ads_brand_2", Check::kSac, Machine({&MachineFacts::adsInstalled}, SetUp::kBrandOrlo), "",
                    "", {}, 0},
        ProductCase{"sac_db_manager", Check::kSac, Machine({&MachineFacts::dbServiceManagerInstalled}),
                    "Database server manager installed", kDbManagerKey, {kSac}, kConflict},
        ProductCase{"sac_version_before_brand_line", Check::kSac,
                    WithRule(Machine({&MachineFacts::platformProductInstalled}), "2.0.0", "2.1.0", ""),
                    "Different other service version installed.[installed service: Vantrel Professional OpenAPI] "
                    "[version: 2.0.0]",
                    "InstalledsVersionAndkpzXoyuA", {kOpenApi, kSac, kOpenApi}, kConflict},
        ProductCase{"sac_platform_line", Check::kSac, Machine({&MachineFacts::platformProductInstalled}),
                    "VMSPlatformInstalled", "szVMSPlatformInstalledInfo", {}, kConflict},
        ProductCase{"sac_exclusive", Check::kSac, WithExclusive(Machine({}), "Other Product 1.0"),
                    "Other Product 1.0 installed", "TheProductIsNotCompacFVClhb", {L"Other Product 1.0"}, kConflict},
        ProductCase{"sac_exclusive_of_a_compatible_install", Check::kSac,
                    WithExclusive(Machine({&MachineFacts::foundByCompatible}), "Other Product"), "", "", {}, 0},
        // A stream service without SYS is the open-API check's: the storage-access check lets it pass.
        ProductCase{"sac_stream_service", Check::kSac, Machine({&MachineFacts::streamService}), "", "", {}, 0}));

// SYS changes two outcomes. A stream service refuses alone but passes beside SYS, and a version
// conflict then names the management server instead of the storage-access package: 2.5.0 exceeds
// the maximum 2.4.1 in that row. Unlike in the two lists above, the Orlo product lets a package of
// brand 2 pass.
INSTANTIATE_TEST_SUITE_P(
    OpenApi, ProductCheck,
    testing::Values(
        ProductCase{"openapi_alone", Check::kOpenApi, Machine({}), "", "", {}, 0},
        ProductCase{"openapi_on_32_bit", Check::kOpenApi, On32Bit(Machine({&MachineFacts::adsInstalled})),
                    "It's not X64 system", "NotInTheDbitOperatinSWGktaKZ", {kOpenApi, L"32"}, k32Bit},
        ProductCase{"openapi_orlo", Check::kOpenApi, Machine({&MachineFacts::orloInstalled}), "OrloCenterInstalled",
                    "szOrloCenterInstalledInfo", {}, kConflict},
        ProductCase{"openapi_orlo_brand_2", Check::kOpenApi,
                    Machine({&MachineFacts::orloInstalled}, SetUp::kBrandOrlo), "", "", {}, 0},
        ProductCase{"openapi_ads_before_stream", Check::kOpenApi,
                    Machine({&MachineFacts::adsInstalled, &MachineFacts::streamService}), "ADS installed",
                    "szOpenAPIInstalled", {}, kConflict},
        ProductCase{"openapi_stream_without_sys", Check::kOpenApi, Machine({&MachineFacts::streamService}),
                    "SMS installed", "TheSServiceCannotBeIGanDNMfx", {kOpenApi}, kConflict},
        ProductCase{"openapi_stream_beside_sys", Check::kOpenApi,
                    Machine({&MachineFacts::streamService, &MachineFacts::sysService}), "", "", {}, 0},
        // Beside SYS the other service is the platform's management server.
        ProductCase{"openapi_version_beside_sys", Check::kOpenApi,
                    WithRule(Machine({&MachineFacts::sysService, &MachineFacts::fullInstalled}), "2.5.0", "", "2.4.1"),
                    "Different other service version installed.[installed service: Video Surveillance Management "
                    "Server] [version: 2.5.0]",
                    "InstalledsVersionAndkpzXoyuA", {kManagementServer, kOpenApi, kManagementServer}, kConflict},
        ProductCase{"openapi_base_product_brand_1", Check::kOpenApi,
                    Machine({&MachineFacts::baseProductInstalled}, SetUp::kBrandDeridade), "IsNormalInstalled",
                    "TheProductIsNotCompacFVClhb", {kPlatform}, kConflict},
        ProductCase{"openapi_exclusive", Check::kOpenApi, WithExclusive(Machine({}), "Other"), "Other installed",
                    "TheProductIsNotCompacFVClhb", {L"Other"}, kConflict},
        ProductCase{"openapi_exclusive_in_a_cross_upgrade", Check::kOpenApi,
                    WithExclusive(Machine({&MachineFacts::crossUpgrade}), "Other"), "", "", {}, 0}));

// The full package is the one whose rows put a product, the other line, ahead of the 32-bit test.
// A cross-product upgrade lifts the refusal for an installed open-API package, so the same fact
// appears with and without crossUpgrade.
INSTANTIATE_TEST_SUITE_P(
    FullAndClient, ProductCheck,
    testing::Values(
        ProductCase{"full_alone", Check::kFull, Machine({}), "", "", {}, 0},
        ProductCase{"full_other_line_before_32_bit", Check::kFull,
                    On32Bit(Machine({&MachineFacts::otherLineInstalled})), "Kestrow installed", "HASEXPRESS", {},
                    kConflict},
        ProductCase{"full_on_32_bit", Check::kFull, On32Bit(Machine({&MachineFacts::adsInstalled})),
                    "It's not X64 system", "INSTALLSYSERROR", {}, k32Bit},
        ProductCase{"full_ads", Check::kFull, Machine({&MachineFacts::adsInstalled}), "ADS installed",
                    "szZIRKInstalledInfo", {}, kConflict},
        ProductCase{"full_openapi", Check::kFull, Machine({&MachineFacts::openApiInstalled}), "OpenAPI installed",
                    "PleaseInstallSInstalDDTWYotO", {kPlatform, kOpenApi}, kConflict},
        ProductCase{"full_openapi_in_a_cross_upgrade", Check::kFull,
                    Machine({&MachineFacts::openApiInstalled, &MachineFacts::crossUpgrade}), "", "", {}, 0},
        ProductCase{"full_sac", Check::kFull, Machine({&MachineFacts::sacInstalled}), "SAC installed",
                    "PleaseInstallSInstalDDTWYotO", {kPlatform, kSac}, kConflict},
        ProductCase{"full_orlo_brand_2", Check::kFull, Machine({&MachineFacts::orloInstalled}, SetUp::kBrandOrlo),
                    "", "", {}, 0},
        ProductCase{"full_exclusive", Check::kFull, WithExclusive(Machine({}), "Other"), "Other installed",
                    "TheProductIsNotCompacFVClhb", {L"Other"}, kConflict},
        ProductCase{"client_64_bit_package_on_32_bit", Check::kClient, On32Bit(Machine({})), "It's not X64 system",
                    "ClientInstalled", {}, k32Bit},
        // A 32-bit client package installs on a 32-bit Windows.
        ProductCase{"client_32_bit_package_on_32_bit", Check::kClient,
                    [] {
                        // Machine's list can only set flags to true, and this row needs packageX64
                        // false. The lambda is called on the spot, so the row still receives a
                        // finished machine.
                        MachineFacts machine = On32Bit(Machine({}));
                        machine.packageX64 = false;
                        return machine;
                    }(),
                    "", "", {}, 0},
        ProductCase{"client_platform_line", Check::kClient, Machine({&MachineFacts::platformProductInstalled}),
                    "VMSPlatformInstalled", "szVMSPlatformInstalledInfo", {}, kConflict},
        ProductCase{"client_exclusive_ignored", Check::kClient, WithExclusive(Machine({}), "Other"), "", "", {},
                    0}));

// --- the version check against the compatible rules -----------------------------------------------

struct VersionCase {
    // Shown through PrintTo when a row fails, since the generated test name carries just the row's
    // number.
    const char* name;
    int productType;
    MachineFacts machine;
    std::string version; // the installed version the conflict names; empty: no conflict
    // The service the message names as the other one. It follows from the package and from SYS:
    // the open-API service for a storage-access package, the storage-access service for an
    // open-API package, and the management server for either when SYS is present.
    std::wstring other;
};

void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << c.name;
}

// Separate from ProductCheck because it calls the version check directly, with no earlier
// condition that could refuse first.
class CompatibleVersion : public testing::TestWithParam<VersionCase> {};

TEST_P(CompatibleVersion, TheFirstInstalledServiceOutsideItsBoundsRefuses)
{
    const VersionCase& c = GetParam();
    const CheckConflict conflict = SetUp::CheckCompatibleVersion(c.productType, c.machine);
    // A row without a version ends here, since an empty conflict has no key, values or log line
    // worth comparing.
    if (c.version.empty()) {
        EXPECT_FALSE(conflict.Found()) << conflict.logLine;
        return;
    }
    // An ASSERT, because without a conflict the comparisons below would just add failures that say
    // nothing new.
    ASSERT_TRUE(conflict.Found());
    EXPECT_EQ(conflict.key, "InstalledsVersionAndkpzXoyuA");
    // Two package types are enough here: the row for the full package expects no conflict and has
    // returned above.
    const std::wstring own = c.productType == SetUp::kProductSac ? kSac : kOpenApi;
    EXPECT_EQ(conflict.values, (std::vector<std::wstring>{c.other, own, c.other}));
    // Looks for the bracketed version alone. The whole wording of the log line is compared in the
    // product rows above.
    EXPECT_NE(conflict.logLine.find("[version: " + c.version + "]"), std::string::npos) << conflict.logLine;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CompatibleVersion,
    testing::Values(
        VersionCase{"no_rules", SetUp::kProductSac, Machine({}), "", L""},
        VersionCase{"not_installed", SetUp::kProductSac, WithRule(Machine({}), nullptr, "9.0.0", ""), "", L""},
        VersionCase{"open_rule_never", SetUp::kProductSac, WithRule(Machine({}), "0.1.0", "", ""), "", L""},
        VersionCase{"within", SetUp::kProductOpenApi, WithRule(Machine({}), "2.3.0", "2.0.0", "2.4.1"), "", L""},
        VersionCase{"below_min", SetUp::kProductOpenApi, WithRule(Machine({}), "1.9.0", "2.0.0", "2.4.1"), "1.9.0",
                    kSac},
        VersionCase{"above_max", SetUp::kProductSac, WithRule(Machine({}), "2.5.0", "2.0.0", "2.4.1"), "2.5.0",
                    kOpenApi},
        // A patch of the highest version stays within.
        VersionCase{"patch_of_max", SetUp::kProductSac, WithRule(Machine({}), "2.4.1.patch1", "", "2.4.1"), "",
                    L""},
        // With several rules the first installed one outside its bounds names the version.
        VersionCase{"first_mismatch_of_several", SetUp::kProductSac,
                    WithRule(WithRule(WithRule(Machine({}), "1.0.0", "", ""), "3.0.0", "", "2.4.1"), "0.5.0",
                             "1.0.0", ""),
                    "3.0.0", kOpenApi},
        VersionCase{"beside_sys", SetUp::kProductSac,
                    WithRule(Machine({&MachineFacts::sysService}), "1.0.0", "2.0.0", ""), "1.0.0", kManagementServer},
        // Only the open-API and storage-access packages are held against the rules.
        VersionCase{"full_package", SetUp::kProductFull, WithRule(Machine({}), "1.0.0", "2.0.0", ""), "", L""}));

TEST(CompatibleRules, BesideSysThePlatformsElseTheOtherPackages)
{
    // rulesOf is the package type whose rules apply. Without SYS the two packages are held against
    // each other's rules; with SYS both use the full platform's. This matches the name expected in
    // the version conflicts above.
    const struct {
        int productType;
        bool sysService;
        int rulesOf;
    } cases[] = {
        {SetUp::kProductSac, false, SetUp::kProductOpenApi},
        {SetUp::kProductOpenApi, false, SetUp::kProductSac},
        {SetUp::kProductSac, true, SetUp::kProductFull},
        {SetUp::kProductOpenApi, true, SetUp::kProductFull},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetUp::CompatibleRulesPackageType(c.productType, c.sysService), c.rulesOf)
            << c.productType << (c.sysService ? " beside SYS" : "");
}

// --- the checks before an upgrade ------------------------------------------------------------------

TEST(BeforeUpdate, EachPackageMeetsOnlyItsOwnConditions)
{
    // These conditions are fewer than those before a first installation: an installed ADS refuses
    // the full and open-API packages there but not here, and the ADS package is not stopped by a
    // 32-bit Windows. The texts can differ too, as a client on 32-bit Windows gets INSTALLSYSERROR
    // here and ClientInstalled there. With the base product and Orlo both present under brand 1,
    // the platform is the one named.
    const struct {
        const char* name;
        int productType;
        MachineFacts machine;
        std::string key; // empty: no conflict
        std::vector<std::wstring> values;
    } cases[] = {
        {"full_on_32_bit", SetUp::kProductFull, On32Bit(Machine({})), "INSTALLSYSERROR", {}},
        {"full_beside_ads_goes_on", SetUp::kProductFull, Machine({&MachineFacts::adsInstalled}), "", {}},
        {"varnet_on_32_bit_goes_on", SetUp::kProductVarnetPro, On32Bit(Machine({})), "", {}},
        {"ads_on_32_bit_goes_on", SetUp::kProductAds, On32Bit(Machine({})), "", {}},
        {"sac_version", SetUp::kProductSac, WithRule(Machine({}), "1.0.0", "2.0.0", ""),
         "InstalledsVersionAndkpzXoyuA", {kOpenApi, kSac, kOpenApi}},
        {"openapi_beside_ads_goes_on", SetUp::kProductOpenApi, Machine({&MachineFacts::adsInstalled}), "", {}},
        {"client_orlo", SetUp::kProductClient, Machine({&MachineFacts::orloInstalled}),
         "TheProductIsNotCompacFVClhb", {L"Orlo Center Professional"}},
        // Every condition of the client's is tested; the last that holds gives the message.
        {"client_32_bit_and_platform_line", SetUp::kProductClient,
         On32Bit(Machine({&MachineFacts::platformProductInstalled})), "szVMSPlatformInstalledInfo", {}},
        {"client_32_bit_and_orlo", SetUp::kProductClient, On32Bit(Machine({&MachineFacts::orloInstalled})),
         "TheProductIsNotCompacFVClhb", {L"Orlo Center Professional"}},
        {"client_32_bit", SetUp::kProductClient, On32Bit(Machine({})), "INSTALLSYSERROR", {}},
        {"client_base_product_brand_1", SetUp::kProductClient,
         Machine({&MachineFacts::baseProductInstalled, &MachineFacts::orloInstalled}, SetUp::kBrandDeridade),
         "TheProductIsNotCompacFVClhb", {kPlatform}},
        {"client_orlo_of_brand_2", SetUp::kProductClient, Machine({&MachineFacts::orloInstalled}, SetUp::kBrandOrlo),
         "", {}},
    };
    // The cases share one test, so the name is streamed into both comparisons to tell which row
    // failed, and the loop goes on to the remaining rows.
    for (const auto& c : cases) {
        const CheckConflict conflict = SetUp::CheckBeforeUpdate(c.productType, c.machine);
        EXPECT_EQ(conflict.key, c.key) << c.name;
        EXPECT_EQ(conflict.values, c.values) << c.name;
    }
}

// --- the open-API package's placement ------------------------------------------------------------

TEST(OpenApiPlacement, FollowsTheInstalledPlatform)
{
    // The placement beside SYS needs both the full product and SYS. The full product alone, or the
    // storage-access one, gives the plain placement beside another product, and SYS alone counts
    // as nothing installed.
    const struct {
        const char* name;
        MachineFacts machine;
        int placement;
    } cases[] = {
        {"alone", Machine({}), SetUp::kStartModeOpenApi},
        {"beside_full_with_sys", Machine({&MachineFacts::fullInstalled, &MachineFacts::sysService}),
         SetUp::kStartModeOpenApiBesideSys},
        {"beside_full_without_sys", Machine({&MachineFacts::fullInstalled}), SetUp::kStartModeOpenApiBeside},
        {"beside_sac", Machine({&MachineFacts::sacInstalled}), SetUp::kStartModeOpenApiBeside},
        {"full_counts_before_sac", Machine({&MachineFacts::fullInstalled, &MachineFacts::sacInstalled,
                                            &MachineFacts::sysService}),
         SetUp::kStartModeOpenApiBesideSys},
        // SYS without a FULL product (another installation's service) places nothing beside it.
        {"sys_without_full", Machine({&MachineFacts::sysService}), SetUp::kStartModeOpenApi},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetUp::OpenApiPlacement(c.machine), c.placement) << c.name;
}

// --- the upgrade list ---------------------------------------------------------------------------------

// The upgrade list's walk refuses a run for a listed product outside its range and makes one inside it a
// cross-product upgrade: a removal or the repair of the installed version must meet neither.
TEST(UpgradeList, WalkedOnlyByRunsThatInstall)
{
    // The command line is empty for the wizard, "s" for the silent installation and "d" for the
    // removal. With "s" the mode decides: a first installation or an upgrade walks the list, the
    // same version is a repair and does not. With "d" the answer is no in each of the three modes.
    const struct {
        const char* name;
        std::wstring commandLine;
        bool uninstallerCopy;
        int installMode;
        bool walks;
    } cases[] = {
        {"the wizard's first installation", L"", false, SetUp::kInstallModeFirstInstall, true},
        {"the wizard over an older version", L"", false, SetUp::kInstallModeUpgrade, true},
        {"the silent installation", L"s", false, SetUp::kInstallModeFirstInstall, true},
        {"\"s\" over an older version", L"s", false, SetUp::kInstallModeUpgrade, true},
        {"the silent repair of the installed version", L"s", false, SetUp::kInstallModeSameVersion, false},
        {"the silent removal", L"d", false, SetUp::kInstallModeSameVersion, false},
        {"\"d\" over an older version", L"d", false, SetUp::kInstallModeUpgrade, false},
        {"\"d\" with nothing installed", L"d", false, SetUp::kInstallModeFirstInstall, false},
        {"the uninstaller's copy", L"d", true, SetUp::kInstallModeSameVersion, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetUp::WalksUpgradeList(c.commandLine, c.uninstallerCopy, c.installMode), c.walks) << c.name;
}

// --- the texts ------------------------------------------------------------------------------------

std::map<std::string, std::wstring> Table(const char* file)
{
    // Reads the package's real translation file from the folder the build passes in as
    // SETUP_TRANSLATIONS_DIR, so the tests below hold the shipped texts, not copies of them.
    std::map<std::string, std::wstring> table;
    SetUp::ReadTranslateFromXml(table, std::string(SETUP_TRANSLATIONS_DIR) + "/" + file);
    return table;
}

// The checks' messages in English word for word, and in Simplified Chinese; the configuration-warning
// page's texts in both.
TEST(CheckTexts, EnglishWordForWordAndChinese)
{
    const auto english = Table("package_en_US.xml");
    const auto chinese = Table("package_zh_CN.xml");
    const std::pair<const char*, const wchar_t*> messages[] = {
        {"HASEXPRESS", L"You cannot install current version and Kestrow Vadoror on the same PC (server). Uninstall the "
                       L"Kestrow Vadoror and then install this version."},
        {"INSTALLSYSERROR", L"You cannot install Vantrel Professional Product on the 32-bit OS."},
        {"ADSINSTALLSYS", L"You cannot install Vantrel Professional ADS Service on the 32-bit OS."},
        {"ClientInstalled", L"You cannot install the 64-bit client on the 32-bit OS."},
        {"NotInTheDbitOperatinSWGktaKZ", L"The %s cannot be installed on %d-bit operating system."},
        {"szZIRKInstalledInfo", L"Vantrel Professional ADS product and Vantrel Professional product cannot be "
                                L"installed on the same PC (server)."},
        {"szOpenAPIInstalled", L"Vantrel Professional ADS product and Vantrel Professional OpenAPI product cannot be "
                               L"installed on the same PC (server)."},
        {"szSACInstalled", L"Vantrel Professional ADS product and Vantrel Professional SAC product cannot be installed "
                           L"on the same PC (server)."},
        {"szOrloCenterInstalledInfo", L"Vantrel Professional product and Orlo Center Professional product cannot be "
                                      L"installed on the same PC (server)."},
        {"szVMSPlatformInstalledInfo", L"Vantrel Professional product and VMS Platform product cannot be installed on "
                                       L"the same PC (server)."},
        {"TheProductIsNotCompacFVClhb", L"It cannot be installed on the same server with %s."},
        {"PleaseInstallSInstalDDTWYotO", L"Please install %s first and then install %s."},
        {"QEND-ControlClient.d0574676236f457cb1f8794a63236722.msg",
         L"The %s Service and Database Service Manager cannot be installed in the same server."},
        {"TheSServiceCannotBeIGanDNMfx", L"%s service cannot be installed on the same server with Streaming Service."},
        {"VideoServiceManagemeNNInAjfu", L"Video Surveillance Management Server"},
        {"InstalledsVersionAndkpzXoyuA", L"The version of\u00A0%s\u00A0installed\u00A0\u00A0on your computer is not "
                                         L"consistent with the version of\u00A0%s. Upgrade or uninstall\u00A0%s\u00A0first. "},
        {"nextstep", L"Next"},
        {"STRINGCANCLE", L"Cancel"},
        {"cancelinstalltip", L"Confirm to cancel installation?"},
    };
    for (const auto& message : messages) {
        const auto text = english.find(message.first);
        // Must stop the test: the next line reads through the iterator, which is undefined for
        // end().
        ASSERT_NE(text, english.end()) << message.first;
        EXPECT_EQ(text->second, message.second) << message.first;
        // For Chinese the key's presence is enough; the wording is not compared here. A map's
        // count is 0 or 1, so 1 means found.
        EXPECT_EQ(1u, chinese.count(message.first)) << message.first;
    }
    // The page's three texts are looked up by key in both languages, without comparing their
    // wording.
    for (const char* key : {"IDS__DialogId_12029_ControlId_50", "IDS__DialogId_12029_ControlId_51",
                            "IDS__DialogId_12029_ControlId_711"}) {
        EXPECT_EQ(1u, english.count(key)) << key;
        EXPECT_EQ(1u, chinese.count(key)) << key;
    }
}

} // namespace

namespace {

// A conflict's message in every shipped language: the bitness lands on the number's placeholder and the
// name on the text's, also where the language names the bitness first.
TEST(CheckTexts, EachValueLandsInItsPlaceWhateverTheLanguagesOrder)
{
    // A real conflict from the check, with the values package name and "32" in that order, so the
    // test also covers how the check orders them.
    const CheckConflict conflict = SetUp::CheckSac(SetUp::kProductSac, On32Bit(Machine({})));
    // Stops here on another key, because at() below would throw for a key the table lacks.
    ASSERT_EQ("NotInTheDbitOperatinSWGktaKZ", conflict.key);
    const auto english = Table("package_en_US.xml");
    const auto chinese = Table("package_zh_CN.xml");
    EXPECT_EQ(L"The " + kSac + L" cannot be installed on 32-bit operating system.",
              SetUp::ConflictMessage(english.at(conflict.key), conflict));
    // The Chinese text puts the number before the name, while the values still come as name, then
    // "32". Filling the placeholders purely by position would swap them, so the kind of
    // placeholder has to decide which value goes where.
    EXPECT_EQ(L"32 位操作系统上不能安装 " + kSac + L"。", SetUp::ConflictMessage(chinese.at(conflict.key), conflict));
    // Names only: each in its order.
    CheckConflict names;
    // Built by hand with nothing but values, since the text is passed in separately. Both
    // placeholders are of the same kind here, so the order of the values decides: A is installed
    // first, then B.
    names.values = {L"A", L"B"};
    EXPECT_EQ(L"Please install A first and then install B.",
              SetUp::ConflictMessage(english.at("PleaseInstallSInstalDDTWYotO"), names));
}

} // namespace
