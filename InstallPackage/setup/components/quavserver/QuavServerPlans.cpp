// The QuavServer component's steps as plans (QuavServerPlans.h).
#include "QuavServerPlans.h"

#include "components/ComponentTable.h"
#include "config/Codes.h"

namespace SetUp {

Plan QuavServerInstallingPlan(const StepFacts& facts, const QuavServerFacts& quav)
{
    const ComponentRow& row = Row(kComponentQuavServer);
    const std::string folder = ComponentFolder(row, facts);
    const std::string service = row.services.front();
    Plan plan;
    // The component's own scripts, there only when an earlier installation left them. A stop script
    // that hangs is ended after its time; what counts is that no process of the component is left.
    // Both scripts act on the service by its name: not while another program's service holds it.
    if (quav.stopScriptPresent)
        plan.RunBatch(folder, "stop.bat")
            .Within(kQuavStopTimeoutMs)
            .OnlyIf(ServiceNotForeign(service, facts.root))
            .BestEffort();
    AddEndProcesses(plan, row, facts);
    // The uninstall script may be what removes the service: its absence is checked at the end.
    plan.RemoveService(service, facts.root).BestEffort();
    if (quav.uninstallScriptPresent)
        plan.RunBatch(folder, "uninstall.bat").OnlyIf(ServiceNotForeign(service, facts.root)).BestEffort();

    // The installer's own batch removes an installed Npf package; nothing is known to depend on its result.
    if (quav.deleteNpfWritten) {
        plan.RunBatch(facts.tempFolder, kDeleteNpfBatch).BestEffort();
        plan.LogLine(std::string("execute file{") + kDeleteNpfBatch + "} finished.");
    }

    // A service that survived all of this is reported, and the step stops: the install script would
    // find its name still taken (also by another program's service, which is never removed).
    plan.Check(ServiceAbsent(service)).LogsOutcome("", service + " uninstall failed");
    return plan;
}

Plan QuavServerInstalledPlan(const StepFacts& facts, const QuavServerFacts& quav)
{
    const ComponentRow& row = Row(kComponentQuavServer);
    const std::string archive = facts.tempFolder + kNpfArchive;
    const std::string installer = quav.npfFolder + "\\" + kNpfInstaller;
    Plan plan;
    // The Npf package: an archive that did not come or did not unpack is logged and the component
    // goes on without it.
    plan.WriteResource(kNpfArchiveResource, "ZIP", archive).BestEffort();
    plan.Unpack(archive, quav.npfFolder).BestEffort();
    plan.Check(FilePresent(installer)).LogsOutcome("", "npf_Install.exe not exist...").BestEffort();
    // Waited for: the component's service is registered only once the package's installer has ended.
    plan.RunBatch(quav.npfFolder, kNpfInstaller).Within(kNpfInstallTimeoutMs).BestEffort();

    AddInstallScript(plan, row, facts);
    plan.RunBatch(ComponentFolder(row, facts), "start.bat");
    plan.LogLine("Quav Server start.bat");
    return plan;
}

Plan QuavServerUninstallingPlan(const StepFacts& facts, const QuavServerFacts& quav)
{
    const ComponentRow& row = Row(kComponentQuavServer);
    Plan plan;
    AddStopScript(plan, ComponentFolder(row, facts), quav.stopScriptPresent, row.services.front(), facts,
                  kQuavStopTimeoutMs);
    AddEndProcesses(plan, row, facts);
    AddRemoveServices(plan, row, facts);
    return plan.AllBestEffort();
}

Plan QuavServerUninstalledPlan(const QuavServerFacts& quav)
{
    Plan plan;
    if (!quav.npfFolder.empty())
        plan.RemoveFolder(quav.npfFolder);
    return plan.AllBestEffort();
}

} // namespace SetUp
