#pragma once
// One component's installation as one unit: its `installing` step, the unpacking of its archive, its
// `installed` step and the check of what it must leave, run as one sequence that stops at its first
// failed vital action. After a failed `installing` nothing is unpacked over the component's folder
// and `installed` does not run, so the "_bak" copies and the old files stay as they were.
//
// The component object keeps the unit, and every plan of its steps runs through it (Run): once a step
// has failed, the later plans of the same unit run nothing (each logged as not run, with where the unit
// stopped). The unit keeps its first failure with its reason, the step and the action that failed,
// which the engine records once for the component.
//
// An install script is judged by the service it must leave registered right after it ran, and again
// when the unit ends (EndChecks), each time where the script's check wants the service's program (a
// service of the name registered for another program's file is not ours): a service that vanishes
// after its script (an earlier removal that completed late) fails the unit. OS-free: the native tests run the steps' real plans through it.
//
// What the unit's actions saved (Plan::Saves: a kept file copied to its "_bak" name, a folder copied
// aside, the listen lines recorded in memory) and no later action has put back (Plan::Restores) is
// put back when the unit stops after its unpacking began, as its last act (PutBack): the backup copied back over the file, the
// recording written back. A unit that stops after the unpacking and before its restore thus never
// leaves the user's file only as its "_bak" copy, for a later run to replace.
//
// A put-back that fails (the file is held open) leaves the user's content only in its copy, beside a
// file that is there: a later run would take that copy for an old one and save anew over it. So the
// copy is recorded (ISavedCopyRecord), and while its record stands every later unit puts it back before
// any of its actions deletes or replaces it; when that fails again, the unit stops there, the copy
// untouched.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PlanExecutor.h"

namespace SetUp {

// A saved copy whose put-back failed: the "_bak" file or folder, and what it saves.
struct SavedCopy {
    std::string copy;
    std::string original;
    bool folder = false;
};

// Keeps the saved copies whose put-back failed across runs, until a later run puts them back.
class ISavedCopyRecord {
public:
    virtual ~ISavedCopyRecord() = default;
    // Whether the copy is recorded; `found` receives its record.
    virtual bool Find(const std::string& copy, SavedCopy& found) = 0;
    // True when the record is kept.
    virtual bool Add(const SavedCopy& saved) = 0;
    virtual bool Remove(const std::string& copy) = 0;
};

class ComponentUnit {
public:
    // Where failed put-backs are recorded and looked up (none: not recorded, nothing looked up).
    void KeepFailedPutBacksIn(ISavedCopyRecord* record) { m_record = record; }

    // A fresh unit: nothing failed yet.
    void Begin();
    // Closes the unit; Run then only executes plans, as outside any unit.
    void End();
    bool Open() const { return m_open; }

    // Runs the step's plan, unless the open unit has stopped: then nothing runs, every action is
    // reported not run and the result is failed. A failed or cancelled plan stops the open unit. A
    // recorded copy (ISavedCopyRecord) is put back right before the plan's first action that deletes
    // or replaces it, and its record removed; when that fails, the plan stops there (the unit with it).
    // The result has one entry per action of the plan as given.
    StepResult Run(const std::string& step, const Plan& plan, IActionRunner& runner,
                   const CancelQuery& cancelled = CancelQuery());
    // Stops the open unit for a reason found outside a plan (a step that cannot go on); the first
    // reason is kept.
    void Stop(const std::string& reason);

    // Checks that every service an action of the open unit was done leaving registered is registered
    // still; run as the unit's last move.
    Plan EndChecks() const;

    // What the unit's actions saved and nothing has put back yet, in the order saved: for each, the
    // backup copied back over what it saved (a file by copy, a folder by xcopy), or the action's own
    // put-back; every action best effort, so that one that fails does not keep back the others. The
    // backups stay where they are.
    Plan PutBackPlan() const;
    // Runs PutBackPlan when there is something to put back (logged, with where the unit stopped),
    // also after the unit stopped, once the unpacking has begun (before it, everything saved is still
    // where it was, and a recording carried into the old files could change them). A copy that could
    // not be put back is recorded for a later run. True when nothing was left not put back.
    bool PutBack(IActionRunner& runner);
    // The unpacking begins: from now on what the unit saved may be overwritten (RunUnit calls it).
    void UnpackBegins() { m_unpackBegun = true; }

    bool Stopped() const { return !m_failure.empty(); }
    // Where and why the unit stopped: "step <step> stopped at: <action> -- <detail>".
    const std::string& Failure() const { return m_failure; }

private:
    bool m_open = false;
    bool m_unpackBegun = false;
    std::string m_failure;
    // Services left registered by actions done in the unit, each with the folder its program must lie in.
    std::vector<Postcondition> m_registered;
    struct Saved {
        std::string what;
        Action putBack;
    };
    std::vector<Saved> m_saved; // saved by actions done in the unit and not put back yet
    ISavedCopyRecord* m_record = nullptr;

    void NoteSavesAndRestores(const Plan& plan, const StepResult& result);
    // The plan with the put-back of each recorded copy it touches inserted before the first action
    // that does; `owed` receives, by index in the returned plan, the copies put back there.
    Plan WithOwedPutBacks(const Plan& plan, std::vector<std::pair<size_t, SavedCopy>>& owed) const;
};

// The moves of one component's unit, in their order. Each runs its plans through the unit.
struct UnitMoves {
    std::function<void()> installing;
    std::function<void()> unpack;
    std::function<void()> installed;
    std::function<void()> endChecks; // what the unit must leave, checked once its steps have run
    // Run once the unit has stopped, as its last act: puts back what it saved (ComponentUnit::PutBack).
    std::function<void()> putBack;
};

// Runs the moves in order inside a fresh unit and stops before the first move that comes after the
// unit stopped: a failed `installing` is followed by no unpack and no `installed`; a unit that stopped
// ends with its put-back. True when the unit ran to its end without a failure; the unit is closed again
// in either case.
bool RunUnit(ComponentUnit& unit, const UnitMoves& moves);

} // namespace SetUp
