// The device gateways' and SWMS's steps as plans (GatewayPlans.h).
#include "GatewayPlans.h"

#include "components/ComponentTable.h"
#include "base/Version.h"
#include "config/Codes.h"
#include "plan/ComponentCommands.h"

namespace SetUp {

namespace {
const char* const kThreshold = "1.01.000";

// SWMS's gate: the comparison's plain "newer" only; a patch result (5, 6) does not count.
const VersionGate kPlainlyNewer{kThreshold, Base::kVersionNewer, true};

bool Present(const SwmsFacts& swms, const std::string& item)
{
    return swms.present.count(item) > 0;
}
} // namespace

// --- the ThirdPluginServer gateway ----------------------------------------------------------------------

Plan ThirdPluginServerInstallingPlan(const StepFacts& facts, bool fullGuidPackage)
{
    const ComponentRow& row = Row(kComponentThirdPluginServer);
    Plan plan;
    if (fullGuidPackage && UpgradePasses({kThreshold, kInstalledIsVersionOrOlder}, facts))
        plan.RemoveService(kOldGatewayService, facts.root);
    const std::string& service = row.services.front();
    // Its removal must have completed (waited for, bounded) before the install script registers the
    // name again: one still registered would make the script's registration fail unseen.
    plan.RemoveService(service, facts.root);
    AddEndProcesses(plan, row, facts);
    return plan;
}

Plan ThirdPluginServerInstalledPlan(const StepFacts& facts)
{
    const ComponentRow& row = Row(kComponentThirdPluginServer);
    Plan plan;
    AddInstallScript(plan, row, facts);
    AddMirrorManualStart(plan, row, facts);
    return plan;
}

Plan ThirdPluginServerUninstallingPlan(const StepFacts& facts, bool fullGuidPackage, bool stopScriptPresent)
{
    const ComponentRow& row = Row(kComponentThirdPluginServer);
    Plan plan;
    const bool oldService = facts.upgrade && fullGuidPackage && facts.installedVersion <= std::string(kThreshold);
    AddStandardRemoval(plan, row, facts, oldService ? std::vector<std::string>{kOldGatewayService} : row.services,
                       ComponentFolder(row, facts), stopScriptPresent);
    return plan;
}

// --- the extended device access service ------------------------------------------------------------------

Plan ExtendedDeviceAccessServerInstallingPlan(const StepFacts& facts)
{
    const ComponentRow& row = Row(kComponentExtendedDeviceAccess);
    Plan plan;
    AddRemoveServices(plan, row, facts);
    AddEndProcesses(plan, row, facts);
    // Gone already after its removal; the stop only makes sure.
    plan.StopService(row.services.front(), facts.root).BestEffort();
    // The installed version's own removal script, on every run; a first installation has none. It
    // deletes the service by its name: not while another program's service holds that name.
    plan.RunBatch(ComponentFolder(row, facts), "uninstall.bat", "")
        .OnlyIf(ServiceNotForeign(row.services.front(), facts.root))
        .BestEffort();
    return plan;
}

Plan ExtendedDeviceAccessServerInstalledPlan(const StepFacts& facts)
{
    const ComponentRow& row = Row(kComponentExtendedDeviceAccess);
    Plan plan;
    AddInstallScript(plan, row, facts);
    AddMirrorManualStart(plan, row, facts);
    return plan;
}

Plan ExtendedDeviceAccessServerUninstallingPlan(const StepFacts& facts, bool stopScriptPresent)
{
    Plan plan;
    AddStandardRemoval(plan, Row(kComponentExtendedDeviceAccess), facts, stopScriptPresent);
    return plan;
}

// --- SWMS ------------------------------------------------------------------------------------------------

const std::vector<SwmsKeptItem>& SwmsKeptItems()
{
    static const std::vector<SwmsKeptItem> items = {
        {"cert\\server.pem", false}, {"conf.xml", false}, {"tvms_conf.xml", false},
        {"script\\conf.lua", false}, {"data", true},      {"tvms_path.xml", false},
    };
    return items;
}

bool SwmsBacksUp(const StepFacts& facts, bool fullGuidPackage)
{
    return facts.repair || (facts.upgrade && !fullGuidPackage) || UpgradePasses(kPlainlyNewer, facts);
}

bool SwmsRestores(const StepFacts& facts)
{
    return Keeps(kPlainlyNewer, facts);
}

Plan SWMSInstallingPlan(const StepFacts& facts, const SwmsFacts& swms)
{
    const ComponentRow& row = Row(kComponentSwms);
    Plan plan;
    if (swms.stopScriptPresent && swms.uninstallScriptPresent) {
        // The component's own stop script; what counts is that the service and its processes are gone.
        // It stops the service by its name: not while another program's service holds it.
        plan.Command(commands::WaitForCmdExec(InComponent(row, facts, "stop.bat"), ""))
            .OnlyIf(ServiceNotForeign(row.services.front(), facts.root))
            .BestEffort();
        // While its processes run the service may only be marked for deletion; once they are ended,
        // the second removal must leave it gone.
        plan.RemoveService(row.services.front(), facts.root).BestEffort();
        AddEndProcesses(plan, row, facts);
        AddRemoveServices(plan, row, facts);
    } else {
        AddRemoveServices(plan, row, facts);
        AddEndProcesses(plan, row, facts);
    }
    if (!SwmsBacksUp(facts, swms.fullGuidPackage))
        return plan;

    // Every backup must be this run's: the installed step restores whatever backup it finds. An
    // earlier run's backup of an item that is not there is the one copy left of it (a run that stopped
    // before it put it back): it stays, and goes back.
    for (const SwmsKeptItem& kept : SwmsKeptItems()) {
        const std::string item = InComponent(row, facts, kept.item);
        const std::string backup = InComponent(row, facts, BackupName(kept.item));
        if (kept.folder) {
            // xcopy adds to a folder that is there: an earlier run's files would come back with it.
            plan.RemoveFolder(backup).OnlyIf(FilePresent(item));
            if (!Present(swms, kept.item))
                continue;
            plan.CopyTree(item, backup);
        } else if (Present(swms, kept.item)) {
            plan.Copy(item, backup);
        } else {
            plan.Delete(backup).OnlyIf(FilePresent(item));
            continue;
        }
        // What the installed step restores, a unit that stops before it puts back.
        if (SwmsRestores(facts))
            plan.Saves();
    }
    return plan;
}

Plan SWMSInstalledPlan(const StepFacts& facts, const SwmsFacts& swms)
{
    const ComponentRow& row = Row(kComponentSwms);
    Plan plan;
    const bool restores = SwmsRestores(facts);
    if (restores && !swms.backupsMade) {
        // Without this run's backups a restore could bring back an earlier run's files or replace
        // "data" with an incomplete copy: nothing is touched and the component has failed.
        plan.Custom("restore SWMS's certificate, configuration and data: the backups of this run were not made",
                    [] { return false; });
        return plan;
    }
    auto hasBackup = [&](const std::string& item) { return Present(swms, BackupName(item)); };
    auto backupOf = [&](const std::string& item) { return InComponent(row, facts, BackupName(item)); };

    const std::string certificate = "cert\\server.pem";
    if (restores && hasBackup(certificate)) {
        plan.Copy(backupOf(certificate), InComponent(row, facts, certificate)).Restores();
        plan.Delete(backupOf(certificate)).BestEffort();
    } else {
        // Also a restore without a kept certificate: the installation had none to keep.
        plan.MakeCertificates(facts.tempFolder, "SWMS", true);
        plan.Copy(CertificateFolder(facts.tempFolder, "SWMS") + "\\A-server", InComponent(row, facts, certificate));
    }

    if (restores) {
        std::vector<std::string> restored;
        for (const SwmsKeptItem& kept : SwmsKeptItems())
            if (!kept.folder && kept.item != certificate && hasBackup(kept.item)) {
                plan.Copy(backupOf(kept.item), InComponent(row, facts, kept.item)).Restores();
                restored.push_back(kept.item);
            }
        for (const std::string& item : restored)
            plan.Delete(backupOf(item)).BestEffort();

        // "data" goes only once its backup is known complete (the installing step checked the copy),
        // and each move waits for the one before.
        if (hasBackup("data")) {
            plan.RemoveFolder(InComponent(row, facts, "data"));
            plan.CopyTree(backupOf("data"), InComponent(row, facts, "data")).Restores();
            plan.RemoveFolder(backupOf("data")).BestEffort();
        }
    }

    AddInstallScript(plan, row, facts);
    AddMirrorManualStart(plan, row, facts);
    return plan;
}

Plan SWMSUninstallingPlan(const StepFacts& facts, bool stopScriptPresent)
{
    Plan plan;
    AddStandardRemoval(plan, Row(kComponentSwms), facts, stopScriptPresent);
    return plan;
}

} // namespace SetUp
