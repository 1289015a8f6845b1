// The component steps' facts on Windows (ComponentSteps.h).
#include "ComponentSteps.h"

#include <windows.h>

#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/ConfigXmlHandler.h"
#include "config/ModeMgr.h"
#include "ComponentTable.h"
#include "engine/Component.h"

namespace SetUp {

namespace {
std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length < MAX_PATH ? length : 0);
    const std::string::size_type slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}
} // namespace

StepFacts FactsOf(const CComponentImp& component)
{
    StepFacts facts;
    facts.root = component.GetInstallRoot();
    while (!facts.root.empty() && (facts.root.back() == '\\' || facts.root.back() == '/'))
        facts.root.pop_back();
    facts.repair = component.IsRepair();
    facts.upgrade = component.IsUpgrade();
    facts.installedVersion = component.GetInstalledVersion();
    facts.installType = CModeMgr::GetInstance()->GetInstallType();
    facts.productType = CConfigXmlHandler::GetInstance()->GetProductType();
    facts.programFolder = ProgramFolder();
    facts.tempFolder = Base::CFileUtils::GetTempDir();
    return facts;
}

namespace {
// The service's registered command line; false when the service is not registered.
bool ServiceCommandLine(SC_HANDLE manager, const std::string& service, std::string& commandLine)
{
    SC_HANDLE handle = OpenServiceA(manager, service.c_str(), SERVICE_QUERY_CONFIG);
    if (!handle)
        return false;
    DWORD needed = 0;
    QueryServiceConfigW(handle, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : sizeof(QUERY_SERVICE_CONFIGW));
    bool read = QueryServiceConfigW(handle, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data()),
                                    static_cast<DWORD>(buffer.size()), &needed) != FALSE;
    if (read) {
        const wchar_t* path = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data())->lpBinaryPathName;
        commandLine = path ? Base::WStringToString(path) : std::string();
    }
    CloseServiceHandle(handle);
    // A service whose configuration cannot be read is taken as someone else's.
    return true;
}
} // namespace

std::string FindForeignService(const std::vector<int>& components, const std::string& installRoot)
{
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) {
        LOG("the service manager does not open: %lu", GetLastError());
        return "";
    }
    const int brandType = CConfigXmlHandler::GetInstance()->GetBrandType();
    std::string foreign;
    for (int id : components) {
        for (const std::string& service : RowServices(Row(id), brandType)) {
            std::string commandLine;
            if (!ServiceCommandLine(manager, service, commandLine) || ServiceBelongsToRoot(commandLine, installRoot))
                continue;
            LOG("service %s is registered for %s, outside %s", service.c_str(), commandLine.c_str(),
                installRoot.c_str());
            foreign = service;
            break;
        }
        if (!foreign.empty())
            break;
    }
    CloseServiceHandle(manager);
    return foreign;
}

} // namespace SetUp
