#pragma once
// The Windows side of the component steps: the facts a step's plan is built from, and the services
// registered for programs outside the install root.
#include <string>
#include <vector>

#include "StepRules.h"

namespace SetUp {

class CComponentImp;

// The shared facts of the component object and the run (StepRules.h).
StepFacts FactsOf(const CComponentImp& component);

// At a first installation: the first service of the components' rows (the stream components' by the
// package's brand) that is registered with a program outside the install root (a service of the same
// name that belongs to something else), or "" when there is none. Such a service must not be removed,
// and the installation must not go on.
std::string FindForeignService(const std::vector<int>& components, const std::string& installRoot);

} // namespace SetUp
