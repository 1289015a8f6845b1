#pragma once
// An installation that did not finish (the program was ended halfway: a power cut, a killed process) is
// completed by the next run that installs: the same root, data path and parts; the units its record shows
// begun and not ended, or ended without being installed, are done again, and the units it installed are
// kept. Decided here from the run record alone; no operating system (the engine and the start-up act on it).
#include <string>
#include <vector>

#include "plan/RunRecord.h"

namespace SetUp {

struct InstallCompletion {
    bool completes = false; // an unfinished installation is there to complete
    // The installation's root, data path, parts and selection (the last unfinished one's), and every
    // folder the unfinished runs created, each once: a roll-back of the completion may take them.
    RunRecordStart start;
    std::vector<int> takenUp; // of the selection, the units done again or for the first time, in its order
    std::vector<int> kept;    // of the selection, the units installed already, in its order
    // The database's unit is taken up and the data path is one the unfinished runs created (or lies in
    // one): what their database unit began there (a cluster its initialisation made before the run was
    // ended) goes first, or the unit done again would meet it as an old cluster.
    bool clearsDataPath = false;
};

// From the record's unfinished operations (RunRecordReading::Unfinished): when the last of them is an
// installation ("install", without units of a removal stage), the installation to complete. The
// unfinished installations into the same root before it count too (a completion ended halfway itself):
// a unit's last word in them decides whether it is kept. Anything else completes nothing.
InstallCompletion InstallToComplete(const std::vector<RecordedOperation>& unfinished);

// The start-up's line about the completion: which operation, where, the units taken up and those kept
// (each with the name `name` gives it).
std::string InstallCompletionLine(const InstallCompletion& completion, std::string (*name)(int componentId));

// Readies the computer for an installation into root, attended or silent: this product's programs that
// still run from its program folder end (another product's of the same names are left alone), and where the
// completion clears the data path, the data path goes (never a protected folder). False when the data path
// could not be cleared: nothing may be installed over it. (Win32; the engine's install road.)
bool EndProgramsAndClearDataPath(const InstallCompletion& completion, const std::string& root,
                                 const std::string& dataPath);

} // namespace SetUp
