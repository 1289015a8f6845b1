#pragma once
// The plans of the web service's steps (component id 5, folder "VRX Servers\Web Service": nginx with
// its configuration, the web client pages "www", the download folder, the certificate "ssl"), install
// and removal side by side. OS-free; WebServiceSteps.cpp gathers the facts and runs them.
//
// What needs the computer at run time (the listen lines carried over an upgrade, the ports chosen
// after the install script) reaches the plans as hooks with a description of their own; the decisions
// inside them are in NginxPorts.h and below.
#include <functional>
#include <string>
#include <vector>

#include "components/StepRules.h"

namespace SetUp {

// The service parameters' key under HKEY_LOCAL_MACHINE and its values.
extern const char* const kNginxParametersKey;
// How often the installed step tries to create that key before it gives up.
constexpr unsigned long kNginxKeyAttempts = 6;

// What the web service's steps know beyond the run's facts.
struct WebFacts {
    int runMode = 0;              // the install state's run mode: 7 keeps the web client folders
    bool stopScriptPresent = false; // Nginx\stop.bat exists
    // What a repair or an upgrade finds to keep: one that is not there is not backed up (logged), and
    // the step after the unpacking keeps the delivered configuration, or makes a certificate.
    bool configPresent = true;
    bool certificatePresent = true;
    // The step before the unpacking made this run's backup (nginx_bak.conf on a repair; A-server_bak
    // on a repair or an upgrade): only such a backup is restored.
    bool configBackupMade = false;
    bool certificateBackupMade = false;
};

// A shortcut an upgrade removes: the desktop's and the product's start-menu folder's, or only the
// start menu's.
struct WebShortcut {
    std::wstring name;
    bool desktop = true;
};

// The names an upgrade takes away, in their order: the pattern ("%s Web Client") filled with the
// platform's display name (its brand variant for an installation older than 1.07.000), the pattern
// filled with the old product name for one older than 2.0.0, the old fixed web-client name, and the
// old uninstall entry of the start menu.
std::vector<WebShortcut> OldWebShortcuts(const StepFacts& facts, const std::wstring& pattern,
                                         const std::wstring& displayName, const std::wstring& brandDisplayName);
// The pattern with its one "%s" replaced by the text (never used as a format).
std::wstring FillName(const std::wstring& pattern, const std::wstring& text);

// The download folder's installers: <name>_Control_Client_V<version>[_<jkn>]_Win_x64_Installer.exe and
// <name>_ADS_v<version>[_<jkn>]_Win_x64_Installer.exe.
std::string ClientInstallerName(const std::string& productFolderName, const std::string& version,
                                const std::string& jkn);
std::string AdsInstallerName(const std::string& productFolderName, const std::string& version,
                             const std::string& jkn);

// --- install -------------------------------------------------------------------------------------
// Fresh: the old service parameters deleted (unless another program's service "nginx" is registered);
// the stop script, the service "nginx", nginx.exe ended in the component folder; repair: nginx.conf
// kept as nginx_bak.conf and the cluster backup script; upgrade: the listen lines recorded (the hook),
// which a unit that stops before NginxInstalled carries puts back with the second hook.
Plan NginxInstallingPlan(const StepFacts& facts, const WebFacts& web, const std::function<bool()>& recordListenLines,
                         const std::function<bool()>& carryListenLines = std::function<bool()>());
// Repair or upgrade, unless run mode 7: the web client folders and files removed (each must be gone
// before the unpacking writes the new ones); upgrade: the old shortcuts removed (each best effort).
Plan WebClientInstallingPlan(const StepFacts& facts, const WebFacts& web, const std::vector<WebShortcut>& shortcuts);
// Repair or upgrade: the certificate kept as A-server_bak.
Plan WebSslInstallingPlan(const StepFacts& facts, const WebFacts& web);
// The service parameters' key (kNginxKeyAttempts attempts; none that succeeds fails the step, logged
// "Create Nginx Reg Failed!") and values (one not written fails the step), none of them while another
// program's service "nginx" is registered; install.bat; upgrade: the listen lines carried (hook), update.bat; repair: nginx.conf back from this
// run's backup, the cluster restore script; fresh or upgrade: the ports chosen (hook).
Plan NginxInstalledPlan(const StepFacts& facts, const WebFacts& web, const std::function<bool()>& carryListenLines,
                        const std::function<bool()>& choosePorts);
// The client and ADS installers written into the download folder; one that is not written is passed.
Plan WebDownloadInstalledPlan(const StepFacts& facts, const std::string& productFolderName, const std::string& version,
                              const std::string& jkn);
// The certificate: this run's backup restored, or one made ("SSL", without the internal one).
Plan WebSslInstalledPlan(const StepFacts& facts, const WebFacts& web);

// --- removal -------------------------------------------------------------------------------------
// The service parameters (unless another program's service "nginx" is registered), the cluster uninstall script, the stop script when present, the service,
// nginx.exe in the component folder; every action best effort.
Plan NginxUninstallingPlan(const StepFacts& facts, bool stopScriptPresent);
// The desktop and start-menu shortcut "zirkprowebcut".
Plan NginxUninstalledPlan();

} // namespace SetUp
