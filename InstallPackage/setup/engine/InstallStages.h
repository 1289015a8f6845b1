#pragma once
// The decisions of an installation's component stage, made before anything runs: which components
// the operation's worker installs itself, which ones go to the component-group threads, whether the
// database initialisation follows, and how many stages the whole operation counts. Free of any
// system call: the engine gathers the facts, these functions decide, ProcessMgrInstall.cpp runs
// the plan.
#include <string>
#include <vector>

namespace SetUp {

// Who installs a batch of components.
enum class ComponentRunner {
    kWorker,        // the operation's worker, one component after another; the next batch waits for it
    kDatabaseGroup, // a thread of its own: the database, its upgrade tool, the central server
    kServerGroup1,  // a thread of its own: the other central servers
    kServerGroup2,  // a thread of its own: gateways, QuavServer and the agent
    kClientSetup,   // a thread of its own running the desktop client's setup program (one component)
};

const char* RunnerName(ComponentRunner runner);

struct ComponentBatch {
    ComponentRunner runner = ComponentRunner::kWorker;
    std::vector<int> components; // in install order; kClientSetup: the desktop client alone
};

// The component stage of one operation. The batches are taken in order: a worker batch is installed
// before the next batch is looked at, a thread batch is started and left running; every thread is
// joined before the stage ends. Every component stands in exactly one batch, once, so that no two
// threads ever install the same component and every component counts one stage.
struct ComponentStagePlan {
    std::vector<ComponentBatch> batches;
    bool initData = false; // the worker runs the database initialisation after its batches

    // The stages the component stage counts: one per component of every batch.
    int StageCount() const;
    // Every component of the plan, batch after batch.
    std::vector<int> Components() const;
};

struct ComponentStageFacts {
    int productType = 0;
    bool altFullPackage = false;
    // An older version is installed (run mode 3) or another listed product is being upgraded: the
    // database group runs on the worker, and ends before the server groups start.
    bool upgrade = false;
};

// The plan for the selected parts. expanded: the components of the parts as the engine expands them
// (GetComponentsOfParts); the product types that are not of the full family install exactly these on
// the worker. The full family installs the platform servers (part 0) in the three group threads,
// the desktop client (part 4) through its setup program, the stream media server (part 3) and the
// database-only set (part 7) on the worker; a component already planned by an earlier part is not
// planned again. Other parts bring nothing to the full family.
ComponentStagePlan PlanComponentStage(const std::vector<int>& parts, const std::vector<int>& expanded,
                                      const ComponentStageFacts& facts);

} // namespace SetUp
