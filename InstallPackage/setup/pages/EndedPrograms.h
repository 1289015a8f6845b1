#pragma once
// The desktop programs of ours (the agent's desktop program, the web engine's processes) that a page ended
// before the operation it starts, and their start again when the run ends without that operation's work:
// a refusal after they were ended, a cancelled or aborted installation, a stopped repair or modify. They
// run again as they ran before: each program that ran, from its own path, once.
#include <functional>
#include <string>
#include <vector>

namespace Pages {

// OS-free: of the programs ended (full paths, a program once per process that ran it), those to start
// again: each path once (paths compared as Windows compares them), where its file is still there (a
// roll-back may have taken it), no process of it runs now (the run's own end may have started it) and
// only administrators may change it (the installer runs elevated, and what it starts runs with its
// rights: a program in a folder a standard user may write is input, never run from here; the user
// starts it again).
std::vector<std::string> ProgramsToStartAgain(const std::vector<std::string>& ended,
                                              const std::function<bool(const std::string&)>& present,
                                              const std::function<bool(const std::string&)>& running,
                                              const std::function<bool(const std::string&)>& onlyAdministratorsChange);

// The programs a page ended, noted for the rest of the run (any thread).
void NoteEndedPrograms(const std::vector<std::string>& programs);

// Starts again, without waiting, each program noted ended that ProgramsToStartAgain chooses, in its own
// folder, and forgets the note: a second call starts nothing. Any thread; each start is logged.
void StartEndedProgramsAgain();

} // namespace Pages
