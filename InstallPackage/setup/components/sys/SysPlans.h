#pragma once
// The plans of the SYS component's steps (component id 3, folder "VRX Servers\SYS"). OS-free;
// SysSteps.cpp runs them.
#include <functional>
#include <string>

#include "components/StepRules.h"

namespace SetUp {

// What these steps look at besides the shared facts.
struct SysFacts {
    bool fullGuidPackage = true;         // the standard full package
    bool maintainStoragePresent = false; // the script folder's maintain\Storage.xml
    bool scriptStoragePresent = false;   // the script folder's Storage.xml
    std::string dataPath;                // the database data path of the install state
    std::string clusterSharePath;        // of the install state
    // The legacy central server is installed by this run as well (the platform servers are selected):
    // its edits of SYS's files are made here, once SYS's files are unpacked (CentralServerPlans.h),
    // with what its steps would use: whether its own storage file is there, and its data path.
    bool centralServerInRun = false;
    bool centralStoragePresent = false;
    std::string centralDataPath;
};

// What the engine keeps across the steps; empty in the plans' tests.
struct SysHooks {
    // Keeps the installed platform's cluster share path of the file (ClusterConfig.xml) in the engine.
    std::function<bool(const std::string&)> readClusterSharePath;
};

// The package's version file, resource XML 390.
constexpr int kSysVersionFileResource = 390;

// The time the platform's stop and removal scripts get before their interpreter is ended.
constexpr unsigned long kSysStopTimeoutMs = 300000;

Plan SYSInstallingPlan(const StepFacts& facts, const SysFacts& sys, const SysHooks& hooks);
Plan SYSInstalledPlan(const StepFacts& facts, const SysFacts& sys);

// Removal: the stop script and the uninstaller of the script folder (run whether there or not, each
// within kSysStopTimeoutMs), the service "SYS" when the step found it registered, and SYS's programs
// ended before the uninstaller and again at the end.
Plan SYSUninstallingPlan(const StepFacts& facts, bool servicePresent);

// The platform's records: the FULL product's uninstall entry and its public data folder (with the
// uninstaller). Whether a removal in a run of that operate type (kOperate... of config/Codes.h) takes them:
// not a modify, whose product stays installed with its other parts and keeps its entry and its data; the
// removal of the whole product and the roll-back of an installation do, at their end, once every unit is
// removed and nothing but files in use stayed (UninstallOperation.h), so that a removal that stopped
// halfway can be run again. The clean-up of SYS and of the stream media server (SYSUninstalled) leaves
// them and says so.
bool RemovesPlatformRecords(int operateType);
Plan SYSUninstalledPlan(int operateType);

// The script folder: <root>\VRX Servers\SYS\META_INFO\SYS\runtime_script.
std::string SysScriptFolder(const StepFacts& facts);

} // namespace SetUp
