// What the upgrade's pages do with the database-upgrade check's answer.
#include <gtest/gtest.h>

#include <string>

#include "ExitCodes.h"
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

// Each refusal ends with the code of its own case and a text that says what happened.
TEST(UpgradeRules, EachRefusalEndsWithItsOwnCodeAndText)
{
    struct End {
        const char* name;
        DbUpgradeCheckFacts facts;
        int checkCode;
        std::string key; // "" for the check's own message
        int exitCode;
    };
    const End ends[] = {
        {"an earlier run's tool still runs", {.answered = true, .type = -1, .hasMessage = true},
         SetUp::kExitAnotherInstall, "", SetUp::kExitAnotherInstall},
        {"the tool without progress", {.answered = true, .type = -1, .hasMessage = true},
         SetUp::kExitDatabaseUpgradeTimeout, "", SetUp::kExitDatabaseUpgradeTimeout},
        {"the tool's error", {.answered = true, .type = -1, .hasMessage = true}, SetUp::kExitDatabaseUpgradeFailed,
         "", SetUp::kExitDatabaseUpgradeFailed},
        {"no type and no code named", {.answered = true, .type = -1}, SetUp::kExitSuccess, "szUpgradefailed",
         SetUp::kExitDatabaseUpgradeFailed},
        // The code of an earlier check is no answer of this one.
        {"no answer within the page's bound", {.answered = false}, SetUp::kExitAnotherInstall,
         "DbUpgradeCheckNoAnswerTip", SetUp::kExitDatabaseUpgradeTimeout},
    };
    for (const End& e : ends) {
        SCOPED_TRACE(e.name);
        const Pages::DbUpgradeRefusalEnd end = Pages::RefusalEndOf(e.facts, e.checkCode);
        EXPECT_EQ(end.textKey ? std::string(end.textKey) : std::string(), e.key);
        EXPECT_EQ(end.exitCode, e.exitCode);
    }
}

} // namespace
