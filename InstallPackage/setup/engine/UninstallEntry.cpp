/*
 * Builds the registry plan by sending each value through one lambda, which fixes the root and key
 * for the whole entry and marks each write best effort. Product type and install type then decide
 * which optional values join; nothing is written here.
 */
#include "UninstallEntry.h"

#include "config/Codes.h"

namespace SetUp {

Plan UninstallEntryPlan(const UninstallEntryFacts& facts)
{
    Plan plan;
    if (facts.key.empty())
        return plan; // the values would land on the Uninstall key itself
    auto value = [&](const char* name, const std::string& data) {
        plan.SetRegistryValue(facts.root, facts.key, name, data).BestEffort();
    };
    const int type = facts.productType;
    value("DisplayVersion", facts.version);
    value("InstallLocation", facts.installRoot);
    value("ProductGuid", facts.productGuid);
    value("DisplayName", facts.displayName);
    value("Publisher", facts.publisher);
    value("UninstallString", facts.uninstaller);
    value("DisplayIcon", facts.uninstaller);
    if (type == kProductFull || type == kProductAds || type == kProductOpenApi)
        value("DataInstallString", facts.dataPath);
    if (type == kProductFull || type == kProductOpenApi || type == kProductSac)
        value("TuvoAgentServerType", std::to_string(facts.agentServerType));
    // For a full package, "0" records that the database set was not selected; for other types the
    // value is left out of the plan.
    if (type == kProductFull)
        value("DataBaseServiceManager", facts.databaseSetSelected ? "1" : "0");
    value("InstallMode", std::to_string(facts.installType));
    if (facts.installType == kInstallTypeSharedStorageHotSpare)
        value("ClusterSharePath", facts.clusterSharePath);
    return plan;
}

} // namespace SetUp
