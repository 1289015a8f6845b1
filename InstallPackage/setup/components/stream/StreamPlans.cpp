// The stream services' steps as plans (StreamPlans.h).
#include "StreamPlans.h"

#include "components/ComponentTable.h"
#include "config/Codes.h"

namespace SetUp {

namespace {
const char* const kPreInstall = "PreInstall.bat";
const char* const kOwnPreInstall = "SMSPreInstall.bat";

// How the log names the twin.
std::string LogName(int componentId)
{
    return componentId == kComponentStreamMediaServer ? "Stream Media Server" : "Streaming Gateway";
}

// The installer's own pre-install script, run from the script folder. The script folder's
// PreInstall.bat goes first: when this run's script cannot be written or copied, no script of an
// earlier installation runs in its place.
void AddOwnPreInstall(Plan& plan, int componentId, const StepFacts& facts)
{
    const std::string scripts = StreamScriptFolder(componentId, facts);
    const std::string script = scripts + "\\" + kPreInstall;
    const std::string released = facts.tempFolder + kOwnPreInstall;
    const std::string name = LogName(componentId);
    plan.CreateFolder(scripts);
    plan.WriteResource(kStreamPreInstallResource, "BAT", released)
        .LogsOutcome("SMSPreInstall.bat release to Temp successed!!!", "SMSPreInstall.bat release to Temp failed!!!");
    plan.Delete(script);
    plan.Copy(released, script).BestEffort(); // judged by the check that follows
    plan.Check(FilePresent(script))
        .LogsOutcome("PreInstall.bat copy to " + name + " successed!!!", "PreInstall.bat copy to " + name + " failed!!!");
    plan.RunBatch(scripts, kPreInstall);
}
} // namespace

std::string StreamScriptFolder(int componentId, const StepFacts& facts)
{
    return InComponent(Row(componentId), facts, "script\\sms");
}

Plan StreamInstallingPlan(int componentId, const StepFacts& facts, const StreamFacts& stream, const StreamHooks& hooks)
{
    const ComponentRow& row = Row(componentId);
    Plan plan;
    AddRemoveServices(plan, StreamServices(stream.brandType), facts);
    AddEndProcesses(plan, row, facts);
    if (facts.Fresh())
        return plan;

    // Files the service generates; the new one makes them again.
    plan.Delete(InComponent(row, facts, "bin\\api_config.xml"));
    plan.Delete(InComponent(row, facts, "bin\\domain_list"));
    if (facts.repair) {
        plan.RunBatch(StreamScriptFolder(componentId, facts), kPreInstall);
        return plan;
    }
    if (stream.streamProgram) {
        // The old layout: its ports are kept in the component object, and the new version starts
        // from an empty folder.
        plan.Custom("save the stream ports of \"" + ComponentFolder(row, facts) + "\"", hooks.savePorts);
        plan.RemoveFolder(ComponentFolder(row, facts));
        return plan;
    }
    AddOwnPreInstall(plan, componentId, facts);
    return plan;
}

Plan StreamInstalledPlan(int componentId, const StepFacts& facts, const StreamFacts& stream, const StreamHooks& hooks)
{
    const ComponentRow& row = Row(componentId);
    const std::string scripts = StreamScriptFolder(componentId, facts);
    const std::string service = MainStreamService(stream.brandType);
    Plan plan;
    if (facts.upgrade) {
        plan.RunBatch(scripts, "upgrade.bat", "");
        // Writes only what an installing step of this component object saved.
        plan.Custom("write the saved stream ports into \"" + ComponentFolder(row, facts) + "\"", hooks.writePorts);
    }
    if (facts.repair)
        plan.RunBatch(scripts, "repair.bat");

    plan.RunBatch(InComponent(row, facts, "bin"), "install.bat", "");
    if (!service.empty())
        plan.Leaves(ServiceRegisteredIn(service, facts.root));
    plan.Custom("write the stream services' settings HKLM\\SOFTWARE\\Client\\YH", hooks.writeSettings);
    if (facts.installType == kInstallTypeMirrorHotSpare && !service.empty())
        plan.SetStartType(service, false);
    return plan;
}

std::string StreamStopFolder(int componentId, const StepFacts& facts)
{
    const ComponentRow& row = Row(componentId);
    return componentId == kComponentStreamMediaServer ? ComponentFolder(row, facts) : InComponent(row, facts, "bin");
}

Plan StreamUninstallingPlan(int componentId, const StepFacts& facts, const StreamFacts& stream, bool stopScriptPresent)
{
    const ComponentRow& row = Row(componentId);
    Plan plan;
    AddStandardRemoval(plan, row, facts, RowServices(row, stream.brandType), StreamStopFolder(componentId, facts),
                       stopScriptPresent);
    return plan;
}

} // namespace SetUp
