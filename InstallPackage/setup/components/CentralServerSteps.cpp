// The legacy central server's steps (component id 2): their plans (CentralServerPlans.h), run.
#include "CentralServerPlans.h"
#include "ComponentSteps.h"
#include "ComponentTable.h"
#include "base/FileUtils.h"
#include "base/ServerManager.h"
#include "config/Codes.h"
#include "config/ModeMgr.h"
#include "engine/Component.h"
#include "engine/ProcessMgr.h"

namespace SetUp {

namespace {
// Looked up anew on each call, so VRXInstalling sees the disk as it was before the archive is
// unpacked and VRXInstalled as it is afterwards; the same field can differ between the two.
CentralServerFacts FindCentralServer(const StepFacts& facts)
{
    const ComponentRow& vrx = Row(kComponentSms);
    CentralServerFacts server;
    // Judged by the row's script file on disk alone: a registered service without that file counts
    // as not present.
    server.present = Base::CFileUtils::IsFileExist(InComponent(vrx, facts, vrx.script));
    server.storagePresent = Base::CFileUtils::IsFileExist(InComponent(vrx, facts, "maintain\\Storage.xml"));
    server.timeServiceRunning = Base::CServerManager::GetInstance()->isServiceRunning("w32time");
    server.dataPath = CProcessMgr::GetInstance()->GetDataPath();
    server.sysInRun = CModeMgr::GetInstance()->IsServerSelected();
    return server;
}
} // namespace

void CComponent::VRXInstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::VRXInstalling", VRXInstallingPlan(facts, FindCentralServer(facts)));
}

void CComponent::VRXInstalled()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::VRXInstalled", VRXInstalledPlan(facts, FindCentralServer(facts)));
}

// The removal plan is built from the step facts alone, so no file, service or data path is looked
// up here.
void CComponent::VRXUninstalling()
{
    RunPlan("SetUp::CComponent::VRXUninstalling", VRXUninstallingPlan(FactsOf(*this)));
}

} // namespace SetUp
