// The upgrade's stages (UpgradeOperation.h).
#include "UpgradeOperation.h"

#include <memory>
#include <thread>

#include "ExitCodes.h"

namespace SetUp {

namespace {

// No record of its own: the upgrade of the installed parts writes the run record; each stage's end is
// passed on.
class StageListener : public IRunRecordWriter {
public:
    explicit StageListener(std::function<void(const std::string&, StageEnd)> heard) : m_heard(std::move(heard)) {}
    bool Begin(const std::string&, const RunRecordStart&) override { return true; }
    void UnitBegins(int) override {}
    void UnitEnds(int, UnitEnd, const std::string&) override {}
    void StageEnds(const std::string& name, StageEnd how) override
    {
        if (m_heard)
            m_heard(name, how);
    }
    void RunEnds(const RunEndFacts&) override {}

private:
    std::function<void(const std::string&, StageEnd)> m_heard;
};

// Ends the operation with the stage's code.
StageOutcome EndWith(OperationOutcome& outcome, int exitCode, const std::string& why)
{
    outcome.Fail(FailureKind::kOther, why);
    outcome.Stop(StopReason::kEndedByStage, exitCode);
    return StageOutcome::kEndsOperation;
}

} // namespace

Operation UpgradeOperation(const UpgradePlan& plan, IUpgradeSteps& steps, OperationOutcome& outcome)
{
    // The check's answer, shared by the stages after it.
    const auto type = std::make_shared<int>(plan.checkedType);
    Operation operation;

    OperationStage check;
    check.name = "database-upgrade check";
    check.action = [type, plan, &steps, &outcome] {
        int refusalCode = kExitDatabaseUpgradeFailed;
        if (*type == kDbUpgradeNotChecked && plan.checksDatabase) {
            const DbUpgradeCheckAnswer answer = steps.CheckDatabase();
            *type = answer.type;
            refusalCode = answer.refusalCode;
        }
        if (*type == kDbUpgradeCheckFailed)
            return EndWith(outcome, refusalCode, "the database-upgrade check failed");
        return StageOutcome::kDone;
    };
    operation.stages.push_back(check);

    OperationStage implicit;
    implicit.name = "implicit database upgrade";
    implicit.action = [type, plan, &steps, &outcome] {
        if (*type != kDbUpgradeImplicit)
            return StageOutcome::kDone;
        if (plan.asksUser && !steps.ImplicitUpgradeAccepted())
            return EndWith(outcome, kExitDatabaseUpgradeDeclined, "the implicit database upgrade was declined");
        const int code = steps.ImplicitUpgrade();
        if (code != kExitSuccess)
            return EndWith(outcome, code, "the implicit database upgrade did not end well");
        if (plan.asksUser && !steps.DataPartAccepted()) {
            steps.UndoDataPart();
            return EndWith(outcome, kExitDatabaseUpgradeDeclined,
                           "the upgrade of the program and the incremental data was declined");
        }
        return StageOutcome::kDone;
    };
    operation.stages.push_back(implicit);

    // Whether this product's entry names the folder after the upgrade of the parts, and how the parts
    // ended: the take-over follows the entry, the operation's code the parts.
    const auto entryWritten = std::make_shared<bool>(false);
    const auto partsCode = std::make_shared<int>(kExitSuccess);

    OperationStage parts;
    parts.name = "upgrade of the installed parts";
    parts.action = [plan, entryWritten, partsCode, &steps, &outcome] {
        *partsCode = steps.UpgradeInstalledParts();
        *entryWritten = plan.takesOver && steps.OwnEntryWritten();
        if (*partsCode != kExitSuccess && !*entryWritten)
            return EndWith(outcome, *partsCode, "the upgrade of the installed parts did not end well");
        return StageOutcome::kDone;
    };
    operation.stages.push_back(parts);

    if (plan.takesOver) {
        OperationStage takeOver;
        takeOver.name = "take-over of the older product";
        takeOver.action = [entryWritten, partsCode, &steps, &outcome] {
            // This product's entry names the folder: the older one goes, or two products would claim it
            // (the older uninstaller would remove this installation). The parts' failure stays the end.
            if (!*entryWritten)
                return EndWith(outcome, kExitInstallFailure,
                               "this product's entry was not written: the older product keeps its own");
            steps.TakeOver();
            if (*partsCode != kExitSuccess)
                return EndWith(outcome, *partsCode, "the upgrade of the installed parts did not end well");
            return StageOutcome::kDone;
        };
        operation.stages.push_back(takeOver);
    }
    return operation;
}

int RunUpgrade(const UpgradePlan& plan, IUpgradeSteps& steps, OperationRun& operation,
               const std::function<void(const std::string& stage, StageEnd how)>& stageEnded)
{
    // The operation is the runner's host: its outcome and its stage count (it reports no progress of its
    // own: its stages' operations do).
    StageListener listener(stageEnded);
    OperationRunner runner(operation, listener);
    const Operation stages = UpgradeOperation(plan, steps, operation.Outcome());
    operation.SetStageTotal(stages.StageTotal());
    runner.Run(stages);
    operation.Outcome().Finish();
    return operation.Outcome().ExitCode();
}

} // namespace SetUp
