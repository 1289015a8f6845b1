// The storage-access steps (component ids 300 and 301): their plans (SacPlans.h), run, and the web
// port the service takes, asked of the user while the default one is taken.
#include "components/ComponentSteps.h"
#include "components/ComponentTable.h"
#include "SacPlans.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "components/Component.h"
#include "run/UserPrompt.h"

namespace SetUp {

namespace {
SacFacts GatherSacFacts(const Run& run, int componentId)
{
    SacFacts sac;
    sac.uninstallScriptPresent = Base::CFileUtils::IsFileExist(InComponent(Row(componentId), run.step, "uninstall.bat"));
    sac.clusterSharePath = run.records->ClusterSharePath();
    sac.installOption = run.sacInstallOption;
    for (const std::string& service : Row(componentId).services) {
        std::string commandLine;
        if (!run.services->CommandLine(service, commandLine) || !ServiceBelongsToRoot(commandLine, run.step.root))
            sac.serviceMissing = true;
    }
    return sac;
}

// The product configuration's path; its folder is made when missing.
std::string ProductConfigFile(const StepFacts& facts)
{
    std::string publicFolder = Base::CFileUtils::GetProductPublicDir(facts.productType);
    while (!publicFolder.empty() && publicFolder.back() == '\\')
        publicFolder.pop_back();
    return publicFolder + "\\Config.xml";
}

// The web port of a first installation: the default while it is free, else the one the user chooses
// (the prompt lets only a free port through; it is checked again here). False, with the taken port in
// `port`, when the user closed the prompt or nobody can be asked: the service is not installed on it.
bool SettleWebPort(const Run& run, unsigned short& port)
{
    port = kSacWebPort;
    while (run.services->PortInUse(port)) {
        unsigned short chosen = port;
        if (!AskUserForPort(chosen))
            return false;
        port = chosen;
    }
    return true;
}
} // namespace

void CComponent::MdbInstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::MdbInstalling", MdbInstallingPlan(facts, GatherSacFacts(RunOf(*this), kComponentMdb)));
}

void CComponent::MdbInstalled()
{
    const char* step = "SetUp::CComponent::MdbInstalled";
    const StepFacts facts = FactsOf(*this);
    if (!RunPlan(step, MdbPortPlan(facts)).Ok()) {
        // The database cannot listen: the user is told, the installation is asked to end, and the
        // step installs nothing more.
        const Run& run = RunOf(*this);
        ShowTipDlg(CString(Base::FormatWString(run.texts->Text("PortDOccupiedInstallZmkxbeYR").c_str(),
                                               static_cast<int>(kSacDatabasePort))
                               .c_str()));
        run.report->AbortInstall(InstallingUnit());
        return;
    }
    RunPlan(step, MdbInstalledPlan(facts, GatherSacFacts(RunOf(*this), kComponentMdb)));
}

void CComponent::SacInstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::SacInstalling", SacInstallingPlan(facts, GatherSacFacts(RunOf(*this), kComponentSac)));
}

void CComponent::SacInstalled()
{
    const char* step = "SetUp::CComponent::SacInstalled";
    const StepFacts facts = FactsOf(*this);
    unsigned short port = kSacWebPort;
    if (facts.Fresh() && !SettleWebPort(RunOf(*this), port)) {
        // The Tomcat configuration keeps its port and no script runs. The failure is the busy port, as
        // the web service records its own, so that a run whose only failure is a taken port ends with
        // the exit code that says so.
        LOG("TCP port %u is in use and no other port was chosen: the storage access service is not installed",
            static_cast<unsigned>(port));
        RunOf(*this).report->RecordBusyPort(kComponentSac, port);
        return;
    }
    SacFacts sac = GatherSacFacts(RunOf(*this), kComponentSac);
    if (facts.Fresh()) // the only run that writes it
        sac.configFile = ProductConfigFile(facts);
    RunPlan(step, SacInstalledPlan(facts, sac, port));
}

void CComponent::SacUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    const bool script = Base::CFileUtils::IsFileExist(InComponent(Row(kComponentSac), facts, "uninstall.bat"));
    RunPlan("SetUp::CComponent::SacUninstalling", SacUninstallingPlan(facts, script));
}

void CComponent::SacUninstalled()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::SacUninstalled", SacUninstalledPlan(facts, GatherAgentFacts(RunOf(*this))));
}

void CComponent::MdbUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    const bool script = Base::CFileUtils::IsFileExist(InComponent(Row(kComponentMdb), facts, "uninstall.bat"));
    RunPlan("SetUp::CComponent::MdbUninstalling", MdbUninstallingPlan(facts, script));
}

} // namespace SetUp
