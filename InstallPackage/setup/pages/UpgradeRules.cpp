// What the upgrade's pages do with the answer of the database-upgrade check.
#include "UpgradeRules.h"

namespace Pages {

DbUpgradeCheckNext DecideAfterDbUpgradeCheck(const DbUpgradeCheckFacts& facts)
{
    if (!facts.answered || facts.hasMessage || facts.type < 0)
        return DbUpgradeCheckNext::kRefuse;
    if (facts.implicit)
        return DbUpgradeCheckNext::kAskImplicit;
    return DbUpgradeCheckNext::kGoOn;
}

} // namespace Pages
