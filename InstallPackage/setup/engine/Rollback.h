#pragma once
// The roll-back of an installation that was cancelled or could not go on, decided without any system
// call: which units come off the computer, in which order, and which folders go whole afterwards.
//
// The roll-back takes back exactly what the operation began: the units its record shows begun (a unit
// that began changed the computer, even when it was stopped inside), last begun first, each once. A
// first installation then deletes the folders its record says it created (the install root, the
// product's folder, the data path, the public data folder), never a folder that was there before it
// (the user's own non-empty folder chosen on the start page keeps every file it had), and its uninstall
// entry and shortcuts. A modify's roll-back removes only the units the modify added and leaves data,
// folders and the product's records alone. The runtimes an installation brought stay.
#include <string>
#include <vector>

#include "OperationRunner.h"
#include "plan/RunRecord.h"

namespace SetUp {

struct RollbackPlan {
    // The units to remove, in removal order.
    std::vector<int> units;
    // The clean-up after a first installation: the product's uninstall entry, shortcuts and the folders
    // below. False for a modify's roll-back.
    bool cleanUp = false;
    // The folders to delete whole, none inside another of them (it goes with that one).
    std::vector<std::string> folders;
};

// The roll-back of the recorded operation (the record's last one, of this run). selection: the
// components the operation was to install (a modify's: those it added); a begun unit outside it, or
// one a removal stage took, is not this roll-back's to remove. firstInstall: the operation was a first
// installation, whose created folders may go.
RollbackPlan PlanRollback(const std::vector<int>& selection, const RecordedOperation& operation, bool firstInstall);

// The work of the roll-back's stages, on the engine's side. None of them counts a stage: the runner does.
class IRollbackSteps {
public:
    virtual ~IRollbackSteps() = default;
    // The product's programs that the units started, ended before their files go.
    virtual void StopProcesses() = 0;
    virtual UnitResult RemoveComponent(int componentId) = 0;
    // The plan's clean-up: the uninstall entry, the shortcut folders and the created folders.
    virtual void CleanUp(const RollbackPlan& plan) = 0;
};

// The roll-back operation: the programs stopped, the plan's units removed in its order, its clean-up;
// each stage runs whatever the cancel flag says (the roll-back follows a cancel). Its stage total is
// the units and two more. The plan and the steps must outlive the operation's run.
Operation RollbackOperation(const RollbackPlan& plan, IRollbackSteps& steps);

} // namespace SetUp
