// The Calderin package's steps (component ids 500-503): their plans (CalderinPlans.h) run.
#include "CalderinPlans.h"

#include "components/ComponentSteps.h"
#include "base/FileUtils.h"
#include "config/Codes.h"
#include "components/Component.h"

namespace SetUp {

namespace {
// The data folder goes in for each id, but only the data component's script path uses it. On a
// first installation the plan stays empty, so no script runs.
void RunPreInstall(CComponentImp& component, const char* step, int id)
{
    component.RunPlan(step, CalderinPreInstallPlan(id, FactsOf(component), Base::CFileUtils::GetCalderinDataDir()));
}
// Must follow the unpacking, since the plan checks that Install.bat is present before running it.
void RunInstall(CComponentImp& component, const char* step, int id)
{
    component.RunPlan(step, CalderinInstallPlan(id, FactsOf(component), Base::CFileUtils::GetCalderinDataDir()));
}
} // namespace

// Shares its rule with the install plan, so this answer matches the script's argument: a mirror
// hot spare gives 2.
int CCalderinComponent::GetInstallKind() const
{
    return CalderinInstallKind(FactsOf(*this));
}

void CCalderinComponent::CalderinCorePreInstall()
{
    RunPreInstall(*this, "SetUp::CCalderinComponent::CalderinCorePreInstall", kComponentCalderinCore);
}

// On a first installation the plan also writes Config.xml, as best effort; a repair or upgrade
// keeps the existing one.
void CCalderinComponent::CalderinCoreInstall()
{
    RunInstall(*this, "SetUp::CCalderinComponent::CalderinCoreInstall", kComponentCalderinCore);
}

void CCalderinComponent::WebServicePreInstall()
{
    RunPreInstall(*this, "SetUp::CCalderinComponent::WebServicePreInstall", kComponentCalderinWebService);
}

void CCalderinComponent::WebServiceInstall()
{
    RunInstall(*this, "SetUp::CCalderinComponent::WebServiceInstall", kComponentCalderinWebService);
}

// This component has no service name, so its script runs without the foreign-service condition.
void CCalderinComponent::CalderinDataPreInstall()
{
    RunPreInstall(*this, "SetUp::CCalderinComponent::CalderinDataPreInstall", kComponentCalderinData);
}

void CCalderinComponent::CalderinDataInstall()
{
    RunInstall(*this, "SetUp::CCalderinComponent::CalderinDataInstall", kComponentCalderinData);
}

void CCalderinComponent::MongoDBPreInstall()
{
    RunPreInstall(*this, "SetUp::CCalderinComponent::MongoDBPreInstall", kComponentMongoDb);
}

void CCalderinComponent::MongoDBInstall()
{
    RunInstall(*this, "SetUp::CCalderinComponent::MongoDBInstall", kComponentMongoDb);
}

// The plan follows m_nComponentId; for the data component it is empty, so this step deletes no
// data.
void CComponent::CalderinUninstalling()
{
    RunPlan("SetUp::CComponent::CalderinUninstalling", CalderinUninstallingPlan(m_nComponentId, FactsOf(*this)));
}

} // namespace SetUp
