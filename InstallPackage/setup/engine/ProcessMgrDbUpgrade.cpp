// The engine's database-upgrade check and its implicit upgrade: the upgrade tool run once to learn what
// the database needs, and the tool run in the background with its progress reported. The tool's files
// and the decisions are those of components/DbUpgradeFiles.h and DbUpgradePlans.h.
#include <windows.h>

#include <tinyxml2.h>

#include <algorithm>
#include <thread>

#include "components/Component.h"
#include "plan/ConfigEdits.h"
#include "ExitCodes.h"
#include "ProcessMgr.h"
#include "RunGather.h"
#include "run/UserPrompt.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "components/dbupgrade/DbUpgradeFiles.h"
#include "components/dbupgrade/DbUpgradePlans.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/RegeditInfo.h"

namespace SetUp {

namespace {

constexpr int kToolArchiveResource = 281;
const char* const kToolArchive = "DBUpgradeTool.7z";
const char* const kDatabaseNotStarted = "Start database service failed before running dbupgradetool.exe.";

std::wstring UiText(const std::string& key)
{
    return CCharacterMgr::GetInstance()->GetString(key);
}

// The upgrade cannot go on: its operation ends with the code (never 0: the database was not upgraded),
// which the caller tells. The tool, when it runs, is left running.
int EndImplicitUpgrade(OperationRun& operation, int exitCode, const char* why)
{
    LOG("the implicit database upgrade ends the run: %s (exit code %d)", why, exitCode);
    operation.Outcome().Stop(StopReason::kEndedByStage, exitCode);
    return exitCode;
}

// The refusal marker that the agent leaves where the tool must not run.
std::string RefusalMarker(const std::string& root)
{
    return root + "\\VRX Servers\\TuvoAgent\\META_INFO\\TuvoAgent\\runtime_script\\Processes\\DBUpgradeTool.poc.config";
}

bool SetupLoads(const std::string& root)
{
    tinyxml2::XMLDocument setup;
    return configedit::LoadXmlFile(DbUpgradeToolFile(root, kUpgradeSetupFile), setup);
}

} // namespace

int CProcessMgr::CheckDbUpgradeType(CString* message, OperationRun* operation)
{
    if (m_strInstallPath.empty())
        m_strInstallPath = GetInstallPath();
    if (m_strInstallPath.empty())
        m_strInstallPath = Base::CStringToString(CInstallState::GetInstance()->GetInstallPath());
    const std::string root = m_strInstallPath;
    const std::string toolFolder = DbUpgradeToolFolder(root);
    const std::string tool = DbUpgradeToolFile(root, kDbUpgradeToolExe);
    DbUpgradeCheckFacts facts;
    m_nDbUpgradeCheckCode = kExitSuccess;
    // Every refusal below names its message and the exit code it calls for.
    const auto refuseWith = [this, message](const char* key, int exitCode) {
        if (message)
            *message = CString(UiText(key));
        m_nDbUpgradeCheckCode = exitCode;
        LOG("the database-upgrade check refuses (exit code %d): %s", exitCode, key);
        return -1;
    };
    const auto refuse = [&facts, &refuseWith]() {
        const std::string key = DbUpgradeCheckRefusal(facts);
        if (key.empty())
            return false;
        refuseWith(key.c_str(), DbUpgradeCheckRefusalCode(facts));
        return true;
    };

    facts.refusalMarker = Base::CFileUtils::IsFileExist(RefusalMarker(root));
    // A tool that runs may be converting the database: it is never ended, the check waits for another day.
    facts.toolRunning = !facts.refusalMarker && IsProcessRunning(kDbUpgradeToolExe, toolFolder);
    if (facts.toolRunning)
        LOG("%s is running: it is not ended, the check does not run it again", tool.c_str());
    if (refuse())
        return -1;

    const std::string archive = Base::CFileUtils::GetTempDir() + kToolArchive;
    if (!Base::CFileUtils::liberateFileToTempDir(kToolArchive, kToolArchiveResource, "ZIP"))
        LOG("%s could not be written", archive.c_str());
    Base::CFileUtils::liberate7zaExe();

    // The upgrade's check stage reads its operation's run; a check before the upgrade begins has none.
    CComponent component(kComponentDbUpgradeTool, root,
                         operation ? RunOfOperation(*operation, root) : std::make_shared<const Run>(GatherRun(root)));
    facts.databaseRuns = component.EnsureDBServiceRunning();
    if (!facts.databaseRuns)
        LOG("%s", kDatabaseNotStarted);
    if (refuse())
        return -1;

    if (!Base::CFileUtils::unrarFile(toolFolder, archive))
        LOG("%s did not unpack into %s", archive.c_str(), toolFolder.c_str());
    facts.setupWritten = component.SetDBUpgradeSetupXML();
    facts.toolPresent = Base::CFileUtils::IsFileExist(tool);
    if (!facts.toolPresent)
        LOG("%s is not exist.", tool.c_str());
    if (refuse())
        return -1;

    // The result read below must be this run's.
    if (!component.RemoveStaleUpgradeResult())
        return refuseWith("szUpgradefailed", kExitDatabaseUpgradeFailed);
    // Started and watched like the upgrade itself: a tool that may be converting is never ended, only no
    // longer waited for once its progress has stopped.
    const CComponent::ToolStart start = component.AsyncDBUpgradeToolExec();
    if (start == CComponent::ToolStart::kAlreadyRunning)
        return refuseWith("DbUpgradeToolRunningTip", kExitAnotherInstall);
    if (start != CComponent::ToolStart::kStarted)
        return refuseWith("szUpgradefailed", kExitDatabaseUpgradeFailed);
    const CComponent::ToolWatchEnd watched = component.WatchDBUpgradeTool(0, nullptr);
    if (watched == CComponent::ToolWatchEnd::kBoundReached)
        return refuseWith("DbUpgradeToolNoProgressTip", kExitDatabaseUpgradeTimeout);
    if (watched != CComponent::ToolWatchEnd::kEnded)
        return refuseWith("szUpgradefailed", kExitDatabaseUpgradeFailed);
    LOG("execute DBUpgradeTool.exe end");
    DBUpgradeToolResult result;
    if (ReadUpgradeResultFile(DbUpgradeToolFile(root, kUpgradeResultFile), result) == ResultFileState::kMissing) {
        LOG("the upgrade tool left no result file");
        return refuseWith("szUpgradefailed", kExitDatabaseUpgradeFailed);
    }
    if (result.ErrorCode != kUpgradeOk) {
        CString text;
        component.GetDBUpgradeErrorMessage(result, text);
        if (message)
            *message = text;
        m_nDbUpgradeCheckCode = kExitDatabaseUpgradeFailed;
        LOG("the database-upgrade check found error code %d", result.ErrorCode);
        return -1;
    }
    const int type = DbUpgradeTypeOf(result);
    if (type == -1) {
        m_nDbUpgradeCheckCode = kExitDatabaseUpgradeFailed;
        LOG("the upgrade tool found no upgrade type (UpgradeStep %d)", result.UpgradeStep);
        return -1;
    }
    SetImplicitUpgrade(type == 2);
    LOG("database upgrade type %d", type);
    return type;
}

bool CProcessMgr::HoldsDbUpgradeTool()
{
    const std::vector<int> installed = GetInstalledComponents();
    return std::find(installed.begin(), installed.end(), kComponentDbUpgradeTool) != installed.end();
}

void CProcessMgr::StartCheckDbUpgradeType()
{
    std::thread check([this] { CheckDbUpgradeTypeThreadProc(); });
    if (check.joinable())
        check.detach();
}

void CProcessMgr::CheckDbUpgradeTypeThreadProc()
{
    CString message;
    // The page's check, before the upgrade begins: no operation yet.
    const int type = CheckDbUpgradeType(&message, nullptr);
    if (m_fpDbUpgradeTypeResult)
        m_fpDbUpgradeTypeResult(type, message);
}

void CProcessMgr::DBUpgradeImplicit(bool wait)
{
    if (wait != IsWait())
        LOG("DBUpgradeImplicit asked with wait %d; the run's unattended flag (%d) decides its messages", wait ? 1 : 0,
            IsWait() ? 1 : 0);
    std::thread upgrade([this] { DBUpgradeImplicitThreadProc(); });
    upgrade.detach();
}

void CProcessMgr::DBUpgradeImplicitThreadProc()
{
    const std::shared_ptr<OperationRun> operation = BeginOperation("implicit database upgrade", IsWait());
    DBUpgradeImplicit(*operation);
    operation->Outcome().Finish();
    if (m_fpImplicitUpgradeFinished)
        m_fpImplicitUpgradeFinished();
}

int CProcessMgr::DBUpgradeImplicit(OperationRun& operation)
{
    const int exitCode = ImplicitUpgradeRun(operation, true);
    if (exitCode == kExitSuccess)
        m_fpProcessImplicitValue(kImplicitUpgradeFinished);
    return exitCode;
}

int CProcessMgr::SlientImplicitUpgrade()
{
    const std::shared_ptr<OperationRun> operation = BeginOperation("silent database upgrade", true);
    const int exitCode = SlientImplicitUpgrade(*operation);
    operation->Outcome().Finish();
    return exitCode;
}

int CProcessMgr::SlientImplicitUpgrade(OperationRun& operation)
{
    return ImplicitUpgradeRun(operation, false);
}

int CProcessMgr::ImplicitUpgradeRun(OperationRun& operation, bool reported)
{
    if (m_strInstallPath.empty())
        m_strInstallPath = GetInstallPath();
    const std::string root = m_strInstallPath;
    CComponent component(kComponentDbUpgradeTool, root, RunOfOperation(operation, root));
    // The messages: a box with a user (a log line without one); the silent run only logs.
    const auto tell = [reported](const CString& text) {
        if (reported)
            TellUser(text);
    };
    // Checked before the tool starts: a run that cannot report the tool's progress never starts it.
    if (reported && !m_fpProcessImplicitValue) {
        LOG("m_fpProcessImplicitValue is null.");
        return EndImplicitUpgrade(operation, kExitDatabaseUpgradeFailed,
                                  "nobody follows the implicit upgrade's progress");
    }
    // A tool that runs may be converting: its files are not touched and no second one starts.
    if (component.IsDBUpgradeToolRunning()) {
        tell(CString(UiText("DbUpgradeToolRunningTip")));
        return EndImplicitUpgrade(operation, kExitAnotherInstall,
                                  "the database upgrade tool of an earlier run is still running");
    }
    if (!component.EnsureDBServiceRunning()) {
        LOG("%s", kDatabaseNotStarted);
        tell(CString(UiText("STARTDATAUPGRA")));
        return EndImplicitUpgrade(operation, kExitDatabaseUpgradeFailed, "the database service does not run");
    }
    if (!SetupLoads(root)) {
        LOG("%s is missing or damaged: the tool does not run on it", kUpgradeSetupFile);
        tell(CString(UiText("szUpgradefailed")));
        return EndImplicitUpgrade(operation, kExitDatabaseUpgradeFailed,
                                  "the upgrade tool's setup file is missing or damaged");
    }
    // The check's result gives the estimate; then it goes, so that only this run's result is read.
    DBUpgradeToolResult estimate;
    ReadUpgradeResultFile(DbUpgradeToolFile(root, kUpgradeResultFile), estimate);
    if (!component.RemoveStaleUpgradeResult()) {
        tell(CString(UiText("szUpgradefailed")));
        return EndImplicitUpgrade(operation, kExitDatabaseUpgradeFailed, "an earlier result file could not be removed");
    }
    if (component.AsyncDBUpgradeToolExec() == CComponent::ToolStart::kAlreadyRunning) {
        tell(CString(UiText("DbUpgradeToolRunningTip")));
        return EndImplicitUpgrade(operation, kExitAnotherInstall,
                                  "the database upgrade tool of another run is running");
    }

    bool outOfRangeLogged = false;
    const auto onPoll = [this, &outOfRangeLogged](const DBUpgradeToolResult& record) {
        const int progress = ImplicitUpgradeProgress(record);
        // Beyond 100 would tell the page that the upgrade has ended while the tool still converts.
        if (!IsProgressInRange(progress)) {
            if (!outOfRangeLogged)
                LOG("Implicit upgrade process error; progress %d is not reported", progress);
            outOfRangeLogged = true;
            return;
        }
        m_fpProcessImplicitValue(progress);
        setProcessText(ImplicitUpgradeStatusText(progress, UiText));
    };
    const CComponent::ToolWatchEnd watched = reported ? component.WatchDBUpgradeTool(estimate.CostTime, onPoll)
                                                      : component.WatchDBUpgradeTool(estimate.CostTime, nullptr);
    if (watched == CComponent::ToolWatchEnd::kBoundReached) {
        tell(CString(UiText("DbUpgradeToolNoProgressTip")));
        return EndImplicitUpgrade(operation, kExitDatabaseUpgradeTimeout,
                                  "the upgrade tool made no progress within its bound");
    }
    if (watched == CComponent::ToolWatchEnd::kNeverStarted) {
        tell(CString(UiText("szUpgradefailed")));
        return EndImplicitUpgrade(operation, kExitDatabaseUpgradeFailed, "the upgrade tool did not start");
    }
    DBUpgradeToolResult result;
    if (!component.GetDBUpgradeToolResult(result))
        return EndImplicitUpgrade(operation, kExitDatabaseUpgradeFailed, "the upgrade tool left no result file");
    CString message;
    if (component.GetDBUpgradeErrorMessage(result, message)) {
        LOG(reported ? "the implicit database upgrade failed: %s" : "the silent database upgrade failed: %s",
            Base::CStringToString(message).c_str());
        tell(message);
        return EndImplicitUpgrade(operation, kExitDatabaseUpgradeFailed, "the upgrade tool reported an error");
    }
    return kExitSuccess;
}

bool CProcessMgr::IsInstalledRozVersion()
{
    CRegeditInfo registry;
    const std::string product = registry.GetOwnInstallLocation() + "\\VRX Servers\\Product.xml";
    return CConfigXmlHandler::IsROZVersion(product) && !CConfigXmlHandler::GetInstance()->GetROZFlag();
}

} // namespace SetUp
