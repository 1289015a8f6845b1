// Finding the web service's local ports in the platform's nginx configuration.
// Pure text processing: no files, no processes, the same on every system.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skelby {

inline constexpr std::string_view kHttpUpstream = "http_backend";
inline constexpr std::string_view kHttp2Upstream = "http2_backend";

// The text of the last whole match of
//     upstream\s*<name>\s*\S*\s*server\s*\S*[0-9]+
// (ECMAScript grammar, case-sensitive; \s is one of " \t\n\v\f\r") in `text`, where the search
// restarts at the end of each match. Empty when there is no match.
//
// This is a dedicated matcher with exactly the results of std::regex_search for that pattern,
// but in time linear in the length of the text and without recursion, so that a configuration
// of many megabytes cannot exhaust the stack or stall the run.
std::string lastUpstreamMatch(std::string_view text, std::string_view upstreamName);

// Everything after the first ':' of a match; nothing when the match holds no ':'.
std::optional<std::string> portTextOf(std::string_view match);

struct ScanResult {
    bool bothFound = false;              // both upstreams matched
    std::vector<std::string> portTexts;  // http_backend's first, then http2_backend's; raw texts
};

// Both upstreams in order: http_backend first, http2_backend only when the first was found.
ScanResult scanConfiguration(std::string_view text);

// The port as a canonical decimal number when `portText` is a decimal number from 1 to 65535
// (digits only, leading zeros allowed); nothing otherwise.
std::optional<std::string> checkedPort(std::string_view portText);

// "curl.exe -X POST http://127.0.0.1:<port>/KLEMA/Marrowby/Platform/V1/Language/UpdateList"
std::string refreshCommand(std::string_view port);
std::string refreshUrl(std::string_view port);

// A port text made fit for one line of output: bytes outside printable ASCII become '?',
// and a very long text is cut.
std::string printable(std::string_view text);

}  // namespace skelby
