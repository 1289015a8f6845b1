// The storage-access steps (component ids 300 and 301): their plans (SacPlans.h), run, and the web
// port the service takes, asked of the user while the default one is taken.
#include "ComponentSteps.h"
#include "ComponentTable.h"
#include "SacPlans.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/PortCheck.h"
#include "base/StringUtils.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "engine/Component.h"
#include "engine/ProcessMgr.h"
#include "engine/UserPrompt.h"

namespace SetUp {

namespace {
SacFacts GatherSacFacts(const StepFacts& facts, int componentId)
{
    SacFacts sac;
    sac.uninstallScriptPresent = Base::CFileUtils::IsFileExist(InComponent(Row(componentId), facts, "uninstall.bat"));
    sac.clusterSharePath = CInstallState::GetInstance()->GetClusterSharePath();
    sac.installOption = CProcessMgr::GetInstance()->GetSacInstallOption();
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

bool PortTaken(unsigned short port)
{
    return Base::CPortCheck::GetInstance()->CheckPort(port, Base::CPortCheck::kTcp);
}

// The web port of a first installation: the default while it is free, else the one the user chooses
// (the prompt lets only a free port through; it is checked again here). False, with the taken port in
// `port`, when the user closed the prompt or nobody can be asked: the service is not installed on it.
bool SettleWebPort(unsigned short& port)
{
    port = kSacWebPort;
    while (PortTaken(port)) {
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
    RunPlan("SetUp::CComponent::MdbInstalling", MdbInstallingPlan(facts, GatherSacFacts(facts, kComponentMdb)));
}

void CComponent::MdbInstalled()
{
    const char* step = "SetUp::CComponent::MdbInstalled";
    const StepFacts facts = FactsOf(*this);
    if (!RunPlan(step, MdbPortPlan(facts)).Ok()) {
        // The database cannot listen: the user is told, the installation is asked to end, and the
        // step installs nothing more.
        ShowTipDlg(CString(Base::FormatWString(CCharacterMgr::GetInstance()->GetString("PortDOccupiedInstallZmkxbeYR").c_str(),
                                               static_cast<int>(kSacDatabasePort))
                               .c_str()));
        CProcessMgr::GetInstance()->NotifyAbortInstall(InstallingUnit());
        return;
    }
    RunPlan(step, MdbInstalledPlan(facts, GatherSacFacts(facts, kComponentMdb)));
}

void CComponent::SacInstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::SacInstalling", SacInstallingPlan(facts, GatherSacFacts(facts, kComponentSac)));
}

void CComponent::SacInstalled()
{
    const char* step = "SetUp::CComponent::SacInstalled";
    const StepFacts facts = FactsOf(*this);
    unsigned short port = kSacWebPort;
    if (facts.Fresh() && !SettleWebPort(port)) {
        // The Tomcat configuration keeps its port and no script runs. The failure is the busy port, as
        // the web service records its own, so that a run whose only failure is a taken port ends with
        // the exit code that says so.
        LOG("TCP port %u is in use and no other port was chosen: the storage access service is not installed",
            static_cast<unsigned>(port));
        CProcessMgr::GetInstance()->RecordBusyPort(kComponentSac, port);
        return;
    }
    SacFacts sac = GatherSacFacts(facts, kComponentSac);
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
    RunPlan("SetUp::CComponent::SacUninstalled", SacUninstalledPlan(facts, GatherAgentFacts(facts), [] {
                CCharacterMgr* texts = CCharacterMgr::GetInstance();
                const std::wstring product = CConfigXmlHandler::GetInstance()->MakeDisplayName(-1, false);
                CProcessMgr* engine = CProcessMgr::GetInstance();
                engine->DelStartMenuShortcut(
                    Base::FormatWString(texts->GetString("uninstallzirkpro").c_str(), product.c_str()), false, "");
                engine->DelDesktopShortcut(Base::FormatWString(texts->GetString("zirkprowebcut").c_str(), product.c_str()));
                return true;
            }));
}

void CComponent::MdbUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    const bool script = Base::CFileUtils::IsFileExist(InComponent(Row(kComponentMdb), facts, "uninstall.bat"));
    RunPlan("SetUp::CComponent::MdbUninstalling", MdbUninstallingPlan(facts, script));
}

} // namespace SetUp
