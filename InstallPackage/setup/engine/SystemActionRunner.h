#pragma once
// The action runner of the program: every action kind of Plan.h done on this computer. cmd lines run
// hidden through Base::RunHiddenCmd (a child that outlives its time-out is ended with everything it
// started); services through Base::CServerManager; processes through the engine's process look-up;
// XML files through tinyxml2; archives through the 7-Zip program of the resources; messages through
// the run's answerer (UserPrompt.h); XML edits through the component objects' editors
// (ConfigEdits.h); certificates through the one certificate maker (Component.h); shortcuts through
// the shortcut places (config/MenuAndDesk.h); uninstall entries through CRegeditInfo; public data
// folders and components' deployments through the engine's helpers (ProcessMgr.h).
#include "plan/PlanExecutor.h"

namespace SetUp {

class CSystemActionRunner : public IActionRunner {
public:
    ActionReport Perform(const Action& action) override;
    bool Holds(const Postcondition& condition) override;
    void StepEnded() override;

private:
    ActionReport PerformKind(const Action& action);
};

// The runner the plans of the program use: the system's unless a test installed another, before any worker
// starts and before the operation gathers its run. The component steps reach it through their run
// (Run::actions), which the gathering sets to it.
IActionRunner& ActionRunner();
void SetActionRunner(IActionRunner* runner); // nullptr: back to the system runner

// The cancel of the running operation as the programs it runs see it (Action::endsOnCancel): signalled by
// the cancel, on any thread, without waiting for anything; cleared when the next operation begins.
void SignalOperationCancel();
void ClearOperationCancel();

} // namespace SetUp
