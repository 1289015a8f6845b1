// The agent's start and stop without touching the computer: the tables by product type, the service
// stage's decisions, the start and stop sequences against a service that plays a late, a never and a
// prompt start, the database restart, and the plans around them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "components/tests/StepPlansSupport.h"
#include "components/agent/AgentRunPlans.h"
#include "config/Codes.h"
#include "plan/PlanExecutor.h"

using namespace SetUp;
using namespace stepplans;

namespace {

// The server parts a run selects.
enum ServerPart { kNoServerPart = 0, kServerPart = 1, kStreamPart = 2, kDatabaseSetPart = 4 };

// Turns a mask of ServerPart bits into the three flags that the plans take. The bits are combined
// with |, so kServerPart | kStreamPart (1 | 2 = 3) sets server and stream and leaves databaseSet
// false, and kNoServerPart clears all three.
SelectedServerParts Parts(int selected)
{
    SelectedServerParts parts;
    parts.server = (selected & kServerPart) != 0;
    parts.stream = (selected & kStreamPart) != 0;
    parts.databaseSet = (selected & kDatabaseSetPart) != 0;
    return parts;
}

// --- the tables by product type ----------------------------------------------------------------------

TEST(AgentByProduct, DesktopProgramOpensForTheProductsThatCarryTheAgent)
{
    const SelectedServerParts none = Parts(kNoServerPart);
    // Every product type, with and without a server part: the full package opens it only with one of
    // its server parts, the agent's other packages always, the clients and the rest never.
    for (int type = 0; type < kProductTypeCount; ++type) {
        // The expectation is spelled out here instead of being taken from the code under test. The
        // loop covers a product type added below kProductTypeCount without any change here, and
        // expects it not to open the program until it is named in this condition.
        const bool agentPackage =
            type == kProductAds || type == kProductOpenApi || type == kProductSac || IsVarnetFamily(type);
        EXPECT_EQ(OpensAgentUi(type, none), agentPackage) << "product type " << type;
        // With every part selected only the full package may change its answer. The other types
        // must give the same result as with none, which shows that the parts are ignored for them.
        EXPECT_EQ(OpensAgentUi(type, Parts(kServerPart | kStreamPart | kDatabaseSetPart)),
                  agentPackage || type == kProductFull)
            << "product type " << type;
    }
    // Each part on its own has to be enough. The loop above only tries none and all three, so it
    // would also pass if the full package demanded all of them together.
    for (const SelectedServerParts& one : {Parts(kServerPart), Parts(kStreamPart), Parts(kDatabaseSetPart)})
        EXPECT_TRUE(OpensAgentUi(kProductFull, one));
}

TEST(AgentByProduct, PagesStartTheAgentOnlyWhereItIsNotLeftToTheCluster)
{
    // What the machine has: the agent's service, a mirror hot spare, the full platform installed, its
    // stream service.
    enum Has { kNothingThere = 0, kAgentService = 1, kMirror = 2, kFullInstalled = 4, kStreamService = 8 };
    // One row of the table: a product on a machine described by a mask of Has bits, and what the
    // last pages should start there. The bits keep a row short and are unpacked into the separate
    // facts in the loop below.
    struct Case {
        const char* name;
        int productType;
        int has;
        PageAgentStart expected;
    };
    // The mirror rows work by near misses: kNginx is expected with the mirror, FULL and the stream
    // service all present, and the next two rows each drop one of the last two and expect
    // kNothing. When changing a condition, keep a row in which only that condition differs.
    const Case cases[] = {
        {"open-API with its agent", kProductOpenApi, kAgentService, PageAgentStart::kAgent},
        {"open-API without the agent service", kProductOpenApi, kFullInstalled | kStreamService,
         PageAgentStart::kNothing},
        {"open-API mirror beside FULL's stream service", kProductOpenApi,
         kAgentService | kMirror | kFullInstalled | kStreamService, PageAgentStart::kNginx},
        {"open-API mirror without FULL", kProductOpenApi, kAgentService | kMirror | kStreamService,
         PageAgentStart::kNothing},
        {"open-API mirror without the stream service", kProductOpenApi, kAgentService | kMirror | kFullInstalled,
         PageAgentStart::kNothing},
        {"storage access with its agent", kProductSac, kAgentService, PageAgentStart::kAgent},
        {"storage access mirror", kProductSac, kAgentService | kMirror | kFullInstalled | kStreamService,
         PageAgentStart::kNothing},
        {"storage access without the agent service", kProductSac, kNothingThere, PageAgentStart::kNothing},
        {"full package", kProductFull, kAgentService | kFullInstalled | kStreamService, PageAgentStart::kNothing},
        {"ADS", kProductAds, kAgentService, PageAgentStart::kNothing},
        {"client", kProductClient, kAgentService, PageAgentStart::kNothing},
        {"Varnet Pro", kProductVarnetPro, kAgentService, PageAgentStart::kNothing},
    };
    for (const Case& c : cases) {
        // A new set of facts for each row, with every field that the table describes assigned, so
        // that nothing carries over from the row before.
        PageAgentFacts facts;
        facts.productType = c.productType;
        facts.agentServiceExists = (c.has & kAgentService) != 0;
        facts.mirrorHotSpare = (c.has & kMirror) != 0;
        facts.fullInstalled = (c.has & kFullInstalled) != 0;
        facts.streamServiceExists = (c.has & kStreamService) != 0;
        // EXPECT instead of ASSERT lets the remaining rows run after a mismatch, and the row's
        // name tells which one failed.
        EXPECT_EQ(PageAgentStartOf(facts), c.expected) << c.name;
    }
}

// --- the service stage -------------------------------------------------------------------------------

TEST(AgentServiceStage, WhatIsHandedOverAndRestartedByRunAndProduct)
{
    // What the machine has: the full platform installed, its database's service manager set, SYS's service.
    enum Has { kNothingInstalled = 0, kFullInstalled = 1, kDbServiceManager = 2, kSysService = 4 };
    // What the stage does besides the hand-over.
    enum Does {
        // The values are powers of two so that a row can combine them. Every bit is compared
        // separately below, so an action that a row does not list must be absent: an extra restart
        // fails the test just as a missing one does.
        kNothing = 0,
        kPreInstall = 1,
        kClusterConfig = 2,
        kRestartDatabase = 4,
        kSignReset = 8,
        kRestartAgent = 16,
        kStateService = 32,
    };
    struct Case {
        const char* name;
        int productType;
        // Brings the kind of run, the version and the install type. Its product type does not
        // count, because the loop replaces it with the productType column.
        StepFacts facts;
        SelectedServerParts parts;
        int has;
        // expected
        const char* mode;
        int does;
        // Expected only for the open-API package: "1" where FULL is installed and SYS's service
        // exists, otherwise "2". SYS's service without FULL still gives "2", as the row "open-API
        // alone" shows. The other products expect an empty text.
        const char* storageInstallType;
    };
    const SelectedServerParts server = Parts(kServerPart);
    const SelectedServerParts stream = Parts(kStreamPart);
    const SelectedServerParts serverAndStream = Parts(kServerPart | kStreamPart);
    const SelectedServerParts databaseSet = Parts(kDatabaseSetPart);
    const SelectedServerParts none = Parts(kNoServerPart);
    const int normal = kInstallTypeNormal, shared = kInstallTypeSharedStorageHotSpare,
              mirror = kInstallTypeMirrorHotSpare;
    // In these rows the database restart and the signature reset go together. They are expected on
    // a repair or an upgrade with the server part or the database set, and the streaming part
    // suppresses both even when the server part is selected too. The agent's restart does not
    // depend on the kind of run, but for the full package it needs at least one server part.
    const Case cases[] = {
        {"first installation of the servers", kProductFull, FirstInstallFacts("2.4.1", normal), server,
         kNothingInstalled, "INSTALL", kPreInstall | kRestartAgent, ""},
        {"repair with the server part: database and signatures reset", kProductFull, RepairFacts("2.4.1", normal),
         server, kFullInstalled | kSysService, "REPAIR", kPreInstall | kRestartDatabase | kSignReset | kRestartAgent,
         ""},
        {"upgrade of the database set", kProductFull, UpgradeFacts("2.4.1", normal), databaseSet,
         kFullInstalled | kSysService, "UPDATE", kPreInstall | kRestartDatabase | kSignReset | kRestartAgent, ""},
        {"repair with the streaming part: no database restart", kProductFull, RepairFacts("2.4.1", normal),
         serverAndStream, kFullInstalled | kSysService, "REPAIR", kPreInstall | kRestartAgent, ""},
        {"repair of the streaming part alone", kProductFull, RepairFacts("2.4.1", normal), stream,
         kFullInstalled | kSysService, "REPAIR", kPreInstall | kRestartAgent, ""},
        {"none of the server parts: nothing restarted", kProductFull, RepairFacts("2.4.1", normal), none,
         kFullInstalled | kSysService, "REPAIR", kPreInstall, ""},
        {"shared-storage hot spare: the cluster section", kProductFull, FirstInstallFacts("2.4.1", shared), server,
         kNothingInstalled, "INSTALL", kPreInstall | kClusterConfig | kRestartAgent, ""},
        {"mirror hot spare: the state service with the agent", kProductFull, FirstInstallFacts("2.4.1", mirror), server,
         kNothingInstalled, "INSTALL", kPreInstall | kRestartAgent | kStateService, ""},
        {"Varnet repair", kProductVarnetLite, RepairFacts("2.4.1", normal), server, kNothingInstalled, "REPAIR",
         kPreInstall | kRestartDatabase | kSignReset | kRestartAgent, ""},
        {"Varnet shared storage: no cluster section", kProductVarnetPro, FirstInstallFacts("2.4.1", shared), server,
         kNothingInstalled, "INSTALL", kPreInstall | kRestartAgent, ""},
        {"open-API beside FULL with SYS", kProductOpenApi, FirstInstallFacts("2.4.1", normal), none,
         kFullInstalled | kSysService, "INSTALL", kPreInstall | kRestartAgent, "1"},
        {"open-API beside FULL without SYS", kProductOpenApi, FirstInstallFacts("2.4.1", normal), none, kFullInstalled,
         "INSTALL", kPreInstall | kRestartAgent, "2"},
        {"open-API alone", kProductOpenApi, FirstInstallFacts("2.4.1", normal), none, kSysService, "INSTALL",
         kPreInstall | kRestartAgent, "2"},
        {"open-API first installation beside FULL's database manager: no pre-install tool", kProductOpenApi,
         FirstInstallFacts("2.4.1", normal), none, kFullInstalled | kDbServiceManager | kSysService, "INSTALL",
         kRestartAgent, "1"},
        {"open-API repair beside FULL's database manager keeps the tool", kProductOpenApi, RepairFacts("2.4.1", normal),
         none, kFullInstalled | kDbServiceManager | kSysService, "REPAIR", kPreInstall | kRestartAgent, "1"},
        {"open-API shared storage: no cluster section", kProductOpenApi, FirstInstallFacts("2.4.1", shared), none,
         kNothingInstalled, "INSTALL", kPreInstall | kRestartAgent, "2"},
        {"storage access shared storage", kProductSac, UpgradeFacts("2.4.1", shared), none, kNothingInstalled, "UPDATE",
         kPreInstall | kClusterConfig | kRestartAgent, ""},
        {"storage access mirror", kProductSac, FirstInstallFacts("2.4.1", mirror), none, kNothingInstalled, "INSTALL",
         kPreInstall | kRestartAgent | kStateService, ""},
        {"ADS: no pre-install tool (its steps keep the agent's configuration), nothing restarted here", kProductAds,
         FirstInstallFacts("2.4.1", normal), server, kNothingInstalled, "INSTALL", kNothing, ""},
        {"client: nothing", kProductClient, RepairFacts("2.4.1", normal), server, kNothingInstalled, "REPAIR",
         kPreInstall, ""},
    };
    for (const Case& c : cases) {
        ServiceStageFacts facts;
        // The whole step is copied first and its product type set afterwards. In the opposite
        // order the copy would overwrite the row's product type.
        facts.step = c.facts;
        facts.step.productType = c.productType;
        facts.parts = c.parts;
        facts.fullInstalled = (c.has & kFullInstalled) != 0;
        facts.fullDbServiceManagerSet = (c.has & kDbServiceManager) != 0;
        facts.sysServiceExists = (c.has & kSysService) != 0;
        const ServiceStageDecision d = DecideServiceStage(facts);
        EXPECT_EQ(d.handoverMode, c.mode) << c.name;
        // From here each flag is reduced to a bool and compared on its own, so a failure names the
        // exact action and the row.
        EXPECT_EQ(d.preInstall, (c.does & kPreInstall) != 0) << c.name;
        EXPECT_EQ(d.clusterConfig, (c.does & kClusterConfig) != 0) << c.name;
        EXPECT_EQ(d.restartDatabase, (c.does & kRestartDatabase) != 0) << c.name;
        EXPECT_EQ(d.signReset, (c.does & kSignReset) != 0) << c.name;
        EXPECT_EQ(d.restartAgent, (c.does & kRestartAgent) != 0) << c.name;
        EXPECT_EQ(d.startStateService, (c.does & kStateService) != 0) << c.name;
        EXPECT_EQ(d.storageInstallType, c.storageInstallType) << c.name;
    }
}

// --- the start and stop sequences --------------------------------------------------------------------

// A service that plays a state: it reaches the wanted state after so many script runs, or after the
// service manager's request, or only while a wait of at least some time lasts, or never.
class PlayedService : public AgentServiceControl {
public:
    // Counts the script runs over the life of the object, whichever script it was. With 1 the
    // first check after one run succeeds, with 2 the second run is needed, and 0 would mean that
    // the state is there before any script has run.
    int reachedAfterScripts = -1; // -1: scripts never bring it there
    // Works as a latch: after the first request every later wait succeeds, whether it was a start
    // or a stop that was asked for.
    bool reachedAfterRequest = false;
    unsigned long reachedWithinMs = 0; // reached by a wait at least this long (0: never by waiting)

    // Runs nothing. The folder is recorded with the script, so the expected calls also check the
    // path that the sequence builds from the install root.
    void RunScript(const std::string& folder, const std::string& script) override
    {
        calls.push_back("script " + script + " in " + folder);
        ++scripts;
    }
    // The request is noted even when it is refused. The return value only tells the sequence
    // whether the service manager accepted it; whether the state is reached is decided in Reaches.
    bool Request(const std::string& service, bool start) override
    {
        calls.push_back(std::string(start ? "start " : "stop ") + service);
        requested = true;
        return !refuseRequests;
    }
    // Answers at once without sleeping, so bounds of many seconds cost the test no time. The
    // wanted direction only goes into the recorded text and does not influence the answer.
    bool Reaches(const std::string& service, bool running, unsigned long withinMs) override
    {
        calls.push_back("wait " + std::to_string(withinMs) + " for " + service + (running ? " running" : " stopped"));
        // Adds the full length asked for, even if the answer is immediately true. The sum is
        // therefore the longest time the sequence could have spent waiting, which is what the
        // tests compare with the bounds.
        waitedMs += withinMs;
        if (reachedAfterScripts >= 0 && scripts >= reachedAfterScripts)
            return true;
        if (reachedAfterRequest && requested)
            return true;
        // The test for 0 is needed because every wait is at least 0 ms long, and "never" would
        // otherwise read as "at once". With 3000, a wait of 0 fails and a wait of 6000 succeeds;
        // with 9000, both fail.
        return reachedWithinMs != 0 && withinMs >= reachedWithinMs;
    }

    bool refuseRequests = false;
    // Scripts, requests and waits share one list, so comparing it checks their order as well as
    // their number.
    std::vector<std::string> calls;
    int scripts = 0;
    bool requested = false;
    unsigned long waitedMs = 0;
};

// The script folder below the root "C:\\P" that the tests pass to StartAgent and StopAgent. It has
// to match the path built there character by character, since it is compared as part of the
// recorded calls.
const std::string kScripts = "C:\\P\\VRX Servers\\TuvoAgent\\META_INFO\\TuvoAgent\\runtime_script";

TEST(AgentStartStop, StartTriesTheScriptTwiceThenTheServiceManagerThenWaitsWithinItsBound)
{
    AgentWaits waits;
    // Chosen to lie between the 3000 ms and the 9000 ms of the two late services below, so that
    // one falls inside the bound and the other outside.
    waits.startMs = 6000;
    // Whether the service manager's request brings the service there, and whether it runs in the end.
    enum Request { kRequestDoesNot, kRequestStarts };
    enum Ends { kNotStarted, kStarted };
    struct Case {
        const char* name;
        int afterScripts;
        Request request;
        unsigned long withinMs;
        Ends ends;
        std::vector<std::string> calls;
    };
    const std::string start = "script start.bat in " + kScripts;
    // The wait of 0 after each script only looks at the state: if the service runs, the remaining
    // attempts are skipped, but the long wait at the end is still made. The last four rows expect
    // the same calls and differ only in how the service behaves and in the answer, so they show
    // that the result comes from that final wait.
    const Case cases[] = {
        {"running after the first script",
         1,
         kRequestDoesNot,
         0,
         kStarted,
         {start, "wait 0 for TuvoAgent running", "wait 6000 for TuvoAgent running"}},
        {"running after the second script",
         2,
         kRequestDoesNot,
         0,
         kStarted,
         {start, "wait 0 for TuvoAgent running", start, "wait 0 for TuvoAgent running",
          "wait 6000 for TuvoAgent running"}},
        {"running once the service manager was asked",
         -1,
         kRequestStarts,
         0,
         kStarted,
         {start, "wait 0 for TuvoAgent running", start, "wait 0 for TuvoAgent running", "start TuvoAgent",
          "wait 6000 for TuvoAgent running"}},
        {"starting late, within the bound",
         -1,
         kRequestDoesNot,
         3000,
         kStarted,
         {start, "wait 0 for TuvoAgent running", start, "wait 0 for TuvoAgent running", "start TuvoAgent",
          "wait 6000 for TuvoAgent running"}},
        {"starting later than the bound",
         -1,
         kRequestDoesNot,
         9000,
         kNotStarted,
         {start, "wait 0 for TuvoAgent running", start, "wait 0 for TuvoAgent running", "start TuvoAgent",
          "wait 6000 for TuvoAgent running"}},
        {"never starting",
         -1,
         kRequestDoesNot,
         0,
         kNotStarted,
         {start, "wait 0 for TuvoAgent running", start, "wait 0 for TuvoAgent running", "start TuvoAgent",
          "wait 6000 for TuvoAgent running"}},
    };
    for (const Case& c : cases) {
        // A new service for each row, because its counters, its latch and its recorded calls build
        // up over its life.
        PlayedService service;
        service.reachedAfterScripts = c.afterScripts;
        service.reachedAfterRequest = c.request == kRequestStarts;
        service.reachedWithinMs = c.withinMs;
        EXPECT_EQ(StartAgent(service, "C:\\P", waits), c.ends == kStarted) << c.name;
        EXPECT_EQ(service.calls, c.calls) << c.name;
        // Here the waits add up to 0 + 0 + 6000 = 6000 ms. If each of the three attempts waited
        // for the full bound, the sum would be 18000 ms and this check would fail.
        EXPECT_LE(service.waitedMs, waits.startMs) << c.name << ": the waits together stay within the bound";
    }
}

TEST(AgentStartStop, StopWaitsForTheStopToEndSoThatAStartCanFollow)
{
    AgentWaits waits;
    waits.stopMs = 20000;
    const std::string stop = "script stop.bat in " + kScripts;
    // A stop that is still pending when the scripts return (as a stop script's "sc stop" leaves it):
    // the sequence waits for its end, and says so when it does not come.
    for (const unsigned long stopsWithin : {1000UL, 0UL}) {
        PlayedService service;
        // With 1000 the two looks of 0 ms find the stop still pending and the wait of 20000 ms
        // sees it end, so the answer is true. With 0 no wait succeeds and the answer is false.
        service.reachedWithinMs = stopsWithin;
        // A refusal must not end the sequence or decide its answer: in the 1000 ms case the
        // request is refused and the stop still counts as reached.
        service.refuseRequests = true; // refused while pending
        EXPECT_EQ(StopAgent(service, "C:\\P", waits), stopsWithin != 0);
        // The calls are the same in both cases, so the sequence does not shorten its waiting for a
        // service that will not stop.
        EXPECT_EQ(service.calls,
                  (std::vector<std::string>{stop, "wait 0 for TuvoAgent stopped", stop, "wait 0 for TuvoAgent stopped",
                                            "stop TuvoAgent", "wait 20000 for TuvoAgent stopped"}));
    }
}

TEST(AgentStartStop, DatabaseRestartAsksForTheStartOnlyAfterTheStopAndAtMostTwelveTimes)
{
    AgentWaits waits;
    // The two bounds differ so that the recorded waits show which one was used for the stop and
    // which for the start.
    waits.stopMs = 100;
    waits.databaseStartMs = 50;
    {
        PlayedService database;
        // The stop request already sets the latch, so both the wait for the stop and the wait
        // after the first start succeed, and one start is enough.
        database.reachedAfterRequest = true;
        EXPECT_TRUE(RestartDatabase(database, waits));
        EXPECT_EQ(database.calls, (std::vector<std::string>{"stop PostgreSQL", "wait 100 for PostgreSQL stopped",
                                                            "start PostgreSQL", "wait 50 for PostgreSQL running"}));
    }
    {
        // With the defaults every wait fails, the one for the stop included. The starts are asked
        // for all the same: a stop that is not seen to end delays them by its bound but does not
        // cancel them.
        PlayedService database; // never runs again
        EXPECT_FALSE(RestartDatabase(database, waits));
        int starts = 0;
        for (const std::string& call : database.calls)
            starts += call == "start PostgreSQL";
        // Compared with the constant that the sequence itself uses, so that a change of the number
        // of attempts needs no change here.
        EXPECT_EQ(starts, kDatabaseStartAttempts);
        EXPECT_EQ(database.calls.front(), "stop PostgreSQL");
        // One wait for the stop and one after each start. With twelve attempts that is 100 + 12 *
        // 50 = 700 ms, the longest a failing restart may wait with these bounds.
        EXPECT_EQ(database.waitedMs, waits.stopMs + kDatabaseStartAttempts * waits.databaseStartMs);
    }
}

// --- the plans ---------------------------------------------------------------------------------------

// Performs every action as a success unless named; records what was performed.
class RecordingRunner : public IActionRunner {
public:
    ActionReport Perform(const Action& action) override
    {
        // Recorded before the outcome is known, so failed actions and checks appear in the list
        // too. An action missing from it was never reached or was held back.
        performed.push_back(action.description);
        // A check is answered from the conditions listed in holding, not from failing, so a test
        // makes a check pass by adding its condition there.
        if (action.kind == ActionKind::kCheck)
            return {true, Holds(action.checked), ""};
        // Matched by the complete description. An entry in failing that differs in a single
        // character has no effect and the action succeeds.
        const bool ok = failing.count(action.description) == 0;
        return {true, ok, ok ? "exit code 0" : "exit code 1"};
    }
    // No condition holds unless the test has listed its description, so a runner without
    // preparation stands for a machine on which nothing is in place.
    bool Holds(const Postcondition& condition) override { return holding.count(condition.Describe()) > 0; }

    std::set<std::string> failing;
    std::set<std::string> holding;
    std::vector<std::string> performed;
};

// The exact command line is part of what is tested. cd /d changes the drive along with the folder,
// && runs the script only if the folder could be entered, and the quotes keep a share with spaces
// as one argument.
const std::string kClusterCopy = "cmd /c cd /d \"C:\\P\\VRX Servers\\SYS\\META_INFO\\SYS\\runtime_script\" && "
                                 ".\\ClusterCopy.bat \"\\\\nas\\share\"";
const std::string kNginxCluster =
    "cmd /c cd /d \"C:\\P\\VRX Servers\\Web Service\\nginx_cluster\" && .\\nginx_cluster_install.bat";

TEST(AgentBeforeStart, ClusterCopyOnlyOnAFirstSharedStorageInstallationOfTheFullPackage)
{
    struct Case {
        const char* name;
        StepFacts facts;
        int installType, productType;
        std::vector<std::string> expected;
    };
    const StepFacts fresh = FirstInstallFacts("2.4.1");
    // Every row after the first changes one thing about it: the kind of run, the product or the
    // install type. Each change alone has to remove the cluster copy, while the nginx script stays
    // in every row.
    const Case cases[] = {
        {"first shared-storage installation",
         fresh,
         kInstallTypeSharedStorageHotSpare,
         kProductFull,
         {kClusterCopy, kNginxCluster}},
        {"its repair", RepairFacts("2.4.1"), kInstallTypeSharedStorageHotSpare, kProductFull, {kNginxCluster}},
        {"its upgrade", UpgradeFacts("2.4.1"), kInstallTypeSharedStorageHotSpare, kProductFull, {kNginxCluster}},
        {"storage access, shared storage", fresh, kInstallTypeSharedStorageHotSpare, kProductSac, {kNginxCluster}},
        {"mirror hot spare", fresh, kInstallTypeMirrorHotSpare, kProductFull, {kNginxCluster}},
        {"normal", fresh, kInstallTypeNormal, kProductFull, {kNginxCluster}},
    };
    for (const Case& c : cases) {
        // The table is const and several rows share the same facts, so each row works on its own
        // copy before its install type and product type are set.
        StepFacts facts = c.facts;
        facts.installType = c.installType;
        facts.productType = c.productType;
        // The whole list is compared, so the order is fixed too: the cluster copy comes before the
        // nginx script.
        EXPECT_EQ(BeforeStartScriptsPlan(facts, "\\\\nas\\share").Descriptions(), c.expected) << c.name;
    }
    // The web port goes into the maintain copy only on a first installation.
    EXPECT_TRUE(WebPortToMaintainCopy(FirstInstallFacts("2.4.1")));
    EXPECT_FALSE(WebPortToMaintainCopy(RepairFacts("2.4.1")));
    EXPECT_FALSE(WebPortToMaintainCopy(UpgradeFacts("2.4.1")));
}

TEST(AgentBeforeStart, AShareThatCmdCannotCarryRunsNothingAndTheRestGoesOn)
{
    // These are the facts under which the cluster copy is normally planned, so its absence below
    // can only come from the share.
    const StepFacts facts = FirstInstallFacts("2.4.1", kInstallTypeSharedStorageHotSpare);
    // In the first share the quote would end the quoted argument and the & would begin a second
    // command. The second would reach the script changed, because cmd replaces %PATH% even between
    // quotes.
    for (const std::string share : {"\\\\nas\\a\"&calc", "\\\\nas\\%PATH%"}) {
        const Plan plan = BeforeStartScriptsPlan(facts, share);
        RecordingRunner runner;
        const StepResult result = ExecutePlan("before start", plan, runner);
        // The copy is not run in any form, neither with the share nor without it, and the nginx
        // script is still performed.
        EXPECT_EQ(runner.performed, std::vector<std::string>{kNginxCluster}) << share;
        EXPECT_TRUE(result.Ok()) << "the scripts are best effort: " << share;
    }
}

TEST(AgentBeforeStart, QuavServerStartedOnlyWhenItDoesNotRun)
{
    const StepFacts facts = FirstInstallFacts("2.4.1");
    const std::string start = "cmd /c cd /d \"C:\\P\\VRX Servers\\QuavServer\" && .\\start.bat";
    // The second argument tells whether QuavServer runs already. If it does, the plan has no
    // actions at all, not even the log line.
    EXPECT_TRUE(QuavStartPlan(facts, true).Empty());
    EXPECT_EQ(QuavStartPlan(facts, false).Descriptions(),
              (std::vector<std::string>{"log \"Installer start Quav Service...\"", start}));

    // The script starts the service by its name: a "QuavServer" whose program lies outside the install
    // root is another program's, which it must not start.
    enum Holder { kFreeOrOurs, kAnotherProgram };
    const struct {
        const char* name;
        Holder holder;
        bool started;
    } cases[] = {{"free or ours", kFreeOrOurs, true}, {"another program's", kAnotherProgram, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Its holding set starts empty, so in the second case the condition that the service is
        // not another program's fails without further preparation. In the first case the key comes
        // from the condition's own Describe, so its wording is not repeated here.
        RecordingRunner runner;
        if (c.holder == kFreeOrOurs)
            runner.holding.insert(ServiceNotForeign("QuavServer", "C:\\P").Describe());
        // Both cases must end well: leaving another program's service alone is not a failure of
        // the step.
        EXPECT_TRUE(ExecutePlan("DoSomethingBeforeStartService", QuavStartPlan(facts, false), runner).Ok());
        // Only the start script is counted, because the log line before it is recorded as well and
        // does not matter for this question.
        EXPECT_EQ(std::count(runner.performed.begin(), runner.performed.end(), start), c.started ? 1 : 0);
    }
}

// The mirror hot spare's state service is started with the agent's restart by its name: the start is
// confined to a service whose program lies in the install root (another program's is left alone).
TEST(AgentBeforeStart, TheStateServiceStartIsConfinedToTheInstallRoot)
{
    const Plan plan = StateServiceStartPlan(FirstInstallFacts("2.4.1", kInstallTypeMirrorHotSpare));
    // ASSERT ends the test here if the number is wrong; calling front() on an empty list would be
    // undefined.
    ASSERT_EQ(plan.Actions().size(), 1u);
    const Action& start = plan.Actions().front();
    EXPECT_EQ(start.kind, ActionKind::kStartService);
    EXPECT_EQ(start.name, "StateService");
    // The start carries the install root along with the service's name, which is what lets it be
    // limited to a service from that root.
    EXPECT_EQ(start.target, "C:\\P");
    EXPECT_FALSE(start.vital) << "the agent is started all the same";
}

TEST(AgentSignReset, RunsOnlyTheProgramThatThisRunUnpacked)
{
    const StepFacts facts = RepairFacts("2.4.1");
    // The texts serve twice: they are checked here, and below they are the keys by which the
    // runner is told what fails and is asked what it performed.
    const std::vector<std::string> prepare = SignResetPreparePlan(facts).Descriptions();
    // ASSERT protects the three indexed accesses that follow.
    ASSERT_EQ(prepare.size(), 3u);
    // The folder an earlier run filled goes first, then this run's archive is written and unpacked.
    EXPECT_NE(prepare[0].find("C:\\T\\SignReset"), std::string::npos) << prepare[0];
    EXPECT_EQ(prepare[1], "write resource ZIP 513 as \"C:\\T\\SignReset.7z\"");
    EXPECT_EQ(prepare[2], "unpack \"C:\\T\\SignReset.7z\" into \"C:\\T\\SignReset\"");
    {
        // The resource is missing: nothing is unpacked.
        RecordingRunner runner;
        // Lets the old folder count as removed, so that the plan gets past its first step and the
        // write of the archive is what fails.
        runner.holding.insert("\"C:\\T\\SignReset\" absent");
        runner.failing.insert(prepare[1]);
        EXPECT_FALSE(ExecutePlan("prepare", SignResetPreparePlan(facts), runner).Ok());
        // The unpacking must be missing from the list: after a failed write the plan stops instead
        // of unpacking whatever may lie at that path.
        EXPECT_EQ(runner.performed, (std::vector<std::string>{prepare[0], prepare[1]}));
    }
    const std::string check = "check \"C:\\T\\SignReset\\SignReset.exe\" present";
    const std::string run = "run \"C:\\T\\SignReset\\SignReset.exe\"";
    // The check stands before the run, so the program is started only after it was found.
    EXPECT_EQ(SignResetRunPlan(facts).Descriptions(), (std::vector<std::string>{check, run}));
    {
        // Nothing is listed as holding, so the check fails, and the plan has to end there with a
        // failure.
        RecordingRunner runner; // the unpacking left no program
        EXPECT_FALSE(ExecutePlan("run", SignResetRunPlan(facts), runner).Ok());
        EXPECT_EQ(runner.performed, std::vector<std::string>{check});
    }
    {
        RecordingRunner runner;
        // This must be the condition's description exactly, that is, the text of the check without
        // the leading "check". Otherwise the check fails and the run is never reached.
        runner.holding.insert("\"C:\\T\\SignReset\\SignReset.exe\" present");
        EXPECT_TRUE(ExecutePlan("run", SignResetRunPlan(facts), runner).Ok());
        EXPECT_EQ(runner.performed, (std::vector<std::string>{check, run}));
    }
}

} // namespace
