#include "TargetExeController.h"

#include <tlhelp32.h>
#include <psapi.h>

#include <cstdio>
#include <utility>

#include "base/CommandLine.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/ConfigXmlHandler.h"
#include "config/Catalogue.h"
#include "config/Codes.h"

namespace SetUp {

namespace {
bool SameExecutableName(const wchar_t* a, const wchar_t* b)
{
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

// The id of the first process whose executable has that name; 0 when there is none.
DWORD FirstProcessNamed(const wchar_t* name)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    DWORD id = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (SameExecutableName(entry.szExeFile, name)) {
            id = entry.th32ProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return id;
}
} // namespace

CTargetExeController::CTargetExeController(std::string installRoot) : m_installRoot(std::move(installRoot))
{}

bool CTargetExeController::GetProcessidFromName(std::string name)
{
    if (name.empty())
        return false;
    LOG("%s", name.c_str());
    const DWORD id = FirstProcessNamed(Base::StringToWString(name).c_str());
    if (id == 0)
        return false;
    LOG("%s process id is %d", name.c_str(), static_cast<int>(id));
    return true;
}

DWORD CTargetExeController::FindProcessId(const wchar_t* name)
{
    if (!name || !*name)
        return 0;
    return FirstProcessNamed(name);
}

bool CTargetExeController::GetProcessImagePath(std::string name, wchar_t path[MAX_PATH])
{
    const DWORD id = FindProcessId(Base::StringToWString(name).c_str());
    if (id == 0)
        return false;
    GetImagePathById(id, path);
    return true;
}

bool CTargetExeController::GetImagePathById(DWORD processId, wchar_t* path)
{
    if (!path)
        return false;
    path[0] = L'\0';
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
    if (!process)
        return false;
    const DWORD length = K32GetProcessImageFileNameW(process, path, MAX_PATH);
    CloseHandle(process);
    if (length == 0) {
        path[0] = L'\0';
        return false;
    }
    return true;
}

bool CTargetExeController::TerminateProcessByName(std::string name, bool brandPrefix)
{
    if (brandPrefix)
        name = CConfigXmlHandler::GetInstance()->GetBrandName() + name;
    const DWORD id = FindProcessId(Base::StringToWString(name).c_str());
    if (id == 0)
        return false;
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
    if (!process)
        return false;
    const bool ended = TerminateProcess(process, 0) != 0;
    CloseHandle(process);
    return ended;
}

bool CTargetExeController::StopServerProcesses()
{
    const int productType = CConfigXmlHandler::GetInstance()->GetProductType();
    if (productType == kProductFull || productType == kProductAds || productType == kProductOpenApi ||
        productType == kProductSac) {
        Base::CServerManager::GetInstance()->stopService("TuvoAgent");
        TerminateProcessByName("TuvoGuard.exe", false);
    }
    if (productType != kProductFull && productType != kProductOpenApi)
        return true;

    const std::string nginx =
        m_installRoot + "\\" + GetServerDir(0) + "\\" + GetComponentName(kComponentWebService) + "\\Nginx";
    Base::CCmdLine line;
    line.Text("/c cd /d ").Quoted(nginx).Text(" && nginx.exe -s stop -c ").Quoted(nginx + "\\conf\\nginx.conf");
    if (!line.IsValid()) {
        LOG("refused to run: the value '%s' cannot be passed to the command interpreter safely",
            line.Refused().c_str());
        return true;
    }
    // Sent and not waited for.
    const Base::ChildResult result = Base::RunHiddenCmd(line.Str(), 0, false);
    if (!result.started)
        LOG("cannot start the command interpreter: %lu", result.error);
    return true;
}

} // namespace SetUp
