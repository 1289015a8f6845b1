#pragma once
// Parts (what the pages and the silent start select) and the component ids they stand for: the
// expansion of a selection into the components to install, count or remove, and the folding of
// installed components back into parts. Free of any system call: the engine gathers the facts
// about the computer and the package, these functions decide.
#include <vector>

namespace SetUp {

// What the expansion of parts into components depends on besides the parts themselves.
struct PartExpansionFacts {
    int productType = 0;
    bool altFullPackage = false;         // the package is the alternate full package
    bool fullIsDbServiceManager = false; // a full product is registered with "DataBaseServiceManager" = "1"
    bool sysServiceExists = false;       // the Windows service "SYS"
    bool openApiInstalled = false;
    bool sacInstalled = false;
};

// The components of the parts, in install order, part after part: a component that two parts
// bring stands in the list twice (the component stage plans it once, PlanComponentStage). Unknown
// parts bring nothing.
// Sets platformPresent when the open-API stack or storage access will find a platform beside
// them; never clears it.
std::vector<int> ExpandPartsToComponents(const std::vector<int>& parts, const PartExpansionFacts& facts,
                                         bool& platformPresent);

// The parts the components belong to, each once, in ascending order. dbServiceManagerInstalled:
// the registered full product was installed as database service manager; databaseSetSelected:
// the database-only part is selected in this run.
std::vector<int> FoldComponentsToParts(const std::vector<int>& components, int productType,
                                       bool dbServiceManagerInstalled, bool databaseSetSelected);

} // namespace SetUp
