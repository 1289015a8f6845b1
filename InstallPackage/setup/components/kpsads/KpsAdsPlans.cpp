// The KPS and ADS server steps as plans (KpsAdsPlans.h).
#include "KpsAdsPlans.h"

#include "components/ComponentTable.h"
#include "config/Codes.h"

namespace SetUp {

namespace {
// Each step removes the service, ends the programs and keeps what its row keeps.
Plan InstallingPlan(const ComponentRow& row, const StepFacts& facts)
{
    Plan plan;
    AddRemoveServices(plan, row, facts);
    AddEndProcesses(plan, row, facts);
    AddBackups(plan, row, facts);
    return plan;
}

void AddServiceRegistration(Plan& plan, const ComponentRow& row, const StepFacts& facts)
{
    AddInstallScript(plan, row, facts);
    AddMirrorManualStart(plan, row, facts);
}
} // namespace

Plan KPSInstallingPlan(const StepFacts& facts)
{
    return InstallingPlan(Row(kComponentKps), facts);
}

Plan KPSInstalledPlan(const StepFacts& facts)
{
    const ComponentRow& kps = Row(kComponentKps);
    Plan plan;
    AddCertificate(plan, kps, facts);
    AddRestores(plan, kps, facts);
    AddServiceRegistration(plan, kps, facts);
    return plan;
}

Plan ADSInstallingPlan(const StepFacts& facts)
{
    return InstallingPlan(Row(kComponentAds), facts);
}

Plan ADSInstalledPlan(const StepFacts& facts)
{
    const ComponentRow& ads = Row(kComponentAds);
    Plan plan;
    AddCertificate(plan, ads, facts);
    if (facts.upgrade) {
        // Taken over from the legacy central server, which an upgraded installation need not have.
        const std::string central = facts.root + "\\VRX Servers\\VRX\\";
        for (const char* item : {"DSetup", "A-Server"})
            plan.Copy(central + item, InComponent(ads, facts, item)).BestEffort();
    }
    AddServiceRegistration(plan, ads, facts);
    return plan;
}

Plan KPSUninstallingPlan(const StepFacts& facts, bool stopScriptPresent)
{
    Plan plan;
    AddStandardRemoval(plan, Row(kComponentKps), facts, stopScriptPresent);
    return plan;
}

Plan ADSUninstallingPlan(const StepFacts& facts)
{
    Plan plan;
    AddStandardRemoval(plan, Row(kComponentAds), facts, false); // ADS has no stop script
    return plan;
}

Plan ADSUninstalledPlan()
{
    Plan plan;
    plan.DeleteShortcut(TextShortcut(false, "uninstallzirkpro"));
    return plan.AllBestEffort();
}

} // namespace SetUp
