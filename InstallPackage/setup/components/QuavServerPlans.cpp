// The QuavServer component's steps as plans (QuavServerPlans.h).
#include "QuavServerPlans.h"

#include "ComponentTable.h"
#include "base/Log.h"
#include "config/Codes.h"

namespace SetUp {

namespace {
// A line of the installer's log at its place among the step's actions; never fails.
void AddLogLine(Plan& plan, const std::string& description, const std::string& line)
{
    plan.Custom(description, [line] {
        LOG("%s", line.c_str());
        return true;
    });
}
} // namespace

Plan QuavServerInstallingPlan(const StepFacts& facts, const QuavServerFacts& quav, const QuavServerHooks& hooks)
{
    const ComponentRow& row = Row(kComponentQuavServer);
    const std::string folder = ComponentFolder(row, facts);
    const std::string service = row.services.front();
    Plan plan;
    // The component's own scripts, there only when an earlier installation left them. A stop script
    // that hangs is ended after its time; what counts is that no process of the component is left.
    if (quav.stopScriptPresent)
        plan.RunBatch(folder, "stop.bat").Within(kQuavStopTimeoutMs).BestEffort();
    AddEndProcesses(plan, row, facts);
    // The uninstall script may be what removes the service: its absence is checked at the end.
    plan.RemoveService(service).Leaves(ServiceAbsent(service)).BestEffort();
    if (quav.uninstallScriptPresent)
        plan.RunBatch(folder, "uninstall.bat").BestEffort();

    // The installer's own batch removes an installed Npf package; nothing is known to depend on its result.
    if (quav.deleteNpfWritten) {
        plan.RunBatch(facts.tempFolder, kDeleteNpfBatch).BestEffort();
        AddLogLine(plan, std::string("log the run of ") + kDeleteNpfBatch,
                   std::string("execute file{") + kDeleteNpfBatch + "} finished.");
    }

    // A service that survived all of this is reported; its programs are gone (checked above), and the
    // install script is judged by the service it leaves.
    const auto& serviceExists = hooks.serviceExists;
    plan.Custom("check that service \"" + service + "\" is gone",
                [serviceExists, service] {
                    if (serviceExists && serviceExists(service)) {
                        LOG("%s uninstall failed", service.c_str());
                        return false;
                    }
                    return true;
                })
        .BestEffort();
    return plan;
}

Plan QuavServerInstalledPlan(const StepFacts& facts, const QuavServerFacts& quav, const QuavServerHooks& hooks)
{
    const ComponentRow& row = Row(kComponentQuavServer);
    const std::string archive = facts.tempFolder + kNpfArchive;
    const std::string installer = quav.npfFolder + "\\" + kNpfInstaller;
    Plan plan;
    // The Npf package: an archive that did not come or did not unpack is logged and the component
    // goes on without it.
    plan.Custom(std::string("write the installer's ") + kNpfArchive + " into " + facts.tempFolder,
                hooks.writeNpfArchive)
        .BestEffort();
    plan.Unpack(archive, quav.npfFolder).BestEffort();
    const auto& fileExists = hooks.fileExists;
    plan.Custom("check that \"" + installer + "\" is there",
                [fileExists, installer] {
                    if (fileExists && fileExists(installer))
                        return true;
                    LOG("npf_Install.exe not exist...");
                    return false;
                })
        .BestEffort();
    // Waited for: the component's service is registered only once the package's installer has ended.
    plan.RunBatch(quav.npfFolder, kNpfInstaller).Within(kNpfInstallTimeoutMs).BestEffort();

    AddInstallScript(plan, row, facts);
    plan.RunBatch(ComponentFolder(row, facts), "start.bat");
    AddLogLine(plan, "log the run of start.bat", "Quav Server start.bat");
    return plan;
}

} // namespace SetUp
