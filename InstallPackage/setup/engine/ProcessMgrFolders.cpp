// The engine's answers about the installed platform's folders: the database data folder, the
// install type, the agent's node type, and the removal of the data, share and install folders and
// of single shortcuts. The decisions are InstallFolders'; here the registry, the services and the
// files are asked, and no folder that holds the system or the users' data is ever deleted.
#include <windows.h>

#include <chrono>
#include <thread>

#include "run/InstallFolders.h"
#include "ProcessMgr.h"
#include "base/FileUtils.h"
#include "components/adspackage/AdsPackagePlans.h"
#include "components/ComponentSteps.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/MenuAndDesk.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"

namespace SetUp {

namespace {

// Deletes a folder unless it is one that must never be deleted; false when refused or failed.
bool DeleteFolderIfSafe(const std::string& folder, bool toRecycleBin)
{
    if (IsProtectedFolder(folder, ProtectedSystemFolders())) {
        LOG("refuse to delete folder [%s]", folder.c_str());
        return false;
    }
    return Base::CFileUtils::delFolder(CString(Base::StringToWString(folder)), toRecycleBin);
}

bool IsOwnFullGuidPackage()
{
    return CModeMgr::GetInstance()->IsFullGuidPackage();
}

} // namespace

// --- the database data folder ----------------------------------------------------------------------

std::string CProcessMgr::GetDataPath()
{
    if (!m_strDataPath.empty())
        return m_strDataPath;
    const std::string root = GetInstallPath();
    DataPathFacts facts;
    facts.productType = CConfigXmlHandler::GetInstance()->GetProductType();
    facts.fullGuidPackage = IsOwnFullGuidPackage();
    facts.installedVersion = CModeMgr::GetInstance()->GetInstalledVersion();
    // Only the full package asks whether the platform's service is there (a fresh installation).
    if (facts.productType == kProductFull)
        facts.sysServiceExists = Base::CServerManager::GetInstance()->isServiceExist("SYS");
    const DataPathSource source = ChooseDataPathSource(root, facts);

    std::string path = source.path;
    if (path.empty() && !source.settingsFile.empty())
        path = ReadXmlPath(source.settingsFile, "DatabaseData");
    if (path.empty()) {
        CRegeditInfo registry;
        path = registry.GetDataInstallString(facts.productType);
    }
    m_strDataPath = path;
    return m_strDataPath;
}

void CProcessMgr::SetDataPath(std::string path)
{
    m_strDataPath = std::move(path);
}

// --- the install type -----------------------------------------------------------------------------------

int CProcessMgr::GetInstallType()
{
    CRegeditInfo registry;
    if (registry.GetInstallMode() == kInstallTypeSharedStorageHotSpare)
        return kInstallTypeSharedStorageHotSpare;
    const std::string root = GetInstallPath();
    InstallTypeFacts facts;
    facts.productType = CConfigXmlHandler::GetInstance()->GetProductType();
    facts.fullGuidPackage = IsOwnFullGuidPackage();
    facts.installedVersion = CModeMgr::GetInstance()->GetInstalledVersion();
    if (facts.productType == kProductSac)
        facts.productPublicDir = Base::CFileUtils::GetProductPublicDir(facts.productType);
    const InstallTypeSource source = ChooseInstallTypeSource(root, facts);
    if (!source.oldVersionFile.empty())
        return GetInstallTypeOfOldVersion();
    if (source.file.empty())
        return kInstallTypeNormal;
    // Only read: a damaged file stays as it is for whoever repairs it.
    return InstallTypeFromText(ReadXmlElementText(source.file, {source.element}));
}

int CProcessMgr::GetInstallTypeOfOldVersion()
{
    const std::string file = ServersFolder(GetInstallPath()) + "\\VRX\\maintain\\Setup.xml";
    return InstallTypeFromOldVersionText(ReadXmlElementText(file, {"LicenseStorePath", "IsSysPath"}));
}

// --- readers ---------------------------------------------------------------------------------------------

std::string CProcessMgr::ReadXmlPath(const std::string& xmlFile, const std::string& name)
{
    if (xmlFile.empty() || name.empty())
        return std::string();
    return ReadXmlElementText(xmlFile, {name, "Path"});
}

void CProcessMgr::ReadAgentNodeType(std::string* adsNodeType, std::string* serverType)
{
    // The ADS package's agent lies in the nested layout its own steps install (AdsPackagePlans.h).
    const std::string file =
        CConfigXmlHandler::GetInstance()->GetProductType() == kProductAds
            ? AdsAgentDetailFile(RunForComponent(GetInstallPath())->step)
            : AgentDetailFile(GetInstallPath(), IsOwnFullGuidPackage(), CModeMgr::GetInstance()->GetInstalledVersion());
    if (adsNodeType)
        *adsNodeType = ReadXmlElementText(file, {"ADSNodeType"});
    if (serverType)
        *serverType = ReadXmlElementText(file, {"ServerType"});
}

// --- removal ----------------------------------------------------------------------------------------------

void CProcessMgr::delDBPath()
{
    const int productType = CConfigXmlHandler::GetInstance()->GetProductType();
    CModeMgr* mode = CModeMgr::GetInstance();
    if (!OwnsDatabaseData(productType, mode->IsFullInstalled(), mode->IsSharedStorageHotSpare()))
        return;

    const std::string root = GetInstallPath();
    if (m_bKeepDbData) {
        // Kept data below the install root are parked beside it, out of the folder about to go. The
        // move counts only when the data have left the root: delInstallPath keeps the folder otherwise.
        if (IsPathInside(m_strDataPath, root)) {
            const bool moved = Base::CFileUtils::CmdMoveDir(m_strDataPath, ParentFolder(root));
            m_bDbDataMoved = moved && !Base::CFileUtils::IsFileExist(m_strDataPath);
            if (!m_bDbDataMoved)
                LOG("the database data to keep were not moved out of %s (the move failed, or still runs): "
                    "nothing of %s is removed", root.c_str(), m_strDataPath.c_str());
        }
        return;
    }

    LOG("del pgdata path is %s", m_strDataPath.c_str());
    DeleteFolderIfSafe(m_strDataPath, true);
    if (!mode->IsSharedStorageHotSpare() || (productType != kProductFull && productType != kProductSac))
        return;
    const std::string share = SharedStorageFolderToDelete(
        productType, CInstallState::GetInstance()->GetClusterSharePath(), mode->IsFullInstalled());
    LOG("del share path is %s", share.c_str());
    DeleteFolderIfSafe(share, true);
}

void CProcessMgr::delInstallPath()
{
    const std::string root = GetInstallPath();
    const CString folder = GetInstallDir(CString(Base::StringToWString(root)));
    const std::string narrowFolder = Base::CStringToString(folder);
    if (IsProtectedFolder(narrowFolder, ProtectedSystemFolders())) {
        LOG("refuse to delete folder [%s]", narrowFolder.c_str());
        return;
    }
    // Database data the user chose to keep that are still inside (their move failed or never ran)
    // would go with the folder.
    if (m_bKeepDbData && IsPathInside(m_strDataPath, narrowFolder) && Base::CFileUtils::IsFileExist(m_strDataPath)) {
        LOG("the database data to keep are still in %s: the install folder %s stays", m_strDataPath.c_str(),
            narrowFolder.c_str());
        return;
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Base::CFileUtils::delFolder(folder, true);
        if (Base::CFileUtils::isFolderEmpty(folder)) {
            LOG("delete install path finised.");
            break;
        }
    }
    const CString wideRoot(Base::StringToWString(root));
    if (Base::CFileUtils::IsFileExist(root) && Base::CFileUtils::isFolderEmpty(wideRoot))
        DeleteFolderIfSafe(root, false);
}

// --- shortcuts -------------------------------------------------------------------------------------------

void CProcessMgr::DelStartMenuShortcut(std::wstring name, bool unused, std::string folderName)
{
    if (!m_pMenuAndDesk)
        m_pMenuAndDesk = std::make_shared<CMenuAndDesk>(m_strInstallPath);
    m_pMenuAndDesk->DelStartMenuShortcutIcon(name, unused, folderName);
}

void CProcessMgr::DelDesktopShortcut(std::wstring name)
{
    if (!m_pMenuAndDesk)
        m_pMenuAndDesk = std::make_shared<CMenuAndDesk>(m_strInstallPath);
    m_pMenuAndDesk->DelDesktopShortcut(name);
}

} // namespace SetUp
