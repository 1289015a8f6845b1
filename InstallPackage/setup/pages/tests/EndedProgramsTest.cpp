// Which of the desktop programs a page ended are started again: each path once, where its file is still
// there, nothing runs it now and only administrators may change it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pages/EndedPrograms.h"

namespace {

struct Case {
    const char* what;
    std::vector<std::string> ended;
    std::set<std::string> gone;    // files the roll-back took
    std::set<std::string> running; // programs running again by now
    std::vector<std::string> expected;
    std::set<std::string> changeable = {}; // programs (or their folders) a standard user may change
};

TEST(EndedPrograms, EachProgramThatRanIsStartedAgainOnceWhereItsFileIsThereAndNothingRunsIt)
{
    const std::string gui = "C:\\R\\VRX Servers\\TuvoAgent\\TuvoAgentGUI.exe";
    const std::string pd = "C:\\C\\Client\\TuvoPD.exe";
    const std::string web = "C:\\C\\Client\\TuvoWebEngineProcess.exe";
    const Case cases[] = {
        {"nothing ended", {}, {}, {}, {}},
        {"each ended one, in the order ended", {pd, web, gui}, {}, {}, {pd, web, gui}},
        {"two processes of one program: started once", {web, web, gui}, {}, {}, {web, gui}},
        {"the same path in another case and with '/': started once",
         {gui, "c:/r/vrx servers/tuvoagent/tuvoagentgui.exe"}, {}, {}, {gui}},
        {"its file taken back by the roll-back", {pd, gui}, {gui}, {}, {pd}},
        {"started again already by the run's own end", {pd, gui}, {}, {gui}, {pd}},
        {"an empty path (its image could not be read)", {"", pd}, {}, {}, {pd}},
        {"a program others may change is left for the user to start", {pd, web, gui}, {}, {}, {gui}, {pd, web}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> start = Pages::ProgramsToStartAgain(
            c.ended, [&](const std::string& program) { return c.gone.count(program) == 0; },
            [&](const std::string& program) { return c.running.count(program) != 0; },
            [&](const std::string& program) { return c.changeable.count(program) == 0; });
        EXPECT_EQ(start, c.expected) << c.what;
    }
}

} // namespace
