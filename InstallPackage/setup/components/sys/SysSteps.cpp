// The SYS component's steps (component id 3): their plans (SysPlans.h), run.
#include "SysPlans.h"

#include "components/ComponentSteps.h"
#include "components/ComponentTable.h"
#include "base/FileUtils.h"
#include "config/Codes.h"
#include "config/RegeditInfo.h"
#include "components/Component.h"

namespace SetUp {

namespace {
// Looks at the disk and the run's records at the moment of the call, so each step gathers its own
// facts: SYSInstalling sees the files before the unpacking, SYSInstalled those after it.
SysFacts FindSys(const Run& run)
{
    const StepFacts& facts = run.step;
    const std::string scripts = SysScriptFolder(facts);
    SysFacts sys;
    sys.fullGuidPackage = run.fullGuidPackage;
    sys.maintainStoragePresent = Base::CFileUtils::IsFileExist(scripts + "\\maintain\\Storage.xml");
    sys.scriptStoragePresent = Base::CFileUtils::IsFileExist(scripts + "\\Storage.xml");
    sys.dataPath = run.records->DatabaseDataPath();
    sys.clusterSharePath = run.records->ClusterSharePath();
    sys.centralServerInRun = run.serverSelected;
    const ComponentRow& central = Row(kComponentSms);
    // Looked for under the central server's own component folder, not in SYS's script folder like
    // the two above.
    sys.centralStoragePresent = Base::CFileUtils::IsFileExist(InComponent(central, facts, "maintain\\Storage.xml"));
    sys.centralDataPath = run.records->DataPath();
    return sys;
}
} // namespace

void CComponent::SYSInstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunRecords* records = RunOf(*this).records;
    SysHooks hooks;
    // Runs only when the plan reaches its custom step, after FindSys has taken its values. It
    // returns true even if the file yields no path, so that step doesn't report a failure.
    hooks.readClusterSharePath = [records](const std::string& file) {
        records->ReadClusterSharePath(file);
        return true;
    };
    RunPlan("SetUp::CComponent::SYSInstalling", SYSInstallingPlan(facts, FindSys(RunOf(*this)), hooks));
}

void CComponent::SYSInstalled()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::SYSInstalled", SYSInstalledPlan(facts, FindSys(RunOf(*this))));
}

void CComponent::SYSUninstalling()
{
    // Asked before the plan runs, since its scripts may delete the service themselves; the answer
    // decides whether the plan includes AddRemoveServices.
    const bool servicePresent = RunOf(*this).services->Exists(Row(kComponentSys).services.front());
    RunPlan("SetUp::CComponent::SYSUninstalling", SYSUninstallingPlan(FactsOf(*this), servicePresent));
}

void CComponent::SYSUninstalled()
{
    // Either operate type gives a plan that only writes a log line; nothing is deleted here.
    RunPlan("SetUp::CComponent::SYSUninstalled", SYSUninstalledPlan(RunOf(*this).operateType));
}

} // namespace SetUp
