#include <gtest/gtest.h>

#include "CommandLine.h"
#include "StringUtils.h"

using Base::CCmdLine;

TEST(CommandLine, WhatEachKindOfValueMayHold)
{
    // What a value may be used as: a quoted value, a bare word, a text of arguments.
    enum UsableAs { kNothing = 0, kQuotable = 1, kWord = 2, kArguments = 4 };
    const struct {
        const char* value;
        int usableAs;
    } cases[] = {
        {"C:\\Program Files (x86)\\Vendor", kQuotable}, // parentheses only inside quotes
        {"\"C:\\Program Files (x86)\\Vendor\"", kArguments},
        {"Skelby.bat", kQuotable | kWord | kArguments},
        // As a text of arguments it is a bare word and one quoted value: inert.
        {"C:\\x\" & echo pwned > C:\\pwned.txt & \"", kArguments},
        {"\"C:\\x\" & echo pwned > C:\\pwned.txt & \"\"", kNothing},
        {"%COMSPEC%", kNothing},
        {"\"%COMSPEC%\"", kNothing},
        {"C:\\a&b", kQuotable},
        {"run.bat & del *", kQuotable},
        {"line\r\nbreak", kNothing},
        {"tab\there", kNothing},
        {"1 \"a b\" \"\" 0", kArguments},
        {"\"unclosed", kNothing},
        {"a|b", kQuotable},
        {"\"a|b\"", kArguments},
        {"x^y", kQuotable},
        {"", kQuotable | kArguments},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base::IsCmdQuotable(c.value), (c.usableAs & kQuotable) != 0) << c.value;
        EXPECT_EQ(Base::IsCmdWord(c.value), (c.usableAs & kWord) != 0) << c.value;
        EXPECT_EQ(Base::IsCmdArgumentText(c.value), (c.usableAs & kArguments) != 0) << c.value;
    }
}

TEST(CommandLine, NonAsciiTextIsJudgedByItsCharactersNotItsBytes)
{
    // U+4E85 and U+4E5B: in code page 936 their second bytes are '|' and '^'.
    const std::string chinese = Base::WStringToString(L"C:\\\u4e85\u4e5b\\\u4e2d\u6587");
    const std::wstring back = Base::StringToWString(chinese);
    if (back.find(L'?') != std::wstring::npos)
        GTEST_SKIP() << "the ANSI code page of this run cannot hold the name";
    EXPECT_TRUE(Base::IsCmdQuotable(chinese));
    EXPECT_TRUE(Base::IsCmdArgumentText("\"" + chinese + "\""));
}

TEST(CommandLine, ARefusedValueSpoilsTheWholeLineAndIsNamed)
{
    CCmdLine line;
    line.Text("/c cd /d ").Quoted("C:\\ok").Text(" && .\\").Word("run.bat").Text(" ").Arguments("\"%PATH%\"");
    EXPECT_FALSE(line.IsValid());
    EXPECT_EQ(line.Refused(), "\"%PATH%\"");

    CCmdLine good;
    good.Text("/c cd /d ").Quoted("C:\\a b").Text(" && .\\").Word("run.bat").Text(" ").Arguments("\"x y\" 1");
    EXPECT_TRUE(good.IsValid());
    EXPECT_EQ(good.Str(), "/c cd /d \"C:\\a b\" && .\\run.bat \"x y\" 1");
}
