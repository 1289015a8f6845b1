// The KPS and ADS server steps of the platform's component object (component ids 8 and 4): their
// plans (KpsAdsPlans.h), run.
#include "KpsAdsPlans.h"

#include "components/ComponentSteps.h"
#include "components/ComponentTable.h"
#include "base/FileUtils.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "components/Component.h"

namespace SetUp {

// Each step turns the component's current facts into a plan and hands it to RunPlan under the
// step's own name; ADSUninstalled alone takes no facts. What a step does and in which order is
// decided in the plan functions, so a change of behaviour belongs there.
void CComponent::KPSInstalling()
{
    RunPlan("SetUp::CComponent::KPSInstalling", KPSInstallingPlan(FactsOf(*this)));
}

void CComponent::KPSInstalled()
{
    RunPlan("SetUp::CComponent::KPSInstalled", KPSInstalledPlan(FactsOf(*this)));
}

void CComponent::ADSInstalling()
{
    RunPlan("SetUp::CComponent::ADSInstalling", ADSInstallingPlan(FactsOf(*this)));
}

void CComponent::ADSInstalled()
{
    RunPlan("SetUp::CComponent::ADSInstalled", ADSInstalledPlan(FactsOf(*this)));
}

void CComponent::KPSUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    // The plan does not look at the disk itself, so whether stop.bat exists is settled here, from
    // the same facts, and passed in.
    const bool stopScript = Base::CFileUtils::IsFileExist(InComponent(Row(kComponentKps), facts, "stop.bat"));
    RunPlan("SetUp::CComponent::KPSUninstalling", KPSUninstallingPlan(facts, stopScript));
}

void CComponent::ADSUninstalling()
{
    RunPlan("SetUp::CComponent::ADSUninstalling", ADSUninstallingPlan(FactsOf(*this)));
}

void CComponent::ADSUninstalled()
{
    RunPlan("SetUp::CComponent::ADSUninstalled", ADSUninstalledPlan());
}

} // namespace SetUp
