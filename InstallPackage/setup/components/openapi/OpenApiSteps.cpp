// The open-API stack's steps (component ids 200-205 and 207): their facts gathered, their plans
// (OpenApiPlans.h) run.
#include "components/ComponentSteps.h"
#include "components/ComponentTable.h"
#include "components/PlatformProcesses.h"
#include "OpenApiPlans.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/Codes.h"
#include "components/Component.h"

namespace SetUp {

namespace {
// Looks at the disk at the moment of the call. The same path can answer differently before and
// after the unpacking, so each step asks again instead of keeping an earlier answer.
bool Present(int componentId, const StepFacts& facts, const std::string& relative)
{
    return Base::CFileUtils::IsFileExist(InComponent(Row(componentId), facts, relative));
}

// The product type's platform services, as the engine's stop of the platform names them.
std::vector<std::string> PlatformServices(const Run& run)
{
    // The stream product's name depends on brand and edition. The names for editions 2, 0 and 1
    // are all handed over, whichever of them is installed.
    std::vector<std::string> streamServices;
    for (int edition : {2, 0, 1})
        streamServices.push_back(GetStreamProductName(run.brandType, run.brandName, edition));
    return ServicesToStop(run.step.productType, streamServices);
}

std::vector<std::string> BrevantScriptsPresent(const StepFacts& facts)
{
    // Tests the very script the plan would run, for example "script\Brevant\preuninstall.bat", but
    // lists the service's name, since the plans look it up by service.
    std::vector<std::string> present;
    for (const ServiceScript& pair : BrevantUninstallScripts())
        if (Present(kComponentBrevant, facts, std::string("script\\") + pair.service + "\\" + pair.script))
            present.push_back(pair.service);
    return present;
}

// The member's services registered for a program outside the install root: another program's.
std::vector<std::string> ForeignServices(int componentId, const Run& run)
{
    // A service counts as foreign by the root of this run, so the result holds for this
    // installation folder only.
    std::vector<std::string> foreign;
    for (const std::string& service : Row(componentId).services)
        if (run.services->Foreign(service, run.step.root))
            foreign.push_back(service);
    return foreign;
}

OpenApiFacts ServiceFacts(int componentId, const Run& run)
{
    // Fills the foreign services alone; the other facts keep their defaults (false or empty) until
    // the calling step sets them.
    OpenApiFacts openApi;
    openApi.foreignServices = ForeignServices(componentId, run);
    return openApi;
}

} // namespace

// --- installation -----------------------------------------------------------------------------------

void CComponent::JreInstalling()
{
    const StepFacts facts = FactsOf(*this);
    OpenApiFacts openApi;
    // The plan reads these two facts on a repair only, so other runs skip the lookups and leave
    // them at their defaults.
    if (facts.repair) {
        openApi.platformServices = PlatformServices(RunOf(*this));
        // IsFileExist is asked about a folder here, not a file.
        openApi.jreFolderPresent = Base::CFileUtils::IsFileExist(ComponentFolder(Row(kComponentJre), facts));
    }
    RunPlan("SetUp::CComponent::JreInstalling", JreInstallingPlan(facts, openApi));
}

void CComponent::JreInstalled()
{
    const StepFacts facts = FactsOf(*this);
    OpenApiFacts openApi;
    // Asked after the unpacking, so it tells whether the new archive brought the script. The path
    // must stay the one JreInstalledPlan builds from its script folder.
    openApi.envScriptPresent = Present(kComponentJre, facts, "script\\jdk\\SetJREEnv.bat");
    RunPlan("SetUp::CComponent::JreInstalled", JreInstalledPlan(facts, openApi));
}

void CComponent::NodejsInstalling()
{
    // The plan depends on no fact beyond the shared ones, so nothing else is looked up.
    RunPlan("SetUp::CComponent::NodejsInstalling", NodejsInstallingPlan(FactsOf(*this)));
}

void CComponent::NodejsInstalled()
{
    const StepFacts facts = FactsOf(*this);
    OpenApiFacts openApi;
    // The same check as for the jre, in the member's own script folder; a missing script is left
    // out of the plan instead of failing the step.
    openApi.envScriptPresent = Present(kComponentNodejs, facts, "script\\nodejs\\SetNodejsEnv.bat");
    RunPlan("SetUp::CComponent::NodejsInstalled", NodejsInstalledPlan(facts, openApi));
}

void CComponent::RedisInstalling()
{
    const StepFacts facts = FactsOf(*this);
    // The foreign services have to be handed over: the parameter has a default, and without them
    // another program's redis would be stopped.
    RunPlan("SetUp::CComponent::RedisInstalling", RedisInstallingPlan(facts, ServiceFacts(kComponentRedis, RunOf(*this))));
}

void CComponent::RedisInstalled()
{
    // The foreign check is not repeated; the plan instead requires the service to be registered
    // below the root.
    RunPlan("SetUp::CComponent::RedisInstalled", RedisInstalledPlan(FactsOf(*this)));
}

void CComponent::MinioInstalling()
{
    const StepFacts facts = FactsOf(*this);
    OpenApiFacts openApi = ServiceFacts(kComponentMinio, RunOf(*this));
    // Must be read before the unpacking, while the folder still holds the earlier version's
    // script. It chooses between running that script and removing the service directly.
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
    OpenApiFacts openApi = ServiceFacts(kComponentBrevant, RunOf(*this));
    // Gathered before the plan runs, because an upgrade's plan deletes the folder these scripts
    // lie in.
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
    OpenApiFacts openApi = ServiceFacts(kComponentOpenDataServer, RunOf(*this));
    openApi.storagePresent = Present(kComponentOpenDataServer, facts, "maintain\\Storage.xml");
    // Cleared before the plan runs, so a flag from an earlier pass, or a run left by an exception,
    // cannot pass for a copy made now.
    m_bOdsStorageSaved = false;
    const StepResult result =
        RunPlan("SetUp::CComponent::OpenDataServerInstalling", OpenDataServerInstallingPlan(facts, openApi));
    // All three are needed. A repair without Storage.xml also ends well, but saved nothing, so the
    // flag stays false and an older copy is not restored later.
    m_bOdsStorageSaved = facts.repair && openApi.storagePresent && result.Ok();
}

void CComponent::OpenDataServerInstalled()
{
    const StepFacts facts = FactsOf(*this);
    OpenApiFacts openApi;
    // Read anew: after the unpacking this is the file now in place, not necessarily the one the
    // installing step saw.
    openApi.storagePresent = Present(kComponentOpenDataServer, facts, "maintain\\Storage.xml");
    // The flag lives in the component object, so OpenDataServerInstalling must have run on the
    // same object for a repair to restore the copy.
    openApi.storageBackupMade = m_bOdsStorageSaved;
    openApi.dbDataPath = RunOf(*this).records->DatabaseDataPath();
    // Used as the argument of install.bat. The removal takes its path from the records instead.
    openApi.clusterSharePath = RunOf(*this).fullClusterSharePath;
    if (facts.repair && !openApi.storageBackupMade)
        LOG("no Storage.xml was saved by this run: the unpacked one stays");
    RunPlan("SetUp::CComponent::OpenDataServerInstalled", OpenDataServerInstalledPlan(facts, openApi));
}

// --- removal ------------------------------------------------------------------------------------------

void CComponent::JreUninstalling()
{
    // No facts are gathered: the scripts are run without first checking that they exist, and a
    // failure does not fail the step.
    RunPlan("SetUp::CComponent::JreUninstalling", JreUninstallingPlan(FactsOf(*this)));
}

void CComponent::NodejsUninstalling()
{
    RunPlan("SetUp::CComponent::NodejsUninstalling", NodejsUninstallingPlan(FactsOf(*this)));
}

void CComponent::RedisUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    // As at installation, leaving out the service facts would compile but treat each service as
    // this installation's own.
    RunPlan("SetUp::CComponent::RedisUninstalling", RedisUninstallingPlan(facts, ServiceFacts(kComponentRedis, RunOf(*this))));
}

void CComponent::MinioUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    // Only the foreign services are filled in; the removal plan does not read
    // minioUninstallScriptPresent.
    RunPlan("SetUp::CComponent::MinioUninstalling", MinioUninstallingPlan(facts, ServiceFacts(kComponentMinio, RunOf(*this))));
}

void CComponent::BrevantUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    OpenApiFacts openApi = ServiceFacts(kComponentBrevant, RunOf(*this));
    // Read while the member's folder is still there. A service missing from this list is removed
    // directly instead of through its script.
    openApi.brevantScriptsPresent = BrevantScriptsPresent(facts);
    RunPlan("SetUp::CComponent::BrevantUninstalling", BrevantUninstallingPlan(facts, openApi));
}

void CComponent::OpenDataServerUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    OpenApiFacts openApi = ServiceFacts(kComponentOpenDataServer, RunOf(*this));
    // For other installation types the path stays empty, and uninstall.bat gets an empty argument.
    if (facts.installType == kInstallTypeSharedStorageHotSpare)
        openApi.clusterSharePath = RunOf(*this).records->ClusterSharePath();
    RunPlan("SetUp::CComponent::OpenDataServerUninstalling", OpenDataServerUninstallingPlan(facts, openApi));
}

void CComponent::WyfeVideoSDKUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    // The agent's facts are gathered before the plan is built, since its removal calls are
    // composed from them.
    RunPlan("SetUp::CComponent::WyfeVideoSDKUninstalling", WyfeVideoSDKUninstallingPlan(facts, GatherAgentFacts(RunOf(*this))));
}

} // namespace SetUp
