// The facts of the ownership rule (Ownership.h), read from the products' uninstall entries: which products
// of ours are registered besides this package's, and where.
#include <windows.h>

#include "Ownership.h"
#include "ProcessMgr.h"
#include "base/Log.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "plan/RunRecordFile.h"

namespace SetUp {

OwnershipRule GatherOwnership(const std::string& installRoot)
{
    CModeMgr* mode = CModeMgr::GetInstance();
    CRegeditInfo registry;
    OwnershipFacts facts;
    facts.productType = CConfigXmlHandler::GetInstance()->GetProductType();
    facts.root = installRoot;
    // As GetInstallDir finds the product's own folder.
    facts.beside.full = mode->IsFullInstalled();
    facts.beside.openApi = mode->IsOpenAPIInstalled();
    facts.beside.sac = mode->IsSACInstalled();
    facts.beside.client = mode->IsClientInstalled();
    facts.beside.ads = mode->IsADSInstalled();
    // For a product of the full family the kProductFull entry is skipped even when the type
    // numbers differ, since it would otherwise count as another product and keep the road's own
    // folder from it.
    for (int type : {kProductFull, kProductOpenApi, kProductSac}) {
        if (type == facts.productType || (type == kProductFull && IsFullFamily(facts.productType)))
            continue;
        // An empty location is taken as not registered.
        const std::string root = registry.GetInstallLocation(type, HKEY_LOCAL_MACHINE);
        if (!root.empty())
            facts.others.push_back({type, root});
    }
    // The client is looked up apart from the others because its entry may be per machine or per
    // user; the machine's wins when both exist.
    if (facts.productType != kProductClient) {
        std::string client = registry.GetInstallLocation(kProductClient, HKEY_LOCAL_MACHINE);
        if (client.empty())
            client = registry.GetInstallLocation(kProductClient, HKEY_CURRENT_USER);
        // The install record settles whose client it is. One judged to be this product's own part
        // stays out of facts.others, so the rule sets up no kept folder for it and does not hold
        // it back as another product's.
        const std::vector<RecordedOperation> record = ReadRunRecord(ReadRunRecordFile(InstallRunRecordPath())).operations;
        if (!client.empty() && ClientIsOwnPart(facts.productType, installRoot, client, record))
            LOG("the desktop client in %s is this product's own client part", client.c_str());
        else if (!client.empty())
            facts.others.push_back({kProductClient, client});
    }
    return OwnershipRule(facts);
}

} // namespace SetUp
