#pragma once
// The roll-back of an installation that was cancelled or could not go on, decided without any system
// call: which units come off the computer, in which order, and which folders go whole afterwards; and
// the checks a run record passes before anything is done on its word.
//
// The roll-back takes back exactly what the unfinished operations began: the stopped installation and
// the unfinished installations into the same root right before it in its record (a run that was ended
// halfway and the completion of it that was cancelled are taken back together). The units their record
// shows begun (a unit that began changed the computer, even when it was stopped inside) come off last
// begun first, each once; their services go with them, before any folder. A first installation then
// deletes the folders its record says it created (the install root, the product's folder, the data path,
// the public data folder), never a folder that was there before it (the user's own non-empty folder
// chosen on the start page keeps every file it had), and its uninstall entry and shortcuts. A modify's
// roll-back removes only the units the modify added and leaves data, folders and the product's records
// alone. The runtimes an installation brought stay.
//
// A record lies in a folder that others may have written before this run: its lines are believed only
// where they agree with what the run knows (RecordTrust). An operation whose root is not the run's, or
// whose data path is neither inside that root nor the product's own, is not acted on; a created folder is
// deleted only when it is the root or lies in it, is the believed data path or one of the product's own
// folders, and is no folder that must never be deleted.
#include <string>
#include <vector>

#include "OperationRunner.h"
#include "plan/RunRecord.h"

namespace SetUp {

// What a record must agree with before it is acted on.
struct RecordTrust {
    // The root the operations must name (the run's, or the product's registered or default one).
    std::string root;
    // The data path that is the product's own besides one inside the root (the run's chosen one, or the
    // value the product wrote); empty: only one inside the root is believed.
    std::string dataPath;
    // The product's own folders outside its root that a run may create (its public data folder).
    std::vector<std::string> ownFolders;
    // The folders that must never be deleted (IsProtectedFolder's list).
    std::vector<std::string> systemFolders;
};

// The operations believed, in their order: an operation that fails a check is left out, and a created
// folder that fails one is left out of its operation. Each line left out is named in notBelieved, with why.
std::vector<RecordedOperation> BelievedOperations(const std::vector<RecordedOperation>& operations,
                                                  const RecordTrust& trust, std::vector<std::string>& notBelieved);

// The operations a roll-back takes back, oldest first: the record's last operation (the installation
// that stopped, whatever its end line says) and the unfinished installations into the same root right
// before it. None when the last operation is no installation.
std::vector<RecordedOperation> OperationsToRollBack(const std::vector<RecordedOperation>& operations);

struct RollbackPlan {
    // The units to remove, in removal order.
    std::vector<int> units;
    // The clean-up after a first installation: the product's uninstall entry, shortcuts and the folders
    // below. False for a modify's roll-back.
    bool cleanUp = false;
    // The folders to delete whole, none inside another of them (it goes with that one).
    std::vector<std::string> folders;
};

// The roll-back of the recorded operations (OperationsToRollBack, believed). Each operation's selection
// is its components line (a modify's: those it added); a begun unit outside it, or one a removal stage
// took, is not this roll-back's to remove. firstInstall: the operations were a first installation, whose
// created folders may go.
RollbackPlan PlanRollback(const std::vector<RecordedOperation>& operations, bool firstInstall);

// A roll-back's record: "operation rollback", its root and data path, the plan's units as its components
// and its folders as created lines; then the units as they are removed and its end line.
RunRecordStart RollbackRecordStart(const RollbackPlan& plan, const std::string& root, const std::string& dataPath);

// What is left of a roll-back that did not finish (the program was ended halfway), from its record's
// unfinished operations (RunRecordReading::Unfinished): when the last of them is a roll-back, the units it
// planned that no roll-back of that root has removed yet, in its order, and its folders (a first
// installation's roll-back is the only one the engine makes: its clean-up runs). completes is false when
// there is no roll-back to complete.
struct RollbackCompletion {
    bool completes = false;
    std::string root;
    std::string dataPath;
    RollbackPlan plan;
};
RollbackCompletion RollbackToComplete(const std::vector<RecordedOperation>& unfinished);

// What a component step's abort does to an installation on its pages, by the reason the operation had
// stopped for before it (the first reason stays). After the user's confirmed cancel or a failed database
// initialisation the abort changes nothing: the stop under way ends the run its own way (the cancel's
// roll-back and its 0, the failure's roll-back and its 1603). After a stage that ended the operation the
// run ends with that stage's code. Otherwise the abort ends the run (1603), nothing taken back.
enum class AbortEnd { kEndsTheRun, kEndsWithTheStagesCode, kEarlierStopGoesOn };
AbortEnd EndOfAnAbort(StopReason stoppedBefore);

// The work of the roll-back's stages, on the engine's side. None of them counts a stage: the runner does.
class IRollbackSteps {
public:
    virtual ~IRollbackSteps() = default;
    // The product's programs that the units started, ended before their files go.
    virtual void StopProcesses() = 0;
    virtual UnitResult RemoveComponent(int componentId) = 0;
    // The plan's clean-up: the uninstall entry, the shortcut folders and the created folders. failed: the
    // units whose removal failed (their services may stay registered: the files they run stay too).
    virtual void CleanUp(const RollbackPlan& plan, const std::vector<int>& failed) = 0;
};

// The roll-back operation: the programs stopped, the plan's units removed in its order, its clean-up;
// each stage runs whatever the cancel flag says (the roll-back follows a cancel). Its stage total is
// the units and two more. The plan and the steps must outlive the operation's run.
Operation RollbackOperation(const RollbackPlan& plan, IRollbackSteps& steps);

} // namespace SetUp
