// The platform's desktop processes and the client's clean-up: watchdogs, the client program, old
// shortcuts, the capture-driver folder and the web port of the SYS configuration. None of these
// shows a message: the callers decide what the user is told.
#include <windows.h>

#include <tlhelp32.h>

#include <tinyxml2.h>

#include <algorithm>
#include <functional>

#include "plan/ConfigEdits.h"
#include "components/PlatformProcesses.h"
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

// Every process of that exe name whose image lies in one of the folders. Each process is looked at,
// not only the first of the name: another product's program of the same name must neither hide ours
// nor be ended in its place.
std::vector<DWORD> ProcessesIn(const std::string& exeName, const std::vector<std::string>& folders,
                               const std::function<const std::vector<ProcessEntry>*()>& processes)
{
    std::vector<DWORD> found;
    for (const std::string& folder : folders)
        for (const DWORD id : FindProcesses(ProcessImage::NamedIn(exeName, folder), processes))
            if (std::find(found.begin(), found.end(), id) == found.end())
                found.push_back(id);
    return found;
}

// One look at the running processes, taken when first asked for and kept until forgotten.
class ProcessLook {
public:
    const std::vector<ProcessEntry>* operator()()
    {
        if (!m_listed)
            m_listed = ListProcesses(m_processes);
        return m_listed ? &m_processes : nullptr;
    }
    void Forget() { m_listed = false; }

private:
    std::vector<ProcessEntry> m_processes;
    bool m_listed = false;
};

std::vector<DWORD> ProcessesIn(const std::string& exeName, const std::vector<std::string>& folders)
{
    ProcessLook look;
    return ProcessesIn(exeName, folders, std::ref(look));
}

// Ends our processes of each name (their image lies in one of the folders) and waits for each. One look
// at the processes serves the names until a process is ended: the next name is then looked for again.
// Answers the programs' paths, read before they were ended.
template <size_t N>
std::vector<std::string> EndProcessesIn(const char* const (&names)[N], const std::vector<std::string>& folders,
                                        ProcessLook& look)
{
    std::vector<std::string> programs;
    for (const char* name : names) {
        const std::vector<DWORD> found = ProcessesIn(name, folders, std::ref(look));
        if (found.empty())
            continue;
        for (const DWORD id : found) {
            const std::wstring image = ProcessImagePath(id);
            if (!image.empty())
                programs.push_back(Base::WStringToString(image));
        }
        if (!EndProcessIds(found, kProcessEndTimeoutMs))
            LOG("%s did not end", name);
        LOG("%s terminate!!", name);
        look.Forget();
    }
    return programs;
}

template <size_t N>
std::vector<std::string> EndProcessesIn(const char* const (&names)[N], const std::vector<std::string>& folders)
{
    ProcessLook look;
    return EndProcessesIn(names, folders, look);
}

} // namespace

std::vector<std::string> CProcessMgr::OwnProgramFolders()
{
    // The install root as this run knows it and as the product's uninstall entry names it, then the
    // client folders that do not lie inside one of those.
    std::vector<std::string> folders;
    for (std::string root : {m_strInstallPath, CRegeditInfo().GetOwnInstallLocation()}) {
        while (!root.empty() && (root.back() == '\\' || root.back() == '/'))
            root.pop_back();
        if (!root.empty() && std::none_of(folders.begin(), folders.end(), [&](const std::string& known) {
                return SamePath(Base::StringToWString(known), Base::StringToWString(root));
            }))
            folders.push_back(root);
    }
    const size_t roots = folders.size();
    for (const std::string& client : ClientFolders())
        if (std::none_of(folders.begin(), folders.begin() + roots, [&](const std::string& root) {
                return SamePath(Base::StringToWString(root), Base::StringToWString(client)) ||
                       PathInFolder(Base::StringToWString(client), Base::StringToWString(root));
            }))
            folders.push_back(client);
    return folders;
}

bool CProcessMgr::IsWatchDogRunning(const std::string& exeName)
{
    LOG("WatchDog exe name: %s", exeName.c_str());
    if (!ProcessesIn(exeName, OwnProgramFolders()).empty()) {
        LOG("WatchDog is running!!");
        return true;
    }
    LOG("WatchDog is not running!!");
    return false;
}

bool CProcessMgr::IsAnyWatchDogRunning()
{
    for (const char* name : kWatchdogExeNames) {
        if (IsWatchDogRunning(name))
            return true;
    }
    return false;
}

std::vector<std::string> CProcessMgr::TerminateWachDog()
{
    return TerminateWachDog(OwnProgramFolders());
}

std::vector<std::string> CProcessMgr::TerminateWachDog(const std::vector<std::string>& ownFolders)
{
    // Only our processes of the name end (their image lies in a folder of ours), and each is waited
    // for: the callers go on to replace the agent's files, which a process that is still ending holds
    // open.
    return EndProcessesIn(kWatchdogExeNames, ownFolders);
}

std::vector<std::string> CProcessMgr::TerminateTuvoPD()
{
    return TerminateTuvoPD(OwnProgramFolders());
}

std::vector<std::string> CProcessMgr::TerminateTuvoPD(const std::vector<std::string>& ownFolders)
{
    // The platform's desktop processes of ours only (as the agents): a program of the same name from
    // another folder is another installation's or another product's.
    return EndProcessesIn(kClientCompanionExeNames, ownFolders);
}

std::vector<std::string> CProcessMgr::TerminateDesktopPrograms(const std::vector<std::string>& ownFolders)
{
    // The agents first, then the client's companions, from one look at the processes while none of them
    // is ended: a process that is ended makes the next name look again.
    ProcessLook look;
    std::vector<std::string> programs = EndProcessesIn(kWatchdogExeNames, ownFolders, look);
    const std::vector<std::string> companions = EndProcessesIn(kClientCompanionExeNames, ownFolders, look);
    programs.insert(programs.end(), companions.begin(), companions.end());
    return programs;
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
    const int chosen = GetWebPort();
    if (chosen == -1)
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
        nginx->SetText(chosen);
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
