// The web service's steps of the platform's component object (component id 5): their plans
// (WebServicePlans.h), run; the nginx listen lines carried over an upgrade and the ports chosen at
// installation, on the configuration files of the component folder.
#include "WebServicePlans.h"

#include <mutex>

#include "components/ComponentSteps.h"
#include "components/ComponentTable.h"
#include "NginxPorts.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "base/Version.h"
#include "base/VersionFile.h"
#include "config/Codes.h"
#include "components/Component.h"
#include "plan/ConfigEdits.h"
#include "run/UserPrompt.h"

namespace SetUp {

namespace {
// A fixed number, not read from a configuration. It is handed to ExcludePorts together with the
// HTTP port while the HTTPS port is chosen.
constexpr unsigned short kDatabasePort = 5432;

const ComponentRow& Web()
{
    return Row(kComponentWebService);
}

// Instance 0 is the main configuration, Nginx\conf\nginx.conf; instance 1 is
// Nginx1\conf\nginx.conf. Reading, carrying over and choosing ports all take their path from here,
// so they work on the same files.
std::string Config(const StepFacts& facts, int instance)
{
    return InComponent(Web(), facts, nginxconf::InstanceConfig(instance));
}

// The reader holds its own copy of the facts. A file that is missing and one that cannot be read
// both give false: recording ends at that instance, and restoring reports it.
nginxconf::ReadInstance InstanceReader(const StepFacts& facts)
{
    return [facts](int instance, std::vector<std::string>& lines) {
        const std::string file = Config(facts, instance);
        return Base::CFileUtils::IsFileExist(file) && configedit::ReadLines(file, lines);
    };
}

// The full package's upgrade of an installation up to 1.01.000: its HTTPS port is not carried (443).
bool OldFullInstallation(const Run& run)
{
    return run.fullGuidPackage &&
           !Base::CompareVersionMask(run.step.installedVersion, "1.01.000", kInstalledIsVersionOrNewer);
}

// Looks at the disk at the moment of the call, so before the unpacking it describes the installed
// files and afterwards the new ones. The two "backup made" flags stay false here; a step that
// restores a backup fills in its flag from the component's member.
WebFacts WebFactsOf(const Run& run)
{
    const StepFacts& facts = run.step;
    WebFacts web;
    web.runMode = run.recordedRunMode;
    web.stopScriptPresent = Base::CFileUtils::IsFileExist(InComponent(Web(), facts, "Nginx\\stop.bat"));
    web.configPresent = Base::CFileUtils::IsFileExist(InComponent(Web(), facts, "Nginx\\conf\\nginx.conf"));
    web.certificatePresent = Base::CFileUtils::IsFileExist(InComponent(Web(), facts, "ssl\\A-server"));
    return web;
}

// Two runs of these steps (parts 0 and 3 together) share the port checker's excluded ports: one
// chooses its ports at a time.
std::mutex g_portChoice;

// The port of one scheme: kept when free; when taken, the user's free port is written into the pair
// of listen lines (and for HTTP handed to the engine). Nobody choosing one leaves nginx.conf as it
// is and records the port as busy. False only when the file could not be rewritten.
bool ChoosePort(const Run& run, const std::string& config, const char* scheme, int& port,
                bool (*rewrite)(std::vector<std::string>&, int))
{
    if (!run.services->PortInUse(static_cast<unsigned short>(port)))
        return true;
    // The prompt works on a copy, so the caller's port keeps its old value until the file has been
    // written.
    unsigned short chosen = static_cast<unsigned short>(port);
    if (!AskUserForPort(chosen)) {
        LOG("nginx %s port %d is in use and no other port was chosen: %s keeps it", scheme, port, config.c_str());
        // A busy port that nobody replaces still returns true: the step goes on and the report
        // carries the conflict.
        run.report->RecordBusyPort(kComponentWebService, port);
        return true;
    }
    std::vector<std::string> lines;
    // The rewrite changes the lines in memory, so when it finds no pair of listen lines the file
    // on disk stays untouched.
    if (!configedit::ReadLines(config, lines) || !rewrite(lines, chosen)) {
        LOG("nginx %s port %u not written: %s has no such listen lines", scheme, static_cast<unsigned>(chosen),
            config.c_str());
        return false;
    }
    if (!configedit::WriteLines(config, lines)) {
        LOG("nginx %s port %u not written: %s cannot be written", scheme, static_cast<unsigned>(chosen),
            config.c_str());
        return false;
    }
    LOG("nginx %s port %u written into %s", scheme, static_cast<unsigned>(chosen), config.c_str());
    // Set last, because the caller sees a changed port by comparing. With 80 busy and 8080 chosen,
    // http becomes 8080 and is recorded; after a failed write it is still 80 and nothing is
    // recorded.
    port = chosen;
    return true;
}

bool ChooseNginxPorts(const Run& run)
{
    // Held across both choices, prompts included. Otherwise a second run could empty the excluded
    // ports while this one is still asking for its HTTPS port.
    std::lock_guard<std::mutex> lock(g_portChoice);
    const StepFacts& facts = run.step;
    RunRecords* records = run.records;
    const std::string config = Config(facts, 0);

    // An upgrade starts from the recorded port, a first installation from the default. A repair
    // does not come here, as its plan ends before the ports are chosen.
    int http = facts.upgrade ? records->HttpPort() : nginxconf::kDefaultHttpPort;
    const int wantedHttp = http;
    bool written = ChoosePort(run, config, "HTTP", http, nginxconf::SetHttpListen);
    if (http != wantedHttp)
        records->SetWebPort(http);

    int https = facts.upgrade && !OldFullInstallation(run) ? records->HttpsPort() : nginxconf::kDefaultHttpsPort;
    // Neither the HTTP port nor the database's may serve HTTPS, in the check and in the prompt.
    run.services->ExcludePorts({static_cast<unsigned short>(http), kDatabasePort});
    // The call stands before "&& written" on purpose: the other way round, a failed HTTP rewrite
    // would skip the HTTPS choice altogether.
    written = ChoosePort(run, config, "HTTPS", https, nginxconf::SetHttpsListen) && written;
    // Emptied while the lock is still held, so the next run starts without this run's exclusions.
    run.services->ExcludePorts({});
    return written;
}
} // namespace

// Fills the member that RestoreNginxPort reads later. Without the HTTPS lines in the records, the
// restore builds those of instance 0 from the recorded platform port and leaves the delivered ones
// in the other instances.
void CComponent::BackupNginxPort()
{
    const StepFacts facts = FactsOf(*this);
    // This run's records only: a second call replaces them.
    m_vecNginxPortBackup = nginxconf::RecordInstances(InstanceReader(facts), !OldFullInstallation(RunOf(*this)));
    for (const NginxPortBackup& record : m_vecNginxPortBackup)
        LOG("Backup nginx port:%s,%s,%s,%s", record.http.c_str(), record.httpIPv6.c_str(), record.https.c_str(),
            record.httpsIPv6.c_str());
}

// Leaves the records in place, so it can serve both as the hook for a unit that stops early and as
// the regular action of NginxInstalled. False means at least one configuration was not carried.
bool CComponent::RestoreNginxPort()
{
    const StepFacts facts = FactsOf(*this);
    RunRecords* records = RunOf(*this).records;
    std::vector<std::string> problems;
    const bool all = nginxconf::RestoreInstances(
        m_vecNginxPortBackup, InstanceReader(facts),
        [&facts](int instance, const std::vector<std::string>& lines) {
            return configedit::WriteLines(Config(facts, instance), lines);
        },
        records->HttpPort(), records->HttpsPort(), problems);
    for (const std::string& problem : problems)
        LOG("nginx listen lines not carried: %s; that file is left as it is", problem.c_str());
    return all;
}

void CComponent::NginxInstalling()
{
    const StepFacts facts = FactsOf(*this);
    const WebFacts web = WebFactsOf(RunOf(*this));
    // Cleared before the plan runs, so that a backup of an earlier call cannot count as this
    // one's.
    m_bNginxConfigBackupMade = false;
    const StepResult result =
        RunPlan("SetUp::CComponent::NginxInstalling", NginxInstallingPlan(
                                                           facts, web,
                                                           [this] {
                                                               // Recording has no failure to report, so the hook
                                                               // answers true whatever number of instances was
                                                               // found.
                                                               BackupNginxPort();
                                                               return true;
                                                           },
                                                           [this] { return RestoreNginxPort(); }));
    // Depends on the result of the whole plan: if that is not Ok, NginxInstalled restores nothing,
    // even when the copy itself was made.
    m_bNginxConfigBackupMade = result.Ok() && facts.repair && web.configPresent;
}

void CComponent::WebClientInstalling()
{
    const StepFacts facts = FactsOf(*this);
    const RunTexts* texts = RunOf(*this).texts;
    const std::wstring pattern = texts->Text("zirkprowebcut");
    // Empty unless this is an upgrade; the plan then has no shortcuts to delete.
    const std::vector<WebShortcut> shortcuts =
        OldWebShortcuts(facts, pattern, texts->DisplayName(kProductFull, false), texts->DisplayName(kProductFull, true));
    RunPlan("SetUp::CComponent::WebClientInstalling", WebClientInstallingPlan(facts, WebFactsOf(RunOf(*this)), shortcuts));
}

void CComponent::WebSslInstalling()
{
    const StepFacts facts = FactsOf(*this);
    m_bWebCertificateBackupMade = false;
    const WebFacts web = WebFactsOf(RunOf(*this));
    const StepResult result = RunPlan("SetUp::CComponent::WebSslInstalling", WebSslInstallingPlan(facts, web));
    // Tests for "not fresh" instead of "repair", because the certificate is kept over an upgrade
    // too, unlike nginx.conf.
    m_bWebCertificateBackupMade = result.Ok() && !facts.Fresh() && web.certificatePresent;
}

void CComponent::NginxInstalled()
{
    const StepFacts facts = FactsOf(*this);
    WebFacts web = WebFactsOf(RunOf(*this));
    web.configBackupMade = m_bNginxConfigBackupMade;
    // In an upgrade the plan carries the old listen lines first and chooses ports second.
    // Reversed, the carried lines would overwrite a port the user has just chosen.
    RunPlan("SetUp::CComponent::NginxInstalled",
            NginxInstalledPlan(
                facts, web, [this] { return RestoreNginxPort(); }, [this] { return ChooseNginxPorts(RunOf(*this)); }));
}

void CComponent::WebDownloadInstalled()
{
    const StepFacts facts = FactsOf(*this);
    std::string version;
    std::string jkn;
    // No reason to stop: with both texts empty the client is written as
    // <product>_Control_Client_V_Win_x64_Installer.exe.
    if (!Base::GetVersionInfo(version, jkn))
        LOG("the package's version file is not available: the download names carry no version");
    RunPlan("SetUp::CComponent::WebDownloadInstalled",
            WebDownloadInstalledPlan(facts, RunOf(*this).productFolderName, version, jkn));
}

void CComponent::WebSslInstalled()
{
    const StepFacts facts = FactsOf(*this);
    // Default facts are enough, since the plan reads nothing but the backup flag; the disk is not
    // looked at again.
    WebFacts web;
    web.certificateBackupMade = m_bWebCertificateBackupMade;
    RunPlan("SetUp::CComponent::WebSslInstalled", WebSslInstalledPlan(facts, web));
}

void CComponent::NginxUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::NginxUninstalling",
            NginxUninstallingPlan(facts, WebFactsOf(RunOf(*this)).stopScriptPresent));
}

void CComponent::NginxUninstalled()
{
    RunPlan("SetUp::CComponent::NginxUninstalled", NginxUninstalledPlan());
}

} // namespace SetUp
