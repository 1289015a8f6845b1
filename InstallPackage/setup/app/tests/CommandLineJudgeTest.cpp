// The command line's verdict, per package and install mode: the unattended run it starts, or its
// refusal with the exit code, decided before the run looks at the machine.
#include <gtest/gtest.h>

#include <string>

#include "ExitCodes.h"
#include "app/CommandLineJudge.h"
#include "config/Codes.h"

namespace {

using SetUp::CommandLineRun;

// One row of the table below: the first three members are the input handed to JudgeCommandLine,
// the last two the expected answer. Rows are filled by position, and productType and installMode
// are both plain ints, so two swapped values still compile and silently test another combination.
struct Case {
    int productType;
    int installMode;
    const char* commandLine;
    CommandLineRun run;
    // Rows that expect another run leave this at 0. The loop compares it for kRefused only, so
    // that 0 is no claim about the exit code of an accepted line.
    int exitCode = 0; // a refusal's
};

// Turns a run into text so that a failed comparison prints words instead of an enumerator's raw
// value. The test compares these texts, not the enumerators, so each run needs a text of its own:
// two runs sharing one would pass for each other.
std::string Name(CommandLineRun run)
{
    switch (run) {
    case CommandLineRun::kRefused: return "refused";
    case CommandLineRun::kExtraction: return "extraction";
    case CommandLineRun::kVersionRefused: return "version refused";
    case CommandLineRun::kSilentInstall: return "silent install";
    case CommandLineRun::kSilentRepair: return "silent repair";
    case CommandLineRun::kSilentRemoval: return "silent removal";
    case CommandLineRun::kSilentUpgrade: return "silent upgrade";
    case CommandLineRun::kQuietClientInstall: return "quiet client install";
    case CommandLineRun::kQuietClientReinstall: return "quiet client reinstall";
    case CommandLineRun::kQuietClientUpgrade: return "quiet client upgrade";
    }
    // Reached only by a value without a case above. A new enumerator needs its case here, or its
    // failures would all read "?".
    return "?";
}

// Short names keep each table row on one line; the values stay those of the program's own
// constants.
constexpr int kFirst = SetUp::kInstallModeFirstInstall;
constexpr int kSame = SetUp::kInstallModeSameVersion;
constexpr int kOlder = SetUp::kInstallModeUpgrade;
constexpr int kPatch = SetUp::kInstallModePatchUpgrade;
constexpr int kNewer = SetUp::kInstallModeNewerInstalled;
// In this mode even "/s" is expected to end as kVersionRefused, while the same text in a first
// installation is a bad command line. The installed version therefore decides before the spelling
// does.
constexpr int kPatchOnOlder = SetUp::kInstallModePatchOnOlder;
// The usual code of a refusal. A "d" with nothing installed has a different one,
// kExitNothingToRemove, except for the language pack, which answers kBad there too.
constexpr int kBad = SetUp::kExitBadCommandLine;

TEST(CommandLineJudge, EveryPackageAndInstallMode)
{
    using R = CommandLineRun;
    // The same text can change its meaning with the mode, so a row is read as a whole. For the
    // desktop client "d" is refused with kExitNothingToRemove at kFirst, starts a removal at kSame
    // and is refused with kBad at kOlder. Likewise "silent" is refused at kFirst as no valid
    // folder, yet "again" at kSame starts a reinstall.
    const Case cases[] = {
        // The full platform: only a lower-case first letter counts; "S" and "/s" are refused before
        // anything else is looked at.
        {SetUp::kProductFull, kFirst, "s", R::kSilentInstall},
        {SetUp::kProductFull, kFirst, "silent please", R::kSilentInstall},
        {SetUp::kProductFull, kFirst, "S", R::kRefused, kBad},
        {SetUp::kProductFull, kFirst, "/s", R::kRefused, kBad},
        {SetUp::kProductFull, kFirst, "u", R::kRefused, kBad},
        {SetUp::kProductFull, kFirst, "/q", R::kRefused, kBad},
        {SetUp::kProductFull, kFirst, "d", R::kRefused, SetUp::kExitNothingToRemove},
        {SetUp::kProductFull, kSame, "s", R::kSilentRepair},
        {SetUp::kProductFull, kSame, "d", R::kSilentRemoval},
        {SetUp::kProductFull, kSame, "D", R::kRefused, kBad},
        {SetUp::kProductFull, kSame, "u", R::kRefused, kBad},
        {SetUp::kProductFull, kOlder, "s", R::kSilentUpgrade},
        {SetUp::kProductFull, kPatch, "s", R::kSilentUpgrade},
        {SetUp::kProductFull, kOlder, "d", R::kRefused, kBad},
        {SetUp::kProductFull, kNewer, "s", R::kVersionRefused},
        {SetUp::kProductFull, kPatchOnOlder, "/s", R::kVersionRefused},
        {SetUp::kProductVarnetPro, kFirst, "s", R::kSilentInstall},
        {SetUp::kProductWyfeVarnet, kFirst, "S", R::kRefused, kBad},
        // The ADS package: "u" in any mode, before the installed version is looked at.
        {SetUp::kProductAds, kFirst, "u", R::kExtraction},
        {SetUp::kProductAds, kSame, "unpack", R::kExtraction},
        {SetUp::kProductAds, kNewer, "u", R::kExtraction},
        {SetUp::kProductAds, kFirst, "U", R::kRefused, kBad},
        {SetUp::kProductAds, kFirst, "s", R::kSilentInstall},
        {SetUp::kProductAds, kSame, "d", R::kSilentRemoval},
        {SetUp::kProductOpenApi, kFirst, "s", R::kSilentInstall},
        {SetUp::kProductOpenApi, kFirst, "u", R::kRefused, kBad},
        {SetUp::kProductSac, kFirst, "s", R::kSilentInstall},
        {SetUp::kProductSac, kFirst, "/s", R::kRefused, kBad},
        {SetUp::kProductSac, kSame, "s", R::kSilentRepair},
        // Calderin: no silent first installation, but its installation is repaired and removed.
        {SetUp::kProductCalderin, kFirst, "s", R::kRefused, kBad},
        {SetUp::kProductCalderin, kFirst, "d", R::kRefused, SetUp::kExitNothingToRemove},
        {SetUp::kProductCalderin, kSame, "s", R::kSilentRepair},
        {SetUp::kProductCalderin, kSame, "d", R::kSilentRemoval},
        {SetUp::kProductCalderin, kOlder, "s", R::kSilentUpgrade},
        // The language pack accepts none, in any mode.
        {SetUp::kProductLanguage, kFirst, "s", R::kRefused, kBad},
        {SetUp::kProductLanguage, kFirst, "d", R::kRefused, kBad},
        {SetUp::kProductLanguage, kSame, "s", R::kRefused, kBad},
        // The desktop client: exactly "/q" or an absolute folder of the path rule.
        {SetUp::kProductClient, kFirst, "/q", R::kQuietClientInstall},
        {SetUp::kProductClient, kFirst, "D:\\Clients\\Vantrel (x64)", R::kQuietClientInstall},
        {SetUp::kProductClient, kFirst, "c:/clients/one", R::kRefused, kBad},
        {SetUp::kProductClient, kFirst, "silent", R::kRefused, kBad},
        {SetUp::kProductClient, kFirst, "relative\\folder", R::kRefused, kBad},
        {SetUp::kProductClient, kFirst, "C:relative", R::kRefused, kBad},
        {SetUp::kProductClient, kFirst, "C:\\", R::kRefused, kBad},
        {SetUp::kProductClient, kFirst, "A:\\Client", R::kRefused, kBad},
        {SetUp::kProductClient, kFirst, "\\\\server\\share\\Client", R::kRefused, kBad},
        {SetUp::kProductClient, kFirst, "C:\\Client & echo x", R::kRefused, kBad},
        // Folder names Windows does not keep as written: another folder, or a device.
        {SetUp::kProductClient, kFirst, "C:\\Client\\..\\Windows", R::kRefused, kBad},
        {SetUp::kProductClient, kFirst, "C:\\Client.", R::kRefused, kBad},
        {SetUp::kProductClient, kFirst, "C:\\Client \\x", R::kRefused, kBad},
        {SetUp::kProductClient, kFirst, "C:\\Client\\CON", R::kRefused, kBad},
        {SetUp::kProductClient, kFirst, "C:\\Client\\lpt1.txt", R::kRefused, kBad},
        {SetUp::kProductClient, kFirst, "/Q", R::kRefused, kBad},
        {SetUp::kProductClient, kFirst, "d", R::kRefused, SetUp::kExitNothingToRemove},
        {SetUp::kProductClient, kSame, "d", R::kSilentRemoval},
        {SetUp::kProductClient, kSame, "D", R::kSilentRemoval},
        {SetUp::kProductClient, kSame, "d:\\Client", R::kQuietClientReinstall},
        {SetUp::kProductClient, kOlder, "d", R::kRefused, kBad},
        {SetUp::kProductClient, kSame, "again", R::kQuietClientReinstall},
        {SetUp::kProductClient, kSame, "/q", R::kQuietClientReinstall},
        {SetUp::kProductClient, kOlder, "/q", R::kQuietClientUpgrade},
        {SetUp::kProductClient, kNewer, "/q", R::kVersionRefused},
    };
    for (const Case& c : cases) {
        // Package, mode and text all come in as arguments, so one loop can go through every
        // combination without any of the packages being installed.
        const SetUp::CommandLineVerdict verdict = SetUp::JudgeCommandLine(c.productType, c.installMode, c.commandLine);
        // All rows fail at the same source line, so this text is what identifies the row. The
        // brackets make spaces at either end of the command line visible.
        const std::string where = "product type " + std::to_string(c.productType) + ", install mode " +
                                  std::to_string(c.installMode) + ", command line [" + c.commandLine + "]";
        // EXPECT rather than ASSERT: a wrong row is reported and the remaining rows are still
        // judged.
        EXPECT_EQ(Name(verdict.run), Name(c.run)) << where;
        // kVersionRefused is a run of its own and does not enter here; for those rows only the run
        // is checked.
        if (c.run == CommandLineRun::kRefused) {
            EXPECT_EQ(verdict.exitCode, c.exitCode) << where;
            // Only the presence of a log line is required here; the wording is checked for three
            // examples in the next test.
            EXPECT_FALSE(verdict.logLine.empty()) << where;
        }
    }
}

// The refusals' log lines name what was refused: the deployment tool's log shows the line it passed.
TEST(CommandLineJudge, RefusalsNameTheirCommandLine)
{
    // The whole line is compared, spelling included, so any change to the message's text must be
    // made here as well. The refused "/s" has to appear between the brackets.
    EXPECT_EQ(SetUp::JudgeCommandLine(SetUp::kProductFull, kFirst, "/s").logLine,
              "Slient install param error! current param is [/s]");
    // This refusal is a fixed text without the command line, since the language pack turns down
    // "s" whatever its form.
    EXPECT_EQ(SetUp::JudgeCommandLine(SetUp::kProductLanguage, kFirst, "s").logLine, "Don't support slient install");
    const std::string client = SetUp::JudgeCommandLine(SetUp::kProductClient, kFirst, "silent").logLine;
    // Only this part is searched for, so the words around it may change freely. On failure the
    // complete log line is printed.
    EXPECT_NE(client.find("[silent] is not a valid install path"), std::string::npos) << client;
}

} // namespace
