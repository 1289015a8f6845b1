// The uninstall entry's values as a plan: which values each product writes, where, and that none of
// them stops the others.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/Codes.h"
#include "engine/UninstallEntry.h"

namespace {

using SetUp::Action;
using SetUp::RegistryRoot;
using SetUp::UninstallEntryFacts;
using Names = std::vector<std::string>;

// The key carries no registry root. The root is a fact of its own, so the same key serves a
// machine-wide entry and a per-user one.
const char kKey[] = "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{guid}";

// Fills in the same facts whatever the product, even those a product has no value for. A name
// missing from a plan is then due to the product or install type and not to an empty fact. The
// root keeps its default, so a test that needs another sets it afterwards.
UninstallEntryFacts Facts(int productType, int installType = SetUp::kInstallTypeNormal)
{
    UninstallEntryFacts facts;
    facts.key = kKey;
    facts.productType = productType;
    facts.version = "2.4.1";
    facts.installRoot = "C:\\Program Files (x86)\\Brand";
    facts.productGuid = "{guid}";
    facts.displayName = "Brand Platform";
    facts.publisher = "Brand";
    // The quotation marks belong to the value, since the path may hold spaces. The expected data
    // has them in both UninstallString and DisplayIcon.
    facts.uninstaller = "\"C:\\Users\\Public\\Brand\\uninstall.exe\"";
    facts.dataPath = "D:\\PGData";
    facts.agentServerType = SetUp::kAgentServerCentral;
    facts.databaseSetSelected = true;
    facts.installType = installType;
    // Set for a normal installation too, which must still write no ClusterSharePath: only the
    // shared-storage hot spare case expects that name.
    facts.clusterSharePath = "\\\\share\\cluster";
    return facts;
}

// The values each product begins with, in the order they are written. The comparison goes element
// by element, so moving a value in the plan means moving it here and in the texts of the second
// test.
const Names kCommon = {"DisplayVersion", "InstallLocation", "ProductGuid", "DisplayName",
                       "Publisher",      "UninstallString", "DisplayIcon"};

// Takes the first list by value, so appending to it leaves kCommon as it was for the next case.
Names Join(Names a, const Names& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Keeps the plan's order and any repeated name, so a value written twice fails the comparison as a
// missing one does.
Names ValueNames(const SetUp::Plan& plan)
{
    Names names;
    for (const Action& action : plan.Actions())
        names.push_back(action.name);
    return names;
}

} // namespace

TEST(UninstallEntry, EachProductWritesItsValuesInOrder)
{
    const struct {
        const char* name;
        UninstallEntryFacts facts;
        Names values;
    } cases[] = {
        {"full", Facts(SetUp::kProductFull),
         Join(kCommon, {"DataInstallString", "TuvoAgentServerType", "DataBaseServiceManager", "InstallMode"})},
        {"full shared-storage hot spare", Facts(SetUp::kProductFull, SetUp::kInstallTypeSharedStorageHotSpare),
         Join(kCommon, {"DataInstallString", "TuvoAgentServerType", "DataBaseServiceManager", "InstallMode",
                        "ClusterSharePath"})},
        {"ADS", Facts(SetUp::kProductAds), Join(kCommon, {"DataInstallString", "InstallMode"})},
        {"open API", Facts(SetUp::kProductOpenApi),
         Join(kCommon, {"DataInstallString", "TuvoAgentServerType", "InstallMode"})},
        {"storage access", Facts(SetUp::kProductSac), Join(kCommon, {"TuvoAgentServerType", "InstallMode"})},
        {"client", Facts(SetUp::kProductClient), Join(kCommon, {"InstallMode"})},
    };
    for (const auto& c : cases) {
        const SetUp::Plan plan = SetUp::UninstallEntryPlan(c.facts);
        EXPECT_EQ(ValueNames(plan), c.values) << c.name;
        for (const Action& action : plan.Actions()) {
            EXPECT_EQ(action.kind, SetUp::ActionKind::kSetRegistryValue) << c.name;
            EXPECT_EQ(action.target, kKey) << c.name;
            // A vital action that fails would end the plan there. One value that cannot be written
            // must not cost the entry the rest.
            EXPECT_FALSE(action.vital) << c.name << ": " << action.name << " would stop the values after it";
        }
    }
}

TEST(UninstallEntry, ValuesCarryTheRunsFacts)
{
    UninstallEntryFacts facts = Facts(SetUp::kProductFull, SetUp::kInstallTypeSharedStorageHotSpare);
    // Turned off here because Facts sets it, so this test sees the other state of the flag.
    facts.databaseSetSelected = false;
    const SetUp::Plan plan = SetUp::UninstallEntryPlan(facts);
    // The texts stand in the order of the names the first test expects for a hot spare: seven
    // common ones, then DataInstallString, TuvoAgentServerType, DataBaseServiceManager,
    // InstallMode and ClusterSharePath, twelve in all.
    const std::vector<std::string> expected = {"2.4.1",
                                               "C:\\Program Files (x86)\\Brand",
                                               "{guid}",
                                               "Brand Platform",
                                               "Brand",
                                               "\"C:\\Users\\Public\\Brand\\uninstall.exe\"",
                                               "\"C:\\Users\\Public\\Brand\\uninstall.exe\"",
                                               "D:\\PGData",
                                               "0",
                                               "0",
                                               "1",
                                               "\\\\share\\cluster"};
    std::vector<std::string> data;
    for (const Action& action : plan.Actions())
        data.push_back(action.text);
    EXPECT_EQ(data, expected);

    // A per-user client's entry lies below this user's root.
    facts = Facts(SetUp::kProductClient);
    // Only the root changes. Each of the client's eight values, the common seven and InstallMode,
    // has to carry it, or part of the entry would land under another root.
    facts.root = RegistryRoot::kCurrentUser;
    const SetUp::Plan userPlan = SetUp::UninstallEntryPlan(facts);
    for (const Action& action : userPlan.Actions())
        EXPECT_EQ(action.root, RegistryRoot::kCurrentUser);
}

TEST(UninstallEntry, WithoutAKeyNothingIsWritten)
{
    UninstallEntryFacts facts = Facts(SetUp::kProductFull);
    // All other facts stay filled in, so the missing key alone has to empty the plan.
    facts.key.clear();
    EXPECT_TRUE(SetUp::UninstallEntryPlan(facts).Empty());
}
