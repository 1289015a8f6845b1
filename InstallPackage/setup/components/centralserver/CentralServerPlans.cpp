// The legacy central server's steps as plans (CentralServerPlans.h).
#include "CentralServerPlans.h"

#include "components/ComponentTable.h"
#include "config/Codes.h"

namespace SetUp {

namespace {
const char* const kTimeService = "w32time";
const char* const kTimeConfigKey = "SYSTEM\\CurrentControlSet\\services\\W32Time\\Config";
const char* const kStorage = "maintain\\Storage.xml";
const char* const kNtpServerKey = "SYSTEM\\CurrentControlSet\\services\\W32Time\\TimeProviders\\NtpServer";

// The SDK's old TLS libraries went away with 1.02.000; an older installation still has them.
const VersionGate kOldSdkLibraries{"1.02.000", kInstalledIsOlder};
} // namespace

std::string SysMaintainFolder(const StepFacts& facts)
{
    return facts.root + "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain";
}

void AddCentralServerSysEdits(Plan& plan, const StepFacts& facts, bool centralStoragePresent,
                              const std::string& dataPath)
{
    const std::string config = SysMaintainFolder(facts) + "\\Config.xml";
    const std::string storage = SysMaintainFolder(facts) + "\\Storage.xml";
    plan.EditXml(configedit::PostgreSqlPathEditor(config, facts.root)).BestEffort();
    if (!facts.repair && centralStoragePresent)
        plan.EditXml(configedit::StorageEditor(storage, facts.productType, facts.root, dataPath)).BestEffort();
    if (facts.installType == kInstallTypeSharedStorageHotSpare)
        plan.EditXml(configedit::SetupValuesEditor(config, "0", "", "1")).BestEffort();
    if (facts.installType == kInstallTypeMirrorHotSpare)
        plan.EditXml(configedit::NodeTextEditor(config, "InstallType", "2")).BestEffort();
}

Plan VRXInstallingPlan(const StepFacts& facts, const CentralServerFacts& server)
{
    const ComponentRow& vrx = Row(kComponentSms);
    Plan plan;
    AddRemoveServices(plan, vrx, facts);
    AddEndProcesses(plan, vrx, facts);

    // The time service is configured while it is stopped; the installed step starts it again.
    plan.StopService(kTimeService).BestEffort();
    // A key that is not there (no time service) is skipped.
    plan.SetRegistryDword(RegistryRoot::kLocalMachine, kTimeConfigKey, "AnnounceFlags", 5).BestEffort();
    plan.SetRegistryDword(RegistryRoot::kLocalMachine, kNtpServerKey, "Enabled", 1).BestEffort();

    if (!server.present)
        return plan;
    // Storage.xml goes back on a repair only; an upgrade keeps the delivered one.
    AddBackups(plan, vrx, facts, facts.repair ? std::vector<std::string>() : std::vector<std::string>{kStorage});
    if (UpgradePasses(kOldSdkLibraries, facts)) {
        plan.Delete(InComponent(vrx, facts, "WyfeNetSDKCom\\libeay32.dll"));
        plan.Delete(InComponent(vrx, facts, "WyfeNetSDKCom\\ssleay32.dll"));
    }
    if (UpgradePasses(kEveryUpgrade, facts)) {
        plan.Delete(InComponent(vrx, facts, "D3DCompiler_43.dll"));
        plan.Delete(InComponent(vrx, facts, "d3dx9_43.dll"));
    }
    return plan;
}

Plan VRXInstalledPlan(const StepFacts& facts, const CentralServerFacts& server)
{
    const ComponentRow& vrx = Row(kComponentSms);
    Plan plan;
    if (server.present) {
        AddCertificate(plan, vrx, facts);
        AddInstallScript(plan, vrx, facts);
        AddMirrorManualStart(plan, vrx, facts);
    }

    if (facts.repair && server.present) {
        const std::string kept = InComponent(vrx, facts, kStorage);
        plan.Copy(InComponent(vrx, facts, BackupName(kStorage)), kept).Restores();
        plan.Delete(InComponent(vrx, facts, BackupName(kStorage))).BestEffort();
    }
    if (!server.sysInRun)
        AddCentralServerSysEdits(plan, facts, server.storagePresent, server.dataPath);

    if (!server.timeServiceRunning)
        plan.RunBatch(InProgramFolder(facts, "res"), "enable_ntp.bat").BestEffort();
    return plan;
}

Plan VRXUninstallingPlan(const StepFacts& facts)
{
    Plan plan;
    AddStandardRemoval(plan, Row(kComponentSms), facts, false); // the central server has no stop script
    return plan;
}

} // namespace SetUp
