// The SYS component's steps as plans (SysPlans.h).
#include "SysPlans.h"

#include "ComponentTable.h"
#include "base/Version.h"
#include "config/Codes.h"

namespace SetUp {

namespace {
const char* const kScripts = "META_INFO\\SYS\\runtime_script";

std::string DatabaseFolder(const StepFacts& facts)
{
    return facts.root + "\\VRX Servers\\PostgreSQL11.8";
}

// An upgrade keeps the internal certificate when the installed version is newer than 1.04.000 (the
// comparison's plain "newer" only, not a patch result) or the package is not the standard full one.
bool UpgradeKeepsInternalCertificate(const StepFacts& facts, const SysFacts& sys)
{
    return facts.upgrade && (!sys.fullGuidPackage ||
                             Base::CompareVersion(facts.installedVersion, "1.04.000", "") == Base::kVersionNewer);
}

void AddInternalCertificateBackup(Plan& plan, const StepFacts& facts)
{
    const ComponentRow& sys = Row(kComponentSys);
    const std::string certificates = std::string(kScripts) + "\\maintain\\DefaultCert\\";
    const std::string backup = InComponent(sys, facts, certificates + "Distributed-Server_bak");
    // Older layouts kept it outside runtime_script; the copy from the current place wins.
    plan.Copy(InComponent(sys, facts, "META_INFO\\SYS\\maintain\\DefaultCert\\Distributed-Server"), backup)
        .BestEffort();
    plan.Copy(InComponent(sys, facts, certificates + "Distributed-Server"), backup).Leaves(FilePresent(backup));
}

void AddStopAndEnd(Plan& plan, const ComponentRow& sys, const StepFacts& facts, const char* script)
{
    // The platform's own scripts; on a first installation there are none, and a script that hangs is
    // ended after its time. What counts is that no process of SYS is left.
    plan.RunBatch(SysScriptFolder(facts), script).Within(kSysStopTimeoutMs).BestEffort();
    AddEndProcesses(plan, sys, facts);
}
} // namespace

std::string SysScriptFolder(const StepFacts& facts)
{
    return InComponent(Row(kComponentSys), facts, kScripts);
}

Plan SYSInstallingPlan(const StepFacts& facts, const SysFacts& sys, const SysHooks& hooks)
{
    const ComponentRow& row = Row(kComponentSys);
    Plan plan;
    AddStopAndEnd(plan, row, facts, "stop.bat");
    AddStopAndEnd(plan, row, facts, "uninstaller.bat");
    if (facts.installType == kInstallTypeSharedStorageHotSpare && !facts.Fresh()) {
        // The share the installed platform used, before the unpacking replaces its cluster file.
        const std::string cluster = SysScriptFolder(facts) + "\\ClusterConfig.xml";
        const auto& read = hooks.readClusterSharePath;
        plan.Custom("read the cluster share path of " + cluster, [read, cluster] { return read && read(cluster); })
            .BestEffort();
    }
    if (facts.repair) {
        plan.Copy(InComponent(row, facts, "META_INFO\\SYS\\maintain\\DefaultCert\\Distributed-Server"),
                  InComponent(row, facts, std::string(kScripts) + "\\maintain\\DefaultCert\\Distributed-Server_bak"))
            .BestEffort();
        AddBackups(plan, row, facts);
    } else if (UpgradeKeepsInternalCertificate(facts, sys)) {
        AddInternalCertificateBackup(plan, facts);
    }
    return plan;
}

Plan SYSInstalledPlan(const StepFacts& facts, const SysFacts& sys, const SysHooks& hooks)
{
    const ComponentRow& row = Row(kComponentSys);
    const std::string scripts = SysScriptFolder(facts);
    const std::string database = DatabaseFolder(facts);
    Plan plan;
    AddCertificate(plan, row, facts, hooks.writeCertificateTool);

    // The platform's scripts register the service; that is what they are judged by.
    if (facts.repair) {
        plan.RunBatch(scripts, "repair.bat", "").Leaves(ServiceRegistered("SYS"));
    } else if (facts.upgrade) {
        plan.RunBatch(scripts, "update.bat", "").Leaves(ServiceRegistered("SYS"));
    } else {
        plan.RunBatchArgs(scripts, "installer.bat", "\"" + database + "\" " + std::to_string(facts.installType))
            .Leaves(ServiceRegistered("SYS"));
        const std::string views = "\"" + database + "\\\" \"" + sys.dataPath + "\"";
        plan.RunBatchArgs(database + "\\cms_init", "create_view.bat", views);
        plan.RunBatchArgs(database + "\\cms_init", "instance_md5.bat", views);
    }
    plan.RunBatch(scripts, "preinstall.bat");

    const std::string config = scripts + "\\maintain\\Config.xml";
    plan.SetXmlValue(config, "*/PostgreSQLPath/Value", database + "\\").BestEffort();
    AddMirrorManualStart(plan, row, facts);

    if (facts.repair) {
        AddRestores(plan, row, facts);
    } else {
        for (const auto& storage : {std::make_pair(sys.maintainStoragePresent, scripts + "\\maintain\\Storage.xml"),
                                    std::make_pair(sys.scriptStoragePresent, scripts + "\\Storage.xml")}) {
            if (!storage.first)
                continue;
            if (facts.productType == kProductOpenApi) {
                plan.SetXmlValue(storage.second, "*/PostgresSQL/DatabaseDataPath", sys.dataPath).BestEffort();
                plan.SetXmlValue(storage.second, "*/PostgresSQL/InstallPath", database).BestEffort();
            } else {
                plan.SetXmlValue(storage.second, "*/DatabaseData/Path", sys.dataPath).BestEffort();
            }
        }
    }

    if (facts.installType == kInstallTypeSharedStorageHotSpare) {
        const std::string cluster = scripts + "\\ClusterConfig.xml";
        plan.SetXmlValue(cluster, "*/Setup/ClusterEnable", "1").BestEffort();
        plan.SetXmlValue(cluster, "*/Setup/ClusterSharePath", sys.clusterSharePath).BestEffort();
    }
    if (facts.installType == kInstallTypeMirrorHotSpare)
        plan.SetXmlValue(config, "*/InstallType", "2").BestEffort();

    plan.Custom("write the package's Version.v into " + facts.tempFolder, hooks.writeVersionFile).BestEffort();
    plan.CopyTree(facts.tempFolder + "Version.v", scripts).BestEffort();
    return plan;
}

} // namespace SetUp
