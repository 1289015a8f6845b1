// The legacy central server's steps as plans (CentralServerPlans.h).
#include "CentralServerPlans.h"

#include "ComponentTable.h"
#include "config/Codes.h"

namespace SetUp {

namespace {
const char* const kTimeService = "w32time";
// Both keys are relative to HKEY_LOCAL_MACHINE, which the setDword hook supplies.
const char* const kTimeConfigKey = "SYSTEM\\CurrentControlSet\\services\\W32Time\\Config";
const char* const kNtpServerKey = "SYSTEM\\CurrentControlSet\\services\\W32Time\\TimeProviders\\NtpServer";

// The SDK's old TLS libraries went away with 1.02.000; an older installation still has them.
const VersionGate kOldSdkLibraries{"1.02.000", kInstalledIsOlder};

// The action runs after this function has returned, so the lambda keeps its own copies of the hook
// and the strings. An empty hook makes the action report false instead of throwing, and best
// effort keeps that from failing the plan.
void AddDword(Plan& plan, const CentralServerHooks& hooks, const char* key, const char* value, unsigned long data)
{
    const auto& setDword = hooks.setDword;
    const std::string k = key;
    const std::string v = value;
    plan.Custom("set registry value HKLM\\" + k + "\\" + v + " to " + std::to_string(data) + " (DWORD)",
                [setDword, k, v, data] { return setDword && setDword(k, v, data); })
        .BestEffort();
}

// Returned without a closing backslash; a setting that needs one adds it itself.
std::string DatabaseFolder(const StepFacts& facts)
{
    return facts.root + "\\VRX Servers\\PostgreSQL11.8";
}
} // namespace

std::string SysMaintainFolder(const StepFacts& facts)
{
    return facts.root + "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain";
}

// Only builds the list of actions; nothing changes until it is run. Services and processes come
// first because Windows does not let a DLL be deleted while a running program has it loaded.
Plan VRXInstallingPlan(const StepFacts& facts, const CentralServerFacts& server, const CentralServerHooks& hooks)
{
    const ComponentRow& vrx = Row(kComponentSms);
    Plan plan;
    AddRemoveServices(plan, vrx);
    AddEndProcesses(plan, vrx, facts);

    // The time service is configured while it is stopped; the installed step starts it again.
    plan.StopService(kTimeService).BestEffort();
    AddDword(plan, hooks, kTimeConfigKey, "AnnounceFlags", 5);
    AddDword(plan, hooks, kNtpServerKey, "Enabled", 1);

    // The actions so far are wanted on every computer. Those below work on files of the legacy
    // server, so without one the plan ends here.
    if (!server.present)
        return plan;
    AddBackups(plan, vrx, facts);
    // Unlike the time service actions, these deletions are not marked best effort. The second
    // group further down does not depend on this version gate.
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

// Independent facts choose the parts: the server's presence for its own files, repair or
// storagePresent for the storage settings, the install type for the hot-spare settings, and the
// state of the time service for the last action.
Plan VRXInstalledPlan(const StepFacts& facts, const CentralServerFacts& server, const CentralServerHooks& hooks)
{
    const ComponentRow& vrx = Row(kComponentSms);
    Plan plan;
    if (server.present) {
        AddCertificate(plan, vrx, facts, hooks.writeCertificateTool);
        AddInstallScript(plan, vrx, facts);
        AddMirrorManualStart(plan, vrx, facts);
    }

    // SYS's own settings: unpacked by SYS's step on another worker, so they are written where they are
    // found and a missing file does not fail the central server.
    const std::string config = SysMaintainFolder(facts) + "\\Config.xml";
    // This is the file in SYS's folder, not the component's own maintain\Storage.xml that a repair
    // restores below.
    const std::string storage = SysMaintainFolder(facts) + "\\Storage.xml";
    // The closing backslash is part of this value: root D:\App gives D:\App\VRX
    // Servers\PostgreSQL11.8\, while InstallPath below is written without it.
    plan.SetXmlValue(config, "*/PostgreSQLPath/Value", DatabaseFolder(facts) + "\\").BestEffort();

    // A repair leaves SYS's data path as it is and puts the component's own file back from its
    // backup. The copy has to come before the deletion, which removes its source; a backup that
    // cannot be deleted does no harm to the result.
    if (facts.repair) {
        if (server.present) {
            const std::string kept = InComponent(vrx, facts, "maintain\\Storage.xml");
            plan.Copy(InComponent(vrx, facts, BackupName("maintain\\Storage.xml")), kept);
            plan.Delete(InComponent(vrx, facts, BackupName("maintain\\Storage.xml"))).BestEffort();
        }
    } else if (server.storagePresent) {
        // The file layout differs by product: this one takes the data path and the install path
        // under PostgresSQL, the others take only the data path under DatabaseData.
        if (facts.productType == kProductOpenApi) {
            plan.SetXmlValue(storage, "*/PostgresSQL/DatabaseDataPath", server.dataPath).BestEffort();
            plan.SetXmlValue(storage, "*/PostgresSQL/InstallPath", DatabaseFolder(facts)).BestEffort();
        } else {
            plan.SetXmlValue(storage, "*/DatabaseData/Path", server.dataPath).BestEffort();
        }
    }

    if (facts.installType == kInstallTypeSharedStorageHotSpare) {
        // Each setting only where the file has it.
        plan.SetXmlValue(config, "*/Setup/IsSysPath", "0").BestEffort();
        plan.SetXmlValue(config, "*/Setup/StorePath", "").BestEffort();
        plan.SetXmlValue(config, "*/Setup/InstallType", "1").BestEffort();
    }
    if (facts.installType == kInstallTypeMirrorHotSpare)
        plan.SetXmlValue(config, "*/InstallType", "2").BestEffort();

    // The installing step stopped the service, so it normally has to be started here. If it was
    // already running when this step began, the batch file is left out.
    if (!server.timeServiceRunning)
        plan.RunBatch(InProgramFolder(facts, "res"), "enable_ntp.bat").BestEffort();
    return plan;
}

} // namespace SetUp
