// The configuration scan: upstream matching, port texts, port checking.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <regex>

#include "scan.hpp"

using skelby::checkedPort;
using skelby::lastUpstreamMatch;
using skelby::scanConfiguration;

namespace {

// The two patterns as the refresher defines them, run through the standard library's engine.
const std::regex& referencePattern(std::string_view name)
{
    // At most one token without blanks may stand between the name and "server". The last \S* is
    // greedy, so a match runs to the last digit of the token after "server": "server h:8081;#5" is
    // matched up to the 5.
    static const std::regex http(R"(upstream\s*http_backend\s*\S*\s*server\s*\S*[0-9]+)");
    static const std::regex http2(R"(upstream\s*http2_backend\s*\S*\s*server\s*\S*[0-9]+)");
    // Any name other than kHttpUpstream gets the http2 pattern. Both statics are built on the
    // first call and then reused, which keeps the many calls of the random test affordable.
    return name == skelby::kHttpUpstream ? http : http2;
}

// Steps through the matches from left to right without overlap and keeps the newest, so a later
// block wins over an earlier one. Without a match the result is the empty string, and
// lastUpstreamMatch has to equal that too.
std::string referenceLastMatch(const std::string& text, std::string_view name)
{
    std::string last;
    std::smatch m;
    auto from = text.cbegin();
    while (std::regex_search(from, text.cend(), m, referencePattern(name))) {
        last = m.str(0);
        // The next search starts where this match ended. A match holds at least the literal words
        // and one digit, so it is never empty and the loop always moves forward.
        from = m[0].second;
    }
    return last;
}

// One text with its expected result. portTexts has the http_backend entry before the http2_backend
// one, whatever their order in the text. A match without a colon adds no entry, and the list stays
// empty unless both upstreams were found.
struct ScanCase {
    const char* what;
    std::string text;
    bool bothFound;
    std::vector<std::string> portTexts;
};

TEST(SkelbyScan, ConfigurationCases)
{
    // The expected port text is what follows the first colon of the last match. In "server
    // [::1]:8081" that colon is inside the brackets, so ":1]:8081" comes out, a form that
    // checkedPort refuses. In the keepalive case the second block does not match, because "{" is
    // followed by "keepalive" and not by "server", so the earlier block supplies "1".
    const ScanCase cases[] = {
        {"plain blocks",
         "upstream http_backend {\n    server 127.0.0.1:8081;\n}\nupstream http2_backend {\n    server 127.0.0.1:8082;\n}\n",
         true,
         {"8081", "8082"}},
        {"http2 block first in the text",
         "upstream http2_backend {\nserver 127.0.0.1:8082;\n}\nupstream http_backend {\nserver 127.0.0.1:8081;\n}\n",
         true,
         {"8081", "8082"}},
        {"the later of two blocks",
         "upstream http_backend { server 127.0.0.1:1001; }\nupstream http2_backend { server a:2; }\nupstream http_backend {\n server 127.0.0.1:1002;\n}\n",
         true,
         {"1002", "2"}},
        {"commented upstream line, live server line",
         "upstream http_backend { server h:1; }\n#upstream http_backend {\n server h:3003;\n}\nupstream http2_backend { server h:4; }",
         true,
         {"3003", "4"}},
        {"commented server line",
         "upstream http_backend {\n#server h:1;\n}\nupstream http2_backend { server h:4; }",
         false,
         {}},
        {"keepalive before server",
         "upstream http_backend { server h:1; }\nupstream http_backend {\n keepalive 16;\n server h:5;\n}\nupstream http2_backend { server h:4; }",
         true,
         {"1", "4"}},
        {"no port",
         "upstream http_backend {\n server 127.0.0.1;\n}\nupstream http2_backend {\n server 127.0.0.1;\n}\n",
         true,
         {}},
        {"one of two without port",
         "upstream http_backend { server localhost1; }\nupstream http2_backend { server h:8082; }",
         true,
         {"8082"}},
        {"comment ending in a digit",
         "upstream http_backend {\n server 127.0.0.1:8081;#5\n}\nupstream http2_backend { server h:8082; }",
         true,
         {"8081;#5", "8082"}},
        {"bracketed IPv6 address",
         "upstream http_backend {\n server [::1]:8081;\n}\nupstream http2_backend { server [::1]:8082; }",
         true,
         {":1]:8081", ":1]:8082"}},
        {"same port twice",
         "upstream http_backend { server h:8081; } upstream http2_backend { server h:8081; }",
         true,
         {"8081", "8081"}},
        {"only http_backend", "upstream http_backend {\n server 127.0.0.1:8081;\n}\n", false, {}},
        {"only http2_backend", "upstream http2_backend {\n server 127.0.0.1:8082;\n}\n", false, {}},
        {"empty text", "", false, {}},
        {"words only, no digits",
         "upstream http_backend { server here; } upstream http2_backend { server there; }",
         false,
         {}},
        {"brace glued to server",
         "upstream http_backend {server 127.0.0.1:81;}\nupstream http2_backend{server:82}",
         true,
         {"81", "82"}},
        {"case matters", "UPSTREAM http_backend { server h:1; } upstream http2_backend { Server h:2; }", false, {}},
        // Text after a blank never becomes part of the port text.
        {"blank after the port",
         "upstream http_backend {\n server 127.0.0.1:1&echo pwned>x;\n}\nupstream http2_backend { server h:2; }",
         true,
         {"1", "2"}},
        {"interpreter text without blanks",
         "upstream http_backend { server 127.0.0.1:80&echo,pwned>x&rem1; }\nupstream http2_backend { server h:2; }",
         true,
         {"80&echo,pwned>x&rem1", "2"}},
        {"colon before server",
         "upstream http_backend a:b server 127.0.0.1:8081;\nupstream http2_backend { server h:2; }",
         true,
         {"b server 127.0.0.1:8081", "2"}},
        {"CRLF line ends",
         "upstream http_backend {\r\n\tserver 127.0.0.1:8081;\r\n}\r\nupstream http2_backend {\r\n\tserver 127.0.0.1:8082;\r\n}\r\n",
         true,
         {"8081", "8082"}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.what);
        const skelby::ScanResult result = scanConfiguration(c.text);
        EXPECT_EQ(result.bothFound, c.bothFound);
        EXPECT_EQ(result.portTexts, c.portTexts);
        // The comparison also runs for cases with bothFound false, where one upstream may still
        // match and the other must give an empty result.
        for (std::string_view name : {skelby::kHttpUpstream, skelby::kHttp2Upstream})
            EXPECT_EQ(lastUpstreamMatch(c.text, name), referenceLastMatch(c.text, name)) << name;
    }
}

TEST(SkelbyScan, PortCheck)
{
    // nullptr stands for a refused text. Accepted are plain digits with a value from 1 to 65535,
    // and leading zeros are dropped. The long run of nines must be refused, not wrapped round to a
    // small number. The text with a NUL needs its length of 3, since a string_view made from the
    // bare literal would end at the NUL; its literal is split so that the 1 is not read as part of
    // the octal escape.
    const std::pair<std::string_view, const char*> cases[] = {
        {"8081", "8081"},
        {"1", "1"},
        {"65535", "65535"},
        {"08081", "8081"},
        {"0", nullptr},
        {"00000", nullptr},
        {"65536", nullptr},
        {"99999999999999999999999", nullptr},
        {"", nullptr},
        {"8081;#5", nullptr},
        {":1]:8081", nullptr},
        {"1&echo", nullptr},
        {"80&echo,pwned>x&rem1", nullptr},
        {"b server 127.0.0.1:8081", nullptr},
        {"+80", nullptr},
        {"-1", nullptr},
        {" 80", nullptr},
        {"80\n", nullptr},
        {std::string_view("8\0"
                          "1",
                          3),
         nullptr},
        {"\xd9\xa1", nullptr},
    };
    for (const auto& [text, expected] : cases) {
        const auto port = checkedPort(text);
        if (expected) {
            // ASSERT leaves the test on failure, because the next line reads the optional and that
            // needs a value to be present.
            ASSERT_TRUE(port.has_value()) << text;
            EXPECT_EQ(*port, expected);
        } else {
            // PrintToString keeps the NUL, the line break and the bytes outside ASCII visible in
            // the failure message.
            EXPECT_FALSE(port.has_value()) << ::testing::PrintToString(std::string(text));
        }
    }
    // The port becomes part of a command line, which is why checkedPort may let nothing but digits
    // through. The whole command is compared, so a change to its path or method has to be made
    // here as well.
    EXPECT_EQ(skelby::refreshCommand("8081"),
              "curl.exe -X POST http://127.0.0.1:8081/KLEMA/Marrowby/Platform/V1/Language/UpdateList");
    // Each unprintable byte turns into one question mark. The literal is split because a hex
    // escape takes in every hex digit after it, and "b" is one.
    EXPECT_EQ(skelby::printable(std::string("a\x01\xff"
                                            "b")),
              "a??b");
    // Of 100 characters the first 80 stay and three dots follow, 83 in all.
    EXPECT_EQ(skelby::printable(std::string(100, '7')), std::string(80, '7') + "...");
}

// Random texts from the fragments that matter to the patterns, compared with the standard engine.
// SKELBY_FUZZ_SECONDS sets how long (default: 2 seconds).
TEST(SkelbyScan, MatchesStandardEngineOnRandomTexts)
{
    // Cut or lengthened words such as "http_backen" and "servers" produce near misses, and the
    // different blanks exercise \s. The NUL entry looks like an empty C string, so the loop below
    // has to append it in its own way.
    static const char* const fragments[] = {
        "upstream",
        "upstream ",
        "http_backend",
        "http2_backend",
        "http_backen",
        "server",
        "serve",
        "servers",
        " ",
        "  ",
        "\n",
        "\t",
        "\r\n",
        "\v",
        "\f",
        "{",
        "}",
        ";",
        ":",
        "::",
        "#",
        "[",
        "]",
        "1",
        "8081",
        "0",
        "9",
        "127.0.0.1",
        "x",
        "a:b",
        "&",
        "\x80",
        "\xff",
        std::string_view("\0", 1).data(),
        "keepalive",
    };
    const char* env = std::getenv("SKELBY_FUZZ_SECONDS");
    // A value that atoi reads as 0, such as a word, gives a zero duration, and then no text is
    // tried.
    const auto duration = std::chrono::seconds(env ? std::atoi(env) : 2);
    // The seed is new on each run, so a failure is repeated by putting the printed seed here. The
    // distributions differ between standard libraries, so the same seed gives the same texts only
    // with the same library.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // Both bounds are inclusive, hence the minus one. The length counts fragments, not characters,
    // and 0 gives the empty text.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(fragments) - 1), length(0, 40);
    const auto end = std::chrono::steady_clock::now() + duration;
    long rounds = 0;
    while (std::chrono::steady_clock::now() < end) {
        // The clock is read once per 200 texts, so a run may last slightly longer than asked.
        for (int batch = 0; batch < 200; ++batch, ++rounds) {
            std::string text;
            for (std::size_t n = length(random); n > 0; --n) {
                const std::size_t i = pick(random);
                if (fragments[i][0] == '\0')
                    text += '\0';
                else
                    text += fragments[i];
            }
            // ASSERT ends the test at the first difference, so the output shows a single text with
            // its seed.
            for (std::string_view name : {skelby::kHttpUpstream, skelby::kHttp2Upstream})
                ASSERT_EQ(lastUpstreamMatch(text, name), referenceLastMatch(text, name))
                    << "seed " << seed << ", text: " << ::testing::PrintToString(text);
        }
    }
    std::printf("%ld random texts, seed %u\n", rounds, seed);
}

// Inputs of several megabytes that would exhaust the stack of a recursive engine or take
// quadratic time: each must be scanned at once.
TEST(SkelbyScan, LargeTexts)
{
    const std::size_t mb = 1 << 20;
    // The leading blank separates the blocks from whatever a case puts in front of them.
    const std::string good = " upstream http_backend { server h:8081; } upstream http2_backend { server h:8082; }";
    struct Big {
        const char* what;
        std::string text;
        bool bothFound;
    };
    std::string garbage(6 * mb, '\0');
    // A fixed seed gives the same bytes on every run, so the expected "not found" for the garbage
    // cannot change from run to run.
    std::mt19937 random(42);
    for (char& c : garbage)
        c = static_cast<char>(random());
    // \s* also accepts no blank at all, so each of the roughly 233,000 repetitions is a possible
    // start, and \S* could run from there to the end of the text. Trying each start on its own
    // would cost several hundred billion steps.
    std::string manyStarts;
    while (manyStarts.size() < 6 * mb)
        manyStarts += "upstreamhttp_backend{servex";
    // Here the blank ends each token, so every start fails soon, at "servex" where "server" is
    // needed, but there are about 200,000 of them.
    std::string manyTokens;
    while (manyTokens.size() < 6 * mb)
        manyTokens += "upstream http_backend {servex9 ";
    const Big cases[] = {
        {"long token after the name", "upstream http_backend {" + std::string(6 * mb, 'x') + good, true},
        {"long token after server", "upstream http_backend { server " + std::string(6 * mb, '1') + good, true},
        {"long blank runs",
         "upstream" + std::string(3 * mb, ' ') + "http_backend" + std::string(3 * mb, '\n') + "{ server h:1;" + good,
         true},
        {"starts without blanks", manyStarts + "1", false},
        {"many near misses", manyTokens, false},
        {"binary garbage", garbage, false},
        {"binary garbage then blocks", garbage + good, true},
    };
    for (const Big& c : cases) {
        SCOPED_TRACE(c.what);
        // The texts are already built, and the time is taken before the checks, so only the scan
        // itself is measured.
        const auto start = std::chrono::steady_clock::now();
        const skelby::ScanResult result = scanConfiguration(c.text);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(result.bothFound, c.bothFound);
        // Cases without both upstreams have no port texts, and back() needs a list that is not
        // empty. The last entry belongs to http2_backend, hence 8082.
        if (c.bothFound) {
            EXPECT_EQ(result.portTexts.back(), "8082");
        }
        EXPECT_LT(took, std::chrono::seconds(5));
    }
}

} // namespace
