// The desktop client's plans (component 101), run by run, without touching the computer: what each run
// deletes, registers and starts, the command lines of the client's setup program and of the player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/tests/StepPlansSupport.h"
#include "components/client/ClientPlans.h"
#include "config/Codes.h"

using namespace SetUp;
using namespace stepplans;

namespace {

// Must match the root that the shared fact builders set ("C:\P"), because nearly all expected
// lines are built from it.
const std::string kClient = "C:\\P\\Client";
// Key path and value name joined in one string, the way the plan's descriptions print a registry
// value.
const std::string kRunKey = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\PreloadDll";

// What the machine has: the package's GUID entry, the old player's uninstaller.
enum Present { kGuidPackage = 1, kPlayerUninstaller = 2 };

// The two display names differ, so an expected line shows which one filled the text: an upgrade
// looks for "Uninstall Vantrel Control Client", the removal for "Uninstall Vantrel Platform
// Control Client". chineseSystem stays false, which gives the player /LANG="English".
ClientFacts Client(int present = kGuidPackage | kPlayerUninstaller)
{
    ClientFacts client;
    client.clientGuidPackage = (present & kGuidPackage) != 0;
    client.playerUninstallerPresent = (present & kPlayerUninstaller) != 0;
    client.playerInstallerPresent = true;
    client.systemDrive = "C:";
    client.brandName = "Vantrel";
    client.clientShortcutText = L"%s Control Client";
    client.uninstallShortcutText = L"Uninstall %s Control Client";
    client.displayName = L"Vantrel Platform";
    client.clientDisplayName = L"Vantrel";
    return client;
}

// Counts lines, not occurrences: a line that holds the part twice still counts once.
int CountMentions(const std::vector<std::string>& lines, const std::string& part)
{
    int count = 0;
    for (const std::string& line : lines)
        count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

// These parameters tell the upgrade's removal of the old player from the client's own removal,
// which runs the same unins000.exe with /DIR and /TASKS.
const std::string kOldPlayerRun =
    "run \"C:\\P\\Client\\Pelvane\\unins000.exe\" /silent /VERYSILENT /suppressmsgboxes";

} // namespace

// Table test: each row names the effects its run must have, and every effect it leaves out is
// checked to be absent, because each expectation compares a found line with a flag.
TEST(ClientPlans, BeforeTheUnpackingByRun)
{
    // What the plan does.
    enum Does {
        // One bit for each effect, so a row can combine them: the upgrade from 1.04.000 expects 2
        // | 4 | 8 = 14.
        kNothing = 0,
        kDisplaySetting = 1,
        kCleansLibraries = 2,
        kProfessionalShortcuts = 4,
        kRemovesOldPlayer = 8
    };
    struct Case {
        const char* label;
        StepFacts facts;
        int present;
        int does;
    };
    // Neighbouring rows change one fact at a time. The old player goes only if the version is
    // before 1.05.000, the package is the standard client package and the uninstaller exists;
    // dropping any one of the three keeps it. The professional shortcuts stop at 2.0.0, while the
    // libraries are cleaned on every upgrade listed.
    const Case cases[] = {
        {"first installation", FirstInstallFacts(""), kGuidPackage | kPlayerUninstaller, kNothing},
        {"repair", RepairFacts("3.0.000"), kGuidPackage | kPlayerUninstaller, kDisplaySetting},
        {"upgrade from 1.04.000", UpgradeFacts("1.04.000"), kGuidPackage | kPlayerUninstaller,
         kCleansLibraries | kProfessionalShortcuts | kRemovesOldPlayer},
        {"the same upgrade by another package", UpgradeFacts("1.04.000"), kPlayerUninstaller,
         kCleansLibraries | kProfessionalShortcuts},
        {"the same upgrade without the old player", UpgradeFacts("1.04.000"), kGuidPackage,
         kCleansLibraries | kProfessionalShortcuts},
        {"upgrade from 1.05.000", UpgradeFacts("1.05.000"), kGuidPackage | kPlayerUninstaller,
         kCleansLibraries | kProfessionalShortcuts},
        {"upgrade from 2.0.0", UpgradeFacts("2.0.0"), kGuidPackage | kPlayerUninstaller, kCleansLibraries},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const bool displaySetting = (c.does & kDisplaySetting) != 0;
        const bool cleansLibraries = (c.does & kCleansLibraries) != 0;
        const bool professionalShortcuts = (c.does & kProfessionalShortcuts) != 0;
        const bool removesOldPlayer = (c.does & kRemovesOldPlayer) != 0;
        const Plan plan = ClientInstallingPlan(c.facts, Client(c.present));
        const std::vector<std::string> lines = plan.Descriptions();
        EXPECT_EQ(Has(lines, "cmd /c cd /d \"" + kClient + "\" && .\\HighDpiUnaware.bat"), displaySetting);
        // 19 is the number of all quiet deletions in the plan, the two files named below included,
        // and it is the same for each upgrade row. A library added to or taken from the plan's
        // list changes this number.
        EXPECT_EQ(CountMentions(lines, "cmd /c del /q"), cleansLibraries ? 19 : 0);
        EXPECT_EQ(Has(lines, "cmd /c del /q \"" + kClient + "\\pd\\SablewingRender.dll\""), cleansLibraries);
        EXPECT_EQ(
            Has(lines, "cmd /c del /q \"" + kClient + "\\plugins\\skins\\ClassicFlattingStyleSkin-SmartWall.dll\""),
            cleansLibraries);
        // Filled with the client's display name and expected on each upgrade, unlike the
        // professional names, which depend on the version.
        EXPECT_EQ(Has(lines, "delete the shortcut \"Uninstall Vantrel Control Client\" of the start menu"),
                  cleansLibraries);
        EXPECT_EQ(Has(lines, "delete the shortcut \"Vantrel Professional Control Client\" of the desktop"),
                  professionalShortcuts);
        EXPECT_EQ(Has(lines, kOldPlayerRun), removesOldPlayer);
        // The client's setup program belongs to the plan that runs after the unpacking.
        EXPECT_FALSE(Mentions(lines, "setup.exe"));
        // Nothing before the unpacking may stop the client's installation.
        for (const Action& action : plan.Actions())
            EXPECT_FALSE(action.vital) << action.description;
    }
}

// The upgrade's shortcuts: the client's display name fills both texts, in the order they are removed.
TEST(ClientPlans, UpgradeShortcutsInOrder)
{
    std::vector<std::string> names;
    // 1.06.000 is older than 2.0.0, so the two professional shortcuts follow the four that every
    // upgrade removes, six in all.
    for (const ShortcutRef& s : UpgradeShortcuts(UpgradeFacts("1.06.000"), Client()))
        names.push_back(s.Describe());
    // The uninstall line is expected twice: with these facts the uninstaller's text filled with
    // "Vantrel" and the old uninstall shortcut come out as the same description. Comparing the
    // whole list also fixes the order.
    const std::vector<std::string> expected = {
        "delete the shortcut \"Vantrel Control Client\" of the desktop",
        "delete the shortcut \"Vantrel Control Client\" of the start menu",
        "delete the shortcut \"Uninstall Vantrel Control Client\" of the start menu",
        "delete the shortcut \"Uninstall Vantrel Control Client\" of the start menu",
        "delete the shortcut \"Vantrel Professional Control Client\" of the desktop",
        "delete the shortcut \"Vantrel Professional Control Client\" of the start menu",
    };
    EXPECT_EQ(names, expected);
}

// Run and package type decide together here: the setup program follows the full package in both of
// its runs, the preload value and the framework follow a first installation in either package, and
// the old SSL libraries go only when the client package upgrades.
TEST(ClientPlans, AfterTheUnpackingByRunAndPackage)
{
    // What the plan does.
    enum Does { kNothing = 0, kPreload = 1, kSetupProgram = 2, kSslLibrariesDeleted = 4 };
    struct Case {
        const char* label;
        StepFacts facts;
        int productType;
        int does;
    };
    // The same version is given in all rows, so differences come from the run and the package. A
    // first installation that carries 1.04.000 is still no upgrade and deletes no SSL library.
    const Case cases[] = {
        {"full package, first installation", FirstInstallFacts("1.04.000"), kProductFull, kPreload | kSetupProgram},
        {"full package, upgrade", UpgradeFacts("1.04.000"), kProductFull, kSetupProgram},
        {"client package, first installation", FirstInstallFacts("1.04.000"), kProductClient, kPreload},
        {"client package, repair", RepairFacts("1.04.000"), kProductClient, kNothing},
        {"client package, upgrade", UpgradeFacts("1.04.000"), kProductClient, kSslLibrariesDeleted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const bool preload = (c.does & kPreload) != 0;
        const bool setupProgram = (c.does & kSetupProgram) != 0;
        const bool sslLibrariesDeleted = (c.does & kSslLibrariesDeleted) != 0;
        // A copy, because the cases are const and the builders set their own product type.
        StepFacts facts = c.facts;
        facts.productType = c.productType;
        const Plan plan = ClientInstalledPlan(facts);
        const std::vector<std::string> lines = plan.Descriptions();
        // The doubled quotes are intended: the description puts quotes round the value, and the
        // value itself is stored with quotes round its path.
        EXPECT_EQ(Has(lines, "set registry value " + kRunKey + " to \"\"" + kClient + "\\SubProcess.exe\"\""), preload)
            << ::testing::PrintToString(lines);
        // The framework is prepared exactly when the preload value is written, so both hang on one
        // flag. The script gets a single empty quoted argument.
        EXPECT_EQ(Has(lines, "cmd /c cd /d \"" + kClient +
                                 "\\META_INFO\\clientframework\\runtime_script\" && "
                                 ".\\installer.bat \"\""),
                  preload);
        EXPECT_EQ(Has(lines, "write resource EXE 388 as \"C:\\T\\setup.exe\""), setupProgram);
        EXPECT_EQ(Has(lines, "run \"C:\\T\\setup.exe\" C:\\P"), setupProgram);
        EXPECT_EQ(Has(lines, "cmd /c del /q \"" + kClient + "\\WyfeNetSDKCom\\ssleay32.dll\""), sslLibrariesDeleted);
        // The version file, every run, last.
        ASSERT_GE(lines.size(), 2u);
        // The size check above guards this index: with fewer than two lines the unsigned
        // subtraction would wrap round and read far outside the vector.
        EXPECT_EQ(lines[lines.size() - 2], "write resource XML 390 as \"C:\\T\\Version.v\"");
        // Searched for as a part, so the rest of the copy command may change without breaking the
        // test.
        EXPECT_NE(lines.back().find("xcopy /E /Y /I \"C:\\T\\Version.v\" \"" + kClient + "\""), std::string::npos)
            << lines.back();
        // These checks pass when a plan holds no such action; that the action is there at all is
        // settled by the flag comparisons above.
        for (const Action& action : plan.Actions()) {
            if (action.kind == ActionKind::kRunBatch && action.name == "installer.bat") {
                EXPECT_EQ(action.timeoutMs, kClientFrameworkTimeoutMs);
                EXPECT_FALSE(action.vital) << "a framework installer ended after its time is no failure";
            }
            if (action.kind == ActionKind::kSetRegistryValue) {
                EXPECT_FALSE(action.vital) << "a client installed for one user cannot write the machine's key";
            }
            // The setup program is the step that puts the client in place, so its failure must
            // count, and it is judged by C:\P\Client being there afterwards.
            if (action.kind == ActionKind::kRunProgram) {
                EXPECT_TRUE(action.vital);
                EXPECT_EQ(action.leaves.kind, Postcondition::kFilePresent);
                EXPECT_EQ(action.leaves.subject, kClient);
            }
        }
    }
}

// The install root reaches the client's setup program as its whole parameter text, unquoted, blanks
// and all; the player gets its folder and tasks quoted.
TEST(ClientPlans, SetupProgramAndPlayerCommandLines)
{
    // The second root holds blanks: the setup line must end in D:\Program Files\My Platform
    // without quotes, while the player's program path and /DIR keep theirs.
    const struct {
        const char* root;
        const char* setup;
        const char* player;
    } cases[] = {
        {"C:\\P", "run \"C:\\T\\setup.exe\" C:\\P",
         "run \"C:\\P\\Client\\3rdTools\\Pelvane.exe\" -s -f1 /verysilent /DIR=\"C:\\P\\Client\\Pelvane\" "
         "/TASKS=\"desktopicon, fileassoc\" /LANG=\"English\""},
        {"D:\\Program Files\\My Platform", "run \"C:\\T\\setup.exe\" D:\\Program Files\\My Platform",
         "run \"D:\\Program Files\\My Platform\\Client\\3rdTools\\Pelvane.exe\" -s -f1 /verysilent "
         "/DIR=\"D:\\Program Files\\My Platform\\Client\\Pelvane\" /TASKS=\"desktopicon, fileassoc\" /LANG=\"English\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        StepFacts facts = FirstInstallFacts("");
        facts.root = c.root;
        Plan setup;
        AddClientSetupRun(setup, "C:\\T\\setup.exe", facts.root);
        EXPECT_EQ(setup.Descriptions(), std::vector<std::string>{c.setup});
        // The raw parameter text is checked as well as the description, so quotes added by either
        // one would show.
        EXPECT_EQ(setup.Actions()[0].text, c.root);
        EXPECT_EQ(InstallPelvanePlan(facts, Client()).Descriptions(), std::vector<std::string>{c.player});
    }

    // Only the language flag differs from the default facts, so the change to /LANG="Chinese"
    // comes from it alone.
    ClientFacts chinese = Client();
    chinese.chineseSystem = true;
    EXPECT_TRUE(Mentions(InstallPelvanePlan(FirstInstallFacts(""), chinese).Descriptions(), "/LANG=\"Chinese\""));
    ClientFacts noPlayer = Client();
    noPlayer.playerInstallerPresent = false;
    // Without its installer the player gets an empty plan, not an action that would fail.
    EXPECT_TRUE(InstallPelvanePlan(FirstInstallFacts(""), noPlayer).Empty());
}

TEST(ClientPlans, RemovalRunsTheUninstallersAndTakesTheRecords)
{
    const std::vector<std::string> uninstalling =
        ClientUninstallingPlan(FirstInstallFacts(""), Client()).Descriptions();
    const std::string scripts = kClient + "\\META_INFO\\clientframework\\runtime_script";
    // The whole list is compared, so the order is fixed too: both uninstallers come before the
    // registry value. "C:\Users" is built from the system drive in the facts, and the player gets
    // its installation parameters again without a language.
    const std::vector<std::string> expected = {
        "log \"exec script '" + scripts + "\\uninstaller.bat'\"",
        "cmd /c cd /d \"" + scripts + "\" && .\\uninstaller.bat C:\\Users VantrelClient",
        "cmd /c cd /d \"" + kClient + "\\Pelvane\" && .\\unins000.exe -s -f1 /verysilent /DIR=\"" + kClient +
            "\\Pelvane\" /TASKS=\"desktopicon, fileassoc\"",
        "delete registry value " + kRunKey,
    };
    EXPECT_EQ(uninstalling, expected);

    const Plan uninstalled = ClientUninstalledPlan(FirstInstallFacts(""), Client());
    const std::vector<std::string> lines = uninstalled.Descriptions();
    // The removal fills the shortcut texts with the product's own display name, "Vantrel
    // Platform", not with the client's "Vantrel" that an upgrade uses.
    EXPECT_TRUE(Has(lines, "delete the shortcut \"Vantrel Platform Control Client\" of the desktop"));
    EXPECT_TRUE(Has(lines, "delete the shortcut \"Pelvane\" of the desktop"));
    EXPECT_TRUE(Has(lines, "delete the shortcut \"Uninstall Vantrel Platform Control Client\" of the start menu"));
    EXPECT_TRUE(Has(lines, "delete the shortcut \"Pelvane\" of the start menu folder \"Pelvane\""));
    // The default facts stand for a package other than the client's, so the client's records are
    // taken here, together with its shortcuts.
    EXPECT_TRUE(Has(lines, "delete the uninstall entry of product type 1"));
    EXPECT_TRUE(Has(lines, "delete the public data folder of product type 1"));
    // No removal action may be vital, in either plan: a leftover that cannot be removed must not
    // stop the rest.
    for (const Plan& plan : {ClientUninstallingPlan(FirstInstallFacts(""), Client()), uninstalled})
        for (const Action& action : plan.Actions())
            EXPECT_FALSE(action.vital) << action.description;

    // The client package's own records are its removal's last stage, never its unit's.
    for (const int package : {kProductClient, kProductOrloClient}) {
        StepFacts facts = FirstInstallFacts("");
        facts.productType = package;
        // With the client package's own types the shortcuts still go in this plan, but the
        // uninstall entry and the public data folder must be absent from it.
        const std::vector<std::string> own = ClientUninstalledPlan(facts, Client()).Descriptions();
        EXPECT_TRUE(Has(own, "delete the shortcut \"Pelvane\" of the desktop")) << package;
        EXPECT_FALSE(Has(own, "delete the uninstall entry of product type 1")) << package;
        EXPECT_FALSE(Has(own, "delete the public data folder of product type 1")) << package;
    }
}
