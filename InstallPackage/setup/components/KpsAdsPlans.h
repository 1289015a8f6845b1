#pragma once
// The plans of the KPS steps (component id 8, folder "VRX Servers\KPS") and of the ADS server's steps
// as the platform's component object installs it (component id 4, folder "VRX Servers\ADS"). OS-free;
// KpsAdsSteps.cpp runs them.
#include <functional>

#include "StepRules.h"

namespace SetUp {

// `writeCertificateTool` writes the certificate tool's archive into the temporary folder (empty in
// the plans' tests).
Plan KPSInstallingPlan(const StepFacts& facts);
Plan KPSInstalledPlan(const StepFacts& facts, const std::function<bool()>& writeCertificateTool);
Plan ADSInstallingPlan(const StepFacts& facts);
Plan ADSInstalledPlan(const StepFacts& facts, const std::function<bool()>& writeCertificateTool);

} // namespace SetUp
