// Starting and stopping the platform's agent (AgentRunPlans.h).
#include "AgentRunPlans.h"

#include "base/Log.h"
#include "config/Codes.h"

namespace SetUp {

std::string AgentRuntimeScripts(const std::string& root)
{
    return root + "\\VRX Servers\\TuvoAgent\\META_INFO\\TuvoAgent\\runtime_script";
}

std::string AgentGuiProgram(const std::string& root)
{
    return root + "/VRX Servers/TuvoAgent/TuvoAgentGUI.exe";
}

std::string NginxFolder(const std::string& root)
{
    return root + "\\VRX Servers\\Web Service\\Nginx";
}

std::string OpenApiStorageXml(const std::string& root)
{
    return root + "\\VRX Servers\\OpenAPI\\OpenDataServer\\maintain\\Storage.xml";
}

// --- start and stop ----------------------------------------------------------------------------------

namespace {

// The agent driven to a state: its script, the script once more, the service manager, each only while
// the state has not been reached; then the bounded wait for it.
bool DriveAgent(AgentServiceControl& control, const std::string& root, bool start, unsigned long waitMs)
{
    const std::string folder = AgentRuntimeScripts(root);
    const std::string script = start ? "start.bat" : "stop.bat";
    LOG("start execute TuvoAgent %s ...", script.c_str());
    control.RunScript(folder, script);
    if (!control.Reaches(kAgentService, start, 0)) {
        LOG("%s", start ? "start TuvoAgent Service once again." : "stop TuvoAgent Service once again.");
        control.RunScript(folder, script);
        if (!control.Reaches(kAgentService, start, 0)) {
            LOG("%s",
                start ? "start TuvoAgent Service once again again..." : "stop TuvoAgent Service once again again...");
            // Refused while the service is still on its way (pending): the wait below sees where it ends.
            control.Request(kAgentService, start);
        }
    }
    if (control.Reaches(kAgentService, start, waitMs))
        return true;
    LOG("%s", start ? "start TuvoAgent Service failed..." : "stop TuvoAgent Service failed...");
    return false;
}

} // namespace

bool StartAgent(AgentServiceControl& control, const std::string& root, const AgentWaits& waits)
{
    return DriveAgent(control, root, true, waits.startMs);
}

bool StopAgent(AgentServiceControl& control, const std::string& root, const AgentWaits& waits)
{
    return DriveAgent(control, root, false, waits.stopMs);
}

bool RestartDatabase(AgentServiceControl& control, const AgentWaits& waits)
{
    // The start is asked for only once the stop has ended: a start asked for while the stop is
    // pending is refused and would count as an attempt that could never work.
    control.Request(kDatabaseService, false);
    if (!control.Reaches(kDatabaseService, false, waits.stopMs))
        LOG("the database service did not stop within %lu ms", waits.stopMs);
    for (int attempt = 0; attempt < kDatabaseStartAttempts; ++attempt) {
        control.Request(kDatabaseService, true);
        if (control.Reaches(kDatabaseService, true, waits.databaseStartMs))
            return true;
    }
    LOG("Failed to start the database service.");
    return false;
}

// --- by product type ---------------------------------------------------------------------------------

bool OpensAgentUi(int productType, const SelectedServerParts& parts)
{
    switch (productType) {
    case kProductFull: return parts.Any();
    case kProductAds:
    case kProductOpenApi:
    case kProductSac:
    case kProductVarnetPro:
    case kProductVarnetLite:
    case kProductWyfeVarnet: return true;
    default: return false;
    }
}

PageAgentStart PageAgentStartOf(const PageAgentFacts& facts)
{
    // A mirror hot spare's agent starts on demand, by the cluster, never by the pages.
    if (facts.productType == kProductOpenApi) {
        if (facts.agentServiceExists && !facts.mirrorHotSpare)
            return PageAgentStart::kAgent;
        if (facts.fullInstalled && facts.streamServiceExists && facts.mirrorHotSpare)
            return PageAgentStart::kNginx;
        return PageAgentStart::kNothing;
    }
    if (facts.productType == kProductSac)
        return facts.agentServiceExists && !facts.mirrorHotSpare ? PageAgentStart::kAgent : PageAgentStart::kNothing;
    return PageAgentStart::kNothing;
}

// --- the service stage -------------------------------------------------------------------------------

ServiceStageDecision DecideServiceStage(const ServiceStageFacts& facts)
{
    const StepFacts& step = facts.step;
    ServiceStageDecision decision;
    decision.handoverMode = step.upgrade ? "UPDATE" : step.repair ? "REPAIR" : "INSTALL";
    // Beside a platform whose database the agent's database manager runs, the open-API package's
    // first installation leaves the agent's configuration to it.
    if (step.Fresh() && step.productType == kProductOpenApi && facts.fullDbServiceManagerSet)
        decision.preInstall = false;
    // The ADS package's agent carries no pre-install tool: its own steps keep its configuration by copies.
    if (step.productType == kProductAds)
        decision.preInstall = false;
    decision.clusterConfig = (step.productType == kProductFull || step.productType == kProductSac) &&
                             step.installType == kInstallTypeSharedStorageHotSpare;

    switch (step.productType) {
    case kProductFull:
    case kProductVarnetPro:
    case kProductVarnetLite:
    case kProductWyfeVarnet:
        if (!facts.parts.Any())
            return decision;
        // The database and the signatures are reset where this run replaced the server components.
        decision.restartDatabase = !step.Fresh() && !facts.parts.stream;
        decision.signReset = decision.restartDatabase;
        decision.restartAgent = true;
        break;
    case kProductOpenApi:
        decision.storageInstallType = facts.fullInstalled && facts.sysServiceExists ? "1" : "2";
        decision.restartAgent = true;
        break;
    case kProductSac: decision.restartAgent = true; break;
    default: return decision;
    }
    decision.startStateService = step.installType == kInstallTypeMirrorHotSpare;
    return decision;
}

Plan BeforeStartScriptsPlan(const StepFacts& facts, const std::string& clusterShare)
{
    Plan plan;
    if (facts.Fresh() && facts.productType == kProductFull && facts.installType == kInstallTypeSharedStorageHotSpare)
        plan.RunBatch(facts.root + "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script", "ClusterCopy.bat",
                      clusterShare)
            .BestEffort();
    plan.RunBatch(facts.root + "\\VRX Servers\\Web Service\\nginx_cluster", "nginx_cluster_install.bat").BestEffort();
    return plan;
}

bool WebPortToMaintainCopy(const StepFacts& facts)
{
    return facts.Fresh();
}

Plan QuavStartPlan(const StepFacts& facts, bool quavRunning)
{
    Plan plan;
    if (quavRunning)
        return plan;
    plan.LogLine("Installer start Quav Service...");
    // The script starts the service by its name: not another program's service of that name.
    plan.RunBatch(facts.root + "\\VRX Servers\\QuavServer", "start.bat")
        .OnlyIf(ServiceNotForeign(kQuavService, facts.root))
        .BestEffort();
    return plan;
}

Plan StateServiceStartPlan(const StepFacts& facts)
{
    Plan plan;
    plan.RunService(kAgentStateService, facts.root).BestEffort();
    return plan;
}

namespace {
std::string SignResetFolder(const StepFacts& facts)
{
    return facts.tempFolder + "SignReset";
}
} // namespace

Plan SignResetPreparePlan(const StepFacts& facts)
{
    const std::string archive = facts.tempFolder + "SignReset.7z";
    Plan plan;
    plan.RemoveFolder(SignResetFolder(facts));
    plan.WriteResource(kSignResetResource, "ZIP", archive);
    plan.Unpack(archive, SignResetFolder(facts));
    return plan;
}

Plan SignResetRunPlan(const StepFacts& facts)
{
    const std::string program = SignResetFolder(facts) + "\\SignReset.exe";
    Plan plan;
    plan.Check(FilePresent(program)).LogsOutcome("Exec SignReset.exe.", "SignReset.exe not exist.");
    plan.RunProgram(program, "").Within(kSignResetTimeoutMs);
    return plan;
}

} // namespace SetUp
