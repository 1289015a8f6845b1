#pragma once
// What an operation's log says of where it was decided: the engine gathers the run and builds the stage
// list (with its total) on the thread that asks for the operation, and its worker, another thread, only
// runs that list. The lines read here: "the run is gathered for [<root>] on thread <id>", "the <name>
// operation is decided on thread <id>: its stages [...], <total> counted" and "the <name> operation runs on
// thread <id>".
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace enginetest {

// The thread named after "<prefix>" in the log's first line holding the prefix ("" when none does).
inline std::string ThreadNamedAfter(const std::string& log, const std::string& prefix)
{
    const size_t at = log.find(prefix);
    if (at == std::string::npos)
        return "";
    const size_t thread = log.find("thread ", at);
    const size_t lineEnd = log.find('\n', at);
    if (thread == std::string::npos || (lineEnd != std::string::npos && thread > lineEnd))
        return "";
    const size_t digits = thread + 7;
    size_t end = digits;
    while (end < log.size() && log[end] >= '0' && log[end] <= '9')
        ++end;
    return log.substr(digits, end - digits);
}

// The log of one operation, asked for on the calling thread: its run gathered once, on this thread; its stage
// list built and its total set here, before the worker's first line; the worker a thread of its own.
inline void ExpectDecidedHereAndRunByItsWorker(const std::string& log, const std::string& operation, int total)
{
    const std::string here = std::to_string(GetCurrentThreadId());
    int gathered = 0;
    for (size_t at = log.find("the run is gathered for"); at != std::string::npos;
         at = log.find("the run is gathered for", at + 1))
        ++gathered;
    EXPECT_EQ(gathered, 1) << "the " << operation << " operation's run gathered more than once";
    EXPECT_EQ(ThreadNamedAfter(log, "the run is gathered for"), here) << "the run was not gathered by its caller";

    const std::string decidedLine = "the " + operation + " operation is decided on thread ";
    const std::string runsLine = "the " + operation + " operation runs on thread ";
    const size_t decided = log.find(decidedLine);
    const size_t runs = log.find(runsLine);
    ASSERT_NE(decided, std::string::npos) << decidedLine;
    ASSERT_NE(runs, std::string::npos) << runsLine;
    EXPECT_EQ(ThreadNamedAfter(log, decidedLine), here) << "the stage list was not built by its caller";
    const std::string decision = log.substr(decided, log.find('\n', decided) - decided);
    EXPECT_NE(decision.find("], " + std::to_string(total) + " counted"), std::string::npos) << decision;
    EXPECT_LT(decided, runs) << "the worker ran before the stage list was built";
    const std::string worker = ThreadNamedAfter(log, runsLine);
    EXPECT_FALSE(worker.empty());
    EXPECT_NE(worker, here) << "the operation ran on its caller's thread";
}

} // namespace enginetest
