#pragma once
// What a command line asks of a package in an install mode, judged before the run looks at anything
// else of the machine (free of any system call; tested natively): the unattended run it starts, or its
// refusal with the exit code and the log line. A refused command line ends the run before any program
// is ended or any file is moved or deleted.
#include <string>

namespace SetUp {

enum class CommandLineRun {
    kRefused,              // not accepted: the verdict's exit code and log line say why
    kExtraction,           // the ADS package's "u": its archives into the temporary folder, whatever is installed
    kVersionRefused,       // install modes 6 and 8: the installed version refuses the package, whatever the line
    kSilentInstall,        // "s", nothing registered
    kSilentRepair,         // "s", the same version registered
    kSilentRemoval,        // "d", the same version registered
    kSilentUpgrade,        // "s", an older version registered (not in this build)
    kQuietClientInstall,   // the client package, nothing registered: "/q" (its default folder) or a folder
    kQuietClientReinstall, // the client package, the same version registered: any text
    kQuietClientUpgrade,   // the client package, an older version registered (not in this build)
};

struct CommandLineVerdict {
    CommandLineRun run = CommandLineRun::kRefused;
    int exitCode = 0;    // a refusal's: 1639, or 1605 for a removal with nothing registered
    std::string logLine; // a refusal's
    bool Refused() const { return run == CommandLineRun::kRefused; }
};

// Whether a folder given on the command line may take the desktop client: an absolute folder
// ("X:\...", drive C to Z) that keeps the path rule of a folder chosen on a page. A relative one would
// land below whatever folder the deployment tool happened to start the program in.
bool IsCommandLineClientFolder(const std::string& folder);

// The verdict on a non-empty command line of a package (its product type) in an install mode. Only the
// first character counts ("s", "d", "u", lower case); the client package takes exactly "/q" or a folder.
CommandLineVerdict JudgeCommandLine(int productType, int installMode, const std::string& commandLine);

} // namespace SetUp
