/*
 * Checks the text helpers and the stopwatch against literal results, with no state shared between
 * tests, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <thread>

#include "StringUtils.h"

TEST(FormatString, AnyLength)
{
    // The width pads the digit to 10000 characters, so a result cut off at a fixed buffer size
    // fails on the length.
    const std::string big = Base::FormatString("%10000d", 7);
    EXPECT_EQ(big.size(), 10000u);
    EXPECT_EQ(big.back(), '7');
    EXPECT_EQ(Base::FormatString("plain text"), "plain text");
    EXPECT_EQ(Base::FormatString("%s", ""), "");
    // Outside text goes in as an argument; its % signs stay as they are.
    EXPECT_EQ(Base::FormatString("[%s] %d", "100% %d %s", 5), "[100% %d %s] 5");
    // Two brackets plus 70000 characters give 70002, more than a 16-bit length can hold.
    const std::string longArg(70000, 'x');
    EXPECT_EQ(Base::FormatString("<%s>", longArg.c_str()).size(), 70002u);
}

TEST(StringToInt, StreamExtraction)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {{"", 0}, {" 42", 42}, {"7.5", 7}, {"letters", 0}, {"12abc", 12}, {"-3", -3}, {"+8", 8}};
    // Reading stops at the first character that cannot belong to an integer, so "7.5" gives 7;
    // text without a leading number gives 0, not an error.
    for (const auto& c : cases)
        EXPECT_EQ(Base::StringToInt(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(Base::IntToString(-12345), "-12345");
}

TEST(JoinString, Separators)
{
    // Starts with old text to show that joining replaces the target, even when the list is empty.
    std::string out = "old";
    Base::JoinString(out, {}, ',');
    EXPECT_EQ(out, "");
    Base::JoinString(out, {"one"}, ',');
    EXPECT_EQ(out, "one");
    Base::JoinString(out, {"a", "", "c"}, ',');
    EXPECT_EQ(out, "a,,c");
}

TEST(StopWatch, WholeSecondsOfWallClock)
{
    Base::CStopWatch watch;
    EXPECT_EQ(watch.ElapsedSeconds(), 0);
    // Wall-clock time: a sleeping thread uses no processor time, yet the watch moves on.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(watch.ElapsedSeconds(), 1);
    watch.Restart();
    EXPECT_EQ(watch.ElapsedSeconds(), 0);
}
