// Time limits and failed requests, with short limits in place of the program's own.
// On Windows the working folder is the unpacked package with its curl.exe; on Linux the system's curl runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "refresh.hpp"
#include "test_listener.hpp"

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using skelby_test::Listener;

namespace {

// Limits in place of the program's own. A request's limit also covers starting the command
// interpreter and curl: on a loaded machine Wine takes seconds for that before the request reaches
// the service (2 to 6.5 s measured with the cores busy, and more than 10 s in a whole-suite run, where
// an answering service was then given up). No limit leaves room for every load, so a case that cuts
// a request asserts nothing that needs a request to reach or be answered by a service within a limit,
// and the cases about what an ended request prints run with limits that no start reaches.
constexpr std::chrono::milliseconds kRequestLimit = 10000ms;
constexpr std::chrono::milliseconds kRunLimit = 14000ms; // less than two requests' limits
constexpr skelby::Limits kNoCut{120000ms, 240000ms};

std::string command(int port)
{
    return "curl.exe -X POST http://127.0.0.1:" + std::to_string(port) +
           "/KLEMA/Marrowby/Platform/V1/Language/UpdateList\n";
}

class SkelbyLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("skelby-limits-" + std::to_string(getpid()));
        fs::create_directories(dir_ / "conf");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void writeConfiguration(int httpPort, int http2Port)
    {
        std::ofstream(dir_ / "conf" / "nginx_upstream.conf", std::ios::binary)
            << "upstream http_backend {\n server 127.0.0.1:" << httpPort << ";\n}\n"
            << "upstream http2_backend {\n server 127.0.0.1:" << http2Port << ";\n}\n";
    }

    // Runs the refresh with `limits`; returns the exit code, fills `out` and `took`.
    int run(const skelby::Limits& limits, std::string& out, std::chrono::milliseconds& took)
    {
        const fs::path outPath = dir_ / "out.txt";
        std::FILE* file = std::fopen(outPath.string().c_str(), "wb");
        const auto start = std::chrono::steady_clock::now();
        const int code = skelby::refresh((dir_ / "conf").native(), limits, file);
        took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        std::fclose(file);
        std::ifstream in(outPath, std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return code;
    }

    fs::path dir_;
};

TEST_F(SkelbyLimits, ServiceThatNeverAnswers)
{
    // Two services that never answer: each request is ended at its own limit, and the second port is
    // still posted after the first was ended. What is printed does not depend on how long the
    // interpreter and curl took to start.
    Listener first(Listener::Mode::Silent), second(Listener::Mode::Silent);
    writeConfiguration(first.port(), second.port());
    std::string out;
    std::chrono::milliseconds took;
    EXPECT_EQ(run({kRequestLimit, 4 * kRequestLimit}, out, took), skelby::kExitPostFailed);
    const std::string ended =
        "failed: no answer within " + std::to_string(kRequestLimit.count()) + " ms, request ended\n";
    EXPECT_EQ(out, command(first.port()) + ended + command(second.port()) + ended);
    // Each request waited its own limit, and neither waited for the run's (4 * kRequestLimit).
    EXPECT_GE(took, 2 * kRequestLimit - 200ms);
    EXPECT_LT(took, 4 * kRequestLimit);
}

TEST_F(SkelbyLimits, WholeRunIsBounded)
{
    Listener first(Listener::Mode::Silent), second(Listener::Mode::Silent);
    writeConfiguration(first.port(), second.port());
    std::string out;
    std::chrono::milliseconds took;
    EXPECT_EQ(run({kRequestLimit, kRunLimit}, out, took), skelby::kExitPostFailed);
    const std::string firstPart = command(first.port()) + "failed: no answer within " +
                                  std::to_string(kRequestLimit.count()) + " ms, request ended\n";
    ASSERT_EQ(out.substr(0, firstPart.size()), firstPart);
    const std::string rest = out.substr(firstPart.size());
    const bool secondTimedOut = rest.rfind(command(second.port()) + "failed: no answer within ", 0) == 0;
    const bool noTimeLeft = rest == "skipped: port " + std::to_string(second.port()) + ", no time left for this run\n";
    EXPECT_TRUE(secondTimedOut || noTimeLeft) << rest;
    EXPECT_GE(took, kRequestLimit - 100ms);
    EXPECT_LT(took, 2 * kRequestLimit) << "the second request was not cut short by the run's limit";
}

TEST_F(SkelbyLimits, ServiceDown)
{
    const int down = skelby_test::closedPort();
    Listener answering;
    writeConfiguration(down, answering.port());
    std::string out;
    std::chrono::milliseconds took;
    EXPECT_EQ(run(kNoCut, out, took), skelby::kExitPostFailed);
    EXPECT_EQ(out, command(down) + "failed: curl ended with exit code 7\n" + command(answering.port()));
    EXPECT_EQ(answering.requests().size(), 1u);
}

TEST_F(SkelbyLimits, AnsweredRequestsSucceed)
{
    Listener a, b;
    writeConfiguration(a.port(), b.port());
    std::string out;
    std::chrono::milliseconds took;
    EXPECT_EQ(run(kNoCut, out, took), skelby::kExitDone);
    EXPECT_EQ(out, command(a.port()) + command(b.port()));
    ASSERT_EQ(a.requests().size(), 1u);
    ASSERT_EQ(b.requests().size(), 1u);
    EXPECT_LT(a.requests()[0].order, b.requests()[0].order);
}

#ifndef _WIN32
TEST_F(SkelbyLimits, CurlMissing)
{
    Listener a, b;
    writeConfiguration(a.port(), b.port());
    const std::string path = std::getenv("PATH");
    setenv("PATH", "/nonexistent", 1);
    std::string out;
    std::chrono::milliseconds took;
    const int code = run(skelby::kDefaultLimits, out, took);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(code, skelby::kExitPostFailed);
    EXPECT_EQ(out, command(a.port()) + "failed: curl could not be started\n" + command(b.port()) +
                       "failed: curl could not be started\n");
}
#endif

} // namespace
