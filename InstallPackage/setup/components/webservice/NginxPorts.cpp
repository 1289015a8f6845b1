// The web service's listen lines (NginxPorts.h).
#include "NginxPorts.h"

#include "plan/ConfigEdits.h"

namespace SetUp {
namespace nginxconf {

namespace {
// "listen" and the 7 blanks the delivered configurations put after it.
const char* const kListen = "listen       ";
// Begins with kListen, so a search for kListen finds IPv6 lines too, while a search for this text
// finds only them.
const char* const kListenIPv6 = "listen       [::]:";
const char* const kIndent = "        ";

// Line numbers count from 1. A number outside the file is simply no listen line, so callers may
// ask about n + 1 even when n is the last line. The text may stand anywhere in the line.
bool IsListenLine(const std::vector<std::string>& lines, int number)
{
    return number >= 1 && static_cast<size_t>(number) <= lines.size() &&
           lines[static_cast<size_t>(number) - 1].find(kListen) != std::string::npos;
}

// The number of the first listen line at or after `start`, 0 when there is none.
int FindListen(const std::vector<std::string>& lines, int start)
{
    std::string ignored;
    return configedit::FindLine(lines, kListen, start, ignored);
}

// No range check: the number must be a nonzero result of FindListen.
std::string LineAt(const std::vector<std::string>& lines, int number)
{
    return lines[static_cast<size_t>(number) - 1];
}

// Where the four listen lines of a delivered configuration are: the HTTP line n with its IPv6 line
// n + 1, the HTTPS line m (the first listen line after n + 1) with its IPv6 line m + 1. 0 for a line
// the configuration lacks.
struct ListenPlaces {
    int http = 0;
    int https = 0;
    bool HttpPair(const std::vector<std::string>& lines) const { return http > 0 && IsListenLine(lines, http + 1); }
    bool HttpsPair(const std::vector<std::string>& lines) const { return https > 0 && IsListenLine(lines, https + 1); }
};

// The HTTPS search starts at n + 2 to step over the HTTP line's IPv6 line. With listen lines at
// 36, 37, 98 and 99, http is 36, the search starts at 38 and https is 98. With lines at 36 and 98
// only, https is again 98, but neither pair is complete.
ListenPlaces FindPlaces(const std::vector<std::string>& lines)
{
    ListenPlaces places;
    places.http = FindListen(lines, 0);
    if (places.http > 0)
        places.https = FindListen(lines, places.http + 2);
    return places;
}

// The recorded line, or one built with the port; 0: the line stays as it is.
void Put(std::vector<std::string>& lines, int number, const std::string& recorded, int port,
         std::string (*build)(int))
{
    // A recorded line wins over the port and goes in whole, with any further parameters it
    // carries.
    if (!recorded.empty())
        lines[static_cast<size_t>(number) - 1] = recorded;
    else if (port > 0)
        lines[static_cast<size_t>(number) - 1] = build(port);
}

// Gives the fallback for an empty recorded line too, since ListenLinePort finds no "listen" in it.
int PortOr(const std::string& line, int fallback)
{
    const int port = ListenLinePort(line);
    return port > 0 ? port : fallback;
}
} // namespace

std::string InstanceConfig(int instance)
{
    return std::string("Nginx") + (instance > 0 ? std::to_string(instance) : "") + "\\conf\\nginx.conf";
}

std::string HttpLine(int port)
{
    return std::string(kIndent) + kListen + std::to_string(port) + ";";
}

std::string HttpIPv6Line(int port)
{
    return std::string(kIndent) + kListenIPv6 + std::to_string(port) + ";";
}

std::string HttpsLine(int port)
{
    return std::string(kIndent) + kListen + std::to_string(port) + " ssl;";
}

std::string HttpsIPv6Line(int port)
{
    return std::string(kIndent) + kListenIPv6 + std::to_string(port) + " ssl;";
}

bool HasIPv6Listen(const std::vector<std::string>& lines)
{
    std::string ignored;
    return configedit::FindLine(lines, kListenIPv6, 0, ignored) != configedit::kLineNotFound;
}

int ListenLinePort(const std::string& line)
{
    size_t pos = line.find("listen");
    if (pos == std::string::npos)
        return 0;
    pos += 6;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    if (line.compare(pos, 5, "[::]:") == 0)
        pos += 5;
    long port = 0;
    size_t digits = 0;
    // Six digits are enough to exceed 65535 and cannot overflow a long. A seventh digit is left
    // standing, so the number does not count as ended and the result is 0.
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9' && digits < 6) {
        port = port * 10 + (line[pos] - '0');
        ++pos;
        ++digits;
    }
    const bool ended = pos >= line.size() || line[pos] == ';' || line[pos] == ' ' || line[pos] == '\t';
    return digits > 0 && ended && port >= 1 && port <= 65535 ? static_cast<int>(port) : 0;
}

// Record and restore use the same order of listen lines. Without any listen line the record stays
// empty, which on restoring means lines built from ports or left alone.
NginxPortBackup RecordListenLines(const std::vector<std::string>& lines, bool recordHttps)
{
    NginxPortBackup record;
    const int http = FindListen(lines, 0);
    if (http == 0)
        return record;
    record.http = LineAt(lines, http);
    // One IPv6 line anywhere selects the four-line layout, and recordHttps then has no effect.
    // With lines at 36, 37, 98 and 99, the searches start at 37, 38 and 99 and find 37, 98 and 99.
    if (HasIPv6Listen(lines)) {
        if (const int ipv6 = FindListen(lines, http + 1))
            record.httpIPv6 = LineAt(lines, ipv6);
        if (const int https = FindListen(lines, http + 2)) {
            record.https = LineAt(lines, https);
            if (const int httpsIPv6 = FindListen(lines, https + 1))
                record.httpsIPv6 = LineAt(lines, httpsIPv6);
        }
        return record;
    }
    if (recordHttps)
        if (const int https = FindListen(lines, http + 1))
            record.https = LineAt(lines, https);
    return record;
}

bool RestoreListenLines(std::vector<std::string>& lines, const NginxPortBackup& record, int httpPort, int httpsPort,
                        std::string& missing)
{
    // The places stay valid through all four writes, because Put replaces lines and never adds or
    // removes one. Both pairs are checked before the first write, which keeps the lines unchanged
    // on failure.
    const ListenPlaces places = FindPlaces(lines);
    if (!places.HttpPair(lines)) {
        missing = "the HTTP listen line and its IPv6 line";
        return false;
    }
    if (!places.HttpsPair(lines)) {
        missing = "the HTTPS listen line and its IPv6 line";
        return false;
    }
    Put(lines, places.http, record.http, httpPort, HttpLine);
    // With a recorded HTTP line on port 8080, no recorded IPv6 line and httpPort 80, the IPv6 line
    // is built with 8080, so both lines keep listening on the same port. When neither gives a
    // port, the new line stays.
    Put(lines, places.http + 1, record.httpIPv6, PortOr(record.http, httpPort), HttpIPv6Line);
    Put(lines, places.https, record.https, httpsPort, HttpsLine);
    Put(lines, places.https + 1, record.httpsIPv6, PortOr(record.https, httpsPort), HttpsIPv6Line);
    return true;
}

// A record's position in the result is its instance number, which RestoreInstances relies on. That
// is why reading stops at a gap: with Nginx, Nginx1 and Nginx3 present, two records come back.
std::vector<NginxPortBackup> RecordInstances(const ReadInstance& read, bool recordHttps)
{
    std::vector<NginxPortBackup> records;
    for (int instance = 0; instance < kMaxInstances; ++instance) {
        std::vector<std::string> lines;
        if (!read(instance, lines))
            break; // a gap ends the instances
        records.push_back(RecordListenLines(lines, recordHttps));
    }
    return records;
}

// A problem with one instance does not stop the others. The lines are a local copy written back
// only after a successful restore, so a configuration lacking a listen line keeps its file.
bool RestoreInstances(const std::vector<NginxPortBackup>& records, const ReadInstance& read,
                      const WriteInstance& write, int httpPort, int httpsPort, std::vector<std::string>& problems)
{
    bool all = true;
    for (size_t i = 0; i < records.size() && i < static_cast<size_t>(kMaxInstances); ++i) {
        const int instance = static_cast<int>(i);
        std::vector<std::string> lines;
        if (!read(instance, lines)) {
            problems.push_back(InstanceConfig(instance) + ": not in the new version");
            all = false;
            continue;
        }
        std::string missing;
        // Another instance's ports are never the platform's recorded ones.
        const int http = instance == 0 ? httpPort : 0;
        // With 0, a line that has no recorded port to go by is left as the new version delivers
        // it.
        const int https = instance == 0 ? httpsPort : 0;
        if (!RestoreListenLines(lines, records[i], http, https, missing)) {
            problems.push_back(InstanceConfig(instance) + ": no " + missing);
            all = false;
            continue;
        }
        if (!write(instance, lines)) {
            problems.push_back(InstanceConfig(instance) + ": not written");
            all = false;
        }
    }
    return all;
}

// Both lines are replaced whole, so other parameters on them are lost. The first index is n - 1
// and the second n, because the numbers count from 1: for n = 36 these are elements 35 and 36.
bool SetHttpListen(std::vector<std::string>& lines, int port)
{
    const ListenPlaces places = FindPlaces(lines);
    if (!places.HttpPair(lines))
        return false;
    lines[static_cast<size_t>(places.http) - 1] = HttpLine(port);
    lines[static_cast<size_t>(places.http)] = HttpIPv6Line(port);
    return true;
}

// Also needs an HTTP listen line, since FindPlaces looks for the HTTPS line only after finding
// that one. The HTTP line's IPv6 partner is not required.
bool SetHttpsListen(std::vector<std::string>& lines, int port)
{
    const ListenPlaces places = FindPlaces(lines);
    if (!places.HttpsPair(lines))
        return false;
    lines[static_cast<size_t>(places.https) - 1] = HttpsLine(port);
    lines[static_cast<size_t>(places.https)] = HttpsIPv6Line(port);
    return true;
}

// Stricter than ListenLinePort, as nothing but blanks and line breaks may surround the number: "
// 8443\r\n" gives 8443, while "80;", "80 81" and an empty text give 0. Leading zeros count towards
// the six digits read, so "0000080" gives 0 as well.
int ParsePort(const std::string& text)
{
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
        ++pos;
    long port = 0;
    size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 6) {
        port = port * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
        ++pos;
    return digits > 0 && pos == text.size() && port >= 1 && port <= 65535 ? static_cast<int>(port) : 0;
}

} // namespace nginxconf
} // namespace SetUp
