// The command line's verdict by package and install mode (portable; tested natively).
#include "CommandLineJudge.h"

#include "ExitCodes.h"
#include "base/FileUtils.h"
#include "components/PlatformProcesses.h"
#include "config/Codes.h"

namespace SetUp {

namespace {

CommandLineVerdict Run(CommandLineRun run)
{
    CommandLineVerdict verdict;
    verdict.run = run;
    return verdict;
}

CommandLineVerdict Refused(const std::string& logLine, int exitCode = kExitBadCommandLine)
{
    CommandLineVerdict verdict;
    verdict.exitCode = exitCode;
    verdict.logLine = logLine;
    return verdict;
}

CommandLineVerdict AsksForNothing(const std::string& commandLine)
{
    return Refused("command line [" + commandLine + "] asks for nothing in this install mode");
}

CommandLineVerdict ParamError(const std::string& commandLine)
{
    return Refused("Slient install param error! current param is [" + commandLine + "]");
}

CommandLineVerdict NoSilentInstall()
{
    return Refused("Don't support slient install");
}

// A removal's verdict: only an installation of this version is removed.
CommandLineVerdict Removal(int installMode, const std::string& commandLine)
{
        if (installMode == kInstallModeSameVersion)
            return Run(CommandLineRun::kSilentRemoval);
        if (installMode == kInstallModeFirstInstall)
            return Refused("no installation of this product is registered: nothing to remove", kExitNothingToRemove);
        return AsksForNothing(commandLine);
}

CommandLineVerdict ClientPackage(int installMode, const std::string& commandLine)
{
    // Any other text is a folder or a reinstall (a folder on drive D: too), so the client's removal is
    // the command line "d" alone.
    if (commandLine == "d" || commandLine == "D")
        return Removal(installMode, commandLine);
    switch (installMode) {
    case kInstallModeFirstInstall:
        if (commandLine == "/q" || IsCommandLineClientFolder(commandLine))
            return Run(CommandLineRun::kQuietClientInstall);
        return Refused("the client folder [" + commandLine +
                       "] is not a valid install path (an absolute folder \"X:\\...\" of the path rule): nothing is "
                       "installed");
    // Any text: the registered folder is the one installed again.
    case kInstallModeSameVersion: return Run(CommandLineRun::kQuietClientReinstall);
    case kInstallModeUpgrade:
    case kInstallModePatchUpgrade: return Run(CommandLineRun::kQuietClientUpgrade);
    default: return AsksForNothing(commandLine);
    }
}

} // namespace

bool IsCommandLineClientFolder(const std::string& folder)
{
    return folder.size() > 3 && folder[1] == ':' && folder[2] == '\\' && Base::IsValidInstallPath(folder);
}

CommandLineVerdict JudgeCommandLine(int productType, int installMode, const std::string& commandLine)
{
    const char first = commandLine.empty() ? '\0' : commandLine[0];
    // The extraction run writes files for a deployment tool and looks at nothing installed.
    if (productType == kProductAds && first == 'u')
        return Run(CommandLineRun::kExtraction);
    if (installMode == kInstallModeNewerInstalled || installMode == kInstallModePatchOnOlder)
        return Run(CommandLineRun::kVersionRefused);
    if (productType == kProductClient)
        return ClientPackage(installMode, commandLine);
    // The language pack has no unattended road in any mode.
    if (productType == kProductLanguage)
        return first == 's' ? NoSilentInstall() : ParamError(commandLine);
    if (first == 'd')
        return Removal(installMode, commandLine);
    switch (installMode) {
    case kInstallModeFirstInstall:
        if (first != 's')
            return ParamError(commandLine);
        return SilentInstallParts(productType, nullptr).empty() ? NoSilentInstall()
                                                                : Run(CommandLineRun::kSilentInstall);
    case kInstallModeSameVersion:
        return first == 's' ? Run(CommandLineRun::kSilentRepair) : AsksForNothing(commandLine);
    case kInstallModeUpgrade:
    case kInstallModePatchUpgrade:
        return first == 's' ? Run(CommandLineRun::kSilentUpgrade) : AsksForNothing(commandLine);
    default: return AsksForNothing(commandLine);
    }
}

} // namespace SetUp
