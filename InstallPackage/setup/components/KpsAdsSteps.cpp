// The KPS and ADS server steps of the platform's component object (component ids 8 and 4): their
// plans (KpsAdsPlans.h), run.
#include "KpsAdsPlans.h"

#include "ComponentSteps.h"
#include "engine/Component.h"

namespace SetUp {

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

} // namespace SetUp
