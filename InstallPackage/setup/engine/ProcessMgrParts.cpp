// The engine's translation between the parts a run selects and the components it installs,
// counts or removes: the facts of this computer and package, gathered for the decisions of
// PartsAndComponents.
#include "PartsAndComponents.h"
#include "ProcessMgr.h"
#include "base/ServerManager.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"

namespace SetUp {

std::vector<int> CProcessMgr::GetComponentsOfParts(const std::vector<int>& parts)
{
    CModeMgr* mode = CModeMgr::GetInstance();
    PartExpansionFacts facts;
    facts.productType = CConfigXmlHandler::GetInstance()->GetProductType();
    facts.altFullPackage = mode->IsAltFullPackage();
    facts.openApiInstalled = mode->IsOpenAPIInstalled();
    facts.sacInstalled = mode->IsSACInstalled();
    // The service and the registered full product matter to the open-API stack and storage access
    // only: the other parts are expanded without asking the system.
    bool asksSystem = false;
    for (int part : parts)
        asksSystem = asksSystem || part == kPartOpenApi || part == kPartStorageAccess;
    if (asksSystem) {
        std::string fullGuid;
        if (mode->GetFullInstalledGuid(fullGuid)) {
            CRegeditInfo registry;
            facts.fullIsDbServiceManager = registry.GetDataBaseServiceManagerByGuid(fullGuid) == "1";
        }
        facts.sysServiceExists = Base::CServerManager::GetInstance()->isServiceExist("SYS");
    }
    return ExpandPartsToComponents(parts, facts, m_bPlatformPresent);
}

std::vector<int> CProcessMgr::GetPartsOfComponents(const std::vector<int>& components)
{
    CModeMgr* mode = CModeMgr::GetInstance();
    return FoldComponentsToParts(components, CConfigXmlHandler::GetInstance()->GetProductType(),
                                 mode->IsDBServiceManagerInstalled(), mode->IsDatabaseSetSelected());
}

std::vector<int> CProcessMgr::GetInstalledParts()
{
    return GetPartsOfComponents(GetInstalledComponents());
}

} // namespace SetUp
