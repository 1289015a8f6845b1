#pragma once
// The plans of the SYS component's steps (component id 3, folder "VRX Servers\SYS"). OS-free;
// SysSteps.cpp runs them.
#include <functional>
#include <string>

#include "StepRules.h"

namespace SetUp {

// What these steps look at besides the shared facts.
struct SysFacts {
    bool fullGuidPackage = true;         // the standard full package
    bool maintainStoragePresent = false; // the script folder's maintain\Storage.xml
    bool scriptStoragePresent = false;   // the script folder's Storage.xml
    std::string dataPath;                // the database data path of the install state
    std::string clusterSharePath;        // of the install state
};

// The computer-side pieces; empty in the plans' tests.
struct SysHooks {
    std::function<bool()> writeCertificateTool;
    std::function<bool()> writeVersionFile; // the package's "Version.v" into the temporary folder
    // Keeps the installed platform's cluster share path of the file (ClusterConfig.xml) in the engine.
    std::function<bool(const std::string&)> readClusterSharePath;
};

// The time the platform's stop and removal scripts get before their interpreter is ended.
constexpr unsigned long kSysStopTimeoutMs = 300000;

Plan SYSInstallingPlan(const StepFacts& facts, const SysFacts& sys, const SysHooks& hooks);
Plan SYSInstalledPlan(const StepFacts& facts, const SysFacts& sys, const SysHooks& hooks);

// The script folder: <root>\VRX Servers\SYS\META_INFO\SYS\runtime_script.
std::string SysScriptFolder(const StepFacts& facts);

} // namespace SetUp
