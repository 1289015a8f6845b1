#include "Layers.h"

#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace layers {

const LayerTable& InstallerLayers()
{
    static const LayerTable table = {
        {"winui", 0},      {"res", 0},   {"ExitCodes.h", 0}, // the window layer's strings, resources, exit codes
        {"base", 1},                                          // files, processes, services, the log
        {"config", 2},                                        // the package, the records, the texts
        {"controls", 3},   {"plan", 3},                       // window controls; plans, units, run records
        {"run", 4},                                           // the run a component is handed
        {"components", 5},                                    // the framework, one folder per component
        {"engine", 6},                                        // the engine and its operations
        {"pages", 7},                                         // the wizard's pages
        {"app", 8},                                           // the program
    };
    return table;
}

namespace {

bool InTests(const fs::path& relative)
{
    for (const fs::path& part : relative)
        if (part == "tests")
            return true;
    return false;
}

std::string TopOf(const fs::path& relative)
{
    return relative.begin()->string();
}

} // namespace

std::vector<Finding> FindUpwardIncludes(const fs::path& sourceRoot, const LayerTable& table)
{
    const fs::path root = fs::canonical(sourceRoot);
    std::vector<Finding> findings;
    const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const fs::path path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp"))
            continue;
        const fs::path relative = path.lexically_relative(root);
        if (InTests(relative))
            continue;
        const auto own = table.find(TopOf(relative));
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            std::smatch match;
            if (!std::regex_search(line, match, include))
                continue;
            // As the compiler looks: beside the including file, then from the source root.
            fs::path target = (path.parent_path() / match[1].str()).lexically_normal();
            if (!fs::exists(target))
                target = (root / match[1].str()).lexically_normal();
            if (!fs::exists(target))
                continue; // not ours (a generated or an outside header)
            const fs::path targetRelative = target.lexically_relative(root);
            const std::string file = relative.generic_string();
            const std::string included = targetRelative.generic_string();
            if (own == table.end()) {
                findings.push_back({file, included, "the including file lies in a folder without a layer"});
                break;
            }
            if (TopOf(targetRelative) == own->first)
                continue;
            const auto other = table.find(TopOf(targetRelative));
            if (other == table.end())
                findings.push_back({file, included, "the included file lies in a folder without a layer"});
            else if (other->second >= own->second)
                findings.push_back({file, included,
                                    own->first + " (layer " + std::to_string(own->second) + ") includes " +
                                        other->first + " (layer " + std::to_string(other->second) + ")"});
        }
    }
    return findings;
}

} // namespace layers
