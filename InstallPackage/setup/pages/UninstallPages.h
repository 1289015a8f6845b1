#pragma once
// The Remove road through the pages, for every caller that removes the installed product with a user
// there: the product's uninstaller and the maintenance page's Remove.
#include <functional>
#include <string>

#include "RemoveRules.h"

namespace Pages {

// The removal's questions and then its pages. In order: the confirmation ("uninstalltip"), the checks
// before a removal of the product type (RemoveChecksOf: programs that hold the product's files, the
// products of ours that must go first, the keep-data question, whose answer goes to the engine: CheckBefore),
// and, when none stopped it, the programs the removal ends unasked (EndProgramsBefore), beforePages (the
// caller ends its own page there), then the uninstall progress
// page, its finish page or the restart page, which end the program with the removal's exit code.
// Returns only when the road stopped before anything was removed (after its box), with the exit code
// that says why: kExitRemovalDeclined (the confirmation declined, the keep-data question closed with its
// X), kExitProductConflict (another product of ours in the root must be removed first),
// kExitProgramRunning (a program that holds the product's files runs); or kExitInstallFailure when the
// progress page could not open.
int RunRemoveRoad(int productType, const std::function<void()>& beforePages);

// The checks before a maintenance action or a removal starts, in the table's order (RemoveChecks): the
// keep-data question where it comes first, the programs that hold the product's files and that the user
// must close, the products of ours that must go first, the keep-data question. Each stop is told in its
// box. kExitSuccess when the action may go on, else the code of its stop as RunRemoveRoad names them.
// Nothing is ended here: EndProgramsBefore does that once nothing can refuse the action any more.
int CheckBefore(const RemoveChecks& checks, int productType);

// The programs an action ends unasked (the web engine's processes, the agent's desktop program), noted
// as ended (EndedPrograms.h).
void EndProgramsBefore(ProgramCheck check);

// The keep-data question (showing the data path), for every road that removes the database: true with the
// answer handed to the engine's keep-database-data flag ("Yes" keeps, "No" deletes); false when it was
// closed any other way (its X, Alt+F4, the system menu), and the caller then removes nothing.
bool AskKeepData(const std::string& dataPath);

// The uninstall progress page and what follows it, without the questions (RunRemoveRoad asks them).
// Returns kExitInstallFailure only when the page could not open; otherwise the pages end the program.
int RunUninstallPages();

} // namespace Pages
