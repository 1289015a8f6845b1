// Component deployment: the components' archives unpacked into their folders, the database
// initialisation, the player and the ADS package's extraction.
#include "ProcessMgr.h"

namespace SetUp {

bool CProcessMgr::deployComponent(const std::string&, int)
{
    return true;
}
bool CProcessMgr::unrarComponents(const std::string&, const std::string&, int, const std::string&)
{
    return false;
}
void CProcessMgr::initData(const std::string&)
{}
void CProcessMgr::installPelvane(const std::string&)
{}
void CProcessMgr::unrarADSComponentsToTempDir()
{}

int CProcessMgr::installRuntimeLibraries()
{
    return 0;
}
void CProcessMgr::RoziRaroz()
{}
std::string CProcessMgr::ReadRoziRarozCheck(const std::string&)
{
    return std::string();
}
std::string CProcessMgr::ReadRoziRarozResult(const std::string&)
{
    return std::string();
}

} // namespace SetUp
