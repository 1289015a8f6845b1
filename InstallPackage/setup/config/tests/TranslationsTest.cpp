// The shipped text files: 30 languages, each with its own number; English has every key that the
// code asks for; no translation takes other printf arguments than English.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "CharacterMgr.h"
#include "TextTables.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <filesystem>
#endif

using namespace SetUp;

namespace {
const char* const kFiles[] = {
    "package_en_US.xml", "package_zh_CN.xml", "package_bg.xml",    "package_cs.xml", "package_da.xml", "package_de.xml",
    "package_es.xml",    "package_fi.xml",    "package_fr.xml",    "package_hu.xml", "package_it.xml", "package_ja.xml",
    "package_ko.xml",    "package_nl.xml",    "package_pl.xml",    "package_pt.xml", "package_ru.xml", "package_th.xml",
    "package_tr.xml",    "package_vi.xml",    "package_zh_TW.xml", "package_ar.xml", "package_he.xml", "package_uk.xml",
    "package_sv.xml",    "package_sr.xml",    "package_pt_BR.xml", "package_in.xml", "package_sk.xml", "package_ro.xml",
};

std::string PathOf(const char* file)
{
    return std::string(SETUP_TRANSLATIONS_DIR) + "/" + file;
}

std::map<std::string, std::wstring> Table(int number)
{
    std::map<std::string, std::wstring> table;
    ReadTranslateFromXml(table, PathOf(kFiles[number]));
    return table;
}

// Every key literal the installer's sources hand to the text manager: directly, through the small
// text helpers of the pages and boxes, through the control tables of the pages ({IDC_..., "key", ...})
// and the keys of the form "QEND-<area>.<hex>.<msg|name>" wherever they stand.
std::set<std::string> KeysAskedByCode()
{
    std::set<std::string> keys;
    const std::regex call(
        R"re((?:^|[^\w.])(?:Text|UiText|UiString|NameOf|Refuse)\(\s*"([^"]+)"|Get(?:C)?String\(\s*"([^"]+)"\s*\)|\{\s*IDC_\w+\s*,\s*"([^"]+)"|"(QEND-[A-Za-z]+\.[0-9a-f]{32}\.(?:msg|name))")re");
#ifndef _WIN32
    // The folder is named from the tests' own folder (".../config/tests/../.."): only the part below it
    // tells test sources from the installer's.
    const std::filesystem::path root = std::filesystem::canonical(SETUP_SOURCE_DIR);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = "/" + std::filesystem::relative(entry.path(), root).generic_string();
        if (!entry.is_regular_file() || path.find("/tests/") != std::string::npos ||
            (entry.path().extension() != ".cpp" && entry.path().extension() != ".h"))
            continue;
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        const std::string content = text.str();
        for (std::sregex_iterator match(content.begin(), content.end(), call), end; match != end; ++match) {
            for (size_t group = 1; group < match->size(); ++group) {
                if ((*match)[group].matched)
                    keys.insert((*match)[group].str());
            }
        }
    }
#endif
    return keys;
}
} // namespace

TEST(Translations, ThirtyLanguagesEachWithItsNumber)
{
    for (int number = 0; number < kLanguageCount; ++number)
        EXPECT_EQ(number, ReadLanguageNumber(PathOf(kFiles[number]))) << kFiles[number];
}

TEST(Translations, EnglishHasEveryKeyTheCodeAsksFor)
{
    const auto english = Table(0);
    const auto chinese = Table(1);
    const std::set<std::string> asked = KeysAskedByCode();
#ifndef _WIN32
    // One key for each way the sources hand keys over: a scan that loses one of them would pass
    // every key it no longer sees.
    for (const char* known :
         {"installguide", "ok", "DLG_NGINX_MSG", "FNTbqIiaClcuKYyRh", "zirkproclient", "ServerorStream", "TheClient",
          "QEND-ControlClient.65151674edc14ee5b65d9fd67f4181d0.name"})
        EXPECT_EQ(1u, asked.count(known)) << "the scan of the sources misses " << known;
#endif
    for (const std::string& key : asked) {
        // The blank key has no text on purpose: as a missing key it shows itself, a blank between
        // two parts of a status line.
        if (key.empty() || key == " ")
            continue;
        EXPECT_EQ(1u, english.count(key)) << "English lacks key " << key;
        EXPECT_EQ(1u, chinese.count(key)) << "Simplified Chinese lacks key " << key;
    }
    for (const auto& entry : english)
        EXPECT_EQ(1u, chinese.count(entry.first)) << "Simplified Chinese lacks key " << entry.first;
}

TEST(Translations, PlaceholdersAgreeWithEnglish)
{
    const auto english = Table(0);
    for (int number = 1; number < kLanguageCount; ++number) {
        for (const auto& entry : Table(number)) {
            const auto reference = english.find(entry.first);
            ASSERT_NE(reference, english.end()) << kFiles[number] << ": key unknown to English: " << entry.first;
            // A language may put a number before a name (the fill places each by its kind).
            EXPECT_TRUE(SamePlaceholders(entry.second, reference->second)) << kFiles[number] << ": key " << entry.first;
        }
    }
}

TEST(Translations, LanguagePackRoadIsTranslatedEverywhere)
{
    // What a language-pack user sees from the start page to the finish page.
    const char* const road[] = {"installguide",
                                "accept",
                                "license",
                                "licensetip",
                                "acceptlicense",
                                "print",
                                "InstallThepLnCMJFK",
                                "cancelinstalltip",
                                "ok",
                                "cancel",
                                "close",
                                "Yes",
                                "No",
                                "InitializationFailed",
                                "FNTbqIiaClcuKYyRh",
                                "ThisInstallationAlregEBrSkNy",
                                "YouAreSettingUpfHmXPufG",
                                "installingMutextip",
                                "installstop",
                                "installcomplete",
                                "complete",
                                "QEND-ControlClient.b9a15bff290443948bdcedd72f318474.msg"};
    const auto english = Table(0);
    for (int number = 1; number < kLanguageCount; ++number) {
        const auto table = Table(number);
        for (const char* key : road) {
            const auto text = table.find(key);
            ASSERT_NE(text, table.end()) << kFiles[number] << " lacks " << key;
            if (number != 26 && number != 15) { // Portuguese texts may equal English ones ("OK")
                EXPECT_TRUE(text->second != english.at(key) || text->second.size() <= 3)
                    << kFiles[number] << ": " << key << " is not translated";
            }
        }
    }
}
