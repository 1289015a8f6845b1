#pragma once
// The Windows side of a run (Run.h): its facts read from the records once, when an operation starts
// (the mode manager, the install state, the package configuration, the engine and the uninstall
// entries of the platform's products), and the run's texts, services, records and report set to the
// objects that keep them.
#include <string>
#include <vector>

#include "Run.h"

namespace SetUp {

// The run of an operation on the install root.
Run GatherRun(const std::string& installRoot);
// The run of a removal on the install root: as GatherRun, settled as a removal (never a repair or an
// upgrade run).
Run GatherRemovalRun(const std::string& installRoot);
// Only its step facts.
StepFacts GatherRunFacts(const std::string& installRoot);

// The checks before an operation (components/ComponentSteps.h) on the run gathered for the root.
std::string FindForeignService(const std::vector<int>& components, const std::string& installRoot);
bool EndInstallationPrograms(const std::string& installRoot);

} // namespace SetUp
