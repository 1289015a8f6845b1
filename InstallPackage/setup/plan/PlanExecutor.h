#pragma once
// The one executor of plans (Plan.h). It runs the actions in order, waits for each (through the
// runner, within the action's time-out), judges it (see Plan.h), logs one line before and one line
// after every action in one format, stops the step at the first failed vital action, notes a failed
// best-effort action and goes on, asks the cancel query between actions, and returns what happened.
//
// The computer is reached only through an IActionRunner: the Windows one (SystemActionRunner.h) in
// the program, a recording stand-in in the tests of the steps' plans.
#include <functional>
#include <string>
#include <vector>

#include "Plan.h"

namespace SetUp {

// What the runner saw of one action.
struct ActionReport {
    bool completed = false; // it ran to its end within its time-out
    bool succeeded = false; // completed, and its defined result says success (exit code 0, the call's result)
    std::string detail;     // for the log: an exit code, a system error, what was missing
    bool timedOut = false;  // still running at its time-out: it was ended with everything it started
    bool leftRunning = false; // a watched child without progress at its bound: left running, not ended
    bool cancelled = false;   // the operation's cancel ended it, or came before it started (endsOnCancel)
    // A removal (a service, a program to end) whose last look found nothing of what it removes (nothing
    // there from the start, or, for a service, its name free at the end): the absence it is to leave was
    // what it saw when it ran, so the executor does not ask for it again at once.
    bool foundAbsent = false;
};

class IActionRunner {
public:
    virtual ~IActionRunner() = default;
    // Performs the action and returns when it has ended or its time-out has passed (a child still
    // running then is ended with everything it started). Lines that are not valid never get here.
    virtual ActionReport Perform(const Action& action) = 0;
    // Whether the condition holds now.
    virtual bool Holds(const Postcondition& condition) = 0;
    // The step's plan has ended (run through, stopped or cancelled): what the runner noted of the
    // computer during the step serves no later step.
    virtual void StepEnded() {}
};

struct ActionResult {
    enum Outcome {
        kDone,   // succeeded
        kFailed, // a vital action failed: the step stopped here
        kPassed, // a best-effort action failed and the step went on
        kNotRun, // after a failed vital action or a cancel
    };
    std::string description;
    Outcome outcome = kNotRun;
    std::string detail;
    bool timedOut = false; // the runner ended it at its time-out (see ActionReport)
    bool leftRunning = false; // a watched child left running at its bound (see ActionReport)
    bool cancelled = false; // ended by the operation's cancel, or not started after it (see ActionReport)
    bool skipped = false;  // done without being performed: its OnlyIf condition did not hold
};

struct StepResult {
    enum Status { kOk, kFailed, kCancelled };
    Status status = kOk;
    std::vector<ActionResult> actions; // one per action of the plan, in order

    bool Ok() const { return status == kOk; }
    // Whether an action's child was left running at its progress bound.
    bool LeftRunning() const
    {
        for (const ActionResult& action : actions)
            if (action.leftRunning)
                return true;
        return false;
    }
};

// Answers whether the run was cancelled; an empty query never cancels.
using CancelQuery = std::function<bool()>;

// Runs the plan of the named step. An action whose OnlyIf condition does not hold right before it is
// skipped (done, logged with the reason). The cancel query is asked before every action but the first, so
// a one-action plan always runs. A step of a roll-back must pass an empty query: the roll-back runs
// while the cancel that started it is still set.
StepResult ExecutePlan(const std::string& step, const Plan& plan, IActionRunner& runner,
                       const CancelQuery& cancelled = CancelQuery());

const char* OutcomeName(ActionResult::Outcome outcome);

} // namespace SetUp
