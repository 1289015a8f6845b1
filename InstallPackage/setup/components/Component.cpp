// The component classes: construction, the dispatch of installing, installed and uninstall to the
// steps of the component id, and the helpers of CComponent.
#include <windows.h>

#include <algorithm>

#include "Component.h"
#include "plan/ComponentCommands.h"
#include "run/InstallFolders.h"
#include "run/UserPrompt.h"
#include "ComponentTable.h"
#include "components/database/DatabasePlans.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/Codes.h"

namespace SetUp {

// --- CComponent ------------------------------------------------------------------------------------

CComponent::CComponent(int componentId, const std::string& installRoot, std::shared_ptr<const Run> run)
    : CComponentImp(componentId, installRoot, std::move(run)),
      m_strResDir("res"),
      m_strPackageVersion(GetRun().packageVersion),
      m_bStreamSelected(GetRun().streamSelected),
      m_bServerSelected(GetRun().serverSelected)
{}

bool CComponent::WantsWebClient() const
{
    const Run& run = GetRun();
    if (run.step.productType == kProductOpenApi)
        return false;
    return std::find(run.parts.begin(), run.parts.end(), kPartStreamMediaServer) == run.parts.end();
}

void CComponent::installing()
{
    LOG("start installing component[%d]", m_nComponentId);
    switch (m_nComponentId) {
    case kComponentSms: VRXInstalling(); break;
    case kComponentSys: SYSInstalling(); break;
    case kComponentAds: ADSInstalling(); break;
    case kComponentWebService:
        NginxInstalling();
        if (WantsWebClient())
            WebClientInstalling();
        WebSslInstalling();
        break;
    case kComponentStreamingGateway: StreamingGateway_Installing(); break;
    case kComponentSwms: SWMSInstalling(); break;
    case kComponentKps: KPSInstalling(); break;
    case kComponentThirdPluginServer: ThirdPluginServerInstalling(); break;
    case kComponentQuavServer: QuavServerInstalling(); break;
    case kComponentExtendedDeviceAccess: ExtendedDeviceAccessServerInstalling(); break;
    case kComponentClient: ClientInstalling(); break;
    case kComponentStreamMediaServer: VemraStreamMediaService_Installing(); break;
    case kComponentAgent: WatchDogInstalling(); break;
    case kComponentJre: JreInstalling(); break;
    case kComponentNodejs: NodejsInstalling(); break;
    case kComponentRedis: RedisInstalling(); break;
    case kComponentMinio: MinioInstalling(); break;
    case kComponentBrevant: BrevantInstalling(); break;
    case kComponentOpenDataServer: OpenDataServerInstalling(); break;
    case kComponentSac: SacInstalling(); break;
    case kComponentMdb: MdbInstalling(); break;
    default: break; // 0, 1, 206, 207 and every other id have no step before unpacking
    }
}

void CComponent::installed()
{
    LOG("start installed component[%d]", m_nComponentId);
    switch (m_nComponentId) {
    case kComponentDatabase: DatabaseInstalled(); break;
    case kComponentDbUpgradeTool: DBUpgradeInstalled(); break;
    case kComponentSms: VRXInstalled(); break;
    case kComponentSys: SYSInstalled(); break;
    case kComponentAds: ADSInstalled(); break;
    case kComponentWebService:
        NginxInstalled();
        if (WantsWebClient())
            WebDownloadInstalled();
        WebSslInstalled();
        break;
    case kComponentStreamingGateway: StreamingGateway_Installed(); break;
    case kComponentSwms: SWMSInstalled(); break;
    case kComponentKps: KPSInstalled(); break;
    case kComponentThirdPluginServer: ThirdPluginServerInstalled(); break;
    case kComponentQuavServer: QuavServerInstalled(); break;
    case kComponentExtendedDeviceAccess: ExtendedDeviceAccessServerInstalled(); break;
    case kComponentClient: ClientInstalled(); break;
    case kComponentStreamMediaServer: VemraStreamMediaService_Installed(); break;
    case kComponentAgent: WatchDogInstalled(); break;
    case kComponentJre: JreInstalled(); break;
    case kComponentNodejs: NodejsInstalled(); break;
    case kComponentRedis: RedisInstalled(); break;
    case kComponentMinio: MinioInstalled(); break;
    case kComponentBrevant: BrevantInstalled(); break;
    case kComponentOpenDataServer: OpenDataServerInstalled(); break;
    case kComponentSac: SacInstalled(); break;
    case kComponentMdb: MdbInstalled(); break;
    default: break; // 206, 207 and every other id have no step after unpacking
    }
}

RemovalReport CComponent::uninstall()
{
    LOG("uninstall component %d", m_nComponentId);
    m_endedAtBound.clear();
    switch (m_nComponentId) {
    case kComponentDatabase:
        DatabaseUninstalling();
        DatabaseUninstalled();
        break;
    case kComponentSms: VRXUninstalling(); break;
    case kComponentSys:
        SYSUninstalling();
        SYSUninstalled();
        break;
    case kComponentAds:
        ADSUninstalling();
        ADSUninstalled();
        break;
    case kComponentWebService:
        NginxUninstalling();
        NginxUninstalled();
        break;
    case kComponentStreamingGateway: StreamingGateway_Uninstalling(); break;
    case kComponentSwms: SWMSUninstalling(); break;
    case kComponentKps: KPSUninstalling(); break;
    case kComponentThirdPluginServer: ThirdPluginServerUninstalling(); break;
    case kComponentQuavServer:
        QuavServerUninstalling();
        QuavServerUninstalled();
        break;
    case kComponentExtendedDeviceAccess: ExtendedDeviceAccessServerUninstalling(); break;
    case kComponentClient:
        ClientUninstalling();
        ClientUninstalled();
        break;
    case kComponentStreamMediaServer:
        VemraStreamMediaService_Uninstalling();
        SYSUninstalled();
        break;
    case kComponentAgent:
        WatchDogUninstalling();
        WatchDogUninstalled();
        break;
    case kComponentJre: JreUninstalling(); break;
    case kComponentNodejs: NodejsUninstalling(); break;
    case kComponentRedis: RedisUninstalling(); break;
    case kComponentMinio: MinioUninstalling(); break;
    case kComponentBrevant: BrevantUninstalling(); break;
    case kComponentOpenDataServer: OpenDataServerUninstalling(); break;
    case kComponentWyfeVideoSdk: WyfeVideoSDKUninstalling(); break;
    case kComponentSac:
        SacUninstalling();
        SacUninstalled();
        break;
    case kComponentMdb: MdbUninstalling(); break;
    case kComponentCalderinCore:
    case kComponentCalderinWebService:
    case kComponentMongoDb: CalderinUninstalling(); break;
    case kComponentCalderinData: return RemovalReport(); // the Calderin data stay where they are
    default: break;
    }

    // What the steps could not take: a script ended at its bound, a service of this installation that is
    // still registered (one of another program's, outside the root, was never ours to remove).
    RemovalReport report;
    for (const std::string& action : m_endedAtBound)
        report.stayed.push_back(action + " did not end within its time and was ended");
    const Run& run = GetRun();
    for (const std::string& service : RowServices(Row(m_nComponentId), run.brandType))
        if (run.services->OwnRegistered(service, m_strInstallRoot))
            report.stayed.push_back("the service " + service + " is still registered");
    for (const std::string& what : report.stayed)
        LOG("component %d: %s", m_nComponentId, what.c_str());

    const std::string folder = RemovalFolder();
    if (folder.empty()) {
        LOG("component %d has no folder of its own: nothing deleted", m_nComponentId);
        return report;
    }
    // A database data path chosen inside the database's folder: data still there after the removal
    // steps (kept by the user's choice, or not this product's to delete) never go with the folder; nor
    // does a point-in-time archive inside it that the user keeps with the data. The clean-up after the
    // removal moves what is kept out of the install folder before that folder goes.
    if (m_nComponentId == kComponentDatabase) {
        std::vector<std::string> kept = {GetRun().records->DataPath()};
        if (GetRun().keepDatabaseData) {
            std::vector<std::string> lines;
            const std::string record = DbArchiveRecordFile(GetRun().step);
            if (Base::CFileUtils::IsFileExist(record))
                Base::CFileUtils::ReadTextFile(lines, record);
            kept.push_back(ArchiveFolderOf(lines));
        }
        for (const std::string& path : kept) {
            if (!path.empty() && FoldersOverlap(path, folder) && Base::CFileUtils::IsFileExist(path)) {
                LOG("the database data %s are still in %s: the folder stays", path.c_str(), folder.c_str());
                return report;
            }
        }
    }
    WaitForDeleteDir(folder);
    if (Base::CFileUtils::IsFileExist(folder)) {
        LOG("delete dir '%s' failed.", folder.c_str());
        // What is left is held by a program that still runs: Windows deletes it when it next starts. Only
        // entries Windows was told of go then; one it was not told of stays as any other leftover does.
        int notTold = 0;
        const int told = Base::CFileUtils::DeleteAtRestart(folder, &notTold);
        const std::string what =
            notTold == 0 ? "files in use in " + folder + " (" + std::to_string(told) +
                               " entries left to be deleted at the next restart)"
                         : "files in " + folder + " (" + std::to_string(notTold) +
                               " entries could not be left to be deleted at the next restart)";
        LOG("component %d: %s", m_nComponentId, what.c_str());
        report.onlyFilesInUse = report.stayed.empty() && notTold == 0;
        report.stayed.push_back(what);
    }
    return report;
}

std::string ComponentSubDir(int componentId)
{
    const std::string name = GetComponentName(componentId);
    const int id = componentId;
    if (id == kComponentClient || id == kComponentStreamMediaServer ||
        (id >= kComponentCalderinCore && id <= kComponentMongoDb))
        return "..\\" + name;
    if (IsOpenApiComponent(id))
        return "OpenAPI\\" + name;
    if (id == kComponentSac || id == kComponentMdb)
        return "StorageAccessComponent\\" + name;
    // The central server's component name is "SMS", yet its service program, install script and
    // certificates lie in "VRX" (its row's folder): the folder it has is the one its removal takes.
    if (id == kComponentSms)
        return "VRX";
    return name;
}

std::string ComponentRemovalFolder(int componentId, const std::string& installRoot)
{
    // An id without a name would make the folder the whole "VRX Servers" folder of the root.
    if (GetComponentName(componentId).empty())
        return std::string();
    // The client, the stream media server and the Calderin components lie beside "VRX Servers"
    // ("..\\<name>" below it): their folder is named without "..", which a folder removal refuses.
    const std::string sub = ComponentSubDir(componentId);
    return sub.compare(0, 3, "..\\") == 0 ? installRoot + "\\" + sub.substr(3)
                                          : installRoot + "\\" + GetServerDir(0) + "\\" + sub;
}

std::string CComponent::RemovalFolder()
{
    return ComponentRemovalFolder(m_nComponentId, m_strInstallRoot);
}

std::string CComponent::GetSubDir()
{
    return ComponentSubDir(m_nComponentId);
}

void CComponent::WaitForDeleteDir(const std::string& folder)
{
    RunOne("WaitForDeleteDir", Plan().RemoveFolder(folder));
}

void CComponent::WaitForCmdCopyFile(const std::string& source, const std::string& target)
{
    RunOne("WaitForCmdCopyFile", Plan().Command(commands::WaitForCmdCopyFile(source, target)));
}

bool CComponent::XcopyDir(const std::string& source, const std::string& target)
{
    return RunOne("XcopyDir", Plan().CopyTree(source, target));
}

bool CComponent::ExecInDir(const std::string& folder, const std::string& program)
{
    return RunOne("ExecInDir", Plan().RunBatch(folder, program));
}

void CComponent::KillSYSProcess(const std::string& exeName)
{
    // The name's programs inside the component's own folder only: SYS's and QuavServer's lists hold
    // "CrashServerDamon.exe", which lies in every server's folder and belongs to each server alone.
    // A component without a folder of its own has the install root.
    const ComponentRow& row = Row(GetComponentId());
    const std::string folder = row.folder.empty() ? GetInstallRoot() : GetInstallRoot() + "\\" + row.folder;
    const RunServices& programs = *GetRun().services;
    if (programs.ProgramRunning(exeName, folder))
        LOG("%s is running!!", exeName.c_str());
    programs.EndPrograms(exeName, folder);
    if (programs.ProgramRunning(exeName, folder))
        LOG("%s is still running!!", exeName.c_str());
}

int CComponent::ShowTipDlg(const CString& message)
{
    // Shown by the run's answerer, or logged as "Slient install error: ..." in an unattended run.
    // No step reads the answer: a shown box counts as closed with its button.
    return TellUser(message) ? IDCANCEL : 1;
}

// --- CADSComponent -----------------------------------------------------------------------------------

CADSComponent::CADSComponent(int componentId, const std::string& installRoot, std::shared_ptr<const Run> run)
    : CComponentImp(componentId, installRoot, std::move(run))
{}

void CADSComponent::installing()
{
    LOG("start installing component[%d]", m_nComponentId);
    switch (m_nComponentId) {
    case kComponentDatabase: DatabaseInstalling(); break;
    case kComponentAds: ADSInstalling(); break;
    case kComponentAgent: WatchDogInstalling(); break;
    default: break;
    }
}

void CADSComponent::installed()
{
    LOG("start installed component[%d]", m_nComponentId);
    switch (m_nComponentId) {
    case kComponentDatabase: DatabaseInstalled(); break;
    case kComponentDbUpgradeTool: DBUpgradeInstalled(); break;
    case kComponentAds: ADSInstalled(); break;
    case kComponentAgent: WatchDogInstalled(); break;
    default: break;
    }
}

// --- CCalderinComponent ----------------------------------------------------------------------------

CCalderinComponent::CCalderinComponent(int componentId, const std::string& installRoot, std::shared_ptr<const Run> run)
    : CComponentImp(componentId, installRoot, std::move(run))
{}

void CCalderinComponent::installing()
{
    LOG("start installing component[%d]", m_nComponentId);
    switch (m_nComponentId) {
    case kComponentCalderinCore: CalderinCorePreInstall(); break;
    case kComponentCalderinWebService: WebServicePreInstall(); break;
    case kComponentCalderinData: CalderinDataPreInstall(); break;
    case kComponentMongoDb: MongoDBPreInstall(); break;
    default: break;
    }
}

void CCalderinComponent::installed()
{
    LOG("start installed component[%d]", m_nComponentId);
    switch (m_nComponentId) {
    case kComponentCalderinCore: CalderinCoreInstall(); break;
    case kComponentCalderinWebService: WebServiceInstall(); break;
    case kComponentCalderinData: CalderinDataInstall(); break;
    case kComponentMongoDb: MongoDBInstall(); break;
    default: break;
    }
}

} // namespace SetUp
