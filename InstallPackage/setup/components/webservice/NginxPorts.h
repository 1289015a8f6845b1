#pragma once
// The listen lines of the web service's nginx configurations: the lines the steps write, the ports
// chosen at installation, and the lines carried from an installed version into the configurations of
// a new one. OS-free: everything works on a file's lines (configedit::ReadLines); the steps read and
// write the files (WebServiceSteps.cpp).
//
// A configuration as the archive delivers it holds the HTTP listen line directly followed by its IPv6
// line and, further down, the HTTPS listen line directly followed by its IPv6 line. An older layout
// has no IPv6 lines.
#include <functional>
#include <string>
#include <vector>

namespace SetUp {

// The listen lines of one nginx configuration, each the whole line as read (blanks included); empty
// when the configuration had none.
struct NginxPortBackup {
    std::string http;
    std::string httpIPv6;
    std::string https;
    std::string httpsIPv6;
};

namespace nginxconf {

constexpr int kDefaultHttpPort = 80;
constexpr int kDefaultHttpsPort = 443;
// The instances: Nginx, then Nginx1 to Nginx5.
constexpr int kMaxInstances = 6;

// "Nginx\conf\nginx.conf" for instance 0, "Nginx<n>\conf\nginx.conf" for instance n (below the
// component folder).
std::string InstanceConfig(int instance);

// "        listen       80;", "        listen       [::]:80;", "... 443 ssl;", "... [::]:443 ssl;"
std::string HttpLine(int port);
std::string HttpIPv6Line(int port);
std::string HttpsLine(int port);
std::string HttpsIPv6Line(int port);

// Whether the configuration has an IPv6 listen line.
bool HasIPv6Listen(const std::vector<std::string>& lines);
// The port a listen line names (after "listen", blanks and an optional "[::]:"), 0 when it names
// none from 1 to 65535.
int ListenLinePort(const std::string& line);

// The listen lines of a configuration: with IPv6 lines all four, without them the first two as the
// HTTP and the HTTPS line (recordHttps false: the HTTPS line stays empty).
NginxPortBackup RecordListenLines(const std::vector<std::string>& lines, bool recordHttps);

// Writes the recorded lines into a new configuration's listen lines: a recorded line as it was, an
// empty one built, its port that of the instance's own recorded line of the same scheme (an old
// layout's HTTP line gives its IPv6 line its port), or else the given port. False, the lines
// unchanged and `missing` naming the line, when the configuration lacks one of its four listen lines.
bool RestoreListenLines(std::vector<std::string>& lines, const NginxPortBackup& record, int httpPort, int httpsPort,
                        std::string& missing);

// Every instance's configuration, by its number: false when it is not there (or cannot be read).
using ReadInstance = std::function<bool(int instance, std::vector<std::string>& lines)>;
using WriteInstance = std::function<bool(int instance, const std::vector<std::string>& lines)>;

// The listen lines of instances 0, 1, ... while each is there, at most kMaxInstances; each instance's
// IPv6 layout is its own.
std::vector<NginxPortBackup> RecordInstances(const ReadInstance& read, bool recordHttps);
// Each record written into its instance's new configuration (RestoreListenLines). A line the record
// lacks is built with the instance's own recorded port, else for instance 0 with the given ports (the
// platform's recorded ones); a further instance keeps its new line. What could not be carried is
// named in `problems` (that instance's file stays as it is). True when every record was carried.
bool RestoreInstances(const std::vector<NginxPortBackup>& records, const ReadInstance& read,
                      const WriteInstance& write, int httpPort, int httpsPort, std::vector<std::string>& problems);

// The HTTP listen line and its IPv6 line set to the port; the same for HTTPS. False, nothing changed,
// when the configuration lacks the pair.
bool SetHttpListen(std::vector<std::string>& lines, int port);
bool SetHttpsListen(std::vector<std::string>& lines, int port);

// A port read from a file's text: the decimal number when the whole text (blanks around it allowed)
// is one from 1 to 65535, else 0.
int ParsePort(const std::string& text);

} // namespace nginxconf
} // namespace SetUp
