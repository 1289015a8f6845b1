#pragma once
// The installer's application object: prepares the process, loads the package configuration and the
// texts, detects what is installed, and opens the first page, starts an unattended run or ends the
// run with a message. The pages end the process themselves; when InitInstance returns, the program
// ends with the exit code it left (ExitCode).
// SetupApp.cpp holds the start-up and the attended road, SetupAppChecks.cpp the checks both roads
// call, SetupAppUnattended.cpp the unattended runs.
#include <windows.h>

#include <memory>
#include <string>

#include "run/Run.h"
#include "winui/CString.h"

namespace SetUp {
struct UpgradeConfig;
struct MachineFacts;
struct CheckConflict;
class OperationRun;
} // namespace SetUp

class CsetupApp {
public:
    CsetupApp();

    // The whole start of the run; cmdLine is the text after the program's path (empty: interactive).
    BOOL InitInstance(const std::wstring& cmdLine);
    int ExitCode() const { return m_exitCode; }

    bool DisableCompatibilityAssistant();
    void CreateFonts();
    // Creates the single-instance mutex; true when another process already holds it.
    bool IsAnotherInstanceRunning();

    // Checks before installing (true: a conflict was found and shown).
    bool CheckBeforeInstall();
    // Checks before an unattended run (true: the run may go on); they end nothing.
    bool CheckBeforeSlient();
    // Ends this product's programs that an unattended installation replaces (the desktop client, the
    // agents), once every check that can refuse the run has passed.
    void EndProgramsBeforeUnattendedRun();
    // Checks before an upgrade through the pages (true: a conflict was found and shown).
    bool CheckBeforeUpdate();
    bool CheckConfiguration();
    // The product checks (true: a conflict, logged, and shown unless silent). The open-API check
    // stores the package's placement when it finds none.
    bool CheckFULL(bool silent);
    bool CheckClient(bool silent);
    bool CheckADS(bool silent);
    bool CheckSAC(bool silent);
    bool CheckOpenAPI(bool silent);
    // The message of an installed service of another package whose version does not fit, or empty.
    CString CheckCompatibleVersion();
    CString CheckExclusiveInstalled();
    bool IsOrloProductInstalled();
    bool IsPlatformProductInstalled();
    bool IsBaseProductInstalled();
    bool IsPlatformClientInstalled();
    // A product the language pack extends has an install folder recorded.
    bool IsHostProductInstalled();

    // The engine's finished callback of a silent installation, with the operation that finished: starts
    // the agent's user interface where the product has one.
    static void NotifySilentInstallFinished(SetUp::OperationRun& operation);
    // The engine's finished callback of a silent removal: logs its end.
    static void NotifySilentUninstallFinished();

    // Whether this run has no user to answer boxes (it has a command line): the install state's flag.
    bool IsUnattended() const;

private:
    // One-button box with the text, or only a log line in a run without a user.
    void ShowTip(const CString& text);
    // Ends the start with that exit code (the caller returns the value InitInstance gives back).
    BOOL Refuse(int exitCode, BOOL result);
    // The start-up's checks before either road, each refusing the run itself (true: refused, the exit
    // code is set): an installed product of another package outside the range this package takes
    // over (inside it, it is taken over: m_upgrade), another instance of an interactive run, and the
    // desktop client's scope (all users or this user) against the user's rights.
    bool RefusedByOtherPackageProduct(int productType);
    bool RefusedByAnotherInstance();
    bool RefusedByClientScope(int productType);
    // The checks of the roads, each written once and called by both roads where they apply (true:
    // refused): the installed version is newer, or older than this patch; an installed product
    // excludes this package, told in a box (attended) or only logged (unattended).
    bool RefusedByInstalledVersion(int mode);
    bool RefusedByConflict();
    // The hardware check and the checks before an upgrade through the pages.
    bool RefusedBeforeUpdate();
    bool RefusedByConflictUnattended();
    // A silent installation while a product of the upgrade list is installed (m_upgrade): refused.
    bool RefusedByUpgradeListProduct();
    // A silent installation while a program that holds the platform's files runs and is none that the
    // run ends itself (the video player, a client or agent of the names outside our folders): refused
    // with 32, logged.
    bool RefusedByProgramLeftRunning(int productType);
    // A silent upgrade while the video player or a desktop client of the platform runs, wherever it lies
    // (it may hold files the upgrade replaces, and the upgrade ends neither): refused with 32, logged.
    bool RefusedByPlayerOrClientRunning();
    // The product check of this package's type (true: conflict), shown unless silent.
    bool CheckProduct(bool silent);
    // What the checks read of the machine, gathered afresh for each check.
    SetUp::MachineFacts GatherMachineFacts();
    // A conflict found: its log line, its message unless silent, and the exit code it ends the run with
    // (m_conflictExitCode). False when there is none.
    bool Conflict(const SetUp::CheckConflict& conflict, bool silent);
    static CString Message(const SetUp::CheckConflict& conflict);
    // The 7-Zip error logs an earlier run copied into the log folder, cleared once the run goes on: an
    // interactive run, the uninstaller's copy, or a command line that was accepted.
    static void ClearUnpackErrorLogs();
    void InteractiveDispatch(int mode, int productType);
    void UnattendedDispatch(int mode, int productType);
    void OpenStartPage(int startMode, bool setMode, bool passUpgrade);
    // Install modes 3 and 7: the installed product's install type read, then the upgrade page.
    void OpenUpgradePage(int productType);
    // The first installation without pages (command line "s"): every check that can refuse it, then
    // our programs ended, the old folders cleared, and the installation.
    void SilentInstall(int productType);
    // The silent repair (install mode 2, "s"): the installed parts installed again over themselves.
    void SilentRepair();
    // The silent upgrade (an older version or an older patch installed, "s"): a customised installation
    // and a running player or client refuse it before anything changes; then the engine's upgrade
    // (the database-upgrade check, the implicit upgrade when asked for, the repair with run mode 3).
    void SilentUpgrade(int productType);
    // The desktop client's first installation from the command line ("/q" or a folder) and its
    // reinstall into the registered folder: their refusals (a folder that breaks the path rule, the
    // platform's own client, an installed product that excludes it) before the client is ended.
    void QuietClientInstall();
    void QuietClientReinstall();
    // The desktop client's upgrade from any command line but "d": the client installed again into its
    // registered folder as an upgrade.
    void QuietClientUpgrade();
    bool RefusedByClientFolder(const std::string& folder, bool fromCommandLine);
    // The desktop-client package while the platform's own client is installed (true: refused, told
    // in a box or only logged, the exit code set).
    bool RefusedByPlatformClient();
    // The removal without pages (command line "d" with the same version installed), and its clean-up.
    void SilentUninstall();
    // After an unattended operation returned: the exit code tells whether it left failures behind.
    // Ends the unattended run with the outcome of the operation it started and holds.
    void EndUnattendedOperation(const char* what, const SetUp::OperationRun& operation);

    // The uninstaller (SetupAppUninstaller.cpp). Whether this run is its copy in the temporary folder,
    // with the handle of the program that started it.
    bool IsUninstallerCopy(HANDLE* original) const;
    // Started from the public folder: copies itself into the temporary folder, starts the copy and ends.
    BOOL HandOverToCopy();
    // The copy: waits for the program that started it to end and has its own file deleted at restart.
    void TakeOverFromOriginal(HANDLE original);
    // A hand-over command line is the copy's own: accepted only by the copy's file in a folder named as
    // the uninstaller names the one it makes below the temporary folder, with a process handle. Else the
    // run ends with 1639, having done nothing.
    bool RefusedHandOver(HANDLE original);
    // The copy's road: the removal's questions and pages (Pages::RunRemoveRoad) where the product is
    // installed; the exit code is the removal's.
    void UninstallerDispatch(int mode, int productType);
    // The removal of the command line "d" behind a wait box, its outcome told; returns its exit code.
    // The uninstaller's road where another version is installed (the removal's own refusal).
    int RunRemovalBehindWaitBox(int mode, int productType);
    // The maintenance page (install mode 2), Remove checked; its Remove hands over to the uninstall pages.
    void OpenMaintenancePage();

    std::wstring m_cmdLine;
    int m_exitCode = 0;
    int m_conflictExitCode = 0;
    HANDLE m_instanceMutex = nullptr;
    std::shared_ptr<SetUp::UpgradeConfig> m_upgrade;
};

bool IsProcessElevated();

// Whether this program is the uninstaller the packages carry (else a package's installer).
bool IsUninstallerProgram();
// Whether the program restricted the search for libraries loaded by name to the system folder, which
// it does before the rest of the program initialises.
bool IsDllSearchRestricted();
// The bounds of the run's waits this program was linked with: the product's own, or, in a test package
// linked for it, a database-upgrade tool given up after seconds without progress.
SetUp::RunBounds ProgramRunBounds();

// The application object of the run.
extern CsetupApp theApp;
