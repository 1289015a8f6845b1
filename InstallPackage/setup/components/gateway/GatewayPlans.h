#pragma once
// The plans of the device gateways' and SWMS's steps: the ThirdPluginServer gateway (component id 9,
// "VRX Servers\ThirdPluginServer"), the extended device access service (id 11,
// "VRX Servers\extendeddeviceaccessserver") and SWMS (id 7, "VRX Servers\SWMS"). OS-free;
// GatewaySteps.cpp runs them.
#include <set>
#include <string>
#include <vector>

#include "components/StepRules.h"

namespace SetUp {

// The gateway's service before 1.01.000 had another name; an upgrade of the standard full package
// from such a version removes it as well.
const char* const kOldGatewayService = "External Device Server";

// The gateway's service is removed best effort: a service that survives is reported by the step
// ("<service> uninstall failed") and the installation goes on.
Plan ThirdPluginServerInstallingPlan(const StepFacts& facts, bool fullGuidPackage);
Plan ThirdPluginServerInstalledPlan(const StepFacts& facts);

Plan ExtendedDeviceAccessServerInstallingPlan(const StepFacts& facts);
Plan ExtendedDeviceAccessServerInstalledPlan(const StepFacts& facts);

// Removal of the gateways: the stop.bat of the component folder when the step found it, the service,
// the programs. The ThirdPluginServer gateway removes the old service instead of its own on an upgrade
// of the standard full package from an installed version up to 1.01.000 (compared as plain text).
Plan ThirdPluginServerUninstallingPlan(const StepFacts& facts, bool fullGuidPackage, bool stopScriptPresent);
Plan ExtendedDeviceAccessServerUninstallingPlan(const StepFacts& facts, bool stopScriptPresent);

// What SWMS's steps look at besides the shared facts.
struct SwmsFacts {
    bool fullGuidPackage = true; // the standard full package
    bool stopScriptPresent = false;
    bool uninstallScriptPresent = false;
    // The kept items and their backups (SwmsKeptItems, names below the SWMS folder) found on disk
    // when the step begins.
    std::set<std::string> present;
    // For the installed step: the installing step of this run made every backup it had to and
    // checked it. Only then are the backups this run's, and "data" may be replaced by "data_bak".
    bool backupsMade = false;
};

// What SWMS keeps across the unpacking, in the order the backups are made: files, and the data
// folder with all its subfolders. Each backup is BackupName() of the item.
struct SwmsKeptItem {
    std::string item;
    bool folder;
};
const std::vector<SwmsKeptItem>& SwmsKeptItems();

// The installing step makes the backups on a repair, or on an upgrade with a package other than the
// standard full one or from a version newer than 1.01.000.
bool SwmsBacksUp(const StepFacts& facts, bool fullGuidPackage);
// The installed step restores them on a repair, or on an upgrade from a version newer than 1.01.000,
// whatever the package. An upgrade with another package from 1.01.000 or older makes backups that
// are not restored: the component gets a new certificate and the archive's configuration.
bool SwmsRestores(const StepFacts& facts);

Plan SWMSInstallingPlan(const StepFacts& facts, const SwmsFacts& swms);
Plan SWMSInstalledPlan(const StepFacts& facts, const SwmsFacts& swms);
// Removal: the stop.bat of the folder when the step found it, the service, the programs.
Plan SWMSUninstallingPlan(const StepFacts& facts, bool stopScriptPresent);

} // namespace SetUp
