#pragma once
// The client-only installation (the desktop-client package's own) as a list of stages on the operation
// runner (OperationRunner.h), decided without any system call: which stages, in which order, how many
// progress stages each counts and what each does once a cancel is pending. The engine gives each stage
// its work (IClientInstallSteps).
#include "InstallOperation.h"
#include "InstallStages.h"
#include "OperationRunner.h"

namespace SetUp {

// The work of the client-only installation's stages, on the engine's side. None of them counts a stage
// or looks at the cancel flag before it starts: the runner does (OlderMsiClientEntry counts its own).
class IClientInstallSteps {
public:
    virtual ~IClientInstallSteps() = default;
    // False when a cancel cut the runtimes short.
    virtual bool Runtimes() = 0;
    virtual BatchWork Batch(const ComponentBatch& batch) = 0;
    // After the component units, when the plan has it.
    virtual void InitData() = 0;
    virtual void Player() = 0;
    virtual void UninstallEntry() = 0;
    virtual void Shortcuts() = 0;
    // An older MSI-based client's entry goes unless it is of this very version; its removal counts one
    // stage beyond the operation's total.
    virtual void OlderMsiClientEntry() = 0;
};

// The client-only installation: the runtimes, the component units as the plan says (then the database
// initialisation when the plan has it, and the failures so far told), the player, the uninstall entry,
// the shortcuts and, whatever a cancel says, the older MSI client's entry. Its stage total is the plan's
// stages and four more: five for the client alone. The steps object must outlive the
// operation's run.
Operation ClientInstallOperation(const ComponentStagePlan& plan, IClientInstallSteps& steps);

} // namespace SetUp
