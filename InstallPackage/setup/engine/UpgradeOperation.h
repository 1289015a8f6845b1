#pragma once
// The upgrade of an installed product as one operation of stages: the database-upgrade check, the
// implicit database upgrade (only when the check asks for it), the upgrade of the installed parts (the
// repair with run mode 3, in the folder the upgraded product is registered in) and, when an older
// product of the package's upgrade list is taken over, the take-over of its entry, shortcuts and public
// folder. Each stage that cannot go on ends the operation with its own exit code, and no later stage
// runs. One folder keeps exactly one entry: the older product's is taken over as soon as the upgrade of
// the installed parts has written this product's entry there, whatever a later step of that upgrade
// recorded (its code stays the operation's); without this product's entry the older one stays as it was.
//
// No operating system here: the engine gives the stages their work (IUpgradeSteps); the native tests
// stand in for it.
#include <functional>
#include <string>
#include <vector>

#include "OperationRun.h"

namespace SetUp {

// The database-upgrade check's answers (CProcessMgr::CheckDbUpgradeType).
constexpr int kDbUpgradeCheckFailed = -1;
constexpr int kDbUpgradeImplicit = 2;
// The caller has not run the check: the operation runs it as its first stage.
constexpr int kDbUpgradeNotChecked = -2;

// What the check answered: its type, and for a refusal the exit code the refusal calls for (1618 for a
// tool of an earlier run that still runs, 1460 for a tool without progress within its bound, 1627 else).
struct DbUpgradeCheckAnswer {
    int type = kDbUpgradeCheckFailed;
    int refusalCode = 1627;
};

struct UpgradePlan {
    // The check's answer when the caller ran it already (a page that waited for it); else the stage runs it.
    int checkedType = kDbUpgradeNotChecked;
    // The installed product holds the database upgrade tool (the platform servers, the ADS server): only
    // then is there a database to check; a product without it (the stream media server alone, the
    // open-API stack, storage access, Calderin) skips the check, which could only fail for want of the tool.
    bool checksDatabase = true;
    // The implicit upgrade is asked for before it starts, and its data part after it (a user is there);
    // without a user both go ahead.
    bool asksUser = false;
    // An older product of the upgrade list is taken over once this product's entry names its folder.
    bool takesOver = false;
};

// The work of the upgrade's stages, on the engine's side.
class IUpgradeSteps {
public:
    virtual ~IUpgradeSteps() = default;
    // The database-upgrade check: type kDbUpgradeCheckFailed (with its refusal's code), kDbUpgradeImplicit,
    // or another type (nothing first).
    virtual DbUpgradeCheckAnswer CheckDatabase() = 0;
    // Asked only when the plan asksUser: whether the implicit upgrade starts.
    virtual bool ImplicitUpgradeAccepted() = 0;
    // The implicit database upgrade: its exit code (0 when the database was upgraded).
    virtual int ImplicitUpgrade() = 0;
    // Asked only when the plan asksUser, after the implicit upgrade: whether the program and the
    // incremental data are upgraded now.
    virtual bool DataPartAccepted() = 0;
    // The declined data part: the upgrade tool is told to undo its incremental part.
    virtual void UndoDataPart() = 0;
    // The repair of the installed parts as an upgrade: its exit code (0 when nothing failed).
    virtual int UpgradeInstalledParts() = 0;
    // Whether this product's uninstall entry now names the upgraded folder (the repair wrote it).
    virtual bool OwnEntryWritten() = 0;
    // The older product's uninstall entry, shortcuts and public folder go.
    virtual void TakeOver() = 0;
};

// The stages for the plan; the steps object and the outcome must outlive the operation's run.
Operation UpgradeOperation(const UpgradePlan& plan, IUpgradeSteps& steps, OperationOutcome& outcome);

// Runs the upgrade's stages on its own operation object and returns the exit code its outcome gives
// (OutcomeExitCode): 0 only when every stage that ran succeeded; the check's refusal code for a failed
// check, 1602 for a declined implicit upgrade or data part, a failed stage's own code otherwise.
// stageEnded, when given, hears each stage's end (the engine logs it).
int RunUpgrade(const UpgradePlan& plan, IUpgradeSteps& steps, OperationRun& operation,
               const std::function<void(const std::string& stage, StageEnd how)>& stageEnded = nullptr);

} // namespace SetUp
