#pragma once
// The plans of the legacy central server's steps (component id 2, folder "VRX Servers\VRX"), and
// the Windows time service it configures as an NTP server. OS-free; CentralServerSteps.cpp runs them.
#include <string>

#include "components/StepRules.h"

namespace SetUp {

// What these steps look at on the computer besides the shared facts.
struct CentralServerFacts {
    // The component has no archive of its own: its steps work on the folder as they find it. Without
    // its install script there is no legacy server to keep, certify or register.
    bool present = false;
    bool storagePresent = false;     // the folder's maintain\Storage.xml
    bool timeServiceRunning = false; // "w32time", when the installed step begins
    std::string dataPath;            // the database data path of the install state
    // SYS is installed by this run as well (the platform servers are selected). SYS's unpacking on
    // the database group's thread then makes or replaces the files these steps edit, before or after
    // them: SYS's own unit makes the central server's edits after its unpacking (SYSInstalledPlan),
    // and these steps leave SYS's files alone.
    bool sysInRun = false;
};

Plan VRXInstallingPlan(const StepFacts& facts, const CentralServerFacts& server);
Plan VRXInstalledPlan(const StepFacts& facts, const CentralServerFacts& server);

// Removal: the service and the programs. The folder is the legacy installation's and stays where it is.
Plan VRXUninstallingPlan(const StepFacts& facts);

// The central server's edits of SYS's maintain\Config.xml and Storage.xml, through the component
// objects' editors: the database folder; outside a repair, when the central server's own storage
// file is there, the data path; the shared-storage hot spare's Setup values; the mirror's install
// type. Best effort each: a file or element SYS does not have is left alone.
void AddCentralServerSysEdits(Plan& plan, const StepFacts& facts, bool centralStoragePresent,
                              const std::string& dataPath);

// SYS's maintain folder, where the central server's steps point SYS at the database.
std::string SysMaintainFolder(const StepFacts& facts);

} // namespace SetUp
