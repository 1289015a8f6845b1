#pragma once
// The database-upgrade tool's two files as the installer sees them, without touching the computer:
// the values the installer writes into UpgradeSetup.xml, the record read from UpgradeResult.xml, the
// texts shown for the tool's error codes, and the arithmetic of its progress. The tool lives in
// <root>\VRX Servers\DBUpgradeTool; the component object's members (Component.h) read and write the
// files with these, and the engine's check and implicit upgrade read the same record.
#include <functional>
#include <string>
#include <vector>

#include "plan/ConfigEdits.h"

namespace tinyxml2 {
class XMLDocument;
}

namespace SetUp {

// --- the tool's folder --------------------------------------------------------------------------------
constexpr const char* kDbUpgradeToolExe = "DBUpgradeTool.exe";
constexpr const char* kUpgradeSetupFile = "UpgradeSetup.xml";
constexpr const char* kUpgradeSetupBackupFile = "UpgradeSetup_bak.xml";
constexpr const char* kUpgradeResultFile = "UpgradeResult.xml";
// The database version the tool converts to (DataBaseVersion/DstVer).
constexpr const char* kUpgradeDatabaseVersion = "11.8";

// <root>\VRX Servers\DBUpgradeTool, and a file in it.
std::string DbUpgradeToolFolder(const std::string& installRoot);
std::string DbUpgradeToolFile(const std::string& installRoot, const std::string& name);

// --- UpgradeResult.xml --------------------------------------------------------------------------------
// The tool's result as read from UpgradeResult.xml. An absent number is 0, an absent ErrorCode is -1:
// a result that does not say it succeeded is an error.
struct DBUpgradeToolResult {
    int UpgradeStep = 0; // 1: the upgrade runs within the installation; 2: the engine's implicit upgrade
    int ErrorCode = -1;  // 0: success; else a DBUpgradeErrorCode or another failure
    int Async = 0;
    int LargeDataVol = 0; // 1: much recorded data; the installer asks before it upgrades
    int CostTime = 0;     // the estimated duration in minutes
    int ConfigUpgradeProgress = 0;
    int RecordUpgradeProgress = 0;
    std::string PluginName; // as the file has it (UTF-8)
};

enum DBUpgradeErrorCode {
    kUpgradeOk = 0,
    kUpgradeBadConfiguration = 1,
    kUpgradeDatabaseOperation = 2,
    kUpgradeDatabaseConnection = 3,
    kUpgradeVersionUnsupported = 4,
    kUpgradeVersionCheck = 5,
    // The tool had taken the database over when it failed: the next attempt runs even without the
    // database service and does not restart it.
    kUpgradeVersionUpgradeFailed = 6,
    kUpgradeDiskFull = 7,
    kUpgradeIncrementTooLarge = 12,
    kUpgradeHotSpareNotConfigured = 13,
    kUpgradeVersionMismatch = 14,
    kUpgradeMainServerFirst = 15,
};

// What a read of the result file met. The tool rewrites the file while it runs: a file that is not
// there yet or is only half written is "no news" while the tool runs, and a failure once it has ended.
enum class ResultFileState { kMissing, kUnreadable, kRead };

// The record of a parsed document. Every number but ErrorCode is its element's leading decimal number
// (0 for an empty text); ErrorCode must be a number to count: an element whose text holds none reads
// as -1, never as success.
DBUpgradeToolResult ParseUpgradeResult(const tinyxml2::XMLDocument& document);
// Reads the file into `result` when it loads (kRead); otherwise `result` is left as it was.
ResultFileState ReadUpgradeResultFile(const std::string& path, DBUpgradeToolResult& result);

// The text of the root's child along the path ("UpgradeTo/Version"); "" when the file does not load
// or the element is missing.
std::string ReadUpgradeFileText(const std::string& path, const std::string& elementPath);

// --- UpgradeSetup.xml ---------------------------------------------------------------------------------
// What the installer writes into the setup file before the tool runs.
struct UpgradeSetupFacts {
    std::string installRoot;
    std::string productGuid;      // of the package's product type
    std::string installedVersion; // the installed platform's
    std::string packageVersion;
    std::string dataPath;         // the data path registered for the package's product type
    bool fullGuidPackage = true;  // the standard full package
    std::string clusterSharePath; // the registered cluster share path ("" when none)
};

// VRXPath: the central server's folder <root>\VRX Servers\VRX for the standard full package upgraded
// from a version older than "1.04.000", otherwise SYS's folder.
std::string UpgradeSetupVrxPath(const UpgradeSetupFacts& facts);
// VRXPath and, when a cluster share path is registered, VRXClusterPath (<share>\SYS).
std::vector<configedit::XmlEdit> UpgradeSetupPathEdits(const std::string& vrxPath, const std::string& clusterSharePath);
// Every value of the setup file in the order the installer writes them: GUID, UpgradeFrom/Version,
// UpgradeTo/Version, DataBaseVersion/DstVer, the four UpgradeInfo paths, VRXPath, VRXClusterPath.
std::vector<configedit::XmlEdit> UpgradeSetupEdits(const UpgradeSetupFacts& facts);

// --- error texts ----------------------------------------------------------------------------------------
// The text keys of an error code's message: one text, or two joined by a blank; the generic text
// (codes 8 to 11, 16 and above, negative codes) is filled with the plug-in's name.
struct UpgradeErrorText {
    std::vector<std::string> keys;
    bool namesPlugin = false;
};
UpgradeErrorText UpgradeErrorTextOf(int errorCode);

using TextLookup = std::function<std::wstring(const std::string& key)>;
// The message for the code, with the texts in the user's language; the plug-in's name replaces the
// generic text's "%s" as it stands (a name is never read as a format).
std::wstring UpgradeErrorMessage(int errorCode, const std::wstring& pluginName, const TextLookup& text);
// The first placeholder ("%s", "%d") of the text replaced by the value (the text unchanged when it has
// none): a translated text is never used as a format.
std::wstring FillPlaceholder(const std::wstring& text, const std::wstring& value, const std::wstring& placeholder = L"%s");

// --- progress -------------------------------------------------------------------------------------------
// The implicit upgrade's progress: the mean of the two phases, truncated.
int ImplicitUpgradeProgress(const DBUpgradeToolResult& result);
// A progress the tool reported that is a percentage at all.
bool IsProgressInRange(int progress);
// What is shown while the tool runs: never past 100 (nor below 0).
int ShownProgress(int progress);
// The implicit upgrade's value that tells the page the tool has ended without error.
constexpr int kImplicitUpgradeFinished = 101;

// Text keys of the status line while the tool runs.
constexpr const char* kUpgradeProcessKey = "QEND-InstallPackage.186c5b297b5b4f7796b8e634054e39df.msg";
constexpr const char* kUpgradingConfigurationKey = "QEND-InstallPackage.4563483ab0cf4fbda39f9eb5d16ca113.msg";
constexpr const char* kUpgradingRecordsKey = "QEND-InstallPackage.2bcc8abe9e6140db9726122da1fd0ed2.msg";
constexpr const char* kUpgradingPluginKey = "QEND-InstallPackage.45bc2f09b8914cfc974090bb05d63f86.msg";
constexpr const char* kSilentUpgradeKey = "QEND-ControlClient.c89206be3176471b8ca04dda7eda776d.msg";

// The upgrade step's status line: the configuration phase until it reaches 100, then the records:
// "<stage>(<Upgrade process:><N>%, <Currently upgrading plug-in: name>)", N shown within 0..100.
std::wstring UpgradeStatusText(const DBUpgradeToolResult& result, const std::wstring& pluginName,
                               const TextLookup& text);
// The implicit upgrade's status line: "<silent upgrade text>(<N>%)".
std::wstring ImplicitUpgradeStatusText(int progress, const TextLookup& text);

} // namespace SetUp
