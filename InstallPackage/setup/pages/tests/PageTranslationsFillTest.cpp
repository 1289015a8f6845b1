// The shipped translations filled as the start-up fills them: a text read in the run's language (a
// translation whose placeholders do not fit English's replaced by English, as the text manager does)
// gets each value in its place, whatever order the language names them in.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "config/CharacterMgr.h"
#include "config/TextTables.h"
#include "pages/PageText.h"

namespace {

std::map<std::string, std::wstring> Table(const std::string& file)
{
    std::map<std::string, std::wstring> table;
    SetUp::ReadTranslateFromXml(table, std::string(SETUP_TRANSLATIONS_DIR) + "/" + file);
    return table;
}

// The text of the key as the text manager gives it in that language.
std::wstring TextIn(const std::string& file, const std::string& key)
{
    const std::map<std::string, std::wstring> english = Table("package_en_US.xml");
    std::map<std::string, std::wstring> table = Table(file);
    SetUp::ReplaceMismatchedFormats(table, english);
    const auto text = table.find(key);
    if (text != table.end())
        return text->second;
    const auto fallback = english.find(key);
    return fallback == english.end() ? std::wstring() : fallback->second;
}

TEST(PageTranslationsFill, TheBitnessAndTheProductLandInTheirPlaces)
{
    // The checks give the bitness first and then the product's name; English names the product
    // first, Chinese and Japanese the bitness.
    const struct {
        const char* file;
        const wchar_t* expected;
    } cases[] = {
        {"package_en_US.xml", L"The Vantrel Professional SAC cannot be installed on 32-bit operating system."},
        {"package_zh_CN.xml",
         L"32 \x4f4d\x64cd\x4f5c\x7cfb\x7edf\x4e0a\x4e0d\x80fd\x5b89\x88c5 Vantrel Professional SAC\x3002"},
        {"package_ja.xml",
         L"32 \x30d3\x30c3\x30c8\x306e\x30aa\x30da\x30ec\x30fc\x30c6\x30a3\x30f3\x30b0 \x30b7\x30b9\x30c6\x30e0\x306b\x306f "
         L"Vantrel Professional SAC \x3092\x30a4\x30f3\x30b9\x30c8\x30fc\x30eb\x3067\x304d\x307e\x305b\x3093\x3002"},
        // A language without its own text shows English's, filled the same way.
        {"package_de.xml", L"The Vantrel Professional SAC cannot be installed on 32-bit operating system."},
    };
    for (const auto& c : cases) {
        const CString text =
            Pages::Fill(TextIn(c.file, "NotInTheDbitOperatinSWGktaKZ"), {32, L"Vantrel Professional SAC"});
        EXPECT_EQ(CString(c.expected), text) << c.file;
    }
}

TEST(PageTranslationsFill, NamesOfOneKindKeepTheirOrder)
{
    // Two names: the first value is the product to install first, in every language.
    const struct {
        const char* file;
        const wchar_t* expected;
    } cases[] = {
        {"package_en_US.xml", L"Please install Platform first and then install OpenAPI."},
        {"package_zh_CN.xml", L"\x8bf7\x5148\x5b89\x88c5 Platform\xff0c\x518d\x5b89\x88c5 OpenAPI\x3002"},
    };
    for (const auto& c : cases) {
        const CString text = Pages::Fill(TextIn(c.file, "PleaseInstallSInstalDDTWYotO"), {L"Platform", L"OpenAPI"});
        EXPECT_EQ(CString(c.expected), text) << c.file;
    }
}

} // namespace
