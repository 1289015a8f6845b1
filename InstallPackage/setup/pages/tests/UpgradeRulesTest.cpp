// What the upgrade's pages do with the database-upgrade check's answer.
#include <gtest/gtest.h>

#include <string>

#include "pages/UpgradeRules.h"

using Pages::DbUpgradeCheckFacts;
using Pages::DbUpgradeCheckNext;

namespace {

struct Case {
    const char* name;
    DbUpgradeCheckFacts facts;
    DbUpgradeCheckNext next;
};

TEST(UpgradeRules, TheCheckAnswerDecidesRefusalQuestionOrHandOver)
{
    const Case cases[] = {
        {"plain upgrade", {.answered = true, .type = 1}, DbUpgradeCheckNext::kGoOn},
        {"implicit upgrade", {.answered = true, .type = 2, .implicit = true}, DbUpgradeCheckNext::kAskImplicit},
        {"the tool's error", {.answered = true, .type = -1, .hasMessage = true}, DbUpgradeCheckNext::kRefuse},
        // No message but -1 (no upgrade type found): the upgrade still cannot proceed.
        {"no type without a message", {.answered = true, .type = -1}, DbUpgradeCheckNext::kRefuse},
        // A message with a type is still a refusal: the message is why it cannot go on.
        {"a message beside a type", {.answered = true, .type = 1, .hasMessage = true}, DbUpgradeCheckNext::kRefuse},
        // The page stopped waiting: whatever comes later is never taken for a pass.
        {"no answer within the bound", {.answered = false, .type = 0}, DbUpgradeCheckNext::kRefuse},
        {"no answer, implicit flag of an earlier check", {.answered = false, .implicit = true},
         DbUpgradeCheckNext::kRefuse},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pages::DecideAfterDbUpgradeCheck(c.facts), c.next) << c.name;
}

} // namespace
