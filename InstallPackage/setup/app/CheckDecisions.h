#pragma once
// What the checks before an installation decide, free of any system call: each product check looks at
// what the start-up found on the machine (MachineFacts, gathered once by SetupAppChecks.cpp) and
// names the first conflict in its own order, with the log line and the message that tell it. The
// open-API package's placement beside an installed platform is decided here too.
#include <string>
#include <vector>

#include "ExitCodes.h"

namespace SetUp {

// A compatible rule of the package configuration as the machine answers it: whether the product of
// its GUID is registered and with which version.
struct CompatibleRuleOnMachine {
    bool installed = false;
    std::string version;    // the registered DisplayVersion
    std::string minVersion; // empty: no lower bound
    std::string maxVersion; // empty: no upper bound
};

// What the machine has, as the checks read it.
struct MachineFacts {
    int brandType = 0;
    bool windowsX64 = true;
    bool packageX64 = true;
    bool otherLineInstalled = false;   // the product of the other product line
    bool adsInstalled = false;         // the ADS product's own uninstall key
    bool fullInstalled = false;        // a FULL product (its key, a compatible rule or an upgrade entry)
    bool openApiInstalled = false;
    bool sacInstalled = false;
    bool orloInstalled = false;        // a product of brand type 2's line
    bool platformProductInstalled = false; // a product of brand type 1's line
    bool baseProductInstalled = false; // a product of the built-in identities
    bool sysService = false;           // the "SYS" service exists
    bool streamService = false;        // a stream-media service exists (looked for only without "SYS")
    bool dbServiceManagerInstalled = false;
    bool crossUpgrade = false;         // this run takes over a product of the upgrade list
    bool foundByCompatible = false;    // an installed product was found through a compatible rule
    bool exclusiveInstalled = false;   // a product of the exclusive list is installed
    std::string exclusiveName;         // its DisplayName as the log writes it (the ANSI code page)
    std::wstring exclusiveNameText;    // the same for the message
    // The compatible rules CompatibleRulesPackageType picks, in file order.
    std::vector<CompatibleRuleOnMachine> compatibleRules;
    // The text that names the platform's management server (the other service beside "SYS"), for the
    // message and as the log writes it.
    std::wstring managementServerName;
    std::string managementServerLogName;
};

// A conflict a check found: the log line naming it and the message the user is shown (its text key
// and the values of its placeholders, in the order the key's English text takes them). No key: no
// conflict.
struct CheckConflict {
    std::string logLine;
    std::string key;
    std::vector<std::wstring> values;
    // The run's exit code: a 64-bit package on a 32-bit Windows, or an installed product that excludes it.
    int exitCode = kExitProductConflict;
    bool Found() const { return !key.empty(); }
};

// The conflict's message: its key's text (in the run's language) with every value in its place. A value
// made only of digits (the bitness) fills a number's placeholder, a name a text's, whatever order the
// language puts them in.
std::wstring ConflictMessage(const std::wstring& pattern, const CheckConflict& conflict);

// Product names the messages carry.
extern const wchar_t kPlatformName[];
extern const wchar_t kOpenApiProductName[];
extern const wchar_t kSacProductName[];
extern const wchar_t kOrloProductName[];

// The package type whose compatible rules an open-API or storage-access package is held against: the
// full platform's beside the "SYS" service, else the other one of the two packages.
int CompatibleRulesPackageType(int productType, bool sysService);

// An installed service of another package whose version lies outside its rule's bounds (the first
// such rule): "InstalledsVersionAndkpzXoyuA". Only the open-API and storage-access packages have one.
CheckConflict CheckCompatibleVersion(int productType, const MachineFacts& facts);
// The first product of the exclusive list that is installed, unless the installed product was found
// through a compatible rule or this run takes over a product of the upgrade list.
CheckConflict CheckExclusiveInstalled(const MachineFacts& facts);

// The product checks, each in its own order (the first conflict counts).
CheckConflict CheckFull(const MachineFacts& facts);
CheckConflict CheckAds(const MachineFacts& facts);
CheckConflict CheckSac(int productType, const MachineFacts& facts);
CheckConflict CheckOpenApi(int productType, const MachineFacts& facts);
CheckConflict CheckClient(const MachineFacts& facts);

// The checks before an upgrade through the pages: a full platform on a 32-bit Windows; the desktop
// client held against every condition of CheckClientUpdate; the open-API and storage-access packages
// against the compatible rules; nothing for the others.
CheckConflict CheckBeforeUpdate(int productType, const MachineFacts& facts);
// The desktop client's upgrade: every condition is tested and a later one replaces an earlier one.
CheckConflict CheckClientUpdate(const MachineFacts& facts);

// Where an open-API package goes when no check refused it (a start mode): alone; beside an installed
// FULL product with the "SYS" service; beside one without it, or beside a storage-access product.
int OpenApiPlacement(const MachineFacts& facts);

// Whether the start-up walks the package's upgrade list (a listed product outside its range refuses the
// run; one inside makes it a cross-product upgrade). That is an installation's check: a removal (the
// command line "d", the uninstaller's copy) and the silent repair of the installed version ("s" over the
// same version) install over no other product, so they neither meet its refusal nor become an upgrade.
// commandLine is the run's own (empty for the wizard); installMode the detected kInstallMode....
bool WalksUpgradeList(const std::wstring& commandLine, bool uninstallerCopy, int installMode);

} // namespace SetUp
