// The Linux Skelby program end to end: configuration folders in a temporary folder, listeners on
// 127.0.0.1 in place of the web service, the system's curl in between.
//   skelby_refresh_test <path of Skelby>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "test_listener.hpp"

// Spawns the program named on the command line, captures its standard output through a pipe and
// compares output, exit code and the requests the listeners recorded. main stores the program's
// path before the tests run, and the fixture gives each test its own temporary folder. The table
// in Cases uses placeholders for ports, filled in at run time in both the files and the expected
// output, because the ports are known only once the listeners exist.
extern char** environ;

namespace fs = std::filesystem;
using skelby_test::Listener;
using skelby_test::Request;

namespace {

// Absolute, because runSkelby changes the working folder before it spawns the program.
std::string gProgram;

struct RunResult {
    int exitCode = -1000;
    std::string out;
};

RunResult runSkelby(const std::vector<std::string>& args, const fs::path& cwd)
{
    // argv points into these strings, so `all` must stay unchanged and alive until posix_spawn has
    // returned.
    std::vector<std::string> all{gProgram};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // The child inherits the working folder, so the test process moves there for the spawn and
    // back right after. The folder belongs to the whole process, so no other thread may depend on
    // it meanwhile.
    const fs::path previous = fs::current_path();
    fs::current_path(cwd);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, gProgram.c_str(), &actions, nullptr, argv.data(), environ);
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    // Without this the read loop would never see the end of the output, since the test itself
    // would still hold a write end.
    close(pipeFds[1]);
    RunResult run;
    EXPECT_EQ(spawned, 0);
    char buffer[4096];
    ssize_t n;
    // Reads to the end before waitpid: a child blocked on a full pipe would never exit.
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        run.out.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal is moved above 1000, so signal 11 gives 1011 and cannot be confused with
    // an exit code, which is at most 255.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return run;
}

std::string command(const std::string& port)
{
    return "curl.exe -X POST http://127.0.0.1:" + port + "/KLEMA/Marrowby/Platform/V1/Language/UpdateList\n";
}

// The search goes on behind the inserted text, so a replacement that itself contains `from` is not
// replaced again. `from` must not be empty: it would match at every position and the loop would
// not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

void expectRefreshRequest(const Request& r, int port)
{
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/KLEMA/Marrowby/Platform/V1/Language/UpdateList");
    EXPECT_EQ(r.version, "HTTP/1.1");
    EXPECT_EQ(r.headers.at("host"), "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(r.body, "");
    EXPECT_FALSE(r.hasHeader("content-type"));
    // A POST without a body may omit the length or state 0; both are accepted.
    EXPECT_TRUE(!r.hasHeader("content-length") || r.headers.at("content-length") == "0");
}

class SkelbyProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep the folders of tests in parallel processes apart.
        dir_ = fs::temp_directory_path() / ("skelby-test-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "conf");
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir_ / "conf" / name, std::ios::binary) << text;
    }
    fs::path dir_;
};

// The semicolon directly follows the server text. For h:8080 the match runs over h:8080; and backs
// up to the last digit, so the port text is 8080.
std::string blocks(const std::string& httpServer, const std::string& http2Server)
{
    return "http {\n    upstream http_backend {\n        server " + httpServer +
           ";\n        keepalive 16;\n    }\n    upstream http2_backend {\n        server " + http2Server +
           ";\n    }\n}\n";
}

TEST_F(SkelbyProgram, ArgumentCount)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"a", "b"}}) {
        const RunResult run = runSkelby(args, dir_);
        EXPECT_EQ(run.out, "fail\n");
        // A POSIX exit status keeps only the low eight bits, so -1 arrives as 255.
        EXPECT_EQ(run.exitCode, 255);
    }
}

// Each case: the files in the folder ({A} and {B} name the two listeners, {DEAD} a closed port),
// then the expected exit code, output and the listeners' requests in arrival order.
struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    int exitCode;
    // CMD{A}, CMD{B} and CMD{DEAD} stand for the whole command line of that port including its
    // line end; other text must bring its own \n.
    std::string out;
    std::vector<char> posts; // 'A' or 'B', in arrival order
};

// The expected texts follow from the match ending at the last digit before a blank and the port
// text starting after the first colon. So {A};#5 stays whole, [::1]:{A} gives :1]:{A}, and
// {A}&echo followed by a blank gives just {A}. An address without a colon gives no port, no output
// and exit code 0. The last matching block counts even behind a #, which is why {DEAD} in the
// earlier block is not posted.
TEST_F(SkelbyProgram, Cases)
{
    const Case cases[] = {
        {"nginx.conf only", {{"nginx.conf", blocks("127.0.0.1:{A}", "127.0.0.1:{B}")}}, 0, "CMD{A}CMD{B}", {'A', 'B'}},
        {"nginx_upstream.conf preferred",
         {{"nginx_upstream.conf", blocks("127.0.0.1:{A}", "127.0.0.1:{B}")}, {"nginx.conf", blocks("h:{B}", "h:{A}")}},
         0,
         "CMD{A}CMD{B}",
         {'A', 'B'}},
        {"nginx_upstream.conf without upstreams, good nginx.conf",
         {{"nginx_upstream.conf", "# empty\n"}, {"nginx.conf", blocks("h:{A}", "h:{B}")}},
         255,
         "",
         {}},
        {"empty nginx_upstream.conf",
         {{"nginx_upstream.conf", ""}, {"nginx.conf", blocks("h:{A}", "h:{B}")}},
         255,
         "",
         {}},
        {"no configuration", {}, 255, "", {}},
        {"http2 block first, later block wins",
         {{"nginx.conf",
           "upstream http2_backend {server h:{B};}\nupstream http_backend {server h:{DEAD};}\n#upstream http_backend {\n server h:{A};\n}\n"}},
         0,
         "CMD{A}CMD{B}",
         {'A', 'B'}},
        {"only http_backend", {{"nginx.conf", "upstream http_backend {\n server 127.0.0.1:{A};\n}\n"}}, 255, "", {}},
        {"no ports", {{"nginx.conf", blocks("127.0.0.1", "127.0.0.1")}}, 0, "", {}},
        {"same port twice", {{"nginx.conf", blocks("127.0.0.1:{A}", "127.0.0.1:{A}")}}, 0, "CMD{A}CMD{A}", {'A', 'A'}},
        {"text after a blank is not part of the port",
         {{"nginx.conf", blocks("127.0.0.1:{A}&echo pwned>x", "127.0.0.1:{B}")}},
         0,
         "CMD{A}CMD{B}",
         {'A', 'B'}},
        {"interpreter text in the port",
         {{"nginx.conf", blocks("127.0.0.1:80&echo,pwned>x&rem1", "127.0.0.1:{B}")}},
         1,
         "skipped: \"80&echo,pwned>x&rem1\" is not a port number from 1 to 65535\nCMD{B}",
         {'B'}},
        {"comment ending in a digit",
         {{"nginx.conf", blocks("127.0.0.1:{A};#5", "127.0.0.1:{B}")}},
         1,
         "skipped: \"{A};#5\" is not a port number from 1 to 65535\nCMD{B}",
         {'B'}},
        {"bracketed IPv6 address",
         {{"nginx.conf", blocks("[::1]:{A}", "127.0.0.1:{B}")}},
         1,
         "skipped: \":1]:{A}\" is not a port number from 1 to 65535\nCMD{B}",
         {'B'}},
        {"port out of range",
         {{"nginx.conf", blocks("127.0.0.1:{A}", "127.0.0.1:65536")}},
         1,
         "CMD{A}skipped: \"65536\" is not a port number from 1 to 65535\n",
         {'A'}},
        {"service down on the first port",
         {{"nginx.conf", blocks("127.0.0.1:{DEAD}", "127.0.0.1:{B}")}},
         1,
         "CMD{DEAD}failed: curl ended with exit code 7\nCMD{B}",
         {'B'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilt for each case, because an nginx_upstream.conf left from an earlier one would be
        // preferred over the new nginx.conf.
        fs::remove_all(dir_ / "conf");
        fs::create_directories(dir_ / "conf");
        Listener a, b;
        const std::string dead = std::to_string(skelby_test::closedPort());
        // The CMD forms must be replaced first: with {A} as 8080, replacing {A} earlier would
        // leave CMD8080, which no later step turns into a command line.
        auto fill = [&](std::string text) {
            text = replaceAll(text, "CMD{A}", command(a.portText()));
            text = replaceAll(text, "CMD{B}", command(b.portText()));
            text = replaceAll(text, "CMD{DEAD}", command(dead));
            text = replaceAll(text, "{A}", a.portText());
            text = replaceAll(text, "{B}", b.portText());
            return replaceAll(text, "{DEAD}", dead);
        };
        for (const auto& [name, text] : c.files)
            write(name, fill(text));

        const RunResult run = runSkelby({(dir_ / "conf").string()}, dir_);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, fill(c.out));

        // Skelby waits for each curl, so every request has arrived when it ends.
        std::vector<std::pair<int, char>> arrivals;
        for (const Request& r : a.requests()) {
            expectRefreshRequest(r, a.port());
            arrivals.push_back({r.order, 'A'});
        }
        for (const Request& r : b.requests()) {
            expectRefreshRequest(r, b.port());
            arrivals.push_back({r.order, 'B'});
        }
        // `order` is compared across both listeners, so sorting by it merges the two lists: A's
        // request with order 1 and B's with order 2 give A, B.
        std::sort(arrivals.begin(), arrivals.end());
        std::vector<char> posts;
        for (const auto& arrival : arrivals)
            posts.push_back(arrival.second);
        EXPECT_EQ(posts, c.posts);
        // dir_ is the program's working folder, where a redirection to x from one of the port
        // texts would have put its file.
        EXPECT_FALSE(fs::exists(dir_ / "x"));
    }
}

// The file holds two valid blocks, yet its path is not accepted as a folder. The result is that of
// a folder without configuration, with no "fail" line as for a wrong argument count.
TEST_F(SkelbyProgram, FolderIsNotAFile)
{
    write("nginx.conf", blocks("h:1", "h:2"));
    const RunResult run = runSkelby({(dir_ / "conf" / "nginx.conf").string()}, dir_);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.out, "");
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already taken its own options out of argv, so only the program's path may
    // be left.
    if (argc != 2) {
        std::fprintf(stderr, "usage: skelby_refresh_test <Skelby program>\n");
        return 2;
    }
    gProgram = fs::absolute(argv[1]).string();
    return RUN_ALL_TESTS();
}
