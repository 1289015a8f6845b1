#pragma once
// Dotted versions with an optional fourth field (a patch or build tag): 2.4.1, 2.4.1.patch1.
#include <string>
#include <vector>

namespace Base {

// Result codes of CompareVersion; they double as bit masks (5 = 4|1, 6 = 4|2).
enum VersionCompareResult {
    kVersionEqual = 1,
    kVersionNewer = 2,
    kVersionOlder = 4,
    kVersionHigherPatch = 5,
    kVersionNewerPatch = 6,
};

// Splits at every whole occurrence of delimiter; adjacent delimiters give empty items and the text
// after the last one is always an item.
std::vector<std::string> SplitString(const std::string& text, std::string delimiter);

// Compares a with b; extra lists fourth fields of b that count as older than a plain a.
int CompareVersion(const std::string& a, const std::string& b, const std::string& extra);

// (mask & CompareVersion(a, b, "")) != 0
bool CompareVersionMask(const std::string& a, const std::string& b, int mask);

// Whether the installed version is older than the given one: CompareVersion gives kVersionOlder. The
// mask 4 would also take the two patch results (5, 6), which carry the "older" bit: a patch of that
// version or of a newer one is not older. The install steps and the engine decide every "installed
// before version X" by this one test, so one installation is never taken for two layouts.
bool IsOlderVersion(const std::string& installed, const std::string& version);

} // namespace Base
