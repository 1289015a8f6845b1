#include <gtest/gtest.h>

#include "Version.h"

using Base::CompareVersion;
using Base::CompareVersionMask;
using Base::SplitString;

TEST(SplitString, KeepsEmptyItems)
{
    EXPECT_EQ(SplitString("1..2", "."), (std::vector<std::string>{"1", "", "2"}));
    EXPECT_EQ(SplitString("1.2.", "."), (std::vector<std::string>{"1", "2", ""}));
    EXPECT_EQ(SplitString("", "."), (std::vector<std::string>{""}));
    EXPECT_EQ(SplitString("abc", "."), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(SplitString("a::b:c", "::"), (std::vector<std::string>{"a", "b:c"}));
}

struct VersionCase {
    const char* a;
    const char* b;
    const char* extra;
    int expected;
};

TEST(CompareVersion, Table)
{
    const VersionCase cases[] = {
        {"2.4.1", "2.4.1", "", 1},
        {"1.2", "1.2.3", "", 1},          // only common fields count
        {"2.4.1", "2.4.1.patch1", "", 1}, // a tag on b alone does not count
        {"2.4.1.patch2", "2.4.1.patch1", "", 5},
        {"2.4.1.patch1", "2.4.1.patch2", "", 4},
        {"2.4.1.patch1", "2.4.1", "", 5},         // against "patch0"
        {"2.4.1.patch10", "2.4.1.patch9", "", 4}, // tags compare as text
        {"2.5.0.patch1", "2.4.1", "", 6},
        {"2.5.0", "2.4.1.patch3", "", 2},
        {"2.4.1.build7", "2.4.1.build6", "build6", 2},
        {"2.4.1.build7", "2.4.1.build6", "", 1},
        {"1.10.0", "1.9.0", "", 2}, // numeric, not text
        {"1.9.0", "1.10.0", "", 4},
        {"1.01.000", "1.1.0", "", 1},
        {"x.y.z", "0.0.0", "", 1},               // fields without digits count 0
        {"2.4.1.Patch2", "2.4.1.patch1", "", 1}, // "patch" is case-sensitive
        // The same patch over its own installation is the same version, not a newer installed one.
        {"2.4.1.patch1", "2.4.1.patch1", "", 1},
        {"2.4.1.patch0", "2.4.1", "", 1},
        {"2.4.1.build7", "2.4.1.", "build6", 1}, // an empty tag is listed nowhere
    };
    for (const VersionCase& c : cases)
        EXPECT_EQ(CompareVersion(c.a, c.b, c.extra), c.expected) << c.a << " vs " << c.b << " extra " << c.extra;
}

TEST(CompareVersion, MaskMatchesBits)
{
    // mask 4 matches older (4), higher patch (5) and newer patch (6)
    EXPECT_TRUE(CompareVersionMask("2.4.0", "2.4.1", 4));
    EXPECT_TRUE(CompareVersionMask("2.4.1.patch2", "2.4.1.patch1", 4));
    EXPECT_TRUE(CompareVersionMask("2.5.0.patch1", "2.4.1", 4));
    EXPECT_FALSE(CompareVersionMask("2.5.0", "2.4.1", 4));
    EXPECT_TRUE(CompareVersionMask("2.4.1.patch2", "2.4.1.patch1", 1));
    EXPECT_FALSE(CompareVersionMask("2.4.0", "2.4.1", 3));
    EXPECT_TRUE(CompareVersionMask("2.4.1", "2.4.1", 5));
}
