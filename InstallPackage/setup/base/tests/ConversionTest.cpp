#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

#include "StringUtils.h"

// Run once per locale (see CMakeLists.txt): the ANSI code page follows the user's locale.
TEST(Conversion, FollowsTheAnsiCodePage)
{
    const char* expected = std::getenv("EXPECTED_ACP");
    if (expected) {
        EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
    }

    EXPECT_EQ(Base::StringToWString(""), L"");
    EXPECT_EQ(Base::WStringToString(L""), "");
    const std::wstring ascii = L"C:\\Program Files\\x";
    EXPECT_EQ(Base::StringToWString(Base::WStringToString(ascii)), ascii);

    // A text the code page can hold survives the round trip; UTF-8 from the XML files lands in it.
    const std::wstring native = GetACP() == 936 ? L"\x4e2d\x6587\x8def\x5f84" : L"d\x00e9j\x00e0 vu";
    const std::string narrow = Base::WStringToString(native);
    EXPECT_EQ(Base::StringToWString(narrow), native);
    const char* utf8 = GetACP() == 936 ? "\xe4\xb8\xad\xe6\x96\x87\xe8\xb7\xaf\xe5\xbe\x84" : "d\xc3\xa9j\xc3\xa0 vu";
    EXPECT_EQ(Base::Utf8ToAnsi(utf8), narrow);
    EXPECT_EQ(Base::CStringToString(CString(native)), narrow);

    // What the code page cannot hold becomes its default character; the rest is kept.
    const std::string lossy = Base::WStringToString(L"a\x0416"
                                                    L"b"); // Cyrillic in neither page
    EXPECT_EQ(lossy.front(), 'a');
    EXPECT_EQ(lossy.back(), 'b');
    EXPECT_GE(lossy.size(), 3u);
}

TEST(Conversion, FormatWString)
{
    EXPECT_EQ(Base::FormatWString(nullptr), L"");
    EXPECT_EQ(Base::FormatWString(L"%s", L""), L"");
    // Wide formats take wide strings for %s, as the UI texts expect.
    EXPECT_EQ(Base::FormatWString(L"%s uses port %d", L"Brand", 8080), L"Brand uses port 8080");
    const std::wstring big = Base::FormatWString(L"%5000d", 1);
    EXPECT_EQ(big.size(), 5000u);
}
