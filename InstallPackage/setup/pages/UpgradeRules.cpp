// What the upgrade's pages do with the answer of the database-upgrade check.
#include "UpgradeRules.h"

#include "ExitCodes.h"

namespace Pages {

DbUpgradeCheckNext DecideAfterDbUpgradeCheck(const DbUpgradeCheckFacts& facts)
{
    // Tested before the implicit flag, so a check that failed with the flag set refuses and asks
    // nothing.
    if (!facts.answered || facts.hasMessage || facts.type < 0)
        return DbUpgradeCheckNext::kRefuse;
    if (facts.implicit)
        return DbUpgradeCheckNext::kAskImplicit;
    return DbUpgradeCheckNext::kGoOn;
}

DbUpgradeRefusalEnd RefusalEndOf(const DbUpgradeCheckFacts& facts, int checkExitCode)
{
    if (!facts.answered)
        return {"DbUpgradeCheckNoAnswerTip", SetUp::kExitDatabaseUpgradeTimeout};
    // A refusal must not end the program with the success code, so kExitSuccess from the check is
    // replaced by kExitDatabaseUpgradeFailed.
    const int code = checkExitCode != SetUp::kExitSuccess ? checkExitCode : SetUp::kExitDatabaseUpgradeFailed;
    return {facts.hasMessage ? nullptr : "szUpgradefailed", code};
}

} // namespace Pages
