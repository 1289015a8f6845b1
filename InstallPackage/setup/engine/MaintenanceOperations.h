#pragma once
// The repair and modify operations as lists of stages on the operation runner (OperationRunner.h),
// decided without any system call: which parts a modify adds and removes, which components it removes,
// which parts a repair selects again, and how many progress stages each operation counts. The engine
// gives each stage its work (IInstallSteps, IModifySteps).
#include <vector>

#include "InstallOperation.h"
#include "InstallStages.h"
#include "OperationRunner.h"

namespace SetUp {

// --- modify ----------------------------------------------------------------------------------------------

// The parts of a modify: each list ascending and each part once, whatever order or repetition the
// wanted and installed lists come in (a retried modify changes nothing more).
struct PartChange {
    std::vector<int> wanted;
    std::vector<int> added;   // wanted and not installed
    std::vector<int> removed; // installed and not wanted
    std::vector<int> kept;    // installed and wanted
};
PartChange DecidePartChange(const std::vector<int>& wanted, const std::vector<int>& installed);

// The component stage of the added parts without the components the kept parts already hold (parts share
// components): what stays installed is neither installed again nor stopped by an installation over it.
// Batches left empty go; the database initialisation stays only while a batch does.
ComponentStagePlan ModifyAddPlan(const ComponentStagePlan& addedPartsPlan, const std::vector<int>& keptComponents);

// The product's uninstall entry is written again only when an added part is one that carries it (the
// platform servers or the stream media server).
bool ModifyWritesUninstallEntry(const std::vector<int>& added);

// The work of the modify operation's stages, on the engine's side; as IInstallSteps, none of them counts
// a stage or looks at the cancel flag before it starts.
class IModifySteps {
public:
    virtual ~IModifySteps() = default;
    virtual void StopProcesses() = 0;
    // False when a cancel cut the runtimes short.
    virtual bool Runtimes() = 0;
    // One removed component: its removal steps and its folder.
    virtual UnitResult Remove(int componentId) = 0;
    virtual BatchWork Batch(const ComponentBatch& batch) = 0;
    virtual void InitData() = 0;
    virtual void UninstallEntry() = 0;
    // The completion: no work of its own, the stage only counts.
    virtual void Complete() {}
    virtual void AgentStart() = 0;
    virtual void Shortcuts() = 0;
};

// The modify operation: stop the platform's processes, the runtimes, the removals (one unit each, on the
// worker, in the order given), the added parts' component units as the plan says (then the database
// initialisation when the plan has it, and the failures so far told), the uninstall entry when
// writesEntry, the completion, the agent's start and the shortcuts. Every stage that runs is counted in
// the total, the entry's too: the bar reaches 100 only when the last stage has ended, as a page that moves
// on at 100 needs. The steps object must outlive the operation's run.
Operation ModifyOperation(const std::vector<int>& removals, const ComponentStagePlan& addPlan, bool writesEntry,
                          IModifySteps& steps);

// --- repair ----------------------------------------------------------------------------------------------

// The parts a repair installs again, as the mode record's selection flags hold them for the registry
// stage and the steps: the platform servers, the stream media server, the client, the database-only set.
struct PartSelection {
    bool server = false;
    bool stream = false;
    bool client = false;
    bool databaseSet = false;
};
PartSelection SelectionOfParts(const std::vector<int>& parts);

// The repair is the install operation over the installed parts (InstallOperation, never with the cleaner
// tool); its total is that of the component stage it really runs, the plan of the installed parts, and
// seven more (Operation::StageTotal of its list), so that the bar ends at 100 when the repair does.
Operation RepairOperation(const ComponentStagePlan& plan, int productType, IInstallSteps& steps);

} // namespace SetUp
