// The platform's desktop processes and the client's clean-up: watchdogs, the client program, old
// shortcuts, the capture-driver folder and the web port of the SYS configuration. None of these
// shows a message: the callers decide what the user is told.
#include <windows.h>

#include <tlhelp32.h>

#include <tinyxml2.h>

#include <algorithm>

#include "ConfigEdits.h"
#include "PlatformProcesses.h"
#include "ProcessMgr.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/CharacterMgr.h"
#include "config/ConfigXmlHandler.h"
#include "config/MenuAndDesk.h"
#include "config/RegeditInfo.h"
#include "config/TargetExeController.h"

namespace SetUp {

namespace {

// The package's two client names, professional edition first.
std::vector<std::string> PackageClientNames()
{
    CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
    CProcessMgr* engine = CProcessMgr::GetInstance();
    return {engine->GetClientExeName(config->GetBrandType(), config->GetBrandName(), true),
            engine->GetClientExeName(config->GetBrandType(), config->GetBrandName(), false)};
}

// Every process of that exe name (compared as Windows compares file names), with brandOnly only those
// whose image path holds the brand name (an empty brand name then takes none). Each process is looked
// at, not only the first of the name: another product's agent of the same name must neither hide this
// brand's nor be ended in its place.
std::vector<DWORD> ProcessesNamed(const std::string& exeName, bool brandOnly, const std::string& brandName)
{
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    const std::wstring name = Base::StringToWString(exeName);
    CTargetExeController lookup("");
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (CompareStringOrdinal(entry.szExeFile, -1, name.c_str(), -1, TRUE) != CSTR_EQUAL)
            continue;
        wchar_t image[MAX_PATH] = {};
        lookup.GetImagePathById(entry.th32ProcessID, image);
        if (!brandOnly || ImagePathHasBrand(Base::WStringToString(image), brandName))
            found.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return found;
}

std::vector<DWORD> BrandedProcesses(const std::string& exeName, const std::string& brandName)
{
    return ProcessesNamed(exeName, true, brandName);
}

} // namespace

bool CProcessMgr::IsWatchDogRunning(const std::string& exeName, const std::string& brandName)
{
    LOG("WatchDog exe name: %s, Brand name: %s", exeName.c_str(), brandName.c_str());
    if (!BrandedProcesses(exeName, brandName).empty()) {
        LOG("WatchDog is running!!");
        return true;
    }
    LOG("WatchDog is not running!!");
    return false;
}

bool CProcessMgr::IsAnyWatchDogRunning()
{
    const std::string brand = CConfigXmlHandler::GetInstance()->GetBrandName();
    for (const char* name : kWatchdogExeNames) {
        if (IsWatchDogRunning(name, brand))
            return true;
    }
    return false;
}

void CProcessMgr::TerminateWachDog()
{
    const std::string brand = CConfigXmlHandler::GetInstance()->GetBrandName();
    for (const char* name : kWatchdogExeNames) {
        // Only this brand's processes of the name end, and each is waited for: the callers go on to
        // replace the agent's files, which a process that is still ending holds open.
        const std::vector<DWORD> processes = BrandedProcesses(name, brand);
        if (processes.empty())
            continue;
        if (!EndProcessIds(processes, kProcessEndTimeoutMs))
            LOG("%s did not end", name);
        LOG("%s terminate!!", name);
    }
}

void CProcessMgr::TerminateTuvoPD()
{
    // The platform's desktop processes of this brand only (as the agents): a program of the same name
    // from another folder is another installation's.
    const std::string brand = CConfigXmlHandler::GetInstance()->GetBrandName();
    for (const char* name : kClientCompanionExeNames) {
        const std::vector<DWORD> processes = BrandedProcesses(name, brand);
        if (processes.empty())
            continue;
        if (!EndProcessIds(processes, kProcessEndTimeoutMs))
            LOG("%s did not end", name);
        LOG("%s terminate!!", name);
    }
}

std::string CProcessMgr::GetClientExeName(int brandType, std::string brandName, bool professional)
{
    return ClientExeName(brandType, brandName, CConfigXmlHandler::GetInstance()->GetClientName(), professional);
}

bool CProcessMgr::IsClientRunning()
{
    for (const std::string& name : PackageClientNames()) {
        CTargetExeController lookup("");
        if (lookup.GetProcessidFromName(name))
            return true;
    }
    return false;
}

std::vector<std::string> CProcessMgr::ClientFolders()
{
    // The client lies in "<install folder>\Client": beside the servers of this installation or of the
    // full platform, or on its own for all users or for one user.
    CRegeditInfo registry;
    std::vector<std::string> locations = {m_strInstallPath, registry.GetOwnInstallLocation(),
                                          registry.GetInstallLocation(kProductFull, HKEY_LOCAL_MACHINE)};
    for (const int client : {kProductClient, kProductOrloClient})
        for (const HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            locations.push_back(registry.GetInstallLocation(client, hive));
    std::vector<std::string> folders;
    for (std::string location : locations) {
        while (!location.empty() && (location.back() == '\\' || location.back() == '/'))
            location.pop_back();
        if (location.empty())
            continue;
        const std::string folder = location + "\\Client";
        if (std::none_of(folders.begin(), folders.end(), [&](const std::string& known) {
                return SamePath(Base::StringToWString(known), Base::StringToWString(folder));
            }))
            folders.push_back(folder);
    }
    return folders;
}

void CProcessMgr::TerminateClient()
{
    // The client's exe names are the package's own client names (its name or the professional
    // edition's). A process of those names is ended only where its image lies in a client folder of
    // ours (for all users, for one user, beside the servers): a program of the name elsewhere is
    // another product's and keeps running. Each is waited for.
    const std::vector<std::string> folders = ClientFolders();
    for (const std::string& name : PackageClientNames()) {
        if (name.empty())
            continue;
        for (const std::string& folder : folders) {
            if (!EndProcesses(ProcessImage::NamedIn(name, folder)))
                LOG("%s in '%s' did not end", name.c_str(), folder.c_str());
        }
    }
}

void CProcessMgr::RemoveOldShortcuts(const std::string& brandName)
{
    const std::wstring brand = Base::StringToWString(brandName);
    CCharacterMgr* texts = CCharacterMgr::GetInstance();
    for (const char* key : {"ZirkServerManger", "zirkprowebcut"}) {
        const std::wstring name = Base::FormatWString(texts->GetString(key).c_str(), brand.c_str());
        DelStartMenuShortcut(name, false, brandName);
        DelDesktopShortcut(name);
    }
    DelStartMenuShortcut(Base::FormatWString(texts->GetString("uninstallzirkpro").c_str(), brand.c_str()), false,
                         brandName);
    if (!m_pMenuAndDesk)
        m_pMenuAndDesk = std::make_shared<CMenuAndDesk>(m_strInstallPath);
    m_pMenuAndDesk->DelShortcutFolders(brandName);
}

std::string CProcessMgr::GetNpfDir()
{
    const std::string folder = NpfFolderOf(GetInstallPath());
    if (!Base::CFileUtils::IsFileExist(folder))
        Base::CFileUtils::CreateMultiDir(folder);
    return folder;
}

void CProcessMgr::WriteWebPortToSetupXml(bool maintainCopy)
{
    if (m_nWebPort == -1)
        return;
    const std::string file =
        GetInstallPath() + (maintainCopy ? "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\Setup.xml"
                                         : "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\Setup.xml");
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    document.LoadFile(file.c_str());
    tinyxml2::XMLElement* root = document.RootElement();
    if (!root) {
        LOG("web port not written: '%s' cannot be read", file.c_str());
        return;
    }
    tinyxml2::XMLElement* port = root->FirstChildElement("VRXPort");
    tinyxml2::XMLElement* nginx = port ? port->FirstChildElement("Nginx") : nullptr;
    if (nginx)
        nginx->SetText(m_nWebPort);
    if (!configedit::SaveXmlFile(document, file))
        LOG("web port not written: '%s' cannot be saved", file.c_str());
}

std::string CProcessMgr::GetXmlText(const tinyxml2::XMLElement* element)
{
    return element && element->GetText() ? element->GetText() : std::string();
}

void CProcessMgr::ReadClusterSharePath(const std::string& xmlFile)
{
    tinyxml2::XMLDocument document;
    if (!configedit::LoadXmlFile(xmlFile, document)) {
        LOG("cluster share path not read: '%s' does not load", xmlFile.c_str());
        return;
    }
    const tinyxml2::XMLElement* share = document.RootElement()->FirstChildElement("ClusterSharePath");
    if (!share) {
        LOG("'%s' names no cluster share path", xmlFile.c_str());
        return;
    }
    const std::string path = GetXmlText(share);
    LOG("cluster share path of the installed platform: %s", path.c_str());
    std::lock_guard<std::mutex> lock(m_mtxClusterShare);
    m_strClusterSharePath = path;
}

std::string CProcessMgr::GetClusterSharePath()
{
    std::lock_guard<std::mutex> lock(m_mtxClusterShare);
    return m_strClusterSharePath;
}

} // namespace SetUp
