// The engine's answers about the installed platform's folders: the database data folder, the
// install type, the agent's node type, and the removal of the data, share and install folders and
// of single shortcuts. The decisions are InstallFolders'; here the registry, the services and the
// files are asked, and no folder that holds the system or the users' data is ever deleted.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "run/InstallFolders.h"
#include "ProcessMgr.h"
#include "RunGather.h"
#include "base/FileUtils.h"
#include "components/adspackage/AdsPackagePlans.h"
#include "components/ComponentSteps.h"
#include "components/database/DatabasePlans.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/MenuAndDesk.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "run/UserPrompt.h"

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

// A folder renamed to another path on its volume (the parking beside the install root, and back): one
// step, never a copy, and never onto a folder that is already there.
bool MoveFolder(const std::string& from, const std::string& to)
{
    if (MoveFileExW(Base::StringToWString(from).c_str(), Base::StringToWString(to).c_str(), 0))
        return true;
    LOG("the folder %s could not be moved to %s: error %lu", from.c_str(), to.c_str(), GetLastError());
    return false;
}

// The point-in-time archive the database's removal keeps with kept data: the folder its record names
// ("" for none).
std::string KeptArchiveFolder(const std::string& root)
{
    StepFacts facts;
    facts.root = root;
    const std::string record = DbArchiveRecordFile(facts);
    if (!Base::CFileUtils::IsFileExist(record))
        return std::string();
    std::vector<std::string> lines;
    Base::CFileUtils::ReadTextFile(lines, record);
    const std::string folder = ArchiveFolderOf(lines);
    return !folder.empty() && Base::CFileUtils::IsFileExist(folder) ? folder : std::string();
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
    if (facts.productType == kProductFull) {
        facts.sysServiceExists = Base::CServerManager::GetInstance()->isServiceExist("SYS");
        if (!facts.sysServiceExists)
            facts.recordedDataPath = CRegeditInfo().GetDataInstallString(facts.productType);
    }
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

RemovalDataPath CProcessMgr::RemovalDataPathOfProduct()
{
    return RemovalDataPathOfProduct(ReadRunRecord(ReadRunRecordFile(UninstallRunRecordPath())).operations);
}

RemovalDataPath CProcessMgr::RemovalDataPathOfProduct(const std::vector<RecordedOperation>& recorded)
{
    const std::string root = GetInstallPath();
    DataPathFacts facts;
    facts.productType = CConfigXmlHandler::GetInstance()->GetProductType();
    facts.fullGuidPackage = IsOwnFullGuidPackage();
    facts.installedVersion = CModeMgr::GetInstance()->GetInstalledVersion();
    // Installed, the product's settings tell where its data are, SYS's service there or not.
    facts.sysServiceExists = true;
    const DataPathSource source = ChooseDataPathSource(root, facts);
    RemovalDataPathFacts removal;
    removal.settings = source.path;
    if (removal.settings.empty() && !source.settingsFile.empty() && Base::CFileUtils::IsFileExist(source.settingsFile))
        removal.settings = ReadXmlPath(source.settingsFile, "DatabaseData");
    removal.written = CRegeditInfo().GetDataInstallString(facts.productType);
    facts.sysServiceExists = false;
    removal.fallback = ChooseDataPathSource(root, facts).path;
    removal.earlier = IncompleteRemoval(recorded, root);
    return ChooseRemovalDataPath(removal);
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

void CProcessMgr::ReadAgentNodeType(const Run& run, std::string* adsNodeType, std::string* serverType)
{
    // The ADS package's agent lies in the nested layout its own steps install (AdsPackagePlans.h).
    const std::string file =
        CConfigXmlHandler::GetInstance()->GetProductType() == kProductAds
            ? AdsAgentDetailFile(run.step)
            : AgentDetailFile(GetInstallPath(), IsOwnFullGuidPackage(), CModeMgr::GetInstance()->GetInstalledVersion());
    if (adsNodeType)
        *adsNodeType = ReadXmlElementText(file, {"ADSNodeType"});
    if (serverType)
        *serverType = ReadXmlElementText(file, {"ServerType"});
}

// --- removal ----------------------------------------------------------------------------------------------

void CProcessMgr::SetKeepDbData(OperationRun& operation, bool keep)
{
    m_bKeepDbData = keep;
    m_bKeepDataAnswered = true;
    // A new answer decides the kept folders and their park afresh; what the operation parked still comes back.
    KeptDataParking& parking = operation.keptData;
    parking.kept.clear();
    parking.parked = false;
}

void CProcessMgr::delDBPath(OperationRun& operation)
{
    const int productType = CConfigXmlHandler::GetInstance()->GetProductType();
    CModeMgr* mode = CModeMgr::GetInstance();
    if (!OwnsDatabaseData(productType, mode->IsFullInstalled(), mode->IsSharedStorageHotSpare()))
        return;

    const std::string root = GetInstallPath();
    if (m_bKeepDbData) {
        // Once per removal: a second call would find the data gone from their path and take the failed
        // move for data that never left.
        KeptDataParking& parking = operation.keptData;
        if (parking.parked)
            return;
        parking.parked = true;
        if (parking.kept.empty())
            parking.kept = KeptFolders(m_strDataPath, root);
        for (const ParkedFolder& folder : FoldersToPark(root, parking.kept)) {
            if (!Base::CFileUtils::IsFileExist(folder.path))
                continue;
            // Where they go is in the record before they move: a run ended meanwhile leaves them found.
            operation.Record().DataParked({folder.path, folder.parked});
            if (!MoveFolder(folder.path, folder.parked)) {
                operation.Record().DataBack(folder.path);
                LOG("the database data to keep were not moved out of %s (%s could not be moved to %s): "
                    "nothing of it is removed",
                    root.c_str(), folder.path.c_str(), folder.parked.c_str());
                continue;
            }
            LOG("the database data to keep %s wait at %s while the install folder goes", folder.path.c_str(),
                folder.parked.c_str());
            parking.waiting.push_back(folder);
        }
        return;
    }

    if (operation.rollingBack) {
        // A roll-back takes only what the installation made: a data path the user chose that was there
        // before it (with the user's files) stays.
        const bool created = std::any_of(operation.rollbackFolders.begin(), operation.rollbackFolders.end(),
                                         [this](const std::string& folder) {
                                             return IsSamePath(m_strDataPath, folder) ||
                                                    IsPathInside(m_strDataPath, folder);
                                         });
        if (!created) {
            LOG("the data path %s was there before the installation: the roll-back keeps it", m_strDataPath.c_str());
            return;
        }
    }
    LOG("del pgdata path is %s", m_strDataPath.c_str());
    DeleteFolderIfSafe(m_strDataPath, true);
    if (!mode->IsSharedStorageHotSpare() || (productType != kProductFull && productType != kProductSac))
        return;
    const std::string share = SharedStorageFolderToDelete(
        productType, CInstallState::GetInstance()->GetClusterSharePath(), mode->IsFullInstalled());
    LOG("del share path is %s", share.c_str());
    DeleteFolderIfSafe(share, true);
    if (!share.empty() && Base::CFileUtils::IsFileExist(share))
        RecordRunFailure("the shared storage folder " + share + " stays");
}

std::vector<std::string> KeptFolders(const std::string& dataPath, const std::string& installRoot)
{
    std::vector<std::string> kept = {dataPath};
    const std::string archive = KeptArchiveFolder(installRoot);
    if (!archive.empty()) {
        LOG("the point-in-time archive %s is kept with the database data", archive.c_str());
        kept.push_back(archive);
    }
    return kept;
}

void CProcessMgr::MoveKeptDataBack(OperationRun& operation)
{
    KeptDataParking& parking = operation.keptData;
    for (const ParkedFolder& folder : parking.waiting) {
        const std::string parent = ParentFolder(folder.path);
        if (!parent.empty() && !Base::CFileUtils::IsFileExist(parent))
            Base::CFileUtils::CreateMultiDir(parent);
        if (MoveFolder(folder.parked, folder.path)) {
            operation.Record().DataBack(folder.path);
            LOG("the kept database data are back at %s", folder.path.c_str());
        } else {
            operation.RecordRunFailure("the kept database data could not be moved back to " + folder.path +
                                       ": they are at " + folder.parked);
        }
    }
    // What was kept stays decided and parked once for this operation: a later park finds nothing to do, and
    // the folders the data came back into stay (KeptDataInside). The next operation decides afresh.
    parking.waiting.clear();
}

std::vector<std::string> CProcessMgr::BringBackParkedData()
{
    std::vector<std::string> back;
    for (const std::string& record : {UninstallRunRecordPath(), InstallRunRecordPath()}) {
        for (const ParkedData& data : ReadRunRecord(ReadRunRecordFile(record)).StillParked()) {
            if (!Base::CFileUtils::IsFileExist(data.parked))
                continue; // nothing waits there any longer
            if (!Base::CFileUtils::IsFileExist(data.path)) {
                const std::string parent = ParentFolder(data.path);
                if (!parent.empty() && !Base::CFileUtils::IsFileExist(parent))
                    Base::CFileUtils::CreateMultiDir(parent);
                if (MoveFolder(data.parked, data.path)) {
                    LOG("the database data an earlier run kept and left at %s are back at %s", data.parked.c_str(),
                        data.path.c_str());
                    back.push_back(data.path);
                    continue;
                }
            }
            LOG("the database data an earlier run kept wait at %s (they belong at %s, where they could not go back)",
                data.parked.c_str(), data.path.c_str());
            TellUser(CString(Base::FormatWString(CCharacterMgr::GetInstance()->GetString("keptdatawaittip").c_str(),
                                                 Base::StringToWString(data.parked).c_str(),
                                                 Base::StringToWString(data.path).c_str())
                                 .c_str()));
        }
    }
    return back;
}

bool CProcessMgr::KeptDataInside(const OperationRun& operation, const std::string& folder)
{
    if (!m_bKeepDbData)
        return false;
    const std::vector<std::string>& noted = operation.keptData.kept;
    const std::vector<std::string> kept = noted.empty() ? std::vector<std::string>{m_strDataPath} : noted;
    for (const std::string& path : kept)
        if (IsPathInside(path, folder) && Base::CFileUtils::IsFileExist(path))
            return true;
    return false;
}

void CProcessMgr::delInstallPath(OperationRun& operation)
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
    if (KeptDataInside(operation, narrowFolder)) {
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
