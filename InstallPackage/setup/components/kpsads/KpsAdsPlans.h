#pragma once
// The plans of the KPS steps (component id 8, folder "VRX Servers\KPS") and of the ADS server's steps
// as the platform's component object installs it (component id 4, folder "VRX Servers\ADS"). OS-free;
// KpsAdsSteps.cpp runs them.
#include "components/StepRules.h"

namespace SetUp {

Plan KPSInstallingPlan(const StepFacts& facts);
Plan KPSInstalledPlan(const StepFacts& facts);
Plan ADSInstallingPlan(const StepFacts& facts);
Plan ADSInstalledPlan(const StepFacts& facts);

// Removal. KPS: its stop.bat when the step found it, the service, the program. ADS: the service and
// the programs; its clean-up deletes the product's start-menu shortcut "uninstallzirkpro".
Plan KPSUninstallingPlan(const StepFacts& facts, bool stopScriptPresent);
Plan ADSUninstallingPlan(const StepFacts& facts);
Plan ADSUninstalledPlan();

} // namespace SetUp
