#pragma once
// Where a registered version stands against the version range of a rule of the multi-product
// configuration (a compatible rule or an upgrade entry), one reading for every place that asks.
#include <string>

namespace SetUp {

enum class VersionRange {
    kWithin,
    kBelowMin,
    kAboveMax,
};

// Above the maximum: the version numbers are newer than the maximum's, with or without a patch tag;
// the same numbers with a higher patch stay within. Below the minimum: the numbers are older, or
// they are the same and the patch tag is lower than the minimum's; a patch of the same or of a
// later version is not below. An empty bound leaves its side open.
VersionRange PlaceInVersionRange(const std::string& registered, const std::string& minVersion,
                                 const std::string& maxVersion);

// The two sides of the range on their own (a non-empty bound).
bool IsNewerThanMax(const std::string& registered, const std::string& maxVersion);
bool IsOlderThanMin(const std::string& registered, const std::string& minVersion);

} // namespace SetUp
