// The install operation: its stages, the component groups and the uninstall entry.
#include "ProcessMgr.h"

#include "Component.h"
#include "base/Log.h"

namespace SetUp {

void CProcessMgr::install(const std::vector<int>&, const std::string&, bool)
{
    LOG("the installation of the platform is not available in this build");
}
void CProcessMgr::installAllProcess(std::vector<int>, std::string)
{}
void CProcessMgr::stopRunningProcesses(const std::string&)
{}
void CProcessMgr::prepareStage(const std::vector<int>&, const std::string&)
{}
void CProcessMgr::postInstallStage(const std::vector<int>&)
{}
void CProcessMgr::installComponents(const std::vector<int>&, const std::string&)
{}
void CProcessMgr::installOneComponent(const int&, const std::string&, std::shared_ptr<CComponentImp>&)
{}
void CProcessMgr::installDatabaseGroup(std::string)
{}
void CProcessMgr::installServerGroup1(std::string)
{}
void CProcessMgr::installServerGroup2(std::string)
{}
void CProcessMgr::installClientSetup(std::string)
{}
void CProcessMgr::writeUninstallRegistry(const std::string&)
{}
void CProcessMgr::createShortcuts(const std::string&, const std::vector<int>&)
{}

void CProcessMgr::installClient(const std::string&, bool)
{
    LOG("the installation of the desktop client is not available in this build");
}
void CProcessMgr::installClientProcess(std::string)
{}

void CProcessMgr::RecordFailure(int componentId, const std::string& what)
{
    std::lock_guard<std::mutex> lock(m_mtxFailures);
    m_failures.push_back("component " + std::to_string(componentId) + ": " + what);
}
std::vector<std::string> CProcessMgr::GetFailures()
{
    std::lock_guard<std::mutex> lock(m_mtxFailures);
    return m_failures;
}
bool CProcessMgr::HasFailures()
{
    std::lock_guard<std::mutex> lock(m_mtxFailures);
    return !m_failures.empty();
}

void CProcessMgr::StopServices()
{}
int CProcessMgr::startServices(const std::string&)
{
    return 0;
}

} // namespace SetUp
