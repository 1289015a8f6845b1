#pragma once
// The plans of the KPS steps (component id 8, folder "VRX Servers\KPS") and of the ADS server's steps
// as the platform's component object installs it (component id 4, folder "VRX Servers\ADS"). OS-free;
// KpsAdsSteps.cpp runs them.
#include "StepRules.h"

namespace SetUp {

Plan KPSInstallingPlan(const StepFacts& facts);
Plan KPSInstalledPlan(const StepFacts& facts);
Plan ADSInstallingPlan(const StepFacts& facts);
Plan ADSInstalledPlan(const StepFacts& facts);

} // namespace SetUp
