#pragma once
// The Windows side of the component steps: the facts a step's plan is built from, and the services
// registered for programs outside the install root.
#include <string>
#include <vector>

#include "components/agent/AgentPlans.h"
#include "StepRules.h"
#include "run/Run.h"

namespace SetUp {

class CComponentImp;

// The facts of the run the component object was handed (run/Run.h), and the run itself.
StepFacts FactsOf(const CComponentImp& component);
const Run& RunOf(const CComponentImp& component);

// At a first installation: the first service of the components' rows (the stream components' by the
// package's brand type) that is registered with a program outside the install root (a service of the same
// name that belongs to something else), or "" when there is none. Such a service must not be removed,
// and the installation must not go on.
std::string FindForeignService(const std::vector<int>& components, const std::string& installRoot, int brandType);

// Before an earlier installation's folders are cleared: stops every service of the package's rows (and
// the database's initialisation helper) that is registered with a program inside the install root (an installation of this product, one an
// interrupted run left running) and ends what is left of its process, then ends the rows' programs
// that run from inside the root, so that none of this product's programs holds a file of the root.
// A service or program of the same name outside the root is another product's and is left alone.
// True when none of them is left running.
bool EndInstallationPrograms(const std::string& installRoot, const Run& run);

// The agent's facts (AgentPlans.h): this package and the platform's products on the machine from the run,
// and what lies in the agent's folders, read when a step of the agent, or a removal that tells the agent,
// starts.
AgentFacts GatherAgentFacts(const Run& run);

} // namespace SetUp
