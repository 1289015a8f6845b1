// The start page's Next: the checks before an installation (a program of the platform that holds
// its files, the Windows), and the choices the page hands to the engine (parts, install type,
// folders, collation) with the checks they must pass.
#include "StartDlg.h"

#include <commctrl.h>

#include <initializer_list>

#include <tinyxml2.h>

#include "PageText.h"
#include "EndedPrograms.h"
#include "ExitCodes.h"
#include "base/FileUtils.h"
#include "base/ServerManager.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "config/TargetExeController.h"
#include "controls/TipCertainDlg.h"
#include "controls/TipDlg.h"
#include "run/InstallFolders.h"
#include "components/PlatformProcesses.h"
#include "engine/ProcessMgr.h"
#include "res/pages/StartIds.h"

using Pages::Text;

namespace {

// Free space a drive must offer for the program or the database, in MB.
constexpr int kMinimumFreeMB = 3072;

} // namespace

bool CStartDlg::PreInstallCheck()
{
    m_preInstallRefusal = SetUp::kExitSuccess;
    switch (SetUp::PreInstallCheckOf(m_productType)) {
    case SetUp::PreInstallCheck::kFull: return InstallFullClearn();
    case SetUp::PreInstallCheck::kAgentOnly:
        switch (m_productType) {
        case SetUp::kProductAds: return InstallADSClearn();
        case SetUp::kProductSac: return InstallSACClearn();
        default: return InstallOpenAPIClearn();
        }
    case SetUp::PreInstallCheck::kNone: break;
    }
    return true;
}

bool CStartDlg::RefusePreInstall(const CString& message, int exitCode)
{
    m_preInstallRefusal = exitCode;
    if (SetUp::CInstallState::GetInstance()->IsUnattended()) {
        // Nobody would close a box in a run without a user: the refusal is only logged.
        LOG("refused before installing: %s", Base::CStringToString(message).c_str());
        return false;
    }
    CTipDlg box(nullptr);
    box.SetMessageText(message);
    box.DoModal();
    return false;
}

bool CStartDlg::InstallFullClearn()
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    CString message;
    int exitCode = SetUp::kExitSuccess;
    SetUp::CTargetExeController lookup("");
    if (!Base::CFileUtils::isX64()) {
        LOG("!Base::CFileUtils::isX64();");
        message = Text("INSTALLSYSERROR");
        exitCode = SetUp::kExitPlatformUnsupported;
    } else if (lookup.GetProcessidFromName(SetUp::kVideoPlayerExeName)) {
        LOG("%s is running.", SetUp::kVideoPlayerExeName);
        message = Text("PleaseTurnOffssDLmlJb", {Base::StringToWString(SetUp::kVideoPlayerExeName)});
        exitCode = SetUp::kExitProgramRunning;
    } else if (engine->IsClientRunning()) {
        LOG("Client is running.");
        message = Text("closeprocesstip", {Base::StringToWString(m_brandName)});
        exitCode = SetUp::kExitProgramRunning;
    } else if (!m_upgradeConfig) {
        EndPlatformPrograms();
    }
    // The take-over ends them only once its database check and its own checks have passed
    // (OnBnClickedNext): a refused take-over leaves them running.
    if (message.IsEmpty())
        return true;
    return RefusePreInstall(message, exitCode);
}

void CStartDlg::EndPlatformPrograms()
{
    // The companions and the watchdogs hold nothing the user could lose: they are ended unasked, and
    // started again if the installation is cancelled or aborted.
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    Pages::NoteEndedPrograms(engine->TerminateTuvoPD());
    if (engine->IsAnyWatchDogRunning())
        Pages::NoteEndedPrograms(engine->TerminateWachDog());
}

bool CStartDlg::InstallADSClearn()
{
    SetUp::CTargetExeController lookup("");
    if (!lookup.GetProcessidFromName(SetUp::kAgentGuiExeName))
        return true;
    LOG("%s is running.", SetUp::kAgentGuiExeName);
    return RefusePreInstall(Text("PleaseCloseTheGuardDiXSGVost"), SetUp::kExitProgramRunning);
}

bool CStartDlg::InstallSACClearn()
{
    return InstallADSClearn();
}

bool CStartDlg::InstallOpenAPIClearn()
{
    return InstallADSClearn();
}

namespace {

// Shows a one-button box with the text of the key; the check that called it then fails.
bool Refuse(const CString& message)
{
    CTipDlg box(nullptr);
    box.SetMessageText(message);
    box.DoModal();
    return false;
}

bool Refuse(const char* key)
{
    return Refuse(Text(key));
}

// Asks whether a folder that is in the way may be cleared (key of the question). Returns true when the
// check may go on: the folder was cleared, or the user chose to keep it; false when the user closed the
// question or the folder could not be cleared (then after the message of failKey).
bool ClearFolderOnRequest(const CString& folder, const char* questionKey, const char* failKey, const char* cancelLine)
{
    CTipCertainDlg box(nullptr);
    box.SetMessageText(Text(questionKey));
    const INT_PTR answer = box.DoModal();
    if (answer == IDOK) {
        // A folder that holds the system or the users' data (a profile's AppData\Roaming, say, for a
        // brand without a name) is never cleared.
        const std::string narrow = Base::CStringToString(folder);
        if (SetUp::IsProtectedFolder(narrow, SetUp::ProtectedSystemFolders())) {
            LOG("refuse to delete folder [%s]", narrow.c_str());
            return Refuse(failKey);
        }
        if (!Base::CFileUtils::delFolder(folder, true) || !Base::CFileUtils::isFolderEmpty(folder))
            return Refuse(failKey);
    } else if (answer == IDCLOSE) {
        LOG("%s", cancelLine);
        return false;
    }
    return true;
}

// The first folder found: the machine-wide uninstall entry of the product type, then the first
// compatible product of that type.
std::string InstalledFolderOf(int productType)
{
    SetUp::CRegeditInfo registry;
    std::string folder = registry.GetInstallLocationHKLM(productType);
    if (folder.empty()) {
        std::string guid;
        if (SetUp::CModeMgr::GetInstance()->FindCompatibleProduct(productType, guid))
            folder = registry.GetInstallLocationByGuid(guid);
    }
    return folder;
}

// The database path that the installed storage service records: the text of DatabaseData/Path
// under the root of its storage file ("" when the file or the element is missing).
std::string StorageDatabasePath(const std::string& programFolder)
{
    const std::string path =
        programFolder + "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\Storage.xml";
    tinyxml2::XMLDocument document;
    if (document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS || !document.RootElement())
        return std::string();
    const tinyxml2::XMLElement* data = document.RootElement()->FirstChildElement("DatabaseData");
    const tinyxml2::XMLElement* entry = data ? data->FirstChildElement("Path") : nullptr;
    return entry && entry->GetText() ? entry->GetText() : std::string();
}

bool IsOneOf(int value, std::initializer_list<int> values)
{
    for (int v : values)
        if (v == value)
            return true;
    return false;
}

} // namespace

bool CStartDlg::InstallProcess()
{
    if (m_productType == SetUp::kProductLanguage)
        return true; // the language pack stores nothing here
    const bool shared = m_radShared.GetCheckState() != 0;
    std::vector<int> parts;
    if (!ChooseParts(parts) || !ChooseFolders(shared))
        return false;
    TakeUpUnfinishedInstallation(parts);
    if (!CheckBeforeInstalling())
        return false;
    HandOverChoices(parts, shared);
    LOG("********5555555*********");
    return true;
}

bool CStartDlg::ChooseParts(std::vector<int>& parts)
{
    SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
    SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();
    const bool normal = m_radNormal.GetCheckState() != 0;
    const bool mirror = m_radMirror.GetCheckState() != 0;
    const bool shared = m_radShared.GetCheckState() != 0;
    auto installType = [&] {
        int type = SetUp::kInstallTypeNormal;
        if (normal)
            type = SetUp::kInstallTypeNormal;
        if (mirror)
            type = SetUp::kInstallTypeMirrorHotSpare;
        if (shared)
            type = SetUp::kInstallTypeSharedStorageHotSpare;
        return type;
    };

    switch (m_productType) {
    case SetUp::kProductFull:
    case SetUp::kProductVarnetPro:
    case SetUp::kProductVarnetLite:
    case SetUp::kProductWyfeVarnet: {
        const bool server = m_chkServer.GetCheckState() != 0;
        const bool stream = m_chkStream.GetCheckState() != 0;
        // The flags say what this click selects: a click that was refused must not leave its parts
        // selected for the next one.
        mode->SetServerSelected(false);
        mode->SetClientSelected(false);
        mode->SetStreamServerSelected(false);
        mode->SetDatabaseSetSelected(false);
        if (server) {
            parts.push_back(SetUp::kPartPlatformServers);
            mode->SetServerSelected(true);
        }
        if (!SetUp::IsVarnetFamily(m_productType) && !mode->IsAltFullPackage() && m_chkClient.GetCheckState() != 0) {
            parts.push_back(SetUp::kPartClient);
            mode->SetClientSelected(true);
        }
        if (stream) {
            if (Base::CServerManager::GetInstance()->isServiceExist("SYS")) {
                LOG("SYS installed");
                return Refuse(Text("TheSServiceCannotBeIGanDNMfx", {L"SYS"}));
            }
            parts.push_back(SetUp::kPartStreamMediaServer);
            mode->SetStreamServerSelected(true);
        }
        if (m_chkDatabase.GetCheckState() != 0) {
            parts.push_back(SetUp::kPartDatabaseOnly);
            mode->SetDatabaseSetSelected(true);
        }
        if (parts.empty())
            return Refuse("checkcomponenttip");
        if (server && stream)
            return Refuse("ServerorStream");
        mode->SetInstallType(installType());
        break;
    }
    case SetUp::kProductAds: parts.push_back(SetUp::kPartAds); break;
    case SetUp::kProductOpenApi: {
        parts.push_back(SetUp::kPartOpenApi);
        mode->SetInstallType(installType());
        std::string guid;
        if (shared && mode->GetFullInstalledGuid(guid)) {
            SetUp::CRegeditInfo registry;
            if (registry.ReadUninstallValueByGuid("InstallMode", guid, HKEY_LOCAL_MACHINE) == "1")
                state->SetClusterSharePath(
                    registry.ReadUninstallValueByGuid("ClusterSharePath", guid, HKEY_LOCAL_MACHINE));
        }
        break;
    }
    case SetUp::kProductSac:
        parts.push_back(SetUp::kPartStorageAccess);
        mode->SetInstallType(installType());
        if (shared) {
            const CString folder = ControlText(IDC_START_DATA_EDIT);
            state->SetClusterSharePath(Base::WStringToString(folder));
            if (!Base::CFileUtils::isFolderEmpty(folder)) {
                CTipCertainDlg box(nullptr);
                box.SetButtonTexts(Text("Yes"), Text("No"));
                box.SetMessageText(Text("QEND-ControlClient.ccafc4c9cbf04bab83a9b3cb01d80a0d.msg"));
                SetUp::CProcessMgr::GetInstance()->SetSacInstallOption(box.DoModal() == IDOK ? 1 : 0);
            }
        }
        break;
    case SetUp::kProductCalderin: {
        parts.push_back(SetUp::kPartCalderin);
        int type = SetUp::kInstallTypeNormal;
        if (normal)
            type = SetUp::kInstallTypeNormal;
        if (mirror)
            type = SetUp::kInstallTypeMirrorHotSpare;
        mode->SetInstallType(type);
        break;
    }
    default: break;
    }
    return true;
}

bool CStartDlg::ChooseFolders(bool shared)
{
    LOG("********model: %d", m_startMode);

    if (m_startMode != SetUp::kStartModeOpenApiBeside && m_startMode != SetUp::kStartModeOpenApiBesideSys) {
        m_programFolder = ControlText(IDC_START_PROGRAM_EDIT);
        if (!Base::CFileUtils::IsValidPath(Base::WStringToString(m_programFolder)))
            return Refuse("illegalpathtip");
    }
    if (!IsOneOf(m_startMode,
                 {SetUp::kStartModeOpenApiBesideSys, SetUp::kStartModeProgramFolder, SetUp::kStartModeStorage})) {
        m_dataFolder = ControlText(IDC_START_DATA_EDIT);
        if (shared)
            m_dataFolder += L"\\PGData";
        if (!Base::CFileUtils::IsValidPath(Base::WStringToString(m_dataFolder)))
            return Refuse("illegalpathtip");
    }

    if (m_productType == SetUp::kProductOpenApi &&
        (m_startMode == SetUp::kStartModeOpenApiBeside || m_startMode == SetUp::kStartModeOpenApiBesideSys)) {
        std::string folder = InstalledFolderOf(SetUp::kProductFull);
        if (folder.empty())
            folder = InstalledFolderOf(SetUp::kProductSac);
        if (folder.empty()) {
            LOG("get install path failed!!!");
            return false;
        }
        m_programFolder = CString(Base::StringToWString(folder));
        if (m_startMode == SetUp::kStartModeOpenApiBesideSys) {
            std::string data = StorageDatabasePath(folder);
            if (data.empty())
                data = SetUp::CRegeditInfo().GetDataInstallString(SetUp::kProductFull);
            if (data.empty()) {
                LOG("get database path failed!!!");
                return false;
            }
            m_dataFolder = CString(Base::StringToWString(data));
        }
    }

    if (m_productType == SetUp::kProductSac) {
        std::string folder = InstalledFolderOf(SetUp::kProductOpenApi);
        if (folder.empty())
            folder = InstalledFolderOf(SetUp::kProductFull);
        if (!folder.empty())
            m_programFolder = CString(Base::StringToWString(folder));
    }
    return true;
}

bool CStartDlg::CheckBeforeInstalling()
{
    SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
    if (!SetUp::CInstallScope::GetInstance()->IsAllUsers()) {
        const CString profile = Base::CFileUtils::GetEnvVariable(Base::kEnvUserProfile);
        // Without a profile folder nothing can lie inside it.
        if (profile.IsEmpty() || m_programFolder.find(profile) == CString::npos)
            return Refuse("NonadministratorInstIMpUgfsM");
    }

    // A completion keeps what the unfinished run installed in its folder.
    if (!m_upgradeConfig && !m_completion.completes) {
        const CString folder = SetUp::CProcessMgr::GetInstance()->GetInstallDir(m_programFolder);
        if (Base::CFileUtils::IsFileExist(Base::WStringToString(folder)) && !Base::CFileUtils::isFolderEmpty(folder) &&
            !ClearFolderOnRequest(folder, "clearinstalldirtip", "delfolderfailtip", "cancel clear install path..."))
            return false;
    }

    if (IsOneOf(m_startMode, {SetUp::kStartModeFull, SetUp::kStartModeOpenApi, SetUp::kStartModeOpenApiBeside,
                              SetUp::kStartModeAltFull, SetUp::kStartModeVarnet})) {
        m_dataDriveSpace = GetDriveFreeSpaceMB(m_dataFolder);
        if ((mode->IsServerSelected() || m_productType == SetUp::kProductOpenApi) && m_dataDriveSpace < kMinimumFreeMB)
            return Refuse("spacelacktip");
    }
    if (IsOneOf(m_startMode, {SetUp::kStartModeFull, SetUp::kStartModeOpenApi, SetUp::kStartModeProgramFolder,
                              SetUp::kStartModeStorage, SetUp::kStartModeClient, SetUp::kStartModeAltFull,
                              SetUp::kStartModeVarnet})) {
        m_programDriveSpace = GetDriveFreeSpaceMB(m_programFolder);
        if (m_programDriveSpace < kMinimumFreeMB)
            return Refuse("spacelacktip");
    }

    // The take-over upgrades the older product in place: its users' data are its own, never offered for
    // clearing.
    const std::string userData = Base::CFileUtils::GetUserDataDir();
    if (!m_upgradeConfig && Base::CFileUtils::IsFileExist(userData) &&
        !ClearFolderOnRequest(CString(Base::StringToWString(userData)), "detectuserdatatip", "deluserdatafailtip",
                              "cancel clear userdata path..."))
        return false;
    return !m_completion.completes || PrepareCompletion();
}

void CStartDlg::HandOverChoices(const std::vector<int>& parts, bool shared)
{
    SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
    SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();
    state->SetInstallPath(m_programFolder);
    state->AddParts(parts);
    if (shared && m_productType != SetUp::kProductOpenApi)
        state->SetClusterSharePath(Base::WStringToString(ControlText(IDC_START_DATA_EDIT)));
    state->SetDBDataPath(Base::WStringToString(m_dataFolder));

    SetUp::CCharacterMgr* texts = SetUp::CCharacterMgr::GetInstance();
    CString language;
    if (m_startMode == SetUp::kStartModeFull || m_startMode == SetUp::kStartModeAltFull) {
        HWND combo = GetItem(IDC_START_LANGUAGE);
        const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        if (index != CB_ERR) {
            const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
            std::wstring text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
            SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
            text.resize(static_cast<size_t>(length > 0 ? length : 0));
            language = CString(text);
        }
    } else {
        language = texts->GetLanguageDisplayName(m_uiLanguage);
    }
    mode->SetDatabaseCollation(texts->FindLanguage(language));
}
