// The database-upgrade tool's files as the component object reads and writes them, and the upgrade
// step of component 1 (DBUpgradeTool). DbUpgradeFiles.h decides the values, texts and record,
// DbUpgradePlans.h the step's decisions and plans; here are the run's facts, the files, the tool's
// process and the user.
#include <windows.h>

#include <tinyxml2.h>

#include "DbUpgradeFiles.h"
#include "DbUpgradePlans.h"

#include "components/ComponentSteps.h"
#include "components/ComponentTable.h"
#include "ExitCodes.h"
#include "base/CommandLine.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/RegeditInfo.h"
#include "config/TargetExeController.h"
#include "components/Component.h"
#include "plan/ComponentCommands.h"
#include "plan/ConfigEdits.h"
#include "run/UserPrompt.h"

namespace SetUp {

namespace {

// The run's UI texts as the upgrade's messages look them up.
TextLookup TextsOf(const Run& run)
{
    const RunTexts* texts = run.texts;
    return [texts](const std::string& key) { return texts->Text(key); };
}

// The database upgrade cannot go on: the step ends the installation here with the code, through its
// operation (the stop reason "ended by a stage"): its unit stops, no other unit starts and no later
// stage runs; the caller (the page, the unattended run) ends with the code. What was stopped stays
// stopped, and nothing is restored over a database the tool may have half converted.
void EndUpgradeRun(const CComponent& step, int exitCode, const char* why)
{
    LOG("the database upgrade ends the installation: %s; the platform's services are stopped and stay "
        "stopped (exit code %d)",
        why, exitCode);
    RunOf(step).report->EndRun(step.InstallingUnit(), exitCode, why);
}

// The same end before the step stopped or changed anything: nothing was converted.
void EndUpgradeRunUntouched(const CComponent& step, int exitCode, const char* why)
{
    LOG("the database upgrade ends the installation: %s; nothing was converted (exit code %d)", why, exitCode);
    RunOf(step).report->EndRun(step.InstallingUnit(), exitCode, why);
}

// Loads, applies, saves; false (nothing written) when the file is missing or not well-formed.
bool EditUpgradeFile(const std::string& file, const std::vector<configedit::XmlEdit>& edits)
{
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

bool CComponent::SetDBUpgradeSetupXML()
{
    LOG("g_szInstalledVersion:%s,g_szInstallingVersion:%s", GetInstalledVersion().c_str(),
        m_strPackageVersion.c_str());
    const int productType = RunOf(*this).step.productType;
    CRegeditInfo registry;
    UpgradeSetupFacts facts;
    facts.installRoot = m_strInstallRoot;
    facts.productGuid = registry.GetProductGUIDOf(productType);
    facts.installedVersion = GetInstalledVersion();
    facts.packageVersion = m_strPackageVersion;
    facts.dataPath = registry.GetDataInstallString(productType);
    facts.fullGuidPackage = RunOf(*this).fullGuidPackage;
    facts.clusterSharePath = registry.GetClusterSharePath();
    const std::string file = DbUpgradeToolFile(m_strInstallRoot, kUpgradeSetupFile);
    if (!EditUpgradeFile(file, UpgradeSetupEdits(facts)))
        return false;
    LOG("Write VRXPath :[%s]", UpgradeSetupVrxPath(facts).c_str());
    if (!facts.clusterSharePath.empty())
        LOG("Write VRXClusterPath :[%s]", (facts.clusterSharePath + "\\SYS").c_str());
    return true;
}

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
    return EditUpgradeFile(file, {{{element}, text}});
}

bool CComponent::GetDBUpgradeToolResult(DBUpgradeToolResult& result)
{
    const std::string file = DbUpgradeToolFile(m_strInstallRoot, kUpgradeResultFile);
    result = DBUpgradeToolResult();
    if (ReadUpgradeResultFile(file, result) == ResultFileState::kMissing) {
        // The full-width colon of the line as the platform's support tools search for it (GBK A3 BA).
        LOG("Failed to upgrade the database. error code\xA3\xBAszUpgradefailed");
        ShowTipDlg(CString(RunOf(*this).texts->Text("szUpgradefailed")));
        EndUpgradeRun(*this, kExitDatabaseUpgradeFailed, "the upgrade tool left no result file");
        return false;
    }
    return true;
}

bool CComponent::GetDBUpgradeErrorMessage(const DBUpgradeToolResult& result, CString& message)
{
    message =
        CString(UpgradeErrorMessage(result.ErrorCode, Utf8ToWide(result.PluginName.c_str()), TextsOf(RunOf(*this))));
    return result.ErrorCode != kUpgradeOk;
}

std::string CComponent::GetUpgradeErrorCode(const std::string& file)
{
    return ReadUpgradeFileText(file, "ErrorCode");
}

std::string CComponent::GetUpgradeToVersion(const std::string& file)
{
    return ReadUpgradeFileText(file, "UpgradeTo/Version");
}

std::string CComponent::GetUpgradeDstDataPath(const std::string& file)
{
    return ReadUpgradeFileText(file, "UpgradeInfo/DstDataPath");
}

// --- the upgrade step ------------------------------------------------------------------------------------

namespace {

DbUpgradeFacts FindUpgrade(const Run& run, const std::string& packageVersion)
{
    const StepFacts& facts = run.step;
    DbUpgradeFacts upgrade;
    upgrade.upgradeRun = facts.upgrade || run.crossUpgrade;
    upgrade.runMode = run.runMode;
    upgrade.packageVersion = packageVersion;
    upgrade.dataPath = run.records->DatabaseDataPath();
    const std::string servers = facts.root + "\\VRX Servers";
    upgrade.serverFolderPresent = Base::CFileUtils::IsFileExist(servers);
    upgrade.databaseServicePresent = run.services->Exists("PostgreSQL");
    const std::string result = DbUpgradeToolFile(facts.root, kUpgradeResultFile);
    upgrade.resultPresent = Base::CFileUtils::IsFileExist(result);
    if (upgrade.resultPresent)
        upgrade.previousErrorCode = ReadUpgradeFileText(result, "ErrorCode");
    const std::string backup = DbUpgradeToolFile(facts.root, kUpgradeSetupBackupFile);
    upgrade.setupToVersion = ReadUpgradeFileText(DbUpgradeToolFile(facts.root, kUpgradeSetupFile), "UpgradeTo/Version");
    upgrade.setupBackupPresent = Base::CFileUtils::IsFileExist(backup);
    upgrade.backupToVersion = ReadUpgradeFileText(backup, "UpgradeTo/Version");
    const std::string varnet = VarnetScriptFolder(facts);
    upgrade.upgradeInstallerPresent = Base::CFileUtils::IsFileExist(varnet + "\\upgradeInstaller.bat");
    upgrade.deleteModulePresent = Base::CFileUtils::IsFileExist(varnet + "\\deleteModule.bat");
    for (int edition = 0; edition < 3; ++edition) {
        const std::string service = GetStreamProductName(run.brandType, run.brandName, edition);
        if (!service.empty())
            upgrade.streamServices.push_back(service);
    }
    upgrade.nestedAgentPresent = Base::CFileUtils::IsFileExist(servers + "\\TuvoAgent\\TuvoAgent\\TuvoAgent.exe");
    upgrade.flatAgentPresent = Base::CFileUtils::IsFileExist(servers + "\\TuvoAgent\\TuvoAgent.exe");
    upgrade.dataScriptStallMs = run.bounds.upgradeToolStallMs;
    upgrade.dataFolderEmpty = Base::CFileUtils::isFolderEmpty(
        CString(Base::StringToWString(configedit::PostgreSqlFolder(facts.root, false) + "\\data")));
    return upgrade;
}

// The status line's texts: the configuration or records phase and its progress, the plug-in's name.
void ShowToolProgress(const Run& run, const DBUpgradeToolResult& result)
{
    run.report->StatusText(UpgradeStatusText(result, Utf8ToWide(result.PluginName.c_str()), TextsOf(run)));
}

const char* const kStep = "SetUp::CComponent::DBUpgradeInstalled";

} // namespace

bool CComponent::IsVarnetDeleteModuleNeeded()
{
    return SetUp::IsVarnetDeleteModuleNeeded(RunOf(*this).step.productType, GetInstalledVersion());
}

void CComponent::StopAllServerServices()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::StopAllServerServices",
            StopAllServerServicesPlan(facts, FindUpgrade(RunOf(*this), m_strPackageVersion)));
}

bool CComponent::RemoveStaleUpgradeResult()
{
    const std::string result = DbUpgradeToolFile(m_strInstallRoot, kUpgradeResultFile);
    if (!Base::CFileUtils::IsFileExist(result))
        return true;
    if (DeleteFileW(Base::StringToWString(result).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) {
        LOG("removed the earlier result %s: only this run's tool writes the next one", result.c_str());
        return true;
    }
    LOG("the earlier result %s cannot be removed (error %lu)", result.c_str(), GetLastError());
    return false;
}

bool CComponent::IsDBUpgradeToolRunning()
{
    return !FindProcesses(ProcessImage::File(DbUpgradeToolFile(m_strInstallRoot, kDbUpgradeToolExe))).empty();
}

CComponent::ToolStart CComponent::AsyncDBUpgradeToolExec()
{
    // A tool that runs may be converting the database: a second one is never started beside it.
    if (IsDBUpgradeToolRunning()) {
        LOG("%s is running already: a second one is not started", DbUpgradeToolFile(m_strInstallRoot, kDbUpgradeToolExe).c_str());
        return ToolStart::kAlreadyRunning;
    }
    const Base::CCmdLine line = commands::ExecInDir(DbUpgradeToolFolder(m_strInstallRoot), kDbUpgradeToolExe);
    LOG("cmd %s", line.Str().c_str());
    if (!line.IsValid()) {
        LOG("the command line refuses [%s]: the tool is not started", line.Refused().c_str());
        return ToolStart::kNotStarted;
    }
    const Base::ChildResult started = Base::RunHiddenCmd(line.Str(), 0, false);
    if (!started.started) {
        LOG("the command interpreter did not start (error %lu)", started.error);
        return ToolStart::kNotStarted;
    }
    return ToolStart::kStarted;
}

CComponent::ToolWatchEnd CComponent::WatchDBUpgradeTool(int costTimeMinutes,
                                                       const std::function<void(const DBUpgradeToolResult&)>& onPoll)
{
    const std::string toolFolder = DbUpgradeToolFolder(m_strInstallRoot);
    const ProcessImage tool = ProcessImage::File(toolFolder + "\\" + kDbUpgradeToolExe);
    const std::string resultFile = DbUpgradeToolFile(m_strInstallRoot, kUpgradeResultFile);
    const RunBounds& bounds = RunOf(*this).bounds;
    const unsigned long appearanceMs = bounds.upgradeToolAppearanceMs;
    const unsigned long pollMs = bounds.upgradeToolPollMs;

    // The tool shows by its process or, when it ended before a look found it, by the result file it
    // wrote (the earlier one was removed before it started). A short pause between the looks. A result
    // file seen after a look that found no process is followed by one more look: the tool may have
    // started and written its first progress in between, and it is then still running.
    const unsigned long long appearanceEnd = GetTickCount64() + appearanceMs;
    std::vector<DWORD> ids = FindProcesses(tool);
    while (ids.empty() && GetTickCount64() < appearanceEnd) {
        if (Base::CFileUtils::IsFileExist(resultFile)) {
            ids = FindProcesses(tool);
            break;
        }
        Sleep(200);
        ids = FindProcesses(tool);
    }
    if (ids.empty() && !Base::CFileUtils::IsFileExist(resultFile)) {
        LOG("%s did not show within %lu ms", tool.Describe().c_str(), appearanceMs);
        return ToolWatchEnd::kNeverStarted;
    }

    DBUpgradeToolResult record;
    UpgradeToolWatch watch(bounds.upgradeToolStallMs, costTimeMinutes, GetTickCount64());
    while (!ids.empty()) {
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, ids.front());
        if (ReadUpgradeResultFile(resultFile, record) == ResultFileState::kRead)
            watch.Observe(record, GetTickCount64());
        if (onPoll)
            onPoll(record);
        if (watch.Expired(GetTickCount64())) {
            if (process)
                CloseHandle(process);
            LOG("%s made no progress within its bound (config %d %%, records %d %%): left running, no longer "
                "waited for",
                tool.Describe().c_str(), record.ConfigUpgradeProgress, record.RecordUpgradeProgress);
            return ToolWatchEnd::kBoundReached;
        }
        // The next poll, or earlier when the tool ends.
        if (process) {
            WaitForSingleObject(process, pollMs);
            CloseHandle(process);
        } else {
            Sleep(pollMs);
        }
        ids = FindProcesses(tool);
    }
    return ToolWatchEnd::kEnded;
}

bool CComponent::CheckUpgradeTime()
{
    const TextLookup UiText = TextsOf(RunOf(*this));
    const std::string result = DbUpgradeToolFile(m_strInstallRoot, kUpgradeResultFile);
    // The estimate is read from the file this run of the tool writes.
    RemoveStaleUpgradeResult();
    const StepResult estimated = RunPlan("SetUp::CComponent::CheckUpgradeTime",
                                         UpgradeEstimatePlan(FactsOf(*this), RunOf(*this).bounds.upgradeToolStallMs));
    if (estimated.LeftRunning()) {
        ShowTipDlg(CString(UiText("DbUpgradeToolNoProgressTip")));
        EndUpgradeRun(*this, kExitDatabaseUpgradeTimeout,
                      "the upgrade tool's estimate made no progress within its bound");
        return false;
    }
    if (!estimated.Ok()) {
        ShowTipDlg(CString(UiText("szUpgradefailed")));
        EndUpgradeRun(*this, kExitDatabaseUpgradeFailed, "the upgrade tool's estimate did not run to its end");
        return false;
    }
    const std::string largeData = ReadUpgradeFileText(result, "LargeDataVol");
    const std::string costTime = ReadUpgradeFileText(result, "CostTime");
    if (largeData != "1")
        return true;
    LOG("Upgrade time too long.");
    const int minutes = Base::StringToInt(costTime);
    const std::wstring question = FillPlaceholder(UiText("TheAmountOfRecordedDCgtUDqkc"), std::to_wstring(minutes), L"%d");
    if (!ConfirmWithUser(CString(question), true)) {
        EndUpgradeRun(*this, kExitDatabaseUpgradeDeclined, "the upgrade's duration question was declined");
        return false;
    }
    return true;
}

namespace {

// The first of the platform's services (ours: its program in the install root) that has not stopped, or of
// its programs that still runs; "" when the platform is down.
std::string StillRunning(const Run& run, const DbUpgradeFacts& upgrade)
{
    const StepFacts& facts = run.step;
    const RunServices* services = run.services;
    for (const std::string& service : PlatformServices(upgrade)) {
        std::string commandLine;
        if (!services->CommandLine(service, commandLine) || !ServiceBelongsToRoot(commandLine, facts.root))
            continue;
        if (services->NotStopped(service))
            return "the service " + service;
    }
    for (const std::string& program : PlatformPrograms(facts, upgrade))
        if (!FindProcesses(ProcessImage::File(program)).empty())
            return program;
    return std::string();
}

// A preparation that failed: nothing is converted. A data script left running at its bound is told as
// such (it was never ended); any other failure as the upgrade's failure.
void EndPreparationFailed(CComponent& step, const StepResult& prepared, bool platformStopped, const char* why)
{
    const bool leftRunning = prepared.LeftRunning();
    step.ShowTipDlg(CString(RunOf(step).texts->Text(leftRunning ? "DbUpgradeScriptNoProgressTip" : "szUpgradefailed")));
    const int exitCode = leftRunning ? kExitDatabaseUpgradeTimeout : kExitDatabaseUpgradeFailed;
    if (leftRunning)
        why = "a database script of the upgrade made no progress within its bound: left running";
    if (platformStopped)
        EndUpgradeRun(step, exitCode, why);
    else
        EndUpgradeRunUntouched(step, exitCode, why);
}

} // namespace

void CComponent::DBUpgradeInstalled()
{
    const StepFacts facts = FactsOf(*this);
    const Run& run = RunOf(*this);
    const TextLookup UiText = TextsOf(run);
    DbUpgradeFacts upgrade = FindUpgrade(RunOf(*this), m_strPackageVersion);
    if (!upgrade.upgradeRun) {
        RunPlan(kStep, DbUpgradeOutsideUpgradePlan(facts, upgrade));
        return;
    }
    // A tool that runs (an earlier run's, or the check's) may be converting: nothing here touches its
    // files, and no second one starts.
    if (IsDBUpgradeToolRunning()) {
        ShowTipDlg(CString(UiText("DbUpgradeToolRunningTip")));
        EndUpgradeRunUntouched(*this, kExitAnotherInstall,
                               "the database upgrade tool of an earlier run is still running");
        return;
    }
    const StepResult prepared = RunPlan(kStep, DbUpgradePreparePlan(facts, upgrade));
    if (!prepared.Ok())
        return EndPreparationFailed(*this, prepared, false, "the database upgrade's preparation failed");
    if (UpgradeToolRuns(upgrade)) {
        StopAllServerServices();
        if (run.report->AgentRunning())
            run.report->EndAgent();
        // The tool converts only a database nothing else writes to.
        const std::string running = StillRunning(run, upgrade);
        if (!running.empty()) {
            LOG("%s still runs after the platform was stopped: the database is not converted", running.c_str());
            ShowTipDlg(CString(UiText("szUpgradefailed")));
            EndUpgradeRunUntouched(*this, kExitDatabaseUpgradeFailed, "the platform did not stop");
            return;
        }
        if (RestartsDatabaseService(facts, upgrade) && !RunPlan(kStep, DatabaseServiceRestartPlan(facts)).Ok()) {
            ShowTipDlg(CString(UiText("STARTDATAUPGRA")));
            EndUpgradeRun(*this, kExitDatabaseUpgradeFailed, "the database service did not start");
            return;
        }
        const StepResult modulesDeleted = RunPlan(kStep, VarnetDeleteModulePlan(facts, upgrade));
        if (!modulesDeleted.Ok())
            return EndPreparationFailed(*this, modulesDeleted, true, "the Varnet script before the upgrade failed");

        const std::string tool = DbUpgradeToolFile(facts.root, kDbUpgradeToolExe);
        LOG("dbupgrade path: %s", tool.c_str());
        if (!Base::CFileUtils::IsFileExist(tool)) {
            ShowTipDlg(CString(UiText("QEND-ControlClient.f9bec52c68134c00ac1bff76dc367957.msg")));
            EndUpgradeRun(*this, kExitDatabaseUpgradeFailed, "the database upgrading tool does not exist");
            return;
        }
        // The tool reads its setup as it finds it: one that is missing or half written is no setup.
        tinyxml2::XMLDocument setup;
        if (!configedit::LoadXmlFile(DbUpgradeToolFile(facts.root, kUpgradeSetupFile), setup)) {
            LOG("%s is missing or damaged: the tool does not run on it", kUpgradeSetupFile);
            ShowTipDlg(CString(UiText("szUpgradefailed")));
            EndUpgradeRun(*this, kExitDatabaseUpgradeFailed, "the upgrade tool's setup file is missing or damaged");
            return;
        }
        DBUpgradeToolResult found;
        if (!GetDBUpgradeToolResult(found))
            return;
        if (found.UpgradeStep == 1 && !CheckUpgradeTime())
            return;
        DBUpgradeToolResult estimate;
        if (!GetDBUpgradeToolResult(estimate))
            return;

        if (!RemoveStaleUpgradeResult()) {
            ShowTipDlg(CString(UiText("szUpgradefailed")));
            EndUpgradeRun(*this, kExitDatabaseUpgradeFailed, "an earlier result file could not be removed");
            return;
        }
        // Started as an action of the unit: a unit that stopped before starts no tool.
        ToolStart start = ToolStart::kNotStarted;
        const StepResult started = RunPlan(kStep, Plan().Custom("start " + tool + " in its folder, not waited for", [&] {
            start = AsyncDBUpgradeToolExec();
            return start == ToolStart::kStarted;
        }));
        if (!started.Ok()) {
            if (start == ToolStart::kAlreadyRunning) {
                ShowTipDlg(CString(UiText("DbUpgradeToolRunningTip")));
                EndUpgradeRun(*this, kExitAnotherInstall, "the database upgrade tool of another run is running");
                return;
            }
            ShowTipDlg(CString(UiText("szUpgradefailed")));
            EndUpgradeRun(*this, kExitDatabaseUpgradeFailed, "the upgrade tool was not started");
            return;
        }
        const ToolWatchEnd watched = WatchDBUpgradeTool(estimate.CostTime, [&run](const DBUpgradeToolResult& record) { ShowToolProgress(run, record); });
        if (watched == ToolWatchEnd::kBoundReached) {
            ShowTipDlg(CString(UiText("DbUpgradeToolNoProgressTip")));
            EndUpgradeRun(*this, kExitDatabaseUpgradeTimeout, "the upgrade tool made no progress within its bound");
            return;
        }
        if (watched == ToolWatchEnd::kNeverStarted) {
            ShowTipDlg(CString(UiText("szUpgradefailed")));
            EndUpgradeRun(*this, kExitDatabaseUpgradeFailed, "the upgrade tool did not start");
            return;
        }
        DBUpgradeToolResult outcome;
        if (!GetDBUpgradeToolResult(outcome))
            return;
        CString message;
        if (GetDBUpgradeErrorMessage(outcome, message)) {
            LOG("the upgrade tool reported error code %d", outcome.ErrorCode);
            ShowTipDlg(message);
            RunPlan(kStep, SaveSetupForNextAttemptPlan(facts));
            EndUpgradeRun(*this, kExitDatabaseUpgradeFailed, "the upgrade tool reported an error");
            return;
        }
    }

    ADSUninstalling();
    ADSUninstalled();
    KPSUninstalling();
    SWMSUninstalling();
    RunPlan(kStep, RetiredServerFoldersPlan(facts, upgrade.dataPath));

    const std::string dstDataPath = GetUpgradeDstDataPath(DbUpgradeToolFile(facts.root, kUpgradeSetupFile));
    const std::string dataPath = DataPathAfterUpgrade(upgrade.dataPath, dstDataPath);
    if (dstDataPath.empty())
        LOG("the upgrade tool names no data path: the configured one [%s] stays", upgrade.dataPath.c_str());
    run.records->SetDatabaseDataPath(dataPath);
    RunPlan(kStep, EmptyDataFolderPlan(facts, upgrade));
}

} // namespace SetUp
