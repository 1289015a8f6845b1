// The component stage of an installation decided ahead: which thread installs which component, the
// stage total, and the services a product type stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "components/PlatformProcesses.h"
#include "config/Codes.h"
#include "engine/InstallOperation.h"
#include "engine/InstallStages.h"
#include "engine/PartsAndComponents.h"

namespace {

using SetUp::ComponentRunner;
using SetUp::ComponentStageFacts;
using Ids = std::vector<int>;

// These tests decide the component stage without installing anything. Parts are expanded to
// component ids, the planner divides those into batches with one runner each, and the tests
// compare the batches, the database initialisation flag and the stage total. Expansion and
// planning get the same facts, so a difference between them comes from the planner. Two tables
// hold chosen cases, and a last test goes through every selection and order of four parts.
constexpr ComponentRunner kWorker = ComponentRunner::kWorker;
constexpr ComponentRunner kDb = ComponentRunner::kDatabaseGroup;
constexpr ComponentRunner kS1 = ComponentRunner::kServerGroup1;
constexpr ComponentRunner kS2 = ComponentRunner::kServerGroup2;
constexpr ComponentRunner kClient = ComponentRunner::kClientSetup;

// The facts of a first installation of the product type, of an upgrade, and of the alternative full
// package's first installation.
ComponentStageFacts FirstInstall(int productType)
{
    // The other facts keep their defaults, which the tests take to mean neither an upgrade nor the
    // alternative package.
    ComponentStageFacts facts;
    facts.productType = productType;
    return facts;
}

// Differs from the first installation in one flag, so a plan that changes between the two changes
// because of the upgrade alone.
ComponentStageFacts Upgrade(int productType)
{
    ComponentStageFacts facts = FirstInstall(productType);
    facts.upgrade = true;
    return facts;
}

ComponentStageFacts AltFullPackage(int productType)
{
    ComponentStageFacts facts = FirstInstall(productType);
    facts.altFullPackage = true;
    return facts;
}

// The components of the parts as the engine expands them for these facts.
Ids Expanded(const Ids& parts, const ComponentStageFacts& facts)
{
    // The upgrade flag is not handed on: an upgrade expands to the same components as a first
    // installation, and only the planner can treat it differently.
    SetUp::PartExpansionFacts expansion;
    expansion.productType = facts.productType;
    expansion.altFullPackage = facts.altFullPackage;
    expansion.sysServiceExists = true;
    // The expansion call requires this argument; its value is not looked at here.
    bool present = false;
    return SetUp::ExpandPartsToComponents(parts, expansion, present);
}

// The planner needs the parts as well as their components, and the order of the parts matters: {0,
// 3} and {3, 0} give different batches.
SetUp::ComponentStagePlan Plan(const Ids& parts, const ComponentStageFacts& facts)
{
    return SetUp::PlanComponentStage(parts, Expanded(parts, facts), facts);
}

// Text for failure messages, the batches in plan order, each as its runner's name and ids, such as
// "0 1 3". An empty plan leaves just the words on the init data.
std::string Describe(const SetUp::ComponentStagePlan& plan)
{
    std::string text;
    for (const SetUp::ComponentBatch& batch : plan.batches) {
        text += std::string(SetUp::RunnerName(batch.runner)) + ":";
        for (int id : batch.components)
            text += " " + std::to_string(id);
        text += "; ";
    }
    return text + (plan.initData ? "init data" : "no init data");
}

// The total of the install operation's stage list over the plan: what the progress bar counts.
int InstallTotalOf(const SetUp::ComponentStagePlan& plan, int productType)
{
    // Steps that do nothing: the operation is built for its stage list and asked for the total,
    // never run, so their return values do not affect the result.
    class : public SetUp::IInstallSteps {
        void StopProcesses() override {}
        bool CleanerTool() override { return true; }
        bool Runtimes() override { return true; }
        SetUp::BatchWork Batch(const SetUp::ComponentBatch&) override { return SetUp::BatchWork(); }
        void InitData() override {}
        void UninstallEntry() override {}
        void AgentStart() override {}
        void Shortcuts() override {}
    } steps;
    SetUp::InstallOperationFacts facts;
    facts.productType = productType;
    return SetUp::InstallOperation(plan, facts, steps).StageTotal();
}

// Each total is the number of distinct components plus seven other stages, as the empty selection
// shows. Part 0 of the full product brings 10 components, giving 17. Part 3 brings 102, 5 and 103,
// giving 10; together with part 0 it adds only 102, giving 18.
TEST(InstallStages, StageTotals)
{
    const struct {
        Ids parts;
        ComponentStageFacts facts;
        int total;
    } cases[] = {
        {{0}, FirstInstall(SetUp::kProductFull), 17},
        {{0, 4}, FirstInstall(SetUp::kProductFull), 18}, // the client setup counts as one component
        {{0}, Upgrade(SetUp::kProductFull), 17},
        {{0, 3}, FirstInstall(SetUp::kProductFull), 18}, // 10 + the stream media server; 5 and 103 once
        {{3, 0}, FirstInstall(SetUp::kProductFull), 18},
        {{3}, FirstInstall(SetUp::kProductFull), 10},
        {{7, 4}, FirstInstall(SetUp::kProductFull), 11},
        {{0}, FirstInstall(SetUp::kProductVarnetLite), 15},
        {{0}, AltFullPackage(SetUp::kProductFull), 15},
        {{4, 4}, FirstInstall(SetUp::kProductFull), 8},
        {{}, FirstInstall(SetUp::kProductFull), 7},
        // Parts of other packages install nothing in the full family and so count nothing.
        {{1, 2, 5, 6}, FirstInstall(SetUp::kProductFull), 7},
        {{2}, FirstInstall(SetUp::kProductAds), 11},
        {{4}, FirstInstall(SetUp::kProductClient), 8},
    };
    for (const auto& c : cases) {
        const SetUp::ComponentStagePlan plan = Plan(c.parts, c.facts);
        EXPECT_EQ(InstallTotalOf(plan, c.facts.productType), c.total) << Describe(plan);
    }
}

// The order of the batches and of the ids within them is compared too. A component goes to
// whichever batch comes first: with {3, 0} the worker takes 102, 5 and 103, so server group 1 is
// left with 2 and 6, and group 2 loses 103. With {0, 3} the groups take 5 and 103, and the worker
// gets only 102.
TEST(InstallStages, WhoInstallsWhat)
{
    // The expected batch, holding just the two fields that the loop below compares.
    struct Batch {
        ComponentRunner runner;
        Ids components;
    };
    const struct {
        const char* name;
        Ids parts;
        ComponentStageFacts facts;
        std::vector<Batch> batches;
        bool initData;
    } cases[] = {
        {"fresh full platform: three groups at once",
         {0},
         FirstInstall(SetUp::kProductFull),
         {{kDb, {0, 1, 3}}, {kS1, {2, 5, 6}}, {kS2, {9, 11, 10, 103}}},
         false},
        {"upgrade: the database group on the worker before the server groups",
         {0},
         Upgrade(SetUp::kProductFull),
         {{kWorker, {0, 1, 3}}, {kS1, {2, 5, 6}}, {kS2, {9, 11, 10, 103}}},
         false},
        {"servers, then the stream media server: the worker installs only what the groups do not",
         {0, 3},
         FirstInstall(SetUp::kProductFull),
         {{kDb, {0, 1, 3}}, {kS1, {2, 5, 6}}, {kS2, {9, 11, 10, 103}}, {kWorker, {102}}},
         false},
        {"stream media server first: the groups leave out what the worker installed",
         {3, 0},
         FirstInstall(SetUp::kProductFull),
         {{kWorker, {102, 5, 103}}, {kDb, {0, 1, 3}}, {kS1, {2, 6}}, {kS2, {9, 11, 10}}},
         false},
        {"database set and client",
         {7, 4},
         FirstInstall(SetUp::kProductFull),
         {{kWorker, {0, 3, 103}}, {kClient, {101}}},
         false},
        {"servers and database set: nothing left for the worker",
         {0, 7},
         FirstInstall(SetUp::kProductFull),
         {{kDb, {0, 1, 3}}, {kS1, {2, 5, 6}}, {kS2, {9, 11, 10, 103}}},
         false},
        {"Varnet: no plug-in server, no extended device access",
         {0, 4},
         FirstInstall(SetUp::kProductVarnetPro),
         {{kDb, {0, 1, 3}}, {kS1, {2, 5, 6}}, {kS2, {10, 103}}, {kClient, {101}}},
         false},
        {"alternate full package",
         {0},
         AltFullPackage(SetUp::kProductFull),
         {{kDb, {0, 1, 3}}, {kS1, {2, 5, 6}}, {kS2, {10, 103}}},
         false},
        {"ADS: one after another on the worker, then the database initialisation",
         {2},
         FirstInstall(SetUp::kProductAds),
         {{kWorker, {0, 1, 4, 103}}},
         true},
        {"ADS upgrade: the same", {2}, Upgrade(SetUp::kProductAds), {{kWorker, {0, 1, 4, 103}}}, true},
        {"a part given twice outside the full family: its components once",
         {4, 4},
         FirstInstall(SetUp::kProductClient),
         {{kWorker, {101}}},
         true},
        {"Calderin initialises nothing",
         {6},
         FirstInstall(SetUp::kProductCalderin),
         {{kWorker, {502, 503, 500, 501}}},
         false},
        {"client package", {4}, FirstInstall(SetUp::kProductClient), {{kWorker, {101}}}, true},
        {"nothing selected", {}, FirstInstall(SetUp::kProductFull), {}, false},
    };
    for (const auto& c : cases) {
        const SetUp::ComponentStagePlan plan = Plan(c.parts, c.facts);
        SCOPED_TRACE(std::string(c.name) + ": " + Describe(plan));
        // Has to end the test on a mismatch: the loop runs over the expected batches and would
        // read past the end of a shorter plan.
        ASSERT_EQ(plan.batches.size(), c.batches.size());
        for (size_t i = 0; i < c.batches.size(); ++i) {
            EXPECT_EQ(plan.batches[i].runner, c.batches[i].runner) << "batch " << i;
            EXPECT_EQ(plan.batches[i].components, c.batches[i].components) << "batch " << i;
        }
        EXPECT_EQ(plan.initData, c.initData);
    }
}

// Every selection of the full family's parts, in every order: each component of the expansion (which
// lists a component of two parts twice) is planned exactly once, so that the stage total is what the
// stage counts and no two threads install one component.
TEST(InstallStages, EveryComponentOnceForEverySelection)
{
    const Ids partsOfFull = {0, 3, 4, 7};
    const int types[] = {SetUp::kProductFull, SetUp::kProductVarnetPro, SetUp::kProductVarnetLite,
                         SetUp::kProductWyfeVarnet};
    int selections = 0;
    // Each bit of the mask selects one entry of partsOfFull: mask 5 has bits 0 and 2 set and gives
    // {0, 4}. Mask 0 is the empty selection.
    for (int mask = 0; mask < 16; ++mask) {
        Ids parts;
        for (int bit = 0; bit < 4; ++bit)
            if (mask & (1 << bit))
                parts.push_back(partsOfFull[bit]);
        // next_permutation reaches every order only when it starts from the sorted one.
        // partsOfFull is ascending already; the sort keeps this true if its entries are ever
        // reordered.
        std::sort(parts.begin(), parts.end());
        // The body runs before the first permutation is asked for, so the empty selection and the
        // single parts are each tested once.
        do {
            for (int type : types)
                for (bool upgrade : {false, true})
                    for (bool alt : {false, true}) {
                        ComponentStageFacts facts;
                        facts.productType = type;
                        facts.upgrade = upgrade;
                        facts.altFullPackage = alt;
                        const SetUp::ComponentStagePlan plan = Plan(parts, facts);
                        Ids planned = plan.Components();
                        Ids expanded = Expanded(parts, facts);
                        std::sort(planned.begin(), planned.end());
                        std::sort(expanded.begin(), expanded.end());
                        // Only the expansion is freed of duplicates, as it may list a shared
                        // component twice. The plan is left as it is, so a component planned twice
                        // makes the comparison below fail.
                        expanded.erase(std::unique(expanded.begin(), expanded.end()), expanded.end());
                        EXPECT_EQ(planned, expanded) << Describe(plan);
                        // In a sorted list equal ids are neighbours, so finding no equal pair
                        // means that no component is in two batches or twice in one.
                        EXPECT_EQ(std::adjacent_find(planned.begin(), planned.end()), planned.end()) << Describe(plan);
                        EXPECT_EQ(plan.StageCount(), static_cast<int>(expanded.size()));
                        ++selections;
                    }
        } while (std::next_permutation(parts.begin(), parts.end()));
    }
    // The ordered selections of four parts number 1 + 4 + 12 + 24 + 24 = 65, for none up to all
    // four. Each is run for 4 product types, with and without upgrade and alternative package,
    // which makes 16. The count shows that the loops left nothing out.
    EXPECT_EQ(selections, 65 * 16);
}

} // namespace
