// The storage-access plans without touching the computer: what each run does with the service and its
// database (first installation, repair, upgrade; normal, mirror and shared-storage hot spare), the
// install scripts' parameter text, the web port written before the service's script, the database's
// port check, and the removal.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "components/tests/StepPlansSupport.h"
#include "components/sac/SacPlans.h"
#include "config/Codes.h"
#include "plan/PlanExecutor.h"

using namespace SetUp;
using namespace stepplans;

namespace {

const std::string kSac = "C:\\P\\VRX Servers\\StorageAccessComponent\\sac";
const std::string kMdb = "C:\\P\\VRX Servers\\StorageAccessComponent\\mdb";
const std::string kShare = "\\\\nas\\share data";
const std::string kConfig = "C:\\ProgramData\\Brand\\GUID\\Config.xml";

SacFacts Sac(bool uninstallScriptPresent = true)
{
    SacFacts sac;
    sac.uninstallScriptPresent = uninstallScriptPresent;
    sac.clusterSharePath = kShare;
    sac.installOption = 0;
    sac.configFile = kConfig;
    return sac;
}

std::string Script(const std::string& folder, const std::string& script, const std::string& arguments = "")
{
    return "cmd /c cd /d \"" + folder + "\" && .\\" + script + (arguments.empty() ? "" : " " + arguments);
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string Remove(const std::string& service)
{
    return "remove service " + Quoted(service);
}

std::string Stop(const std::string& service)
{
    return "stop service " + Quoted(service);
}

std::string Start(const std::string& service)
{
    return "start service " + Quoted(service);
}

SacFacts ServiceMissing()
{
    SacFacts sac = Sac();
    sac.serviceMissing = true;
    return sac;
}

// Plays the computer: every action succeeds; conditions hold when named.
class PlayingRunner : public IActionRunner {
public:
    ActionReport Perform(const Action& action) override
    {
        performed.push_back(action.description);
        if (action.kind == ActionKind::kCheck)
            return {true, Holds(action.checked), ""};
        return {true, true, "exit code 0"};
    }
    bool Holds(const Postcondition& condition) override { return holding.count(condition.Describe()) > 0; }

    std::set<std::string> holding;
    std::vector<std::string> performed;
};

} // namespace

TEST(SacPlans, ScriptParametersByInstallType)
{
    struct Case {
        const char* name;
        int installType;
        std::string sacParameters;
        std::string mdbParameters;
    };
    const Case cases[] = {
        {"normal", kInstallTypeNormal, Quoted(kSac) + " " + Quoted(kMdb) + " 1", Quoted(kMdb) + " " + Quoted(kMdb) + " 1"},
        {"mirror", kInstallTypeMirrorHotSpare, Quoted(kSac) + " " + Quoted(kMdb) + " 1",
         Quoted(kMdb) + " " + Quoted(kMdb) + " 1"},
        // The share and the start page's answer, 0 here: the share's database files are kept.
        {"shared_storage", kInstallTypeSharedStorageHotSpare, Quoted(kSac) + " " + Quoted(kShare) + " 0",
         Quoted(kMdb) + " " + Quoted(kShare) + " 0"},
    };
    for (const Case& c : cases) {
        const StepFacts facts = FirstInstallFacts("", c.installType);
        EXPECT_EQ(SacScriptParameters(kSac, facts, Sac()), c.sacParameters) << c.name;
        EXPECT_EQ(SacScriptParameters(kMdb, facts, Sac()), c.mdbParameters) << c.name;
        const std::string dataFolder = c.installType == kInstallTypeSharedStorageHotSpare ? kShare : kMdb;
        for (const Plan& plan : {MdbInstalledPlan(facts, Sac()), SacInstalledPlan(facts, Sac(), kSacWebPort)}) {
            const std::vector<std::string> lines = plan.Descriptions();
            EXPECT_TRUE(Has(lines, "create folder " + Quoted(dataFolder))) << c.name;
        }
        EXPECT_TRUE(Has(MdbInstalledPlan(facts, Sac()).Descriptions(), Script(kMdb, "install.bat", c.mdbParameters)))
            << c.name;
        EXPECT_TRUE(Has(SacInstalledPlan(facts, Sac(), kSacWebPort).Descriptions(),
                        Script(kSac, "install.bat", c.sacParameters)))
            << c.name;
    }
}

TEST(SacPlans, ClearingOnlyOnAFirstInstallation)
{
    struct Case {
        const char* name;
        StepFacts facts;
        bool scriptPresent;
        std::vector<std::string> sac;
        std::vector<std::string> mdb;
    };
    const Case cases[] = {
        {"first_installation_over_an_earlier_one",
         FirstInstallFacts(""),
         true,
         {Script(kSac, "uninstall.bat"), Remove("tomcat8Sac"), Remove("common_server"), Remove("sam_server")},
         {Script(kMdb, "uninstall.bat"), Remove("sac_mdb")}},
        // A script that is not there is not run; the services' absence is still required.
        {"first_installation_on_nothing",
         FirstInstallFacts(""),
         false,
         {Remove("tomcat8Sac"), Remove("common_server"), Remove("sam_server")},
         {Remove("sac_mdb")}},
        // A repair unpacks over the installed programs: the services that hold them stop first.
        {"repair",
         RepairFacts("2.4.1"),
         true,
         {Stop("tomcat8Sac"), Stop("common_server"), Stop("sam_server")},
         {Stop("sac_mdb")}},
        // An upgrade unpacks over them too.
        {"upgrade",
         UpgradeFacts("2.4.1"),
         true,
         {Stop("tomcat8Sac"), Stop("common_server"), Stop("sam_server")},
         {Stop("sac_mdb")}},
    };
    for (const Case& c : cases) {
        const Plan sac = SacInstallingPlan(c.facts, Sac(c.scriptPresent));
        EXPECT_EQ(sac.Descriptions(), c.sac) << c.name;
        EXPECT_EQ(MdbInstallingPlan(c.facts, Sac(c.scriptPresent)).Descriptions(), c.mdb) << c.name;
        for (const Action& action : sac.Actions()) {
            // The script decides nothing; a service that survives would take the install script's name.
            const bool script = action.kind == ActionKind::kRunBatch;
            EXPECT_EQ(action.vital, !script) << c.name << ": " << action.description;
        }
    }
}

TEST(SacPlans, InstalledByRunAndInstallType)
{
    const std::string sacInstall = Script(kSac, "install.bat", Quoted(kSac) + " " + Quoted(kMdb) + " 1");
    const std::string mdbInstall = Script(kMdb, "install.bat", Quoted(kMdb) + " " + Quoted(kMdb) + " 1");
    const std::string writeConfig = "write resource XML 423 as " + Quoted(kConfig);
    struct Case {
        const char* name;
        StepFacts facts;
        std::vector<std::string> sac;
        std::vector<std::string> mdb;
        SacFacts found = Sac();
    };
    const Case cases[] = {
        {"first_installation",
         FirstInstallFacts(""),
         {"create folder " + Quoted(kMdb), sacInstall, writeConfig,
          "set */InstallType in " + Quoted(kConfig) + " to \"0\""},
         {"create folder " + Quoted(kMdb), mdbInstall}},
        {"mirror",
         FirstInstallFacts("", kInstallTypeMirrorHotSpare),
         {"create folder " + Quoted(kMdb), sacInstall, "set start type of service \"tomcat8Sac\" to on demand",
          "set start type of service \"common_server\" to on demand",
          "set start type of service \"sam_server\" to on demand", writeConfig,
          "set */InstallType in " + Quoted(kConfig) + " to \"2\""},
         {"create folder " + Quoted(kMdb), mdbInstall, "set start type of service \"sac_mdb\" to on demand"}},
        // A repair starts the services it stopped again, runs no script and writes no configuration; a
        // mirror's start on demand: their start types are set again and nothing is started.
        {"repair",
         RepairFacts("2.4.1"),
         {Start("tomcat8Sac"), Start("common_server"), Start("sam_server")},
         {Start("sac_mdb")}},
        {"repair_mirror",
         RepairFacts("2.4.1", kInstallTypeMirrorHotSpare),
         {"set start type of service \"tomcat8Sac\" to on demand",
          "set start type of service \"common_server\" to on demand",
          "set start type of service \"sam_server\" to on demand"},
         {"set start type of service \"sac_mdb\" to on demand"}},
        // A service of the component gone: the install script registers them again, into the data folder
        // of a first installation; the configuration stays as it is.
        {"repair_with_a_service_missing",
         RepairFacts("2.4.1"),
         {"create folder " + Quoted(kMdb), sacInstall},
         {"create folder " + Quoted(kMdb), mdbInstall},
         ServiceMissing()},
        // An upgrade only unpacks over the old files: the services it stopped start again; a mirror's stay.
        {"upgrade", UpgradeFacts("2.4.1"), {Start("tomcat8Sac"), Start("common_server"), Start("sam_server")},
         {Start("sac_mdb")}},
        {"upgrade_mirror", UpgradeFacts("2.4.1", kInstallTypeMirrorHotSpare), {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SacInstalledPlan(c.facts, c.found, kSacWebPort).Descriptions(), c.sac) << c.name;
        EXPECT_EQ(MdbInstalledPlan(c.facts, c.found).Descriptions(), c.mdb) << c.name;
    }
}

TEST(SacPlans, InstallScriptsJudgedByTheirMainService)
{
    const StepFacts facts = FirstInstallFacts("");
    PlayingRunner registers;
    registers.holding = {"service \"tomcat8Sac\" registered", "service \"sac_mdb\" registered", Quoted(kMdb) + " present",
                         Quoted(kConfig) + " present"};
    EXPECT_TRUE(ExecutePlan("SacInstalled", SacInstalledPlan(facts, Sac(), kSacWebPort), registers).Ok());
    EXPECT_TRUE(ExecutePlan("MdbInstalled", MdbInstalledPlan(facts, Sac()), registers).Ok());

    PlayingRunner registersNothing;
    registersNothing.holding = {Quoted(kMdb) + " present"};
    const StepResult sac = ExecutePlan("SacInstalled", SacInstalledPlan(facts, Sac(), kSacWebPort), registersNothing);
    EXPECT_FALSE(sac.Ok());
    EXPECT_FALSE(Mentions(registersNothing.performed, "Config.xml")) << "nothing after the failed script";
    EXPECT_FALSE(ExecutePlan("MdbInstalled", MdbInstalledPlan(facts, Sac()), registersNothing).Ok());
}

TEST(SacPlans, ChosenWebPortWrittenBeforeTheServiceScript)
{
    const std::string tomcat = kSac + "\\bin\\web\\lib\\apache-tomcat-8.5.40\\conf\\server.xml";
    const std::string written = "set */Service/Connector@port in " + Quoted(tomcat) + " to \"9013\"";
    const std::vector<std::string> chosen = SacInstalledPlan(FirstInstallFacts(""), Sac(), 9013).Descriptions();
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(chosen.front(), written);
    EXPECT_TRUE(Mentions(chosen, "install.bat"));
    // The default keeps the port the archive delivered; a repair never asks and never writes.
    EXPECT_FALSE(Mentions(SacInstalledPlan(FirstInstallFacts(""), Sac(), kSacWebPort).Descriptions(), "server.xml"));
    EXPECT_FALSE(Mentions(SacInstalledPlan(RepairFacts("2.4.1"), Sac(), 9013).Descriptions(), "server.xml"));
}

TEST(SacPlans, DatabasePortCheckedOnAFirstInstallationOnly)
{
    const Plan fresh = MdbPortPlan(FirstInstallFacts(""));
    EXPECT_EQ(fresh.Descriptions(), std::vector<std::string>{"check TCP port 3306 free"});
    PlayingRunner taken;
    EXPECT_FALSE(ExecutePlan("MdbInstalled", fresh, taken).Ok());
    PlayingRunner free;
    free.holding = {"TCP port 3306 free"};
    EXPECT_TRUE(ExecutePlan("MdbInstalled", fresh, free).Ok());
    EXPECT_TRUE(MdbPortPlan(RepairFacts("2.4.1")).Empty());
    EXPECT_TRUE(MdbPortPlan(UpgradeFacts("2.4.1")).Empty());
}

TEST(SacPlans, RemovalRunsEveryActionWhateverFails)
{
    const StepFacts facts = FirstInstallFacts("");
    EXPECT_EQ(SacUninstallingPlan(facts, true).Descriptions(),
              (std::vector<std::string>{Script(kSac, "uninstall.bat"), Remove("tomcat8Sac"), Remove("common_server"),
                                        Remove("sam_server")}));
    EXPECT_EQ(MdbUninstallingPlan(facts, true).Descriptions(),
              (std::vector<std::string>{Script(kMdb, "uninstall.bat"), Remove("sac_mdb")}));
    EXPECT_EQ(MdbUninstallingPlan(facts, false).Descriptions(), std::vector<std::string>{Remove("sac_mdb")});

    int shortcutCalls = 0;
    StepFacts sacFacts = facts;
    sacFacts.productType = kProductSac;
    const Plan cleanUp = SacUninstalledPlan(sacFacts, AgentFacts());
    // The agent is told of the removal of this package, the only platform product left; the shortcuts go
    // whatever became of that.
    EXPECT_TRUE(Mentions(cleanUp.Descriptions(), ".\\PreInstall.exe UNINSTALL 4_0 \"4_0\" \"\" 0"));
    class Failing : public IActionRunner {
    public:
        explicit Failing(int& shortcuts) : m_shortcuts(shortcuts) {}
        ActionReport Perform(const Action& action) override
        {
            m_shortcuts += action.kind == ActionKind::kDeleteShortcut;
            return {true, false, "failed"};
        }
        bool Holds(const Postcondition&) override { return false; }

    private:
        int& m_shortcuts;
    } failing(shortcutCalls);
    for (const Plan& plan : {SacUninstallingPlan(facts, true), MdbUninstallingPlan(facts, true), cleanUp}) {
        const StepResult result = ExecutePlan("removal", plan, failing);
        EXPECT_TRUE(result.Ok());
        for (const ActionResult& action : result.actions)
            EXPECT_NE(action.outcome, ActionResult::kNotRun) << action.description;
    }
    // The start menu's "uninstallzirkpro" and the desktop's "zirkprowebcut".
    EXPECT_EQ(shortcutCalls, 2);
}
