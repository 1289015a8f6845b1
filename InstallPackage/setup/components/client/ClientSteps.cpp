// The desktop client's steps (component id 101): their facts gathered and their plans (ClientPlans.h) run.
#include "ClientPlans.h"

#include <windows.h>

#include "components/ComponentSteps.h"
#include "base/FileUtils.h"
#include "base/StringUtils.h"
#include "base/Version.h"
#include "config/Codes.h"
#include "config/RegeditInfo.h"
#include "components/Component.h"

namespace SetUp {

namespace {

// Reads the disk, the environment and the UI texts at the moment of the call and hands the plans
// plain values, so the plans themselves never touch the computer. run.texts is used without a null
// check, so the run must carry its texts.
ClientFacts GatherClientFacts(const Run& run)
{
    const StepFacts& facts = run.step;
    const RunTexts* texts = run.texts;
    ClientFacts client;
    client.clientGuidPackage = run.clientGuidPackage;
    client.playerUninstallerPresent = Base::CFileUtils::IsFileExist(PlayerFolder(facts) + "\\unins000.exe");
    client.playerInstallerPresent = Base::CFileUtils::IsFileExist(ClientFolder(facts) + "\\3rdTools\\Pelvane.exe");
    // Language code 1 is the only one counted as Simplified Chinese; every other value leaves the
    // flag false.
    client.chineseSystem = run.systemLanguage == 1;
    client.systemDrive = Base::CFileUtils::GetEnvVariableA(Base::kEnvSystemDrive);
    client.brandName = run.brandName;
    client.clientShortcutText = texts->Text("zirkproclient");
    client.uninstallShortcutText = texts->Text("uninstallzirkclient");
    client.displayName = texts->DisplayName(-1, false);
    // Picks the name the installed shortcuts are looked up under: an upgrade from 1.06.000 asks
    // for the brand-name variant, one from 1.07.000 does not.
    const bool beforeBrandNames = Base::IsOlderVersion(facts.installedVersion, "1.07.000");
    client.clientDisplayName = texts->DisplayName(kProductClient, beforeBrandNames);
    return client;
}
} // namespace

void CComponent::ClientInstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::ClientInstalling", ClientInstallingPlan(facts, GatherClientFacts(RunOf(*this))));
}

void CComponent::ClientInstalled()
{
    // This plan decides from the step facts alone, so nothing is gathered from disk.
    RunPlan("SetUp::CComponent::ClientInstalled", ClientInstalledPlan(FactsOf(*this)));
}

void CComponent::InstallPelvane()
{
    // The installer's presence is checked at this call, so the client's files must already be in
    // place; otherwise the plan comes out empty.
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::InstallPelvane", InstallPelvanePlan(facts, GatherClientFacts(RunOf(*this))));
}

void CComponent::ClientUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::ClientUninstalling", ClientUninstallingPlan(facts, GatherClientFacts(RunOf(*this))));
}

void CComponent::ClientUninstalled()
{
    RunPlan("SetUp::CComponent::ClientUninstalled",
            ClientUninstalledPlan(FactsOf(*this), GatherClientFacts(RunOf(*this))));
}

} // namespace SetUp
