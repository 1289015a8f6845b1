// The database-upgrade tool's files: setup values, result record, error texts, progress (OS-free).
#include "DbUpgradeFiles.h"

#include <tinyxml2.h>

#include <cstdio>

#include "base/StringUtils.h"
#include "base/Version.h"
#include "components/StepRules.h"
#include "plan/ConfigEdits.h"

namespace SetUp {

namespace {

// Turns the tool's result XML into a DBUpgradeToolResult, builds the edits for its setup XML, and
// maps error codes and progress to display text. Reading runs from ReadUpgradeResultFile through
// ParseUpgradeResult; the lookups underneath accept a null element, so a missing element at any
// depth ends as an empty string or a kept default. The setup side writes nothing itself: it
// returns an ordered list of edits for the caller to apply. Wording comes through the TextLookup
// passed in, and no state is kept between calls.
const tinyxml2::XMLElement* Child(const tinyxml2::XMLElement* parent, const char* name)
{
    return parent ? parent->FirstChildElement(name) : nullptr;
}

// A null element, an empty one and one that starts with a child element all give "", since GetText
// returns null for the last two; callers cannot tell these cases apart.
std::string Text(const tinyxml2::XMLElement* element)
{
    const char* text = element ? element->GetText() : nullptr;
    return text ? text : "";
}

// An absent element keeps the record's default; a present one is read as Base::StringToInt reads it.
void ReadNumber(const tinyxml2::XMLElement* root, const char* name, int& field)
{
    if (const tinyxml2::XMLElement* element = Child(root, name))
        field = Base::StringToInt(Text(element));
}

// Existence is tested by opening for reading, so a file that is there but cannot be opened at this
// moment counts as absent too.
bool FileExists(const std::string& path)
{
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

std::vector<std::string> SplitPath(const std::string& elementPath)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Runs while start equals the size as well, so a trailing slash ends through the npos break.
    // For "UpgradeTo/Version" the slash is at 9: the first pass adds the 9 characters before it,
    // the second starts at 10 and adds "Version". Empty parts are dropped, so doubled or leading
    // slashes do no harm.
    while (start <= elementPath.size()) {
        const size_t slash = elementPath.find('/', start);
        const size_t end = slash == std::string::npos ? elementPath.size() : slash;
        if (end > start)
            parts.push_back(elementPath.substr(start, end - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

} // namespace

std::string DbUpgradeToolFolder(const std::string& installRoot)
{
    return installRoot + "\\VRX Servers\\DBUpgradeTool";
}

std::string DbUpgradeToolFile(const std::string& installRoot, const std::string& name)
{
    return DbUpgradeToolFolder(installRoot) + "\\" + name;
}

// --- UpgradeResult.xml ----------------------------------------------------------------------------------

DBUpgradeToolResult ParseUpgradeResult(const tinyxml2::XMLDocument& document)
{
    DBUpgradeToolResult result;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root)
        return result;
    ReadNumber(root, "UpgradeStep", result.UpgradeStep);
    if (const tinyxml2::XMLElement* code = Child(root, "ErrorCode")) {
        // An empty or garbled code says nothing about success: it stays -1.
        const std::string text = Text(code);
        const size_t digit = text.find_first_of("0123456789");
        const size_t first = text.find_first_not_of(" \t\r\n");
        // The first digit must be the first non-blank character or follow a single sign there. "
        // 12" and "-1" pass; "abc5" (first 0, digit 3) and "--5" (digit 2) are refused and leave
        // the default -1.
        if (digit != std::string::npos && first != std::string::npos &&
            (digit == first || (digit == first + 1 && (text[first] == '-' || text[first] == '+'))))
            result.ErrorCode = configedit::ParseErrorCode(text.c_str());
    }
    ReadNumber(root, "Async", result.Async);
    ReadNumber(root, "LargeDataVol", result.LargeDataVol);
    ReadNumber(root, "CostTime", result.CostTime);
    ReadNumber(root, "ConfigUpgradeProgress", result.ConfigUpgradeProgress);
    ReadNumber(root, "RecordUpgradeProgress", result.RecordUpgradeProgress);
    result.PluginName = Text(Child(root, "PluginName"));
    return result;
}

ResultFileState ReadUpgradeResultFile(const std::string& path, DBUpgradeToolResult& result)
{
    // Tested before the load because a failed load alone could not tell kMissing from kUnreadable.
    if (!FileExists(path))
        return ResultFileState::kMissing;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!configedit::LoadXmlFile(path, document))
        return ResultFileState::kUnreadable;
    // The whole record is replaced, so an element absent from this file goes back to its default
    // instead of keeping the value of an earlier read.
    result = ParseUpgradeResult(document);
    return ResultFileState::kRead;
}

std::string ReadUpgradeFileText(const std::string& path, const std::string& elementPath)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!configedit::LoadXmlFile(path, document))
        return "";
    const tinyxml2::XMLElement* element = document.RootElement();
    // The root's own name is not part of the path. Once a step finds nothing, element stays null
    // for the remaining steps; an empty path yields the root's own text.
    for (const std::string& name : SplitPath(elementPath))
        element = Child(element, name.c_str());
    return element ? Text(element) : "";
}

// --- UpgradeSetup.xml -----------------------------------------------------------------------------------

std::string UpgradeSetupVrxPath(const UpgradeSetupFacts& facts)
{
    const bool centralServer =
        facts.fullGuidPackage && Base::IsOlderVersion(facts.installedVersion, "1.04.000");
    return facts.installRoot + (centralServer ? "\\VRX Servers\\VRX" : "\\VRX Servers\\SYS");
}

std::vector<configedit::XmlEdit> UpgradeSetupPathEdits(const std::string& vrxPath, const std::string& clusterSharePath)
{
    std::vector<configedit::XmlEdit> edits{{{"VRXPath"}, vrxPath}};
    // Without a share path the edit is left out altogether; otherwise a bare "\SYS" would be
    // written as the cluster path.
    if (!clusterSharePath.empty())
        edits.push_back({{"VRXClusterPath"}, clusterSharePath + "\\SYS"});
    return edits;
}

std::vector<configedit::XmlEdit> UpgradeSetupEdits(const UpgradeSetupFacts& facts)
{
    std::vector<configedit::XmlEdit> edits{{{"GUID"}, facts.productGuid}};
    const auto add = [&edits](const std::vector<configedit::XmlEdit>& more) {
        edits.insert(edits.end(), more.begin(), more.end());
    };
    add(configedit::UpgradeVersionEdits(facts.installedVersion, facts.packageVersion));
    add(configedit::DataBaseVersionEdits(kUpgradeDatabaseVersion));
    add(configedit::UpgradeInfoPathEdits(configedit::PostgreSqlFolder(facts.installRoot, true), facts.dataPath));
    add(UpgradeSetupPathEdits(UpgradeSetupVrxPath(facts), facts.clusterSharePath));
    return edits;
}

// --- error texts ------------------------------------------------------------------------------------------

namespace {
const char* const kContactSupportKey = "QEND-InstallPackage.59e8ee8709104aa7b2da63b5756bb9bf.msg";
const char* const kPluginFailedKey = "QEND-ControlClient.2fd76a45593a4f338974b63f54f87fe0.msg";
} // namespace

UpgradeErrorText UpgradeErrorTextOf(int errorCode)
{
    // Success has no case here, so code 0 would get the generic failure text: callers have to rule
    // it out first.
    switch (errorCode) {
    case kUpgradeBadConfiguration: return {{"RrrorCodeONE"}};
    case kUpgradeDatabaseOperation: return {{"RrrorCodeTWO"}};
    case kUpgradeDatabaseConnection: return {{"RrrorCodeTHREE"}};
    case kUpgradeVersionUnsupported: return {{"RrrorCodeFOUR"}};
    case kUpgradeVersionCheck: return {{"XYoHZAcQFtGYSWOoNk"}};
    case kUpgradeVersionUpgradeFailed: return {{"RrrorCodeFIFVE"}};
    case kUpgradeDiskFull: return {{"RrrorCodeSeven"}};
    case kUpgradeIncrementTooLarge: return {{"QEND-ControlClient.400c63042cdf46579446aff045f90bd4.msg"}};
    case kUpgradeHotSpareNotConfigured:
        return {{"QEND-InstallPackage.5463ae79de1e401aa7c6f21d3141a394.msg", kContactSupportKey}};
    case kUpgradeVersionMismatch: return {{"QEND-InstallPackage.dd50be69d12c460a91fb82487823a0a3.msg"}};
    case kUpgradeMainServerFirst: return {{"QEND-InstallPackage.ff3b906dcc684c179e2f12f4ab7a4ac7.msg"}};
    default: return {{kPluginFailedKey, kContactSupportKey}, true};
    }
}

std::wstring FillPlaceholder(const std::wstring& text, const std::wstring& value, const std::wstring& placeholder)
{
    // Only the first match is replaced and the inserted value is not searched again: "Plug-in %s
    // failed" with the name "a%sb" gives "Plug-in a%sb failed".
    const size_t at = text.find(placeholder);
    if (at == std::wstring::npos)
        return text;
    return text.substr(0, at) + value + text.substr(at + placeholder.size());
}

std::wstring UpgradeErrorMessage(int errorCode, const std::wstring& pluginName, const TextLookup& text)
{
    const UpgradeErrorText error = UpgradeErrorTextOf(errorCode);
    std::wstring message;
    for (size_t i = 0; i < error.keys.size(); ++i) {
        std::wstring part = text(error.keys[i]);
        // Only the first text can carry the name; the support text that follows is appended
        // unchanged.
        if (i == 0 && error.namesPlugin)
            part = FillPlaceholder(part, pluginName);
        message += (i == 0 ? L"" : L" ") + part;
    }
    return message;
}

// --- progress -----------------------------------------------------------------------------------------------

int ImplicitUpgradeProgress(const DBUpgradeToolResult& result)
{
    // In 64 bits: two large values from a damaged file must not overflow.
    const long long sum = static_cast<long long>(result.ConfigUpgradeProgress) + result.RecordUpgradeProgress;
    // 100 and 51 give 151 / 2 = 75. The mean lies between the two int values, so the cast back
    // cannot lose anything.
    return static_cast<int>(sum / 2);
}

bool IsProgressInRange(int progress)
{
    return progress >= 0 && progress <= 100;
}

int ShownProgress(int progress)
{
    // kImplicitUpgradeFinished (101) is therefore shown as 100.
    return progress < 0 ? 0 : (progress > 100 ? 100 : progress);
}

std::wstring UpgradeStatusText(const DBUpgradeToolResult& result, const std::wstring& pluginName,
                               const TextLookup& text)
{
    // Exactly 100 switches the line to the records phase: 100 and 30 show the records text with
    // 30%, while 99 and 30 still show the configuration text with 99%.
    const bool records = result.ConfigUpgradeProgress == 100;
    const int progress = ShownProgress(records ? result.RecordUpgradeProgress : result.ConfigUpgradeProgress);
    return text(records ? kUpgradingRecordsKey : kUpgradingConfigurationKey) + L"(" + text(kUpgradeProcessKey) +
           std::to_wstring(progress) + L"%, " + FillPlaceholder(text(kUpgradingPluginKey), pluginName) + L")";
}

std::wstring ImplicitUpgradeStatusText(int progress, const TextLookup& text)
{
    return text(kSilentUpgradeKey) + L"(" + std::to_wstring(ShownProgress(progress)) + L"%)";
}

} // namespace SetUp
