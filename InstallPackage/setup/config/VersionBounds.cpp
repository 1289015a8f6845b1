#include "VersionBounds.h"

#include "base/Version.h"

namespace SetUp {

bool IsNewerThanMax(const std::string& registered, const std::string& maxVersion)
{
    // Codes 2 (newer) and 6 (newer, and a patch).
    return Base::CompareVersionMask(registered, maxVersion, Base::kVersionNewer);
}

bool IsOlderThanMin(const std::string& registered, const std::string& minVersion)
{
    // Only code 4: codes 5 and 6, which the bit 4 also matches, mean a higher patch or a newer
    // version.
    return Base::CompareVersion(registered, minVersion, "") == Base::kVersionOlder;
}

VersionRange PlaceInVersionRange(const std::string& registered, const std::string& minVersion,
                                 const std::string& maxVersion)
{
    if (!maxVersion.empty() && IsNewerThanMax(registered, maxVersion))
        return VersionRange::kAboveMax;
    if (!minVersion.empty() && IsOlderThanMin(registered, minVersion))
        return VersionRange::kBelowMin;
    return VersionRange::kWithin;
}

} // namespace SetUp
