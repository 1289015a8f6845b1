#pragma once
// The plans of the open-API stack's steps (component ids 200-205 and 207, each in its folder below
// "VRX Servers\OpenAPI"): before its archive is unpacked a member stops and unregisters what the
// earlier version installed, through that version's own scripts where they exist; afterwards it runs
// the new version's scripts, sets the environment it needs and, on a mirror hot spare, sets its
// services to start on demand. The removal steps undo the install scripts through the uninstall
// scripts the components brought. OS-free; OpenApiSteps.cpp gathers the facts and runs them.
#include <functional>
#include <string>
#include <vector>

#include "components/agent/AgentPlans.h"
#include "components/StepRules.h"

namespace SetUp {

// The machine environment the Node.js member's folder is written to on a repair or an upgrade.
constexpr const char* kMachineEnvironmentKey = "System\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr const char* kNodejsPathValue = "nodejs840win64_nodejs_PATH";
// The Node.js runtime's folder below the member's folder.
constexpr const char* kNodejsRuntimeFolder = "node-v10.15.0-win-x64";

// The gateway's services, each with the uninstall script of its script folder ("script\<service>"), in
// the order they are taken down.
struct ServiceScript {
    const char* service;
    const char* script;
};
const std::vector<ServiceScript>& BrevantUninstallScripts();

// What the steps look at besides the shared facts, found when the step runs.
struct OpenApiFacts {
    // --- before the unpacking ---
    bool jreFolderPresent = false; // the jre folder that a repair removes
    // The product type's platform services, which a jre repair stops before it removes the runtime
    // they run on (ServicesToStop of PlatformProcesses.h).
    std::vector<std::string> platformServices;
    bool minioUninstallScriptPresent = false; // minio's script\minio\preuninstall.bat
    // The gateway's services whose uninstall script (BrevantUninstallScripts) is in its script folder.
    std::vector<std::string> brevantScriptsPresent;
    bool storagePresent = false; // OpenDataServer's maintain\Storage.xml
    // The member's services that are registered for a program outside the install root: another
    // program's. Neither they nor the member's scripts that act on a service by its name are touched.
    std::vector<std::string> foreignServices;

    // --- after the unpacking ---
    bool envScriptPresent = false;  // SetJREEnv.bat or SetNodejsEnv.bat in the member's script folder
    bool storageBackupMade = false; // this run's OpenDataServerInstalling saved Storage.xml
    std::string dbDataPath;         // the database data path a first installation writes into Storage.xml
    // OpenDataServer's install.bat parameter: the cluster share path of an installed full product in
    // shared-storage hot-spare mode, else empty. Its uninstall.bat argument: this installation's
    // cluster share path when it is a shared-storage hot spare, else empty.
    std::string clusterSharePath;
};

// --- installation -----------------------------------------------------------------------------------
// A repair removes the jre folder (the removal ends before the new runtime is unpacked there) after
// stopping the platform services that run on it.
Plan JreInstallingPlan(const StepFacts& facts, const OpenApiFacts& openApi);
Plan JreInstalledPlan(const StepFacts& facts, const OpenApiFacts& openApi);
Plan NodejsInstallingPlan(const StepFacts& facts);
// A repair or an upgrade also writes the runtime's folder into the machine environment.
Plan NodejsInstalledPlan(const StepFacts& facts, const OpenApiFacts& openApi);
Plan RedisInstallingPlan(const StepFacts& facts, const OpenApiFacts& openApi = OpenApiFacts());
Plan RedisInstalledPlan(const StepFacts& facts);
Plan MinioInstallingPlan(const StepFacts& facts, const OpenApiFacts& openApi);
Plan MinioInstalledPlan(const StepFacts& facts);
// An upgrade removes the gateway's whole folder; a repair keeps it and only empties "conf".
Plan BrevantInstallingPlan(const StepFacts& facts, const OpenApiFacts& openApi);
// The database scripts' copies are complete when the plan ends: the database initialisation that
// follows reads them.
Plan BrevantInstalledPlan(const StepFacts& facts);
// A repair saves Storage.xml as this run's "_bak" (an earlier one is deleted first).
Plan OpenDataServerInstallingPlan(const StepFacts& facts, const OpenApiFacts& openApi);
// A repair restores Storage.xml only from the copy this run saved.
Plan OpenDataServerInstalledPlan(const StepFacts& facts, const OpenApiFacts& openApi);

// --- removal (every action best effort) -------------------------------------------------------------
Plan JreUninstallingPlan(const StepFacts& facts);
Plan NodejsUninstallingPlan(const StepFacts& facts);
Plan RedisUninstallingPlan(const StepFacts& facts, const OpenApiFacts& openApi = OpenApiFacts());
Plan MinioUninstallingPlan(const StepFacts& facts, const OpenApiFacts& openApi = OpenApiFacts());
Plan BrevantUninstallingPlan(const StepFacts& facts, const OpenApiFacts& openApi);
Plan OpenDataServerUninstallingPlan(const StepFacts& facts, const OpenApiFacts& openApi);
// The agent told of the removal (AgentPlans.h: its pre-install tool, then its cluster script), then the
// start-menu shortcut "uninstallzirkpro".
Plan WyfeVideoSDKUninstallingPlan(const StepFacts& facts, const AgentFacts& agent);

} // namespace SetUp
