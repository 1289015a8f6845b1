#pragma once
// The Windows side of a run (Run.h): its facts read from the records once, when an operation starts
// (the mode manager, the install state, the package configuration, the engine and the uninstall
// entries of the platform's products), and the run's texts, services, records and report set to the
// objects that keep them.
#include <memory>
#include <string>
#include <vector>

#include "Run.h"

namespace SetUp {

// The run of an operation on the install root. The engine gathers it once per operation, on the caller's
// thread before the operation starts, and hands it to every component object of the operation.
Run GatherRun(const std::string& installRoot);
// The run of a removal on the install root: as GatherRun, settled as a removal (never a repair or an
// upgrade run).
Run GatherRemovalRun(const std::string& installRoot);
// Only its step facts.
StepFacts GatherRunFacts(const std::string& installRoot);
// The run of the operation that runs now on the install root (begun, not finished); nullptr when none does.
std::shared_ptr<const Run> RunningOperationRun(const std::string& installRoot);
// The run a component object made without one is given: the running operation's, when it runs on that
// install root (an object a step or a stage makes for its own work); else, outside an operation (a test's
// object, a helper after its operation ended), one gathered for it.
std::shared_ptr<const Run> RunForComponent(const std::string& installRoot);

// The checks before an operation (components/ComponentSteps.h) on the run gathered for the root.
std::string FindForeignService(const std::vector<int>& components, const std::string& installRoot);
bool EndInstallationPrograms(const std::string& installRoot);

} // namespace SetUp
