#pragma once
// What the upgrade's pages do with the answer of the database-upgrade check, decided without a window:
// the start page's Install Now over a product of the upgrade list and the upgrade page's Upgrade both
// follow it.
#include <string>

namespace Pages {

// The check's answer as the page holds it once its wait has ended.
struct DbUpgradeCheckFacts {
    bool answered = false;   // the check called back within the page's bound
    int type = 0;            // -1: the upgrade cannot proceed; 1: plain; 2: implicit database upgrade
    bool hasMessage = false; // the check named why it cannot proceed
    bool implicit = false;   // the engine's own implicit-upgrade flag after the check
};

enum class DbUpgradeCheckNext {
    kRefuse,      // tell the message and end with the refusal's code (RefusalEndOf): nothing was changed
    kAskImplicit, // ask whether to upgrade the database silently first; a "no" ends with 1602
    kGoOn,        // hand over to the progress page
};

// A check that did not answer, answered -1 or named a message refuses: an upgrade whose database was
// not found fit must not start (and must not end with 0). The implicit question follows the engine's
// flag, which the check set.
DbUpgradeCheckNext DecideAfterDbUpgradeCheck(const DbUpgradeCheckFacts& facts);

// How a refusal ends: the text told (the key of a text, or nullptr for the check's own message) and the
// exit code. A check that gave no answer within the page's bound has not refused anything: its own
// text and the code of an end at a bound (1460). Otherwise the code the check's refusal called for
// (checkExitCode, CProcessMgr::DbUpgradeCheckExitCode), 1627 when it named none.
struct DbUpgradeRefusalEnd {
    const char* textKey = nullptr;
    int exitCode = 0;
};
DbUpgradeRefusalEnd RefusalEndOf(const DbUpgradeCheckFacts& facts, int checkExitCode);

} // namespace Pages
