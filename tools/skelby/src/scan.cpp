#include "scan.hpp"

namespace skelby {
namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::string_view kUpstream = "upstream";
constexpr std::string_view kServer = "server";

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Leftmost-match search for  upstream\s*NAME\s*\S*\s*server\s*\S*[0-9]+  with the results of a
// backtracking ECMAScript engine.
//
// How the backtracking resolves, for a match that starts at s:
//  - "upstream", then every blank (the name starts with a non-blank, so giving blanks back
//    cannot help), then the name; q is the first non-blank after the name.
//  - "\s*\S*\s*server": the word "server" may start at t, the first non-blank after the token
//    [q, r) that starts at q (tried first), or inside that token at m = r-6, r-7, ... q.
//  - "\s*\S*[0-9]+" after "server": skip blanks, take the following token; the match ends after
//    that token's last digit and fails when the token has none.
//  For "server" at m inside the token with m+6 < r the tail is the rest of the token, so every
//  such m ends the match after the token's last digit: only whether one exists matters.
// The facts about a token are kept while later starts fall into the same token, which keeps the
// whole search linear in the length of the text.
class UpstreamMatcher {
public:
    UpstreamMatcher(std::string_view text, std::string_view name) : text_(text), name_(name) {}

    // Leftmost match starting at or after `from`: its begin and end, or begin == npos.
    std::pair<std::size_t, std::size_t> find(std::size_t from)
    {
        for (std::size_t s = text_.find(kUpstream, from); s != npos; s = text_.find(kUpstream, s + 1)) {
            const std::size_t e = matchEndAt(s);
            if (e != npos)
                return {s, e};
        }
        return {npos, npos};
    }

private:
    bool wordAt(std::size_t i, std::string_view word) const
    {
        return i <= text_.size() && text_.substr(i, word.size()) == word;
    }
    std::size_t skipBlanks(std::size_t i) const
    {
        while (i < text_.size() && isBlank(text_[i]))
            ++i;
        return i;
    }
    std::size_t skipToken(std::size_t i) const
    {
        while (i < text_.size() && !isBlank(text_[i]))
            ++i;
        return i;
    }
    // End of  \s*\S*[0-9]+  from u, npos when it cannot match.
    std::size_t tailEnd(std::size_t u) const
    {
        const std::size_t v = skipBlanks(u);
        const std::size_t w = skipToken(v);
        for (std::size_t j = w; j > v; --j)
            if (isDigit(text_[j - 1]))
                return j;
        return npos;
    }

    void enterToken(std::size_t q)
    {
        if (q >= tokenBegin_ && q < tokenEnd_)
            return;
        tokenBegin_ = q;
        tokenEnd_ = skipToken(q);
        lastDigit_ = npos;
        for (std::size_t j = tokenEnd_; j > q; --j)
            if (isDigit(text_[j - 1])) {
                lastDigit_ = j - 1;
                break;
            }
        const std::size_t t = skipBlanks(tokenEnd_);
        endAfterNextServer_ = wordAt(t, kServer) ? tailEnd(t + kServer.size()) : npos;
        serverEndsToken_ = tokenEnd_ - tokenBegin_ >= kServer.size() && wordAt(tokenEnd_ - kServer.size(), kServer);
        endAfterTokenServer_ = serverEndsToken_ ? tailEnd(tokenEnd_) : npos;
        serverFrom_ = npos;
    }

    // First "server" at or after q that lies inside the current token; npos when none.
    std::size_t firstServerInToken(std::size_t q)
    {
        const bool known = serverFrom_ != npos && serverFrom_ <= q && (serverAt_ == npos || q <= serverAt_);
        if (!known) {
            const std::size_t at = text_.substr(0, tokenEnd_).find(kServer, q);
            serverFrom_ = q;
            serverAt_ = at;
        }
        return serverAt_;
    }

    std::size_t matchEndAt(std::size_t s)
    {
        std::size_t p = skipBlanks(s + kUpstream.size());
        if (!wordAt(p, name_))
            return npos;
        const std::size_t q = skipBlanks(p + name_.size());
        if (q >= text_.size())
            return npos;
        enterToken(q);
        // "server" after the token and its blanks.
        if (endAfterNextServer_ != npos)
            return endAfterNextServer_;
        // "server" closing the token: the tail is the next token.
        if (serverEndsToken_ && tokenEnd_ - kServer.size() >= q && endAfterTokenServer_ != npos)
            return endAfterTokenServer_;
        // "server" further inside the token, with a digit after it in the token.
        if (lastDigit_ == npos || lastDigit_ < q + kServer.size())
            return npos;
        const std::size_t m = firstServerInToken(q);
        if (m != npos && m + kServer.size() <= lastDigit_)
            return lastDigit_ + 1;
        return npos;
    }

    std::string_view text_;
    std::string_view name_;
    std::size_t tokenBegin_ = npos;
    std::size_t tokenEnd_ = 0;
    std::size_t lastDigit_ = npos;
    std::size_t endAfterNextServer_ = npos;
    bool serverEndsToken_ = false;
    std::size_t endAfterTokenServer_ = npos;
    std::size_t serverFrom_ = npos;
    std::size_t serverAt_ = npos;
};

} // namespace

std::string lastUpstreamMatch(std::string_view text, std::string_view upstreamName)
{
    UpstreamMatcher matcher(text, upstreamName);
    std::pair<std::size_t, std::size_t> last{npos, npos};
    for (auto m = matcher.find(0); m.first != npos; m = matcher.find(m.second))
        last = m;
    if (last.first == npos)
        return {};
    return std::string(text.substr(last.first, last.second - last.first));
}

std::optional<std::string> portTextOf(std::string_view match)
{
    const std::size_t colon = match.find(':');
    if (colon == npos)
        return std::nullopt;
    return std::string(match.substr(colon + 1));
}

ScanResult scanConfiguration(std::string_view text)
{
    ScanResult result;
    const std::string http = lastUpstreamMatch(text, kHttpUpstream);
    if (http.empty())
        return result;
    const std::string http2 = lastUpstreamMatch(text, kHttp2Upstream);
    if (http2.empty())
        return result;
    result.bothFound = true;
    for (const std::string* match : {&http, &http2})
        if (auto port = portTextOf(*match))
            result.portTexts.push_back(std::move(*port));
    return result;
}

std::optional<std::string> checkedPort(std::string_view portText)
{
    if (portText.empty())
        return std::nullopt;
    unsigned long value = 0;
    for (char c : portText) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        if (value > 65535)
            return std::nullopt;
    }
    if (value == 0)
        return std::nullopt;
    return std::to_string(value);
}

std::string refreshUrl(std::string_view port)
{
    std::string url = "http://127.0.0.1:";
    url += port;
    url += "/KLEMA/Marrowby/Platform/V1/Language/UpdateList";
    return url;
}

std::string refreshCommand(std::string_view port)
{
    return "curl.exe -X POST " + refreshUrl(port);
}

std::string printable(std::string_view text)
{
    constexpr std::size_t kMax = 80;
    std::string out;
    for (char c : text.substr(0, kMax))
        out += (c >= 0x20 && c <= 0x7e) ? c : '?';
    if (text.size() > kMax)
        out += "...";
    return out;
}

} // namespace skelby
