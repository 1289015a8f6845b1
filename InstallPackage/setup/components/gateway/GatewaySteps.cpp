// The device gateways' and SWMS's steps (component ids 9, 11 and 7): their plans (GatewayPlans.h), run.
#include "components/ComponentSteps.h"
#include "components/ComponentTable.h"
#include "GatewayPlans.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "config/Codes.h"
#include "components/Component.h"

namespace SetUp {

namespace {
// For the removal steps alone. SWMS's installing step needs uninstall.bat as well and gets both
// answers from FindSwms.
bool StopScriptPresent(int componentId, const StepFacts& facts)
{
    return Base::CFileUtils::IsFileExist(InComponent(Row(componentId), facts, "stop.bat"));
}

// Reads the folder at the moment of the call, so each SWMS step asks anew: the backups that the
// installing step made show up in `present` only at the installed step's call. `backupsMade` keeps
// its default, false, because the disk cannot tell whose backups they are.
SwmsFacts FindSwms(const Run& run)
{
    const StepFacts& facts = run.step;
    const ComponentRow& row = Row(kComponentSwms);
    SwmsFacts swms;
    swms.fullGuidPackage = run.fullGuidPackage;
    swms.stopScriptPresent = Base::CFileUtils::IsFileExist(InComponent(row, facts, "stop.bat"));
    swms.uninstallScriptPresent = Base::CFileUtils::IsFileExist(InComponent(row, facts, "uninstall.bat"));
    // Stores the table's relative names, for example "conf.xml" and "conf_bak.xml", since the
    // plans look up exactly these strings. The "data" folder goes through the same check as the
    // files.
    for (const SwmsKeptItem& kept : SwmsKeptItems())
        for (const std::string& name : {kept.item, BackupName(kept.item)})
            if (Base::CFileUtils::IsFileExist(InComponent(row, facts, name)))
                swms.present.insert(name);
    return swms;
}
} // namespace

void CComponent::ThirdPluginServerInstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::ThirdPluginServerInstalling",
            ThirdPluginServerInstallingPlan(facts, RunOf(*this).fullGuidPackage));
    const std::string& service = Row(kComponentThirdPluginServer).services.front();
    // The plan's result is not looked at. The service itself is asked, so the line is logged
    // whichever action left it registered.
    if (RunOf(*this).services->Exists(service))
        LOG("%s uninstall failed", service.c_str());
}

void CComponent::ThirdPluginServerInstalled()
{
    RunPlan("SetUp::CComponent::ThirdPluginServerInstalled", ThirdPluginServerInstalledPlan(FactsOf(*this)));
}

void CComponent::ExtendedDeviceAccessServerInstalling()
{
    const StepFacts facts = FactsOf(*this);
    const std::string folder = ComponentFolder(Row(kComponentExtendedDeviceAccess), facts);
    // Only a log line: the plan holds the script in any case, as best effort, so a first
    // installation without it goes on.
    if (!Base::CFileUtils::IsFileExist(folder + "\\uninstall.bat"))
        LOG("exec script is not exist %s, path at %s.", "uninstall.bat", folder.c_str());
    RunPlan("SetUp::CComponent::ExtendedDeviceAccessServerInstalling", ExtendedDeviceAccessServerInstallingPlan(facts));
}

void CComponent::ExtendedDeviceAccessServerInstalled()
{
    RunPlan("SetUp::CComponent::ExtendedDeviceAccessServerInstalled",
            ExtendedDeviceAccessServerInstalledPlan(FactsOf(*this)));
}

void CComponent::SWMSInstalling()
{
    const StepFacts facts = FactsOf(*this);
    // False until the whole plan has succeeded. A failed service removal ahead of the backups
    // therefore also makes SWMSInstalled refuse a restore. A plan without backups sets it too,
    // which does no harm: the flag is read only when the state restores.
    m_bSwmsBackupsMade = false;
    const StepResult result = RunPlan("SetUp::CComponent::SWMSInstalling", SWMSInstallingPlan(facts, FindSwms(RunOf(*this))));
    m_bSwmsBackupsMade = result.Ok();
}

void CComponent::SWMSInstalled()
{
    const StepFacts facts = FactsOf(*this);
    SwmsFacts swms = FindSwms(RunOf(*this));
    swms.backupsMade = m_bSwmsBackupsMade;
    RunPlan("SetUp::CComponent::SWMSInstalled", SWMSInstalledPlan(facts, swms));
}

void CComponent::ThirdPluginServerUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::ThirdPluginServerUninstalling",
            ThirdPluginServerUninstallingPlan(facts, RunOf(*this).fullGuidPackage,
                                              StopScriptPresent(kComponentThirdPluginServer, facts)));
}

void CComponent::ExtendedDeviceAccessServerUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan(
        "SetUp::CComponent::ExtendedDeviceAccessServerUninstalling",
        ExtendedDeviceAccessServerUninstallingPlan(facts, StopScriptPresent(kComponentExtendedDeviceAccess, facts)));
}

void CComponent::SWMSUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CComponent::SWMSUninstalling",
            SWMSUninstallingPlan(facts, StopScriptPresent(kComponentSwms, facts)));
}

} // namespace SetUp
