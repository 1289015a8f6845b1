// The component classes: construction, the dispatch of installing, installed and uninstall to the
// steps of the component id, and the helpers of CComponent.
#include <windows.h>

#include <algorithm>

#include "Component.h"
#include "ComponentCommands.h"
#include "ProcessMgr.h"
#include "UserPrompt.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"

namespace SetUp {

// Only writes a log line and reports nothing back, so the calling step carries on as usual.
void LogStepNotAvailable(const char* step, int componentId)
{
    LOG("step %s of component %d is not available in this build: nothing was done", step, componentId);
}

// --- CComponent ------------------------------------------------------------------------------------

CComponent::CComponent(int componentId, const std::string& installRoot)
    : CComponentImp(componentId, installRoot),
      m_strResDir("res"),
      m_strPackageVersion(CConfigXmlHandler::GetInstance()->GetVersion()),
      m_bStreamSelected(CModeMgr::GetInstance()->IsStreamServerSelected()),
      m_bServerSelected(CModeMgr::GetInstance()->IsServerSelected())
{}

// Decides whether component 5 also gets its web client steps. Product type 3 rules them out, and
// so does a 3 in the list of parts: with another product type, parts {1, 2} or an empty list give
// true, while {1, 3} gives false.
bool CComponent::WantsWebClient()
{
    if (CConfigXmlHandler::GetInstance()->GetProductType() == 3)
        return false;
    const std::vector<int> parts = CInstallState::GetInstance()->GetParts();
    return std::find(parts.begin(), parts.end(), 3) == parts.end();
}

// Runs the steps due before a component's files are unpacked, chosen by m_nComponentId alone. An
// id without a case is logged and otherwise passed over, so a new component needs its case here as
// well as in installed() and uninstall().
void CComponent::installing()
{
    LOG("start installing component[%d]", m_nComponentId);
    switch (m_nComponentId) {
    case 2: VRXInstalling(); break;
    case 3: SYSInstalling(); break;
    case 4: ADSInstalling(); break;
    case 5:
        NginxInstalling();
        // installed() asks the same question again, so product type and parts must not change
        // between the two calls, or only half of the web client's steps would run.
        if (WantsWebClient())
            WebClientInstalling();
        WebSslInstalling();
        break;
    case 6: StreamingGateway_Installing(); break;
    case 7: SWMSInstalling(); break;
    case 8: KPSInstalling(); break;
    case 9: ThirdPluginServerInstalling(); break;
    case 10: QuavServerInstalling(); break;
    case 11: ExtendedDeviceAccessServerInstalling(); break;
    case 101: ClientInstalling(); break;
    case 102: VemraStreamMediaService_Installing(); break;
    case 103: WatchDogInstalling(); break;
    case 200: JreInstalling(); break;
    case 201: NodejsInstalling(); break;
    case 202: RedisInstalling(); break;
    case 203: MinioInstalling(); break;
    case 204: BrevantInstalling(); break;
    case 205: OpenDataServerInstalling(); break;
    case 300: SacInstalling(); break;
    case 301: MdbInstalling(); break;
    default: break; // 0, 1, 206, 207 and every other id have no step before unpacking
    }
}

// Counterpart of installing() for the time after unpacking. Ids 0 and 1 have a step only here, and
// component 5 keeps the same order: nginx, the optional web client, then web SSL.
void CComponent::installed()
{
    LOG("start installed component[%d]", m_nComponentId);
    switch (m_nComponentId) {
    case 0: DatabaseInstalled(); break;
    case 1: DBUpgradeInstalled(); break;
    case 2: VRXInstalled(); break;
    case 3: SYSInstalled(); break;
    case 4: ADSInstalled(); break;
    case 5:
        NginxInstalled();
        if (WantsWebClient())
            WebDownloadInstalled();
        WebSslInstalled();
        break;
    case 6: StreamingGateway_Installed(); break;
    case 7: SWMSInstalled(); break;
    case 8: KPSInstalled(); break;
    case 9: ThirdPluginServerInstalled(); break;
    case 10: QuavServerInstalled(); break;
    case 11: ExtendedDeviceAccessServerInstalled(); break;
    case 101: ClientInstalled(); break;
    case 102: VemraStreamMediaService_Installed(); break;
    case 103: WatchDogInstalled(); break;
    case 200: JreInstalled(); break;
    case 201: NodejsInstalled(); break;
    case 202: RedisInstalled(); break;
    case 203: MinioInstalled(); break;
    case 204: BrevantInstalled(); break;
    case 205: OpenDataServerInstalled(); break;
    case 300: SacInstalled(); break;
    case 301: MdbInstalled(); break;
    default: break; // 206, 207 and every other id have no step after unpacking
    }
}

// Runs the component's own uninstall steps first and then deletes its folder. A case that ends in
// break goes on to the deletion, while one that returns keeps the folder. Ids without a case, such
// as 1 or 206, skip the steps but still reach the deletion.
void CComponent::uninstall()
{
    LOG("uninstall component %d", m_nComponentId);
    switch (m_nComponentId) {
    case 0:
        DatabaseUninstalling();
        DatabaseUninstalled();
        break;
    case 2: VRXUninstalling(); break;
    case 3:
        SYSUninstalling();
        SYSUninstalled();
        break;
    case 4:
        ADSUninstalling();
        ADSUninstalled();
        break;
    case 5:
        NginxUninstalling();
        NginxUninstalled();
        break;
    case 6: StreamingGateway_Uninstalling(); break;
    case 7: SWMSUninstalling(); break;
    case 8: KPSUninstalling(); break;
    case 9: ThirdPluginServerUninstalling(); break;
    case 10:
        QuavServerUninstalling();
        QuavServerUninstalled();
        break;
    case 11: ExtendedDeviceAccessServerUninstalling(); break;
    case 101:
        ClientUninstalling();
        ClientUninstalled();
        break;
    case 102:
        VemraStreamMediaService_Uninstalling();
        SYSUninstalled();
        break;
    case 103:
        WatchDogUninstalling();
        WatchDogUninstalled();
        break;
    case 200: JreUninstalling(); break;
    case 201: NodejsUninstalling(); break;
    case 202: RedisUninstalling(); break;
    case 203: MinioUninstalling(); break;
    case 204: BrevantUninstalling(); break;
    case 205: OpenDataServerUninstalling(); break;
    case 207: WyfeVideoSDKUninstalling(); break;
    case 300:
        SacUninstalling();
        SacUninstalled();
        break;
    case 301: MdbUninstalling(); break;
    // These three ids share one uninstall step, yet each call deletes only the folder of its own
    // id.
    case 500:
    case 501:
    case 503: CalderinUninstalling(); break;
    case 502: return; // the Calderin data stay where they are
    default: break;
    }

    // An id without a name would make the folder the whole "VRX Servers" folder of the root.
    if (GetComponentName(m_nComponentId).empty()) {
        // The check matters for the other branches of GetSubDir too: with an empty name, id 101
        // would yield "..\", which leads out of the server folder, and id 200 would yield the
        // whole "OpenAPI" folder.
        LOG("component %d has no folder of its own: nothing deleted", m_nComponentId);
        return;
    }
    // The sub-folder is relative to the server folder. For id 200 the path is root, server folder,
    // "OpenAPI", name; for id 101 the ".." steps back out, so the client's folder lies beside the
    // server folder.
    const std::string folder = m_strInstallRoot + "\\" + GetServerDir(0) + "\\" + GetSubDir();
    // Nothing is returned, so success is judged by whether the folder still exists afterwards.
    // That also catches a command line that was refused and never run.
    WaitForDeleteDir(folder);
    if (Base::CFileUtils::IsFileExist(folder))
        LOG("delete dir '%s' failed.", folder.c_str());
}

// Gives the folder relative to the server folder, by id range: 101, 102 and 500 to 503 lie outside
// it, 200 to 207 under "OpenAPI", 300 and 301 under "StorageAccessComponent", and the rest
// directly inside. An empty name is not handled here, so a caller that deletes must check it
// first, as uninstall() does.
std::string CComponent::GetSubDir()
{
    const std::string name = GetComponentName(m_nComponentId);
    const int id = m_nComponentId;
    if (id == 101 || id == 102 || (id >= 500 && id <= 503))
        return "..\\" + name;
    if (id >= 200 && id <= 207)
        return "OpenAPI\\" + name;
    if (id == 300 || id == 301)
        return "StorageAccessComponent\\" + name;
    return name;
}

// Builds the command, runs it only if CheckLine accepts it, and waits without a time limit, so a
// deletion that hangs holds up the whole uninstall.
void CComponent::WaitForDeleteDir(const std::string& folder)
{
    const Base::CCmdLine line = commands::WaitForDeleteDir(folder);
    if (!commands::CheckLine(line))
        return;
    LOG("%s", line.Str().c_str());
    commands::RunWaited(line, INFINITE);
}

// Like WaitForDeleteDir, it checks the line and waits without limit, but it also logs how the
// child process ended. The caller gets no result, so a failed copy shows only in the log.
void CComponent::WaitForCmdCopyFile(const std::string& source, const std::string& target)
{
    const Base::CCmdLine line = commands::WaitForCmdCopyFile(source, target);
    if (!commands::CheckLine(line))
        return;
    // Logs just the inner command, whereas the full line is what gets run below.
    LOG("%s", commands::InnerCommand(line).c_str());
    const Base::ChildResult result = Base::RunHiddenCmd(line.Str(), INFINITE, true);
    LOG("ShellExecuteEx : [%d]", result.started ? 1 : 0);
    Base::LogChildOutcome(result, INFINITE);
}

// Gives no result back, so a step that needs the copied files at once should not rely on this
// call; WaitForCmdCopyFile is the one that waits.
void CComponent::XcopyDir(const std::string& source, const std::string& target)
{
    commands::RunDetached(commands::XcopyDir(source, target));
}

void CComponent::ExecInDir(const std::string& folder, const std::string& program)
{
    commands::RunDetached(commands::ExecInDir(folder, program));
}

// The termination is requested whether or not the first check finds the process; both checks serve
// only the log. A process that survives does not stop the caller, which gets no sign of it.
void CComponent::KillSYSProcess(const std::string& exeName)
{
    CProcessMgr* engine = CProcessMgr::GetInstance();
    if (engine->IsProcessRunning(exeName))
        LOG("%s is running!!", exeName.c_str());
    engine->TerminateProcessByName(exeName);
    if (engine->IsProcessRunning(exeName))
        LOG("%s is still running!!", exeName.c_str());
}

int CComponent::ShowTipDlg(const CString& message)
{
    // Shown by the run's answerer, or logged as "Slient install error: ..." in an unattended run.
    // No step reads the answer: a shown box counts as closed with its button.
    return TellUser(message) ? IDCANCEL : 1;
}

// --- CADSComponent -----------------------------------------------------------------------------------

CADSComponent::CADSComponent(int componentId, const std::string& installRoot) : CComponentImp(componentId, installRoot)
{}

// Handles a smaller set of ids than CComponent. Unlike there, id 0 has a step before unpacking
// here.
void CADSComponent::installing()
{
    LOG("start installing component[%d]", m_nComponentId);
    switch (m_nComponentId) {
    case 0: DatabaseInstalling(); break;
    case 4: ADSInstalling(); break;
    case 103: WatchDogInstalling(); break;
    default: break;
    }
}

// Id 1 appears only in this half: the database upgrade has no step before unpacking.
void CADSComponent::installed()
{
    LOG("start installed component[%d]", m_nComponentId);
    switch (m_nComponentId) {
    case 0: DatabaseInstalled(); break;
    case 1: DBUpgradeInstalled(); break;
    case 4: ADSInstalled(); break;
    case 103: WatchDogInstalled(); break;
    default: break;
    }
}

// --- CCalderinComponent ----------------------------------------------------------------------------

CCalderinComponent::CCalderinComponent(int componentId, const std::string& installRoot)
    : CComponentImp(componentId, installRoot), m_nInstallKind(CModeMgr::GetInstance()->IsNormalInstallType() ? 1 : 2)
{}

// Each id from 500 to 503 has one step here and a matching one in installed(). CComponent has no
// install cases for these ids, though its uninstall() does handle them.
void CCalderinComponent::installing()
{
    LOG("start installing component[%d]", m_nComponentId);
    switch (m_nComponentId) {
    case 500: CalderinCorePreInstall(); break;
    case 501: WebServicePreInstall(); break;
    case 502: CalderinDataPreInstall(); break;
    case 503: MongoDBPreInstall(); break;
    default: break;
    }
}

void CCalderinComponent::installed()
{
    LOG("start installed component[%d]", m_nComponentId);
    switch (m_nComponentId) {
    case 500: CalderinCoreInstall(); break;
    case 501: WebServiceInstall(); break;
    case 502: CalderinDataInstall(); break;
    case 503: MongoDBInstall(); break;
    default: break;
    }
}

} // namespace SetUp
