// The ADS package's own steps (CADSComponent, product type 2): the database, the ADS server and the
// agent, their plans (AdsPackagePlans.h) run with the facts gathered here.
#include <windows.h>

#include <algorithm>

#include "AdsPackagePlans.h"
#include "components/ComponentSteps.h"
#include "components/dbupgrade/DbUpgradeFiles.h"
#include "components/dbupgrade/DbUpgradePlans.h"
#include "ExitCodes.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "components/Component.h"
#include "run/InstallFolders.h"
#include "run/UserPrompt.h"

namespace SetUp {

namespace {
AdsFacts GatherAdsFacts(const Run& run)
{
    AdsFacts ads;
    ads.nodeType = ReadXmlElementText(AdsAgentDetailFile(run.step), {"ADSNodeType"});
    ads.dbDataPath = run.records->DatabaseDataPath();
    ads.languageId = GetUserDefaultLangID();
    return ads;
}

// The step's failure: its message (a log line in an unattended run), then the whole operation ends with
// the code (RunReport::EndRun): the step returns, no other unit starts and no later stage runs. The
// platform's services stay stopped; the tool's folder keeps its files for the next attempt.
void EndRun(const CComponentImp& step, const std::string& logLine, const std::wstring& message, int exitCode)
{
    LOG("%s", logLine.c_str());
    TellUser(CString(message));
    RunOf(step).report->EndRun(step.InstallingUnit(), exitCode, logLine);
}

// What the tool's result file says of its advance; compared between changes of the file.
std::string ProgressOf(const std::string& resultFile, int& costMinutes)
{
    DBUpgradeToolResult result;
    if (ReadUpgradeResultFile(resultFile, result) != ResultFileState::kRead)
        return std::string();
    costMinutes = std::max(costMinutes, std::min(result.CostTime, kCostTimeCapMinutes));
    return std::to_string(result.UpgradeStep) + "/" + std::to_string(result.ConfigUpgradeProgress) + "/" +
           std::to_string(result.RecordUpgradeProgress) + "/" + result.PluginName;
}

enum class ToolRun { kEnded, kNotStarted, kStalled };

// Runs the tool's cmd line, hidden, and waits for it to end. The wait is bounded by its progress: every
// change of its result file that shows an advance starts the stall bound (the run's adsUpgradeStallMs)
// again, and the bound is never shorter than the tool's own estimate. At the bound the tool is left running.
ToolRun RunUpgradeTool(const Base::CCmdLine& line, const std::string& toolFolder, const std::string& resultFile,
                       unsigned long stallMs)
{
    LOG("run the database upgrade tool: cmd %s", line.Str().c_str());
    void* started = nullptr;
    const Base::ChildResult start = Base::StartHiddenCmd(line.Str(), &started);
    if (!start.started) {
        LOG("the database upgrade tool could not be started (error %lu)", start.error);
        return ToolRun::kNotStarted;
    }
    const HANDLE process = static_cast<HANDLE>(started);

    HANDLE change = FindFirstChangeNotificationW(Base::StringToWString(toolFolder).c_str(), FALSE,
                                                 FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE |
                                                     FILE_NOTIFY_CHANGE_FILE_NAME);
    const ULONGLONG begun = GetTickCount64();
    ULONGLONG advanced = begun;
    int costMinutes = 0;
    std::string progress = ProgressOf(resultFile, costMinutes);
    ToolRun outcome = ToolRun::kStalled;
    for (;;) {
        const ULONGLONG deadline =
            std::max(advanced + stallMs, begun + static_cast<ULONGLONG>(costMinutes) * 60 * 1000);
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            break;
        HANDLE handles[] = {process, change};
        const DWORD count = change != INVALID_HANDLE_VALUE ? 2 : 1;
        const DWORD waited = WaitForMultipleObjects(count, handles, FALSE, static_cast<DWORD>(deadline - now));
        if (waited == WAIT_OBJECT_0) {
            outcome = ToolRun::kEnded;
            break;
        }
        if (waited == WAIT_FAILED && count == 2) {
            // Without the folder's notification the tool is still waited for, up to the stall bound.
            FindCloseChangeNotification(change);
            change = INVALID_HANDLE_VALUE;
            continue;
        }
        if (waited == WAIT_FAILED)
            break;
        if (waited != WAIT_OBJECT_0 + 1)
            continue; // the deadline is checked again
        const std::string seen = ProgressOf(resultFile, costMinutes);
        if (!seen.empty() && seen != progress) {
            progress = seen;
            advanced = GetTickCount64();
        }
        if (!FindNextChangeNotification(change)) {
            FindCloseChangeNotification(change);
            change = INVALID_HANDLE_VALUE;
        }
    }
    if (change != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(change);
    CloseHandle(process);
    return outcome;
}
} // namespace

void CADSComponent::DatabaseInstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CADSComponent::DatabaseInstalling", AdsDatabaseInstallingPlan(facts, GatherAdsFacts(RunOf(*this))));
}

void CADSComponent::DatabaseInstalled()
{
    const StepFacts facts = FactsOf(*this);
    const AdsFacts ads = GatherAdsFacts(RunOf(*this));
    // A database cluster already in the chosen data path is the user's: the plan's first action refuses
    // it, and the run reports it as the database initialisation reports an old cluster, keeping the
    // folder through a roll-back.
    const bool refused = facts.Fresh() && AdsDataPathRefused(facts, ads.dbDataPath);
    const bool oldCluster = facts.Fresh() && !ads.dbDataPath.empty() && !refused &&
                            Base::CFileUtils::IsFileExist(ClusterMarker(ads.dbDataPath));
    const Run& run = RunOf(*this);
    if (oldCluster)
        run.report->KeepDatabaseData();
    RunPlan("SetUp::CADSComponent::DatabaseInstalled", AdsDatabaseInstalledPlan(facts, ads));
    if (refused) {
        // Refused as the folder pages refuse a path; the plan's refusal stopped the component.
        LOG("the database data path [%s] lies in the database's program folder, which an upgrade unpacks over: "
            "refused, the database is not installed",
            ads.dbDataPath.c_str());
        TellUser(CString(run.texts->Text("illegalpathtip")));
        return;
    }
    if (!oldCluster)
        return;
    LOG("there is an old database cluster in the database path [%s]: it is kept, the database is not installed",
        ads.dbDataPath.c_str());
    run.report->DatabaseInitFailing(InstallingUnit());
    TellUser(CString(run.texts->Text("QEND-ControlClient.b70ba7da269c4d188fb89ad99c0e4152.msg")));
    run.report->DatabaseInitFailed(InstallingUnit());
}

void CADSComponent::ADSInstalling()
{
    RunPlan("SetUp::CADSComponent::ADSInstalling", AdsServerInstallingPlan(FactsOf(*this)));
}

void CADSComponent::ADSInstalled()
{
    const StepFacts facts = FactsOf(*this);
    AdsFacts ads = GatherAdsFacts(RunOf(*this));
    if (!facts.repair)
        ads.storageDataPath = RunOf(*this).records->DataPath();
    RunPlan("SetUp::CADSComponent::ADSInstalled", AdsServerInstalledPlan(facts, ads));
}

void CADSComponent::WatchDogInstalling()
{
    RunPlan("SetUp::CADSComponent::WatchDogInstalling", AdsAgentInstallingPlan(FactsOf(*this)));
}

void CADSComponent::WatchDogInstalled()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CADSComponent::WatchDogInstalled", AdsAgentInstalledPlan(facts, GatherAdsFacts(RunOf(*this))));
}

void CADSComponent::DBUpgradeInstalled()
{
    const StepFacts facts = FactsOf(*this);
    const Run& run = RunOf(*this);
    const RunTexts* texts = run.texts;
    const auto UiText = [texts](const std::string& key) { return texts->Text(key); };
    const AdsFacts ads = GatherAdsFacts(run);
    const std::string resultFile = DbUpgradeToolFile(facts.root, kUpgradeResultFile);
    AdsUpgradeFacts upgrade;
    upgrade.serverType = ReadXmlElementText(AdsAgentDetailFile(facts), {"ServerType"});
    upgrade.serversFolderPresent = Base::CFileUtils::IsFileExist(facts.root + "\\VRX Servers");
    upgrade.databaseServicePresent = run.services->Exists("PostgreSQL");
    upgrade.packageVersion = run.packageVersion;
    upgrade.setupBackupPresent = Base::CFileUtils::IsFileExist(DbUpgradeToolFile(facts.root, kUpgradeSetupBackupFile));
    // What an earlier attempt left is read before anything else: it decides this attempt's input.
    DBUpgradeToolResult previous;
    const ResultFileState previousState = ReadUpgradeResultFile(resultFile, previous);
    upgrade.previousErrorCode = previousState == ResultFileState::kMissing ? kUpgradeOk
                                : previousState == ResultFileState::kRead ? previous.ErrorCode
                                                                          : -1;
    const char* const step = "SetUp::CADSComponent::DBUpgradeInstalled";

    if (AdsUpgradeRuns(facts, upgrade)) {
        LOG("database upgrade from %s to %s (previous error code %d)", facts.installedVersion.c_str(),
            upgrade.packageVersion.c_str(), upgrade.previousErrorCode);
        if (!RunPlan(step, AdsUpgradeStopPlan(facts, upgrade)).Ok())
            return EndRun(
                *this,
                "the database upgrade could not be prepared (the earlier attempt's setup not put back, or the "
                "servers not stopped): the tool does not run",
                UiText("szUpgradefailed"), kExitDatabaseUpgradeFailed);
        if (AdsUpgradeStartsDatabase(upgrade)) {
            CComponent database(kComponentDbUpgradeTool, facts.root, m_run);
            database.SetInstallingUnit(InstallingUnit());
            if (!database.EnsureDBServiceRunning())
                return EndRun(*this, "Failed to start the database service.", UiText("STARTDATAUPGRA"),
                              kExitDatabaseUpgradeFailed);
        }
        const Plan setup = AdsUpgradeSetupPlan(facts, ads, upgrade);
        const StepResult prepared = RunPlan(step, setup);
        if (!prepared.Ok()) {
            for (size_t i = 0; i < prepared.actions.size(); ++i)
                if (prepared.actions[i].outcome == ActionResult::kFailed && IsAdsSetupFileAction(setup.Actions()[i]))
                    return EndRun(*this, "the upgrade tool's setup file is missing or damaged: the tool does not run",
                                  UiText("szUpgradefailed"), kExitDatabaseUpgradeFailed);
            return EndRun(*this, "the database upgrade could not be prepared: the tool does not run",
                          UiText("szUpgradefailed"), kExitDatabaseUpgradeFailed);
        }
        const std::string toolFolder = DbUpgradeToolFolder(facts.root);
        if (!Base::CFileUtils::IsFileExist(DbUpgradeToolFile(facts.root, kDbUpgradeToolExe)))
            return EndRun(*this, "the database upgrade tool is missing", UiText("szUpgradefailed"),
                          kExitDatabaseUpgradeFailed);
        const Base::CCmdLine line = AdsUpgradeToolLine(facts);
        const unsigned long stallMs = RunOf(*this).bounds.adsUpgradeStallMs;
        const ToolRun run =
            line.IsValid() ? RunUpgradeTool(line, toolFolder, resultFile, stallMs) : ToolRun::kNotStarted;
        if (run == ToolRun::kStalled)
            return EndRun(
                *this,
                "the database upgrade tool made no progress within its bound: left running, the installation stops",
                UiText("szUpgradefailed"), kExitDatabaseUpgradeTimeout);

        DBUpgradeToolResult result;
        if (run == ToolRun::kNotStarted || ReadUpgradeResultFile(resultFile, result) == ResultFileState::kMissing)
            return EndRun(*this, "Failed to upgrade the database: no result file", UiText("szUpgradefailed"),
                          kExitDatabaseUpgradeFailed);
        LOG("database upgrade tool error code: %d", result.ErrorCode);
        if (result.ErrorCode != kUpgradeOk) {
            // This attempt's input, for the next one.
            CmdCopyFile(DbUpgradeToolFile(facts.root, kUpgradeSetupFile),
                        DbUpgradeToolFile(facts.root, kUpgradeSetupBackupFile));
            return EndRun(*this, "Failed to upgrade the database. error code " + std::to_string(result.ErrorCode),
                          UiText(AdsUpgradeErrorKey(result.ErrorCode)), kExitDatabaseUpgradeFailed);
        }
        std::string roles;
        std::string users;
        GetRoleAndUserNames(resultFile, roles, users);
        const std::wstring summary = AdsUpgradeSummary(Utf8ToWide(roles.c_str()), Utf8ToWide(users.c_str()), UiText);
        if (!summary.empty())
            TellUser(CString(summary));
    }
    RunPlan(step, AdsUpgradeCleanupPlan(facts, ads, Base::CFileUtils::IsFileExist(AdsDataTemplateFolder(facts))));
}

} // namespace SetUp
