/*
 * Runs one whole refresh: reads the configuration text, lets scanConfiguration pick the port texts
 * of both upstreams and posts to each port in turn through runRefresh. A single deadline, set
 * before the file is read, covers all ports. A port that is skipped or fails changes the exit code
 * but does not keep the next one from being tried.
 */
#include "refresh.hpp"

#include <algorithm>
#include <memory>

#include "scan.hpp"

namespace skelby {
namespace {

#ifdef _WIN32
#define NATIVE(s) L##s
std::FILE* openForReading(const NativeString& path)
{
    return _wfopen(path.c_str(), L"r");
}
constexpr const wchar_t* kSeparator = L"\\";
#else
#define NATIVE(s) s
std::FILE* openForReading(const NativeString& path)
{
    return std::fopen(path.c_str(), "r");
}
constexpr const char* kSeparator = "/";
#endif

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Flushes after each line, so that a reader on a pipe sees it before the next request, which may
// take seconds.
void writeLine(std::FILE* out, const std::string& line)
{
    std::fputs(line.c_str(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

} // namespace

std::string readConfiguration(const NativeString& folder)
{
    File file(openForReading(folder + kSeparator + NATIVE("nginx_upstream.conf")));
    // Only a failed open leads to the second name; an nginx_upstream.conf that opens but is empty
    // is still the one used.
    if (!file)
        file.reset(openForReading(folder + kSeparator + NATIVE("nginx.conf")));
    std::string text;
    if (!file)
        return text;
    char buffer[64 * 1024];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        text.append(buffer, n);
    return text;
}

int refresh(const NativeString& folder, const Limits& limits, std::FILE* out)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limits.wholeRun;

    const ScanResult scan = scanConfiguration(readConfiguration(folder));
    if (!scan.bothFound)
        return kExitNotFound;

    // Never set back to done, so one failed port decides the result even when a later one
    // succeeds.
    int exitCode = kExitDone;
    for (const std::string& portText : scan.portTexts) {
        const std::optional<std::string> port = checkedPort(portText);
        if (!port) {
            // Never hand a text from the configuration file to a command line unchecked.
            writeLine(out, "skipped: \"" + printable(portText) + "\" is not a port number from 1 to 65535");
            exitCode = kExitPostFailed;
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            writeLine(out, "skipped: port " + *port + ", no time left for this run");
            exitCode = kExitPostFailed;
            continue;
        }
        // With 10 s per request and 15 s for the run, a first port that uses its full 10 s leaves
        // the second about 5 s.
        const RunResult run = runRefresh(*port, std::min(limits.perRequest, left));
        writeLine(out, refreshCommand(*port));
        switch (run.outcome) {
        case RunOutcome::Completed:
            if (run.exitCode != 0) {
                writeLine(out, "failed: curl ended with exit code " + std::to_string(run.exitCode));
                exitCode = kExitPostFailed;
            }
            break;
        case RunOutcome::TimedOut:
            writeLine(out, "failed: no answer within " + std::to_string(std::min(limits.perRequest, left).count()) +
                               " ms, request ended");
            exitCode = kExitPostFailed;
            break;
        case RunOutcome::NotStarted:
            writeLine(out, "failed: curl could not be started");
            exitCode = kExitPostFailed;
            break;
        }
    }
    return exitCode;
}

} // namespace skelby
