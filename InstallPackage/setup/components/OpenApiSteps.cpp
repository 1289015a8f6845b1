// The open-API stack's steps (component ids 200-205 and 207): their facts gathered, their plans
// (OpenApiPlans.h) run.
#include "ComponentSteps.h"
#include "ComponentTable.h"
#include "OpenApiPlans.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "engine/Component.h"
#include "engine/InstallStages.h"
#include "engine/ProcessMgr.h"

namespace SetUp {

namespace {
// Every step here takes a StepFacts snapshot, adds what its plan needs to know about files,
// services or registered products, and passes the resulting plan to RunPlan. The helpers at the
// top do the looking up, so each plan is built from what held before its first action ran. The
// steps share no state except for OpenDataServer, whose installing step leaves m_bOdsStorageSaved
// for its installed step to read. Paths are given relative to the component's folder and resolved
// through its table row.
bool Present(int componentId, const StepFacts& facts, const std::string& relative)
{
    return Base::CFileUtils::IsFileExist(InComponent(Row(componentId), facts, relative));
}

// The product type's platform services, as the engine's stop of the platform names them.
std::vector<std::string> PlatformServices()
{
    // ServicesToStop uses the stream names for the full product only; for the other product types
    // they are built and ignored.
    CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
    std::vector<std::string> streamServices;
    // The order 2, 0, 1 is the order in which ServicesToStop lists the stream services, so it
    // decides their stopping order.
    for (int edition : {2, 0, 1})
        streamServices.push_back(GetStreamProductName(config->GetBrandType(), config->GetBrandName(), edition));
    return ServicesToStop(config->GetProductType(), streamServices);
}

// The result holds service names, not script paths. A script is looked for at
// script\<service>\<script>, so the folder name must equal the service name. A service whose
// script is missing is left out, and with no scripts at all the list is empty.
std::vector<std::string> BrevantScriptsPresent(const StepFacts& facts)
{
    std::vector<std::string> present;
    for (const ServiceScript& pair : BrevantUninstallScripts())
        if (Present(kComponentBrevant, facts, std::string("script\\") + pair.service + "\\" + pair.script))
            present.push_back(pair.service);
    return present;
}

// The member's services registered for a program outside the install root: another program's.
std::vector<std::string> ForeignServices(int componentId, const StepFacts& facts)
{
    // The result keeps the order of the row's services. It is empty when none of them is foreign,
    // which includes a row without services.
    std::vector<std::string> foreign;
    for (const std::string& service : Row(componentId).services)
        if (Base::CServerManager::GetInstance()->isForeignService(service, facts.root))
            foreign.push_back(service);
    return foreign;
}

// The starting point for steps that touch services: the foreign ones are filled in, and the caller
// adds its own facts to the returned object. All other fields keep their defaults.
OpenApiFacts ServiceFacts(int componentId, const StepFacts& facts)
{
    OpenApiFacts openApi;
    openApi.foreignServices = ForeignServices(componentId, facts);
    return openApi;
}

// OpenDataServer's install parameter: beside an installed full product in shared-storage hot-spare
// mode, that product's cluster share path.
std::string FullProductClusterSharePath()
{
    // An empty result stands for three cases alike: no full product found, an empty guid, or a
    // full product in another mode.
    std::string guid;
    if (!CModeMgr::GetInstance()->GetFullInstalledGuid(guid) || guid.empty())
        return "";
    CRegeditInfo registry;
    if (registry.GetInstallModeByGuid(guid) != kInstallTypeSharedStorageHotSpare)
        return "";
    // The path is read for the other product's guid; this run's own share path, held by
    // CInstallState, is a different value and is used on removal.
    return registry.GetClusterSharePathByGuid(guid);
}
} // namespace

// --- installation -----------------------------------------------------------------------------------

void CComponent::JreInstalling()
{
    // One snapshot serves both the lookups and the plan, so the two cannot disagree about root or
    // mode.
    const StepFacts facts = FactsOf(*this);
    OpenApiFacts openApi;
    // Outside a repair nothing is looked up, and the plan gets an empty service list and the
    // default for the folder's presence.
    if (facts.repair) {
        openApi.platformServices = PlatformServices();
        openApi.jreFolderPresent = Base::CFileUtils::IsFileExist(ComponentFolder(Row(kComponentJre), facts));
    }
    RunPlan("SetUp::CComponent::JreInstalling", JreInstallingPlan(facts, openApi));
}

// The script is looked for when this step starts, not when the installing step did, so one that
// arrived between the two counts as present.
void CComponent::JreInstalled()
{
    const StepFacts facts = FactsOf(*this);
    OpenApiFacts openApi;
    openApi.envScriptPresent = Present(kComponentJre, facts, "script\\jdk\\SetJREEnv.bat");
    RunPlan("SetUp::CComponent::JreInstalled", JreInstalledPlan(facts, openApi));
}

void CComponent::NodejsInstalling()
{
    RunPlan("SetUp::CComponent::NodejsInstalling", NodejsInstallingPlan(FactsOf(*this)));
}

// Same pattern as JreInstalled, with the Node.js script; both share the field envScriptPresent,
// each in an OpenApiFacts of its own.
void CComponent::NodejsInstalled()
{
    const StepFacts facts = FactsOf(*this);
    OpenApiFacts openApi;
    openApi.envScriptPresent = Present(kComponentNodejs, facts, "script\\nodejs\\SetNodejsEnv.bat");
    RunPlan("SetUp::CComponent::NodejsInstalled", NodejsInstalledPlan(facts, openApi));
}

// The foreign services are determined before the plan exists, so the plan can take account of a
// Redis that belongs to another program.
void CComponent::RedisInstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::RedisInstalling", RedisInstallingPlan(facts, ServiceFacts(kComponentRedis, facts)));
}

void CComponent::RedisInstalled()
{
    RunPlan("SetUp::CComponent::RedisInstalled", RedisInstalledPlan(FactsOf(*this)));
}

void CComponent::MinioInstalling()
{
    const StepFacts facts = FactsOf(*this);
    OpenApiFacts openApi = ServiceFacts(kComponentMinio, facts);
    // Tested before the plan runs; the script can be there only if something put it there before
    // this step.
    openApi.minioUninstallScriptPresent = Present(kComponentMinio, facts, "script\\minio\\preuninstall.bat");
    RunPlan("SetUp::CComponent::MinioInstalling", MinioInstallingPlan(facts, openApi));
}

void CComponent::MinioInstalled()
{
    RunPlan("SetUp::CComponent::MinioInstalled", MinioInstalledPlan(FactsOf(*this)));
}

void CComponent::BrevantInstalling()
{
    const StepFacts facts = FactsOf(*this);
    OpenApiFacts openApi = ServiceFacts(kComponentBrevant, facts);
    // A list rather than a flag, since the component has several services and each has a script
    // that may be missing on its own.
    openApi.brevantScriptsPresent = BrevantScriptsPresent(facts);
    RunPlan("SetUp::CComponent::BrevantInstalling", BrevantInstallingPlan(facts, openApi));
}

void CComponent::BrevantInstalled()
{
    RunPlan("SetUp::CComponent::BrevantInstalled", BrevantInstalledPlan(FactsOf(*this)));
}

void CComponent::OpenDataServerInstalling()
{
    const StepFacts facts = FactsOf(*this);
    OpenApiFacts openApi = ServiceFacts(kComponentOpenDataServer, facts);
    openApi.storagePresent = Present(kComponentOpenDataServer, facts, "maintain\\Storage.xml");
    // Cleared before the plan runs, so a value from an earlier call on this object cannot pass for
    // a backup made now.
    m_bOdsStorageSaved = false;
    const StepResult result =
        RunPlan("SetUp::CComponent::OpenDataServerInstalling", OpenDataServerInstallingPlan(facts, openApi));
    // True needs all three: a repair, a Storage.xml seen before the plan ran, and a plan that
    // ended well. On a first installation facts.repair is false, so the flag stays false even when
    // the plan succeeds.
    m_bOdsStorageSaved = facts.repair && openApi.storagePresent && result.Ok();
}

// Must follow OpenDataServerInstalling on the same object, since the backup flag is a member and
// not looked up on disk. Storage.xml is looked for again here, because the installing step's
// answer may no longer hold.
void CComponent::OpenDataServerInstalled()
{
    const StepFacts facts = FactsOf(*this);
    OpenApiFacts openApi;
    openApi.storagePresent = Present(kComponentOpenDataServer, facts, "maintain\\Storage.xml");
    // Whether a backup was made is taken from the flag, so a backup file left on disk by another
    // run does not count.
    openApi.storageBackupMade = m_bOdsStorageSaved;
    openApi.dbDataPath = CInstallState::GetInstance()->GetDBDataPath();
    openApi.clusterSharePath = FullProductClusterSharePath();
    // Logged for repairs only; in other runs a missing backup is the normal case.
    if (facts.repair && !openApi.storageBackupMade)
        LOG("no Storage.xml was saved by this run: the unpacked one stays");
    RunPlan("SetUp::CComponent::OpenDataServerInstalled", OpenDataServerInstalledPlan(facts, openApi));
}

// --- removal ------------------------------------------------------------------------------------------

void CComponent::JreUninstalling()
{
    RunPlan("SetUp::CComponent::JreUninstalling", JreUninstallingPlan(FactsOf(*this)));
}

void CComponent::NodejsUninstalling()
{
    RunPlan("SetUp::CComponent::NodejsUninstalling", NodejsUninstallingPlan(FactsOf(*this)));
}

// Removal gathers the foreign services anew, as the installing step did, since their registration
// may have changed since then.
void CComponent::RedisUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::RedisUninstalling", RedisUninstallingPlan(facts, ServiceFacts(kComponentRedis, facts)));
}

void CComponent::MinioUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::MinioUninstalling", MinioUninstallingPlan(facts, ServiceFacts(kComponentMinio, facts)));
}

void CComponent::BrevantUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    OpenApiFacts openApi = ServiceFacts(kComponentBrevant, facts);
    // Scripts are checked here, while the component's files are still expected on disk; the plan
    // gets only the services whose script was found.
    openApi.brevantScriptsPresent = BrevantScriptsPresent(facts);
    RunPlan("SetUp::CComponent::BrevantUninstalling", BrevantUninstallingPlan(facts, openApi));
}

void CComponent::OpenDataServerUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    OpenApiFacts openApi = ServiceFacts(kComponentOpenDataServer, facts);
    // In every other installation type clusterSharePath stays empty.
    if (facts.installType == kInstallTypeSharedStorageHotSpare)
        openApi.clusterSharePath = CInstallState::GetInstance()->GetClusterSharePath();
    RunPlan("SetUp::CComponent::OpenDataServerUninstalling", OpenDataServerUninstallingPlan(facts, openApi));
}

void CComponent::WyfeVideoSDKUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    // Takes the agent's facts in place of an OpenApiFacts, unlike the other removals here.
    RunPlan("SetUp::CComponent::WyfeVideoSDKUninstalling",
            WyfeVideoSDKUninstallingPlan(facts, GatherAgentFacts(facts)));
}

} // namespace SetUp
