#pragma once
// The plans of the legacy central server's steps (component id 2, folder "VRX Servers\VRX"), and
// the Windows time service it configures as an NTP server. OS-free; CentralServerSteps.cpp runs them.
#include <functional>
#include <string>

#include "StepRules.h"

namespace SetUp {

// What these steps look at on the computer besides the shared facts.
struct CentralServerFacts {
    // The component has no archive of its own: its steps work on the folder as they find it. Without
    // its install script there is no legacy server to keep, certify or register.
    bool present = false;
    bool storagePresent = false;     // the folder's maintain\Storage.xml
    bool timeServiceRunning = false; // "w32time", when the installed step begins
    std::string dataPath;            // the database data path of the install state
};

// The computer-side pieces the plans cannot carry as data; empty in the plans' tests.
struct CentralServerHooks {
    // Writes a REG_DWORD value below HKEY_LOCAL_MACHINE; false when the key does not open.
    std::function<bool(const std::string& key, const std::string& value, unsigned long data)> setDword;
    std::function<bool()> writeCertificateTool;
};

Plan VRXInstallingPlan(const StepFacts& facts, const CentralServerFacts& server, const CentralServerHooks& hooks);
Plan VRXInstalledPlan(const StepFacts& facts, const CentralServerFacts& server, const CentralServerHooks& hooks);
// Removal: the service and the programs. The folder is the legacy installation's and stays where it is.
Plan VRXUninstallingPlan(const StepFacts& facts);

// SYS's maintain folder, where the central server's steps point SYS at the database.
std::string SysMaintainFolder(const StepFacts& facts);

} // namespace SetUp
