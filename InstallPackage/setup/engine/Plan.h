#pragma once
// A step's work as data: an ordered list of actions, built first and run afterwards in one place
// (PlanExecutor.h). Building a plan touches nothing on the computer, so a step's decisions can be
// compared with the expected list of action descriptions without running anything.
//
//     Plan plan;
//     plan.RemoveServices(row.services).EndProcess(folder + "\\ADS.exe");
//     plan.Copy(source, target);
//     plan.RunBatch(folder, "install.bat", service).Leaves(ServiceRunning(service)).BestEffort();
//
// Every action is vital unless marked BestEffort(): the executor stops the step at the first vital
// action that fails and notes a failed best-effort action and goes on. The modifiers (BestEffort,
// Leaves, Within) apply to the action added last.
//
// How an action is judged:
// - With a postcondition (Leaves): by whether it holds once the action has ended. Batch files and
//   outside programs have no exit-code contract, so a step names what they must leave behind.
// - Batch files and programs without one: by running to their end within their time-out.
// - Everything else (copy, delete, rd, xcopy, move, a composed command, services, registry, XML,
//   unpacking, a custom action): by its own defined result (exit code 0, the call's success).
//   Deleting a file or a folder also leaves it absent, which is checked.
//
// The cmd line of every action that runs the command interpreter is composed here by the command
// helpers' composers (ComponentCommands.h, Base::CCmdLine): a value cmd cannot carry makes the line
// invalid, and the executor refuses the action without running anything.
#include <functional>
#include <string>
#include <vector>

#include "base/CommandLine.h"
#include "config/ProcessImages.h"
#include "winui/CString.h"

namespace SetUp {

// Every wait is bounded. Copies, moves and deletions of component folders on a slow disk, and the
// install scripts that register services and fill databases, take minutes; half an hour is generous
// for all of them and still ends a child that hangs.
constexpr unsigned long kChildTimeoutMs = 30 * 60 * 1000;

// What an action must leave behind.
struct Postcondition {
    enum Kind { kNone, kServiceRegistered, kServiceRunning, kServiceAbsent, kFilePresent, kFileAbsent, kProcessGone };
    Kind kind = kNone;
    std::string subject; // the service name, the path (wildcards allowed) or the program's image
    std::string folder;  // kProcessGone of a program known by its name (the subject): where it is ours

    std::string Describe() const;
    // kProcessGone: the processes it speaks of.
    ProcessImage Process() const;
};

Postcondition ServiceRegistered(const std::string& service);
Postcondition ServiceRunning(const std::string& service);
Postcondition ServiceAbsent(const std::string& service);
Postcondition FilePresent(const std::string& path);
Postcondition FileAbsent(const std::string& path);
// No process runs whose image is that file.
Postcondition ProcessGone(const std::string& image);
// No process of that exe name runs whose image lies inside the folder.
Postcondition ProcessGoneIn(const std::string& exeName, const std::string& folder);

enum class RegistryRoot { kLocalMachine, kCurrentUser };

enum class ActionKind {
    kCopyFile,            // cmd copy /y: source file -> target (file or folder)
    kDeleteFile,          // cmd del /q: target (file or pattern)
    kRemoveFolder,        // cmd rd /s/q: target
    kCopyTree,            // cmd xcopy /E /Y /I: source folder -> target folder; every file checked
    kMove,                // cmd move /Y: source -> target
    kCommand,             // a command line composed by a command helper (ComponentCommands.h)
    kRunBatch,            // cmd: a batch file or program run in its own folder (no exit-code contract)
    kRunProgram,          // a program started directly, without the interpreter: source, with text
    kRemoveService,       // stop, then delete: name
    kStopService,         // name
    kStartService,        // name
    kSetStartType,        // name, flag (true: automatic, false: on demand)
    kEndProcess,          // every process whose image is the file name, or with a folder in target: every
                          // process of the exe name in name whose image lies inside that folder
    kSetXmlValue,         // file: target, element path: name ("a/b/c" or "a/b/c@attribute"; "*" for any root), value: text
    kSetRegistryValue,    // root, key: target, value name: name, REG_SZ data: text
    kDeleteRegistryValue, // root, key: target, value name: name
    kUnpack,              // 7z archive: source -> folder: target
    kTellUser,            // message
    kCustom,              // run
};

struct Action {
    ActionKind kind = ActionKind::kCustom;
    std::string description;
    bool vital = true;
    unsigned long timeoutMs = kChildTimeoutMs;
    Postcondition leaves;

    Base::CCmdLine line; // the parameters given to "cmd", for the kinds that run the interpreter
    std::string source;
    std::string target;
    std::string name;
    std::string text;
    bool flag = false;
    RegistryRoot root = RegistryRoot::kLocalMachine;
    CString message;
    std::function<bool()> run;

    // Whether the kind runs the command interpreter with `line`.
    bool UsesCmd() const;
    // Whether the kind has no exit-code contract (judged by its postcondition or its end in time).
    bool WithoutResultContract() const;
};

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
    // Started directly (the default action of the file), with the parameters unchanged.
    Plan& RunProgram(const std::string& program, const std::string& parameters);

    // --- services and processes ----------------------------------------------------------------------
    Plan& RemoveService(const std::string& service);
    Plan& RemoveServices(const std::vector<std::string>& services);
    Plan& StopService(const std::string& service);
    // Starts the service and waits until it runs ("StartService" is taken by a macro of windows.h).
    Plan& RunService(const std::string& service);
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

    // --- the rest -------------------------------------------------------------------------------------
    Plan& Unpack(const std::string& archive, const std::string& folder);
    // Shown by the run's answerer, or logged in an unattended run (UserPrompt.h); never fails.
    Plan& TellUser(const CString& message);
    // What no other kind covers; true for success.
    Plan& Custom(const std::string& description, std::function<bool()> run);

    // --- modifiers of the action added last ------------------------------------------------------------
    Plan& BestEffort();
    Plan& Leaves(const Postcondition& condition);
    // A time-out of its own; 0xFFFFFFFF (no limit) gives kChildTimeoutMs.
    Plan& Within(unsigned long timeoutMs);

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
