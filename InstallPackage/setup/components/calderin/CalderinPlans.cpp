// The Calderin package's steps as plans (CalderinPlans.h).
#include "CalderinPlans.h"

#include "plan/ComponentCommands.h"
#include "config/Codes.h"

namespace SetUp {

namespace {
const char* FolderOf(int componentId)
{
    switch (componentId) {
    case kComponentCalderinCore: return "CalderinCore";
    case kComponentCalderinWebService: return "WebService";
    case kComponentMongoDb: return "MongoDB";
    default: return nullptr;
    }
}

// The service a component's own "PreInstall.bat" and "uninstall.bat" stop and delete by its name.
const char* ServiceOf(int componentId)
{
    switch (componentId) {
    case kComponentCalderinCore: return "CalderinCore";
    case kComponentCalderinWebService: return "CalderinWeb";
    case kComponentMongoDb: return "CalderinMongoDB";
    default: return nullptr;
    }
}

// The scripts act on the service by its name: they run only while that name is not another program's.
void OnlyForOurService(Plan& plan, int componentId, const StepFacts& facts)
{
    if (const char* service = ServiceOf(componentId))
        plan.OnlyIf(ServiceNotForeign(service, facts.root));
}
} // namespace

int CalderinInstallKind(const StepFacts& facts)
{
    return facts.installType == kInstallTypeNormal ? 1 : 2;
}

std::string CalderinScriptFolder(int componentId, const StepFacts& facts, const std::string& dataFolder)
{
    if (componentId == kComponentCalderinData)
        return dataFolder + "META_INFO";
    const char* folder = FolderOf(componentId);
    return folder ? facts.root + "\\" + folder + "\\META_INFO" : std::string();
}

Plan CalderinPreInstallPlan(int componentId, const StepFacts& facts, const std::string& dataFolder)
{
    Plan plan;
    const std::string scripts = CalderinScriptFolder(componentId, facts, dataFolder);
    if (!facts.Fresh() && !scripts.empty()) {
        plan.RunBatch(scripts, "PreInstall.bat");
        OnlyForOurService(plan, componentId, facts);
    }
    return plan;
}

Plan CalderinInstallPlan(int componentId, const StepFacts& facts, const std::string& dataFolder)
{
    Plan plan;
    const std::string scripts = CalderinScriptFolder(componentId, facts, dataFolder);
    if (scripts.empty())
        return plan;
    // The script installs the component: its exit code says whether it did. The interpreter would
    // report a missing script only in its hidden window.
    plan.Check(FilePresent(scripts + "\\Install.bat"));
    plan.Command(commands::BatchWithParams(scripts, "Install.bat", std::to_string(CalderinInstallKind(facts))));
    if (componentId == kComponentCalderinCore && facts.Fresh()) {
        const std::string config = facts.root + "\\Config.xml";
        plan.WriteResource(kCalderinConfigResource, "XML", config).BestEffort();
        plan.EditXml(configedit::NodeTextEditor(config, "InstallType", IsHotSpareInstallType(facts.installType) ? "2" : "0"))
            .BestEffort();
    }
    return plan;
}

Plan CalderinUninstallingPlan(int componentId, const StepFacts& facts)
{
    Plan plan;
    const std::string scripts = CalderinScriptFolder(componentId, facts, "");
    if (componentId != kComponentCalderinData && !scripts.empty()) {
        plan.RunBatch(scripts, "uninstall.bat");
        OnlyForOurService(plan, componentId, facts);
    }
    // The core's configuration, which its first installation wrote beside its folder, in the install root:
    // left there, it would keep the root.
    if (componentId == kComponentCalderinCore)
        plan.Delete(facts.root + "\\Config.xml");
    return plan.AllBestEffort();
}

} // namespace SetUp
