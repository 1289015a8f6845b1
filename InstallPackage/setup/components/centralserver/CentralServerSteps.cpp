// The legacy central server's steps (component id 2): their plans (CentralServerPlans.h), run.
#include "CentralServerPlans.h"
#include "components/ComponentSteps.h"
#include "components/ComponentTable.h"
#include "base/FileUtils.h"
#include "config/Codes.h"
#include "components/Component.h"

namespace SetUp {

namespace {
// The plans take the computer's state as plain values, so every look at files, services and
// records is gathered here. Both steps call it afresh: the installed step must see what the
// installing step left behind, not its earlier answers.
CentralServerFacts FindCentralServer(const Run& run)
{
    const StepFacts& facts = run.step;
    const ComponentRow& vrx = Row(kComponentSms);
    CentralServerFacts server;
    server.present = Base::CFileUtils::IsFileExist(InComponent(vrx, facts, vrx.script));
    server.storagePresent = Base::CFileUtils::IsFileExist(InComponent(vrx, facts, "maintain\\Storage.xml"));
    // After the installing step has stopped the service this reads false, and the installed plan
    // then runs enable_ntp.bat. If it is still running, that batch is left out.
    server.timeServiceRunning = run.services->Running("w32time");
    server.dataPath = run.records->DataPath();
    server.sysInRun = run.serverSelected;
    return server;
}
} // namespace

void CComponent::VRXInstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::VRXInstalling", VRXInstallingPlan(facts, FindCentralServer(RunOf(*this))));
}

void CComponent::VRXInstalled()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::VRXInstalled", VRXInstalledPlan(facts, FindCentralServer(RunOf(*this))));
}

void CComponent::VRXUninstalling()
{
    RunPlan("SetUp::CComponent::VRXUninstalling", VRXUninstallingPlan(FactsOf(*this)));
}

} // namespace SetUp
