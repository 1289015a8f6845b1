// The agent's steps (component id 103), its pre-install tool, its cluster scripts and its cluster
// section: the facts read here, the plans (AgentPlans.h) run through the component object.
#include "AgentPlans.h"
#include "components/ComponentSteps.h"
#include "components/ComponentTable.h"
#include "components/sys/SysPlans.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "components/Component.h"

namespace SetUp {

namespace {
bool Exists(const std::string& path)
{
    return Base::CFileUtils::IsFileExist(path);
}
} // namespace

namespace {
// The platform's product as the run found it; its recorded agent server type replaces the default.
void TakeProduct(const InstalledProduct& found, bool& present, int& serverType)
{
    // Both outputs are in/out in effect: `present` is always overwritten, while `serverType`
    // changes only for a product that was found with a recorded type. A caller's preset of 2
    // therefore stays 2 when the product is absent or has no recorded type.
    present = found.found;
    if (found.found && found.agentServerTypeRecorded)
        serverType = found.agentServerType;
}
} // namespace

// Combines what the run already holds with a look at the disk and the agent's service made during
// the call. The step methods below call it anew rather than keep a copy, because the file checks
// can turn out differently once a step has added or removed files.
AgentFacts GatherAgentFacts(const Run& run)
{
    const StepFacts& facts = run.step;
    AgentFacts agent;
    agent.ownServerType = run.agentServerType;
    agent.serverSelected = run.serverSelected;
    agent.streamSelected = run.streamSelected;
    agent.databaseSetSelected = run.databaseSetSelected;
    agent.fullGuidPackage = run.fullGuidPackage;
    agent.altFullPackage = run.altFullPackage;
    // The server type passed in is the field's own default, so it survives when the product has no
    // recorded type; `found` has to be read along with it.
    agent.full.found = CComponent::GetInstalledServerType(run, kProductFull, agent.full.serverType);
    agent.openApi.found = CComponent::GetInstalledServerType(run, kProductOpenApi, agent.openApi.serverType);
    agent.sac.found = CComponent::GetInstalledServerType(run, kProductSac, agent.sac.serverType);
    agent.sysServiceExisted = run.sysServiceExisted;
    agent.streamServiceExisted = run.streamServiceExisted;
    agent.ownDbServiceManager = run.ownDbServiceManager;
    // Without a registered FULL product both fields keep their defaults, so values in the run that
    // describe no installed product do not reach the plans.
    if (run.full.found) {
        agent.fullDbServiceManager = run.fullDbServiceManager;
        agent.fullIsAltGuid = run.fullIsAltGuid;
    }
    agent.varnetInstalled = run.varnetInstalled;
    agent.clusterSharePath = run.records->ClusterSharePath();
    const std::string folder = AgentFolder(facts);
    agent.flatAgentExe = Exists(folder + "\\TuvoAgent.exe");
    agent.preInstallPresent = Exists(folder + "\\PreInstall.exe");
    agent.oldWatchdogServer = Exists(OldWatchdogFolder(facts) + "\\WatchDogServer");
    agent.oldWatchdog = Exists(OldWatchdogFolder(facts));
    agent.wdsConfigFolder = Exists(facts.root + "\\VRX Servers\\DBUpgradeTool\\WDSConfigFile");
    std::string commandLine;
    // Filled only when the service's command line was obtained and does not belong to this root.
    // An empty command line is replaced by a text, so the field still shows that a foreign service
    // was met.
    if (run.services->CommandLine(kAgentService, commandLine) &&
        !ServiceBelongsToRoot(commandLine, facts.root))
        agent.foreignAgentService = commandLine.empty() ? "(its configuration cannot be read)" : commandLine;
    return agent;
}

// Needs no component object, which lets GatherAgentFacts call it with just the run. An unknown
// slot returns false and leaves `serverType` as the caller set it; true means the product was
// found, not that its type was recorded.
bool CComponent::GetInstalledServerType(const Run& run, int productSlot, int& serverType)
{
    bool found = false;
    switch (productSlot) {
    case kProductFull: TakeProduct(run.full, found, serverType); break;
    case kProductOpenApi: TakeProduct(run.openApi, found, serverType); break;
    case kProductSac: TakeProduct(run.sac, found, serverType); break;
    default: return false;
    }
    return found;
}

bool CComponent::UpdateTuvoAgentClusterConfig()
{
    const StepFacts facts = FactsOf(*this);
    // The recorded share path goes through AgentClusterShare together with the product type, so
    // the share written and logged below may differ from the record.
    const std::string share =
        AgentClusterShare(facts.productType, RunOf(*this).records->ClusterSharePath());
    const std::string file = AgentClusterConfigFile(facts);
    // On failure the method returns before the "ClusterEnable 1" line, so that line in the log
    // means the update succeeded. StartWatchDogService logs a false result and carries on to start
    // the agent.
    if (!UpdateAgentClusterConfig(file, share)) {
        LOG("%s was not changed: it is missing, not well-formed or cannot be written", file.c_str());
        return false;
    }
    LOG("ClusterEnable 1");
    LOG("file path:[%s], share path:[%s]", file.c_str(), share.c_str());
    return true;
}

bool CComponent::WatchDogPreInstall(const std::string& mode, const std::string& verb)
{
    const StepFacts facts = FactsOf(*this);
    Plan plan;
    AddPreInstall(plan, facts, GatherAgentFacts(RunOf(*this)), mode, verb);
    // Unlike the cluster script methods, this one has no shortcut for an empty plan: the result is
    // then whatever RunPlan reports for it.
    return RunPlan("SetUp::CComponent::WatchDogPreInstall", plan).Ok();
}

bool CComponent::WatchDogPreInstallUninstall()
{
    const StepFacts facts = FactsOf(*this);
    Plan plan;
    AddPreInstallUninstall(plan, facts, GatherAgentFacts(RunOf(*this)));
    return RunPlan("SetUp::CComponent::WatchDogPreInstallUninstall", plan).Ok();
}

bool CComponent::RunWatchDogClusterBat(const std::string& mode, const std::string& verb)
{
    const StepFacts facts = FactsOf(*this);
    Plan plan;
    AddClusterScript(plan, facts, GatherAgentFacts(RunOf(*this)), mode, verb);
    // An empty plan means there is no script to run and counts as success. RunPlan is skipped, and
    // StartWatchDogService does not log a failed handover for it.
    return plan.Empty() || RunPlan("SetUp::CComponent::RunWatchDogClusterBat", plan).Ok();
}

bool CComponent::ReleaseWatchDogPreInstall(bool checkLayout)
{
    const StepFacts facts = FactsOf(*this);
    Plan plan;
    // `checkLayout` is not evaluated here; it only shapes the plan that AddReleasePreInstall
    // builds.
    AddReleasePreInstall(plan, facts, GatherAgentFacts(RunOf(*this)), checkLayout);
    return RunPlan("SetUp::CComponent::ReleaseWatchDogPreInstall", plan).Ok();
}

bool CComponent::ReleaseWatchDogClusterBat()
{
    const StepFacts facts = FactsOf(*this);
    Plan plan;
    AddReleaseClusterScript(plan, facts, GatherAgentFacts(RunOf(*this)));
    // As when running the script, nothing to release is success, so false always comes from a plan
    // that was run.
    return plan.Empty() || RunPlan("SetUp::CComponent::ReleaseWatchDogClusterBat", plan).Ok();
}

bool CComponent::RemoveAgentServiceConfigs()
{
    Plan plan;
    AddRemoveAgentServiceConfigs(plan, FactsOf(*this));
    return RunPlan("SetUp::CComponent::RemoveAgentServiceConfigs", plan).Ok();
}

void CComponent::WatchDogInstalling()
{
    const StepFacts facts = FactsOf(*this);
    // The plan's result is dropped here and in the three steps below: with a void return, a caller
    // cannot tell from the call that an action failed.
    RunPlan("SetUp::CComponent::WatchDogInstalling", WatchDogInstallingPlan(facts, GatherAgentFacts(RunOf(*this))));
}

void CComponent::WatchDogInstalled()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::WatchDogInstalled", WatchDogInstalledPlan(facts, GatherAgentFacts(RunOf(*this))));
}

void CComponent::WatchDogUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::WatchDogUninstalling", WatchDogUninstallingPlan(facts, GatherAgentFacts(RunOf(*this))));
}

void CComponent::WatchDogUninstalled()
{
    const StepFacts facts = FactsOf(*this);
    // The only one of these four steps that gathers no agent facts: its plan depends on the step
    // facts and on whether this kind of operation removes the platform's records.
    RunPlan("SetUp::CComponent::WatchDogUninstalled",
            WatchDogUninstalledPlan(facts, RemovesPlatformRecords(RunOf(*this).operateType)));
}

} // namespace SetUp
