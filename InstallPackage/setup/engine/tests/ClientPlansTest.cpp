// The desktop client's plans (component 101), run by run, without touching the computer: what each run
// deletes, registers and starts, the command lines of the client's setup program and of the player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StepPlansSupport.h"
#include "components/ClientPlans.h"
#include "config/Codes.h"

using namespace SetUp;
using namespace stepplans;

namespace {

// The client folder below the root C:\P that the expected texts assume; kOldPlayerRun spells the
// same path out, so the two must change together.
const std::string kClient = "C:\\P\\Client";
const std::string kRunKey = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\PreloadDll";

// The defaults are the pair under which an upgrade from 1.04.000 runs the old player's
// uninstaller; a case switches one of them off to show that both are needed.
ClientFacts Client(bool guidPackage = true, bool playerUninstaller = true)
{
    ClientFacts client;
    client.clientGuidPackage = guidPackage;
    client.playerUninstallerPresent = playerUninstaller;
    client.playerInstallerPresent = true;
    client.systemDrive = "C:";
    client.brandName = "Vantrel";
    client.clientShortcutText = L"%s Control Client";
    client.uninstallShortcutText = L"Uninstall %s Control Client";
    // The two display names differ on purpose, so an expected text shows which one was used: the
    // upgrade deletes "Vantrel Control Client", the removal "Vantrel Platform Control Client".
    client.displayName = L"Vantrel Platform";
    client.clientDisplayName = L"Vantrel";
    return client;
}

// Counts lines, not occurrences: a command that holds the part twice still adds one.
int CountMentions(const std::vector<std::string>& lines, const std::string& part)
{
    int count = 0;
    for (const std::string& line : lines)
        count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

const std::string kOldPlayerRun =
    "run \"C:\\P\\Client\\Pelvane\\unins000.exe\" /silent /VERYSILENT /suppressmsgboxes";

} // namespace

TEST(ClientPlans, BeforeTheUnpackingByRun)
{
    // The fields up to playerUninstaller are the run's input, the last four what its plan must
    // hold or must not hold.
    struct Case {
        const char* label;
        bool repair, upgrade;
        const char* installed;
        bool guidPackage, playerUninstaller;
        bool displaySetting, cleansLibraries, professionalShortcuts, removesOldPlayer;
    };
    // The rows vary one thing at a time from the 1.04.000 upgrade, the only one that removes the
    // old player: another package, no uninstaller, or 1.05.000 as the installed version each turn
    // that off. From 2.0.0 the professional shortcuts are no longer deleted either, while the
    // libraries are cleaned in every upgrade row.
    const Case cases[] = {
        {"first installation", false, false, "", true, true, false, false, false, false},
        {"repair", true, false, "3.0.000", true, true, true, false, false, false},
        {"upgrade from 1.04.000", false, true, "1.04.000", true, true, false, true, true, true},
        {"the same upgrade by another package", false, true, "1.04.000", false, true, false, true, true, false},
        {"the same upgrade without the old player", false, true, "1.04.000", true, false, false, true, true, false},
        {"upgrade from 1.05.000", false, true, "1.05.000", true, true, false, true, true, false},
        {"upgrade from 2.0.0", false, true, "2.0.0", true, true, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Plan plan =
            ClientInstallingPlan(Facts(c.repair, c.upgrade, c.installed), Client(c.guidPackage, c.playerUninstaller));
        const std::vector<std::string> lines = plan.Descriptions();
        EXPECT_EQ(Has(lines, "cmd /c cd /d \"" + kClient + "\" && .\\HighDpiUnaware.bat"), c.displaySetting);
        // The number pins the whole list of deletions, so a library added to or dropped from the
        // plan must change it here; the two names checked next only sample the list.
        EXPECT_EQ(CountMentions(lines, "cmd /c del /q"), c.cleansLibraries ? 19 : 0);
        EXPECT_EQ(Has(lines, "cmd /c del /q \"" + kClient + "\\pd\\SablewingRender.dll\""), c.cleansLibraries);
        EXPECT_EQ(Has(lines, "cmd /c del /q \"" + kClient + "\\plugins\\skins\\ClassicFlattingStyleSkin-SmartWall.dll\""),
                  c.cleansLibraries);
        // Tied to the upgrade like the library clean-up, hence the same flag, whatever version was
        // installed.
        EXPECT_EQ(Has(lines, "delete the shortcut \"Uninstall Vantrel Control Client\" of the start menu"),
                  c.cleansLibraries);
        EXPECT_EQ(Has(lines, "delete the shortcut \"Vantrel Professional Control Client\" of the desktop"),
                  c.professionalShortcuts);
        EXPECT_EQ(Has(lines, kOldPlayerRun), c.removesOldPlayer);
        // The client's setup program belongs to the plan that follows the unpacking; it must not
        // show up in this one.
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
    // 1.06.000 lies between the 1.05.000 and 2.0.0 rows of the test above and still gets the
    // professional pair, so the list appears here at its full six entries.
    for (const ShortcutRef& s : UpgradeShortcuts(Facts(false, true, "1.06.000"), Client()))
        names.push_back(s.Describe());
    // The uninstall shortcut of the start menu stands here twice, and the vectors are compared
    // whole: a list that named it once, or in another place, would fail.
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

TEST(ClientPlans, AfterTheUnpackingByRunAndPackage)
{
    struct Case {
        const char* label;
        bool repair, upgrade;
        int productType;
        bool preload, setupProgram, sslLibrariesDeleted;
    };
    // Each flag follows one rule: preload is set for a first installation of either package,
    // setupProgram for the full product in any run, and sslLibrariesDeleted only where the client
    // package is upgraded.
    const Case cases[] = {
        {"full package, first installation", false, false, kProductFull, true, true, false},
        {"full package, upgrade", false, true, kProductFull, false, true, false},
        {"client package, first installation", false, false, kProductClient, true, false, false},
        {"client package, repair", true, false, kProductClient, false, false, false},
        {"client package, upgrade", false, true, kProductClient, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StepFacts facts = Facts(c.repair, c.upgrade, "1.04.000");
        facts.productType = c.productType;
        const Plan plan = ClientInstalledPlan(facts);
        const std::vector<std::string> lines = plan.Descriptions();
        // The doubled quotes are two layers: the outer pair comes from the description, the inner
        // one is part of the registry value, which holds the program's path quoted.
        EXPECT_EQ(Has(lines, "set registry value " + kRunKey + " to \"\"" + kClient + "\\SubProcess.exe\"\""),
                  c.preload)
            << ::testing::PrintToString(lines);
        EXPECT_EQ(Has(lines, "cmd /c cd /d \"" + kClient + "\\META_INFO\\clientframework\\runtime_script\" && "
                                                          ".\\installer.bat \"\""),
                  c.preload);
        EXPECT_EQ(Has(lines, "write resource EXE 388 as \"C:\\T\\setup.exe\""), c.setupProgram);
        EXPECT_EQ(Has(lines, "run \"C:\\T\\setup.exe\" C:\\P"), c.setupProgram);
        EXPECT_EQ(Has(lines, "cmd /c del /q \"" + kClient + "\\WyfeNetSDKCom\\ssleay32.dll\""), c.sslLibrariesDeleted);
        // The version file, every run, last.
        ASSERT_GE(lines.size(), 2u);
        // The size check before this line must stay an ASSERT: with fewer than two lines the
        // unsigned size() - 2 would wrap round and index far outside the vector.
        EXPECT_EQ(lines[lines.size() - 2], "write resource XML 390 as \"C:\\T\\Version.v\"");
        // Only the copy's source and target are pinned, not the rest of its command line.
        EXPECT_NE(lines.back().find("xcopy /E /Y /I \"C:\\T\\Version.v\" \"" + kClient + "\""), std::string::npos)
            << lines.back();
        // These checks apply to the actions a plan happens to hold and pass when there are none;
        // that the actions are present at all is what the text comparisons above establish.
        for (const Action& action : plan.Actions()) {
            if (action.kind == ActionKind::kRunBatch && action.name == "installer.bat") {
                EXPECT_EQ(action.timeoutMs, kClientFrameworkTimeoutMs);
                EXPECT_FALSE(action.vital) << "a framework installer ended after its time is no failure";
            }
            if (action.kind == ActionKind::kSetRegistryValue) {
                EXPECT_FALSE(action.vital) << "a client installed for one user cannot write the machine's key";
            }
            if (action.kind == ActionKind::kRunProgram) {
                // In contrast to the batch and the registry value, this run may not fail
                // unnoticed: it is vital, and the client folder must be there after it.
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
    // The second root contains blanks; with C:\P alone a parameter that had wrongly been quoted or
    // cut at a blank would be harder to tell from the right one.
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
        StepFacts facts = Facts(false, false, "");
        // Both plans take their paths from this root, the client facts carry none, so one
        // assignment moves the setup program's parameter and the player's folders together.
        facts.root = c.root;
        Plan setup;
        AddClientSetupRun(setup, "C:\\T\\setup.exe", facts.root);
        EXPECT_EQ(setup.Descriptions(), std::vector<std::string>{c.setup});
        // The raw parameter is compared as well as the description, so quotes added to the
        // parameter itself cannot pass as a matter of display.
        EXPECT_EQ(setup.Actions()[0].text, c.root);
        EXPECT_EQ(InstallPelvanePlan(facts, Client()).Descriptions(), std::vector<std::string>{c.player});
    }

    ClientFacts chinese = Client();
    chinese.chineseSystem = true;
    EXPECT_TRUE(Mentions(InstallPelvanePlan(Facts(false, false, ""), chinese).Descriptions(), "/LANG=\"Chinese\""));
    // Without the player's installer the plan is empty rather than holding a run that could only
    // fail.
    ClientFacts noPlayer = Client();
    noPlayer.playerInstallerPresent = false;
    EXPECT_TRUE(InstallPelvanePlan(Facts(false, false, ""), noPlayer).Empty());
}

TEST(ClientPlans, RemovalRunsTheUninstallersAndTakesTheRecords)
{
    const std::vector<std::string> uninstalling =
        ClientUninstallingPlan(Facts(false, false, ""), Client()).Descriptions();
    const std::string scripts = kClient + "\\META_INFO\\clientframework\\runtime_script";
    // Compared whole, so the order counts: the log line precedes the script it announces, then the
    // player's uninstaller runs, and the preload value goes last.
    const std::vector<std::string> expected = {
        "log \"exec script '" + scripts + "\\uninstaller.bat'\"",
        "cmd /c cd /d \"" + scripts + "\" && .\\uninstaller.bat C:\\Users VantrelClient",
        "cmd /c cd /d \"" + kClient + "\\Pelvane\" && .\\unins000.exe -s -f1 /verysilent /DIR=\"" + kClient +
            "\\Pelvane\" /TASKS=\"desktopicon, fileassoc\"",
        "delete registry value " + kRunKey,
    };
    EXPECT_EQ(uninstalling, expected);

    // This second plan is built from the client facts alone, without run or root; its lines are
    // looked up one by one, so their order and further lines are left open.
    const Plan uninstalled = ClientUninstalledPlan(Client());
    const std::vector<std::string> lines = uninstalled.Descriptions();
    EXPECT_TRUE(Has(lines, "delete the shortcut \"Vantrel Platform Control Client\" of the desktop"));
    EXPECT_TRUE(Has(lines, "delete the shortcut \"Pelvane\" of the desktop"));
    EXPECT_TRUE(Has(lines, "delete the shortcut \"Uninstall Vantrel Platform Control Client\" of the start menu"));
    EXPECT_TRUE(Has(lines, "delete the shortcut \"Pelvane\" of the start menu folder \"Pelvane\""));
    EXPECT_TRUE(Has(lines, "delete the uninstall entry of product type 1"));
    EXPECT_TRUE(Has(lines, "delete the public data folder of product type 1"));
    // Covers both halves of the removal: no single step that fails may be one the removal depends
    // on.
    for (const Plan& plan : {ClientUninstallingPlan(Facts(false, false, ""), Client()), uninstalled})
        for (const Action& action : plan.Actions())
            EXPECT_FALSE(action.vital) << action.description;
}
