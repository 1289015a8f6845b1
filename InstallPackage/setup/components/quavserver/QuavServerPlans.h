#pragma once
// The plans of the QuavServer component's steps (component id 10, folder "VRX Servers\QuavServer"),
// with the capture driver package Npf that the installer carries for it and installs beside the
// install root. OS-free; QuavServerSteps.cpp runs them.
#include <string>

#include "components/StepRules.h"

namespace SetUp {

// The installer's own files of these steps, written into the temporary folder.
constexpr const char* kDeleteNpfBatch = "delete_npf.bat"; // removes an installed Npf package
constexpr const char* kNpfArchive = "Npf.7z";             // holds the package's installer
constexpr const char* kNpfInstaller = "npf_Install.exe";

// What these steps look at besides the shared facts.
struct QuavServerFacts {
    bool stopScriptPresent = false;      // the component folder's stop.bat, before the unpacking
    bool uninstallScriptPresent = false; // its uninstall.bat
    // delete_npf.bat was written into the temporary folder for this run (an earlier run's copy is
    // deleted before, so that it never runs in place of this one's).
    bool deleteNpfWritten = false;
    std::string npfFolder; // where the Npf package goes: beside the install path (CProcessMgr::GetNpfDir)
};

// The installer's resources of these steps.
constexpr int kDeleteNpfResource = 515;  // type "BAT"
constexpr int kNpfArchiveResource = 398; // type "ZIP"

// What the component's stop.bat gets before its interpreter is ended.
constexpr unsigned long kQuavStopTimeoutMs = 300000;
// What the Npf package's installer gets: it must have ended before the component registers its service.
constexpr unsigned long kNpfInstallTimeoutMs = 300000;

Plan QuavServerInstallingPlan(const StepFacts& facts, const QuavServerFacts& quav);
Plan QuavServerInstalledPlan(const StepFacts& facts, const QuavServerFacts& quav);

// Removal: the stop.bat of the folder when the step found it (within kQuavStopTimeoutMs), the programs,
// then the service. The clean-up deletes the Npf folder (quav.npfFolder).
Plan QuavServerUninstallingPlan(const StepFacts& facts, const QuavServerFacts& quav);
Plan QuavServerUninstalledPlan(const QuavServerFacts& quav);

} // namespace SetUp
