// The database steps (component id 0): their plans (DatabasePlans.h), run, with the decisions that need
// the service's state.
#include "DatabasePlans.h"

#include "ComponentSteps.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "engine/Component.h"

namespace SetUp {

namespace {
bool ServiceRunning(const char* service)
{
    return Base::CServerManager::GetInstance()->isServiceRunning(service);
}
} // namespace

bool CComponent::EnsureDBServiceRunning()
{
    const char* step = "SetUp::CComponent::EnsureDBServiceRunning";
    if (ServiceRunning(kDatabaseService))
        return true;
    RunPlan(step, DbServiceRecoveryPlan(FactsOf(*this)));
    // Each start waits for its outcome, so the attempts follow one another without a pause.
    for (int attempt = 0; attempt < kDbServiceStartRetries && !ServiceRunning(kDatabaseService); ++attempt)
        RunPlan(step, ServiceStartPlan(kDatabaseService));
    const bool running = ServiceRunning(kDatabaseService);
    if (!running)
        LOG("the database service %s does not run after %d starts", kDatabaseService, kDbServiceStartRetries + 1);
    return running;
}

} // namespace SetUp
