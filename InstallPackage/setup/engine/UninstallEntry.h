#pragma once
// The values of the product's uninstall entry that an installation writes, as a plan of registry
// actions (Plan.h): which values, in which order, for which product and install type. Free of any
// system call: the engine gathers the facts, the executor writes the values.
#include <string>

#include "plan/Plan.h"

namespace SetUp {

struct UninstallEntryFacts {
    RegistryRoot root = RegistryRoot::kLocalMachine; // the machine's entries, or this user's (a per-user client)
    std::string key;                                 // the entry's key below the root; "" when the product has no GUID
    int productType = 0;
    std::string version;     // the package's version
    std::string installRoot; // InstallLocation
    std::string productGuid; // ProductGuid
    std::string displayName; // the package's display name
    std::string publisher;   // the package's company name
    std::string uninstaller; // the uninstall program's path, as written (quoted)
    std::string dataPath;    // the database data folder
    int agentServerType = 0; // what the agent serves
    bool databaseSetSelected = false;
    int installType = 0;
    std::string clusterSharePath; // the shared storage of a shared-storage hot spare
};

// One registry value per action, in this order: DisplayVersion, InstallLocation, ProductGuid,
// DisplayName, Publisher, UninstallString, DisplayIcon; DataInstallString (full, ADS and open-API
// packages); TuvoAgentServerType (full, open-API and storage-access packages); DataBaseServiceManager
// (full package); InstallMode; ClusterSharePath (a shared-storage hot spare). Every value is best
// effort: what can be written keeps the installation removable. An empty plan without a key.
Plan UninstallEntryPlan(const UninstallEntryFacts& facts);

} // namespace SetUp
