#pragma once
// The Windows side of a run (run/Run.h): its facts read from the records once, when an operation starts
// (the mode manager, the install state, the package configuration, the engine and the uninstall
// entries of the platform's products), and the run's texts, services, records, report and action runner
// set to the objects that keep them.
#include <memory>
#include <string>
#include <vector>

#include "run/Run.h"

namespace SetUp {

class OperationRun;

// The run of an operation on the install root. The engine gathers it once per operation, on the caller's
// thread before the operation starts, and hands it to every component object of the operation.
Run GatherRun(const std::string& installRoot);
// The run of a removal on the install root: as GatherRun, settled as a removal (never a repair or an
// upgrade run).
Run GatherRemovalRun(const std::string& installRoot);
// The run a component object made by a page or the unattended run is handed: the given run (its
// operation's), or, where there is none (a question asked before any operation), one gathered for the
// object now. A component object never finds a run by itself: whoever makes it hands it one.
std::shared_ptr<const Run> RunOrGathered(std::shared_ptr<const Run> run, const std::string& installRoot);
// The run a step of the operation reads: the one the operation holds, or, where it gathered none (the
// upgrade and its database check), one gathered now whose failures, stops and status line go to this
// operation, as a held run's do.
std::shared_ptr<const Run> RunOfOperation(OperationRun& operation, const std::string& installRoot);

// The checks before an operation (components/ComponentSteps.h) on the run gathered for the root.
std::string FindForeignService(const std::vector<int>& components, const std::string& installRoot);
bool EndInstallationPrograms(const std::string& installRoot);

} // namespace SetUp
