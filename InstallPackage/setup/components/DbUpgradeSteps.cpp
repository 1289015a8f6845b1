// The database-upgrade tool's files as the component object reads and writes them (DbUpgradeFiles.h
// decides the values, texts and record; here are the run's facts, the files and the user).
#include <windows.h>

#include "DbUpgradeFiles.h"

#include "ComponentSteps.h"
#include "ExitCodes.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "config/CharacterMgr.h"
#include "config/ConfigXmlHandler.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "engine/Component.h"
#include "engine/ConfigEdits.h"

namespace SetUp {

namespace {

// Also handed to UpgradeErrorMessage as a function, so the rules that choose an error text need
// not know the string manager.
std::wstring UiText(const std::string& key)
{
    return CCharacterMgr::GetInstance()->GetString(key);
}

// Loads, applies, saves; false (nothing written) when the file is missing or not well-formed.
bool EditUpgradeFile(const std::string& file, const std::vector<configedit::XmlEdit>& edits)
{
    // Tested ahead of the edit only so that the log tells a missing file from an unreadable one;
    // callers get false for both.
    if (!Base::CFileUtils::IsFileExist(file)) {
        LOG("%s is not there: left missing", file.c_str());
        return false;
    }
    if (!configedit::EditXmlFile(file, edits)) {
        LOG("%s is not a readable setup file: left as it is", file.c_str());
        return false;
    }
    return true;
}

} // namespace

// Gathers the run's facts first and hands all edits over in one call, so a file that can't be
// edited yields false before any path is logged as written.
bool CComponent::SetDBUpgradeSetupXML()
{
    LOG("g_szInstalledVersion:%s,g_szInstallingVersion:%s", GetInstalledVersion().c_str(),
        m_strPackageVersion.c_str());
    // The same product type selects both the GUID and the data path, so the two describe one
    // product.
    const int productType = CConfigXmlHandler::GetInstance()->GetProductType();
    CRegeditInfo registry;
    UpgradeSetupFacts facts;
    facts.installRoot = m_strInstallRoot;
    facts.productGuid = registry.GetProductGUIDOf(productType);
    facts.installedVersion = GetInstalledVersion();
    facts.packageVersion = m_strPackageVersion;
    facts.dataPath = registry.GetDataInstallString(productType);
    facts.fullGuidPackage = CModeMgr::GetInstance()->IsFullGuidPackage();
    facts.clusterSharePath = registry.GetClusterSharePath();
    const std::string file = DbUpgradeToolFile(m_strInstallRoot, kUpgradeSetupFile);
    if (!EditUpgradeFile(file, UpgradeSetupEdits(facts)))
        return false;
    LOG("Write VRXPath :[%s]", UpgradeSetupVrxPath(facts).c_str());
    // An empty share path means there is no cluster path to report; a share of "S:\share" is
    // logged as "S:\share\SYS".
    if (!facts.clusterSharePath.empty())
        LOG("Write VRXClusterPath :[%s]", (facts.clusterSharePath + "\\SYS").c_str());
    return true;
}

// Unlike SetDBUpgradeSetupXML, the caller names the file and the VRX path; only the cluster share
// is still read from the registry.
bool CComponent::UpgradeSetup(const std::string& setupFile, const std::string& vrxPath)
{
    const std::string clusterSharePath = CRegeditInfo().GetClusterSharePath();
    if (!EditUpgradeFile(setupFile, UpgradeSetupPathEdits(vrxPath, clusterSharePath)))
        return false;
    LOG("Write VRXPath :[%s]", vrxPath.c_str());
    if (!clusterSharePath.empty())
        LOG("Write VRXClusterPath :[%s]", (clusterSharePath + "\\SYS").c_str());
    return true;
}

bool CComponent::SetUpgradeSetupValue(const std::string& file, const std::string& text, const std::string& element)
{
    // A list of one edit: the element and its new text.
    return EditUpgradeFile(file, {{{element}, text}});
}

DBUpgradeToolResult CComponent::GetDBUpgradeToolResult()
{
    const std::string file = DbUpgradeToolFile(m_strInstallRoot, kUpgradeResultFile);
    DBUpgradeToolResult result;
    // Only a missing file ends the installer here. Any other state returns the result as the
    // reader left it, so the caller still has to judge its error code, for which
    // GetDBUpgradeErrorMessage serves.
    if (ReadUpgradeResultFile(file, result) == ResultFileState::kMissing) {
        // The full-width colon of the line as the platform's support tools search for it (GBK A3 BA).
        LOG("Failed to upgrade the database. error code\xA3\xBAszUpgradefailed");
        // Shown before ExitProgram, since the user can't be told once the process has ended.
        ShowTipDlg(CString(UiText("szUpgradefailed")));
        Base::ExitProgram(kExitDatabaseUpgradeFailed);
    }
    return result;
}

// True means the upgrade failed, not that the call succeeded. The message is overwritten in both
// cases, so test the return value and not whether the text is empty.
bool CComponent::GetDBUpgradeErrorMessage(const DBUpgradeToolResult& result, CString& message)
{
    message = CString(UpgradeErrorMessage(result.ErrorCode, Utf8ToWide(result.PluginName.c_str()), UiText));
    return result.ErrorCode != kUpgradeOk;
}

std::string CComponent::GetUpgradeErrorCode(const std::string& file)
{
    return ReadUpgradeFileText(file, "ErrorCode");
}

// The slash steps down a level: the Version element inside UpgradeTo.
std::string CComponent::GetUpgradeToVersion(const std::string& file)
{
    return ReadUpgradeFileText(file, "UpgradeTo/Version");
}

std::string CComponent::GetUpgradeDstDataPath(const std::string& file)
{
    return ReadUpgradeFileText(file, "UpgradeInfo/DstDataPath");
}

} // namespace SetUp
