// The installer's sources keep their layers; the check itself finds what it is meant to find.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "Layers.h"

namespace fs = std::filesystem;

namespace {

std::string Describe(const std::vector<layers::Finding>& findings)
{
    std::string text;
    for (const layers::Finding& f : findings)
        text += "  " + f.file + " -> " + f.included + ": " + f.why + "\n";
    return text;
}

// A throwaway source tree on disk, since FindUpwardIncludes reads real files and skips an include
// whose target does not exist. The clock count in the folder's name keeps runs apart, and TearDown
// removes the tree.
class SourceTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() /
                ("layers-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    void Write(const std::string& relative, const std::string& text)
    {
        fs::create_directories((root_ / relative).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the scan reads it.
        std::ofstream(root_ / relative) << text;
    }
    fs::path root_;
};

} // namespace

TEST(Layers, NoSourceOfTheInstallerIncludesFromALayerAboveIt)
{
    // A source root that does not exist makes fs::canonical throw, so a wrong path fails the test
    // instead of passing with no findings.
    const std::vector<layers::Finding> findings = layers::FindUpwardIncludes(SETUP_SOURCE_DIR, layers::InstallerLayers());
    EXPECT_TRUE(findings.empty()) << "includes that run up a layer:\n" << Describe(findings);
}

TEST_F(SourceTree, OnlyIncludesThatRunUpOrLeaveTheTableAreFound)
{
    // Only the order of the numbers counts, so gaps are fine; "scratch" is left out on purpose.
    const layers::LayerTable table = {{"base", 0}, {"config", 1}, {"components", 4}, {"engine", 5}};
    Write("base/Log.h", "");
    Write("base/Log.cpp", "#include \"Log.h\"\n#include <string>\n#include \"config/Codes.h\"\n");
    Write("config/Codes.h", "#include \"base/Log.h\"\n");
    // Only the engine include is found (5 >= 4): the first two resolve inside components, and the
    // generated header exists nowhere.
    Write("components/agent/AgentSteps.cpp",
          "  #  include \"components/sys/SysPlans.h\"\n#include \"../Component.h\"\n#include \"engine/ProcessMgr.h\"\n"
          "#include \"generated/Missing.h\"\n");
    Write("components/sys/SysPlans.h", "");
    Write("components/Component.h", "#include \"config/Codes.h\"\n");
    Write("engine/ProcessMgr.h", "#include \"components/Component.h\"\n#include \"scratch/Note.h\"\n");
    Write("engine/tests/ProcessMgrTest.cpp", "#include \"app/SetupApp.h\"\n#include \"engine/ProcessMgr.h\"\n");
    // From layer 4 to 5 this would be a finding, but the "tests" folder in its path exempts the
    // file.
    Write("components/agent/tests/AgentStepsTest.cpp", "#include \"engine/ProcessMgr.h\"\n");
    Write("scratch/Note.h", "#include \"base/Log.h\"\n");

    std::vector<layers::Finding> findings = layers::FindUpwardIncludes(root_, table);
    // Directory iteration has no fixed order, so the findings are sorted before being checked by
    // index.
    std::sort(findings.begin(), findings.end(),
              [](const layers::Finding& a, const layers::Finding& b) { return a.file + a.included < b.file + b.included; });
    ASSERT_EQ(findings.size(), 4u) << Describe(findings);
    EXPECT_EQ(findings[0].file, "base/Log.cpp");
    EXPECT_EQ(findings[0].included, "config/Codes.h");
    EXPECT_EQ(findings[1].file, "components/agent/AgentSteps.cpp");
    EXPECT_EQ(findings[1].included, "engine/ProcessMgr.h");
    EXPECT_EQ(findings[2].file, "engine/ProcessMgr.h");
    EXPECT_EQ(findings[2].included, "scratch/Note.h");
    EXPECT_EQ(findings[3].file, "scratch/Note.h") << "a file of a folder the table does not place";
}
