// The SYS component's steps (component id 3): their plans (SysPlans.h), run.
#include "SysPlans.h"

#include "ComponentSteps.h"
#include "ComponentTable.h"
#include "base/FileUtils.h"
#include "base/ServerManager.h"
#include "config/Codes.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "engine/Component.h"
#include "engine/ProcessMgr.h"

namespace SetUp {

namespace {
// Looked up again for each step and kept nowhere, so the installed step sees the files as they are
// by then, not as the installing step found them.
SysFacts FindSys(const StepFacts& facts)
{
    const std::string scripts = SysScriptFolder(facts);
    SysFacts sys;
    sys.fullGuidPackage = CModeMgr::GetInstance()->IsFullGuidPackage();
    // SYSInstalledPlan, unless on a repair, writes the data path into each Storage.xml whose flag
    // is set; a false flag leaves that file's edit out of the plan.
    sys.maintainStoragePresent = Base::CFileUtils::IsFileExist(scripts + "\\maintain\\Storage.xml");
    sys.scriptStoragePresent = Base::CFileUtils::IsFileExist(scripts + "\\Storage.xml");
    sys.dataPath = CInstallState::GetInstance()->GetDBDataPath();
    sys.clusterSharePath = CInstallState::GetInstance()->GetClusterSharePath();
    sys.centralServerInRun = CModeMgr::GetInstance()->IsServerSelected();
    const ComponentRow& central = Row(kComponentSms);
    sys.centralStoragePresent = Base::CFileUtils::IsFileExist(InComponent(central, facts, "maintain\\Storage.xml"));
    sys.centralDataPath = CProcessMgr::GetInstance()->GetDataPath();
    return sys;
}
} // namespace

void CComponent::SYSInstalling()
{
    const StepFacts facts = FactsOf(*this);
    SysHooks hooks;
    // Runs only when the plan reaches its action, on a shared storage repair or upgrade. The
    // reader's outcome is not passed on: the action counts as done either way.
    hooks.readClusterSharePath = [](const std::string& file) {
        CProcessMgr::GetInstance()->ReadClusterSharePath(file);
        return true;
    };
    // The facts are complete before the first action stops or changes anything.
    RunPlan("SetUp::CComponent::SYSInstalling", SYSInstallingPlan(facts, FindSys(facts), hooks));
}

void CComponent::SYSInstalled()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::SYSInstalled", SYSInstalledPlan(facts, FindSys(facts)));
}

void CComponent::SYSUninstalling()
{
    // Needs a row with at least one service, since front() on an empty list is undefined; only
    // that first one is looked up.
    const bool servicePresent =
        Base::CServerManager::GetInstance()->isServiceExist(Row(kComponentSys).services.front());
    RunPlan("SetUp::CComponent::SYSUninstalling", SYSUninstallingPlan(FactsOf(*this), servicePresent));
}

void CComponent::SYSUninstalled()
{
    // Decided by the operate type alone, without the component's facts.
    RunPlan("SetUp::CComponent::SYSUninstalled", SYSUninstalledPlan(CInstallState::GetInstance()->GetOperateType()));
}

} // namespace SetUp
