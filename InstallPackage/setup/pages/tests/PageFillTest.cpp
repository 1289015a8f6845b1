// Filling a text's placeholders: translations are data, so no text may be read as a format, and a
// value is inserted as it stands.
#include <gtest/gtest.h>

#include "pages/PageText.h"

namespace {

struct FillCase {
    const wchar_t* pattern;
    std::initializer_list<Pages::FillValue> values;
    const wchar_t* expected;
};

TEST(PageFill, PlaceholdersTakeTheValuesInOrder)
{
    const FillCase cases[] = {
        {L"%s Installation Wizard", {L"Brand"}, L"Brand Installation Wizard"},
        {L"Please install %s first and then install %s.", {L"A", L"B"}, L"Please install A first and then install B."},
        // Ports and counts: the integer conversions take the caller's text like "%s" does.
        {L"Port %u is occupied.", {L"8080"}, L"Port 8080 is occupied."},
        {L"The %s cannot be installed on %d-bit", {L"client", L"32"}, L"The client cannot be installed on 32-bit"},
        {L"%ld and %hu", {L"1", L"2"}, L"1 and 2"},
        {L"%%s stays, 100%% done, %s", {L"X"}, L"%s stays, 100% done, X"},
    };
    for (const FillCase& c : cases)
        EXPECT_EQ(CString(c.expected), Pages::Fill(c.pattern, c.values)) << CString(c.pattern).c_str();
}

// A translation may name its values in another order than English: each placeholder takes a value of
// its own kind, so the number lands in "%d" and the name in "%s" whichever comes first.
TEST(PageFill, EachPlaceholderTakesAValueOfItsKind)
{
    const FillCase cases[] = {
        {L"The %s cannot be installed on %d-bit", {32, L"SAC"}, L"The SAC cannot be installed on 32-bit"},
        {L"%d \x4f4d\x7cfb\x7edf %s", {32, L"SAC"}, L"32 \x4f4d\x7cfb\x7edf SAC"},
        {L"%d-bit %s", {L"SAC", 32}, L"32-bit SAC"},
        // Of one kind the values keep their order; the kinds interleave freely.
        {L"%s %d %s %u", {1, L"a", 2u, L"b"}, L"a 1 b 2"},
        {L"%u then %s then %d", {L"x", -5, 8080}, L"-5 then x then 8080"},
        // A placeholder whose kind has no value left takes what is left of the other kind.
        {L"%s", {5}, L"5"},
        {L"%d and %s", {L"only"}, L"only and %s"},
        {L"%d and %d", {7}, L"7 and %d"},
    };
    for (const FillCase& c : cases)
        EXPECT_EQ(CString(c.expected), Pages::Fill(c.pattern, c.values)) << CString(c.pattern).c_str();
}

TEST(PageFill, ValuesAreNeverReadAsPlaceholders)
{
    // A product or package name from the machine may hold '%'; it must come out unchanged and must
    // not take the next value.
    EXPECT_EQ(CString(L"100%s done and B"), Pages::Fill(L"%s and %s", {L"100%s done", L"B"}));
    EXPECT_EQ(CString(L"50%% %d"), Pages::Fill(L"%s", {L"50%% %d"}));
}

TEST(PageFill, MismatchedTextsShowInsteadOfFailing)
{
    // A translation with more placeholders than values, or a conversion the caller cannot fill, is a
    // faulty text: it shows literally instead of reading missing arguments.
    const FillCase cases[] = {
        {L"%s is installed on %s", {L"A"}, L"A is installed on %s"},
        {L"%s", {}, L"%s"},
        {L"no placeholder", {L"extra"}, L"no placeholder"},
        {L"%n%x%5d%", {L"A"}, L"%n%x%5d%"},
        {L"%l", {L"A"}, L"%l"},
        {L"", {L"A"}, L""},
    };
    for (const FillCase& c : cases)
        EXPECT_EQ(CString(c.expected), Pages::Fill(c.pattern, c.values)) << CString(c.pattern).c_str();
}

} // namespace
