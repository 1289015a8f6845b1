/*
 * Checks how the text tables are read and how printf placeholders are compared. The XML cases go
 * through TempXml files, because the readers take a path; the other cases are rows of input and
 * expected result. The last two tests cover the fallback, in which a translation whose
 * placeholders do not fit is replaced by the English text.
 */
#include <gtest/gtest.h>

#include "CharacterMgr.h"
#include "TestFiles.h"
#include "TextTables.h"

using namespace SetUp;

TEST(TextTables, WindowsLanguageToUiLanguage)
{
    // The low ten bits of a Windows language id are the primary language, the bits above them the
    // sublanguage. 0x0816 and 0x0416 share the primary language 0x16 but expect 15 and 26, so the
    // mapping cannot look at the low bits alone.
    const struct {
        unsigned langId;
        int number;
    } cases[] = {{0x0409, 0}, {0x0C09, 0},  {0x0816, 15}, {0x0416, 26}, {0x0C04, 20}, {0x1404, 0},
                 {0x0804, 1}, {0x1004, 1},  {0x500A, 6},  {0x540A, 0},  {0x4001, 21}, {0x4401, 0},
                 {0x0407, 5}, {0x0421, 27}, {0x081A, 25}, {0x041A, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.number, LanguageFromLangId(c.langId)) << std::hex << c.langId;
    // A number outside the table, too high or negative, has to give null.
    EXPECT_EQ(nullptr, LanguageCollation(30));
    EXPECT_EQ(nullptr, LanguageCollation(-1));
    EXPECT_STREQ("zh-Hant-TW-x-icu", LanguageCollation(20));
}

TEST(TextTables, ReadingATextFile)
{
    // Covers the odd entries in one file: an element without a key is skipped, an element of
    // another name counts if it has a key, an empty element gives an empty text, and the second
    // "a" replaces the first. The two UTF-8 bytes of "u" become one wide character.
    TempXml file("<data><language>5</language><character key=\"a\">eins</character>"
                 "<character>no key</character><other key=\"b\">B</other><character key=\"e\"></character>"
                 "<character key=\"a\">zwei %s</character><character key=\"u\">\xC3\xBC</character></data>");
    std::map<std::string, std::wstring> table;
    ReadTranslateFromXml(table, file.path());
    const std::map<std::string, std::wstring> expected = {{"a", L"zwei %s"}, {"b", L"B"}, {"e", L""}, {"u", L"\u00fc"}};
    EXPECT_EQ(expected, table);
    EXPECT_EQ(5, ReadLanguageNumber(file.path()));

    TempXml noNumber("<data><character key=\"a\">x</character></data>");
    EXPECT_EQ(-1, ReadLanguageNumber(noNumber.path()));
    TempXml outOfRange("<data><language>77</language></data>");
    EXPECT_EQ(-1, ReadLanguageNumber(outOfRange.path()));
    // A file that breaks off is refused as a whole: the number 3 stands complete before the break,
    // yet -1 is expected.
    TempXml truncated("<data><language>3</language><character key=\"a\">x");
    EXPECT_EQ(-1, ReadLanguageNumber(truncated.path()));
    // The table still holds the four entries of the first file, which would hide the result of the
    // next read.
    table.clear();
    ReadTranslateFromXml(table, truncated.path());
    EXPECT_TRUE(table.empty());
}

TEST(TextTables, LanguageNames)
{
    // Only the first entry has both a type and a name; a blank type, a missing type and a missing
    // name each drop their entry.
    TempXml file("<l><Language><Type>de</Type><Name>Deutsch</Name></Language><Language><Type></Type><Name>x</Name>"
                 "</Language><Language><Name>only name</Name></Language><Language><Type>fr</Type></Language></l>");
    std::map<std::string, std::wstring> names;
    ReadLanguageFromXml(names, file.path());
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::map<std::string, std::wstring>{{"de", L"Deutsch"}}), names);
}

TEST(TextTables, PrintfConversions)
{
    // Flags, width and precision are left out of the result, while a star and the length prefix
    // stay: "%-10.3lu" gives "%lu", but "%*d" stays whole. A percent sign that starts no
    // conversion gives "%?", and "%%" gives nothing.
    const struct {
        const wchar_t* text;
        std::vector<std::string> conversions;
    } cases[] = {
        {L"plain", {}},    {L"100%% sure", {}},      {L"%s and %d", {"%s", "%d"}}, {L"%-10.3lu|%5s", {"%lu", "%s"}},
        {L"%*d", {"%*d"}}, {L"50% off", {"%o"}}, // "% o" is a conversion with the blank flag
        {L"50%!", {"%?"}}, {L"ends with %", {"%?"}}, {L"%I64d", {"%I64d"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.conversions, PrintfConversions(c.text)) << std::string(c.text, c.text + wcslen(c.text));
}

TEST(TextTables, TranslationsWithOtherPlaceholdersFallBackToEnglish)
{
    const std::map<std::string, std::wstring> english = {
        {"one", L"Port %u is busy"}, {"two", L"%s of %s"}, {"plain", L"Close"}, {"pct", L"100%%"}};
    // "one" changes the type of its argument, "plain" adds one, and "pct" ends in a lone percent
    // sign where English has an escaped one. "extra" has no English text to compare with and is
    // left alone.
    std::map<std::string, std::wstring> translated = {{"one", L"Port %s ist belegt"},
                                                      {"two", L"%s von %s"},
                                                      {"plain", L"Schließen %d"},
                                                      {"pct", L"100 %"},
                                                      {"extra", L"nur hier %s"}};
    const std::vector<std::string> replaced = ReplaceMismatchedFormats(translated, english);
    // The replaced keys are expected in the sorted order of the map.
    EXPECT_EQ((std::vector<std::string>{"one", "pct", "plain"}), replaced);
    EXPECT_EQ(L"Port %u is busy", translated["one"]);
    EXPECT_EQ(L"%s von %s", translated["two"]);
    EXPECT_EQ(L"nur hier %s", translated["extra"]);
}

// A language may name a number before a name (the fill places each value by its kind); every other
// change of the placeholders still falls back to English.
TEST(TextTables, TranslationsMayOrderANameAndANumberTheirOwnWay)
{
    const struct {
        const wchar_t* english;
        const wchar_t* translated;
        bool kept;
    } cases[] = {
        {L"The %s cannot be installed on %d-bit", L"%d \x4f4d %s", true},
        {L"%s on port %u of %s", L"%u: %s, %s", true},
        {L"%s then %s", L"%s und %s", true},
        // Two names, or two numbers, cannot be told apart: their order is English's.
        {L"%s of %d and %u", L"%s: %u, %d", false},
        {L"%s then %d", L"%d then %d", false},
        {L"%s %d", L"%d", false},
        // Conversions the fill does not place stay where they are.
        {L"%s %x", L"%x %s", false},
        {L"%5.2f %s", L"%s %5.2f", false},
        {L"%*d %s", L"%s %*d", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.kept, SamePlaceholders(c.translated, c.english))
            << std::string(c.english, c.english + wcslen(c.english));
        // The same pair also runs through the replacement, so that both functions have to agree: a
        // kept text stays as translated, a refused one becomes the English text.
        std::map<std::string, std::wstring> table = {{"key", c.translated}};
        ReplaceMismatchedFormats(table, {{"key", c.english}});
        EXPECT_EQ(c.kept ? c.translated : c.english, table["key"]);
    }
}
