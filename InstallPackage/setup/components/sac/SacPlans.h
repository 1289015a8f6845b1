#pragma once
// The plans of the storage-access steps: the service (component id 300, folder
// "VRX Servers\StorageAccessComponent\sac", its Tomcat web port 9012 unless the user chose another) and
// its database (component id 301, the folder "mdb" beside it, TCP port 3306). OS-free; SacSteps.cpp
// gathers the facts, asks for a port and runs them.
#include <functional>
#include <string>

#include "components/agent/AgentPlans.h"
#include "components/StepRules.h"

namespace SetUp {

constexpr unsigned short kSacWebPort = 9012;
constexpr unsigned short kSacDatabasePort = 3306;
// The Tomcat configuration below the service folder, and the port attribute of its first connector.
constexpr const char* kSacTomcatConfig = "bin\\web\\lib\\apache-tomcat-8.5.40\\conf\\server.xml";
constexpr const char* kSacTomcatPortPath = "*/Service/Connector@port";
// The product configuration the service step writes into the product's public data folder.
constexpr int kSacConfigResource = 423;

// What the storage-access steps know besides the run's facts.
struct SacFacts {
    bool uninstallScriptPresent = false; // the component's "uninstall.bat", left by an earlier installation
    std::string clusterSharePath;        // shared-storage hot spare: where the data lie
    int installOption = 1;               // shared-storage hot spare: whether the share's database files are overwritten
    std::string configFile;              // the product's public data folder + "\Config.xml"
    bool serviceMissing = false;         // one of the component's services is not registered for a program
                                         // inside the install root
};

// The database folder and the folder its install script gets for the data: the cluster share on a
// shared-storage hot spare, the database folder otherwise.
std::string SacDatabaseFolder(const StepFacts& facts);
std::string SacDataFolder(const StepFacts& facts, const SacFacts& sac);
// The install scripts' parameter text: `"<folder>" "<data folder>" <option>` (the option 1 outside
// a shared-storage hot spare), given unquoted after the script's name.
std::string SacScriptParameters(const std::string& componentFolder, const StepFacts& facts, const SacFacts& sac);

// Database. On a first installation: the earlier installation's uninstall script and service go; then
// whether TCP port 3306 is free, a check of its own (MdbPortPlan) that the step runs before the rest,
// since a database that cannot listen is not installed at all. Unless repair the data folder is made
// and the install script registers "sac_mdb"; a mirror hot spare starts it on demand. An upgrade only
// unpacks.
//
// A repair unpacks over the installed component, whose running services hold its programs: each of the
// component's services of ours is stopped first (the unpacking fails on a file in use). Afterwards the
// install script registers them again where one of them is missing (the data folder made first, as on a
// first installation); otherwise the stopped services are started again, except on a mirror hot spare,
// whose services start on demand.
Plan MdbInstallingPlan(const StepFacts& facts, const SacFacts& sac);
Plan MdbPortPlan(const StepFacts& facts);
Plan MdbInstalledPlan(const StepFacts& facts, const SacFacts& sac);

// Service. The same clearing as the database's; `port` is the web port the step settled on (a port
// other than 9012 is written into the Tomcat configuration before the install script runs). Unless
// repair: the data folder, the install script (judged by "tomcat8Sac" registered), and the product
// configuration from resource 423 with its install type ("2" on a mirror hot spare, "0" otherwise). A
// repair as the database's.
Plan SacInstallingPlan(const StepFacts& facts, const SacFacts& sac);
Plan SacInstalledPlan(const StepFacts& facts, const SacFacts& sac, unsigned short port);

// Removal, each action best effort: the component's uninstall script when the step found it, then its
// services, each gone before the step ends. The service's clean-up tells the agent of the removal
// (AgentPlans.h: its pre-install tool, then its cluster script) and deletes the shortcuts
// "uninstallzirkpro" (start menu) and "zirkprowebcut" (desktop).
Plan SacUninstallingPlan(const StepFacts& facts, bool uninstallScriptPresent);
Plan SacUninstalledPlan(const StepFacts& facts, const AgentFacts& agent);
Plan MdbUninstallingPlan(const StepFacts& facts, bool uninstallScriptPresent);

} // namespace SetUp
