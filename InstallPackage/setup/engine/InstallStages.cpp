/*
 * Turns the selected parts into an ordered list of component batches and touches nothing but the
 * plan it returns. PlanComponentStage walks the parts in the caller's order and hands each fixed
 * component list to AddBatch, which compares it with the plan so far and appends only what is
 * left. A component shared by two parts therefore goes to the part that comes first, so the order
 * of the parts can decide which runner installs it. The count and the flat list are worked out
 * from the batches on each call, so they cannot drift from them.
 */
#include "InstallStages.h"

#include <algorithm>

#include "config/Codes.h"

namespace SetUp {

const char* RunnerName(ComponentRunner runner)
{
    switch (runner) {
    case ComponentRunner::kWorker: return "worker";
    case ComponentRunner::kDatabaseGroup: return "database group";
    case ComponentRunner::kServerGroup1: return "servers 1";
    case ComponentRunner::kServerGroup2: return "servers 2";
    case ComponentRunner::kClientSetup: return "client setup";
    }
    // Reached only by a value outside the enumeration; leaving out a default label lets compilers
    // warn when a new runner has no case.
    return "?";
}

int ComponentStagePlan::StageCount() const
{
    int count = 0;
    for (const ComponentBatch& batch : batches)
        count += static_cast<int>(batch.components.size());
    return count;
}

std::vector<int> ComponentStagePlan::Components() const
{
    std::vector<int> all;
    for (const ComponentBatch& batch : batches)
        all.insert(all.end(), batch.components.begin(), batch.components.end());
    return all;
}

namespace {

// Adds a batch of the components that no earlier batch holds; nothing when none is left.
void AddBatch(ComponentStagePlan& plan, ComponentRunner runner, const std::vector<int>& components)
{
    // Taken before the new batch is filled, so a repeat within the list itself is caught by the
    // second search below.
    const std::vector<int> planned = plan.Components();
    ComponentBatch batch;
    batch.runner = runner;
    for (int id : components) {
        const bool taken = std::find(planned.begin(), planned.end(), id) != planned.end() ||
                           std::find(batch.components.begin(), batch.components.end(), id) != batch.components.end();
        if (!taken)
            batch.components.push_back(id);
    }
    if (!batch.components.empty())
        plan.batches.push_back(batch);
}

} // namespace

ComponentStagePlan PlanComponentStage(const std::vector<int>& parts, const std::vector<int>& expanded,
                                      const ComponentStageFacts& facts)
{
    ComponentStagePlan plan;
    // The parts are not read on this path. An empty expanded list gives no batch, yet initData is
    // still set for products other than Calderin.
    if (!IsFullFamily(facts.productType)) {
        AddBatch(plan, ComponentRunner::kWorker, expanded);
        // Calderin initialises its own data in its steps.
        plan.initData = facts.productType != kProductCalderin;
        return plan;
    }

    // The third-party plug-in server and extended device access belong to the full package only.
    const bool wholeServerSet = !IsVarnetFamily(facts.productType) && !facts.altFullPackage;
    for (int part : parts) {
        switch (part) {
        case kPartPlatformServers:
            // In an upgrade the database is upgraded before any server is replaced.
            AddBatch(plan, facts.upgrade ? ComponentRunner::kWorker : ComponentRunner::kDatabaseGroup,
                     {kComponentDatabase, kComponentDbUpgradeTool, kComponentSys});
            AddBatch(plan, ComponentRunner::kServerGroup1,
                     {kComponentSms, kComponentWebService, kComponentStreamingGateway});
            if (wholeServerSet)
                AddBatch(plan, ComponentRunner::kServerGroup2,
                         {kComponentThirdPluginServer, kComponentExtendedDeviceAccess, kComponentQuavServer,
                          kComponentAgent});
            else
                AddBatch(plan, ComponentRunner::kServerGroup2, {kComponentQuavServer, kComponentAgent});
            break;
        case kPartStreamMediaServer:
            // After the platform servers only the stream media server is left here. With this part
            // first, the worker takes all three and the server groups lose the web service and the
            // agent.
            AddBatch(plan, ComponentRunner::kWorker,
                     {kComponentStreamMediaServer, kComponentWebService, kComponentAgent});
            break;
        case kPartClient: AddBatch(plan, ComponentRunner::kClientSetup, {kComponentClient}); break;
        case kPartDatabaseOnly:
            AddBatch(plan, ComponentRunner::kWorker, {kComponentDatabase, kComponentSys, kComponentAgent});
            break;
        default: break; // the other parts belong to other packages
        }
    }
    // initData keeps its default of false here, even when the database component is planned.
    return plan;
}

} // namespace SetUp
