// The storage-access steps as plans (SacPlans.h).
#include "SacPlans.h"

#include "components/ComponentTable.h"
#include "config/Codes.h"

namespace SetUp {

namespace {
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// A first installation clears what an earlier installation of the component left: its own uninstall
// script, then its services (which must be gone: the install script registers them again). The script
// deletes the row's services by their names: not while any of them is another program's.
Plan ClearingPlan(const ComponentRow& row, const StepFacts& facts, const SacFacts& sac)
{
    Plan plan;
    if (facts.repair || facts.upgrade) {
        // The unpacking overwrites the programs the running services hold (a repair's and an upgrade's
        // alike); a service that is gone has nothing to stop.
        for (const std::string& service : row.services)
            plan.StopService(service, facts.root).OnlyIf(ServiceRegisteredIn(service, facts.root));
        return plan;
    }
    if (!facts.Fresh())
        return plan;
    if (sac.uninstallScriptPresent)
        plan.RunBatch(ComponentFolder(row, facts), "uninstall.bat")
            .OnlyIf(ServiceNotForeign(row.services, facts.root))
            .BestEffort();
    AddRemoveServices(plan, row, facts);
    return plan;
}

// The data folder and the install script with its parameter text, judged by the row's main service.
void AddRegistration(Plan& plan, const ComponentRow& row, const StepFacts& facts, const SacFacts& sac)
{
    const std::string folder = ComponentFolder(row, facts);
    plan.CreateFolder(SacDataFolder(facts, sac));
    plan.RunBatchArgs(folder, "install.bat", SacScriptParameters(folder, facts, sac))
        .Leaves(ServiceRegisteredIn(row.services.front(), facts.root));
}

// A repair's services after the unpacking: registered again by the install script where one of them is
// missing, else started again (a mirror hot spare's start on demand).
void AddRepairedServices(Plan& plan, const ComponentRow& row, const StepFacts& facts, const SacFacts& sac)
{
    if (sac.serviceMissing) {
        AddRegistration(plan, row, facts, sac);
        return;
    }
    if (facts.installType == kInstallTypeMirrorHotSpare)
        return;
    for (const std::string& service : row.services)
        plan.RunService(service, facts.root);
}

// An upgrade only unpacks over the old files: the services it stopped for that run again (a mirror's
// stay as its start on demand leaves them).
void AddUpgradedServicesStart(Plan& plan, const ComponentRow& row, const StepFacts& facts)
{
    if (facts.installType == kInstallTypeMirrorHotSpare)
        return;
    for (const std::string& service : row.services)
        plan.RunService(service, facts.root).OnlyIf(ServiceRegisteredIn(service, facts.root));
}
} // namespace

std::string SacDatabaseFolder(const StepFacts& facts)
{
    return ComponentFolder(Row(kComponentMdb), facts);
}

std::string SacDataFolder(const StepFacts& facts, const SacFacts& sac)
{
    return facts.installType == kInstallTypeSharedStorageHotSpare ? sac.clusterSharePath : SacDatabaseFolder(facts);
}

std::string SacScriptParameters(const std::string& componentFolder, const StepFacts& facts, const SacFacts& sac)
{
    const bool shared = facts.installType == kInstallTypeSharedStorageHotSpare;
    return Quoted(componentFolder) + " " + Quoted(SacDataFolder(facts, sac)) + " " +
           std::to_string(shared ? sac.installOption : 1);
}

Plan MdbInstallingPlan(const StepFacts& facts, const SacFacts& sac)
{
    return ClearingPlan(Row(kComponentMdb), facts, sac);
}

Plan MdbPortPlan(const StepFacts& facts)
{
    Plan plan;
    if (facts.Fresh())
        plan.Check(TcpPortFree(kSacDatabasePort))
            .LogsOutcome("", "Database " + std::to_string(kSacDatabasePort) + " port is in use.");
    return plan;
}

Plan MdbInstalledPlan(const StepFacts& facts, const SacFacts& sac)
{
    const ComponentRow& row = Row(kComponentMdb);
    Plan plan;
    if (facts.upgrade) {
        AddUpgradedServicesStart(plan, row, facts);
        return plan;
    }
    if (facts.repair)
        AddRepairedServices(plan, row, facts, sac);
    else
        AddRegistration(plan, row, facts, sac);
    AddMirrorManualStart(plan, row, facts);
    return plan;
}

Plan SacInstallingPlan(const StepFacts& facts, const SacFacts& sac)
{
    return ClearingPlan(Row(kComponentSac), facts, sac);
}

Plan SacInstalledPlan(const StepFacts& facts, const SacFacts& sac, unsigned short port)
{
    const ComponentRow& row = Row(kComponentSac);
    Plan plan;
    if (facts.upgrade) {
        AddUpgradedServicesStart(plan, row, facts);
        return plan;
    }
    // Written before the install script, which starts Tomcat on it; the port the archive delivered
    // stays when the default was free.
    if (facts.Fresh() && port != kSacWebPort)
        plan.SetXmlValue(InComponent(row, facts, kSacTomcatConfig), kSacTomcatPortPath, std::to_string(port));
    if (facts.repair)
        AddRepairedServices(plan, row, facts, sac);
    else
        AddRegistration(plan, row, facts, sac);
    AddMirrorManualStart(plan, row, facts);
    if (!facts.repair) {
        // The product configuration is the platform's record of the install type; a build without
        // it installs the service all the same (each is noted in the log when it fails).
        plan.WriteResource(kSacConfigResource, "XML", sac.configFile).BestEffort();
        plan.SetXmlValue(sac.configFile, "*/InstallType",
                         facts.installType == kInstallTypeMirrorHotSpare ? "2" : "0")
            .BestEffort();
    }
    return plan;
}

Plan SacUninstallingPlan(const StepFacts& facts, bool uninstallScriptPresent)
{
    const ComponentRow& row = Row(kComponentSac);
    Plan plan;
    // The script deletes the three services by their names: not while any of them is another program's.
    if (uninstallScriptPresent)
        plan.RunBatch(ComponentFolder(row, facts), "uninstall.bat").OnlyIf(ServiceNotForeign(row.services, facts.root));
    // Each service's removal waits until it is gone, which is what a pause after the script was for.
    AddRemoveServices(plan, row, facts);
    return plan.AllBestEffort();
}

Plan SacUninstalledPlan(const StepFacts& facts, const AgentFacts& agent)
{
    Plan plan;
    AddAgentRemovalCalls(plan, facts, agent);
    plan.DeleteShortcut(TextShortcut(false, "uninstallzirkpro"));
    plan.DeleteShortcut(TextShortcut(true, "zirkprowebcut"));
    return plan.AllBestEffort();
}

Plan MdbUninstallingPlan(const StepFacts& facts, bool uninstallScriptPresent)
{
    const ComponentRow& row = Row(kComponentMdb);
    Plan plan;
    // The script deletes the database's service by its name: not while another program's holds it.
    if (uninstallScriptPresent)
        plan.RunBatch(ComponentFolder(row, facts), "uninstall.bat")
            .OnlyIf(ServiceNotForeign(row.services.front(), facts.root));
    AddRemoveServices(plan, row, facts);
    return plan.AllBestEffort();
}

} // namespace SetUp
