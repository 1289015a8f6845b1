#pragma once
// The plans of the database steps (component id 0, folder "VRX Servers\PostgreSQL11.8", the Windows
// service "PostgreSQL" with its data in the data path the user chose) and the decisions they share.
// OS-free; DatabaseSteps.cpp gathers the facts, runs the plans and makes the decisions that need the
// service's state or the result files.
//
// The database data are the user's: no action of these plans deletes or overwrites a folder that is
// the data path, holds it or lies inside it (the archive's data template, a recovery archive), and a
// data path that already holds a database cluster is never overwritten by the template.
#include <functional>
#include <string>
#include <vector>

#include "components/StepRules.h"

namespace SetUp {

constexpr const char* kDatabaseService = "PostgreSQL";
constexpr const char* kInitDbHelperService = "InitDBHelper";

// How often EnsureDBServiceRunning starts the database service again after its first start failed.
// Each start waits until the service runs or has stopped again (a failed start), bounded by the
// service manager's own limit for a start that stays pending; the attempts bound the whole.
constexpr int kDbServiceStartRetries = 11;
// How often StartDBService starts a database service that does not run, at most.
constexpr int kDbServiceStartAttempts = 10;
// How often the cluster initialisation's helper service is started, at most, with a pause between.
constexpr int kInitDbHelperStartAttempts = 5;
constexpr unsigned long kInitDbHelperRetryPauseMs = 1000;
// How long the cluster initialisation may take from the start of its script to its result file is the
// run's bound (run/Run.h: RunBounds::initDbResultMs).

// The cluster initialisation's results.
constexpr int kInitDbCreated = 0;
constexpr int kInitDbOldCluster = 1; // a database cluster is in the data path already: it is kept
constexpr int kInitDbFailed = 2;
constexpr int kInitDbNoAnswer = -1;

// The collation of language type 0, for a collation record without a name.
constexpr const char* kDefaultCollation = "en-x-icu";

// What the database steps know besides the run's facts.
struct DatabaseFacts {
    std::string dataPath;           // the database data path the user chose
    std::string collation;          // the ICU collation name of the run's collation record
    bool clusterInDataPath = false; // the data path holds a database cluster already (its PG_VERSION)
    bool serviceRegistered = true;  // the database service is registered for a program inside the install root
};

// The database component's folder: root + "\VRX Servers\PostgreSQL11.8".
std::string DatabaseFolder(const StepFacts& facts);
// Whether two folders are the same or one holds the other: a folder that may not be deleted while
// the other is to stay.
bool FoldersOverlap(const std::string& a, const std::string& b);

// --- the scripts' parameters --------------------------------------------------------------------------
// preinstall.bat: `<word> "<data path>" <install type>`; the word is UPGRADE, REPAIR or INSTALL.
std::string PreinstallParameters(const StepFacts& facts, const DatabaseFacts& db);
// The initdb install.bat: `"<data path>" <collation> <install type>` (the default collation when
// the record has none).
std::string InitDbParameters(const StepFacts& facts, const DatabaseFacts& db);
// instance_init.bat, x-createDB-Integration.bat and createDB.bat:
// `"<component folder>\" "<data path>" <install type>`.
std::string InstanceParameters(const StepFacts& facts, const DatabaseFacts& db);
// The collation the scripts get: the record's name, or kDefaultCollation when it is empty.
std::string EffectiveCollation(const std::string& collation);

// --- DatabaseInstalled -----------------------------------------------------------------------------------
// Repair and upgrade: preinstall.bat with REPAIR or UPGRADE, and after a repair the database service
// stopped and started again; a repair that finds the service no longer registered registers it again for
// the kept data (InstallService.bat, judged by the service it must leave registered; on a mirror hot spare
// set to start on demand) and starts it. Nothing is initialised or copied.
Plan DatabaseMaintenancePlan(const StepFacts& facts, const DatabaseFacts& db);
// Whether the run initialises the cluster with the initdb script (product types 0 and 17); the other
// product types copy the archive's data template into the data path.
bool InitialisesClusterWithInitDb(int productType);
// Whether the step starts the database service and creates its instance (product types 0, 15-17).
bool StartsDatabaseInstance(int productType);
// How a first installation gets its database cluster. A data path that holds a cluster already keeps
// it in every product type (the template is never copied over it): that is the old-cluster result,
// reported; initdb finds it itself. Without a data path nothing can be made.
enum class ClusterSource { kInitDb, kTemplate, kExistingCluster, kNoDataPath };
ClusterSource ChooseClusterSource(int productType, const DatabaseFacts& db);
// The template's copy into the data path, timed ("copy data time: %d"). A data path that holds a
// cluster already is never overwritten: the step reports kInitDbOldCluster instead (not this plan).
Plan DataTemplatePlan(const StepFacts& facts, const DatabaseFacts& db);
// After the cluster is there: the archive's data template removed (unless it is the data path, holds
// it or lies in it), preinstall.bat with INSTALL, InstallService.bat in "bin" with the data path
// (judged by the service it must leave registered, timed "install service time: %d"), and on a
// mirror hot spare the service set to start on demand.
Plan DatabaseRegistrationPlan(const StepFacts& facts, const DatabaseFacts& db);
// instance_init.bat in "cms_init", timed ("instance_init.bat time: %d").
Plan InstanceInitPlan(const StepFacts& facts, const DatabaseFacts& db);

// --- the cluster initialisation (InitDbBatExec) ------------------------------------------------------
// The initdb script's folder and its result folder.
std::string InitDbFolder(const StepFacts& facts);
std::string InitDbResultFolder(const StepFacts& facts);
// The result files, in the order they are looked for: "error_0.txt", "error_1.txt", "error_2.txt".
std::vector<std::string> InitDbResultFiles(const StepFacts& facts);
// The result of the files found: the first of 0, 1, 2 whose file is there, else kInitDbNoAnswer.
int InitDbResultOf(const std::vector<bool>& present);
// An earlier run's result files removed (each must be gone: a stale file would read as this run's
// result), then the initdb script with its parameters.
Plan InitDbScriptPlan(const StepFacts& facts, const DatabaseFacts& db);
// After the result (or the bound): the helper's programs in the component folder ended when no answer
// came, then the helper service removed (ours only). Best effort.
Plan InitDbCleanupPlan(const StepFacts& facts, bool answered);

// --- the database service ------------------------------------------------------------------------------
// A database service that does not run: stopped (ours only: one another program registered is not
// ours to stop), the database's own programs ended (a cluster process left behind holds the data
// folder's lock, and the service would not start over it), then started once. Best effort: the
// caller judges by the service's state afterwards.
Plan DbServiceRecoveryPlan(const StepFacts& facts);
// One start of the service, ours only (its program inside the root), best effort.
Plan ServiceStartPlan(const std::string& service, const std::string& root);

// --- the INITDATA stage -----------------------------------------------------------------------------------
// Whether initDatabase runs: not on a repair, on an upgrade only for product type 3, and for the full
// product types only when the platform servers were selected.
bool InitDatabaseRuns(const StepFacts& facts, bool serverSelected);
// The folder of x-createDB-Integration.bat: "Brevant_update" (upgrade) or "Brevant_init" in the
// component folder for product type 3; "" for the other types, which have none.
std::string InitDatabaseFolder(const StepFacts& facts);
// The log lines, x-createDB-Integration.bat in the initialisation folder (when there is one) and
// createDB.bat of the open-data server, each with the instance parameters and its output appended to
// "<root>\installation log\createDB.log".
Plan InitDatabasePlan(const StepFacts& facts, const DatabaseFacts& db);
// The repair of a mirror hot spare's installed platform (run mode 2, the servers selected): "2" as
// the InstallType of SYS's maintain\Config.xml when that file is there.
Plan SysHotSparePlan(const StepFacts& facts, int runMode, bool serverSelected, bool configPresent);
std::string SysMaintainConfig(const StepFacts& facts);

// --- removal ----------------------------------------------------------------------------------------------
// The point-in-time-recovery archive the removal may delete: the folder named by the first line of
// the record file (double quotes stripped), deleted only when it holds a base backup.
struct DbArchive {
    std::string recordFile;         // ...\qend_scripts\PITR\ArchivePathRecord\UseForClean\Path\ArchivePath.txt
    std::vector<std::string> lines; // the record's lines
    bool folderExists = false;      // the folder of the first line
    bool baseBackupExists = false;  // its "qend_pg_base_backup\base.tar.gz"
    std::string dataPath;           // the database data path, which no deletion may take
    // Whether the folder may be deleted at all (not a drive root or a system folder): the step asks.
    std::function<bool(const std::string&)> deletable;
    bool keepData = false; // the user keeps the database's data: the archive stays with them
};
std::string DbArchiveRecordFile(const StepFacts& facts);
std::string ArchiveFolderOf(const std::vector<std::string>& lines);
// The service and the three programs, then the archive: its lines logged as the product logs them,
// and a folder with a base backup moved to the recycle bin, unless it is the data
// path, holds it or lies in it, holds the install root, or may not be deleted, or the data are kept. Every
// action best effort.
Plan DatabaseUninstallingPlan(const StepFacts& facts, const DbArchive& archive);

} // namespace SetUp
