// The agent's plans, its pre-install tool's parameters and its cluster section (AgentPlans.h).
#include "AgentPlans.h"

#include <tinyxml2.h>

#include <cctype>

#include "components/ComponentTable.h"
#include "config/Codes.h"
#include "plan/ComponentCommands.h"
#include "plan/ConfigEdits.h"

namespace SetUp {

namespace {
// Builds step plans for installing, upgrading, repairing and removing the agent, along with the
// command lines its pre-install tool and cluster script are given. The Plan functions read
// StepFacts and AgentFacts and queue actions on a Plan, while small string helpers derive folders,
// product codes and parameters from the same facts. Configuration passes through in two halves:
// the installing plan backs it up before files are replaced, and the installed plan restores it
// before the services are registered. The cluster calls go through one gate, RunsClusterScript.
// Only UpdateAgentClusterConfig edits a file directly instead of queuing work.
const char* const kWatchdogNames[] = {"TuvoAgentGUI.exe", "WatchDog.exe", "Watchdog.exe"};
const char* const kVarnetAbsentServiceConfigs[] = {"Vemra STREAM.config", "Vemra Streaming Gateway.config",
                                                   "External Device Server.config"};
// Upgrades from versions before this one carry the old watchdog layout.
const VersionGate kOldWatchdogLayout{"1.05.000", kInstalledIsOlder};
// The version gates stack: an upgrade from 1.06.000 fails the 1.05.000 gate but passes this one
// and the 2.0.0 one, so an old installation gets several rounds of shortcut deletion.
const VersionGate kBrandNamedShortcuts{"1.07.000", kInstalledIsOlder};
const VersionGate kFixedNameShortcuts{"2.0.0", kInstalledIsOlder};

std::string Quoted(const std::string& text)
{
    // Nothing inside the text is escaped, so a quotation mark in it would end the argument early.
    return "\"" + text + "\"";
}

std::string HotSpareFlag(const StepFacts& facts)
{
    // This is the last argument of the pre-install tool for both its normal and its uninstall
    // calls.
    return facts.installType == kInstallTypeMirrorHotSpare ? "1" : "0";
}

// Separates with commas and quotes the whole list, so {"0_0", "3_0"} becomes "0_0,3_0" as one
// argument. An empty list still yields a pair of quotes, which keeps the arguments after it in
// their positions.
std::string JoinCodes(const std::vector<std::string>& codes)
{
    std::string joined;
    for (const std::string& code : codes)
        joined += (joined.empty() ? "" : ",") + code;
    return Quoted(joined);
}

// The server type recorded for an installed product wins; the fallback applies only when the
// record says kAgentServerNone.
int ValueOr(const InstalledAgentProduct& product, int fallback)
{
    return product.serverType != kAgentServerNone ? product.serverType : fallback;
}

bool RepairOrUpgrade(const StepFacts& facts)
{
    return facts.repair || facts.upgrade;
}

// "UPDATE", "REPAIR" or "INSTALL" by the run.
std::string RunModeWord(const StepFacts& facts)
{
    // Upgrade is tested first, so a run with both flags set counts as UPDATE.
    return facts.upgrade ? "UPDATE" : facts.repair ? "REPAIR" : "INSTALL";
}

std::string Lower(std::string text)
{
    // The cast to unsigned char is required: std::tolower has undefined behaviour for negative
    // values, which a plain char above 127 may be.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Finds the named child or creates it, so running an edit twice does not add a second element. The
// first flag only places a new element; an existing one stays where it is. The parent must not be
// null, and the new element belongs to the parent's document.
tinyxml2::XMLElement* ChildOrNew(tinyxml2::XMLElement* parent, const char* name, bool first)
{
    tinyxml2::XMLElement* child = parent->FirstChildElement(name);
    if (child)
        return child;
    child = parent->GetDocument()->NewElement(name);
    return first ? static_cast<tinyxml2::XMLElement*>(parent->InsertFirstChild(child))
                 : static_cast<tinyxml2::XMLElement*>(parent->InsertEndChild(child));
}
} // namespace

std::string AgentFolder(const StepFacts& facts)
{
    return ComponentFolder(Row(kComponentAgent), facts);
}

std::string AgentScriptFolder(const StepFacts& facts)
{
    return AgentFolder(facts) + "\\META_INFO\\TuvoAgent\\runtime_script";
}

std::string AgentGuiScriptFolder(const StepFacts& facts)
{
    return AgentFolder(facts) + "\\META_INFO\\TuvoAgentGUI\\runtime_script";
}

std::string AgentStateScriptFolder(const StepFacts& facts)
{
    return AgentFolder(facts) + "\\META_INFO\\TuvoStateService\\runtime_script";
}

std::string AgentClusterConfigFile(const StepFacts& facts)
{
    return AgentScriptFolder(facts) + "\\ComponentDetail.config";
}

std::string OldWatchdogFolder(const StepFacts& facts)
{
    return facts.root + "\\VRX Servers\\Watchdog";
}

std::string AgentProductCode(int agentServerType, bool databaseSetSelected)
{
    // The _3 suffix needs both conditions: a server type other than central gets _0 even when the
    // database set is selected, as in 3_0 for type 3.
    const bool databaseSet = agentServerType == kAgentServerCentral && databaseSetSelected;
    return std::to_string(agentServerType) + (databaseSet ? "_3" : "_0");
}

// Lists the server types of agents already present, in the fixed order full product, Varnet
// family, open API, SAC. The pre-install tool receives them as its installed-products argument.
std::vector<int> InstalledAgentServerTypes(const StepFacts& facts, const AgentFacts& agent)
{
    std::vector<int> types;
    if (agent.full.found) {
        // A run of the full product itself counts its own agent only on repair or upgrade and goes
        // by the selected parts. A run of another product cannot use that selection, so it goes by
        // which service existed. Either way the central server is tested before streaming, and at
        // most one type is added.
        if (facts.productType == kProductFull) {
            if (RepairOrUpgrade(facts)) {
                if (agent.serverSelected || agent.databaseSetSelected)
                    types.push_back(ValueOr(agent.full, kAgentServerCentral));
                else if (agent.streamSelected)
                    types.push_back(ValueOr(agent.full, kAgentServerStreaming));
            }
        } else if (agent.sysServiceExisted) {
            types.push_back(ValueOr(agent.full, kAgentServerCentral));
        } else if (agent.streamServiceExisted) {
            types.push_back(ValueOr(agent.full, kAgentServerStreaming));
        }
    }
    // A first installation of a Varnet product adds nothing here, because its own agent is not yet
    // there to be listed.
    if (IsVarnetFamily(facts.productType) && RepairOrUpgrade(facts)) {
        if (agent.serverSelected)
            types.push_back(kAgentServerCentral);
        else if (agent.streamSelected)
            types.push_back(kAgentServerStreaming);
    }
    if (agent.openApi.found)
        types.push_back(ValueOr(agent.openApi, kAgentServerOpenApi));
    if (agent.sac.found)
        types.push_back(ValueOr(agent.sac, kAgentServerStorage));
    return types;
}

// Argument order is mode, own code, quoted list of installed codes, verb, hot spare flag. With own
// code 3_0, no agents found and no mirror hot spare, a backup on first installation reads: INSTALL
// 3_0 "" Backup 0.
std::string PreInstallParameters(const std::string& mode, const std::string& verb, const StepFacts& facts,
                                 const AgentFacts& agent)
{
    std::vector<std::string> codes;
    for (int type : InstalledAgentServerTypes(facts, agent))
        codes.push_back(AgentProductCode(type, agent.databaseSetSelected));
    return mode + " " + AgentProductCode(agent.ownServerType, agent.databaseSetSelected) + " " + JoinCodes(codes) +
           " " + verb + " " + HotSpareFlag(facts);
}

// Returns false, leaving the output string untouched, when the tool must not run at all. Unlike
// PreInstallParameters it uses literal codes, since here they depend on package variants as well
// as on server type.
bool PreInstallUninstallParameters(const StepFacts& facts, const AgentFacts& agent, std::string& parameters)
{
    std::string own;
    switch (facts.productType) {
    case kProductFull:
        // The database service manager takes precedence over the alternative package, matching the
        // order used for the installed full product below.
        own = agent.ownDbServiceManager ? "0_3" : agent.altFullPackage ? "5_0" : "0_0";
        break;
    case kProductOpenApi: own = "3_0"; break;
    case kProductSac: own = "4_0"; break;
    case kProductVarnetPro:
    case kProductVarnetLite:
    case kProductWyfeVarnet: own = "0_0"; break;
    default: break;
    }
    std::vector<std::string> codes;
    // The full product contributes at most one code, the first case that applies. If it is found
    // but none of the four holds, it adds nothing.
    if (agent.full.found) {
        if (agent.fullDbServiceManager) {
            // The FULL product's agent manages the database service: the open-API package leaves it be.
            if (facts.productType == kProductOpenApi)
                return false;
            codes.push_back("0_3");
        } else if (agent.fullIsAltGuid) {
            codes.push_back("5_0");
        } else if (agent.sysServiceExisted) {
            codes.push_back("0_0");
        } else if (agent.streamServiceExisted) {
            codes.push_back("2_0");
        }
    }
    if (agent.varnetInstalled)
        codes.push_back("0_0");
    if (agent.openApi.found)
        codes.push_back("3_0");
    if (agent.sac.found)
        codes.push_back("4_0");
    // The list is never left without an entry: with no installed agent found, the product being
    // removed names itself.
    if (codes.empty())
        codes.push_back(own);
    // The verb position is filled by an empty quoted argument so that the hot spare flag stays
    // fifth. Removing open API beside a full product that has the system service gives: UNINSTALL
    // 3_0 "0_0,3_0" "" 0.
    parameters = "UNINSTALL " + own + " " + JoinCodes(codes) + " " + Quoted("") + " " + HotSpareFlag(facts);
    return true;
}

bool RunsClusterScript(const StepFacts& facts)
{
    // Both conditions must hold, so open API and the Varnet family never run the cluster script,
    // even on shared storage.
    return facts.installType == kInstallTypeSharedStorageHotSpare &&
           (facts.productType == kProductFull || facts.productType == kProductSac);
}

// For SAC the last path component is cut off, so \\host\share\sac becomes \\host\share. A path
// without a backslash is returned whole, and a trailing backslash counts as the last separator, so
// then only it is removed.
std::string AgentClusterShare(int productType, const std::string& sharePath)
{
    if (productType != kProductSac)
        return sharePath;
    const std::string::size_type slash = sharePath.find_last_of('\\');
    return slash == std::string::npos ? sharePath : sharePath.substr(0, slash);
}

// The share is quoted because it may contain spaces; mode and verb are single words and are not.
std::string ClusterScriptParameters(const std::string& share, const std::string& mode, const std::string& verb)
{
    return Quoted(share) + " " + mode + " " + verb;
}

// The log line and the presence check come before the command, so the parameters are on record
// even when the tool is missing.
void AddPreInstall(Plan& plan, const StepFacts& facts, const AgentFacts& agent, const std::string& mode,
                   const std::string& verb)
{
    const std::string folder = AgentFolder(facts);
    const std::string parameters = PreInstallParameters(mode, verb, facts, agent);
    plan.LogLine("TuvoAgent PreInstall.exe param: " + parameters);
    plan.Check(FilePresent(folder + "\\PreInstall.exe"));
    plan.Command(commands::BatchWithParams(folder, "PreInstall.exe", parameters));
}

void AddPreInstallUninstall(Plan& plan, const StepFacts& facts, const AgentFacts& agent)
{
    std::string parameters;
    // Skipping is a normal outcome here: the reason is logged and the removal carries on with its
    // other steps.
    if (!PreInstallUninstallParameters(facts, agent, parameters)) {
        plan.LogLine("the FULL product's agent manages the database service: PreInstall.exe is not run");
        return;
    }
    const std::string folder = AgentFolder(facts);
    plan.LogLine("TuvoAgent PreInstall.exe param: " + parameters);
    plan.Check(FilePresent(folder + "\\PreInstall.exe"));
    plan.Command(commands::BatchWithParams(folder, "PreInstall.exe", parameters));
}

void AddClusterScript(Plan& plan, const StepFacts& facts, const AgentFacts& agent, const std::string& mode,
                      const std::string& verb)
{
    if (!RunsClusterScript(facts))
        return;
    plan.RunBatchArgs(AgentFolder(facts) + "\\META_INFO", "CopyConfigForCluster.bat",
                      ClusterScriptParameters(AgentClusterShare(facts.productType, agent.clusterSharePath), mode,
                                              verb));
}

// Used for upgrades in place of the PreInstall.exe call: the backup is done by a script this
// installer carries, not by the tool the earlier version left behind.
void AddReleasePreInstall(Plan& plan, const StepFacts& facts, const AgentFacts& agent, bool checkLayout)
{
    // Passing false for checkLayout forces the flat layout. Otherwise an agent that is not flat is
    // looked for in the TuvoAgent subfolder, the one the old watchdog migration creates and fills.
    // The script gets the same choice as its argument, 1 for flat and 0 for nested.
    const bool flat = agent.flatAgentExe || !checkLayout;
    const std::string folder = flat ? AgentFolder(facts) : AgentFolder(facts) + "\\TuvoAgent";
    // The file name is appended directly, so tempFolder has to end with its separator.
    const std::string released = facts.tempFolder + "PreInstall.bat";
    plan.WriteResource(kAgentBackupScriptResource, "BAT", released)
        .LogsOutcome("PreInstall.bat release to Temp successed!!!", "PreInstall.bat release to Temp failed!!!");
    // An earlier run's copy must never pass for this run's.
    plan.Delete(folder + "\\backup.bat");
    plan.Copy(released, folder + "\\backup.bat")
        .Leaves(FilePresent(folder + "\\backup.bat"))
        .LogsOutcome("PreInstall.bat copy to TuvoAgent successed!!!", "PreInstall.bat copy to TuvoAgent failed!!!");
    // The installer's own script, judged by its exit code: one that did not write the backup fails the
    // step, and the agent folder it was to save is not deleted.
    plan.Command(commands::BatchWithParams(folder, "backup.bat", flat ? "1" : "0"));
}

void AddReleaseClusterScript(Plan& plan, const StepFacts& facts, const AgentFacts& agent)
{
    if (!RunsClusterScript(facts))
        return;
    const std::string metaInfo = AgentFolder(facts) + "\\META_INFO";
    const std::string released = facts.tempFolder + "CopyConfigForCluster.bat";
    const std::string target = metaInfo + "\\CopyConfigForCluster.bat";
    plan.WriteResource(kAgentClusterScriptResource, "BAT", released)
        .LogsOutcome("CopyConfigForCluster.bat release to Temp successed!!!",
                     "CopyConfigForCluster.bat release to Temp failed!!!");
    // As with backup.bat, the old copy is removed first, so the presence check after copying can
    // only be met by the script just released.
    plan.Delete(target);
    plan.Copy(released, target)
        .Leaves(FilePresent(target))
        .LogsOutcome("CopyConfigForCluster.bat copy to TuvoAgent successed!!!",
                     "CopyConfigForCluster.bat copy to TuvoAgent failed!!!");
    // The mode is fixed to UPDATE because this helper is queued only by the upgrade branch, which
    // skips AddClusterScript.
    plan.RunBatchArgs(metaInfo, "CopyConfigForCluster.bat",
                      ClusterScriptParameters(AgentClusterShare(facts.productType, agent.clusterSharePath), "UPDATE",
                                              "Backup"));
}

void AddRemoveAgentServiceConfigs(Plan& plan, const StepFacts& facts)
{
    for (const char* file : kVarnetAbsentServiceConfigs)
        plan.Delete(AgentScriptFolder(facts) + "\\Services_Pro\\" + file);
}

std::vector<Shortcut> AgentShortcuts::Shortcuts() const
{
    // Gives two entries, one for each value of the desktop flag, and a third off the desktop when
    // uninstallName is set.
    std::vector<Shortcut> shortcuts;
    for (const bool desktop : {false, true})
        shortcuts.push_back(TextShortcut(desktop, "ZirkServerManger"));
    if (uninstallName)
        shortcuts.push_back(TextShortcut(false, "uninstallzirkpro"));
    for (Shortcut& shortcut : shortcuts) {
        // A fixed display name replaces the product-dependent naming entirely: displayType and
        // brandName are then left at their defaults.
        if (fixedName) {
            shortcut.displayName = L"Vantrel Professional";
        } else {
            shortcut.displayType = displayType;
            shortcut.brandName = brandFlag;
        }
    }
    return shortcuts;
}

namespace {
// Each of the shortcuts, best effort: one that stays does not stop the step.
void AddShortcutDeletions(Plan& plan, const AgentShortcuts& names)
{
    for (const Shortcut& shortcut : names.Shortcuts())
        plan.DeleteShortcut(shortcut).BestEffort();
}
} // namespace

int AgentShortcutDisplayType(int productType)
{
    // Only the Varnet family has display types of its own; every other product shares 0.
    return IsVarnetFamily(productType) ? productType : 0;
}

Plan WatchDogInstallingPlan(const StepFacts& facts, const AgentFacts& agent)
{
    const ComponentRow& row = Row(kComponentAgent);
    const std::string folder = AgentFolder(facts);
    Plan plan;
    // The service manager and the old watchdogs of this installation; another product's keep running.
    for (const char* name : kWatchdogNames)
        plan.EndProcessesIn(name, facts.root);

    // Moving the old layout needs all three: the full product's package, a product outside the
    // Varnet family, and an upgrade from before 1.05.000.
    const bool migrate = agent.fullGuidPackage && !IsVarnetFamily(facts.productType) &&
                         UpgradePasses(kOldWatchdogLayout, facts);
    if (migrate) {
        const std::string old = OldWatchdogFolder(facts);
        plan.CreateFolder(folder + "\\TuvoAgent");
        plan.CreateFolder(folder + "\\TuvoAgentGUI");
        // Each old folder goes only after every one of its files is in the new layout: a failed copy stops
        // the step with the old folders kept.
        if (agent.oldWatchdogServer) {
            // The server subfolder lies inside the old folder, so it is moved and removed first.
            // Otherwise copying the old folder next would carry it into TuvoAgentGUI as well.
            plan.CopyTree(old + "\\WatchDogServer", folder + "\\TuvoAgent");
            plan.RemoveFolder(old + "\\WatchDogServer");
        } else {
            plan.LogLine("There is no " + old + "\\WatchDogServer folder.");
        }
        if (agent.oldWatchdog) {
            plan.CopyTree(old, folder + "\\TuvoAgentGUI");
            plan.RemoveFolder(old);
        }
        plan.LogLine("Watchdog move to TuvoAgentGUI");
        // The old layout ran under the service name wds, so that service is removed in place of
        // the current one.
        plan.RemoveService("wds", facts.root);
    } else {
        plan.RemoveService(kAgentService, facts.root);
    }
    // Processes are ended before any backup or folder removal, since a running program would hold
    // its files open.
    AddEndProcesses(plan, row, facts);

    // Exactly one of three branches saves the configuration. An upgrade releases its own scripts,
    // a repair or an existing tool uses PreInstall.exe, and a first installation has only the
    // cluster script to run. A repair takes the second branch even when the tool is absent, so its
    // presence check comes into play.
    if (facts.upgrade) {
        AddReleasePreInstall(plan, facts, agent, true);
        AddReleaseClusterScript(plan, facts, agent);
        if (IsVarnetFamily(facts.productType))
            AddRemoveAgentServiceConfigs(plan, facts);
    } else if (facts.repair || agent.preInstallPresent) {
        AddPreInstall(plan, facts, agent, RunModeWord(facts), "Backup");
        AddClusterScript(plan, facts, agent, RunModeWord(facts), "Backup");
    } else {
        // A first installation into a folder without the tool has no configuration to save.
        plan.LogLine("there is no " + folder + "\\PreInstall.exe: no configuration of an earlier agent to save");
        AddClusterScript(plan, facts, agent, RunModeWord(facts), "Backup");
    }

    const int displayType = AgentShortcutDisplayType(facts.productType);
    // The current shortcuts are deleted on every run, first installations included; the upgrade
    // branch adds the names older versions used.
    AddShortcutDeletions(plan, AgentShortcuts{displayType, false, false, false});
    if (facts.upgrade) {
        AddShortcutDeletions(plan,
                             AgentShortcuts{displayType, UpgradePasses(kBrandNamedShortcuts, facts), false, true});
        if (UpgradePasses(kFixedNameShortcuts, facts))
            AddShortcutDeletions(plan, AgentShortcuts{displayType, false, true, true});
        // Only after the backup above ran: the unpacking refills the folder.
        plan.RemoveFolder(folder);
    }
    return plan;
}

// The counterpart of WatchDogInstallingPlan, run once the new files are in place. Restoring comes
// first, so that the certificates and service registration below work on the restored
// configuration.
Plan WatchDogInstalledPlan(const StepFacts& facts, const AgentFacts& agent)
{
    const std::string scripts = AgentScriptFolder(facts);
    Plan plan;
    AddPreInstall(plan, facts, agent, RunModeWord(facts), "Restore");
    AddClusterScript(plan, facts, agent, RunModeWord(facts), "Restore");
    if (!facts.repair) {
        // A repair keeps the certificate the tool restored.
        plan.MakeCertificates(facts.tempFolder, "WatchDog", false);
        // This has to follow the restore, which would otherwise put the earlier certificate back
        // over the new one.
        plan.Copy(CertificateFolder(facts.tempFolder, "WatchDog") + "\\A-server",
                  scripts + "\\maintain\\DefaultCert\\A-server")
            .Leaves(FilePresent(scripts + "\\maintain\\DefaultCert\\A-server"));
    }
    // Best effort, unlike the agent's own registration below: a failing GUI script does not stop
    // the installation.
    plan.RunBatch(AgentGuiScriptFolder(facts), "install.bat").BestEffort();
    // Three cases: no foreign service, so the agent is registered and checked; an agent of another
    // platform installation, which is shared and left alone; or an unrelated program holding the
    // service name.
    if (agent.foreignAgentService.empty()) {
        plan.RunBatch(scripts, "install.bat", "").Leaves(ServiceRegisteredIn(kAgentService, facts.root));
        if (facts.installType == kInstallTypeMirrorHotSpare) {
            // On a mirror hot spare the agent's start type is changed after registration, because
            // the service must exist first, and the state service is installed beside it.
            plan.SetStartType(kAgentService, false);
            plan.RunBatch(AgentStateScriptFolder(facts), "install.bat", "");
        }
    } else if (IsPlatformAgentProgram(agent.foreignAgentService)) {
        plan.LogLine("the agent service TuvoAgent of another installation (" + agent.foreignAgentService +
                     ") serves this installation: it is used as it is and not registered again");
    } else {
        plan.LogLine("service TuvoAgent runs '" + agent.foreignAgentService + "', which is no agent of the platform");
        // Nothing has been registered in this case, so the check for a service inside this root is
        // what makes the name conflict show up as a failed step.
        plan.Check(ServiceRegisteredIn(kAgentService, facts.root));
    }
    if (facts.upgrade) {
        if (agent.wdsConfigFolder) {
            // This runs after the restore, and a failure is tolerated, so the rest of the upgrade
            // stands without these files.
            plan.CopyTree(facts.root + "\\VRX Servers\\DBUpgradeTool\\WDSConfigFile", scripts + "\\Processes")
                .BestEffort();
            plan.LogLine("Copy DBUpgradeTool.poc.config to TuvoAgent.");
        } else {
            plan.LogLine("There is no WDSConfigFile folder.");
        }
    }
    return plan;
}

// The cluster script gets an empty verb on removal, since nothing is backed up or restored; mode
// alone tells it what to do.
void AddAgentRemovalCalls(Plan& plan, const StepFacts& facts, const AgentFacts& agent)
{
    AddPreInstallUninstall(plan, facts, agent);
    AddClusterScript(plan, facts, agent, "UNINSTALL", "");
}

// The whole plan is best effort, so a missing script or a service already gone does not keep the
// later removal steps from running.
Plan WatchDogUninstallingPlan(const StepFacts& facts, const AgentFacts& agent)
{
    const std::string folder = AgentFolder(facts);
    Plan plan;
    plan.RemoveService(kAgentService, facts.root);
    plan.EndProcess(folder + "\\TuvoAgent.exe");
    plan.RunBatch(AgentGuiScriptFolder(facts), "unins000.bat");
    plan.StopService(kAgentService, facts.root);
    // The uninstall script runs only when the service is not foreign; otherwise it would take away
    // an agent another installation still depends on.
    if (agent.foreignAgentService.empty())
        plan.RunBatch(AgentScriptFolder(facts), "uninstall.bat", "");
    else
        plan.LogLine("the agent service TuvoAgent is another installation's (" + agent.foreignAgentService +
                     "): its uninstall script is not run and the service stays");
    // The agent's guard restarts itself while the agent runs: every one of it inside this installation.
    plan.EndProcessesIn("TuvoGuard.exe", facts.root);
    // The state service's script deletes it by its name: not another program's service of that name.
    if (facts.installType == kInstallTypeMirrorHotSpare)
        plan.RunBatch(AgentStateScriptFolder(facts), "uninstall.bat", "")
            .OnlyIf(ServiceNotForeign(kAgentStateService, facts.root));
    AddAgentRemovalCalls(plan, facts, agent);
    return plan.AllBestEffort();
}

// The productGoes flag changes only the log line: the old watchdog folder and the shortcuts are
// removed either way.
Plan WatchDogUninstalledPlan(const StepFacts& facts, bool productGoes)
{
    Plan plan;
    plan.RemoveFolder(OldWatchdogFolder(facts));
    for (const Shortcut& shortcut :
         AgentShortcuts{AgentShortcutDisplayType(facts.productType), false, false, true}.Shortcuts())
        plan.DeleteShortcut(shortcut);
    // The product's public data folder holds its uninstaller: the removal's end takes it (SysPlans.h).
    if ((facts.productType == kProductFull || IsVarnetFamily(facts.productType)) && !productGoes)
        plan.LogLine("the product stays installed with its other parts: its public data folder is kept");
    return plan.AllBestEffort();
}

bool IsPlatformAgentProgram(const std::string& commandLine)
{
    // Both sides are compared in lower case, so the literal must stay lower case. Matching on the
    // folder names accepts any drive or root, as in D:\Apps\VRX Servers\TuvoAgent\, and the
    // closing backslash keeps a sibling such as TuvoAgentGUI from matching.
    return Lower(commandLine).find("\\vrx servers\\tuvoagent\\") != std::string::npos;
}

// Returns false when the file cannot be loaded or saved. Repeated calls are harmless, because
// existing elements are reused and only their text is replaced.
bool UpdateAgentClusterConfig(const std::string& file, const std::string& share)
{
    // Whitespace is preserved so that existing text values are not trimmed or collapsed when the
    // file is written back. Entity processing, the first argument, escapes characters such as an
    // ampersand in the share path.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!configedit::LoadXmlFile(file, document))
        return false;
    tinyxml2::XMLElement* cluster = ChildOrNew(document.RootElement(), "WinCluster", false);
    // A new ClusterEnable goes to the front of WinCluster and a new ClusterSharePath to its end,
    // so a section built from nothing has the switch before the path.
    ChildOrNew(cluster, "ClusterEnable", true)->SetText("1");
    ChildOrNew(cluster, "ClusterSharePath", false)->SetText(share.c_str());
    return configedit::SaveXmlFile(document, file);
}

} // namespace SetUp
