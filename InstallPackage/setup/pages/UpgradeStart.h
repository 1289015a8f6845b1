#pragma once
// The start of an upgrade's engine operations from the progress page: the one place the pages ask the
// engine for an upgrade, so that the page decides nothing of how the engine does it.
#include <string>

namespace Pages {

// Where the upgrade runs: this product's registered folder, or for the take-over of an older product of
// the upgrade list that product's registered folder (this product has no entry of its own yet).
struct UpgradeTarget {
    std::string root;
    bool takeOver = false;
};

// Starts the upgrade over the installed product, not waited for: the implicit database upgrade first when
// the database-upgrade check found one (true returned; its end reaches the page through the implicit
// upgrade's callbacks), else the upgrade's repair with this package's files (false returned; its end
// reaches the page through the progress callback).
bool StartUpgradeOperation(const UpgradeTarget& target);

// The rest of an upgrade after its implicit database upgrade: the repair with this package's files.
void StartProgramUpgrade(const UpgradeTarget& target);

} // namespace Pages
