// What a removal asks before it starts.
#include "RemoveRules.h"

#include "config/Codes.h"

namespace Pages {

const char* RemovalRefusal(const RemoveFacts& facts)
{
    if (!SetUp::IsFullFamily(facts.productType))
        return nullptr;
    if (facts.openApiInstalled)
        return "szUNIOpenAPI";
    if (facts.sacInstalled)
        return "szUNISAC";
    return nullptr;
}

bool AsksKeepDataOnRemove(const RemoveFacts& facts)
{
    if (SetUp::IsFullFamily(facts.productType))
        return facts.sysServiceExists;
    if (facts.productType == SetUp::kProductAds || facts.productType == SetUp::kProductOpenApi)
        return !facts.fullInstalled;
    return false;
}

} // namespace Pages
