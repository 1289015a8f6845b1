// What a removal asks before it starts.
#include "RemoveRules.h"

#include "ExitCodes.h"
#include "config/Codes.h"

namespace Pages {

const char* RemovalRefusal(const RemoveFacts& facts)
{
    if (!SetUp::IsFullFamily(facts.productType))
        return nullptr;
    // Checked first, so with both products installed the message names the open-API one; once that
    // is gone, the next attempt names the other.
    if (facts.openApiInstalled)
        return "szUNIOpenAPI";
    if (facts.sacInstalled)
        return "szUNISAC";
    return nullptr;
}

bool AsksKeepDataOnRemove(const RemoveFacts& facts)
{
    // Either trace is enough: a data folder left behind after the service is gone still gives the
    // user something to decide about.
    if (SetUp::IsFullFamily(facts.productType))
        return facts.sysServiceExists || facts.dataFolderExists;
    if (facts.productType == SetUp::kProductAds || facts.productType == SetUp::kProductOpenApi)
        return !facts.fullInstalled;
    return false;
}

RemoveChecks RemoveChecksOf(int productType)
{
    // A type without a branch here keeps the defaults: no program check, and keepData still true,
    // which takes effect only where AsksKeepDataOnRemove agrees.
    RemoveChecks checks;
    if (SetUp::IsFullFamily(productType)) {
        checks.programs = ProgramCheck::kPlatform;
        checks.packageRule = true;
    } else if (productType == SetUp::kProductClient) {
        checks.programs = ProgramCheck::kClient;
    } else if (productType == SetUp::kProductAds || productType == SetUp::kProductOpenApi) {
        checks.programs = ProgramCheck::kAgentGui;
        checks.keepDataFirst = true;
    } else if (productType == SetUp::kProductSac) {
        checks.programs = ProgramCheck::kAgentGui;
    }
    return checks;
}

PageAfterRemoval PageAfter(int removalExitCode)
{
    return removalExitCode == SetUp::kExitRestartRequired ? PageAfterRemoval::kRestart : PageAfterRemoval::kFinish;
}

} // namespace Pages
