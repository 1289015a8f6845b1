// The stream services' steps as plans (StreamPlans.h).
#include "StreamPlans.h"

#include "ComponentTable.h"
#include "base/Log.h"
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

// After the copy of the installer's pre-install script: whether it is in the script folder, logged
// in the twin's words.
bool PreInstallCopied(const std::function<bool(const std::string&)>& fileExists, const std::string& script,
                      const std::string& name)
{
    const bool copied = fileExists && fileExists(script);
    if (copied)
        LOG("PreInstall.bat copy to %s successed!!!", name.c_str());
    else
        LOG("PreInstall.bat copy to %s failed!!!", name.c_str());
    return copied;
}

// The installer's own pre-install script, run from the script folder. The script folder's
// PreInstall.bat goes first: when this run's script cannot be written or copied, no script of an
// earlier installation runs in its place.
void AddOwnPreInstall(Plan& plan, int componentId, const StepFacts& facts, const StreamHooks& hooks)
{
    const std::string scripts = StreamScriptFolder(componentId, facts);
    const std::string script = scripts + "\\" + kPreInstall;
    const std::string released = facts.tempFolder + kOwnPreInstall;
    const auto createFolder = hooks.createFolder;
    plan.Custom("create folder \"" + scripts + "\"",
                [createFolder, scripts] { return createFolder && createFolder(scripts); });
    plan.Custom("write resource BAT 516 as \"" + released + "\"", hooks.writePreInstall);
    plan.Delete(script);
    plan.Copy(released, script).BestEffort(); // judged by the check that follows
    const auto fileExists = hooks.fileExists;
    const std::string name = LogName(componentId);
    plan.Custom("check \"" + script + "\" is there",
                [fileExists, script, name] { return PreInstallCopied(fileExists, script, name); });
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
    AddRemoveServices(plan, StreamServices(stream.brandType));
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
    AddOwnPreInstall(plan, componentId, facts, hooks);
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
        plan.Leaves(ServiceRegistered(service));
    plan.Custom("write the stream services' settings HKLM\\SOFTWARE\\Client\\YH", hooks.writeSettings);
    if (facts.installType == kInstallTypeMirrorHotSpare && !service.empty())
        plan.SetStartType(service, false);
    return plan;
}

} // namespace SetUp
