// The open-API stack's steps as plans (OpenApiPlans.h).
#include "OpenApiPlans.h"

#include "components/ComponentTable.h"
#include "plan/ConfigEdits.h"
#include "config/Codes.h"

namespace SetUp {

namespace {
// The scripts of the members, below their folders.
const char* const kJreScripts = "script\\jdk";
const char* const kNodejsScripts = "script\\nodejs";
// The redis member's scripts lie in a folder named "cache", so its path cannot be built from the
// service name as the gateway's are.
const char* const kRedisScripts = "script\\cache";
const char* const kMinioScripts = "script\\minio";
const char* const kStorageFile = "maintain\\Storage.xml";
// Where the database initialisation looks for the gateway's database scripts, below the install root.
const char* const kDatabaseFolder = "VRX Servers\\PostgreSQL11.8";

// Resolves a path below a member's own folder through its table row. With the root "C:\P", the jre
// member and "script\jdk" this gives "C:\P\VRX Servers\OpenAPI\jre\script\jdk".
std::string In(int componentId, const StepFacts& facts, const std::string& relative)
{
    return InComponent(Row(componentId), facts, relative);
}

// Each gateway service has its own script folder, so "Brevant-web" leads to "script\Brevant-web".
// The name must match the folder exactly as the archive lays it out.
std::string BrevantScripts(const StepFacts& facts, const std::string& service)
{
    return In(kComponentBrevant, facts, "script\\" + service);
}

// Compares whole names, case included. An empty list matches nothing, so with default facts no
// service counts as foreign and no gateway script counts as present.
bool Listed(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& listed : names)
        if (listed == name)
            return true;
    return false;
}

// Whether the service of the name is another program's (registered for a program outside the root): its
// stop and the scripts that act on it by name are left out, logged.
bool Foreign(const OpenApiFacts& openApi, Plan& plan, const std::string& service)
{
    // A match also adds a log line to the plan, so ask once per service and plan. A later check in
    // the same plan uses Listed, which leaves the plan as it is.
    if (!Listed(openApi.foreignServices, service))
        return false;
    plan.LogLine("service " + service + " is another program's: it is not stopped and its scripts are not run");
    return true;
}

// The earlier version's uninstall scripts, run whether there or not (a missing one fails inside the
// interpreter): what counts comes after them.
void AddOldScripts(Plan& plan, const std::string& folder, const std::string& parameter, bool withParameter)
{
    // The order is fixed: preuninstall.bat, then postuninstall.bat. Both are best effort, so a
    // failing first script does not keep the second from running.
    for (const char* script : {"preuninstall.bat", "postuninstall.bat"}) {
        if (withParameter)
            plan.RunBatch(folder, script, parameter).BestEffort();
        else
            plan.RunBatch(folder, script).BestEffort();
    }
}
} // namespace

const std::vector<ServiceScript>& BrevantUninstallScripts()
{
    // Built at the first call and shared by reference afterwards. The plans walk it in this order
    // and the fact gathering tests the same pairs, so the script looked for is the one that is
    // run. Note that "Brevant" is paired with preuninstall.bat, the other two with
    // postuninstall.bat.
    static const std::vector<ServiceScript> scripts = {
        {"Brevant-portal", "postuninstall.bat"},
        {"Brevant-web", "postuninstall.bat"},
        {"Brevant", "preuninstall.bat"},
    };
    return scripts;
}

// --- installation -----------------------------------------------------------------------------------

Plan JreInstallingPlan(const StepFacts& facts, const OpenApiFacts& openApi)
{
    // Outside a repair the plan holds just the two old scripts. A repair with two platform
    // services and the folder present has five actions: two stops, two scripts, the folder's
    // removal. Without the folder it has four. The removal is the one action here not marked best
    // effort, so its failure ends the step before the unpacking.
    const std::string scripts = In(kComponentJre, facts, kJreScripts);
    Plan plan;
    if (facts.repair) {
        // The platform's services run on this runtime: they let go of it before it is removed.
        for (const std::string& service : openApi.platformServices)
            plan.StopService(service, facts.root).BestEffort();
    }
    // The installed runtime's own uninstall scripts lie in its folder: they run while it is there.
    AddOldScripts(plan, scripts, "", false);
    // Waited for: the new runtime is unpacked into this folder next, and a removal still running would
    // take its files.
    if (facts.repair && openApi.jreFolderPresent)
        plan.RemoveFolder(ComponentFolder(Row(kComponentJre), facts));
    return plan;
}

Plan JreInstalledPlan(const StepFacts& facts, const OpenApiFacts& openApi)
{
    const std::string scripts = In(kComponentJre, facts, kJreScripts);
    Plan plan;
    // Unlike the old uninstall scripts these belong to the version just unpacked, and they are not
    // marked best effort.
    plan.RunBatch(scripts, "preinstall.bat");
    plan.RunBatch(scripts, "postinstall.bat");
    // Known only after the unpacking, as the archive may not bring the script. Its argument is the
    // jre member's folder itself, while Node.js passes a folder below its own.
    if (openApi.envScriptPresent)
        plan.RunBatch(scripts, "SetJREEnv.bat", ComponentFolder(Row(kComponentJre), facts));
    return plan;
}

Plan NodejsInstallingPlan(const StepFacts& facts)
{
    Plan plan;
    // No service is stopped and no folder removed here, so the plan is the same for a first
    // installation, a repair and an upgrade.
    AddOldScripts(plan, In(kComponentNodejs, facts, kNodejsScripts), "", false);
    return plan;
}

Plan NodejsInstalledPlan(const StepFacts& facts, const OpenApiFacts& openApi)
{
    const std::string scripts = In(kComponentNodejs, facts, kNodejsScripts);
    // The versioned folder below the member's folder. Both the environment script and the registry
    // value get this path, so a new runtime version needs kNodejsRuntimeFolder changed with the
    // archive.
    const std::string runtime = In(kComponentNodejs, facts, kNodejsRuntimeFolder);
    Plan plan;
    plan.RunBatch(scripts, "preinstall.bat");
    plan.RunBatch(scripts, "postinstall.bat");
    if (openApi.envScriptPresent)
        plan.RunBatch(scripts, "SetNodejsEnv.bat", runtime);
    // A first installation relies on the environment script alone.
    if (!facts.Fresh()) {
        // Written whether or not the environment script was there. It is vital: if the value
        // cannot be written, the step fails.
        plan.SetRegistryValue(RegistryRoot::kLocalMachine, kMachineEnvironmentKey, kNodejsPathValue, runtime);
        plan.LogLine(std::string(kNodejsPathValue) + " = " + runtime);
    }
    return plan;
}

Plan RedisInstallingPlan(const StepFacts& facts, const OpenApiFacts& openApi)
{
    // front() needs a row that names at least one service; on an empty list it is undefined.
    const std::string service = Row(kComponentRedis).services.front();
    Plan plan;
    // The plan then holds the log line alone: the scripts take the service's name and would act on
    // the other program's service.
    if (Foreign(openApi, plan, service))
        return plan;
    // The service is stopped before its scripts run. On a first installation there may be none to
    // stop, hence best effort.
    plan.StopService(service, facts.root).BestEffort();
    AddOldScripts(plan, In(kComponentRedis, facts, kRedisScripts), service, true);
    return plan;
}

Plan RedisInstalledPlan(const StepFacts& facts)
{
    const ComponentRow& row = Row(kComponentRedis);
    const std::string service = row.services.front();
    const std::string scripts = In(kComponentRedis, facts, kRedisScripts);
    Plan plan;
    // Both scripts are told the service name, but only postinstall.bat is held to a result.
    plan.RunBatch(scripts, "preinstall.bat", service);
    // The script is judged by what it leaves: the service must be registered for a program below
    // this root, or the step fails.
    plan.RunBatch(scripts, "postinstall.bat", service).Leaves(ServiceRegisteredIn(service, facts.root));
    // Comes last because the service must exist before its start type can be set. Outside a mirror
    // hot spare it adds no change of start type.
    AddMirrorManualStart(plan, row, facts);
    return plan;
}

Plan MinioInstallingPlan(const StepFacts& facts, const OpenApiFacts& openApi)
{
    const std::string service = Row(kComponentMinio).services.front();
    Plan plan;
    // Without the old script there is nothing to hand the service to, so it is removed directly.
    // This needs no Foreign check first: RemoveService is given the root and leaves another
    // program's service alone.
    if (!openApi.minioUninstallScriptPresent) {
        plan.RemoveService(service, facts.root);
        return plan;
    }
    if (Foreign(openApi, plan, service))
        return plan;
    plan.StopService(service, facts.root).BestEffort();
    // One script here, where redis has two. It was seen to exist, yet its failure still does not
    // stop the installation.
    plan.RunBatch(In(kComponentMinio, facts, kMinioScripts), "preuninstall.bat", service).BestEffort();
    return plan;
}

Plan MinioInstalledPlan(const StepFacts& facts)
{
    const ComponentRow& row = Row(kComponentMinio);
    const std::string service = row.services.front();
    Plan plan;
    // minio has no preinstall.bat call; this one script must leave the service registered below
    // the root.
    plan.RunBatch(In(kComponentMinio, facts, kMinioScripts), "postinstall.bat", service)
        .Leaves(ServiceRegisteredIn(service, facts.root));
    AddMirrorManualStart(plan, row, facts);
    return plan;
}

Plan BrevantInstallingPlan(const StepFacts& facts, const OpenApiFacts& openApi)
{
    Plan plan;
    // Goes first and on every kind of run, and is vital, so files of an earlier configuration do
    // not mix with the ones put there later.
    plan.RemoveFolder(In(kComponentBrevant, facts, "conf"));
    // Without its script (a first installation over an older layout) a service is removed directly.
    for (const ServiceScript& pair : BrevantUninstallScripts()) {
        // Decided for each service alone. On a repair with only the portal's script present, the
        // plan removes "conf", stops the portal, runs its script, then removes "Brevant-web" and
        // "Brevant" directly.
        if (!Listed(openApi.brevantScriptsPresent, pair.service)) {
            plan.RemoveService(pair.service, facts.root);
            continue;
        }
        // Skips this service only; the remaining ones are still taken down.
        if (Foreign(openApi, plan, pair.service))
            continue;
        plan.StopService(pair.service, facts.root).BestEffort();
        plan.RunBatch(BrevantScripts(facts, pair.service), pair.script, pair.service).BestEffort();
    }
    // Must follow the loop, because the uninstall scripts lie inside this folder.
    if (facts.upgrade)
        plan.RemoveFolder(ComponentFolder(Row(kComponentBrevant), facts));
    return plan;
}

Plan BrevantInstalledPlan(const StepFacts& facts)
{
    const ComponentRow& row = Row(kComponentBrevant);
    Plan plan;
    // One script per service in the table row's order, each required to leave its own service
    // registered.
    for (const std::string& service : row.services)
        plan.RunBatch(BrevantScripts(facts, service), "postinstall.bat", service).Leaves(ServiceRegisteredIn(service, facts.root));
    // Waited for and checked: the database initialisation runs these scripts after the components.
    const std::string database = facts.root + "\\" + kDatabaseFolder;
    // Each folder keeps its name at the target: "bin\Brevantdb\Brevant_init" goes to "VRX
    // Servers\PostgreSQL11.8\Brevant_init" below the root.
    for (const char* scripts : {"Brevant_init", "Brevant_update"})
        plan.CopyTree(In(kComponentBrevant, facts, std::string("bin\\Brevantdb\\") + scripts),
                      database + "\\" + scripts);
    // BrevantInstallingPlan removed "conf" before the unpacking; this fills it from the copy the
    // archive brought.
    plan.CopyTree(In(kComponentBrevant, facts, "conf-backup"), In(kComponentBrevant, facts, "conf"));
    AddMirrorManualStart(plan, row, facts);
    return plan;
}

Plan OpenDataServerInstallingPlan(const StepFacts& facts, const OpenApiFacts& openApi)
{
    const ComponentRow& row = Row(kComponentOpenDataServer);
    const std::string service = row.services.front();
    Plan plan;
    // Guards the stop and the script only. Storage.xml below is saved on a repair even when the
    // service is another program's.
    if (!Foreign(openApi, plan, service)) {
        plan.StopService(service, facts.root).BestEffort();
        plan.RunBatch(ComponentFolder(row, facts), "uninstall.bat", "").BestEffort();
    }
    if (facts.repair) {
        const std::string storage = InComponent(row, facts, kStorageFile);
        const std::string backup = InComponent(row, facts, BackupName(kStorageFile));
        // An earlier run's copy must never be restored in place of this run's; but without Storage.xml
        // it may be all that is left of it, and stays.
        plan.Delete(backup).OnlyIf(FilePresent(storage));
        // The fact was read before the plan started, while the deletion's condition above is
        // tested as the plan runs. A copy that fails, or leaves no backup, ends the step, so the
        // only Storage.xml is not unpacked over.
        if (openApi.storagePresent)
            plan.Copy(storage, backup).Leaves(FilePresent(backup)).Saves();
    }
    return plan;
}

Plan OpenDataServerInstalledPlan(const StepFacts& facts, const OpenApiFacts& openApi)
{
    const ComponentRow& row = Row(kComponentOpenDataServer);
    const std::string service = row.services.front();
    const std::string storage = InComponent(row, facts, kStorageFile);
    Plan plan;
    // Here the fact describes the folder after the unpacking. Without the file neither edit is
    // planned, since there is nothing to open.
    if (openApi.storagePresent) {
        if (facts.Fresh())
            plan.EditXml(configedit::StorageEditor(storage, facts.productType, facts.root, openApi.dbDataPath));
        // Only a mirror hot spare gives "2"; any other type, shared-storage hot spare included,
        // gives "0".
        const bool mirror = facts.installType == kInstallTypeMirrorHotSpare;
        plan.EditXml(configedit::NodeTextEditor(storage, "HotSpareInstallType", mirror ? "2" : "0"));
    }
    // The file saved before the unpacking goes back, its hot-spare type with it.
    if (facts.repair && openApi.storageBackupMade) {
        const std::string backup = InComponent(row, facts, BackupName(kStorageFile));
        // Follows the edits and precedes install.bat, so the saved file replaces the edited one
        // before the script runs.
        plan.Copy(backup, storage).Restores();
        // A copy left behind does no harm: the next repair deletes it before saving, if
        // Storage.xml is there.
        plan.Delete(backup).BestEffort();
    }
    plan.RunBatch(ComponentFolder(row, facts), "install.bat", openApi.clusterSharePath)
        .Leaves(ServiceRegisteredIn(service, facts.root));
    AddMirrorManualStart(plan, row, facts);
    return plan;
}

// --- removal ------------------------------------------------------------------------------------------

Plan JreUninstallingPlan(const StepFacts& facts)
{
    Plan plan;
    AddOldScripts(plan, In(kComponentJre, facts, kJreScripts), "", false);
    // Marks the actions added so far, so it has to be the last call on the plan.
    return plan.AllBestEffort();
}

Plan NodejsUninstallingPlan(const StepFacts& facts)
{
    Plan plan;
    AddOldScripts(plan, In(kComponentNodejs, facts, kNodejsScripts), "", false);
    return plan.AllBestEffort();
}

Plan RedisUninstallingPlan(const StepFacts& facts, const OpenApiFacts& openApi)
{
    const std::string service = Row(kComponentRedis).services.front();
    Plan plan;
    if (!Foreign(openApi, plan, service)) {
        // The stop and scripts are skipped for another program's service; the removal below is
        // planned either way, and also catches a service the scripts left registered.
        plan.StopService(service, facts.root);
        AddOldScripts(plan, In(kComponentRedis, facts, kRedisScripts), service, true);
    }
    plan.RemoveService(service, facts.root);
    return plan.AllBestEffort();
}

Plan MinioUninstallingPlan(const StepFacts& facts, const OpenApiFacts& openApi)
{
    const std::string service = Row(kComponentMinio).services.front();
    Plan plan;
    // Whether the script exists is not asked here, unlike at installation: a missing one merely
    // fails as best effort, and the removal below still follows.
    if (!Foreign(openApi, plan, service)) {
        plan.StopService(service, facts.root);
        plan.RunBatch(In(kComponentMinio, facts, kMinioScripts), "preuninstall.bat", service);
    }
    plan.RemoveService(service, facts.root);
    return plan.AllBestEffort();
}

Plan BrevantUninstallingPlan(const StepFacts& facts, const OpenApiFacts& openApi)
{
    Plan plan;
    // All services are stopped before "conf" is removed, so that none still holds its files. This
    // pass also writes the log lines for foreign services.
    for (const ServiceScript& pair : BrevantUninstallScripts())
        if (!Foreign(openApi, plan, pair.service))
            plan.StopService(pair.service, facts.root);
    plan.RemoveFolder(In(kComponentBrevant, facts, "conf"));
    for (const ServiceScript& pair : BrevantUninstallScripts()) {
        // Listed rather than Foreign, so that the log line is not added twice.
        if (Listed(openApi.foreignServices, pair.service))
            continue;
        // With no scripts present the plan has ten actions: three stops, the removal of "conf",
        // three service removals here and the same three again below.
        if (Listed(openApi.brevantScriptsPresent, pair.service))
            plan.RunBatch(BrevantScripts(facts, pair.service), pair.script, pair.service);
        else
            plan.RemoveService(pair.service, facts.root);
    }
    // Whatever the scripts did, no service of the gateway is left.
    for (const ServiceScript& pair : BrevantUninstallScripts())
        plan.RemoveService(pair.service, facts.root);
    return plan.AllBestEffort();
}

Plan OpenDataServerUninstallingPlan(const StepFacts& facts, const OpenApiFacts& openApi)
{
    const ComponentRow& row = Row(kComponentOpenDataServer);
    Plan plan;
    if (!Foreign(openApi, plan, row.services.front())) {
        plan.StopService(row.services.front(), facts.root);
        // Gets the cluster share path, where the same script gets an empty argument at
        // installation.
        plan.RunBatch(ComponentFolder(row, facts), "uninstall.bat", openApi.clusterSharePath);
    }
    return plan.AllBestEffort();
}

Plan WyfeVideoSDKUninstallingPlan(const StepFacts& facts, const AgentFacts& agent)
{
    Plan plan;
    AddAgentRemovalCalls(plan, facts, agent);
    // Deleted even if the agent's calls fail, as the whole plan is best effort.
    plan.DeleteShortcut(TextShortcut(false, "uninstallzirkpro"));
    return plan.AllBestEffort();
}

} // namespace SetUp
