// The ownership rule that the roll-back, the removal and a modify's removal ask before a unit or a folder
// goes (each road takes its list through OwnershipRule::Take): one table over the situations each road
// meets where products of ours share a root, and the test of whether a client in the platform's root is
// the platform's own part.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "config/Codes.h"
#include "engine/Ownership.h"
#include "plan/RunRecord.h"

namespace {

using namespace SetUp;

// The constants below are built from this one. Within one source file namespace-scope objects are
// initialised in the order they are written, so this has to stay above them.
const std::string kRoot = "C:\\Program Files (x86)\\Brand";
const std::string kServers = kRoot + "\\VRX Servers";
// It is on another drive, so no path below it can fall under kRoot. The cases use it to show that
// a product registered there keeps nothing in kRoot, even where the same product in kRoot would.
const std::string kOtherRoot = "D:\\Elsewhere";
// A folder outside every root used here. The braces are plain text in the path, and nothing
// replaces them. A roll-back is expected to take it even with the platform registered in kRoot.
const std::string kPublicData = "C:\\users\\Public\\Brand\\{GUID}";

// The folder each unit's removal takes, as the engine names it (ComponentRemovalFolder).
std::string UnitFolder(int id, const std::string& root)
{
    // The paths are relative to the root, so the same table serves whichever root the caller
    // passes. A unit used in a new case needs its row here first.
    const std::map<int, std::string> below = {
        {kComponentAgent, "VRX Servers\\TuvoAgent"},
        {kComponentSys, "VRX Servers\\SYS"},
        {kComponentWebService, "VRX Servers\\WebService"},
        {kComponentClient, "Client"},
        {kComponentSac, "VRX Servers\\StorageAccessComponent\\sac"},
        {kComponentMdb, "VRX Servers\\StorageAccessComponent\\mdb"},
        {kComponentBrevant, "VRX Servers\\OpenAPI\\Brevant"},
    };
    // at() throws std::out_of_range for an id without a row, so a forgotten unit fails the test
    // instead of yielding the bare root as its folder. For kComponentClient and kRoot the result
    // is "C:\Program Files (x86)\Brand\Client".
    return root + "\\" + below.at(id);
}

enum class Road { kRollback, kRemoval, kModify };

// One row of the table below. The rows use designated initialisers, which must follow the order of
// these members, so a new member has to be placed where the rows can name it in turn. A member
// that a row leaves out takes the default given here.
struct Case {
    const char* name;
    Road road;
    int product;                           // whose road
    std::string root = kRoot;              // its root
    std::vector<RegisteredProduct> others; // the other products of ours registered now
    // The loop treats any value from 0 up as a unit and then ignores the folder; -1 sends it to
    // the folder instead. A row should therefore set one of the two.
    int unit = -1;                         // the unit asked for (its folder), or
    std::string folder;                    // the folder asked for
    // The text must match the name the rule reports for the keeping product, for instance
    // "platform" or "desktop client". A null pointer turns the expectation round: the unit or
    // folder must then come back in the list to take.
    const char* keeper = nullptr;          // the product that keeps it; nullptr: the road takes it
    // False in just those rows where another product of ours asks while the platform is registered
    // in the same root. It stays true when the platform asks, or when the storage-access and
    // open-API products share a root without it.
    bool rootIsOurs = true;                // the root's desktop programs are this product's
};

// Each row becomes a set of facts and a rule, asks Take for one unit or one folder, and compares
// what is taken, who keeps the rest and whether the root counts as the product's own. Sharing a
// root is not enough to keep something: the other product must have that unit or folder, or
// something inside it.
TEST(Ownership, EveryRoadTakesOnlyWhatNoOtherRegisteredProductKeeps)
{
    const std::vector<RegisteredProduct> platform = {{kProductFull, kRoot}};
    // This registration keeps the Client folder, and with it the whole root that contains it, but
    // not the servers folder beside it. The platform's rows below check all three.
    const std::vector<RegisteredProduct> clientInRoot = {{kProductClient, kRoot}};
    // Used for the agent that several products carry: whichever product asks, this registration
    // keeps the agent in the shared root. It also keeps its own StorageAccessComponent folder from
    // the open-API product's removal.
    const std::vector<RegisteredProduct> sacInRoot = {{kProductSac, kRoot}};
    const std::vector<RegisteredProduct> openApiInRoot = {{kProductOpenApi, kRoot}};
    // Reading the first row: storage access asks for the agent, whose folder is kServers +
    // "\TuvoAgent", while the platform is registered in kRoot. Take must leave the agent out of
    // its units and report one kept unit with the keeper "platform". The row without a keeper that
    // follows must get its unit back and name nobody.
    const Case cases[] = {
        // A first installation of a product that carries the agent, rolled back inside the platform's root.
        {.name = "storage access rolled back: the platform's agent", .road = Road::kRollback, .product = kProductSac,
         .others = platform, .unit = kComponentAgent, .keeper = "platform", .rootIsOurs = false},
        {.name = "storage access rolled back: its own service", .road = Road::kRollback, .product = kProductSac,
         .others = platform, .unit = kComponentSac, .rootIsOurs = false},
        {.name = "storage access rolled back: the folder it created", .road = Road::kRollback, .product = kProductSac,
         .others = platform, .folder = kServers + "\\StorageAccessComponent", .rootIsOurs = false},
        {.name = "storage access rolled back: its public data folder", .road = Road::kRollback,
         .product = kProductSac, .others = platform, .folder = kPublicData, .rootIsOurs = false},
        {.name = "storage access rolled back: the platform's log folder", .road = Road::kRollback,
         .product = kProductSac, .others = platform, .folder = kRoot + "\\installation log", .keeper = "platform",
         .rootIsOurs = false},
        {.name = "open API rolled back: the platform's agent", .road = Road::kRollback, .product = kProductOpenApi,
         .others = platform, .unit = kComponentAgent, .keeper = "platform", .rootIsOurs = false},
        {.name = "open API rolled back: its own gateway", .road = Road::kRollback, .product = kProductOpenApi,
         .others = platform, .unit = kComponentBrevant, .rootIsOurs = false},
        {.name = "open API rolled back beside storage access: the agent they share", .road = Road::kRollback,
         .product = kProductOpenApi, .others = sacInRoot, .unit = kComponentAgent,
         .keeper = "storage-access product"},
        {.name = "storage access rolled back beside the open-API product: the agent they share",
         .road = Road::kRollback, .product = kProductSac, .others = openApiInRoot, .unit = kComponentAgent,
         .keeper = "open-API product"},
        {.name = "storage access rolled back alone: its agent", .road = Road::kRollback, .product = kProductSac,
         .unit = kComponentAgent},
        {.name = "storage access rolled back alone: the root it created", .road = Road::kRollback,
         .product = kProductSac, .folder = kRoot},
        {.name = "storage access rolled back: the open-API product's agent in another root is not this one",
         .road = Road::kRollback, .product = kProductSac, .others = {{kProductOpenApi, kOtherRoot}},
         .unit = kComponentAgent},
        // Removals.
        {.name = "storage access removed: the platform's agent", .road = Road::kRemoval, .product = kProductSac,
         .others = platform, .unit = kComponentAgent, .keeper = "platform", .rootIsOurs = false},
        {.name = "storage access removed: its database", .road = Road::kRemoval, .product = kProductSac,
         .others = platform, .unit = kComponentMdb, .rootIsOurs = false},
        {.name = "the platform removed: the client package's client in its root", .road = Road::kRemoval,
         .product = kProductFull, .others = clientInRoot, .unit = kComponentClient, .keeper = "desktop client"},
        {.name = "the platform removed: its root, which holds that client", .road = Road::kRemoval,
         .product = kProductFull, .others = clientInRoot, .folder = kRoot, .keeper = "desktop client"},
        {.name = "the platform removed: its servers beside that client", .road = Road::kRemoval,
         .product = kProductFull, .others = clientInRoot, .folder = kServers},
        {.name = "the platform removed: its own service beside that client", .road = Road::kRemoval,
         .product = kProductFull, .others = clientInRoot, .unit = kComponentSys},
        {.name = "the platform removed with its own client part", .road = Road::kRemoval, .product = kProductFull,
         .unit = kComponentClient},
        {.name = "the platform removed: a client registered elsewhere keeps nothing of its root", .road = Road::kRemoval,
         .product = kProductFull, .others = {{kProductClient, kOtherRoot}}, .folder = kRoot},
        {.name = "the client package removed beside the platform: its own client", .road = Road::kRemoval,
         .product = kProductClient, .others = platform, .unit = kComponentClient, .rootIsOurs = false},
        {.name = "the client package removed beside the platform: the platform's root", .road = Road::kRemoval,
         .product = kProductClient, .others = platform, .folder = kRoot, .keeper = "platform", .rootIsOurs = false},
        {.name = "the open-API product removed beside storage access: that product's folder", .road = Road::kRemoval,
         .product = kProductOpenApi, .others = sacInRoot, .folder = kServers + "\\StorageAccessComponent",
         .keeper = "storage-access product"},
        // A modify's removal.
        {.name = "modify without the client part: the client package's client stays", .road = Road::kModify,
         .product = kProductFull, .others = clientInRoot, .unit = kComponentClient, .keeper = "desktop client"},
        {.name = "modify without the stream part: its web service", .road = Road::kModify, .product = kProductFull,
         .others = clientInRoot, .unit = kComponentWebService},
        {.name = "modify without the stream part beside storage access: the agent it shares",
         .road = Road::kModify, .product = kProductFull, .others = sacInRoot, .unit = kComponentAgent,
         .keeper = "storage-access product"},
    };
    for (const Case& c : cases) {
        OwnershipFacts facts;
        facts.productType = c.product;
        facts.root = c.root;
        facts.others = c.others;
        const OwnershipRule rule(facts);
        const std::string root = c.root;
        const auto folderOf = [&root](int id) { return UnitFolder(id, root); };
        // A unit is asked for by its id, and folderOf tells the rule where it lies; a folder is
        // passed directly as the third argument with an empty unit list. Only one item is asked
        // for at a time, so the answer can be compared as a whole list.
        const Taking taking = c.unit >= 0 ? rule.Take({c.unit}, folderOf) : rule.Take({}, folderOf, {c.folder});
        // The whole list is compared, so an empty answer and one with something extra both count
        // as not taken.
        const bool taken = c.unit >= 0 ? taking.units == std::vector<int>{c.unit}
                                       : taking.folders == std::vector<std::string>{c.folder};
        // Checks both directions at once: a row without a keeper fails if the item is held back,
        // and a row with one fails if the item is taken.
        EXPECT_EQ(taken, c.keeper == nullptr) << c.name;
        if (c.keeper && c.unit >= 0) {
            // The size has to be asserted before element 0 is read, since indexing an empty vector
            // is undefined. A failed ASSERT leaves the whole test, so the rows after it do not
            // run, whereas a failed EXPECT lets the loop go on.
            ASSERT_EQ(taking.keptUnits.size(), 1u) << c.name;
            EXPECT_EQ(taking.keptUnits[0].keeper, c.keeper) << c.name;
        } else if (c.keeper) {
            // The same guard for folders. A kept folder names its keeper in product, where a kept
            // unit has it in keeper.
            ASSERT_EQ(taking.keptFolders.size(), 1u) << c.name;
            EXPECT_EQ(taking.keptFolders[0].product, c.keeper) << c.name;
        }
        // Asked in every row, whether or not the item was taken, because it depends on who is
        // registered in the root and not on the item.
        EXPECT_EQ(rule.RootIsOurs(), c.rootIsOurs) << c.name;
    }
}

// Where the root holds another product's folder, the road goes through it around that folder.
TEST(Ownership, AFolderHoldingAnotherProductsIsTakenAroundIt)
{
    OwnershipFacts facts;
    facts.productType = kProductFull;
    facts.root = kRoot;
    facts.others = {{kProductClient, kRoot}};
    const OwnershipRule rule(facts);
    EXPECT_EQ(rule.OwnFolder(), kRoot);
    // The root is the platform's own folder and still cannot go as a whole, because the client's
    // folder lies below it.
    EXPECT_TRUE(rule.HoldsAnotherProducts(kRoot));
    // Holding means having another product's folder below, so that folder itself does not count,
    // even though it belongs to the client.
    EXPECT_FALSE(rule.HoldsAnotherProducts(kRoot + "\\Client")) << "the client's folder itself";
    EXPECT_FALSE(rule.HoldsAnotherProducts(kServers));
    // A path deep inside a kept folder has the same keeper as the folder, so single programs can
    // be asked about too.
    EXPECT_EQ(rule.KeeperOf(kRoot + "\\Client\\bin\\client.exe"), "desktop client") << "a program in it";

    // The facts are reused for the opposite view, with the platform now as the other product. The
    // first rule is not asked again after this, so the checks do not depend on whether a rule
    // copies its facts.
    facts.productType = kProductSac;
    facts.others = {{kProductFull, kRoot}};
    const OwnershipRule beside(facts);
    // Beside the platform this product's own folder is only its part of the servers folder, while
    // the platform's own folder above was the root itself.
    EXPECT_EQ(beside.OwnFolder(), kServers + "\\StorageAccessComponent");
    EXPECT_EQ(beside.KeeperOf(kServers + "\\TuvoAgent\\TuvoAgent.exe"), "platform") << "the agent's program";
    EXPECT_EQ(beside.KeeperOf(kServers + "\\StorageAccessComponent\\sac\\bin\\tomcat.exe"), "");
}

// A client registered in the platform's root is the platform's own part only when its latest operation on
// that root had the client part; one elsewhere, or of another product's road, never is.
TEST(Ownership, AClientInThePlatformsRootIsItsOwnPartOnlyWhenItsRecordSaysSo)
{
    // Fills in just the three fields that these cases vary; the rest of the record keeps its
    // defaults. The parts are taken by value so that they can be moved into the record.
    const auto operation = [](const char* name, const std::string& root, std::vector<int> parts) {
        RecordedOperation recorded;
        recorded.start.operation = name;
        recorded.start.root = root;
        recorded.start.parts = std::move(parts);
        return recorded;
    };
    const struct {
        const char* name;
        int product;
        // Where the client's entry says it is installed. Both the root itself and the Client
        // folder below it count as being in the platform's root.
        std::string clientRoot;
        // Written oldest first. With an install of the servers only and then a modify that adds
        // the client part, the modify decides and the answer is true. A later operation on another
        // root is passed over, so the earlier one on kRoot still decides.
        std::vector<RecordedOperation> record;
        // With an empty record the platform's answer is true, as nothing speaks against the client
        // being its part. The storage-access product gets false from the same empty record, so the
        // product matters before the record does.
        bool ownPart;
    } cases[] = {
        {"installed with the servers only", kProductFull, kRoot,
         {operation("install", kRoot, {kPartPlatformServers})}, false},
        {"installed with the client part", kProductFull, kRoot,
         {operation("install", kRoot, {kPartPlatformServers, kPartClient})}, true},
        {"the client part added by a modify", kProductFull, kRoot,
         {operation("install", kRoot, {kPartPlatformServers}),
          operation("modify", kRoot, {kPartPlatformServers, kPartClient})},
         true},
        {"the client part removed by a modify", kProductFull, kRoot,
         {operation("install", kRoot, {kPartPlatformServers, kPartClient}),
          operation("modify", kRoot, {kPartPlatformServers})},
         false},
        {"the latest operation was on another root", kProductFull, kRoot,
         {operation("install", kRoot, {kPartPlatformServers}), operation("install", kOtherRoot, {kPartClient})},
         false},
        {"its entry names the client's folder in the root", kProductFull, kRoot + "\\Client",
         {operation("modify", kRoot, {kPartPlatformServers, kPartClient})}, true},
        {"no record: an installation older than the records", kProductFull, kRoot, {}, true},
        {"a client in another root", kProductFull, kOtherRoot,
         {operation("install", kRoot, {kPartPlatformServers, kPartClient})}, false},
        {"the storage-access product has no client part", kProductSac, kRoot, {}, false},
    };
    // The root asked about is kRoot in every case; only the product, the client's place and the
    // record change.
    for (const auto& c : cases)
        EXPECT_EQ(ClientIsOwnPart(c.product, kRoot, c.clientRoot, c.record), c.ownPart) << c.name;
}

} // namespace
