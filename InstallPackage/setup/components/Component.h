#pragma once
// Component objects: one installable component carried through its installation. The engine sets
// the component id, calls installing, unpacks the component's archive and calls installed; the
// uninstall worker calls uninstall. The operations dispatch on the id to the component's steps.
//
// The command helpers below are how the steps change the computer: the command interpreter running
// one copy, move, delete or xcopy, batch files run in their own folder, services and process kills.
// Each helper runs a plan of one action (Plan.h) through the plan executor: it is waited for within
// a bounded time, judged and logged in the executor's format. Every cmd line is composed by
// Base::CCmdLine: a value that cmd cannot carry inside double quotes is refused (logged, nothing runs).
// A step with more than one action builds a Plan and runs it with RunPlan.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plan/ComponentUnit.h"
#include "plan/ConfigEdits.h"
#include "plan/PlanExecutor.h"
#include "components/dbupgrade/DbUpgradeFiles.h"
#include "components/webservice/NginxPorts.h"
#include "StepRules.h"
#include "run/Run.h"
#include "winui/CString.h"

namespace SetUp {

class CBasicElement {
public:
    virtual ~CBasicElement() = default;
};

// What a component's removal left on the computer. Everything else of the component was removed.
struct RemovalReport {
    std::vector<std::string> stayed; // one line each: what stayed, and why
    // What stayed are only files a running program holds: they are deleted when Windows restarts.
    bool onlyFilesInUse = false;
    bool Complete() const { return stayed.empty(); }
};

class CComponentImp : public CBasicElement {
public:
    // The object shares the run it is handed, never null: its operation's, from whoever makes the object.
    CComponentImp(int componentId, const std::string& installRoot, std::shared_ptr<const Run> run);
    ~CComponentImp() override = default;

    virtual void installing() {}
    virtual void installed() {}
    // Removes the component; reports what stayed (each also logged).
    virtual RemovalReport uninstall() { return RemovalReport(); }

    void SetComponentId(int componentId) { m_nComponentId = componentId; }
    int GetComponentId() const { return m_nComponentId; }
    const std::string& GetInstallRoot() const { return m_strInstallRoot; }
    bool IsRepair() const { return m_run->step.repair; }
    bool IsUpgrade() const { return m_run->step.upgrade; }
    const std::string& GetInstalledVersion() const { return m_run->step.installedVersion; }
    // The run (run/Run.h): the one the engine gathered once for its operation, handed to the object when
    // it is made (or later, SetRun), which the object then shares. The steps decide on it and read no
    // singleton; their texts, services, records and outcomes go through it.
    const Run& GetRun() const { return *m_run; }
    void SetRun(std::shared_ptr<const Run> run) { m_run = std::move(run); }
    // The run's step facts (StepRules.h). SetFacts gives the object a run of its own with these facts.
    const StepFacts& GetFacts() const { return m_run->step; }
    void SetFacts(const StepFacts& facts);

    // --- the unit (ComponentUnit.h) --------------------------------------------------------------------
    // Every plan of the object's steps runs through its unit: once a step of an open unit has failed,
    // the later ones run nothing.
    ComponentUnit& Unit() { return m_unit; }
    // The unit of the component being installed that this object's steps stop when they cannot go on
    // (NotifyAbortInstall, NotifyDbInitFailed) or when a plan of theirs fails outside an open unit of
    // the object: its own unit while the engine installs a component with it; for an object a step
    // makes to help it, the unit of the step's own object. None outside an installation's units.
    void SetInstallingUnit(ComponentUnit* unit) { m_installingUnit = unit; }
    ComponentUnit* InstallingUnit() const { return m_installingUnit; }

    // --- plans -------------------------------------------------------------------------------------------
    // Runs a step's plan with the engine's action runner, through the unit. cancelled: see ExecutePlan.
    // Outside a unit a failed plan stops the installing unit (InstallingUnit), if any.
    StepResult RunPlan(const std::string& step, const Plan& plan, const CancelQuery& cancelled = CancelQuery());

    // --- interpreter runners: waited for, hidden, within the action's time-out -----------------------
    // True when the command ended with exit code 0 (the outcome is logged either way).
    bool WaitForCmd(const std::string& command, const std::string& first, const std::string& second);
    void WaitForCmdExec(const std::string& command, const std::string& parameter);
    void CmdMoveDir(const std::string& source, const std::string& target);
    void WaitForExecTimeout(const std::string& folder, const std::string& program, const std::string& parameter,
                            unsigned long timeoutMs);
    void InstallService(const std::string& batch, const std::string& folder, std::string parameter);
    void WaitForBatch(const std::string& folder, const std::string& batch, unsigned long timeoutMs);
    void WaitForBatchWithParam(const std::string& folder, const std::string& batch, const std::string& parameter);
    void WaitForBatchWithParams(const std::string& folder, const std::string& batch, const std::string& parameters);
    // Waited for and checked like the others; true when the folder is gone, the copy ended with exit
    // code 0, the file is gone.
    bool DeleteDir(const std::string& folder);
    bool CmdCopyFile(const std::string& source, const std::string& target);
    bool CmdDelFile(const std::string& file);

    // --- further operations -------------------------------------------------------------------------
    // Starts the program itself (no interpreter) and waits for it within the bounded time-out.
    void WaitForExec(const std::string& program, const std::string& parameters);
    // The kill batch with the quoted exe name and the exe's full path, then the program of that path
    // ended and waited for; programs of the same name elsewhere keep running.
    void KillProcessByName(const std::string& exeName, const std::string& exePath);
    bool UninstallService(const std::string& serviceName);
    static void QuotePath(std::string& text, bool add);

    // --- configuration-file editors (ComponentEditors.cpp) -----------------------------------------
    // Each loads the whole XML file, sets the elements it names below the root (a missing element
    // skips only its own value) and writes the file back through a temporary file that replaces it.
    // True when the file was written; a file that is missing or not well-formed is left alone
    // (false, nothing logged), and one that cannot be written stays as it was (false).
    // UpgradeFrom/Version and UpgradeTo/Version.
    bool SetUpgradeVersion(const std::string& file, const std::string& fromVersion, const std::string& toVersion);
    // DataBaseVersion/DstVer.
    bool SetDataBaseVersion(const std::string& file, const std::string& version);
    // UpgradeInfo/DstDBMSPath and ResDBMSPath: the program folder; DstDataPath and ResDataPath: the data.
    bool SetUpgradeInfoPaths(const std::string& file, const std::string& programFolder, const std::string& dataFolder);
    // One child element of the root.
    bool SetXmlNodeText(const std::string& file, const std::string& element, const std::string& text);
    // PostgreSQLPath/Value: the database program folder with a final backslash.
    bool SetPostgreSQLPath(const std::string& file);
    // The database data path (and for the open-API stack the database folder) of Storage.xml.
    bool UpgradeStorage(const std::string& file, const std::string& dataPath);
    // LanguageActive/Value by the user's default language; Languages/Value "0,1".
    bool SetLanguageActive(const std::string& file);
    // Readers of the database-upgrade tool's UpgradeResult.xml (never written): the ErrorCode number
    // (0 when missing), the role and user names (an out-argument whose parent is missing keeps its value).
    int GetErrorCode(const std::string& file);
    void GetRoleAndUserNames(const std::string& file, std::string& roleNames, std::string& userNames);

    // --- certificates (ComponentEditors.cpp) --------------------------------------------------------
    // Makes the server certificates for the name with the certificate tool: its archive is written
    // into the temporary folder once per run (under one lock for every component object), unpacked
    // into temp + "OpensslCreateCert-" + name, where "createCert.bat" and, when internal,
    // "createInternalCert.bat" run. `folder` is that folder. True when the tool left "A-server" (and,
    // when internal, "Distributed-Server") there; false, logged, when not: the caller records the failure.
    // Steps reach the same maker through their plans (Plan::MakeCertificates).
    bool CreateServer(const std::string& name, bool internal, std::string& folder);

protected:
    // Runs a helper's one-action plan through the unit; true when it succeeded.
    bool RunOne(const char* helper, const Plan& plan);
    // The actions of this object's plans that were ended at their time-out (a script that did not end),
    // "<step>: <action>" each, since the last Clear.
    void NoteEndedAtBound(const std::string& step, const StepResult& result);
    std::vector<std::string> m_endedAtBound;

    std::string m_strInstallRoot;
    int m_nComponentId = 0;
    std::shared_ptr<const Run> m_run;
    ComponentUnit m_unit;
    ComponentUnit* m_installingUnit = nullptr;
};

// The certificate maker that CComponentImp::CreateServer and the plans' certificate action run; its plan
// runs through the runner given (the run's, or the runner that performs the certificate action).
bool MakeServerCertificates(const std::string& name, bool internal, std::string& folder, IActionRunner& runner);

// A component's folder below the install root's "VRX Servers" folder ("..\\<name>" for one beside it).
std::string ComponentSubDir(int componentId);
// The folder a component's removal takes below the install root ("" for an id without a folder).
std::string ComponentRemovalFolder(int componentId, const std::string& installRoot);

class CComponent : public CComponentImp {
public:
    CComponent(int componentId, const std::string& installRoot, std::shared_ptr<const Run> run);
    ~CComponent() override = default;

    void installing() override;
    void installed() override;
    RemovalReport uninstall() override;

    // The component's folder below the install root's "VRX Servers" folder.
    std::string GetSubDir();
    // The folder the component's removal takes ("" for an id without a folder of its own).
    std::string RemovalFolder();

    // --- helpers of this class -----------------------------------------------------------------------
    void WaitForDeleteDir(const std::string& folder);
    void WaitForCmdCopyFile(const std::string& source, const std::string& target);
    // Waited for and checked; true when every file of the source is in the target.
    bool XcopyDir(const std::string& source, const std::string& target);
    // Waited for; true when the program ran to its end within the time-out.
    bool ExecInDir(const std::string& folder, const std::string& program);
    // Ends the programs of that name inside the component's folder (the install root for a component
    // without one) and waits for them; programs of the name elsewhere keep running.
    void KillSYSProcess(const std::string& exeName);
    // A step's message through the run's answerer (TellUser): the one-button box, IDCANCEL once closed;
    // in an unattended run a log line "Slient install error: ...", and 1.
    int ShowTipDlg(const CString& message);

    // --- text lines and ports carried over an upgrade (ComponentEditors.cpp) -------------------------
    // The 1-based number of the first line at or after `start` (0 and 1: the first line) containing
    // the text, its text in `line`; configedit::kLineNotFound (0) when no line does (test it before
    // computing a neighbour's number), configedit::kFileUnreadable (-1) when the file cannot be read.
    int FindFileLine(const std::string& file, const std::string& text, std::string& line, int start);
    // Rewrites the file with line n (1-based) replaced; false, nothing written, when n is below 1,
    // beyond the file's last line, or the file cannot be read or written.
    bool ReplaceFileLine(const std::string& file, const std::string& text, int lineNumber);
    // The element's attribute of that name; false (value unchanged) when the element is null or has none.
    static bool FindAttributeValue(std::string& value, const tinyxml2::XMLElement* element, const std::string& name);
    // The stream ports of the old stream folder (stream.xml, plugin_config.xml) into the record; the
    // folder is that of the component being installed (the stream media server's or the streaming
    // gateway's; for another object the stream media server's when its part is selected).
    void GetStreamDataPort(StreamPortBackup& record);
    // m_streamPortBackup, when saved, into the new layout of the same folder (conf\config.properties,
    // bin\plugin_config.xml).
    void SetStreamConfigPort();
    // Records the listen lines of every nginx instance of the installed version (m_vecNginxPortBackup);
    // each instance's own IPv6 layout decides which lines it has.
    void BackupNginxPort();
    // Writes the recorded lines into the new instances' configurations; false when one could not be
    // carried (logged, that file left as it is).
    bool RestoreNginxPort();

    // --- install steps, before (…Installing) and after (…Installed) the archive is unpacked --------
    void DatabaseInstalled();
    void DBUpgradeInstalled();
    void VRXInstalling();
    void VRXInstalled();
    void SYSInstalling();
    void SYSInstalled();
    void ADSInstalling();
    void ADSInstalled();
    void NginxInstalling();
    void WebClientInstalling();
    void WebSslInstalling();
    void NginxInstalled();
    void WebDownloadInstalled();
    void WebSslInstalled();
    void StreamingGateway_Installing();
    void StreamingGateway_Installed();
    void SWMSInstalling();
    void SWMSInstalled();
    void KPSInstalling();
    void KPSInstalled();
    void ThirdPluginServerInstalling();
    void ThirdPluginServerInstalled();
    void QuavServerInstalling();
    void QuavServerInstalled();
    void ExtendedDeviceAccessServerInstalling();
    void ExtendedDeviceAccessServerInstalled();
    void ClientInstalling();
    void ClientInstalled();
    void VemraStreamMediaService_Installing();
    void VemraStreamMediaService_Installed();
    void WatchDogInstalling();
    void WatchDogInstalled();
    void JreInstalling();
    void JreInstalled();
    void NodejsInstalling();
    void NodejsInstalled();
    void RedisInstalling();
    void RedisInstalled();
    void MinioInstalling();
    void MinioInstalled();
    void BrevantInstalling();
    void BrevantInstalled();
    void OpenDataServerInstalling();
    void OpenDataServerInstalled();
    void SacInstalling();
    void SacInstalled();
    void MdbInstalling();
    void MdbInstalled();

    // --- the database-upgrade tool's files (DbUpgradeSteps.cpp; DbUpgradeFiles.h) ----------------
    // Usable on an object of any component id: they work on <root>\VRX Servers\DBUpgradeTool.
    // Fills UpgradeSetup.xml as the tool needs it (every element but HotStandy), in one rewrite. False,
    // logged, when the file is missing or not well-formed: the tool must then not run (nothing is
    // created, so it would run on a setup that is not this run's).
    bool SetDBUpgradeSetupXML();
    // VRXPath, and VRXClusterPath when a cluster share path is registered; false for a missing or
    // unreadable file. A missing element is not created.
    bool UpgradeSetup(const std::string& setupFile, const std::string& vrxPath);
    // One child of the root; false for a missing or unreadable file.
    bool SetUpgradeSetupValue(const std::string& file, const std::string& text, const std::string& element);
    // The tool's result as the file says it once the tool has ended, into result. A file that is
    // missing ends the run: "Upgrading database failed." (a log line in an unattended run), and the
    // operation ends with kExitDatabaseUpgradeFailed (RunReport::EndRun): false then. A file that does
    // not parse gives the record's defaults (ErrorCode -1: a failure).
    bool GetDBUpgradeToolResult(DBUpgradeToolResult& result);
    // The message for the record's ErrorCode (the generic one names PluginName); true when the code is
    // an error (not 0). The message is built either way.
    bool GetDBUpgradeErrorMessage(const DBUpgradeToolResult& result, CString& message);
    // The texts of ErrorCode, UpgradeTo/Version and UpgradeInfo/DstDataPath; "" when missing.
    std::string GetUpgradeErrorCode(const std::string& file);
    std::string GetUpgradeToVersion(const std::string& file);
    std::string GetUpgradeDstDataPath(const std::string& file);

    // --- the database-upgrade step (DbUpgradeSteps.cpp; DbUpgradePlans.h) --------------------------
    // Whether a DBUpgradeTool.exe of the tool folder runs.
    bool IsDBUpgradeToolRunning();
    // Starts DBUpgradeTool.exe in its folder through the command interpreter, hidden, and returns at
    // once; the callers watch it (WatchDBUpgradeTool). A tool that runs already (it may be converting)
    // is never joined by a second one: kAlreadyRunning, nothing started.
    enum class ToolStart { kStarted, kAlreadyRunning, kNotStarted };
    ToolStart AsyncDBUpgradeToolExec();
    // The duration question: the tool's estimate (run with "1", watched by its writes in its folder and
    // never ended; left running at its bound: kExitDatabaseUpgradeTimeout), and when it finds much
    // recorded data the question with its minutes (taken as confirmed in an unattended run).
    // Declined: logged, and the run ends with kExitDatabaseUpgradeDeclined. False when the run ended
    // here (RunReport::EndRun): the step goes no further.
    bool CheckUpgradeTime();
    // The platform's services stopped and its programs ended (by their paths in the install root).
    void StopAllServerServices();
    bool IsVarnetDeleteModuleNeeded();
    // UpgradeResult.xml of an earlier run removed, right before a run of the tool whose result is
    // awaited, so that it can never pass for this run's; false (logged) when it stays.
    bool RemoveStaleUpgradeResult();
    // Waits for the tool started by AsyncDBUpgradeToolExec: until it shows (in the process list, or by
    // its result file; the run's bounds.upgradeToolAppearanceMs), then while it runs, reading its result
    // file each poll and handing the record to onPoll (a file that is missing or half written keeps the
    // last record).
    // kBoundReached, with the tool left running, when its progress stalled (UpgradeToolWatch);
    // kNeverStarted when neither the tool nor its result file showed within the appearance bound (a
    // tool that shows later is not waited for: its result would not be this run's yet).
    enum class ToolWatchEnd { kEnded, kBoundReached, kNeverStarted };
    ToolWatchEnd WatchDBUpgradeTool(int costTimeMinutes, const std::function<void(const DBUpgradeToolResult&)>& onPoll);

    // --- the agent's pre-install tool, cluster scripts and configuration (AgentSteps.cpp) -------------
    // Each runs its plan (AgentPlans.h) and answers whether it succeeded; a failure is logged and
    // recorded against the component being installed.
    // PreInstall.exe with the mode ("INSTALL", "REPAIR", "UPDATE") and verb ("Backup", "Restore",
    // "CopyConfig"); PreInstall.exe told of the removal (true when it is not to run).
    bool WatchDogPreInstall(const std::string& mode, const std::string& verb);
    bool WatchDogPreInstallUninstall();
    // CopyConfigForCluster.bat of the agent's META_INFO folder (a shared-storage hot spare of product
    // type 0 or 4; true and nothing run otherwise).
    bool RunWatchDogClusterBat(const std::string& mode, const std::string& verb);
    // The upgrade's backup script (resource 495) and cluster script (resource 517), written, copied
    // into the agent's folder and run there; never an earlier run's copy.
    bool ReleaseWatchDogPreInstall(bool checkLayout);
    bool ReleaseWatchDogClusterBat();
    // The three stream-service configurations the Varnet products do not carry.
    bool RemoveAgentServiceConfigs();
    // The cluster section (WinCluster: ClusterEnable 1, ClusterSharePath) of the agent's
    // ComponentDetail.config; a file that is missing or not well-formed is left alone (false).
    bool UpdateTuvoAgentClusterConfig();
    // Whether the run found the installed FULL (kProductFull), OpenAPI (kProductOpenApi) or SAC
    // (kProductSac) product; when found and its uninstall entry records a TuvoAgentServerType, serverType
    // becomes it (otherwise it keeps the caller's value). The agent's facts are gathered through it.
    static bool GetInstalledServerType(const Run& run, int productSlot, int& serverType);

    // --- steps of the engine's own stages ----------------------------------------------------------
    // Id 0: the product's database-creation scripts (the database initialisation of the ADS and
    // open-API packages).
    void initDatabase();
    // Id 101: the player program that the client archive brought along (the client-only install).
    void InstallPelvane();

    // --- the database (DatabaseSteps.cpp) ----------------------------------------------------------
    // True when the database service "PostgreSQL" runs at the end. A service that does not run is
    // stopped, the database's programs of the component's "bin" folder are ended and the service is
    // started, then started again up to kDbServiceStartRetries times while it does not run; a running
    // service is left as it is. The engine's database-upgrade check and implicit upgrade call it (on an
    // object of id 1) before the upgrade tool runs.
    bool EnsureDBServiceRunning();
    // The cluster initialisation of a first installation: the initdb script and its helper service,
    // then the first result file (kInitDb... of DatabasePlans.h), or kInitDbNoAnswer at the bound.
    int InitDbBatExec();
    // Starts a database service that does not run (a few attempts); when it still does not run, the
    // user is told and the installation is aborted (NotifyAbortInstall).
    void StartDBService();
    // The INITDATA stage, after initDatabase, for the full product types: on a repair of a mirror hot
    // spare the SYS maintenance configuration's install type.
    void SetSYSHotSpareInstallType();

    // --- the agent's start and stop (components/AgentRunSteps.cpp, AgentRunPlans.h) -----------------
    // The service stage's step (on an object for id 0): the scripts before the start, the agent's
    // configuration hand-over, the cluster settings, the database restart and the sign reset where the
    // run calls for them, the agent restarted. False when the database or the agent did not start
    // again (each also recorded as a failure of the running operation and told to the user).
    bool StartWatchDogService();
    void DoSomethingBeforeStartService();
    // True when the agent was seen running within its bound; otherwise "STARTWDSFAIL" is told. An
    // agent service of another installation (its program outside the install root) is used as it runs:
    // its scripts are not run and no start is asked for; true only while it runs.
    bool StartWatchDog();
    // True when the agent was seen stopped within its bound (only logged otherwise). An agent service of
    // another installation is not stopped: true, nothing of ours runs.
    bool StopWatchDog();
    // The agent's desktop program, started without waiting.
    void StartWatchDogUI();
    // The last pages' entry points, by the package's product type. The agent's start is StartWatchDog's;
    // nginx's start.bat is not run while another program's service "nginx" is registered.
    void StartWatchDogUIByProduct();
    void StartWatchDogByProduct(bool openUi);

    // --- removal steps ------------------------------------------------------------------------------
    void DatabaseUninstalling();
    void DatabaseUninstalled();
    void VRXUninstalling();
    void SYSUninstalling();
    void SYSUninstalled();
    void ADSUninstalling();
    void ADSUninstalled();
    void NginxUninstalling();
    void NginxUninstalled();
    void StreamingGateway_Uninstalling();
    void SWMSUninstalling();
    void KPSUninstalling();
    void ThirdPluginServerUninstalling();
    void QuavServerUninstalling();
    void QuavServerUninstalled();
    void ExtendedDeviceAccessServerUninstalling();
    void ClientUninstalling();
    void ClientUninstalled();
    void VemraStreamMediaService_Uninstalling();
    void WatchDogUninstalling();
    void WatchDogUninstalled();
    void JreUninstalling();
    void NodejsUninstalling();
    void RedisUninstalling();
    void MinioUninstalling();
    void BrevantUninstalling();
    void OpenDataServerUninstalling();
    void WyfeVideoSDKUninstalling();
    void SacUninstalling();
    void SacUninstalled();
    void MdbUninstalling();
    void CalderinUninstalling();

protected:
    std::string m_strResDir;
    std::string m_strPackageVersion;
    bool m_bStreamSelected = false;
    bool m_bServerSelected = false;
    // The listen lines of each nginx instance, recorded before an upgrade's unpacking (this run's only).
    std::vector<NginxPortBackup> m_vecNginxPortBackup;
    // The web service's steps before the unpacking made this run's backups (restored only then).
    bool m_bNginxConfigBackupMade = false;
    bool m_bWebCertificateBackupMade = false;
    StreamPortBackup m_streamPortBackup;
    // SWMSInstalling made and checked every backup of this run (SWMSInstalled restores only then).
    bool m_bSwmsBackupsMade = false;
    // OpenDataServerInstalling saved this run's copy of Storage.xml (a repair restores only that one).
    bool m_bOdsStorageSaved = false;

private:
    // Id 5: the web client's steps run unless the package is the open-API one or part 3 is selected.
    bool WantsWebClient() const;
};

class CADSComponent : public CComponentImp {
public:
    CADSComponent(int componentId, const std::string& installRoot, std::shared_ptr<const Run> run);
    ~CADSComponent() override = default;

    void installing() override;
    void installed() override;

    void DatabaseInstalling();
    void DatabaseInstalled();
    void DBUpgradeInstalled();
    void ADSInstalling();
    void ADSInstalled();
    void WatchDogInstalling();
    void WatchDogInstalled();
};

class CCalderinComponent : public CComponentImp {
public:
    CCalderinComponent(int componentId, const std::string& installRoot, std::shared_ptr<const Run> run);
    ~CCalderinComponent() override = default;

    void installing() override;
    void installed() override;

    // The install kind its Install scripts are told, from the run's facts (CalderinInstallKind).
    int GetInstallKind() const;

    void CalderinCorePreInstall();
    void CalderinCoreInstall();
    void WebServicePreInstall();
    void WebServiceInstall();
    void CalderinDataPreInstall();
    void CalderinDataInstall();
    void MongoDBPreInstall();
    void MongoDBInstall();
};

// The "key=value" properties file of a component, edited through its owner's line operations.
class CPropertiesFile {
public:
    CPropertiesFile(CComponent& owner, const std::string& path) : m_owner(owner), m_strPath(path) {}
    // Sets the value of the line that sets the key (the key whole at the start of the line, then
    // "="); everything after the "=" is replaced. False, the file untouched, when the value is empty
    // or no line sets the key.
    bool SetPropertiesValue(const std::string& key, const std::string& value);

private:
    CComponent& m_owner;
    std::string m_strPath;
};

} // namespace SetUp
