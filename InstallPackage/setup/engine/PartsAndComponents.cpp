#include "PartsAndComponents.h"

#include <algorithm>
#include <set>

#include "config/Codes.h"

namespace SetUp {

namespace {

// The components one part stands for, in install order.
std::vector<int> ComponentsOfPart(int part, const PartExpansionFacts& facts, bool& platformPresent)
{
    switch (part) {
    case kPartPlatformServers:
        // The third-party plug-in server and extended device access belong to the full package
        // only.
        if (!IsVarnetFamily(facts.productType) && !facts.altFullPackage)
            return {kComponentDatabase,
                    kComponentDbUpgradeTool,
                    kComponentSms,
                    kComponentSys,
                    kComponentWebService,
                    kComponentStreamingGateway,
                    kComponentThirdPluginServer,
                    kComponentExtendedDeviceAccess,
                    kComponentQuavServer,
                    kComponentAgent};
        return {kComponentDatabase,   kComponentDbUpgradeTool,    kComponentSms,        kComponentSys,
                kComponentWebService, kComponentStreamingGateway, kComponentQuavServer, kComponentAgent};
    case kPartOpenApi: {
        // Beside a full product that runs the database service manager only the gateway is added.
        if (facts.fullIsDbServiceManager)
            return {kComponentBrevant};
        std::vector<int> ids = {kComponentJre,      kComponentNodejs,       kComponentRedis,
                                kComponentMinio,    kComponentBrevant,      kComponentOpenDataServer,
                                kComponentDocument, kComponentWyfeVideoSdk, kComponentAgent};
        if (!facts.sysServiceExists)
            ids.insert(ids.end(), {kComponentWebService, kComponentDatabase});
        if (facts.sysServiceExists || facts.sacInstalled)
            platformPresent = true;
        return ids;
    }
    case kPartAds: return {kComponentDatabase, kComponentDbUpgradeTool, kComponentAds, kComponentAgent};
    case kPartStreamMediaServer: return {kComponentStreamMediaServer, kComponentWebService, kComponentAgent};
    case kPartClient: return {kComponentClient};
    case kPartStorageAccess:
        if (facts.sysServiceExists || facts.openApiInstalled)
            platformPresent = true;
        return {kComponentMdb, kComponentSac, kComponentAgent};
    case kPartCalderin:
        return {kComponentCalderinData, kComponentMongoDb, kComponentCalderinCore, kComponentCalderinWebService};
    case kPartDatabaseOnly: return {kComponentDatabase, kComponentSys, kComponentAgent};
    default: return {};
    }
}

} // namespace

std::vector<int> ExpandPartsToComponents(const std::vector<int>& parts, const PartExpansionFacts& facts,
                                         bool& platformPresent)
{
    std::vector<int> components;
    for (int part : parts) {
        // Two parts may share a component (the web service, the agent, the database): it stands in
        // the list once for each of them. The component stage plans each component once
        // (InstallStages.h).
        const std::vector<int> ids = ComponentsOfPart(part, facts, platformPresent);
        components.insert(components.end(), ids.begin(), ids.end());
    }
    return components;
}

std::vector<int> FoldComponentsToParts(const std::vector<int>& components, int productType,
                                       bool dbServiceManagerInstalled, bool databaseSetSelected)
{
    switch (productType) {
    case kProductClient: return {kPartClient};
    case kProductAds: return {kPartAds};
    case kProductOpenApi: return {kPartOpenApi};
    case kProductSac: return {kPartStorageAccess};
    case kProductCalderin: return {kPartCalderin};
    default: break;
    }
    if (!IsFullFamily(productType))
        return {};

    const bool databaseOnly = dbServiceManagerInstalled || databaseSetSelected;
    const bool hasStreamMediaServer =
        std::find(components.begin(), components.end(), kComponentStreamMediaServer) != components.end();
    std::set<int> parts;
    for (int id : components) {
        switch (id) {
        case kComponentDatabase: parts.insert(databaseOnly ? kPartDatabaseOnly : kPartPlatformServers); break;
        case kComponentDbUpgradeTool:
        case kComponentSms:
        case kComponentSys:
        case kComponentAds:
        case kComponentStreamingGateway:
        case kComponentSwms:
        case kComponentKps:
        case kComponentThirdPluginServer:
        case kComponentQuavServer:
        case kComponentExtendedDeviceAccess:
            if (!databaseOnly)
                parts.insert(kPartPlatformServers);
            break;
        case kComponentWebService:
            // With the stream media server the web service is that part's own.
            if (!hasStreamMediaServer)
                parts.insert(kPartPlatformServers);
            break;
        case kComponentClient: parts.insert(kPartClient); break;
        case kComponentStreamMediaServer: parts.insert(kPartStreamMediaServer); break;
        default: break; // the agent, the open-API stack, storage access, Calderin: no part here
        }
    }
    return std::vector<int>(parts.begin(), parts.end());
}

} // namespace SetUp
