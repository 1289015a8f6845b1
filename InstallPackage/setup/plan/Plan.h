#pragma once
// A step's work as data: an ordered list of actions, built first and run afterwards in one place
// (PlanExecutor.h). Building a plan touches nothing on the computer, so a step's decisions can be
// compared with the expected list of action descriptions without running anything.
//
//     Plan plan;
//     plan.RemoveServices(row.services, root).EndProcess(folder + "\\ADS.exe");
//     plan.Copy(source, target);
//     plan.RunBatch(folder, "install.bat", service).Leaves(ServiceRunning(service)).BestEffort();
//
// Every action is vital unless marked BestEffort(): the executor stops the step at the first vital
// action that fails and notes a failed best-effort action and goes on. The modifiers (BestEffort,
// Leaves, Within) apply to the action added last.
//
// How an action is judged:
// - Batch files and programs have no exit-code contract: by the postcondition a step names for them
//   (Leaves), or without one by running to their end within their time-out.
// - Everything else (copy, delete, rd, xcopy, move, a composed command, services, registry, XML,
//   unpacking, a resource written, a folder made, certificates made, a folder sent to the recycle bin,
//   a component deployed, a custom action): by its own defined result (exit code 0, the call's
//   success) AND, when it has one, by its postcondition. A copy that failed fails even when an older
//   file of the target's name is there; a resource written and a folder made must leave it present;
//   a folder sent to the recycle bin must be gone from its place.
// - A shortcut, an uninstall entry or a public data folder deleted: by what it leaves, which only the
//   computer names (the system's folders, the scope of the installation, the product's GUID): the
//   runner's result is whether the file, the key or the folder is not there afterwards.
// - An action whose aim is an absence (DoneWhenAbsent: deleting a file, a folder or a service, ending
//   a program) is done once its absence postcondition holds, whatever its own result: deleting a
//   service that was never registered fails, yet its absence is all that was asked. Delete,
//   RemoveFolder, RemoveService and EndProcess are built that way.
// - A check: by whether its condition holds when the action runs (not when the plan was built).
//
// What a step logs besides the executor's lines is part of its plan too: a log line as an action of
// its own, the lines an action's outcome logs (LogsOutcome), the run time of a script (Timed).
//
// The cmd line of every action that runs the command interpreter is composed here by the command
// helpers' composers (ComponentCommands.h, Base::CCmdLine): a value cmd cannot carry makes the line
// invalid, and the executor refuses the action without running anything.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConfigEdits.h"
#include "ServiceWaits.h"
#include "base/CommandLine.h"
#include "config/ProcessImages.h"
#include "winui/CString.h"

namespace SetUp {

struct DeploymentWork;

// Every wait is bounded. Copies, moves and deletions of component folders on a slow disk, and the
// install scripts that register services and fill databases, take minutes; half an hour is generous
// for all of them and still ends a child that hangs.
constexpr unsigned long kChildTimeoutMs = 30 * 60 * 1000;

// What an action must leave behind.
struct Postcondition {
    enum Kind {
        kNone,
        kServiceRegistered,
        kServiceRunning,
        kServiceAbsent,
        kFilePresent,
        kFileAbsent,
        kProcessGone,
        kTcpPortFree,
        kServiceNotForeign,
    };
    Kind kind = kNone;
    std::string subject; // the service name, the path (wildcards allowed) or the program's image or the port
    // kProcessGone of a program known by its name (the subject): where it is ours. kServiceAbsent and
    // kServiceRegistered: where the program of a service of ours lies; a service of the name whose
    // program lies elsewhere is another program's and does not count. kServiceNotForeign: where the
    // program of a service of ours lies.
    std::string folder;
    // kServiceNotForeign of several names: each of them (the subject then lists them, separated by ", ").
    std::vector<std::string> services;

    std::string Describe() const;
    // kServiceNotForeign: the names it speaks of.
    std::vector<std::string> Services() const;
    // A service absent, a file absent, a process gone.
    bool IsAbsence() const { return kind == kServiceAbsent || kind == kFileAbsent || kind == kProcessGone; }
    // kProcessGone: the processes it speaks of.
    ProcessImage Process() const;
};

Postcondition ServiceRegistered(const std::string& service);
// A service of that name is registered whose program lies inside the folder: a registration is judged by
// its program, not by its name, which another program may hold.
Postcondition ServiceRegisteredIn(const std::string& service, const std::string& folder);
Postcondition ServiceRunning(const std::string& service);
// No service of that name is registered at all.
Postcondition ServiceAbsent(const std::string& service);
// No service of that name is registered whose program lies inside the folder: ours is gone, and one of
// the name that another program registered (its program elsewhere) is not ours to judge.
Postcondition ServiceAbsentFrom(const std::string& service, const std::string& folder);
Postcondition FilePresent(const std::string& path);
Postcondition FileAbsent(const std::string& path);
// No process runs whose image is that file.
Postcondition ProcessGone(const std::string& image);
// No process of that exe name runs whose image lies inside the folder.
Postcondition ProcessGoneIn(const std::string& exeName, const std::string& folder);
// No process holds the local TCP port and it is not reserved (Base::CPortCheck): a component may take it.
Postcondition TcpPortFree(unsigned short port);
// No service of that name is registered, or the one registered runs a program inside the folder: the
// name is not another program's, and what goes with it (its parameters in the registry) is ours to
// change. A service whose program cannot be read is taken as another program's.
Postcondition ServiceNotForeign(const std::string& service, const std::string& folder);
// The same for each of several names: a script that deletes them all acts only while none is another's.
Postcondition ServiceNotForeign(const std::vector<std::string>& services, const std::string& folder);

// Whether a service's program (its registered command line, the program quoted or not) lies inside the
// folder: only such a service is this product's to stop or remove. An empty folder holds nothing.
bool ServiceBelongsToRoot(const std::string& commandLine, const std::string& root);

enum class RegistryRoot { kLocalMachine, kCurrentUser };

// A shortcut of the product's (its ".lnk" file) on the desktop or in a program folder of the start menu
// (`folder`; empty: the product's own). Its name is `name` as it stands or, without one, the installer's
// text `text` (a key of the language table) with its "%s" filled, when the action runs, with
// `displayName` or, without one, the product's display name of `displayType` (-1: the package's own),
// with the brand name when `brandName`. A character no file name may hold is '_' in the file's name.
struct Shortcut {
    bool desktop = false;
    std::string folder;
    std::wstring name;
    std::string text;
    int displayType = -1;
    bool brandName = false;
    std::wstring displayName;

    std::string Describe() const;
};

// One of a known name; one named by a text, filled with the package's own display name.
Shortcut NamedShortcut(bool desktop, const std::wstring& name, const std::string& folder = "");
Shortcut TextShortcut(bool desktop, const std::string& text);

enum class ActionKind {
    kCopyFile,            // cmd copy /y: source file -> target (file or folder); one file is copied by the
                          // system runner itself, as copy copies it
    kDeleteFile,          // cmd del /q: target (file or pattern)
    kRemoveFolder,        // cmd rd /s/q: target; deleted by the system runner itself, as rd deletes it
    kCopyTree,            // cmd xcopy /E /Y /I: source folder -> target folder; every file checked; one file
                          // into a folder is copied by the system runner itself, as xcopy copies it
    kMove,                // cmd move /Y: source -> target
    kCommand,             // a command line composed by a command helper (ComponentCommands.h)
    kRunBatch,            // cmd: a batch file or program run in its own folder (no exit-code contract); one
                          // that is not in the folder is skipped as ended, without the interpreter
    kRunProgram,          // a program started directly, without the interpreter: source, with text
    kRemoveService,       // stop, then delete: name, only when its program lies inside the folder target
    kStopService,         // name; with a folder in target only when its program lies inside it
    kStartService,        // name, only when its program lies inside the folder target
    kSetStartType,        // name, flag (true: automatic, false: on demand)
    kEndProcess,          // every process whose image is the file name, or with a folder in target: every
                          // process of the exe name in name whose image lies inside that folder
    kSetXmlValue,         // file: target, element path: name ("a/b/c" or "a/b/c@attribute"; "*" for any root), value: text
    kSetRegistryValue,    // root, key: target, value name: name, REG_SZ data: text
    kCreateRegistryKey,   // root, key: target, attempts: number (one right after the other)
    kSetRegistryDword,    // root, key: target (must exist), value name: name, REG_DWORD data: number
    kDeleteRegistryValue, // root, key: target, value name: name
    kUnpack,              // 7z archive: source -> folder: target
    kTellUser,            // message
    kEditXml,             // editor: one call of a component object's XML editor (ConfigEdits.h)
    kWriteResource,       // the installer's resource number of type text, written as the file target
    kCreateFolder,        // target, with its parents
    kCheck,               // whether checked holds when the action runs
    kLogLine,             // text: one line of the installer's log
    kMakeCertificates,    // the certificate maker (CComponentImp::CreateServer): name, internal: flag, in target
    kDeleteShortcut,      // shortcut; done when its file is not there afterwards
    kDeleteUninstallKey,  // the uninstall entry (registry key) of product type number; done when it is gone
    kDeletePublicData,    // the data folder of product type number below the public folder; done when gone
    kRecycleFolder,       // target, moved to the recycle bin
    kDeployComponent,     // component number's archive into its folder below the install root target, as
                          // deployment describes it (Deployment.h)
    kCustom,              // run
};

struct Action {
    ActionKind kind = ActionKind::kCustom;
    std::string description;
    bool vital = true;
    unsigned long timeoutMs = kChildTimeoutMs;
    // kRunProgram: the operation's cancel ends the program with everything it started at once, and a
    // cancel that came before it starts keeps it from starting.
    bool endsOnCancel = false;
    Postcondition leaves;
    // The postcondition is an absence that, once it holds, makes the action done (see above).
    bool doneWhenAbsent = false;

    Base::CCmdLine line; // the parameters given to "cmd", for the kinds that run the interpreter
    std::string source;
    std::string target;
    std::string name;
    std::string text;
    bool flag = false;
    RegistryRoot root = RegistryRoot::kLocalMachine;
    CString message;
    unsigned long number = 0;
    configedit::XmlEditor editor;
    Postcondition checked;
    // Logged once the action has ended: its run time ("%d": whole seconds), and the line of its
    // outcome (by the action's own result).
    std::string timing;
    std::string loggedOnSuccess;
    std::string loggedOnFailure;
    std::function<bool()> run;
    Shortcut shortcut;
    // kDeployComponent: what deploying the component does, decided when the plan was built.
    std::shared_ptr<const DeploymentWork> deployment;
    // A child that changes the user's data (kRunBatch): never ended. It is waited for as long as it
    // writes in this folder (or below it); once nothing there has changed for stallMs it is left running
    // and the action fails, reported as left running. Empty: the child's time-out applies.
    std::string progressFolder;
    unsigned long stallMs = 0;
    // kStopService and kRemoveService: how long the stop, and the removal's deletion, are waited for; the
    // run's bounds once a component object runs the plan (CComponentImp::RunPlan).
    ServiceWaits serviceWaits;
    // Asked right before the action would run: when it does not hold, the action is skipped (done,
    // logged with the reason) and nothing is performed. kNone: always run.
    Postcondition onlyIf;
    // What a unit must put back should it stop before the step that restores it (ComponentUnit.h):
    // `saves` names what this action saved (the file or folder a copy to its "_bak" name saved, or
    // what a custom action recorded); `putBack` puts it back where the action is no copy. `restores`
    // names what this action put back itself.
    std::string saves;
    std::function<bool()> putBack;
    std::string restores;

    // Whether the kind runs the command interpreter with `line`.
    bool UsesCmd() const;
    // Whether the kind has no exit-code contract (judged by its postcondition or its end in time).
    bool WithoutResultContract() const;
};

// Where the certificate maker makes the certificates of a name: tempFolder + "OpensslCreateCert-" + name.
std::string CertificateFolder(const std::string& tempFolder, const std::string& name);

// The run-time line with its "%d" replaced by the seconds.
std::string RunTimeLine(const std::string& runTimeLine, unsigned long seconds);

class Plan {
public:
    // --- files and folders (the command interpreter, waited for) -------------------------------------
    Plan& Copy(const std::string& sourceFile, const std::string& target);
    Plan& Delete(const std::string& file);
    Plan& RemoveFolder(const std::string& folder);
    Plan& CopyTree(const std::string& sourceFolder, const std::string& targetFolder);
    // The same copy and check, with the xcopy line a helper composed (commands::WaitForCmd).
    Plan& CopyTree(const std::string& sourceFolder, const std::string& targetFolder, const Base::CCmdLine& line);
    Plan& Move(const std::string& source, const std::string& target);
    // A line composed by one of the command helpers' composers, judged by its exit code. The
    // description is "cmd " and the line.
    Plan& Command(const Base::CCmdLine& line);

    // --- batch files and programs ---------------------------------------------------------------------
    // In the batch file's folder: `.\<batch>`, `.\<batch> "<parameter>"`, `.\<batch> <arguments>`.
    Plan& RunBatch(const std::string& folder, const std::string& batch);
    Plan& RunBatch(const std::string& folder, const std::string& batch, const std::string& parameter);
    Plan& RunBatchArgs(const std::string& folder, const std::string& batch, const std::string& arguments);
    // The same with the batch file's output appended to the log file.
    Plan& RunBatchArgsToLog(const std::string& folder, const std::string& batch, const std::string& arguments,
                            const std::string& logFile);
    // Started directly (the default action of the file), with the parameters unchanged.
    Plan& RunProgram(const std::string& program, const std::string& parameters);

    // --- services and processes ----------------------------------------------------------------------
    // Stops and deletes the service and waits, up to its removal bound (ServiceWaits), until it is no longer
    // registered; done when it is absent (also when it never was). Only a service whose program lies
    // inside ownFolder (the install root) is ours: a service of the name that another program
    // registered is left alone, logged, and counts as absent (ServiceAbsentFrom).
    Plan& RemoveService(const std::string& service, const std::string& ownFolder);
    Plan& RemoveServices(const std::vector<std::string>& services, const std::string& ownFolder);
    // By name alone: only for a service of the system's own (the Windows time service), never for one
    // the platform installs.
    Plan& StopService(const std::string& service);
    // The same for a service of ours only: one of the name whose program lies outside ownFolder is
    // another program's and is left running (done).
    Plan& StopService(const std::string& service, const std::string& ownFolder);
    // Starts the service and waits until it runs ("StartService" is taken by a macro of windows.h); one
    // of the name whose program lies outside ownFolder is another program's: left alone, and the start
    // fails.
    Plan& RunService(const std::string& service, const std::string& ownFolder);
    Plan& SetStartType(const std::string& service, bool automatic);
    // Every process whose image is that file (a full path; a program of the same name elsewhere keeps
    // running), waited for until it is gone; none may be left.
    Plan& EndProcess(const std::string& image);
    // Where only a program's name is known: every process of that name whose image lies inside the
    // folder; none may be left there.
    Plan& EndProcessesIn(const std::string& exeName, const std::string& folder);

    // --- settings -------------------------------------------------------------------------------------
    Plan& SetXmlValue(const std::string& file, const std::string& elementPath, const std::string& value);
    Plan& SetRegistryValue(RegistryRoot root, const std::string& key, const std::string& valueName,
                           const std::string& data);
    Plan& DeleteRegistryValue(RegistryRoot root, const std::string& key, const std::string& valueName);
    // Creates the key (an existing one is opened), trying up to `attempts` times one right after the
    // other; fails when no attempt succeeded.
    Plan& CreateRegistryKey(RegistryRoot root, const std::string& key, unsigned long attempts);
    // A REG_DWORD value in a key that is there: a key that does not open is not created (the action
    // fails), since a missing key means the program it configures is missing.
    Plan& SetRegistryDword(RegistryRoot root, const std::string& key, const std::string& valueName,
                           unsigned long data);
    // One call of a component object's XML editor, with the editor's own table and log line: the
    // plan runs what CComponentImp's editor runs. Succeeds when the file loaded and was written back
    // (an element the file lacks skips only its own value).
    Plan& EditXml(const configedit::XmlEditor& editor);

    // --- the rest -------------------------------------------------------------------------------------
    Plan& Unpack(const std::string& archive, const std::string& folder);
    // Shown by the run's answerer, or logged in an unattended run (UserPrompt.h); never fails.
    Plan& TellUser(const CString& message);
    // The installer's resource (number, type "BAT", "ZIP", "XML") as the file. A file of that name
    // is deleted first, so that an earlier run's copy never passes for this run's; the file must be
    // there afterwards.
    Plan& WriteResource(int resource, const std::string& type, const std::string& file);
    // The folder with its parents; it must be there afterwards.
    Plan& CreateFolder(const std::string& folder);
    // Whether the condition holds when the action runs; a check that does not hold fails.
    Plan& Check(const Postcondition& condition);
    // One line of the installer's log at its place among the step's actions; never fails.
    Plan& LogLine(const std::string& line);
    // The server certificates of the name through the one certificate maker (CComponentImp::
    // CreateServer, under its lock): made in CertificateFolder(tempFolder, name), judged by the
    // certificate files it must leave there.
    Plan& MakeCertificates(const std::string& tempFolder, const std::string& name, bool internal);
    // The shortcut's file, when it is there; a start-menu folder is never made for it nor deleted. Done
    // when the file is not there afterwards, whether or not it was before.
    Plan& DeleteShortcut(const Shortcut& shortcut);
    // The product type's uninstall entry (its key in the registry, where the installation wrote it);
    // done when the key is not there afterwards.
    Plan& DeleteUninstallEntry(int productType);
    // The product type's data folder below the public folder (not to the recycle bin) with everything
    // in it; done when the folder is not there afterwards.
    Plan& DeletePublicDataFolder(int productType);
    // The folder with everything in it into the recycle bin, where the user can still take it back;
    // done when it is no longer at its place.
    Plan& RecycleFolder(const std::string& folder);
    // The component's archive written from the resources and unpacked into its folder, and what goes
    // with it (the log folder, the database's repair, the agent's product file), as the work says: one
    // action, since one archive file may serve two components and is written and unpacked under one
    // lock. Done when the unpack (and a repair's copy tool's) succeeded; a component without an archive
    // of its own is done at once.
    Plan& DeployComponent(const std::string& installRoot, int componentId, const DeploymentWork& work);
    // What no other kind covers; true for success.
    Plan& Custom(const std::string& description, std::function<bool()> run);
    // An action as it stands, taken from another plan.
    Plan& Append(const Action& action);

    // --- modifiers of the action added last ------------------------------------------------------------
    Plan& BestEffort();
    // Every action added so far made best effort: a removal runs each of its actions whatever the
    // earlier ones did, and the step never stops part-way.
    Plan& AllBestEffort();
    Plan& Leaves(const Postcondition& condition);
    // The action's aim is the absence its postcondition names: done once that holds (see above).
    Plan& DoneWhenAbsent();
    // A time-out of its own; 0xFFFFFFFF (no limit) gives kChildTimeoutMs.
    Plan& Within(unsigned long timeoutMs);
    // Ended by the operation's cancel, or not started after it (Action::endsOnCancel).
    Plan& EndsOnCancel();
    // A batch file that changes the user's data is never ended mid-way: instead of its time-out it is
    // bounded by its own progress, its writes in the folder (see Action::progressFolder).
    Plan& WatchedBy(const std::string& progressFolder, unsigned long stallMs);
    // Logs the line with its "%d" replaced by the action's run time in whole seconds once it has
    // ended ("repair.bat run time: %d"), whatever its outcome.
    Plan& Timed(const std::string& runTimeLine);
    // Logs the first line when the action's own result is a success, the second when it is not
    // ("" for none).
    Plan& LogsOutcome(const std::string& onSuccess, const std::string& onFailure);
    // The action runs only when the condition holds right before it; otherwise it is skipped (done).
    Plan& OnlyIf(const Postcondition& condition);
    // A copy (of a file or a folder) into its "_bak" name that saved `original` (empty: the copy's
    // source): once it is done, a unit that stops before the action that Restores it copies the
    // backup back over `original` as its last act (ComponentUnit.h).
    Plan& Saves(const std::string& original = "");
    // A custom action that recorded `what` (the listen lines of a configuration, in memory): a unit
    // that stops before the action that Restores it runs `putBack` as its last act.
    Plan& Saves(const std::string& what, std::function<bool()> putBack);
    // The action puts back what an earlier action Saves (empty: the copy's target): once it is done,
    // the unit has nothing of it left to put back.
    Plan& Restores(const std::string& what = "");

    const std::vector<Action>& Actions() const { return m_actions; }
    // The one-line descriptions, in order: what a step's test compares.
    std::vector<std::string> Descriptions() const;
    bool Empty() const { return m_actions.empty(); }

private:
    Plan& Add(Action action);
    Plan& AddCmd(ActionKind kind, Base::CCmdLine line);

    std::vector<Action> m_actions;
};

} // namespace SetUp
