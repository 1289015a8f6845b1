// Start of the installer: the process is prepared, the configuration and texts are loaded, what is
// installed is detected, and the run goes to its first page, its unattended operation or its message.
// The checks are in SetupAppChecks.cpp, the unattended runs in SetupAppUnattended.cpp.
#include "SetupApp.h"

#include <ctime>
#include <memory>
#include <thread>

#include "ExitCodes.h"
#include "base/CrashDump.h"
#include "base/FileUtils.h"
#include "base/FolderRights.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "components/PlatformProcesses.h"
#include "controls/PageFrame.h"
#include "app/BoxPrompt.h"
#include "app/CheckDecisions.h"
#include "engine/ProcessMgr.h"
#include "run/UserPrompt.h"
#include "pages/PageRun.h"
#include "pages/PageText.h"
#include "pages/SecondInstallDlg.h"
#include "pages/StartDlg.h"
#include "pages/UpdataDlg.h"

CsetupApp theApp;

using Pages::Text;

namespace {

const wchar_t kInstanceMutex[] = L"{A9509690-CCEA-4AB4-8727-1D7b0F8EB90C}";
const char kBanner[] = "#######################################";

std::wstring Brand()
{
    return Base::StringToWString(SetUp::CConfigXmlHandler::GetInstance()->GetBrandName());
}

// The build's time stamp as "Sat Dec 12 10:36:41 2026".
std::string BuildTimeStamp()
{
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char* date = __DATE__; // "Mmm dd yyyy"
    const char* time = __TIME__; // "hh:mm:ss"
    std::tm tm{};
    for (int m = 0; m < 12; ++m) {
        if (std::string(months + m * 3, 3) == std::string(date, 3))
            tm.tm_mon = m;
    }
    tm.tm_mday = std::atoi(date + 4);
    tm.tm_year = std::atoi(date + 7) - 1900;
    tm.tm_hour = std::atoi(time);
    tm.tm_min = std::atoi(time + 3);
    tm.tm_sec = std::atoi(time + 6);
    tm.tm_isdst = -1;
    std::mktime(&tm); // fills in the weekday
    char text[64];
    std::strftime(text, sizeof(text), "%a %b %d %H:%M:%S %Y", &tm);
    return text;
}

// The steps' messages and questions in an interactive run.
CBoxPrompt g_boxPrompt;

} // namespace

CsetupApp::CsetupApp() = default;

bool CsetupApp::IsUnattended() const
{
    return SetUp::CInstallState::GetInstance()->IsUnattended();
}

bool CsetupApp::DisableCompatibilityAssistant()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(
            HKEY_CURRENT_USER,
            L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Persisted", 0,
            KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &key) != ERROR_SUCCESS)
        return false;
    wchar_t path[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const DWORD one = 1;
    const bool written =
        RegSetValueExW(key, path, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

void CsetupApp::CreateFonts()
{
    CreatePageFonts();
}

bool CsetupApp::IsAnotherInstanceRunning()
{
    m_instanceMutex = CreateMutexW(nullptr, FALSE, kInstanceMutex);
    return m_instanceMutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
}

void CsetupApp::ShowTip(const CString& text)
{
    if (IsUnattended()) {
        // Nobody would close the box: the run only records what it would have said.
        LOG("message not shown in a run without a user: %s", Base::CStringToString(text).c_str());
        return;
    }
    LOG("message: %s", Base::CStringToString(text).c_str());
    g_boxPrompt.Tell(text);
}

BOOL CsetupApp::Refuse(int exitCode, BOOL result)
{
    m_exitCode = exitCode;
    LOG("the run ends with exit code %d", exitCode);
    return result;
}

void CsetupApp::ClearUnpackErrorLogs()
{
    const std::string logDir =
        Base::CFileUtils::GetPublicDir() + SetUp::CConfigXmlHandler::GetInstance()->GetBrandName() + "\\install_log";
    Base::CFileUtils::delFolder(CString(Base::StringToWString(logDir + "\\unzip_info")), true);
}

// --- the run --------------------------------------------------------------------------------------

void CsetupApp::OpenStartPage(int startMode, bool setMode, bool passUpgrade)
{
    CStartDlg page(nullptr);
    if (setMode)
        page.SetStartMode(startMode);
    if (passUpgrade)
        page.SetUpgradeConfig(m_upgrade);
    RunPage(page, "start page");
    // The pages end the process themselves; a page that returns ended without finishing.
    LOG("the start page returned");
}

void CsetupApp::OpenUpgradePage(int productType)
{
    // The upgrade keeps the installed product's install type: the steps read it from the mode manager.
    switch (productType) {
    case SetUp::kProductFull:
    case SetUp::kProductOpenApi:
    case SetUp::kProductSac:
    case SetUp::kProductCalderin: {
        const int installType = SetUp::CProcessMgr::GetInstance()->GetInstallType();
        SetUp::CModeMgr::GetInstance()->SetInstallType(installType);
        LOG("InstallType = %d", installType);
        break;
    }
    default: break;
    }
    CUpdataDlg page(nullptr);
    RunPage(page, "upgrade page");
    // The page ends the process itself; a page that returns ended without finishing.
    LOG("the upgrade page returned");
}

void CsetupApp::OpenMaintenancePage()
{
    // The page's Remove takes the uninstaller's road (Pages::RunRemoveRoad): its questions, its checks and
    // the uninstall pages, which end the program with the removal's exit code.
    CSecondInstallDlg page(false, nullptr);
    RunPage(page, "maintenance page");
    LOG("the maintenance page returned");
}

void CsetupApp::InteractiveDispatch(int mode, int productType)
{
    ClearUnpackErrorLogs();
    SetUp::CModeMgr* modes = SetUp::CModeMgr::GetInstance();
    switch (mode) {
    case SetUp::kInstallModeFirstInstall: {
        if (RefusedByConflict())
            return;
        switch (productType) {
        case SetUp::kProductFull:
            OpenStartPage(modes->IsAltFullPackage() ? SetUp::kStartModeAltFull : SetUp::kStartModeFull, true, true);
            return;
        case SetUp::kProductLanguage:
            if (IsHostProductInstalled()) {
                OpenStartPage(0, false, false);
            } else {
                LOG("no platform, ADS installation or client is installed: the language pack has nothing to extend");
                ShowTip(Text("FNTbqIiaClcuKYyRh", {Brand()}));
                Refuse(SetUp::kExitHostNotInstalled, FALSE);
            }
            return;
        case SetUp::kProductClient:
            if (!RefusedByPlatformClient())
                OpenStartPage(SetUp::kStartModeClient, true, false);
            return;
        case SetUp::kProductAds: OpenStartPage(SetUp::kStartModeAltFull, true, true); return;
        case SetUp::kProductOpenApi: OpenStartPage(0, false, true); return;
        case SetUp::kProductSac:
        case SetUp::kProductCalderin: OpenStartPage(SetUp::kStartModeStorage, true, true); return;
        case SetUp::kProductVarnetPro:
        case SetUp::kProductVarnetLite:
        case SetUp::kProductWyfeVarnet: OpenStartPage(SetUp::kStartModeVarnet, true, true); return;
        default: LOG("product type %d has no first page", productType); return;
        }
    }
    case SetUp::kInstallModeSameVersion: OpenMaintenancePage(); return;
    case SetUp::kInstallModeUpgrade:
        if (RefusedBeforeUpdate())
            return;
        OpenUpgradePage(productType);
        return;
    case SetUp::kInstallModePatchUpgrade: OpenUpgradePage(productType); return;
    case SetUp::kInstallModeNewerInstalled:
    case SetUp::kInstallModePatchOnOlder: RefusedByInstalledVersion(mode); return;
    default: return;
    }
}

BOOL CsetupApp::InitInstance(const std::wstring& cmdLine)
{
    m_cmdLine = cmdLine;
    // A command line means nobody is there to answer: recorded once, for the whole run (the engine,
    // the boxes and the steps read it there). Only an interactive run gets the boxes as answerer.
    SetUp::CInstallState::GetInstance()->SetUnattended(!cmdLine.empty());
    if (!IsUnattended())
        SetUp::SetUserPrompt(&g_boxPrompt);

    DisableCompatibilityAssistant();
    Base::InstallCrashHandler();
    Base::EnableCrashDump(true);
    CreateFonts();
    ResetLastPageRect();

    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    // The brand's public folder holds the logs, the run records and the uninstallers, and every user may
    // create files in the public users' folder: it is made one that only administrators change before
    // anything is written into it or read from it. Refused, the logs go to the temporary folder. A run
    // without administrator rights (its refusal of what needs them comes later, 740 among them, and a
    // client installed for the user alone) can neither make it so nor gain anything from what a user put
    // there: it uses the folder as it is.
    const std::string brandFolder = Base::CFileUtils::GetPublicDir() + config->GetBrandName();
    const bool elevated = IsProcessElevated();
    const bool brandFolderSafe =
        !config->GetBrandName().empty() && (!elevated || Base::MakeAdminOnlyPublicFolder(brandFolder));
    const std::string logDir =
        brandFolderSafe ? brandFolder + "\\install_log" : Base::CFileUtils::GetTempDir() + "install_log";
    Base::CLog::GetInstance()->SetLogDir(logDir);
    SetUp::CCharacterMgr::GetInstance()->GetCString("");

    // Lines wait in the logger's queue until its writer runs, so the writer starts here already when
    // the start cannot go on: the refusal's lines must reach the file.
    auto startWriter = [] {
        std::shared_ptr<std::thread> writer(new std::thread(&Base::CLog::Run, Base::CLog::GetInstance()));
        writer->detach();
    };

    if (!config->IsLoaded()) {
        startWriter();
        LOG("the package configuration did not load");
        ShowTip(Text("InitializationFailed"));
        return Refuse(SetUp::kExitInstallFailure, TRUE);
    }
    config->InitProductGUID();
    config->InitMultiProductGUID();
    // The product's folder below it, when one is there already, the same way (a missing one is made so
    // when it is first needed).
    const std::string productGuid = Base::CFileUtils::GetProductGUID(-1);
    const std::string productFolder = brandFolder + "\\" + productGuid;
    if (!brandFolderSafe || (elevated && !productGuid.empty() && Base::CFileUtils::IsFileExist(productFolder) &&
                             !Base::MakeAdminOnlyFolder(productFolder))) {
        startWriter();
        LOG("the public folder %s cannot be made safe: nothing is read from it and nothing is done", brandFolder.c_str());
        ShowTip(Text("InitializationFailed"));
        return Refuse(SetUp::kExitInstallFailure, TRUE);
    }
    SetUp::CModeMgr* modes = SetUp::CModeMgr::GetInstance();
    modes->DetectInstallMode();

    const int productType = config->GetProductType();
    LOG("%s", kBanner);
    LOG("## Complile Time: %s", BuildTimeStamp().c_str());
    LOG("## start runing......");
    LOG("## product type: %d", productType);
    LOG("##   brand type: %d", config->GetBrandType());
    LOG("## product name: %s", Base::WStringToString(config->MakeDisplayName(productType, false)).c_str());
    LOG("%s", kBanner);
    startWriter();
    if (IsDllSearchRestricted())
        LOG("libraries loaded by name come from the system folder only");
    else
        LOG("the search for libraries could not be restricted to the system folder");
    const SetUp::RunBounds bounds = ProgramRunBounds();
    if (bounds.upgradeToolStallMs != SetUp::RunBounds().upgradeToolStallMs)
        LOG("this program gives up on a database-upgrade tool without progress after %lu ms",
            bounds.upgradeToolStallMs);
    if (bounds.dbUpgradeCheckAnswerMs != SetUp::RunBounds().dbUpgradeCheckAnswerMs)
        LOG("this program's pages wait %lu ms for the database-upgrade check's answer", bounds.dbUpgradeCheckAnswerMs);
    SetUp::CProcessMgr::GetInstance()->SetRunBounds(bounds);
    SetUp::LogUnfinishedOperations(SetUp::InstallRunRecordPath());
    SetUp::LogUnfinishedOperations(SetUp::UninstallRunRecordPath());

    HANDLE original = nullptr;
    const bool uninstallerCopy = IsUninstallerCopy(&original);
    if (uninstallerCopy && RefusedHandOver(original))
        return FALSE;
    if (IsUninstallerProgram() && !uninstallerCopy)
        return HandOverToCopy();
    if (uninstallerCopy) {
        TakeOverFromOriginal(original);
        // From here the copy is a run of the command line "d".
        m_cmdLine = L"d";
    }

    if (SetUp::WalksUpgradeList(m_cmdLine, uninstallerCopy, modes->GetRunMode()) &&
        RefusedByOtherPackageProduct(productType))
        return TRUE;
    if (RefusedByAnotherInstance())
        return TRUE;
    if (RefusedByClientScope(productType))
        return FALSE;
    // A roll-back that was ended halfway is completed before this run decides anything on what is
    // installed (what it had not taken back yet still looks installed). Its record is believed only for
    // the product's registered root, or the default one.
    std::string root = SetUp::CRegeditInfo().GetOwnInstallLocation();
    if (root.empty()) {
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        root = SetUp::SilentInstallRoot(system[0] ? system[0] : L'C', config->GetBrandName());
    }
    if (SetUp::CProcessMgr::GetInstance()->CompleteUnfinishedRollback(root))
        modes->DetectInstallMode();

    const int mode = modes->GetRunMode();
    SetUp::CInstallState::GetInstance()->SetRunMode(mode);

    if (uninstallerCopy)
        UninstallerDispatch(mode, productType);
    else if (m_cmdLine.empty())
        InteractiveDispatch(mode, productType);
    else
        UnattendedDispatch(mode, productType);
    return FALSE;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR cmdLine, int)
{
    theApp.InitInstance(cmdLine ? std::wstring(cmdLine) : std::wstring());
    Base::ExitProgram(theApp.ExitCode());
}
