// The agent's steps (component id 103), its pre-install tool, its cluster scripts and its cluster
// section: the facts read here, the plans (AgentPlans.h) run through the component object.
#include "AgentPlans.h"
#include "ComponentSteps.h"
#include "ComponentTable.h"
#include "SysPlans.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "engine/Component.h"
#include "engine/ProcessMgr.h"

namespace SetUp {

namespace {
// Serves for folders as well as files: the old watchdog folder is checked through it too.
bool Exists(const std::string& path)
{
    return Base::CFileUtils::IsFileExist(path);
}
} // namespace

// Takes one snapshot of mode, registry, files and service for the plan functions to decide on. The
// steps below call it anew each time, because an earlier step may have changed what it reads.
AgentFacts GatherAgentFacts(const StepFacts& facts)
{
    CModeMgr* mode = CModeMgr::GetInstance();
    AgentFacts agent;
    agent.ownServerType = mode->GetAgentServerType();
    agent.serverSelected = mode->IsServerSelected();
    agent.streamSelected = mode->IsStreamServerSelected();
    agent.databaseSetSelected = mode->IsDatabaseSetSelected();
    agent.fullGuidPackage = mode->IsFullGuidPackage();
    agent.altFullPackage = mode->IsAltFullPackage();
    // "found" and the server type are separate answers: an installed product without a recorded
    // type gives found = true and leaves the type as AgentFacts initialised it.
    agent.full.found = CComponent::GetInstalledServerType(kProductFull, agent.full.serverType);
    agent.openApi.found = CComponent::GetInstalledServerType(kProductOpenApi, agent.openApi.serverType);
    agent.sac.found = CComponent::GetInstalledServerType(kProductSac, agent.sac.serverType);
    agent.sysServiceExisted = mode->IsSYSServiceExist();
    agent.streamServiceExisted = mode->IsStreamServiceExist();
    agent.ownDbServiceManager = mode->IsDBServiceManagerInstalled();
    std::string guid;
    // Without an installed full package there is no GUID to ask about, and both facts below keep
    // their initial values.
    if (mode->GetFullInstalledGuid(guid)) {
        CRegeditInfo registry;
        // Only the exact text "1" counts as installed; an empty or different registry value gives
        // false.
        agent.fullDbServiceManager = registry.GetDataBaseServiceManagerByGuid(guid) == "1";
        agent.fullIsAltGuid = mode->IsAltFullGuid(guid);
    }
    agent.varnetInstalled = mode->IsWyfeVarnetInstalled() || mode->IsVarnetLiteInstalled() || mode->IsVarnetProInstalled();
    agent.clusterSharePath = CInstallState::GetInstance()->GetClusterSharePath();
    const std::string folder = AgentFolder(facts);
    agent.flatAgentExe = Exists(folder + "\\TuvoAgent.exe");
    agent.preInstallPresent = Exists(folder + "\\PreInstall.exe");
    agent.oldWatchdogServer = Exists(OldWatchdogFolder(facts) + "\\WatchDogServer");
    agent.oldWatchdog = Exists(OldWatchdogFolder(facts));
    agent.wdsConfigFolder = Exists(facts.root + "\\VRX Servers\\DBUpgradeTool\\WDSConfigFile");
    std::string commandLine;
    // A service whose command line lies in this install root is our own and is not recorded. An
    // empty command line is replaced by a readable text, because an empty foreignAgentService has
    // to keep meaning that no foreign service was seen.
    if (Base::CServerManager::GetInstance()->getServiceCommandLine(kAgentService, commandLine) &&
        !ServiceBelongsToRoot(commandLine, facts.root))
        agent.foreignAgentService = commandLine.empty() ? "(its configuration cannot be read)" : commandLine;
    return agent;
}

// The code depends on the type passed in and on whether the database set is selected in this run,
// not on the state of the component object.
std::string CComponent::GetProductCode(int agentServerType)
{
    return AgentProductCode(agentServerType, CModeMgr::GetInstance()->IsDatabaseSetSelected());
}

// Looks up the GUID of the installed product first and then the agent server type recorded under
// it. The result says only whether the product is installed: when it is but no type is recorded,
// serverType keeps the caller's value, so set it before the call.
bool CComponent::GetInstalledServerType(int productSlot, int& serverType)
{
    CModeMgr* mode = CModeMgr::GetInstance();
    std::string guid;
    bool found = false;
    switch (productSlot) {
    case kProductFull: found = mode->GetFullInstalledGuid(guid); break;
    case kProductOpenApi: found = mode->GetOpenAPIInstalledGuid(guid); break;
    case kProductSac: found = mode->GetSACInstalledGuid(guid); break;
    // Other product slots have no GUID look-up here; they count as not installed and serverType
    // stays untouched.
    default: return false;
    }
    if (!found)
        return false;
    CRegeditInfo registry;
    const std::string recorded = registry.GetAgentServerTypeByGuid(guid);
    // An empty record must not reach the conversion: StringToInt("") gives 0, which would
    // overwrite the caller's value with a server type nobody recorded.
    if (!recorded.empty())
        serverType = Base::StringToInt(recorded);
    return true;
}

// Edits the agent's configuration file directly instead of running a plan, so it logs its own
// outcome and reports failure only through the result.
bool CComponent::UpdateTuvoAgentClusterConfig()
{
    const StepFacts facts = FactsOf(*this);
    // The share is derived from the product type as well as from the path in the install state, so
    // the two can differ.
    const std::string share =
        AgentClusterShare(facts.productType, CInstallState::GetInstance()->GetClusterSharePath());
    const std::string file = AgentClusterConfigFile(facts);
    if (!UpdateAgentClusterConfig(file, share)) {
        LOG("%s was not changed: it is missing, not well-formed or cannot be written", file.c_str());
        return false;
    }
    LOG("ClusterEnable 1");
    LOG("file path:[%s], share path:[%s]", file.c_str(), share.c_str());
    return true;
}

// Mode and verb go unchanged into a plan that is run at once. The plan is run even when it holds
// no action, unlike those of the cluster script methods.
bool CComponent::WatchDogPreInstall(const std::string& mode, const std::string& verb)
{
    const StepFacts facts = FactsOf(*this);
    Plan plan;
    AddPreInstall(plan, facts, GatherAgentFacts(facts), mode, verb);
    return RunPlan("SetUp::CComponent::WatchDogPreInstall", plan).Ok();
}

bool CComponent::WatchDogPreInstallUninstall()
{
    const StepFacts facts = FactsOf(*this);
    Plan plan;
    AddPreInstallUninstall(plan, facts, GatherAgentFacts(facts));
    return RunPlan("SetUp::CComponent::WatchDogPreInstallUninstall", plan).Ok();
}

// An empty plan means there is no cluster script to run for these facts. That counts as success
// and RunPlan is not called.
bool CComponent::RunWatchDogClusterBat(const std::string& mode, const std::string& verb)
{
    const StepFacts facts = FactsOf(*this);
    Plan plan;
    AddClusterScript(plan, facts, GatherAgentFacts(facts), mode, verb);
    return plan.Empty() || RunPlan("SetUp::CComponent::RunWatchDogClusterBat", plan).Ok();
}

// checkLayout is only handed on; the plan function decides what it means for the release.
bool CComponent::ReleaseWatchDogPreInstall(bool checkLayout)
{
    const StepFacts facts = FactsOf(*this);
    Plan plan;
    AddReleasePreInstall(plan, facts, GatherAgentFacts(facts), checkLayout);
    return RunPlan("SetUp::CComponent::ReleaseWatchDogPreInstall", plan).Ok();
}

// As with running the script, having nothing to release is a success.
bool CComponent::ReleaseWatchDogClusterBat()
{
    const StepFacts facts = FactsOf(*this);
    Plan plan;
    AddReleaseClusterScript(plan, facts, GatherAgentFacts(facts));
    return plan.Empty() || RunPlan("SetUp::CComponent::ReleaseWatchDogClusterBat", plan).Ok();
}

// The shared step facts are enough here, so the agent's mode, registry and service look-ups are
// skipped.
bool CComponent::RemoveAgentServiceConfigs()
{
    Plan plan;
    AddRemoveAgentServiceConfigs(plan, FactsOf(*this));
    return RunPlan("SetUp::CComponent::RemoveAgentServiceConfigs", plan).Ok();
}

void CComponent::WatchDogInstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::WatchDogInstalling", WatchDogInstallingPlan(facts, GatherAgentFacts(facts)));
}

// Reads the facts again instead of reusing those of WatchDogInstalling, since files and services
// may have changed between the two steps.
void CComponent::WatchDogInstalled()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::WatchDogInstalled", WatchDogInstalledPlan(facts, GatherAgentFacts(facts)));
}

// The facts are complete before the plan starts, so they describe the agent as it was before this
// step removed anything.
void CComponent::WatchDogUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::WatchDogUninstalling", WatchDogUninstallingPlan(facts, GatherAgentFacts(facts)));
}

// Takes no agent facts. The operation type of the install state decides whether the platform
// records are removed as well.
void CComponent::WatchDogUninstalled()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::WatchDogUninstalled",
            WatchDogUninstalledPlan(facts, RemovesPlatformRecords(CInstallState::GetInstance()->GetOperateType())));
}

} // namespace SetUp
