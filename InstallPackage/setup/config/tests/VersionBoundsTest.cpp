// Version ranges of the multi-product rules: a registered version against a minimum and a maximum,
// at and around the bounds, with and without patch tags.
#include <gtest/gtest.h>

#include "VersionBounds.h"

using namespace SetUp;

TEST(VersionBounds, PlaceInRange)
{
    const VersionRange in = VersionRange::kWithin;
    const VersionRange below = VersionRange::kBelowMin;
    const VersionRange above = VersionRange::kAboveMax;
    const struct {
        const char* registered;
        const char* minVersion;
        const char* maxVersion;
        VersionRange expected;
    } cases[] = {
        // At the minimum, and just around it.
        {"2.0.0", "2.0.0", "3.0.0", in},
        {"1.9.9", "2.0.0", "3.0.0", below},
        {"2.0.1", "2.0.0", "3.0.0", in},
        // A patch of the minimum and a patch of a later version are not older than the minimum.
        {"2.0.0.patch1", "2.0.0", "3.0.0", in},
        {"2.5.0.patch1", "2.0.0", "3.0.0", in},
        // A patch of an older version is.
        {"1.9.9.patch9", "2.0.0", "3.0.0", below},
        // A minimum with a patch tag: a lower patch of the same numbers is older, the same or a
        // higher patch is not.
        {"2.4.1.patch1", "2.4.1.patch2", "", below},
        {"2.4.1.patch2", "2.4.1.patch2", "", in},
        {"2.4.1.patch3", "2.4.1.patch2", "", in},
        // At the maximum, and just around it.
        {"3.0.0", "2.0.0", "3.0.0", in},
        {"3.0.1", "2.0.0", "3.0.0", above},
        {"2.9.9", "2.0.0", "3.0.0", in},
        // A patch of the maximum stays within; a patch of a later version does not.
        {"3.0.0.patch2", "2.0.0", "3.0.0", in},
        {"3.1.0.patch1", "2.0.0", "3.0.0", above},
        // Fields compare as numbers, not as text.
        {"1.10.0", "1.9.0", "1.10.0", in},
        {"1.9.0", "1.10.0", "", below},
        // Empty bounds leave their side open.
        {"0.0.1", "", "", in},
        {"99.0.0", "", "", in},
        {"99.0.0", "1.0.0", "", in},
        {"0.0.1", "", "2.0.0", in},
        // A registered product without a readable version is older than any minimum.
        {"", "1.0.0", "2.0.0", below},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, PlaceInVersionRange(c.registered, c.minVersion, c.maxVersion))
            << c.registered << " in [" << c.minVersion << ", " << c.maxVersion << "]";
    }
}
