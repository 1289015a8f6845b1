// The SYS component's steps as plans (SysPlans.h).
#include "SysPlans.h"

#include "components/centralserver/CentralServerPlans.h"
#include "components/ComponentTable.h"
#include "base/Log.h"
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
    const std::string certificate = InComponent(sys, facts, certificates + "Distributed-Server");
    const std::string backup = InComponent(sys, facts, certificates + "Distributed-Server_bak");
    // Older layouts kept it outside runtime_script; the copy from the current place wins. One of the
    // two must have made this run's backup: an earlier run's may not pass for it, but while the
    // certificate is missing it may be all that is left of it, and stays. Either copy saved the
    // certificate, which a unit that stops before its new one is in place puts back.
    plan.Delete(backup).OnlyIf(FilePresent(certificate));
    plan.Copy(InComponent(sys, facts, "META_INFO\\SYS\\maintain\\DefaultCert\\Distributed-Server"), backup)
        .BestEffort()
        .Saves(certificate);
    plan.Copy(certificate, backup).BestEffort().Saves();
    plan.Check(FilePresent(backup));
}

void AddStopAndEnd(Plan& plan, const ComponentRow& sys, const StepFacts& facts, const char* script)
{
    // The platform's own scripts; on a first installation there are none, and a script that hangs is
    // ended after its time. What counts is that no process of SYS is left. They stop and delete the
    // service by its name: not while another program's service holds it.
    plan.RunBatch(SysScriptFolder(facts), script)
        .Within(kSysStopTimeoutMs)
        .OnlyIf(ServiceNotForeign(sys.services.front(), facts.root))
        .BestEffort();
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
        // The older layout's certificate, saved as the current one's backup (which AddBackups then
        // replaces when the current one is there): the restore puts it in the current place.
        const std::string certificate = std::string(kScripts) + "\\maintain\\DefaultCert\\Distributed-Server";
        plan.Copy(InComponent(row, facts, "META_INFO\\SYS\\maintain\\DefaultCert\\Distributed-Server"),
                  InComponent(row, facts, certificate + "_bak"))
            .BestEffort()
            .Saves(InComponent(row, facts, certificate));
        AddBackups(plan, row, facts);
    } else if (UpgradeKeepsInternalCertificate(facts, sys)) {
        AddInternalCertificateBackup(plan, facts);
    }
    return plan;
}

Plan SYSInstalledPlan(const StepFacts& facts, const SysFacts& sys)
{
    const ComponentRow& row = Row(kComponentSys);
    const std::string scripts = SysScriptFolder(facts);
    const std::string database = DatabaseFolder(facts);
    Plan plan;
    AddCertificate(plan, row, facts);

    // The platform's scripts register the service; that is what they are judged by.
    if (facts.repair) {
        plan.LogLine("repair.bat script start");
        plan.RunBatch(scripts, "repair.bat", "").Leaves(ServiceRegisteredIn("SYS", facts.root)).Timed("repair.bat run time: %d");
    } else if (facts.upgrade) {
        plan.LogLine("update.bat script start");
        plan.RunBatch(scripts, "update.bat", "").Leaves(ServiceRegisteredIn("SYS", facts.root)).Timed("update.bat run time: %d");
    } else {
        plan.LogLine("installer.bat script start");
        plan.RunBatchArgs(scripts, "installer.bat", "\"" + database + "\" " + std::to_string(facts.installType))
            .Leaves(ServiceRegisteredIn("SYS", facts.root));
        const std::string views = "\"" + database + "\\\" \"" + sys.dataPath + "\"";
        plan.RunBatchArgs(database + "\\cms_init", "create_view.bat", views).Timed("create_view.bat run time: %d");
        plan.RunBatchArgs(database + "\\cms_init", "instance_md5.bat", views).Timed("instance_md5.bat run time: %d");
    }
    plan.RunBatch(scripts, "preinstall.bat");

    const std::string config = scripts + "\\maintain\\Config.xml";
    plan.EditXml(configedit::PostgreSqlPathEditor(config, facts.root)).BestEffort();
    AddMirrorManualStart(plan, row, facts);

    if (facts.repair) {
        AddRestores(plan, row, facts);
    } else {
        for (const auto& storage : {std::make_pair(sys.maintainStoragePresent, scripts + "\\maintain\\Storage.xml"),
                                    std::make_pair(sys.scriptStoragePresent, scripts + "\\Storage.xml")}) {
            if (storage.first)
                plan.EditXml(configedit::StorageEditor(storage.second, facts.productType, facts.root, sys.dataPath))
                    .BestEffort();
        }
    }

    if (facts.installType == kInstallTypeSharedStorageHotSpare)
        plan.EditXml(configedit::ClusterConfigEditor(scripts + "\\ClusterConfig.xml", sys.clusterSharePath)).BestEffort();
    if (facts.installType == kInstallTypeMirrorHotSpare)
        plan.EditXml(configedit::NodeTextEditor(config, "InstallType", "2")).BestEffort();

    // The central server of this run edits SYS's files through its own steps' edits, here where the
    // files are this run's (after the unpacking) and no other thread writes them. Some repeat SYS's
    // own edits with the same values; the shared-storage hot spare's Setup values are the central
    // server's alone.
    if (sys.centralServerInRun)
        AddCentralServerSysEdits(plan, facts, sys.centralStoragePresent, sys.centralDataPath);

    plan.WriteResource(kSysVersionFileResource, "XML", facts.tempFolder + "Version.v").BestEffort();
    plan.CopyTree(facts.tempFolder + "Version.v", scripts).BestEffort();
    return plan;
}

Plan SYSUninstallingPlan(const StepFacts& facts, bool servicePresent)
{
    const ComponentRow& row = Row(kComponentSys);
    const std::string scripts = SysScriptFolder(facts);
    // Both scripts stop and delete the service by its name: not while another program's service holds it.
    const std::string& service = row.services.front();
    Plan plan;
    plan.RunBatch(scripts, "stop.bat").Within(kSysStopTimeoutMs).OnlyIf(ServiceNotForeign(service, facts.root));
    AddEndProcesses(plan, row, facts);
    plan.RunBatch(scripts, "uninstaller.bat")
        .Within(kSysStopTimeoutMs)
        .OnlyIf(ServiceNotForeign(service, facts.root));
    if (servicePresent)
        AddRemoveServices(plan, row, facts);
    // The uninstaller may have started programs of its own, or a monitor may have restarted one.
    AddEndProcesses(plan, row, facts);
    return plan.AllBestEffort();
}

bool RemovesPlatformRecords(int operateType)
{
    return operateType != kOperateModify;
}

Plan SYSUninstalledPlan(int operateType)
{
    Plan plan;
    if (!RemovesPlatformRecords(operateType)) {
        plan.LogLine("the product stays installed with its other parts: its uninstall entry and public data folder "
                     "are kept");
        return plan.AllBestEffort();
    }
    plan.LogLine("the product's uninstall entry and public data folder go at the end of its removal");
    return plan.AllBestEffort();
}

} // namespace SetUp
