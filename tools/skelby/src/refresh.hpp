// Reading the platform's nginx configuration and posting the language-list refresh to each of its
// local web-service ports.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace skelby {

#ifdef _WIN32
using NativeString = std::wstring;
#else
using NativeString = std::string;
#endif

inline constexpr int kExitDone = 0;          // both upstreams found, every port posted
inline constexpr int kExitNotFound = -1;     // wrong argument count, or an upstream is missing
inline constexpr int kExitPostFailed = 1;    // a port was refused or a request did not succeed

struct Limits {
    std::chrono::milliseconds perRequest;  // one curl run, killed when it takes longer
    std::chrono::milliseconds wholeRun;    // everything after the start
};
// The web service answers a refresh at once; a request still open after these is given up, so
// that the installer, which waits for this program without a limit, cannot hang on it.
inline constexpr Limits kDefaultLimits{std::chrono::seconds(10), std::chrono::seconds(25)};

// The configuration text: <folder>/nginx_upstream.conf when it opens, else <folder>/nginx.conf;
// empty when neither opens.
std::string readConfiguration(const NativeString& folder);

// Everything after the argument check; returns the exit code. Lines go to `out`.
int refresh(const NativeString& folder, const Limits& limits, std::FILE* out);

enum class RunOutcome { Completed, TimedOut, NotStarted };
struct RunResult {
    RunOutcome outcome = RunOutcome::NotStarted;
    unsigned long exitCode = 0;  // curl's exit code when Completed
};

// Posts to the refresh URL of `port` (a checked decimal port) with curl and waits at most `limit`;
// a run that takes longer is ended together with the processes it started.
RunResult runRefresh(const std::string& port, std::chrono::milliseconds limit);

}  // namespace skelby
