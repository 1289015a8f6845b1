/*
 * Holds the one configuration object the process tests share, and answers only for server
 * directory 0 and component 5; other keys give empty text.
 */
#include "config/ConfigXmlHandler.h"
#include "config/Catalogue.h"

namespace SetUp {

CConfigXmlHandler* CConfigXmlHandler::GetInstance()
{
    static CConfigXmlHandler instance;
    return &instance;
}

std::string GetServerDir(int key)
{
    return key == 0 ? "VRX Servers" : "";
}
std::string GetComponentName(int id)
{
    return id == 5 ? "Web Service" : "";
}

} // namespace SetUp
