// A run's facts gathered from the records, and its interfaces set to the objects that keep them (RunGather.h).
#include "RunGather.h"

#include <windows.h>

#include "base/FileUtils.h"
#include "base/Log.h"
#include "components/ComponentSteps.h"
#include "base/PortCheck.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "ProcessMgr.h"
#include "SystemActionRunner.h"

namespace SetUp {

namespace {

// The folder of the running executable, without a closing separator, or an empty string when its
// path can't be had whole.
std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // GetModuleFileNameA returns 0 on failure and the buffer size when the path was cut off. Both
    // give an empty string here, so a shortened path is never mistaken for the real folder; a
    // length of 259 is the longest taken.
    std::string folder(path, length < MAX_PATH ? length : 0);
    const std::string::size_type slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// Holds no state: each text is looked up when it is asked for, not when the run is gathered.
class Texts : public RunTexts {
public:
    std::wstring Text(const std::string& key) const override { return CCharacterMgr::GetInstance()->GetString(key); }
    std::wstring DisplayName(int displayType, bool brandName) const override
    {
        return CConfigXmlHandler::GetInstance()->MakeDisplayName(displayType, brandName);
    }
};

// Forwards the steps' questions about services, ports and programs to the shared managers. Nothing
// is cached, so two calls can answer differently as the computer changes; the methods are const
// because this object has no fields, though Start, Stop and EndPrograms do act on the system.
class Services : public RunServices {
public:
    bool Exists(const std::string& service) const override
    {
        return Base::CServerManager::GetInstance()->isServiceExist(service);
    }
    bool Running(const std::string& service) const override
    {
        return Base::CServerManager::GetInstance()->isServiceRunning(service);
    }
    bool Foreign(const std::string& service, const std::string& folder) const override
    {
        return Base::CServerManager::GetInstance()->isForeignService(service, folder);
    }
    bool OwnRegistered(const std::string& service, const std::string& folder) const override
    {
        return Base::CServerManager::GetInstance()->isOwnServiceRegistered(service, folder);
    }
    bool CommandLine(const std::string& service, std::string& commandLine) const override
    {
        return Base::CServerManager::GetInstance()->getServiceCommandLine(service, commandLine);
    }
    bool Start(const std::string& service) const override
    {
        return Base::CServerManager::GetInstance()->startServiceUntilRunning(service);
    }
    bool Stop(const std::string& service) const override
    {
        return Base::CServerManager::GetInstance()->stopService(service);
    }
    bool NotStopped(const std::string& service) const override
    {
        SERVICE_STATUS status = {};
        // A service that is starting, stopping or paused counts as not stopped, so this is not the
        // opposite of Running. The query must succeed first: the zeroed status differs from
        // SERVICE_STOPPED, and without that test a service that can't be queried would look as if
        // it were still up.
        return Base::CServerManager::GetInstance()->queryServiceStatus(service, status) &&
               status.dwCurrentState != SERVICE_STOPPED;
    }
    bool PortInUse(unsigned short port) const override
    {
        // TCP alone is asked about; a port held just for UDP is not what this call looks for.
        return Base::CPortCheck::GetInstance()->CheckPort(port, Base::CPortCheck::kTcp);
    }
    void ExcludePorts(const std::vector<unsigned short>& ports) const override
    {
        // The list goes into the shared port checker, not into the run, so it isn't confined to
        // the run that set it.
        Base::CPortCheck::GetInstance()->SetExcludedPorts(ports);
    }
    bool ProgramRunning(const std::string& exeName, const std::string& folder) const override
    {
        return CProcessMgr::GetInstance()->IsProcessRunning(exeName, folder);
    }
    void EndPrograms(const std::string& exeName, const std::string& folder) const override
    {
        CProcessMgr::GetInstance()->TerminateProcessByName(exeName, folder);
    }
};

// The live side of a run. Run's own fields are copies made at gathering, while these calls read
// and write the engine's current state, so a path set here is not reflected in a field that was
// already copied.
class Records : public RunRecords {
public:
    std::string DatabaseDataPath() const override { return CInstallState::GetInstance()->GetDBDataPath(); }
    void SetDatabaseDataPath(const std::string& path) override { CInstallState::GetInstance()->SetDBDataPath(path); }
    std::string ClusterSharePath() const override { return CInstallState::GetInstance()->GetClusterSharePath(); }
    void ReadClusterSharePath(const std::string& file) override { CProcessMgr::GetInstance()->ReadClusterSharePath(file); }
    std::string InstallPath() override { return CProcessMgr::GetInstance()->GetInstallPath(); }
    std::string DataPath() override { return CProcessMgr::GetInstance()->GetDataPath(); }
    std::string NpfFolder() override { return CProcessMgr::GetInstance()->GetNpfDir(); }
    // A port chosen in this run wins when it is above 0; otherwise the call reads Setup.xml and
    // falls back to the default, so it may touch the disk each time.
    int HttpPort() override { return CProcessMgr::GetInstance()->GetHttpPort(); }
    // No chosen port is considered here: the value comes from Setup.xml, or is the default when
    // neither copy of the file is there.
    int HttpsPort() override { return CProcessMgr::GetInstance()->GetHttpsPort(); }
    void SetWebPort(int port) override { CProcessMgr::GetInstance()->SetWebPort(port); }
};

// The report a run is gathered with. An operation's run reports into that operation (OperationRun::Hold,
// RunOfOperation: OperationReport), which hands only the engine's own work on to this one (the web port's
// file, the agent, the database data). The rest is reached only by a run gathered outside any operation
// (a page's question, the unattended run's checks before its operation, a component object a test makes):
// with no operation of its own, what its steps report goes to the engine's.
class Report : public RunReport, public OperationDataWork {
public:
    void RecordFailure(const std::string& what) override { CProcessMgr::GetInstance()->RecordRunFailure(what); }
    void RecordBusyPort(int componentId, int port) override
    {
        // The process manager passes this on to the report of its current run, so the busy port
        // ends up there and not in this object.
        CProcessMgr::GetInstance()->RecordBusyPort(componentId, port);
    }
    void AbortInstall(ComponentUnit* unit) override { CProcessMgr::GetInstance()->NotifyAbortInstall(unit); }
    void EndRun(ComponentUnit* unit, int exitCode, const std::string& why) override
    {
        CProcessMgr::GetInstance()->EndOperationByStage(unit, exitCode, why);
    }
    void StatusText(const std::wstring& text) override { CProcessMgr::GetInstance()->setProcessText(text); }
    void WriteWebPort(bool maintainCopy) override { CProcessMgr::GetInstance()->WriteWebPortToSetupXml(maintainCopy); }
    bool AgentRunning() override { return CProcessMgr::GetInstance()->IsAnyWatchDogRunning(); }
    void EndAgent() override { CProcessMgr::GetInstance()->TerminateWachDog(); }
    void DatabaseInitFailing(ComponentUnit* unit) override { CProcessMgr::GetInstance()->NotifyDbInitFailing(unit); }
    void DatabaseInitFailed(ComponentUnit* unit) override { CProcessMgr::GetInstance()->NotifyDbInitFailed(unit); }
    // Sets the engine's flag, not the field of a run. GatherRun copies that flag into
    // keepDatabaseData, so a run gathered earlier keeps its old value.
    void KeepDatabaseData() override { CProcessMgr::GetInstance()->SetKeepDbData(true); }
    void DeleteDatabaseData() override { CProcessMgr::GetInstance()->delDBPath(); }
    // An operation's run (OperationReport): that operation's own.
    void KeepDatabaseData(OperationRun& operation) override
    {
        CProcessMgr::GetInstance()->SetKeepDbData(operation, true);
    }
    void DeleteDatabaseData(OperationRun& operation) override { CProcessMgr::GetInstance()->delDBPath(operation); }
};

// The product's record: its guid, and the agent server type its uninstall entry records.
InstalledProduct FindProduct(bool found, const std::string& guid)
{
    InstalledProduct product;
    product.found = found;
    product.guid = guid;
    // For a product that isn't installed the registry is not read, and the agent server type keeps
    // its default.
    if (!found)
        return product;
    CRegeditInfo registry;
    const std::string recorded = registry.GetAgentServerTypeByGuid(guid);
    // An empty text means nothing was recorded. The separate flag tells that apart from a recorded
    // type 0: "0" gives recorded with type 0, an empty text gives not recorded and the default
    // type.
    product.agentServerTypeRecorded = !recorded.empty();
    if (product.agentServerTypeRecorded)
        product.agentServerType = Base::StringToInt(recorded);
    return product;
}

} // namespace

// Builds a snapshot: facts are copied from the managers, the interfaces are pointed at the shared
// objects, and SettleRun works on the result last. Later changes in the managers don't reach the
// copied fields.
Run GatherRun(const std::string& installRoot)
{
    // Static because a Run keeps plain pointers to them: they are made at the first call and live
    // until the program ends, so copies of a run stay usable. Runs share them, which works because
    // none of the four has a field of its own.
    static Texts texts;
    static Services services;
    static Records records;
    static Report report;

    // One line per gathering, with the thread that gathers: an operation gathers its run once, on the
    // caller's thread (the log shows it).
    LOG("the run is gathered for [%s] on thread %lu", installRoot.c_str(),
        static_cast<unsigned long>(GetCurrentThreadId()));
    const CModeMgr* mode = CModeMgr::GetInstance();
    const CInstallState* state = CInstallState::GetInstance();
    const CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
    Run run;
    // The root is the caller's, not the process manager's install path, so the run and
    // records.InstallPath() can name different folders.
    run.step.root = installRoot;
    run.step.installedVersion = mode->GetInstalledVersion();
    run.step.installType = mode->GetInstallType();
    run.step.productType = config->GetProductType();
    run.step.programFolder = ProgramFolder();
    run.step.tempFolder = Base::CFileUtils::GetTempDir();

    // Two run modes are kept: the mode manager's, which SettleRun may rewrite, and the one held by
    // the install state.
    run.runMode = mode->GetRunMode();
    run.recordedRunMode = state->GetRunMode();
    run.crossUpgrade = mode->IsCrossUpgrade();
    run.operateType = state->GetOperateType();
    run.repairOperation = CProcessMgr::GetInstance()->IsRestore();
    run.parts = state->GetParts();
    run.serverSelected = mode->IsServerSelected();
    run.streamSelected = mode->IsStreamServerSelected();
    run.databaseSetSelected = mode->IsDatabaseSetSelected();
    run.agentServerType = mode->GetAgentServerType();
    run.sacInstallOption = CProcessMgr::GetInstance()->GetSacInstallOption();
    run.keepDatabaseData = CProcessMgr::GetInstance()->GetKeepDbData();
    run.collation = mode->GetDatabaseCollation().second;

    run.brandType = config->GetBrandType();
    run.brandName = config->GetBrandName();
    run.packageVersion = config->GetVersion();
    run.productFolderName = config->GetProductFolderName();
    run.systemLanguage = config->GetLanguageType(false);
    run.fullGuidPackage = mode->IsFullGuidPackage();
    run.clientGuidPackage = mode->IsClientGuidPackage();
    run.altFullPackage = mode->IsAltFullPackage();

    std::string guid;
    // The same guid and found variables serve three lookups in turn. Each result must go through
    // FindProduct, which copies it, before the next lookup overwrites it.
    bool found = mode->GetFullInstalledGuid(guid);
    run.full = FindProduct(found, guid);
    // These details are read for the full product alone; without one the fields stay at Run's
    // defaults.
    if (found) {
        CRegeditInfo registry;
        // Nothing but the exact text "1" counts as true; an empty or different value gives false.
        run.fullDbServiceManager = registry.GetDataBaseServiceManagerByGuid(guid) == "1";
        run.fullIsAltGuid = mode->IsAltFullGuid(guid);
        // The mode compared is the one recorded for the installed product, not this run's install
        // type. For other modes the share path is left unset.
        if (!guid.empty() && registry.GetInstallModeByGuid(guid) == kInstallTypeSharedStorageHotSpare)
            run.fullClusterSharePath = registry.GetClusterSharePathByGuid(guid);
    }
    found = mode->GetOpenAPIInstalledGuid(guid);
    // Test found before using the guid: what the text holds after an unsuccessful lookup is up to
    // the lookup.
    run.openApi = FindProduct(found, guid);
    found = mode->GetSACInstalledGuid(guid);
    run.sac = FindProduct(found, guid);
    run.sysServiceExisted = mode->IsSYSServiceExist();
    run.streamServiceExisted = mode->IsStreamServiceExist();
    run.ownDbServiceManager = mode->IsDBServiceManagerInstalled();
    // One flag for three products: whichever is installed sets it, and the later questions are
    // skipped once one says yes.
    run.varnetInstalled = mode->IsWyfeVarnetInstalled() || mode->IsVarnetLiteInstalled() || mode->IsVarnetProInstalled();
    run.bounds = CProcessMgr::GetInstance()->GetRunBounds();

    run.texts = &texts;
    run.services = &services;
    run.records = &records;
    run.report = &report;
    run.actions = &ActionRunner();
    // Must stay last, after the facts it works from have been filled in.
    SettleRun(run);
    return run;
}

// The removal flag can't be given to GatherRun, which settles the run before it returns; hence the
// second settling.
Run GatherRemovalRun(const std::string& installRoot)
{
    Run run = GatherRun(installRoot);
    run.removal = true;
    // Settled again as a removal: the run mode comes back as the install mode it was settled from.
    run.runMode = CModeMgr::GetInstance()->GetRunMode();
    // Just runMode was put back. Whatever else the first settling changed enters this one as it
    // was left, so SettleRun has to bear being applied twice.
    SettleRun(run);
    return run;
}

// A run that is passed in is shared, not copied or refreshed. A null one is replaced by a new
// gathering, whose steps report to the engine and not to an operation.
std::shared_ptr<const Run> RunOrGathered(std::shared_ptr<const Run> run, const std::string& installRoot)
{
    if (run)
        return run;
    return std::make_shared<const Run>(GatherRun(installRoot));
}

std::shared_ptr<const Run> RunOfOperation(OperationRun& operation, const std::string& installRoot)
{
    // An operation that has its run gets the same one back, and its report is not touched again.
    if (operation.run)
        return operation.run;
    Run run = GatherRun(installRoot);
    // The engine's own work (the web port's file, the agent, the database data) stays with the report the
    // run was gathered with; the rest is the operation's.
    auto& report = static_cast<OperationReport&>(operation.Report());
    // Must come before the next line: run.report still points to the engine's report here. The
    // other way round, the operation's report would be given itself as the engine to pass work on
    // to.
    report.SetEngine(run.report);
    run.report = &report;
    // The run is returned but not stored in the operation, so a later call gathers again unless
    // the caller keeps it there. It points to the operation's report, so the operation must
    // outlive its use.
    return std::make_shared<const Run>(std::move(run));
}

std::string FindForeignService(const std::vector<int>& components, const std::string& installRoot)
{
    // Takes just the brand type from the configuration, so this question needs no gathered run and
    // costs none of its registry reads.
    return FindForeignService(components, installRoot, CConfigXmlHandler::GetInstance()->GetBrandType());
}

bool EndInstallationPrograms(const std::string& installRoot)
{
    // Gathers a new run for this one call, settled as an installation and not as a removal. A
    // caller that already holds a run can use the other overload and save the gathering.
    return EndInstallationPrograms(installRoot, GatherRun(installRoot));
}

} // namespace SetUp
