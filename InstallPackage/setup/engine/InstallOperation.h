#pragma once
// The install operation as a list of stages on the operation runner (OperationRunner.h), decided
// without any system call: which stages, in which order, how many progress stages each counts and
// what each does once a cancel is pending. The engine gives each stage its work (IInstallSteps).
#include <functional>

#include "InstallStages.h"
#include "OperationRunner.h"

namespace SetUp {

struct InstallOperationFacts {
    int productType = 0;
    bool firstInstall = false; // nothing of the platform is installed (run mode 1)
    bool altFullPackage = false;
};

// The cleaner tool runs before a first installation of the full platform from its own package.
bool RunsCleanerTool(const InstallOperationFacts& facts);

// The work of the install operation's stages, on the engine's side. None of them counts a stage or
// looks at the cancel flag before it starts: the runner does.
class IInstallSteps {
public:
    virtual ~IInstallSteps() = default;
    virtual void StopProcesses() = 0;
    // False when the cleaner did not end within its bound: nothing may be installed over it.
    virtual bool CleanerTool() = 0;
    // False when a cancel cut the runtimes short.
    virtual bool Runtimes() = 0;
    // The preparation and the completion: no work of their own, the stages only count.
    virtual void Prepare() {}
    virtual void Complete() {}
    virtual BatchWork Batch(const ComponentBatch& batch) = 0;
    // After the component units: the database initialisation.
    virtual void InitData() = 0;
    virtual void UninstallEntry() = 0;
    virtual void AgentStart() = 0;
    virtual void Shortcuts() = 0;
};

// The single stages, as the install operation and the other workers run them. Their works are
// called as the runner decides (OperationStage).
OperationStage StopProcessesStage(std::function<void()> work);
OperationStage CleanerStage(std::function<bool()> work);
OperationStage RuntimesStage(std::function<bool()> work);
OperationStage ComponentsStage(const ComponentStagePlan& plan, BatchWorkOf work, std::function<void()> initData);
OperationStage UninstallEntryStage(std::function<void()> work);
OperationStage AgentStartStage(std::function<void()> work);
OperationStage ShortcutsStage(std::function<void()> work);
// The client's player (the client-only installation).
OperationStage PlayerStage(std::function<void()> work);
// The removal of an older MSI-based client's entry (the client-only installation): runs whatever the
// cancel flag says and counts nothing in the operation's total; its work counts the removal as one stage
// beyond it.
OperationStage MsiClientEntryStage(std::function<void()> work);
// A stage that only counts (the preparation and the completion), with the work that stands for it.
OperationStage CountingStage(const char* name, std::function<void()> work = {});

// The install operation (also the repair's): stop the platform's processes, the cleaner tool (only
// where RunsCleanerTool), the runtimes, the preparation, the component units as the plan says (then
// the database initialisation when the plan has it, and the failures so far told), the uninstall
// entry, the completion, the agent's start and the shortcuts. Its stage total is the plan's stages
// and seven more (Operation::StageTotal of the list). The steps object must outlive the operation's run.
Operation InstallOperation(const ComponentStagePlan& plan, const InstallOperationFacts& facts, IInstallSteps& steps);

} // namespace SetUp
