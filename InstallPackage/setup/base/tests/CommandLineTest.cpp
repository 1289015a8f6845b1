#include <gtest/gtest.h>

#include "CommandLine.h"
#include "StringUtils.h"

using Base::CCmdLine;

TEST(CommandLine, WhatEachKindOfValueMayHold)
{
    const struct {
        const char* value;
        bool quotable;
        bool word;
        bool arguments;
    } cases[] = {
        {"C:\\Program Files (x86)\\Vendor", true, false, false}, // parentheses only inside quotes
        {"\"C:\\Program Files (x86)\\Vendor\"", false, false, true},
        {"Skelby.bat", true, true, true},
        // As a text of arguments it is a bare word and one quoted value: inert.
        {"C:\\x\" & echo pwned > C:\\pwned.txt & \"", false, false, true},
        {"\"C:\\x\" & echo pwned > C:\\pwned.txt & \"\"", false, false, false},
        {"%COMSPEC%", false, false, false},
        {"\"%COMSPEC%\"", false, false, false},
        {"C:\\a&b", true, false, false},
        {"run.bat & del *", true, false, false},
        {"line\r\nbreak", false, false, false},
        {"tab\there", false, false, false},
        {"1 \"a b\" \"\" 0", false, false, true},
        {"\"unclosed", false, false, false},
        {"a|b", true, false, false},
        {"\"a|b\"", false, false, true},
        {"x^y", true, false, false},
        {"", true, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base::IsCmdQuotable(c.value), c.quotable) << c.value;
        EXPECT_EQ(Base::IsCmdWord(c.value), c.word) << c.value;
        EXPECT_EQ(Base::IsCmdArgumentText(c.value), c.arguments) << c.value;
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
