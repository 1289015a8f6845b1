// The desktop client's steps (component id 101): their facts gathered and their plans (ClientPlans.h) run.
#include "ClientPlans.h"

#include <windows.h>

#include "ComponentSteps.h"
#include "base/FileUtils.h"
#include "base/StringUtils.h"
#include "base/Version.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "engine/Component.h"
#include "engine/ProcessMgr.h"

namespace SetUp {

namespace {

// Reads the disk, the configuration and the texts in one place, so the plans receive plain values.
// Each step that needs these facts calls it again rather than keeping an earlier result.
ClientFacts GatherClientFacts(const StepFacts& facts)
{
    CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
    CCharacterMgr* texts = CCharacterMgr::GetInstance();
    ClientFacts client;
    client.clientGuidPackage = CModeMgr::GetInstance()->IsClientGuidPackage();
    client.playerUninstallerPresent = Base::CFileUtils::IsFileExist(PlayerFolder(facts) + "\\unins000.exe");
    client.playerInstallerPresent = Base::CFileUtils::IsFileExist(ClientFolder(facts) + "\\3rdTools\\Pelvane.exe");
    // Only language type 1 counts as Chinese; every other value gives false.
    client.chineseSystem = config->GetLanguageType(false) == 1;
    client.systemDrive = Base::CFileUtils::GetEnvVariableA(Base::kEnvSystemDrive);
    client.brandName = config->GetBrandName();
    client.clientShortcutText = texts->GetString("zirkproclient");
    client.uninstallShortcutText = texts->GetString("uninstallzirkclient");
    client.displayName = config->MakeDisplayName(-1, false);
    // The installed version, not the package's, decides this flag: 1.06.000 is older than 1.07.000
    // and sets it. Only clientDisplayName depends on it, as displayName above passes a fixed
    // false.
    const bool beforeBrandNames = Base::IsOlderVersion(facts.installedVersion, "1.07.000");
    client.clientDisplayName = config->MakeDisplayName(kProductClient, beforeBrandNames);
    return client;
}
} // namespace

void CComponent::ClientInstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::ClientInstalling", ClientInstallingPlan(facts, GatherClientFacts(facts)));
}

void CComponent::ClientInstalled()
{
    RunPlan("SetUp::CComponent::ClientInstalled", ClientInstalledPlan(FactsOf(*this)));
}

// Not reached from installing or installed, which dispatch on the component id. Gathering here
// shows whether the player's installer is in the client folder at this moment.
void CComponent::InstallPelvane()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::InstallPelvane", InstallPelvanePlan(facts, GatherClientFacts(facts)));
}

void CComponent::ClientUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::ClientUninstalling", ClientUninstallingPlan(facts, GatherClientFacts(facts)));
}

// uninstall runs this right after ClientUninstalling and before it deletes the component's folder,
// so the facts gathered here reflect what the first plan left behind.
void CComponent::ClientUninstalled()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::ClientUninstalled", ClientUninstalledPlan(GatherClientFacts(facts)));
}

} // namespace SetUp
