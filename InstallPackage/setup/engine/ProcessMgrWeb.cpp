// The engine's local web servers: their ports read from (and, for storage access, written into) the
// installed configuration files, and their web clients opened in the user's browser.
#include <windows.h>

#include <shellapi.h>

#include <mutex>

#include <tinyxml2.h>

#include "plan/ConfigEdits.h"
#include "ExitCodes.h"
#include "ProcessMgr.h"
#include "WebPorts.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Codes.h"

namespace SetUp {

namespace {
const char* const kSetupXml = "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\Setup.xml";
const char* const kSetupXmlMaintain = "\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\Setup.xml";
const char* const kSacServerXml =
    "\\VRX Servers\\StorageAccessComponent\\sac\\bin\\web\\lib\\apache-tomcat-8.5.40\\conf\\server.xml";

// Under Wine an "open" of an http address would start a browser of the host: tests replace it.
void ShellOpen(const std::string& address)
{
    const std::wstring file = Base::StringToWString(address);
    ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_HIDE);
}

std::mutex g_openerMutex;
CProcessMgr::AddressOpener g_opener = ShellOpen;

void Open(const std::string& address)
{
    CProcessMgr::AddressOpener opener;
    {
        std::lock_guard<std::mutex> lock(g_openerMutex);
        opener = g_opener;
    }
    LOG("open the web client %s", address.c_str());
    opener(address);
}

// The port of the settings file's VRXPort/<element>: the first of the two copies that is there.
int ReadPlatformPort(const std::string& root, const char* function, const char* element, int defaultPort)
{
    std::string file = root + kSetupXml;
    if (!Base::CFileUtils::IsFileExist(file)) {
        LOG("%s: Setup.xml is not exist. path:[%s]", function, file.c_str());
        file = root + kSetupXmlMaintain;
        if (!Base::CFileUtils::IsFileExist(file)) {
            LOG("%s: Setup.xml is not exist. path:[%s]", function, file.c_str());
            return defaultPort;
        }
    }
    tinyxml2::XMLDocument document;
    if (!configedit::LoadXmlFile(file, document))
        return defaultPort;
    std::string problem;
    const int port = webports::ReadSetupPort(document, element, defaultPort, problem);
    if (!problem.empty())
        LOG("%s: %s in %s; port %d taken", function, problem.c_str(), file.c_str(), port);
    return port;
}
} // namespace

void CProcessMgr::SetAddressOpener(AddressOpener opener)
{
    std::lock_guard<std::mutex> lock(g_openerMutex);
    g_opener = opener ? std::move(opener) : AddressOpener(ShellOpen);
}

int CProcessMgr::GetHttpPort()
{
    // The port the user chose in this run is the one nginx listens on, wherever it is recorded.
    const int chosen = GetWebPort();
    if (chosen > 0)
        return chosen;
    return ReadPlatformPort(GetInstallPath(), "GetHttpPort", "Nginx", webports::kDefaultHttpPort);
}

int CProcessMgr::GetHttpsPort()
{
    return ReadPlatformPort(GetInstallPath(), "GetHttpsPort", "HttpsNginx", webports::kDefaultHttpsPort);
}

int CProcessMgr::GetSacTomcatPort()
{
    const std::string file = GetInstallPath() + kSacServerXml;
    tinyxml2::XMLDocument document;
    if (!configedit::LoadXmlFile(file, document))
        return webports::kDefaultSacPort;
    std::string problem;
    const int port = webports::ReadConnectorPort(document, problem);
    if (!problem.empty())
        LOG("GetSacTomcatPort: %s in %s; port %d taken", problem.c_str(), file.c_str(), port);
    return port;
}

std::string CProcessMgr::GetCalderinWebUrl()
{
    return webports::kCalderinWebUrl;
}

void CProcessMgr::OpenPlatformWebClient()
{
    Open(webports::WebClientAddress(GetHttpPort()));
}

void CProcessMgr::OpenApiWebClient()
{
    Open(webports::WebClientAddress(GetHttpPort()));
}

void CProcessMgr::OpenSacWebClient()
{
    Open(webports::WebClientAddress(GetSacTomcatPort()));
}

void CProcessMgr::OpenCalderinWebClient()
{
    Open(GetCalderinWebUrl());
}

std::string CProcessMgr::WebClientShortcutAddress(int productType)
{
    switch (productType) {
    case kProductCalderin: return GetCalderinWebUrl();
    case kProductSac: return webports::WebClientAddress(GetSacTomcatPort());
    default: return webports::WebClientAddress(GetHttpPort());
    }
}

void CProcessMgr::RecordBusyPort(int componentId, int port)
{
    CurrentRun()->Report().RecordBusyPort(componentId, port);
}

int CProcessMgr::FailureExitCode()
{
    return OperationExitCode();
}

} // namespace SetUp
