// The platform's desktop processes and the client's clean-up: watchdogs, the client program, old
// shortcuts, the capture-driver folder and the web port of the SYS configuration.
#include "ProcessMgr.h"

#include <tinyxml2.h>

namespace SetUp {

bool CProcessMgr::IsWatchDogRunning(const std::string&, const std::string&)
{
    return false;
}
bool CProcessMgr::IsAnyWatchDogRunning()
{
    return false;
}
void CProcessMgr::TerminateWachDog()
{}
void CProcessMgr::TerminateTuvoPD()
{}
std::string CProcessMgr::GetClientExeName(int, std::string, bool)
{
    return std::string();
}
bool CProcessMgr::IsClientRunning()
{
    return false;
}
void CProcessMgr::TerminateClient()
{}
void CProcessMgr::RemoveOldShortcuts(const std::string&)
{}
std::string CProcessMgr::GetNpfDir()
{
    return std::string();
}
void CProcessMgr::WriteWebPortToSetupXml(bool)
{}
std::string CProcessMgr::GetXmlText(const tinyxml2::XMLElement* element)
{
    return element && element->GetText() ? element->GetText() : std::string();
}

} // namespace SetUp
