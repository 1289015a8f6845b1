// A loop of mutated inputs over the XML readers, run under the sanitizers. It runs FUZZ_SECONDS
// seconds (default 5; the fuzz test of the build runs a minute).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "base/Log.h"

#include "CharacterMgr.h"
#include "ConfigXmlHandler.h"
#include "TextTables.h"

using namespace SetUp;

namespace {
// Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an empty
// string, which Mutate accepts.
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Works on its own copy, so the seeds stay intact. One to eight edits are applied in turn, each to
// the result of the one before.
std::string Mutate(std::string input, std::mt19937& random)
{
    // Fragments that unbalance markup, name characters XML forbids (0 and the surrogate D800),
    // look like printf formats, cut a UTF-8 sequence short or exceed a 32-bit integer.
    static const char* const pieces[] = {
        "<",          ">",          "</",        "/>",      "&",        "&amp;",
        "&#x0;",      "&#xD800;",   "\"",        "<Value>", "</Value>", "<character key=\"",
        "<language>", "%",          "%s",        "%n",      "_x64",     "\xC3",
        "\xFF",       "\x00",       "<![CDATA[", "]]>",     "<!--",     "{",
        "}",          "99999999999"};
    const int edits = 1 + random() % 8;
    for (int i = 0; i < edits; ++i) {
        // The position may equal the size: for 10 bytes it is 0 to 10. Erasing there does nothing
        // and inserting appends, but overwriting needs a real index, hence the extra check in case
        // 2.
        const size_t pos = input.empty() ? 0 : random() % (input.size() + 1);
        switch (random() % 5) {
        case 0: input.erase(pos, random() % 16); break;
        case 1: input.insert(pos, pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))]); break;
        case 2:
            if (!input.empty() && pos < input.size())
                input[pos] = static_cast<char>(random());
            break;
        case 3: input.resize(pos); break;
        default: {
            // The start must lie below the size, and an empty input must not reach the modulo.
            // substr returns a copy, at most 63 bytes and clipped at the end, so inserting into
            // the same string is fine.
            const size_t from = input.empty() ? 0 : random() % input.size();
            input.insert(pos, input.substr(from, random() % 64));
        }
        }
    }
    return input;
}
} // namespace

// Each mutated input goes through all the readers, whichever format its seed had.
TEST(Fuzz, XmlReaders)
{
    const char* env = std::getenv("FUZZ_SECONDS");
    const int seconds = env ? std::atoi(env) : 5;
    const std::vector<std::string> seeds = {
        ReadAll(SETUP_CONFIG_DIR "/full/SetupClientAndServer.xml"),
        ReadAll(SETUP_CONFIG_DIR "/full/PackageGUID.xml"),
        ReadAll(SETUP_CONFIG_DIR "/full/MultiProductGUID.xml"),
        ReadAll(SETUP_TRANSLATIONS_DIR "/package_de.xml"),
        "<l><Language><Type>de</Type><Name>Deutsch</Name></Language></l>",
    };
    const std::string path =
        "/tmp/config_fuzz_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".xml";
    // The readers log every broken input: let the logger's writer take the lines away.
    const std::string logDir = "/tmp/config_fuzz_log";
    Base::CLog::GetInstance()->SetLogDir(logDir);
    std::thread([] { Base::CLog::GetInstance()->Run(); }).detach();
    // A fixed seed repeats the same sequence of inputs; the time limit only decides how far a run
    // gets into it.
    std::mt19937 random(12345);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long runs = 0;
    while (std::chrono::steady_clock::now() < end) {
        const std::string input = Mutate(seeds[random() % seeds.size()], random);
        // The temporary stream is closed at the end of this statement, so the whole input is on
        // disk before the readers open it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << input;
        // A new object for each input, apart from the shared instance, so nothing loaded from one
        // input reaches the next.
        CConfigXmlHandler config{CConfigXmlHandler::Unloaded{}};
        if (config.LoadConfigFile(path)) {
            EXPECT_TRUE(g_mapProductType.count(config.GetProductTypeText()));
            (void)config.MakeDisplayNameA(-1, false);
        }
        config.LoadProductGUIDFile(path);
        // Holds whether or not the load succeeded: a GUID that got into the map must be well
        // formed.
        for (const auto& entry : config.GetProductGUIDMap())
            EXPECT_TRUE(IsWellFormedGuid(entry.second));
        config.LoadMultiProductFile(path);
        for (const auto& entry : config.GetUpgradeConfigs())
            EXPECT_TRUE(entry->updateGuid.empty() || IsWellFormedGuid(entry->updateGuid));
        std::map<std::string, std::wstring> table, reference = {{"a", L"%s"}};
        // The text readers have no expectations here; a crash or a sanitizer report is what fails
        // them.
        ReadTranslateFromXml(table, path);
        ReplaceMismatchedFormats(table, reference);
        ReadLanguageFromXml(table, path);
        (void)ReadLanguageNumber(path);
        ++runs;
    }
    std::remove(path.c_str());
    Base::CLog::GetInstance()->Stop();
    std::system(("rm -rf " + logDir).c_str());
    std::printf("%ld mutated inputs\n", runs);
}
