#pragma once
// The installation engine: one process-wide object that runs the installer's operations on worker
// threads, in counted stages, and reports through callbacks to whoever started the operation.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "InstallCompletion.h"
#include "OperationRun.h"
#include "OperationRunner.h"
#include "Rollback.h"
#include "UninstallOperation.h"
#include "UpgradeOperation.h"
#include "plan/RunRecordFile.h"
#include "run/InstallFolders.h"
#include "run/Run.h"
#include "winui/CString.h"

struct HKEY__;

namespace tinyxml2 {
class XMLElement;
}

namespace SetUp {

class CRegeditInfo;
class CComponentImp;
class Plan;
struct UpgradeConfig;
class CMenuAndDesk;
class OwnershipRule;
class ComponentUnit;
struct DeploymentWork;
struct PartChange;
struct StepFacts;

using FnProgress = std::function<void(int)>;
using FnStatusText = std::function<void(const std::wstring&)>;
using FnNotify = std::function<void()>;
using FnDbUpgradeType = std::function<void(int, CString)>;
using FnOperationNotify = std::function<void(OperationRun&)>;

// Each operation is one object (OperationRun.h) and its own host: its runner, its record, its group
// threads, its outcome and stage count, the page's callbacks it reports to. The engine keeps the product's
// facts; its members that name an operation's state (the cancel flag, the stage counter, the failures,
// the finished signal) are short calls into the last operation begun, for the callers that name them.
// A second operation in the same process starts clean.
class CProcessMgr {
public:
    // The engine lives until the process ends: a page may end the program while a detached worker
    // still finishes its last steps, and that worker must never meet a destroyed engine.
    static CProcessMgr* GetInstance();

    CProcessMgr(const CProcessMgr&) = delete;
    CProcessMgr& operator=(const CProcessMgr&) = delete;

    // --- callbacks (set on the starting thread before the operation starts) -----------------------
    // Any of them may be empty: an empty slot is skipped wherever it would be invoked.
    void setProcessValueFunc(FnProgress fn);
    void setProcessImplicitValueFunc(FnProgress fn);
    void setProcessTextFunc(FnStatusText fn);
    void setInstallFinishedFunc(FnNotify fn);
    // Called where the install-finished callback is, after it, with the operation that finished (an
    // unattended run reads its outcome there).
    void setOperationFinishedFunc(FnOperationNotify fn);
    void setCancelFinishedFunc(FnNotify fn);
    void setDbUpgradeTypeResultFunc(FnDbUpgradeType fn);
    void setAbortInstallFunc(FnNotify fn);
    void setDbInitFailedFunc(FnNotify fn);
    void setImplicitUpgradeFinishedFunc(FnNotify fn);
    // Called on the uninstall operation's worker right before its clean-up (the page ends the programs
    // of ours that outlived the components' removal there, so that their files can go with the folder).
    void setBeforeCleanUpFunc(FnNotify fn);

    // --- notifications raised by component steps -------------------------------------------------
    // Each stops the unit the step runs in (the step's own object's, CComponentImp::InstallingUnit),
    // which then records its failure once, and passes it on to its registered callback; without one,
    // an install operation that joins its worker (unattended) stops as RequestStop does. Without a unit
    // (outside an installation's units) it is only passed on.
    void NotifyAbortInstall(ComponentUnit* unit = nullptr);
    // The database could not be initialised and its step is about to tell the user: the operation stops
    // at once (no component group starts another unit while the message is open). NotifyDbInitFailed
    // follows once the message is closed.
    void NotifyDbInitFailing(ComponentUnit* unit = nullptr);
    void NotifyDbInitFailed(ComponentUnit* unit = nullptr);
    // A step ends the current operation with its exit code (RunReport::EndRun): its unit, when it has
    // one, stops with the reason, and the operation stops as ended by a stage. The operation's end then
    // tells its caller (the abort callback of a page, the exit code of an unattended run).
    void EndOperationByStage(ComponentUnit* unit, int exitCode, const std::string& why);

    // --- accessors ---------------------------------------------------------------------------------
    // The wait flag: the run is unattended (the install state's record, set once at start-up). An
    // operation that takes a wait argument is given this flag: it then joins its worker and calls
    // the finished callback at the end; the steps log their messages instead of showing boxes.
    bool IsWait() const;
    // The running operation is a repair: the current operation is the engine's repair (startRestore, also
    // when it carries an upgrade, OperationRun::repair), or the install state's operation is the repair.
    bool IsRestore() const;
    // The branches of the running operation (DecideBranches): the steps' and the deployment's.
    RunBranches Branches() const;
    // The deployment's branch: the database takes its repair path (during the repair operation).
    bool DeploysDatabaseRepair() const { return Branches().deployment == DeployBranch::kDatabaseRepair; }
    int GetSacInstallOption() const { return m_nSacInstallOption; }
    void SetSacInstallOption(int option) { m_nSacInstallOption = option; }
    // The bounds the caller chose for the runs this engine gathers (the product's own unless set): the
    // gathering (GatherRun) copies them into each run, and the steps read them there; nothing else reads
    // them here.
    void SetRunBounds(const RunBounds& bounds);
    RunBounds GetRunBounds() const;
    // The install root; read from the own product's registered "InstallLocation" while empty.
    std::string GetInstallPath();
    // The install root an operation runs in when it is not this product's own registered one (the
    // take-over of an older product of the upgrade list runs in that product's registered folder).
    void SetInstallPath(const std::string& root) { m_strInstallPath = root; }

    // --- the current operation ----------------------------------------------------------------------
    // The operation the engine's members speak of: the last one begun (an idle one before the first).
    std::shared_ptr<OperationRun> CurrentRun() const { return m_operations.Get(); }
    // The exit code of the current operation's outcome (OutcomeExitCode): its stop reason and failures.
    int OperationExitCode();
    StopReason OperationStopReason();

    // --- stages and status (worker threads) -----------------------------------------------------
    // Begins the count of the current operation: no stage counted yet, of this total (at least 2).
    // Every operation calls it before its worker starts.
    void setTotalStage(int total);
    void updateStage();
    void setProcessText(const std::wstring& text);
    // The current operation is stopping (whatever its reason).
    bool CancelRequested();
    // The current operation's finished signal.
    void notifyFinished();
    // Stops the running operation without a roll-back: stops it (no component starts any more, the
    // components inside their steps finish them, the later stages do no work) and waits up to the
    // time-out for its worker to signal its end. True when it did.
    bool StopAndWaitForWorker(unsigned long timeoutMs);
    // Stops the current operation only, for a caller that waits for the worker in its own way: for the
    // reason it was told of (an abort, a failed database initialisation), else as the user's cancel.
    void RequestStop();
    void Stop(StopReason reason, int exitCode);
    StopReason Stopped();
    RunEndFacts Ending(bool endedByStage);

    // --- language pack --------------------------------------------------------------------------
    // The language pack as an operation of its own, on a detached worker that holds it (five stages).
    void installLanguage();
    // The same, returning the operation, which the caller holds.
    std::shared_ptr<OperationRun> InstallLanguage();
    // The language pack's operation, begun: its stages decided and counted (LanguagePackOperation).
    std::shared_ptr<OperationRun> BeginLanguagePack();
    // The language pack's worker: runs the stages its operation was given, each counted once.
    void installLanguageProcess(OperationRun& operation);
    // The first stage's work: the archives written and unpacked into the temporary folder.
    void unrarLanguagePackages();
    // The language pack's stages, in order: the unpack, the platforms, the ADS agent, the client for all
    // users and the client of the current user. The progress page offers no cancel: every stage runs.
    Operation LanguagePackOperation();

    // --- component objects ----------------------------------------------------------------------
    // The component object of the package's class, sharing the run it is handed (an operation's); one made
    // outside any operation (without a run) gets one gathered for it.
    std::shared_ptr<CComponentImp> CreateComponent(const std::string& installRoot,
                                                   std::shared_ptr<const Run> run = nullptr);
    std::vector<int> GetInstalledComponents();
    CString GetInstallDir(const CString& installRoot);

    // --- parts and components -------------------------------------------------------------------
    // The components of the parts, in install order; a component of two parts stands twice. May set
    // the platform-present flag.
    std::vector<int> GetComponentsOfParts(const std::vector<int>& parts);
    // The parts of the components, each once, ascending.
    std::vector<int> GetPartsOfComponents(const std::vector<int>& components);
    std::vector<int> GetInstalledParts();

    // --- install folders, data and install type ------------------------------------------------
    // The database data folder, found on first use and then kept.
    std::string GetDataPath();
    void SetDataPath(std::string path);
    // The data path a removal of the installed product takes and its keep-data question shows: the
    // product's live one (ChooseRemovalDataPath). Read afresh on each call; the second is given the
    // operations of the removal's run record, read already.
    RemovalDataPath RemovalDataPathOfProduct();
    RemovalDataPath RemovalDataPathOfProduct(const std::vector<RecordedOperation>& removalRecord);
    // A new answer begins a new decision of what the operation keeps (without one: the current operation);
    // what it parked still comes back (the folders waiting stay its own).
    void SetKeepDbData(OperationRun& operation, bool keep);
    void SetKeepDbData(bool keep) { SetKeepDbData(*CurrentRun(), keep); }
    bool GetKeepDbData() const { return m_bKeepDbData; }
    // Removes the database data and a shared-storage hot spare's share folder; or, when they are to be
    // kept, parks the data and the point-in-time archive that lie inside the install root beside it
    // (FoldersToPark), once per operation: a second call finds them parked (the operation's keptData). A
    // folder counts as parked only once it has left the root; one that could not leave keeps the install
    // folder (delInstallPath). Without an operation: the current one's (a step's report, a page).
    void delDBPath(OperationRun& operation);
    void delDBPath() { delDBPath(*CurrentRun()); }
    // Removes the product's install folder, and the install root when it is left empty; keeps it
    // while database data the operation keeps are still inside it.
    void delInstallPath(OperationRun& operation);
    void delInstallPath() { delInstallPath(*CurrentRun()); }
    // Moves what delDBPath parked for the operation back to the paths it came from (the data path the
    // keep-data question showed); a folder that cannot go back is recorded as the operation's failure naming
    // where it waits. Its kept folders stay decided (a later delDBPath parks nothing, delInstallPath keeps
    // their folder) for the rest of the operation, or until the keep answer is given again.
    void MoveKeptDataBack(OperationRun& operation);
    // Kept data an earlier run parked and never brought back (its record's "parked" lines) go back to their
    // paths first; those that cannot are named in the log and told to the user, with where they wait. Returns
    // the paths the data came back to.
    std::vector<std::string> BringBackParkedData();
    int GetInstallType();
    int GetInstallTypeOfOldVersion();
    // The text of root / name / Path of the file; "" for an empty name or anything missing.
    std::string ReadXmlPath(const std::string& xmlFile, const std::string& name);
    // Fills each output that is not null from the agent's details ("" when missing), found on the run's facts.
    void ReadAgentNodeType(const Run& run, std::string* adsNodeType, std::string* serverType);
    void DelStartMenuShortcut(std::wstring name, bool unused, std::string folderName);
    void DelDesktopShortcut(std::wstring name);

    // --- install operation (ProcessMgrInstall.cpp) ----------------------------------------------
    // Installs the parts into the install root; refuses when the database port is taken or a service
    // name is another program's (InstallRefusal): the refusal's exit code is returned, nothing changed,
    // and the caller ends as it tells it. kExitSuccess once the operation started; with wait set the
    // call returns after the worker has ended.
    int install(const std::vector<int>& parts, const std::string& installRoot, bool wait);
    // The same, returning the install operation, which the caller holds: its startCode is what install
    // returns, its outcome the run's.
    // completion: the installation that did not finish which this one completes (InstallToComplete); the
    // operation holds it.
    std::shared_ptr<OperationRun> Install(const std::vector<int>& parts, const std::string& installRoot, bool wait,
                                          const InstallCompletion& completion = InstallCompletion());
    // The checks by which install refuses to start (the database port taken, a service name that
    // another program holds, a first installation's data folder holding data already), each told to the user (or logged in an unattended run): the exit code
    // of the refusal, or kExitSuccess. Asked by install itself, and by a caller that must not change
    // anything before it knows the installation will start.
    // completion: the installation that did not finish which the install completes (its data path is the
    // unfinished run's own, never data kept before it).
    int InstallRefusal(const std::vector<int>& parts, const std::string& installRoot,
                       const InstallCompletion& completion = InstallCompletion());
    // A first installation of the root makes an earlier removal's record of it history: a later removal
    // never takes that record's data path or components for the new installation's.
    void SupersedeRemovalRecord(const std::string& installRoot);
    // The install of the parts into the root as an operation of its own, decided and run on the calling
    // thread (install's worker runs the operation install decided and holds; nothing looks one up).
    void installAllProcess(std::vector<int> parts, std::string installRoot);
    // The works of the operations' single stages (InstallOperation.h), without their counting and their
    // cancel checks, which the runner does: the platform's processes of the root stopped; the preparation
    // and the completion (no work of their own).
    void stopRunningProcesses(const std::string& installRoot);
    void prepareStage(const std::vector<int>& parts, const std::string& installRoot);
    void postInstallStage(const std::vector<int>& parts);
    // The component stage's work (ComponentsStage): for each batch of the stage's plan, the work its
    // runner does, with a component object of the batch's own sharing the operation's run; a unit the run
    // the operation completes installed is not done again.
    BatchWorkOf installComponents(const std::string& installRoot, const OperationRun& operation);
    // One component's unit with the given component object, on the calling thread, as the component
    // stage's batches run it (the runner counts it and records its failure): its `installing`, the unpack
    // and its `installed` as one sequence that stops at the first failed vital action, then the end checks;
    // what it saved and did not restore is put back when it stopped.
    UnitResult installOneComponent(const int& componentId, const std::string& installRoot, CComponentImp& component);
    // The works of the component groups, each made on the group's own thread and logging its time when
    // no unit of it was left out for a cancel.
    BatchWork installDatabaseGroup(const std::string& installRoot, const std::shared_ptr<const Run>& run,
                                   const std::vector<int>& kept);
    BatchWork installServerGroup1(const std::string& installRoot, const std::shared_ptr<const Run>& run,
                                  const std::vector<int>& kept);
    BatchWork installServerGroup2(const std::string& installRoot, const std::shared_ptr<const Run>& run,
                                  const std::vector<int>& kept);
    // The client-setup group's work: its one unit runs the desktop client's setup program (it does not start
    // after a cancel; the cancel ends it while it runs) and is judged by the client folder it must leave.
    BatchWork installClientSetup(const std::string& installRoot, const std::shared_ptr<const Run>& run,
                                 const std::vector<int>& kept);
    // The uninstall entry stage's work: the product's entry written (none for a full package that installs
    // only the desktop client, whose setup program registers it).
    void writeUninstallRegistry(const std::string& installRoot);
    // The shortcuts stage's work (the parts are not used), for the operation whose stage it is (the agent's
    // shortcuts when a group thread of it unpacked the agent).
    void createShortcuts(const std::string& installRoot, const std::vector<int>& parts, OperationRun& operation);
    // Deletes the named values of the key below the root (an empty name: the default value), one
    // log line each. False when the key does not open or the last deletion failed.
    bool DeleteRegValue(const std::string& key, const std::vector<std::string>& valueNames, HKEY__* root);
    // Deletes the uninstall entry of the product type; counts one stage when asked.
    void deleteUninstallRegistry(int productType, bool countStage);
    // Deletes the product type's data folder below the public folder (not to the recycle bin). True when
    // it is not there afterwards; a folder that resists is logged.
    bool DelPublicDataDir(int productType);

    // --- repair and modify (ProcessMgrMaintenance.cpp) ------------------------------------------
    // The repair: installs the installed parts again over themselves; in an upgrade mode (or after a
    // silent upgrade recorded run mode 3) the steps upgrade them. Returns the repair operation, which the
    // caller holds and whose outcome it reads. With wait set the call returns after the worker has ended
    // and the finished callback was called. Without an install folder, or with no installed component,
    // nothing starts: the failure is recorded and told as the end of an operation is (finished callback,
    // abort callback). within: the operation whose stage the repair is (the upgrade's repair of the
    // installed parts), which reads the repair as the operation that runs on its behalf from its begin.
    std::shared_ptr<OperationRun> startRestore(bool wait, OperationRun* within = nullptr);
    // Changes the installed parts to the wanted ones (a set: order and repetition do not matter): removes
    // the components no wanted part holds, installs those of the added parts. Refuses, as the install
    // does, when an added part brings the database and its port is taken: the refusal's exit code is
    // returned, nothing changed (kExitInstallFailure without an install folder, told as an operation's
    // end). Its worker runs detached unless the run is unattended; it signals its end in every case.
    int modify(const std::vector<int>& wantedParts);
    // The same, returning the modify operation (its startCode is what modify returns).
    std::shared_ptr<OperationRun> Modify(const std::vector<int>& wantedParts);
    // --- uninstall operation (ProcessMgrUninstall.cpp) ------------------------------------------
    // Removes the installed product (UninstallOperation.h): its record is begun before the first change,
    // every component is removed in the installed list's order (after those of an unfinished removal its
    // record shows; never one whose folder another registered product of ours keeps), the clean-up runs,
    // and what stayed is recorded as a failure (FailureExitCode tells files in use from the rest); the
    // uninstall entry and public data folder go last unless something other than files in use stayed.
    // False when no installation was found (no install root): nothing started and no callback follows.
    // With wait set the call returns after the worker has ended, which then calls the finished callback.
    bool uninstall(bool wait);
    // The same, returning the removal operation; nullptr when no installation was found.
    std::shared_ptr<OperationRun> Uninstall(bool wait);
    // The removal of the installed product as an operation of its own, decided and run on the calling thread.
    void uninstallProcess();
    // The uninstall operation's removal stage: one removal unit per component, in the given order, each
    // counting one stage, with the operation's run.
    OperationStage uninstallComponents(const std::vector<int>& components, const std::string& installRoot,
                                       const std::shared_ptr<const Run>& run);
    // The components a removal of the parts takes, in removal order (ComponentsToRemove), each once: the
    // parts that stay keep what they share with the removed ones, and a component whose folder another
    // registered product of ours keeps stays (logged). The modify's removals.
    std::vector<int> uninstallParts(const std::vector<int>& parts, const std::vector<int>& stayingParts,
                                    const std::string& installRoot);
    // After the removal (a stage of the uninstall operation): the install folder's log folder, the
    // database data, the install folder (none of them where another registered product of ours keeps
    // it), the kept data moved back beside the recorded data path, the client's leftovers (only when no
    // client stays registered) and its start-menu folders. What a running program still holds is told to
    // Windows to delete at the next restart and recorded as files in use; data that could not be deleted
    // or moved back, and files Windows could not be told of, are recorded as failures.
    // The operation's own kept data (its keptData) decide what stays. The first gathers which products of
    // ours are registered where; the second is given what the removal gathered when it was decided (those
    // registrations do not change while it runs: other products' entries are not its to touch).
    void cleanupAfterUninstall(OperationRun& operation);
    void cleanupAfterUninstall(OperationRun& operation, const OwnershipRule& ownership);
    bool IsInstallDirEmpty();
    // Deletes the public folder's name\subFolder (not to the recycle bin) when it is there.
    void DelPublicFolder(const std::string& name, const std::string& subFolder);
    // Deletes the uninstall key of HKEY_LOCAL_MACHINE named by the GUID.
    void DeleteUninstallSubKey(const std::string& key);
    // The failures recorded where only files in use stayed.
    int FilesInUseFailures() const;
    // Records what a removal left that a running program holds (deleted at the next restart), in the
    // operation's outcome; without one, in the last operation begun's.
    void RecordFilesInUse(OperationRun& operation, const std::string& what);
    void RecordFilesInUse(const std::string& what);

    // --- cancel and roll-back (ProcessMgrCancel.cpp) ----------------------------------------------
    // Stops the running operation (the user's cancel, or the reason noted before: a failed database
    // initialisation) and starts a detached waiter that tells the cancel-finished callback once the
    // operation's worker has ended. The components inside their steps finish them, no other starts, and
    // a client setup program that runs is ended with its whole process tree (one not started yet never
    // starts). Returns at once, on the caller's thread waiting for nothing. A second cancel of the same
    // operation does nothing more. False when the operation had counted its last stage: it is complete,
    // nothing is stopped and no waiter reports.
    bool cancel();
    // The same for the operation the caller holds (cancel: the last one begun).
    bool Cancel(const std::shared_ptr<OperationRun>& operation);
    // The waiter's body: waits for the operation's end within kWorkerEndBoundMs, then reports once,
    // ended or not.
    void waitCancelThreadProc(std::shared_ptr<OperationRun> operation);
    // The waiter's report: calls the cancel-finished callback; whether the operation's worker has ended
    // (the callback's receiver asks the operation the same).
    bool cancelWaitPredicate(OperationRun& operation);
    // Takes back what the stopped installation began (Rollback.h), as an operation of its own that
    // starts with the progress at 0: the units its record shows begun, last first, then after a first
    // installation its uninstall entry and the folders it created. The runtimes stay. Unattended (wait)
    // the call returns after its worker; else the worker runs detached and signals its end. A roll-back
    // nobody asked for (the database could not be initialised) ends failed (1603). Once per operation.
    void rollbackAfterCancel(bool wait = false);
    // The same, returning the roll-back operation (the operation it was asked for when that one was rolled
    // back already, or is the roll-back itself).
    std::shared_ptr<OperationRun> RollBack(bool wait = false);
    // The roll-back of the stopped operation the caller holds (RollBack(wait): the last one begun).
    std::shared_ptr<OperationRun> RollBack(const std::shared_ptr<OperationRun>& stopped, bool wait);
    // Why the last roll-back was made: the user's cancel, or the stop reason of the installation (kNone
    // when none was made).
    StopReason RollbackCause() const { return m_rollbackCause; }
    // A roll-back that did not finish (the program was ended halfway; its own record says so) is completed
    // before this run changes anything: the units it had not removed yet, then its clean-up, on the calling
    // thread. Its record is believed only for the root given (the product's registered or default one).
    // True when there was one to complete.
    bool CompleteUnfinishedRollback(const std::string& root);

    // --- client-only install (ProcessMgrClient.cpp) ---------------------------------------------
    void installClient(const std::string& installRoot, bool wait);
    // The same, returning the client installation's operation.
    // completion: as Install's (the units the unfinished client installation installed are kept).
    std::shared_ptr<OperationRun> InstallClient(const std::string& installRoot, bool wait,
                                                const InstallCompletion& completion = InstallCompletion());
    // The client's installation as an operation of its own, decided and run on the calling thread.
    void installClientProcess(std::string installRoot);
    // The shortcuts an earlier installation of the client left (the client's and its uninstaller's, the
    // video player's), removed before the client is installed again over it; the reinstall makes its own.
    void RemoveClientShortcuts();

    // --- failures of the running operation -------------------------------------------------------
    // A component whose archive did not unpack, whose step aborted or that did not leave behind what
    // it must is recorded here, in the current operation's outcome; the operation goes on, and its end
    // reports the failures.
    void RecordFailure(int componentId, const std::string& what);
    void RecordFailureOfKind(int componentId, const std::string& what, FailureKind kind);
    // A failure of the operation that belongs to no component (a stage before the components).
    void RecordRunFailure(const std::string& what);
    std::vector<std::string> GetFailures();
    bool HasFailures();
    // Logs the failures not told yet and tells the user of them once (a box in an attended run, the
    // log otherwise): after the component stage and at the end of a worker. Nothing when there are none.
    void ReportFailures();

    // --- component deployment (ProcessMgrDeploy.cpp) ---------------------------------------------
    // Unpacks the component's archive into its folder, outside any operation (a unit's unpack is its
    // plan's, DeployPlanOf); true when it unpacked (or the id has none).
    bool deployComponent(const std::string& installRoot, int componentId);
    // The same as the unpack action of the component's unit: one action (Plan::DeployComponent),
    // described by its archive and folder, that does deployComponent's work and is judged by its result.
    // Made outside any operation, it notes the agent's unpack on none (DeployPlanOf: on the unit's own).
    Plan deployPlan(const std::string& installRoot, int componentId);
    // Writes the archive resource to the temporary folder and unpacks it into the folder; true when
    // the 7-Zip program reported success.
    bool unrarComponents(const std::string& folder, const std::string& archiveName, int resourceId,
                         const std::string& resourceType);
    // The database-initialisation stage's work, on the run of its operation.
    void initData(const std::string& installRoot, const std::shared_ptr<const Run>& run);
    // The player stage's work (the client-only installation), on the run of its operation: the client's
    // player installed.
    void installPelvane(const std::string& installRoot, const std::shared_ptr<const Run>& run);
    // The ADS package's extraction run: its component archives and runtime installers written into the
    // temporary folder, nothing unpacked. False when one of them was not written.
    bool unrarADSComponentsToTempDir();

    // --- runtimes and the cleaner tool (ProcessMgrRuntimes.cpp) ----------------------------------
    // The runtimes stage's work: the runtimes the computer lacks installed, in order. False when a
    // cancel cut it short.
    bool installRuntimeLibraries(OperationRun& operation);
    // The cleaner tool of a fresh installation. False when a run of it was still going at its bound
    // (the run's bounds.cleanerRunMs): it was ended with every program it started, and the installation
    // must not go on as if it had finished. True otherwise, also when the tool is missing or did not start.
    bool RoziRaroz(const RunBounds& bounds = RunBounds());
    std::string ReadRoziRarozCheck(const std::string& xmlPath);
    std::string ReadRoziRarozResult(const std::string& xmlPath);

    // --- platform services (ProcessMgrServices.cpp) ----------------------------------------------
    // Stops the package's services (ServicesToStop) that are ours: registered for a program inside the
    // install root. One of the name that another program registered keeps running.
    void StopServices(const std::string& installRoot);
    // The agent-start stage run outside any operation, on a run gathered for it (StartAgent). An agent
    // service of another installation (its program outside the root) is the one this installation uses:
    // neither stopped nor started; one that does not run is the run's failure.
    int startServices(const std::string& installRoot);

    // --- platform processes and client clean-up (ProcessMgrProcesses.cpp) -----------------------
    // The folders this installation's programs lie in: the install root (this run's and the one the
    // product's uninstall entry names) and the client folders (ClientFolders) outside it. A program is
    // ended only because its image lies in one of these: a name alone is no proof that it is ours.
    std::vector<std::string> OwnProgramFolders();
    // Whether a process of the exe name runs from a folder of ours.
    bool IsWatchDogRunning(const std::string& exeName);
    bool IsAnyWatchDogRunning();
    // The agents and older watchdogs, and the client's companions, running from a folder of ours are
    // ended and waited for; programs of their names elsewhere keep running. Each answers the paths of
    // the programs it ended, so that a run that ends without its work can start them again.
    // The second of each is given the folders of ours (OwnProgramFolders), worked out once for both.
    std::vector<std::string> TerminateWachDog();
    std::vector<std::string> TerminateWachDog(const std::vector<std::string>& ownFolders);
    std::vector<std::string> TerminateTuvoPD();
    std::vector<std::string> TerminateTuvoPD(const std::vector<std::string>& ownFolders);
    // Both of the above, agents first, from one look at the running processes while nothing is ended.
    std::vector<std::string> TerminateDesktopPrograms(const std::vector<std::string>& ownFolders);
    std::string GetClientExeName(int brandType, std::string brandName, bool professional);
    bool IsClientRunning();
    // The desktop client's folders of this machine's installations ("<install folder>\Client").
    std::vector<std::string> ClientFolders();
    // Ends the client's processes whose image lies in one of those folders, and waits for them.
    void TerminateClient();
    // Clears the desktop client's leftovers of an earlier installation (its cache below the public
    // folder, the player's folder) into the recycle bin, for the full and the client packages while no
    // client is registered. False when one of them is still there afterwards: the user is told which
    // (ProcessMgrClientCache.cpp; only logged in a run without a user).
    bool CheckClientCachePath();
    void RemoveOldShortcuts(const std::string& brandName);
    std::string GetNpfDir();
    void WriteWebPortToSetupXml(bool maintainCopy);
    // The current operation's chosen web port (OperationRun::webPort).
    void SetWebPort(int port) { CurrentRun()->webPort = port; }
    int GetWebPort() const { return CurrentRun()->webPort; }

    // --- local web servers and their web clients (ProcessMgrWeb.cpp) ------------------------------
    // The platform's HTTP port: the port chosen in this run (SetWebPort) when there is one, else the
    // settings file's (Setup.xml, then its maintain copy; WebPorts.h), 80 without one or for a value
    // that is not a port (logged).
    int GetHttpPort();
    // The settings file's HTTPS port, 443 without one (logged as above).
    int GetHttpsPort();
    // The storage-access component's web port (its Tomcat server.xml), 9012 without one.
    int GetSacTomcatPort();
    std::string GetCalderinWebUrl();
    // Each opens "http://127.0.0.1:<port>" of its server through the address opener.
    void OpenPlatformWebClient();
    void OpenApiWebClient();
    void OpenSacWebClient();
    void OpenCalderinWebClient();
    // The web-client shortcut's target for the product type: Calderin's address, the storage-access
    // component's port, else the platform's HTTP port (the one chosen in this run when there is one).
    std::string WebClientShortcutAddress(int productType);
    // What opens an address: the shell's "open" unless replaced (tests read the addresses given).
    using AddressOpener = std::function<void(const std::string& address)>;
    static void SetAddressOpener(AddressOpener opener);

    // --- ports a component wanted and nobody replaced --------------------------------------------
    // The port was taken and no other one was chosen (the prompt closed, or no user there): recorded
    // as the component's failure, and the operation's exit code says a port was busy when every
    // failure is such a port.
    void RecordBusyPort(int componentId, int port);
    // The current operation's exit code (OperationExitCode): with failures and no stop, kExitPortInUse
    // when every recorded failure is a busy port, kExitRestartRequired when every one is files in use
    // that a removal left, else kExitInstallFailure; a stop gives its reason's code.
    int FailureExitCode();
    static std::string GetXmlText(const tinyxml2::XMLElement* element);
    // Keeps the text of the element ClusterSharePath directly below the file's root element as the
    // installed platform's cluster share path; nothing changes when the file or the element is
    // missing. Written by SYS's step on its worker, read by steps on the others: under a lock.
    void ReadClusterSharePath(const std::string& xmlFile);
    std::string GetClusterSharePath();

    // --- processes --------------------------------------------------------------------------------
    // A program known only by its name is this product's when its image lies inside a folder of
    // ours: the callers give the folder (a component's folder, the install root). A program of the
    // same name elsewhere is another component's or another product's and is neither found nor ended.
    bool IsProcessRunning(const std::string& exeName, const std::string& folder);
    // Ends every process of that name inside the folder and waits (bounded) until each is gone.
    void TerminateProcessByName(const std::string& exeName, const std::string& folder);

    // --- database-upgrade check and implicit upgrade (ProcessMgrDbUpgrade.cpp) ---------------------
    // The check: runs the upgrade tool once (unpacked into its folder with this run's setup) and answers
    // the upgrade type: 1 within the installation, 2 the implicit upgrade, -1 refused or failed with the
    // message set. A running tool is never ended: the check refuses; the tool it starts is watched like
    // the upgrade (WatchDBUpgradeTool) and left running at its bound. Records whether type 2 was found.
    // Inside the operation given (the upgrade's check stage) its steps read that operation's run; without
    // one (the page's or the unattended run's check before the upgrade begins) a run gathered for it.
    int CheckDbUpgradeType(CString* message, OperationRun* operation);
    // The check on a detached thread; its result through the db-upgrade-type callback.
    void StartCheckDbUpgradeType();
    void CheckDbUpgradeTypeThreadProc();
    // The implicit upgrade, as the upgrade operation runs it (its implicit-upgrade stage), inside the
    // operation given, on the caller's thread: the tool the check left, its progress 0..100 through the
    // implicit-progress callback while it runs, then 101 once it has ended without error; its failures told
    // in boxes (a log line in an unattended run). Its exit code, the operation stopped with it when it is
    // not kExitSuccess.
    int DBUpgradeImplicit(OperationRun& operation);
    // The same as an operation of its own, on a detached thread (the implicit upgrade without the upgrade
    // around it). wait is the run's unattended flag (IsWait()): the messages follow it. Its end, either
    // way, through the implicit-upgrade-finished callback; a failure is the operation's outcome (stopped
    // by the upgrade with its exit code, OperationExitCode), for the caller to tell.
    void DBUpgradeImplicit(bool wait);
    void DBUpgradeImplicitThreadProc();
    // The implicit upgrade of an unattended run, as the upgrade operation runs it without a page: inside
    // the operation given, on the caller's thread, without progress or boxes. Its exit code (kExitSuccess
    // once the tool has ended without error), the operation stopped with it otherwise.
    int SlientImplicitUpgrade(OperationRun& operation);
    // The same as an operation of its own.
    int SlientImplicitUpgrade();
    void SetImplicitUpgrade(bool implicit) { m_bImplicitUpgrade = implicit; }
    bool IsImplicitUpgrade() const { return m_bImplicitUpgrade; }
    // The exit code the last check's refusal calls for (kExitSuccess after a check that found a type):
    // 1618 for an earlier run's tool that still runs, 1460 for the tool that made no progress within its
    // bound, 1627 for any other refusal. Written by the check before its callback, as the implicit flag.
    int DbUpgradeCheckExitCode() const { return m_nDbUpgradeCheckCode; }
    // The installed product in the engine's folder holds the database-upgrade tool: only then is there a
    // database for the check to look at.
    bool HoldsDbUpgradeTool();
    // The installed platform is a ROZ version and this package is not marked as one.
    bool IsInstalledRozVersion();

    // --- the upgrade as one operation (ProcessMgrUpgrade.cpp) ---------------------------------------
    struct UpgradeRequest {
        // The folder the upgraded product is registered in: for the take-over of an older product of
        // the upgrade list its own registered folder; empty: this product's registered folder.
        std::string root;
        // The database-upgrade check's answer when the caller waited for it already (UpgradeOperation.h).
        int checkedType = kDbUpgradeNotChecked;
        // A page's questions, asked on the upgrade's worker: before the implicit database upgrade, and
        // after it whether the program and the incremental data go on. Without them (a run without a
        // user) both go ahead, and the implicit upgrade reports no progress and shows no box.
        std::function<bool()> askImplicit;
        std::function<bool()> askDataPart;
        // When the upgrade runs the database-upgrade check itself and the check refuses: on the worker,
        // before the end, with the check's message (empty when it named none). A page tells it.
        std::function<void(const CString& message)> checkRefused;
        // The older product taken over once the upgrade succeeded (none: nothing taken over).
        std::shared_ptr<const UpgradeConfig> takeOver;
        // At the upgrade's end, on its worker, with its exit code.
        std::function<void(int exitCode)> finished;
    };
    // The upgrade (UpgradeOperation.h): the database-upgrade check, the implicit upgrade when the check
    // asks for it, the repair of the installed parts with run mode 3 in the request's folder (its
    // progress through the progress callback, its end through the finished callback, as restore's), and
    // the take-over, only after everything before it succeeded. Returns the upgrade's own operation
    // object, which both sides hold: its outcome gives the exit code once it has finished. With wait set
    // the call returns after the upgrade has ended; else it runs on a detached worker.
    std::shared_ptr<OperationRun> Upgrade(UpgradeRequest request, bool wait);

private:
    CProcessMgr();
    ~CProcessMgr() = default;

    // The runner of the current operation (its own: OperationRun::Runner), for the members that run one
    // stage or unit of it by name.
    OperationRunner& Runner() { return CurrentRun()->Runner(); }
    // How an operation tells the failures it has not told yet (a box in an attended run, the log otherwise).
    void TellFailures(OperationRun& operation, const std::vector<std::string>& untold);
    // Runs the worker on a thread of its own; joins it when join is set, else detaches it.
    static void StartWorker(std::function<void()> work, bool join);
    // A new operation, clean, from now on the current one; it stops itself after an abort when nobody
    // is there to end it (stopsOnAbort: an unattended run).
    std::shared_ptr<OperationRun> BeginOperation(const std::string& name, bool stopsOnAbort);
    // Starts the worker of an operation the calling thread decided (its run, its stage list, its total),
    // with a log line that names that thread, the stages and the total; RunDecidedOperation is the worker's
    // side: it runs that list, with a line that names the worker's thread.
    void StartDecidedOperation(OperationRun& operation, std::function<void()> work, bool join);
    void RunDecidedOperation(OperationRun& operation);
    // The worker of an operation its entry decided: it holds the object, takes it (it runs once) and runs
    // its stages on the operation's own runner.
    void RunOwnOperation(const std::shared_ptr<OperationRun>& operation);
    // The install (or the repair) of the parts, begun, decided and run on the calling thread.
    void RunInstallHere(const std::vector<int>& parts, const std::string& installRoot, bool repair);

    // The language pack's stages, reported to its operation; the archives' unpack.
    // The agent start stage's work (InstallOperation.h), without its counting and its cancel check, on the
    // run of its operation.
    void StartAgent(const std::string& installRoot, const std::shared_ptr<const Run>& run);
    // The work of the client-only installation's own stage (ClientInstallOperation.h).
    void DeleteOlderMsiClientEntry();
    // The implicit upgrade's work (reported: with its progress and messages): its exit code, the
    // operation stopped with it when it is not kExitSuccess.
    int ImplicitUpgradeRun(OperationRun& operation, bool reported);
    friend class UpgradeStepsOfEngine;
    // The upgrade's stages on the calling thread, on its own operation object.
    void UpgradeProcess(const UpgradeRequest& request, const std::shared_ptr<OperationRun>& upgrade);
    // An operation that cannot start (no install folder): its failure recorded and told, its end signalled
    // and told as a worker's end would be.
    void EndWithoutWorker(OperationRun& operation, const std::string& why);
    // The finished callbacks of an unattended operation's end.
    void TellFinished(OperationRun& operation);
    // The selection the repair's stages read: the installed parts as if the user had chosen them.
    void SelectInstalledParts(const std::vector<int>& parts);
    // The data path, the hot spare's share path and the installed install type into the records, as a
    // repair and a modify find them.
    void SettleInstalledRecords();
    UnitResult InstallClientSetupUnit(const std::string& installRoot, const std::shared_ptr<const Run>& run);
    // A batch's work: its units with a component object of its own; timeFormat (or nullptr) logs its time.
    BatchWork ComponentGroupWork(const std::string& installRoot, const std::shared_ptr<const Run>& run,
                                 const std::vector<int>& kept, const char* timeFormat);
    // The group's work with its archives unpacked ahead of its units (UnpackAhead.h) where the run allows
    // it (UnpackAheadOf); what was unpacked ahead and not taken is deleted at the batch's end.
    BatchWork WithUnpackAhead(BatchWork work, const ComponentBatch& batch, const std::string& installRoot,
                              const std::shared_ptr<const Run>& run, const std::vector<int>& kept);
    // Whether the run this one completes installed the component (kept): it is not done again; a kept
    // agent counts as unpacked by the operation (none: not noted).
    bool KeptByCompletedRun(int componentId, const std::vector<int>& kept, OperationRun* operation);
    // deployPlan for a unit of the operation: the agent's unpack is noted on it (none: not noted).
    Plan DeployPlanOf(const std::string& installRoot, int componentId, OperationRun* operation);
    // The component stage's plan for the parts on the run's facts.
    ComponentStagePlan ComponentPlan(const std::vector<int>& parts, const StepFacts& run);
    // Decides the install (or repair) operation on the caller's thread: the run gathered once, the stage
    // list built once with the works it calls, the stage total. The component stage's plan.
    ComponentStagePlan PrepareInstallOperation(OperationRun& operation, const std::vector<int>& parts,
                                               const std::string& installRoot);
    // The same for the client-only installation.
    void PrepareClientOperation(OperationRun& operation, const std::string& installRoot);
    // The same for the modify of the parts (the selection the steps read set first, as the run reads it)
    // and for the removal of the installed product, each with its record's start.
    void PrepareModifyOperation(OperationRun& operation, const PartChange& change, const std::string& installRoot);
    // The removal is given the operations of its run record as they were read once for it.
    void PrepareUninstallOperation(OperationRun& operation, const std::string& installRoot,
                                   const std::vector<RecordedOperation>& removalRecord);
    // The folders of the install root (the root, the product's folder, its log folder, the folders right
    // below it that the components' folders lie in), the data path and the public data folder that are not
    // there yet: those the installation about to start creates (its record names them for a roll-back).
    std::vector<std::string> FoldersToCreate(const std::string& installRoot, const std::string& dataPath,
                                             const std::vector<int>& components);
    // The roll-back's work on its worker.
    // completing: an unfinished roll-back is completed (no installation stopped in this run).
    void RollbackProcess(std::shared_ptr<OperationRun> operation, const RollbackPlan& plan, const std::string& root,
                         const std::string& dataPath, bool completing);
    // One component's removal unit on the run (UninstallOperation.h).
    UnitResult RemoveComponentUnit(int componentId, const std::string& installRoot,
                                   const std::shared_ptr<const Run>& run);
    // The Calderin package's start-menu uninstall shortcut and web-client shortcuts; one that stays is the
    // operation's failure.
    void DeleteCalderinShortcuts(OperationRun& operation);
    // Whether data the operation keeps are still inside the folder (there the folder stays).
    bool KeptDataInside(const OperationRun& operation, const std::string& folder);
    friend class InstallStepsOfEngine;
    friend class ClientInstallStepsOfEngine;
    friend class ModifyStepsOfEngine;
    friend class UninstallStepsOfEngine;
    friend class RollbackStepsOfEngine;

    FnProgress m_fpProcessValue;
    FnProgress m_fpProcessImplicitValue;
    FnStatusText m_fpProcessText;
    FnNotify m_fpInstallFinished;
    FnOperationNotify m_fpOperationFinished;
    FnNotify m_fpCancelFinished;
    FnDbUpgradeType m_fpDbUpgradeTypeResult;
    FnNotify m_fpAbortInstall;
    FnNotify m_fpDbInitFailed;
    FnNotify m_fpImplicitUpgradeFinished;
    FnNotify m_fpBeforeCleanUp;
    std::string m_strInstallPath;
    std::string m_strDataPath;
    bool m_bKeepDbData = false;
    // The keep-data answer was given for this process's removal (SetKeepDbData), by the user or a step.
    bool m_bKeepDataAnswered = false;
    bool m_bPlatformPresent = false;
    std::shared_ptr<CMenuAndDesk> m_pMenuAndDesk;
    std::shared_ptr<CRegeditInfo> m_pRegeditInfo;
    // The operations: the current one's outcome and stage count stand for the engine's.
    CurrentOperation m_operations;
    int m_nSacInstallOption = 1;
    mutable std::mutex m_mtxRunBounds;
    RunBounds m_runBounds;
    std::mutex m_mtxClusterShare;
    std::string m_strClusterSharePath;
    // The last database-upgrade check found the implicit upgrade (written by the check's thread).
    std::atomic<bool> m_bImplicitUpgrade{false};
    // The exit code of the last check's refusal (written by the check's thread).
    std::atomic<int> m_nDbUpgradeCheckCode{0};
    // The operation a cancel was made for (a second cancel of it does nothing), whether its end was
    // reported, and the one a roll-back was made for.
    std::mutex m_mtxCancel;
    std::shared_ptr<OperationRun> m_cancelled;
    std::shared_ptr<OperationRun> m_rolledBack;
    std::atomic<StopReason> m_rollbackCause{StopReason::kNone};
};

// Where the uninstall operation keeps its run record: beside the product's public data folder, in the
// brand's public folder ("RunRecord-" + the product GUID + ".txt"), so that the removal of that folder
// never takes the record of the removal itself.
std::string UninstallRunRecordPath();

// What an installation's or a roll-back's record must agree with (Rollback.h) to be acted on: the root,
// the data path that is the product's own besides one inside the root, the product's public data folder
// and this computer's folders that must never be deleted.
RecordTrust RunRecordTrust(const std::string& root, const std::string& dataPath);

// The folders a removal that keeps the database's data keeps: the data path and the point-in-time archive
// the record in the install root's database folder names (read before that folder goes).
std::vector<std::string> KeptFolders(const std::string& dataPath, const std::string& installRoot);

// Where the install operation keeps its run record: "RunRecord.txt" in the product's public data folder,
// beside its other records. Made by nothing here: the record's writer makes the folder.
std::string InstallRunRecordPath();

// The work of deploying one component (Deployment.h): its log folder, its archive written and unpacked
// (under the archive file's lock), a database repair, the agent's product file. True when the unpack (and
// a repair's copy tool's) succeeded, or there is no archive. The system runner's kDeployComponent.
bool DeployComponentWork(const DeploymentWork& work);
// Deletes the product type's data folder below the public folder (not to the recycle bin); true when it
// is not there afterwards. The system runner's kDeletePublicData.
bool DeletePublicDataFolder(int productType);

} // namespace SetUp
