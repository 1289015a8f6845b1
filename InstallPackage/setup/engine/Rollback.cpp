// The roll-back's plan and the record's checks (Rollback.h); no operating system here.
#include "Rollback.h"

#include <algorithm>
#include <memory>

#include "InstallOperation.h"
#include "UninstallOperation.h"
#include "run/InstallFolders.h"

namespace SetUp {

namespace {

bool Contains(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Folders are matched with IsSamePath, not as plain strings, so two spellings that it takes for
// one path count as one folder. An empty list contains nothing.
bool ContainsPath(const std::vector<std::string>& folders, const std::string& folder)
{
    return std::any_of(folders.begin(), folders.end(), [&folder](const std::string& one) {
        return IsSamePath(one, folder);
    });
}

// Why the data path is not the product's own ("" when it is): it must lie inside the root or be the one
// the run knows, and never be a folder that must not be deleted.
std::string DataPathDistrust(const std::string& dataPath, const RecordTrust& trust)
{
    // This test comes before the acceptance below: a protected folder is refused even when it lies
    // inside the root or equals the data path the run knows.
    if (IsProtectedFolder(dataPath, trust.systemFolders))
        return "its data path [" + dataPath + "] is a folder that must never be deleted";
    if (IsPathInside(dataPath, trust.root) || IsSamePath(dataPath, trust.dataPath))
        return std::string();
    return "its data path [" + dataPath + "] lies outside the root and is not the product's own";
}

// Why the operation is not acted on at all ("" when it is believed).
std::string OperationDistrust(const RunRecordStart& start, const RecordTrust& trust)
{
    if (!IsSamePath(start.root, trust.root))
        return "its root [" + start.root + "] is not [" + trust.root + "]";
    // Agreeing with the run's root is not enough: the trusted root could itself be a protected
    // folder, and the clean-up deletes roots whole.
    if (IsProtectedFolder(start.root, trust.systemFolders))
        return "its root is a folder that must never be deleted";
    // A record without a data path passes, as it names none that could be wrong.
    return start.dataPath.empty() ? std::string() : DataPathDistrust(start.dataPath, trust);
}

// Why a created line of a believed operation is not believed ("" when it is).
std::string CreatedDistrust(const std::string& folder, const RunRecordStart& start, const RecordTrust& trust)
{
    if (IsProtectedFolder(folder, trust.systemFolders))
        return "a folder that must never be deleted";
    // The folder is compared with the operation's own root and data path, not with those in trust.
    // That holds because BelievedOperations calls this after OperationDistrust has accepted both;
    // called on an unchecked operation, the record would vouch for itself.
    if (IsSamePath(folder, start.root) || IsPathInside(folder, start.root) || IsSamePath(folder, start.dataPath) ||
        ContainsPath(trust.ownFolders, folder))
        return std::string();
    return "it is neither the root nor inside it, nor the data path, nor a folder of the product's";
}

} // namespace

// Works at two levels: a bad root or data path drops the whole operation, a bad created line drops
// that line alone. The input stays as it was, and notBelieved is added to, not cleared first.
std::vector<RecordedOperation> BelievedOperations(const std::vector<RecordedOperation>& operations,
                                                  const RecordTrust& trust, std::vector<std::string>& notBelieved)
{
    std::vector<RecordedOperation> believed;
    for (const RecordedOperation& operation : operations) {
        const std::string why = OperationDistrust(operation.start, trust);
        if (!why.empty()) {
            notBelieved.push_back("the recorded " + operation.start.operation + " operation into [" +
                                  operation.start.root + "] is not believed: " + why);
            // The created lines of a dropped operation are not looked at, so it leaves one entry
            // in notBelieved however many folders it names.
            continue;
        }
        // The copy carries the begun, removed and finished facts over unchanged; its created list
        // alone is emptied and filled again with the lines that pass.
        RecordedOperation kept = operation;
        kept.start.created.clear();
        for (const std::string& folder : operation.start.created) {
            const std::string line = CreatedDistrust(folder, operation.start, trust);
            if (line.empty())
                kept.start.created.push_back(folder);
            else
                notBelieved.push_back("the record's line \"created " + folder + "\" is not believed: " + line);
        }
        // Kept even when none of its created lines passed: its units can still be rolled back,
        // with no folder of its own to delete.
        believed.push_back(std::move(kept));
    }
    return believed;
}

// With three installs into one root, the first finished, the second unfinished and the third
// stopped, the walk takes the third, then the second, and ends at the first: the result is second,
// third.
std::vector<RecordedOperation> OperationsToRollBack(const std::vector<RecordedOperation>& operations)
{
    // The empty test must come first, since back() on an empty vector is undefined.
    if (operations.empty() || operations.back().start.operation != "install")
        return {};
    const RecordedOperation& stopped = operations.back();
    std::vector<RecordedOperation> taken = {stopped};
    // Starts one before the last, which is taken already. The first operation that doesn't fit
    // ends the walk, so an unfinished install behind a finished one is left alone.
    for (auto it = operations.rbegin() + 1; it != operations.rend(); ++it) {
        if (it->finished || it->start.operation != "install" || !IsSamePath(it->start.root, stopped.start.root))
            break;
        // Inserting at the front keeps the list oldest first, the order PlanRollback counts on
        // when it walks it backwards.
        taken.insert(taken.begin(), *it);
    }
    return taken;
}

// If an earlier operation began units 1, 2 and a later one 2, 3, all of them selected and none
// taken by a removal stage, the plan is 3, 2, 1: unit 2 is taken from the later operation and
// skipped in the earlier.
RollbackPlan PlanRollback(const std::vector<RecordedOperation>& operations, bool firstInstall)
{
    RollbackPlan plan;
    // Last begun first: the later operation's units before the earlier one's.
    for (auto operation = operations.rbegin(); operation != operations.rend(); ++operation)
        for (auto it = operation->begun.rbegin(); it != operation->begun.rend(); ++it) {
            const int id = *it;
            // Selection and removals are those of the same operation, so a unit passed over here
            // can still be taken through another operation that began it.
            if (Contains(operation->start.components, id) && !Contains(operation->removals, id) &&
                !Contains(plan.units, id))
                plan.units.push_back(id);
        }
    if (!firstInstall)
        return plan;
    plan.cleanUp = true;
    std::vector<std::string> created;
    for (const RecordedOperation& operation : operations)
        for (const std::string& folder : operation.start.created)
            // A drive root, a relative or empty path is never the run's to delete, whatever a record says.
            if (!IsProtectedFolder(folder, {}) && !ContainsPath(created, folder))
                created.push_back(folder);
    // Of C:\A, C:\A\Data and D:\B the plan keeps C:\A and D:\B. Each folder is also compared with
    // itself, so this needs IsPathInside to be false for equal paths; otherwise no folder would be
    // left.
    for (const std::string& folder : created) {
        const bool inside = std::any_of(created.begin(), created.end(), [&folder](const std::string& other) {
            return IsPathInside(folder, other);
        });
        if (!inside)
            plan.folders.push_back(folder);
    }
    return plan;
}

// RollbackToComplete reads these fields back, components as units and created as folders, so the
// two functions must change together or a roll-back that was ended halfway can't be taken up
// again.
RunRecordStart RollbackRecordStart(const RollbackPlan& plan, const std::string& root, const std::string& dataPath)
{
    RunRecordStart start;
    start.operation = "rollback";
    start.root = root;
    start.dataPath = dataPath;
    start.components = plan.units;
    start.created = plan.folders;
    return start;
}

AbortEnd EndOfAnAbort(StopReason stoppedBefore)
{
    switch (stoppedBefore) {
    case StopReason::kUserCancel:
    case StopReason::kDatabaseInitFailed: return AbortEnd::kEarlierStopGoesOn;
    case StopReason::kEndedByStage: return AbortEnd::kEndsWithTheStagesCode;
    case StopReason::kNone:
    case StopReason::kAbort:
    case StopReason::kGroupBound: break;
    }
    // Reached for no earlier stop, an earlier abort and a group bound, and for a value the switch
    // doesn't list.
    return AbortEnd::kEndsTheRun;
}

RollbackCompletion RollbackToComplete(const std::vector<RecordedOperation>& unfinished)
{
    RollbackCompletion completion;
    if (unfinished.empty() || unfinished.back().start.operation != "rollback")
        return completion;
    // Its own record names what was left when it began: an earlier roll-back it completed took the rest.
    const RecordedOperation& last = unfinished.back();
    completion.completes = true;
    completion.root = last.start.root;
    completion.dataPath = last.start.dataPath;
    // The planned order is kept: with components 7, 5, 3 and 7 recorded as removed, 5 and 3 are
    // left. When all are removed the unit list is empty, yet the completion still stands, because
    // the folders may remain.
    for (int id : last.start.components)
        if (!Contains(last.removed, id))
            completion.plan.units.push_back(id);
    completion.plan.cleanUp = true;
    completion.plan.folders = last.start.created;
    return completion;
}

Operation RollbackOperation(const RollbackPlan& plan, IRollbackSteps& steps)
{
    Operation operation;
    OperationStage stop = StopProcessesStage([&steps] { steps.StopProcesses(); });
    stop.whenCancelled = WhenCancelled::kRuns;
    operation.stages.push_back(std::move(stop));
    // The removal stage runs its units on the worker, one after another.
    auto failed = std::make_shared<std::vector<int>>();
    // The lambda owns a share of the failed list, because this function has returned by the time
    // the stages run. The result is passed on unchanged, so the stage still sees the failure
    // itself.
    operation.stages.push_back(RemovalStage(plan.units, [&steps, failed](int id) {
        UnitResult result = steps.RemoveComponent(id);
        if (!result.completed)
            failed->push_back(id);
        return result;
    }));
    OperationStage cleanUp;
    cleanUp.name = "clean-up";
    // With the stop stage and one count per unit, a plan of three units totals 5.
    cleanUp.counts = 1;
    cleanUp.whenCancelled = WhenCancelled::kRuns;
    // Failed removals are handed to the clean-up and don't change its outcome: the stage reports
    // kDone either way.
    cleanUp.action = [&steps, &plan, failed] {
        steps.CleanUp(plan, *failed);
        return StageOutcome::kDone;
    };
    operation.stages.push_back(std::move(cleanUp));
    return operation;
}

} // namespace SetUp
