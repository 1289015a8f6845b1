// Start of the installer: the process is prepared, the configuration and texts are loaded, what is
// installed is detected, and the run goes to its first page, its unattended operation or its message.
#include "SetupApp.h"

#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "ExitCodes.h"
#include "base/CrashDump.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "components/ComponentSteps.h"
#include "config/Catalogue.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "config/VersionBounds.h"
#include "controls/PageFrame.h"
#include "app/BoxPrompt.h"
#include "engine/InstallFolders.h"
#include "engine/PlatformProcesses.h"
#include "engine/Component.h"
#include "engine/ProcessMgr.h"
#include "engine/UserPrompt.h"
#include "pages/PageRun.h"
#include "pages/PageText.h"
#include "pages/StartDlg.h"

CsetupApp theApp;

using Pages::Text;

namespace {

const wchar_t kInstanceMutex[] = L"{A9509690-CCEA-4AB4-8727-1D7b0F8EB90C}";
const char kBanner[] = "#######################################";
// A product of another product line that excludes every package of this platform.
const char kOtherLineGuid[] = "{47E18D35-3B57-497E-B6FB-F7DC682DCCE9}";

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

bool UninstallKeyExists(const std::string& guid)
{
    SetUp::CRegeditInfo registry;
    const std::string key = registry.GetUninstallKeyByGuid(guid, HKEY_LOCAL_MACHINE);
    return !key.empty() && registry.KeyExists(key, HKEY_LOCAL_MACHINE);
}

// The steps' messages and questions in an interactive run.
CBoxPrompt g_boxPrompt;

} // namespace

CsetupApp::CsetupApp() = default;

bool CsetupApp::IsUnattended() const
{
    return SetUp::CInstallState::GetInstance()->IsUnattended();
}

bool IsProcessElevated()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    DWORD elevation = 0;
    DWORD size = 0;
    const bool ok =
        GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) && size == sizeof(elevation);
    CloseHandle(token);
    return ok && elevation != 0;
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

BOOL CsetupApp::NotAvailable(const char* what)
{
    LOG("%s is not available in this build; the run ends", what);
    ShowTip(CString(L"This operation is not available in this build."));
    return Refuse(SetUp::kExitNotSupportedHere, FALSE);
}

// --- checks ---------------------------------------------------------------------------------------

bool CsetupApp::Conflict(const CString& message, bool silent)
{
    if (message.IsEmpty())
        return false;
    if (!silent)
        ShowTip(message);
    return true;
}

bool CsetupApp::IsOrloProductInstalled()
{
    SetUp::CRegeditInfo registry;
    for (int type : {SetUp::kProductOrloClient, SetUp::kProductOrloProMain, SetUp::kProductOrloAds}) {
        const std::string key = registry.GetUninstallKeyPath(type, HKEY_LOCAL_MACHINE);
        if (!key.empty() && registry.KeyExists(key, HKEY_LOCAL_MACHINE))
            return true;
    }
    return false;
}

bool CsetupApp::IsPlatformProductInstalled()
{
    SetUp::CRegeditInfo registry;
    for (int type : {SetUp::kProductDeridadeClient, SetUp::kProductDeridadeProMain, SetUp::kProductDeridadeAds,
                     SetUp::kProductDeridadeOpenApi}) {
        const std::string key = registry.GetUninstallKeyPath(type, HKEY_LOCAL_MACHINE);
        if (!key.empty() && registry.KeyExists(key, HKEY_LOCAL_MACHINE))
            return true;
    }
    return false;
}

bool CsetupApp::IsBaseProductInstalled()
{
    // The built-in product identities, whatever this package's configuration overrides.
    for (int type : {SetUp::kProductClient, SetUp::kProductFull, SetUp::kProductAds, SetUp::kProductOpenApi,
                     SetUp::kProductClientMsi}) {
        const auto found = SetUp::g_mapProductGUID.find(type);
        if (found != SetUp::g_mapProductGUID.end() && UninstallKeyExists(found->second))
            return true;
    }
    return false;
}

bool CsetupApp::IsPlatformClientInstalled()
{
    SetUp::CRegeditInfo registry;
    const std::string full = registry.GetInstallLocation(SetUp::kProductFull, HKEY_LOCAL_MACHINE);
    if (full.empty() || !Base::CFileUtils::IsFileExist(full + "\\Client"))
        return false;
    const std::string key = registry.GetUninstallKeyPath(SetUp::kProductClient, HKEY_LOCAL_MACHINE);
    return !key.empty() && registry.KeyExists(key, HKEY_LOCAL_MACHINE);
}

bool CsetupApp::IsHostProductInstalled()
{
    SetUp::CRegeditInfo registry;
    const std::pair<int, HKEY> hosts[] = {{SetUp::kProductFull, HKEY_LOCAL_MACHINE},
                                          {SetUp::kProductAds, HKEY_LOCAL_MACHINE},
                                          {SetUp::kProductClient, HKEY_LOCAL_MACHINE},
                                          {SetUp::kProductClient, HKEY_CURRENT_USER},
                                          {SetUp::kProductWyfeVarnet, HKEY_LOCAL_MACHINE}};
    for (const auto& host : hosts) {
        if (!registry.GetInstallLocation(host.first, host.second).empty())
            return true;
    }
    return false;
}

CString CsetupApp::CheckExclusiveInstalled()
{
    SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
    if (mode->IsFoundByCompatible() || mode->IsCrossUpgrade())
        return CString();
    SetUp::CRegeditInfo registry;
    for (const std::string& guid : SetUp::CConfigXmlHandler::GetInstance()->GetExclusiveList()) {
        if (!UninstallKeyExists(guid))
            continue;
        const std::string name = registry.GetDisplayNameByGuid(guid);
        LOG("%s installed", name.c_str());
        return Text("TheProductIsNotCompacFVClhb", {Base::StringToWString(name)});
    }
    return CString();
}

// The products of other brands that exclude this package: their message, or empty when none is installed.
CString CsetupApp::CheckBrandProducts(int brand)
{
    if (brand != SetUp::kBrandOrlo && IsOrloProductInstalled()) {
        LOG("OrloCenterInstalled");
        return Text("szOrloCenterInstalledInfo");
    }
    if (brand == SetUp::kBrandDefault && IsPlatformProductInstalled()) {
        LOG("VMSPlatformInstalled");
        return Text("szVMSPlatformInstalledInfo");
    }
    if (brand != SetUp::kBrandDefault && IsBaseProductInstalled()) {
        LOG("IsNormalInstalled");
        return Text("TheProductIsNotCompacFVClhb", {L"Vantrel Professional"});
    }
    return CString();
}

bool CsetupApp::CheckFULL(bool silent)
{
    SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
    const int brand = SetUp::CConfigXmlHandler::GetInstance()->GetBrandType();
    CString message;
    if (UninstallKeyExists(kOtherLineGuid)) {
        LOG("Kestrow installed");
        message = Text("HASEXPRESS");
    } else if (!Base::CFileUtils::isX64()) {
        LOG("It's not X64 system");
        message = Text("INSTALLSYSERROR");
    } else if (UninstallKeyExists(SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductAds))) {
        LOG("ADS installed");
        message = Text("szZIRKInstalledInfo");
    } else if (!mode->IsCrossUpgrade() && mode->IsOpenAPIInstalled()) {
        LOG("OpenAPI installed");
        message = Text("PleaseInstallSInstalDDTWYotO", {L"Vantrel Professional", L"Vantrel Professional OpenAPI"});
    } else if (!mode->IsCrossUpgrade() && mode->IsSACInstalled()) {
        LOG("SAC installed");
        message = Text("PleaseInstallSInstalDDTWYotO", {L"Vantrel Professional", L"Vantrel Professional SAC"});
    } else {
        message = CheckBrandProducts(brand);
        if (message.IsEmpty())
            message = CheckExclusiveInstalled();
    }
    return Conflict(message, silent);
}

bool CsetupApp::CheckClient(bool silent)
{
    const int brand = SetUp::CConfigXmlHandler::GetInstance()->GetBrandType();
    CString message;
    if (SetUp::CConfigXmlHandler::GetInstance()->IsX64Package() && !Base::CFileUtils::isX64()) {
        LOG("It's not X64 system");
        message = Text("ClientInstalled");
    } else {
        message = CheckBrandProducts(brand);
    }
    return Conflict(message, silent);
}

bool CsetupApp::CheckProduct(bool silent)
{
    switch (SetUp::CConfigXmlHandler::GetInstance()->GetProductType()) {
    case SetUp::kProductFull:
    case SetUp::kProductVarnetPro:
    case SetUp::kProductVarnetLite:
    case SetUp::kProductWyfeVarnet: return CheckFULL(silent);
    case SetUp::kProductClient: return CheckClient(silent);
    default: return false;
    }
}

// The ADS, open-API and SAC checks (types 2, 3, 4) come with those products' operations.
bool CsetupApp::ProductChecksBuilt(int productType)
{
    return productType != SetUp::kProductAds && productType != SetUp::kProductOpenApi &&
           productType != SetUp::kProductSac;
}

bool CsetupApp::CheckBeforeInstall()
{
    LOG("start check before install....");
    return CheckProduct(false);
}

bool CsetupApp::CheckBeforeSlient()
{
    return !CheckProduct(true);
}

bool CsetupApp::CheckConfiguration()
{
    const int type = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
    if (type != SetUp::kProductFull && type != SetUp::kProductAds && type != SetUp::kProductOpenApi &&
        type != SetUp::kProductSac)
        return true;
    // The hardware check script reports a shortfall only where the package carries it.
    if (Base::CFileUtils::RunCheckInfoBat())
        return true;
    LOG("the hardware check reported a shortfall; the configuration-warning page is not part of this build");
    return false;
}

// --- unattended installations ----------------------------------------------------------------------

namespace {

wchar_t SystemDrive()
{
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    return system[0] ? system[0] : L'C';
}

// Free MiB of the drive a folder starts with; 0 when it cannot be measured.
int FreeMiBOfDrive(const std::string& folder)
{
    if (folder.empty())
        return 0;
    const std::wstring root = std::wstring(1, static_cast<wchar_t>(folder[0])) + L":\\";
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return 0;
    return SetUp::FreeMiB(sectorsPerCluster, bytesPerSector, freeClusters);
}

// Deletes a folder into the recycle bin; true only when nothing is left in it. A folder that holds
// the system or the users' data (a root made of an empty brand name is Program Files itself) is
// never deleted.
bool ClearFolder(const CString& folder)
{
    const std::string narrow = Base::CStringToString(folder);
    if (SetUp::IsProtectedFolder(narrow, SetUp::ProtectedSystemFolders())) {
        LOG("refuse to delete folder [%s]", narrow.c_str());
        return false;
    }
    return Base::CFileUtils::delFolder(folder, true) && Base::CFileUtils::isFolderEmpty(folder);
}

} // namespace

void CsetupApp::NotifySilentInstallFinished()
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const std::string folder = engine->GetInstallPath();
    if (folder.empty())
        return;
    SetUp::CComponent agent(SetUp::kComponentAgent, folder);
    if (engine->CancelRequested()) {
        // A step aborted the run, which stopped: as after an attended abort, the agent that the
        // installation stopped is started again, and its desktop program is not opened.
        if (Base::CServerManager::GetInstance()->isServiceExist("TuvoAgent"))
            agent.StartWatchDogByProduct(false);
        return;
    }
    // No window waits on this thread: the unattended run's worker opens the agent's desktop program
    // (not waited for) before the run ends.
    agent.StartWatchDogUIByProduct();
}

void CsetupApp::EndUnattendedOperation(const char* what)
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    if (!engine->HasFailures()) {
        LOG("%s finished", what);
        Refuse(SetUp::kExitSuccess, FALSE);
        return;
    }
    // The engine has logged each failure at its end.
    LOG("%s finished with failures", what);
    Refuse(engine->FailureExitCode(), FALSE);
}

void CsetupApp::SilentInstall(int productType)
{
    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
    SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();

    {
        // The start page is made only for its checks; it is never shown.
        CStartDlg page(nullptr);
        if (!page.PreInstallCheck()) {
            LOG("packageClearUp false");
            const int refusal = page.PreInstallRefusal();
            Refuse(refusal != SetUp::kExitSuccess ? refusal : SetUp::kExitInstallFailure, FALSE);
            return;
        }
    }

    SetUp::CCharacterMgr* texts = SetUp::CCharacterMgr::GetInstance();
    mode->SetDatabaseCollation(texts->FindLanguage(texts->GetLanguageDisplayName(config->GetLanguageType(true))));

    bool serverSelected = false;
    const std::vector<int> parts = SetUp::SilentInstallParts(productType, &serverSelected);
    if (parts.empty()) {
        LOG("Don't support slient install");
        Refuse(SetUp::kExitBadCommandLine, FALSE);
        return;
    }
    mode->SetInstallType(SetUp::kInstallTypeNormal);
    if (serverSelected)
        mode->SetServerSelected(true);

    const std::string root = SetUp::SilentInstallRoot(SystemDrive(), config->GetBrandName());
    const std::string dataPath = root + "\\VRX Servers\\PGData";
    const CString programFolder = engine->GetInstallDir(CString(Base::StringToWString(root)));
    LOG("silent install into [%s], program folder [%s]", root.c_str(), Base::CStringToString(programFolder).c_str());

    // Every check that can refuse the run comes before the old folders go to the recycle bin: a
    // refused run leaves the computer as it found it. (The recycle bin lies on the same drive, so
    // clearing the folders first would not free space for the check either.)
    const int freeMiB = FreeMiBOfDrive(root);
    LOG("free space on the target drive: %d MiB", freeMiB);
    if (freeMiB < SetUp::kSilentInstallMinimumFreeMiB) {
        LOG("\tDisk space not enough!");
        Refuse(SetUp::kExitDiskFull, FALSE);
        return;
    }
    const int refusal = engine->InstallRefusal(parts, root);
    if (refusal != SetUp::kExitSuccess) {
        Refuse(refusal, FALSE);
        return;
    }

    // An earlier installation that was ended halfway leaves its services running from the program
    // folder, holding their files: this product's programs there end before the folder is cleared
    // (another product's programs of the same names are left alone).
    if (!Base::CFileUtils::isFolderEmpty(programFolder) && !SetUp::EndInstallationPrograms(root))
        LOG("a program of the earlier installation in [%s] is still running", root.c_str());
    if (!Base::CFileUtils::isFolderEmpty(programFolder) && !ClearFolder(programFolder)) {
        LOG("install path delete failed!");
        Refuse(SetUp::kExitInstallFailure, FALSE);
        return;
    }
    const std::string userData = Base::CFileUtils::GetUserDataDir();
    if (Base::CFileUtils::IsFileExist(userData) && !ClearFolder(CString(Base::StringToWString(userData)))) {
        LOG("user data delete failed!");
        Refuse(SetUp::kExitInstallFailure, FALSE);
        return;
    }

    state->SetInstallPath(CString(Base::StringToWString(root)));
    state->SetDBDataPath(dataPath);
    state->AddParts(parts);

    engine->setInstallFinishedFunc(&CsetupApp::NotifySilentInstallFinished);
    // The run has no user: the engine joins its worker before it returns (the wait flag).
    engine->install(parts, root, true);
    EndUnattendedOperation("the silent install");
}

void CsetupApp::QuietClientInstall()
{
    const std::string brand = SetUp::CConfigXmlHandler::GetInstance()->GetBrandName();
    const std::string profile = Base::WStringToString(Base::CFileUtils::GetEnvVariable(Base::kEnvUserProfile));
    const std::string folder =
        SetUp::QuietClientFolder(Base::WStringToString(m_cmdLine), SetUp::CInstallScope::GetInstance()->IsAllUsers(),
                                 SystemDrive(), profile, brand);
    LOG("quiet client install into [%s]", folder.c_str());
    SetUp::CProcessMgr::GetInstance()->installClient(folder, true);
    EndUnattendedOperation("the quiet client install");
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

void CsetupApp::InteractiveDispatch(int mode, int productType)
{
    SetUp::CModeMgr* modes = SetUp::CModeMgr::GetInstance();
    switch (mode) {
    case SetUp::kInstallModeFirstInstall: {
        if (!ProductChecksBuilt(productType)) {
            NotAvailable("the checks before installing this product");
            return;
        }
        CheckConfiguration();
        if (CheckBeforeInstall()) {
            Refuse(SetUp::kExitProductConflict, FALSE);
            return;
        }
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
            if (!IsPlatformClientInstalled())
                OpenStartPage(SetUp::kStartModeClient, true, false);
            else
                NotAvailable("the desktop client's process check and stop");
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
    case SetUp::kInstallModeSameVersion: NotAvailable("the maintenance page (repair, modify, uninstall)"); return;
    case SetUp::kInstallModeUpgrade:
    case SetUp::kInstallModePatchUpgrade: NotAvailable("the upgrade page and the checks before an upgrade"); return;
    case SetUp::kInstallModeNewerInstalled:
        ShowTip(Text("installlowversiontip"));
        Refuse(SetUp::kExitProductConflict, FALSE);
        return;
    case SetUp::kInstallModePatchOnOlder:
        ShowTip(Text("SoftwareVersionMismatchwsFccfIn"));
        Refuse(SetUp::kExitVersionMismatch, FALSE);
        return;
    default: return;
    }
}

void CsetupApp::UnattendedDispatch(int mode, int productType)
{
    const std::string cmd = Base::WStringToString(m_cmdLine);
    const wchar_t first = m_cmdLine.empty() ? L'\0' : m_cmdLine[0];
    if (mode == SetUp::kInstallModeNewerInstalled) {
        ShowTip(Text("installlowversiontip"));
        Refuse(SetUp::kExitProductConflict, FALSE);
        return;
    }
    if (mode == SetUp::kInstallModePatchOnOlder) {
        ShowTip(Text("SoftwareVersionMismatchwsFccfIn"));
        Refuse(SetUp::kExitVersionMismatch, FALSE);
        return;
    }
    if (productType == SetUp::kProductClient) {
        if (mode != SetUp::kInstallModeFirstInstall) {
            NotAvailable("the quiet desktop-client reinstall and upgrade");
            return;
        }
        if (!CheckBeforeSlient()) {
            LOG("CheckBeforeSlient false");
            Refuse(SetUp::kExitInstallFailure, FALSE);
            return;
        }
        QuietClientInstall();
        return;
    }
    if ((mode == SetUp::kInstallModeFirstInstall || mode == SetUp::kInstallModeSameVersion) &&
        !ProductChecksBuilt(productType)) {
        NotAvailable("the checks before an unattended run of this product");
        return;
    }
    switch (mode) {
    case SetUp::kInstallModeFirstInstall:
        if (!CheckBeforeSlient()) {
            LOG("CheckBeforeSlient false");
            Refuse(SetUp::kExitInstallFailure, FALSE);
            return;
        }
        if (first == L's') {
            SilentInstall(productType);
            return;
        }
        LOG("Slient install param error! current param is [%s]", cmd.c_str());
        Refuse(SetUp::kExitBadCommandLine, FALSE);
        return;
    case SetUp::kInstallModeSameVersion:
        if (!CheckBeforeSlient()) {
            LOG("CheckBeforeSlient false");
            Refuse(SetUp::kExitInstallFailure, FALSE);
            return;
        }
        if (first == L's')
            NotAvailable("the silent repair");
        else if (first == L'd')
            NotAvailable("the silent uninstall");
        else {
            LOG("command line [%s] asks for nothing in this install mode", cmd.c_str());
            Refuse(SetUp::kExitBadCommandLine, FALSE);
        }
        return;
    case SetUp::kInstallModeUpgrade:
    case SetUp::kInstallModePatchUpgrade:
        if (first == L's')
            NotAvailable("the silent upgrade");
        else {
            LOG("command line [%s] asks for nothing in this install mode", cmd.c_str());
            Refuse(SetUp::kExitBadCommandLine, FALSE);
        }
        return;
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
    const std::string logDir = Base::CFileUtils::GetPublicDir() + config->GetBrandName() + "\\install_log";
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
    SetUp::CModeMgr* modes = SetUp::CModeMgr::GetInstance();
    modes->DetectInstallMode();

    Base::CFileUtils::delFolder(CString(Base::StringToWString(logDir + "\\unzip_info")), true);
    const int productType = config->GetProductType();
    LOG("%s", kBanner);
    LOG("## Complile Time: %s", BuildTimeStamp().c_str());
    LOG("## start runing......");
    LOG("## product type: %d", productType);
    LOG("##   brand type: %d", config->GetBrandType());
    LOG("## product name: %s", Base::WStringToString(config->MakeDisplayName(productType, false)).c_str());
    LOG("%s", kBanner);
    startWriter();
    SetUp::LogUnfinishedOperations(SetUp::InstallRunRecordPath());

    if (productType == SetUp::kProductFull) {
        SetUp::CRegeditInfo registry;
        for (const std::shared_ptr<SetUp::UpgradeConfig>& entry : config->GetUpgradeConfigs()) {
            if (!entry)
                continue;
            const std::string key = registry.GetUninstallKeyByGuid(entry->updateGuid, HKEY_LOCAL_MACHINE);
            if (key.empty() || !registry.KeyExists(key, HKEY_LOCAL_MACHINE))
                continue;
            const std::string installed = registry.GetDisplayVersionByGuid(entry->updateGuid);
            // The same range as the mode manager's compatible rules: outside it the installed product
            // must go first, inside it this package takes it over.
            if (SetUp::PlaceInVersionRange(installed, entry->minVersion, entry->maxVersion) !=
                SetUp::VersionRange::kWithin) {
                ShowTip(Text("installmutextip", {Base::StringToWString(entry->packageName)}));
                return Refuse(SetUp::kExitProductConflict, TRUE);
            }
            m_upgrade = entry;
            modes->SetCrossUpgrade(true);
            break;
        }
    }

    if (m_cmdLine.empty() && IsAnotherInstanceRunning()) {
        ShowTip(Text("ThisInstallationAlregEBrSkNy"));
        return Refuse(SetUp::kExitAnotherInstall, TRUE);
    }

    if (SetUp::IsClientPackage(productType)) {
        SetUp::CInstallScope* scope = SetUp::CInstallScope::GetInstance();
        SetUp::CRegeditInfo registry;
        scope->SetAllUsers(true);
        const std::string clientPath = registry.GetInstallLocation(productType, HKEY_LOCAL_MACHINE);
        scope->SetAllUsers(false);
        const std::string clientUserPath = registry.GetInstallLocation(productType, HKEY_CURRENT_USER);
        LOG("client_path: %s", clientPath.c_str());
        LOG("client_user_path: %s", clientUserPath.c_str());
        if (!IsProcessElevated()) {
            if (m_cmdLine == L"/q") {
                LOG("The MSI Format installer can not use non-administrator install");
                return Refuse(SetUp::kExitElevationRequired, FALSE);
            }
            LOG("not admin user run");
            if (clientUserPath.empty() && !clientPath.empty()) {
                ShowTip(Text("TheClientWithAdminAuNxPewcds"));
                return Refuse(SetUp::kExitAccessDenied, FALSE);
            }
            scope->SetAllUsers(false);
        } else {
            LOG("admin user run");
            scope->SetAllUsers(!(!clientUserPath.empty() && clientPath.empty()));
        }
        modes->DetectInstallMode();
    }

    const int mode = modes->GetRunMode();
    SetUp::CInstallState::GetInstance()->SetRunMode(mode);

    if (productType == SetUp::kProductAds && !m_cmdLine.empty() && m_cmdLine[0] == L'u')
        return NotAvailable("the ADS component extraction");

    if (m_cmdLine.empty())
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
