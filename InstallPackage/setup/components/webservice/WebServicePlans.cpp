// The web service's steps as plans (WebServicePlans.h).
#include "WebServicePlans.h"

#include "components/ComponentTable.h"
#include "NginxPorts.h"
#include "config/Codes.h"

namespace SetUp {

const char* const kNginxParametersKey = "SYSTEM\\CurrentControlSet\\Services\\Nginx\\Parameters";

namespace {
const char* const kService = "Web Service"; // install.bat's parameter
const char* const kConfig = "Nginx\\conf\\nginx.conf";
const char* const kCertificate = "ssl\\A-server";
const char* const kListenLines = "the listen lines of every nginx configuration";

const ComponentRow& Web()
{
    return Row(kComponentWebService);
}

std::string NginxFolder(const StepFacts& facts)
{
    return InComponent(Web(), facts, "Nginx");
}

std::string ClusterFolder(const StepFacts& facts)
{
    return InComponent(Web(), facts, "nginx_cluster");
}

// The service parameters belong to whoever registered the service "nginx": they are written and
// deleted only while no other program's service has that name.
Postcondition ParametersOurs(const StepFacts& facts)
{
    return ServiceNotForeign(Web().services.front(), facts.root);
}

// One kept file copied to its "_bak" name, an older "_bak" deleted first so that it never passes for
// this run's (only while the file is there: otherwise the "_bak" may be all that is left of it); the
// copy must be there afterwards, or the unpacking would overwrite the only one. A unit that stops
// before the restore puts it back.
void AddBackupOf(Plan& plan, const StepFacts& facts, const std::string& file)
{
    const std::string original = InComponent(Web(), facts, file);
    const std::string backup = InComponent(Web(), facts, BackupName(file));
    plan.Delete(backup).OnlyIf(FilePresent(original));
    plan.Copy(original, backup).Leaves(FilePresent(backup)).Saves();
}

std::string InstallerName(const std::string& name, const char* kind, const std::string& version,
                          const std::string& jkn)
{
    return name + kind + version + (jkn.empty() ? "" : "_" + jkn) + "_Win_x64_Installer.exe";
}
} // namespace

std::wstring FillName(const std::wstring& pattern, const std::wstring& text)
{
    std::wstring name = pattern;
    const std::wstring::size_type at = name.find(L"%s");
    if (at != std::wstring::npos)
        name.replace(at, 2, text);
    return name;
}

std::vector<WebShortcut> OldWebShortcuts(const StepFacts& facts, const std::wstring& pattern,
                                         const std::wstring& displayName, const std::wstring& brandDisplayName)
{
    std::vector<WebShortcut> shortcuts;
    if (!facts.upgrade)
        return shortcuts;
    const bool before107 = UpgradePasses({"1.07.000", kInstalledIsOlder}, facts);
    shortcuts.push_back({FillName(pattern, before107 ? brandDisplayName : displayName)});
    if (UpgradePasses({"2.0.0", kInstalledIsOlder}, facts))
        shortcuts.push_back({FillName(pattern, L"Vantrel Professional")});
    shortcuts.push_back({L"Vantrel Web Client"});
    shortcuts.push_back({L"Uninstall Vantrel", false});
    return shortcuts;
}

std::string ClientInstallerName(const std::string& productFolderName, const std::string& version,
                                const std::string& jkn)
{
    return InstallerName(productFolderName, "_Control_Client_V", version, jkn);
}

std::string AdsInstallerName(const std::string& productFolderName, const std::string& version, const std::string& jkn)
{
    return InstallerName(productFolderName, "_ADS_v", version, jkn);
}

Plan NginxInstallingPlan(const StepFacts& facts, const WebFacts& web, const std::function<bool()>& recordListenLines,
                         const std::function<bool()>& carryListenLines)
{
    const ComponentRow& row = Web();
    Plan plan;
    if (facts.Fresh()) {
        // An earlier installation's service parameters; a value that is not there is no failure.
        for (const char* value : {"", "Application", "AppDirectory", "AppParameters"})
            plan.DeleteRegistryValue(RegistryRoot::kLocalMachine, kNginxParametersKey, value)
                .OnlyIf(ParametersOurs(facts))
                .BestEffort();
    }
    AddStopScript(plan, NginxFolder(facts), web.stopScriptPresent, Web().services.front(), facts);
    AddRemoveServices(plan, row, facts);
    AddEndProcesses(plan, row, facts);
    if (facts.repair) {
        if (web.configPresent)
            AddBackupOf(plan, facts, kConfig);
        else
            plan.LogLine("nginx.conf is not there: nothing to keep across the unpacking");
        plan.RunBatch(ClusterFolder(facts), "nginx_cluster_backup.bat");
    }
    if (facts.upgrade) {
        plan.Custom("record the listen lines of every nginx configuration", recordListenLines);
        // They live in memory only: a unit that stops after the unpacking and before they are carried
        // carries them then.
        if (carryListenLines)
            plan.Saves(kListenLines, carryListenLines);
    }
    return plan;
}

Plan WebClientInstallingPlan(const StepFacts& facts, const WebFacts& web, const std::vector<WebShortcut>& shortcuts)
{
    Plan plan;
    if (web.runMode != kInstallModePatchUpgrade && !facts.Fresh()) {
        // Waited for, each gone before the unpacking writes the new web client.
        for (const char* folder : {"www\\lib", "www\\js", "www\\css", "www\\download"})
            plan.RemoveFolder(InComponent(Web(), facts, folder));
        // The pattern takes the files directly in "www"; its other folders stay, so the pattern's
        // absence is no measure: the deletion is judged by its own result, and a "www" that is not
        // there (nothing to delete) stops nothing.
        plan.Delete(InComponent(Web(), facts, "www\\*")).Leaves(Postcondition()).BestEffort();
    }
    for (const WebShortcut& shortcut : shortcuts) {
        if (shortcut.desktop)
            plan.DeleteShortcut(NamedShortcut(true, shortcut.name)).BestEffort();
        plan.DeleteShortcut(NamedShortcut(false, shortcut.name)).BestEffort();
    }
    return plan;
}

Plan WebSslInstallingPlan(const StepFacts& facts, const WebFacts& web)
{
    Plan plan;
    if (facts.Fresh())
        return plan;
    if (web.certificatePresent)
        AddBackupOf(plan, facts, kCertificate);
    else
        plan.LogLine("ssl\\A-server is not there: a certificate is made after the unpacking");
    return plan;
}

Plan NginxInstalledPlan(const StepFacts& facts, const WebFacts& web, const std::function<bool()>& carryListenLines,
                        const std::function<bool()>& choosePorts)
{
    const std::string nginx = NginxFolder(facts);
    Plan plan;
    // The key, with a few attempts; a key or value that is not written fails the step, and the service
    // would start without its program. Another program's service "nginx" keeps its parameters.
    plan.CreateRegistryKey(RegistryRoot::kLocalMachine, kNginxParametersKey, kNginxKeyAttempts)
        .LogsOutcome("", "Create Nginx Reg Failed!")
        .OnlyIf(ParametersOurs(facts));
    plan.SetRegistryValue(RegistryRoot::kLocalMachine, kNginxParametersKey, "Application", nginx + "\\nginx.exe")
        .OnlyIf(ParametersOurs(facts));
    plan.SetRegistryValue(RegistryRoot::kLocalMachine, kNginxParametersKey, "AppDirectory", nginx + "\\")
        .OnlyIf(ParametersOurs(facts));
    plan.SetRegistryValue(RegistryRoot::kLocalMachine, kNginxParametersKey, "AppParameters", "")
        .OnlyIf(ParametersOurs(facts));
    plan.RunBatch(nginx, "install.bat", kService).Leaves(ServiceRegisteredIn("nginx", facts.root));
    if (facts.upgrade) {
        // A configuration that could not take its lines is left as delivered and reported; the
        // others still take theirs, and the step goes on.
        plan.Custom("carry the recorded listen lines into the new nginx configurations", carryListenLines)
            .BestEffort()
            .Restores(kListenLines);
        plan.RunBatch(nginx, "update.bat", "");
    }
    if (facts.repair) {
        if (web.configBackupMade) {
            const std::string backup = InComponent(Web(), facts, BackupName(kConfig));
            plan.Copy(backup, InComponent(Web(), facts, kConfig)).Restores();
            plan.Delete(backup).BestEffort();
        } else {
            plan.LogLine("no backup of nginx.conf was made in this run: the unpacked configuration stays");
        }
        plan.RunBatch(ClusterFolder(facts), "nginx_cluster_restore.bat");
        return plan;
    }
    plan.Custom("choose the HTTP and HTTPS ports of nginx.conf", choosePorts);
    return plan;
}

Plan WebDownloadInstalledPlan(const StepFacts& facts, const std::string& productFolderName, const std::string& version,
                              const std::string& jkn)
{
    const std::string download = InComponent(Web(), facts, "www\\download\\");
    // Offered for download only: an installer this build does not carry (or that cannot be written) is
    // logged and the web service goes on to its certificate.
    Plan plan;
    plan.WriteResource(388, "EXE", download + ClientInstallerName(productFolderName, version, jkn)).BestEffort();
    plan.WriteResource(423, "EXE", download + AdsInstallerName(productFolderName, version, jkn)).BestEffort();
    return plan;
}

Plan WebSslInstalledPlan(const StepFacts& facts, const WebFacts& web)
{
    // Only a backup this run made is restored; without one the certificate is made as at a first
    // installation.
    StepFacts certificateFacts = facts;
    if (!web.certificateBackupMade)
        certificateFacts.repair = certificateFacts.upgrade = false;
    Plan plan;
    AddCertificate(plan, Web(), certificateFacts);
    return plan;
}

Plan NginxUninstallingPlan(const StepFacts& facts, bool stopScriptPresent)
{
    const ComponentRow& row = Web();
    Plan plan;
    for (const char* value : {"", "Application", "AppDirectory", "AppParameters"})
        plan.DeleteRegistryValue(RegistryRoot::kLocalMachine, kNginxParametersKey, value).OnlyIf(ParametersOurs(facts));
    plan.RunBatch(ClusterFolder(facts), "nginx_cluster_uninstall.bat");
    AddStopScript(plan, NginxFolder(facts), stopScriptPresent, Web().services.front(), facts);
    AddRemoveServices(plan, row, facts);
    AddEndProcesses(plan, row, facts);
    return plan.AllBestEffort();
}

Plan NginxUninstalledPlan()
{
    Plan plan;
    plan.DeleteShortcut(TextShortcut(true, "zirkprowebcut"));
    plan.DeleteShortcut(TextShortcut(false, "zirkprowebcut"));
    return plan.AllBestEffort();
}

} // namespace SetUp
