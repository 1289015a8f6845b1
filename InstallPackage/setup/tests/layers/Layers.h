#pragma once
// The installer's folders in layers, bottom to top. A source includes from its own folder or from a
// folder of a lower layer, never from one above it: the helpers below the engine never reach back
// into it, and a component never into the operations that run it. Tests (any folder named "tests")
// may include everything.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace layers {

// Top-level folder (or file) of the installer's source -> its layer.
using LayerTable = std::map<std::string, int>;
const LayerTable& InstallerLayers();

struct Finding {
    std::string file;     // relative to the source root
    std::string included; // the included file, relative to the source root
    std::string why;
};

// Every quoted include of the .h and .cpp files below root that runs up a layer, or whose file or
// target lies in a folder the table does not place.
std::vector<Finding> FindUpwardIncludes(const std::filesystem::path& root, const LayerTable& table);

} // namespace layers
