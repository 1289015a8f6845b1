#pragma once
// What every component step shares, without touching the computer: the facts a step decides on, the
// version gates, and the recurring parts of a step (remove the old service, end its processes, keep
// files across the unpacking, make a certificate, run the install script, set a mirror's services
// to manual start) as helpers that add actions to a plan. A component's own data (folder, services,
// processes, kept files and their gates, certificate, script) live in its row (ComponentTable.h), so
// a step reads as its row plus the few actions that are its own:
//
//     Plan VRXInstallingPlan(const StepFacts& facts)
//     {
//         const ComponentRow& row = Row(kComponentSms);
//         Plan plan;
//         AddRemoveServices(plan, row, facts);
//         AddEndProcesses(plan, row, facts);
//         ...                                  // what only this component does
//         AddBackups(plan, row, facts);        // repair, or an upgrade that passes the file's gate
//         return plan;
//     }
//
// <Component>Plans.cpp in the components' folders build the plans (tested natively, case by case), and the Windows side
// (ComponentSteps.h) fills the facts and runs them.
#include <functional>
#include <string>
#include <vector>

#include "plan/Plan.h"
#include "run/Run.h"

namespace SetUp {

struct ComponentRow;

// Masks of the version comparison (Base::CompareVersionMask) against a gate's version.
constexpr int kInstalledIsVersion = 1;        // result codes 1, 5
constexpr int kInstalledIsNewer = 2;          // 2, 6
constexpr int kInstalledIsVersionOrNewer = 3; // 1, 2, 5, 6
// Older only (Base::IsOlderVersion, code 4): a gate of this mask does not take the patch results 5 and
// 6, whose codes carry the same bit. It is the complement of kInstalledIsVersionOrNewer.
constexpr int kInstalledIsOlder = 4;
constexpr int kInstalledIsVersionOrOlder = 5; // 1, 4, 5, 6

// On which runs a step takes a branch that treats existing installations specially. A gate with
// a version passes on an upgrade whose installed version compares with it by the mask; one without
// a version passes on every upgrade (kEveryUpgrade) or on none (kRepairOnly). An exact gate passes
// only on the one result code given as its mask (kVersionNewer: plainly newer, not a patch result).
struct VersionGate {
    std::string version;
    int mask = 0;
    bool exact = false;
};
const VersionGate kRepairOnly{"", 0};
const VersionGate kEveryUpgrade{"", -1};

// True on an upgrade that the gate lets through (never on a repair or a first installation).
bool UpgradePasses(const VersionGate& gate, const StepFacts& facts);
// True on a repair, or on an upgrade the gate lets through: when a file is kept across the unpacking.
bool Keeps(const VersionGate& gate, const StepFacts& facts);

// "A-server" -> "A-server_bak", "maintain\Storage.xml" -> "maintain\Storage_bak.xml".
std::string BackupName(const std::string& file);
// root + "\" + the row's folder.
std::string ComponentFolder(const ComponentRow& row, const StepFacts& facts);
// The component folder + "\" + a path below it.
std::string InComponent(const ComponentRow& row, const StepFacts& facts, const std::string& relative);
// A path the installer carries beside itself ("res\enable_ntp.bat"), resolved against its own folder.
std::string InProgramFolder(const StepFacts& facts, const std::string& relative);

// --- the recurring sequence, each adding its actions ------------------------------------------------------
// Stops and deletes each of the row's services whose program lies below the install root; each of ours
// must be gone afterwards (none there is fine). A service of the name that another program registered
// is left alone (Plan::RemoveService).
void AddRemoveServices(Plan& plan, const ComponentRow& row, const StepFacts& facts);
// The same for services named by the run (the brand's stream services).
void AddRemoveServices(Plan& plan, const std::vector<std::string>& services, const StepFacts& facts);
// Ends the row's programs, each waited for until it is gone: a program given by its path in the
// component folder only when its process runs that file, a row of names (processesByName) by name
// inside the component folder. A program of the same name in another folder (another server's crash
// monitor, another product) keeps running.
void AddEndProcesses(Plan& plan, const ComponentRow& row, const StepFacts& facts);
// Copies each kept file that the facts keep to its "_bak" name, after deleting any "_bak" of that
// name while the file is there (a "_bak" beside a missing file may be all that is left of it); the copy
// must succeed and be there afterwards, or the unpacking would overwrite the only one. Each copy is
// one the unit puts back should it stop before the restore (Plan::Saves), except the files listed in
// notRestored (below the component folder), which this run does not restore.
void AddBackups(Plan& plan, const ComponentRow& row, const StepFacts& facts,
                const std::vector<std::string>& notRestored = {});
// For each kept file outside the certificate folder that the facts keep: the "_bak" copy back over
// the unpacked file (Plan::Restores), then the copy deleted (AddCertificate restores the certificates).
void AddRestores(Plan& plan, const ComponentRow& row, const StepFacts& facts);
// The row's certificates: restored from their "_bak" copies when the first one's kept-file entry keeps
// it, otherwise made by the certificate maker (Plan::MakeCertificates) in the temporary folder and
// copied into the component folder.
void AddCertificate(Plan& plan, const ComponentRow& row, const StepFacts& facts);
// Runs the row's install script in the component folder with its quoted parameter; judged by the
// service it must leave registered for a program inside the install root (a service of the name that
// another program holds is not ours), not by its exit code.
void AddInstallScript(Plan& plan, const ComponentRow& row, const StepFacts& facts);
// Mirror hot spare: each of the row's services set to start on demand.
void AddMirrorManualStart(Plan& plan, const ComponentRow& row, const StepFacts& facts);

// --- removal ------------------------------------------------------------------------------------------------
// A removal step meets whatever an installation, or an interrupted one, left: each of its actions is best
// effort (Plan::AllBestEffort), a missing service or program is no failure, and a script runs only where a
// step finds it or its Part runs it regardless.
//
// The component's "stop.bat" in the folder, run there when the step found it (`present`); one that hangs is
// ended after its time. It stops the service by its name: it runs only while that name is not another
// program's service (ServiceNotForeign), which it would stop as well.
void AddStopScript(Plan& plan, const std::string& folder, bool present, const std::string& service,
                   const StepFacts& facts, unsigned long timeoutMs = kChildTimeoutMs);

// The uninstalling step most servers share: "stop.bat" in the component folder where the step found it
// (`stopScriptPresent`; for the first of the services), the row's services, the row's programs
// (AddEndProcesses); every action of the plan best effort.
void AddStandardRemoval(Plan& plan, const ComponentRow& row, const StepFacts& facts, bool stopScriptPresent);
// The same with the services the run names and "stop.bat" in a folder of its own.
void AddStandardRemoval(Plan& plan, const ComponentRow& row, const StepFacts& facts,
                        const std::vector<std::string>& services, const std::string& stopFolder,
                        bool stopScriptPresent);

} // namespace SetUp
