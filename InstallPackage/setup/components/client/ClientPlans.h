#pragma once
// The plans of the desktop client's steps (component id 101, folder "<root>\Client"): before and after
// its unpacking, the player's installation, the client's own setup program that the full package runs,
// and the removal. OS-free; ClientSteps.cpp runs them.
#include <functional>
#include <string>
#include <vector>

#include "components/StepRules.h"

namespace SetUp {

// Resource EXE 388: the desktop client's own setup program, written into the temporary folder.
constexpr int kClientSetupResource = 388;
// The desktop client's own setup program copies the client (some hundred MB) and registers it; a
// few minutes on a slow disk. Half an hour still ends one that hangs, for instance on a question
// that nobody can answer in its hidden window, so that the installation can report it.
constexpr unsigned long kClientSetupTimeoutMs = 30 * 60 * 1000;
// The client framework's installer prepares the framework within this time and is ended after it.
constexpr unsigned long kClientFrameworkTimeoutMs = 10000;

// A shortcut the client steps delete: on the desktop, or in a start-menu folder ("" for the product's own).
struct ShortcutRef {
    bool desktop = false;
    std::wstring name;
    std::string folder;
    Shortcut Named() const { return NamedShortcut(desktop, name, folder); }
    std::string Describe() const { return Named().Describe(); }
};

// What the client steps decide on besides the run's facts, gathered by the Windows side.
struct ClientFacts {
    bool clientGuidPackage = false;  // the package is the standard client package
    bool playerUninstallerPresent = false; // <root>\Client\Pelvane\unins000.exe is there
    bool playerInstallerPresent = false;   // <root>\Client\3rdTools\Pelvane.exe is there
    bool chineseSystem = false;      // the system's default language is Simplified Chinese
    std::string systemDrive;         // %SYSTEMDRIVE%, "C:"
    std::string brandName;
    // The shortcut texts: "zirkproclient" and "uninstallzirkclient" as the UI texts give them ("%s"
    // for the display name), and the display names they are filled with.
    std::wstring clientShortcutText;
    std::wstring uninstallShortcutText;
    std::wstring displayName;        // the own product's (MakeDisplayName(-1))
    std::wstring clientDisplayName;  // product type 1's, the brand-name variant before 1.07.000
};

// The client folder, its player folder and the framework's script folder.
std::string ClientFolder(const StepFacts& facts);
std::string PlayerFolder(const StepFacts& facts);
std::string ClientFrameworkScripts(const StepFacts& facts);

// The player's parameters: -s -f1 /verysilent /DIR="<player folder>" /TASKS="desktopicon, fileassoc",
// with /LANG="<language>" when a language is given.
std::string PlayerParameters(const StepFacts& facts, const std::string& language);

// The shortcuts an upgrade removes, in order: the client and its uninstaller under the client's
// display name, the old uninstall shortcut, and before 2.0.0 the client under the professional name.
std::vector<ShortcutRef> UpgradeShortcuts(const StepFacts& facts, const ClientFacts& client);

// The client's own setup program (written as `program`) run with the install root as its whole
// parameter text, unquoted (the program reads the text whole, blanks included); judged by the client
// folder it must leave, within kClientSetupTimeoutMs; the operation's cancel ends it, or keeps it from starting.
void AddClientSetupRun(Plan& plan, const std::string& program, const std::string& root);

Plan ClientInstallingPlan(const StepFacts& facts, const ClientFacts& client);
Plan ClientInstalledPlan(const StepFacts& facts);
// Nothing when the player's installer is not there.
Plan InstallPelvanePlan(const StepFacts& facts, const ClientFacts& client);

// Removal: the framework's uninstaller, the player's uninstaller, the preload run value; then the
// client's shortcuts and, unless the run removes the client package itself, its records (uninstall entry,
// public data folder). The client package's records are its removal's: they go last, after every unit and
// only when nothing but files in use stayed.
Plan ClientUninstallingPlan(const StepFacts& facts, const ClientFacts& client);
Plan ClientUninstalledPlan(const StepFacts& facts, const ClientFacts& client);

} // namespace SetUp
