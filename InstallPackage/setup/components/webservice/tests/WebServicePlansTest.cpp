// The web service's steps without touching the computer: the listen lines carried over an upgrade
// (up to six nginx instances, with and without IPv6 lines), the ports chosen at installation, the
// download folder's installer names, and the plans of the install and removal steps state by state.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "components/tests/StepPlansSupport.h"
#include "components/webservice/NginxPorts.h"
#include "components/webservice/WebServicePlans.h"
#include "config/Codes.h"
#include "plan/ConfigEdits.h"
#include "engine/WebPorts.h"

#include <tinyxml2.h>

using namespace SetUp;
using namespace stepplans;

namespace {

using Lines = std::vector<std::string>;

// The configuration as the new archive delivers it.
Lines Delivered()
{
    // The positions matter: the helpers below address the listen lines by index 3, 4, 8 and 9, and
    // one test reads the server_name line at index 5. A line added or removed before them shifts
    // these checks.
    return {"worker_processes  1;",
            "http {",
            "    server {",
            "        listen       80;",
            "        listen       [::]:80;",
            "        server_name  localhost;",
            "    }",
            "    server {",
            "        listen       443 ssl;",
            "        listen       [::]:443 ssl;",
            "        ssl_certificate      ../ssl/A-server;",
            "    }",
            "}"};
}

// An installed configuration: the delivered one with its ports (and blanks) as a user left them.
Lines WithIPv6(const std::string& http, const std::string& https)
{
    // Starts from the delivered lines and replaces the four listen lines by index, so the
    // installed and the new configuration differ in their ports alone.
    Lines lines = Delivered();
    lines[3] = "        listen       " + http + ";";
    lines[4] = "        listen       [::]:" + http + ";";
    lines[8] = "        listen       " + https + " ssl;";
    lines[9] = "        listen       [::]:" + https + " ssl;";
    return lines;
}

// The old layout: no IPv6 lines.
Lines WithoutIPv6(const std::string& http, const std::string& https)
{
    // Eight lines with the listen lines at index 2 and 5. ListenLines does not fit this layout; it
    // is meant for the delivered one, which the expectations are read from.
    return {"http {",          "    server {", "        listen       " + http + ";",
            "    }",           "    server {", "        listen       " + https + " ssl;",
            "    }",           "}"};
}

// The listen lines (lines 4, 5, 9, 10) of a delivered-layout configuration.
Lines ListenLines(const Lines& lines)
{
    // Needs at least ten lines and does not check for them. The order is HTTP, HTTP IPv6, HTTPS,
    // HTTPS IPv6, the same as in the expected values.
    return {lines[3], lines[4], lines[8], lines[9]};
}

// Instances by number, as the files of a folder.
struct Instances {
    // A number without an entry plays the part of a configuration file that does not exist.
    std::map<int, Lines> files;
    nginxconf::ReadInstance Reader()
    {
        // The reader and the writer hold a pointer to this object, so it has to outlive them and
        // stay where it is. In the tests both are used within a single call.
        return [this](int instance, Lines& lines) {
            auto it = files.find(instance);
            // The same answer the real reader gives for a missing file; it is what ends the
            // recording at a gap.
            if (it == files.end())
                return false;
            lines = it->second;
            return true;
        };
    }
    nginxconf::WriteInstance Writer()
    {
        return [this](int instance, const Lines& lines) {
            // Creates the entry when it is missing. An instance written by mistake therefore shows
            // up in the map, which the test of a vanished instance relies on.
            files[instance] = lines;
            return true;
        };
    }
};

// Each case runs the whole way of an upgrade: record from the installed configurations, replace
// them by delivered ones as the unpacking does, restore, and compare the listen lines.
TEST(NginxCarryOver, ListenLinesOfEveryInstanceReachTheNewConfigurations)
{
    struct Case {
        const char* name;
        std::map<int, Lines> installed; // instance -> its configuration before the upgrade
        std::map<int, Lines> expected;  // instance -> its new configuration's listen lines
        // How many instances the recording must find. In the gap case it is 2, although three
        // configurations are installed.
        size_t records;
    };
    // The listen lines expected for instance 0 wherever its installed configuration has the ports
    // 8080 and 4443 with IPv6 lines.
    const Lines twoPairs = ListenLines(WithIPv6("8080", "4443"));
    const Case cases[] = {
        {"ipv6_lines_carried_as_they_were", {{0, WithIPv6("8080", "4443")}}, {{0, twoPairs}}, 1},
        {"blanks_kept",
         {{0, [] {
               // One line gets a blank before the semicolon and two after it. A line rebuilt from
               // its port would lose them, so the case shows that a recorded line is carried as
               // text.
               Lines lines = WithIPv6("8080", "4443");
               lines[3] = "        listen       8080 ;  ";
               return lines;
           }()}},
         {{0, {"        listen       8080 ;  ", twoPairs[1], twoPairs[2], twoPairs[3]}}},
         1},
        // An old layout's IPv6 lines are built with the ports of its own lines, not the platform's.
        {"old_layout_builds_ipv6_lines_from_its_own_ports",
         {{0, WithoutIPv6("8080", "4443")}},
         {{0,
           {"        listen       8080;", "        listen       [::]:8080;", "        listen       4443 ssl;",
            "        listen       [::]:4443 ssl;"}}},
         1},
        {"six_instances_each_its_own",
         {{0, WithIPv6("8080", "4443")},
          {1, WithoutIPv6("8081", "4444")},
          {2, WithIPv6("8082", "4445")},
          {3, WithoutIPv6("8083", "4446")},
          {4, WithIPv6("8084", "4447")},
          {5, WithoutIPv6("8085", "4448")}},
         {{0, twoPairs},
          {1,
           {"        listen       8081;", "        listen       [::]:8081;", "        listen       4444 ssl;",
            "        listen       [::]:4444 ssl;"}},
          {2, ListenLines(WithIPv6("8082", "4445"))},
          {3,
           {"        listen       8083;", "        listen       [::]:8083;", "        listen       4446 ssl;",
            "        listen       [::]:4446 ssl;"}},
          {4, ListenLines(WithIPv6("8084", "4447"))},
          {5,
           {"        listen       8085;", "        listen       [::]:8085;", "        listen       4448 ssl;",
            "        listen       [::]:4448 ssl;"}}},
         6},
        // Nginx2 is missing: Nginx3 is not looked at and keeps its delivered ports.
        {"a_gap_ends_the_instances",
         {{0, WithIPv6("8080", "4443")}, {1, WithIPv6("8081", "4444")}, {3, WithIPv6("8083", "4446")}},
         {{0, twoPairs}, {1, ListenLines(WithIPv6("8081", "4444"))}, {3, ListenLines(Delivered())}},
         2},
    };
    for (const Case& c : cases) {
        Instances old;
        old.files = c.installed;
        // True records the HTTPS lines as well; the next test covers false.
        const std::vector<NginxPortBackup> records = nginxconf::RecordInstances(old.Reader(), true);
        EXPECT_EQ(records.size(), c.records) << c.name;

        Instances fresh;
        // Every installed number gets a delivered configuration, also number 3 behind the gap. It
        // is there to be restored, so its unchanged ports 80 and 443 prove that it was not
        // recorded.
        for (const auto& instance : c.installed)
            fresh.files[instance.first] = Delivered();
        std::vector<std::string> problems;
        // The platform's ports 9090 and 9443 occur in no case. If a line were built from them
        // instead of from the instance's own ports, the comparison below would show it.
        EXPECT_TRUE(nginxconf::RestoreInstances(records, fresh.Reader(), fresh.Writer(), 9090, 9443, problems))
            << c.name;
        // Checked besides the return value, so a problem that is noted but not returned as a
        // failure is found too.
        EXPECT_EQ(problems, std::vector<std::string>{}) << c.name;
        for (const auto& expected : c.expected) {
            const Lines& now = fresh.files[expected.first];
            EXPECT_EQ(ListenLines(now), expected.second) << c.name << " instance " << expected.first;
            // The IPv6 lines of an old layout replace the delivered ones; they are not inserted
            // beside them, so the number of lines stays the same.
            EXPECT_EQ(now.size(), Delivered().size()) << c.name;
            EXPECT_EQ(now[5], "        server_name  localhost;") << c.name << ": only listen lines change";
        }
    }
}

TEST(NginxCarryOver, LinesNotRecordedAreBuiltFromThePlatformsPortsForTheMainInstanceOnly)
{
    // The full package's upgrade of an installation up to 1.01.000 records no HTTPS line.
    Instances old;
    // Both instances have the old layout, so neither has an IPv6 line to record. With the HTTPS
    // lines left out as well, the HTTP line is all that is known of each.
    old.files = {{0, WithoutIPv6("8080", "4443")}, {1, WithoutIPv6("8081", "4444")}};
    const std::vector<NginxPortBackup> records = nginxconf::RecordInstances(old.Reader(), false);
    // An assertion that ends the test, because records[0] is read next.
    ASSERT_EQ(records.size(), 2u);
    // An empty text marks a line that was not recorded, although the installed file has one with
    // 4443.
    EXPECT_EQ(records[0].https, "");

    Instances fresh;
    fresh.files = {{0, Delivered()}, {1, Delivered()}};
    std::vector<std::string> problems;
    ASSERT_TRUE(nginxconf::RestoreInstances(records, fresh.Reader(), fresh.Writer(), 9090, 9443, problems));
    // The recorded HTTP line wins over the platform's 9090, and its IPv6 partner is built from
    // 8080. Only HTTPS has nothing recorded, so both of its lines take 9443.
    EXPECT_EQ(ListenLines(fresh.files[0]),
              (Lines{"        listen       8080;", "        listen       [::]:8080;", "        listen       9443 ssl;",
                     "        listen       [::]:9443 ssl;"}));
    // Instance 1's HTTPS lines are not the platform's: the new file's stay.
    EXPECT_EQ(ListenLines(fresh.files[1]),
              (Lines{"        listen       8081;", "        listen       [::]:8081;", "        listen       443 ssl;",
                     "        listen       [::]:443 ssl;"}));
}

// Two kinds of failure: a new configuration that lacks the lines to replace, and one that is not
// there. In both the result is false and the problem names the file.
TEST(NginxCarryOver, ANewConfigurationWithoutItsListenLinesIsLeftAsItIsAndReported)
{
    Instances old;
    old.files = {{0, WithIPv6("8080", "4443")}, {1, WithIPv6("8081", "4444")}};
    const std::vector<NginxPortBackup> records = nginxconf::RecordInstances(old.Reader(), true);

    // The HTTP pair is complete here and only HTTPS is missing. Together with the check that the
    // file equals its former content, this shows that no half-carried configuration is written.
    const Lines noHttps = {"http {", "        listen       80;", "        listen       [::]:80;", "}"};
    const Lines noListen = {"http {", "}"};
    for (const Lines& broken : {noHttps, noListen}) {
        Instances fresh;
        // The broken configuration comes first and a good one follows, so stopping at the first
        // problem would be noticed at instance 1.
        fresh.files = {{0, broken}, {1, Delivered()}};
        std::vector<std::string> problems;
        // False for the whole, although instance 1 takes its lines. NginxInstalledPlan runs this
        // as a best-effort action, so the step goes on.
        EXPECT_FALSE(nginxconf::RestoreInstances(records, fresh.Reader(), fresh.Writer(), 80, 443, problems));
        EXPECT_EQ(fresh.files[0], broken);
        ASSERT_EQ(problems.size(), 1u);
        // rfind with position 0 tests for a beginning: the message must start with the file and
        // "no ", while the rest of its wording is left open.
        EXPECT_EQ(problems[0].rfind("Nginx\\conf\\nginx.conf: no ", 0), 0u) << problems[0];
        EXPECT_EQ(ListenLines(fresh.files[1]), ListenLines(WithIPv6("8081", "4444"))) << "the next instance goes on";
    }

    // An instance the new version no longer has is reported, not created.
    Instances fresh;
    // The records still hold instances 0 and 1 from above, but the new version has instance 0
    // alone.
    fresh.files = {{0, Delivered()}};
    std::vector<std::string> problems;
    EXPECT_FALSE(nginxconf::RestoreInstances(records, fresh.Reader(), fresh.Writer(), 80, 443, problems));
    // count() looks without changing the map; files[1] would create the very entry whose absence
    // is being checked.
    EXPECT_EQ(fresh.files.count(1), 0u);
    // Comparing the whole list also shows that instance 0 caused no problem of its own.
    EXPECT_EQ(problems, std::vector<std::string>{"Nginx1\\conf\\nginx.conf: not in the new version"});
}

// Goes through a real file, because removing the line ends is the work of configedit::ReadLines
// and the in-memory instances of the other tests bypass it.
TEST(NginxCarryOver, CrLfConfigurationsRecordLinesWithoutTheirLineEnds)
{
    const std::string path = ::testing::TempDir() + "nginx_crlf.conf";
    // Binary mode writes the bytes as they are. In text mode Windows would turn each \n into \r\n,
    // and the lines would end in \r\r\n.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string content = "http {\r\n        listen       8080;\r\n        listen       [::]:8080;\r\n"
                                "        listen       4443 ssl;\r\n        listen       [::]:4443 ssl;\r\n}\r\n";
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
    Lines lines;
    ASSERT_TRUE(configedit::ReadLines(path, lines));
    // The lines are in memory by now, so the file can go before the checks.
    std::remove(path.c_str());
    EXPECT_TRUE(nginxconf::HasIPv6Listen(lines));
    const NginxPortBackup record = nginxconf::RecordListenLines(lines, true);
    // Compared to the last character: a carriage return left behind the semicolon would fail here,
    // and in an upgrade it would be carried into the new configuration with the line.
    EXPECT_EQ(record.http, "        listen       8080;");
    EXPECT_EQ(record.httpIPv6, "        listen       [::]:8080;");
    EXPECT_EQ(record.https, "        listen       4443 ssl;");
    EXPECT_EQ(record.httpsIPv6, "        listen       [::]:4443 ssl;");
}

TEST(NginxPorts, ChosenPortsRewriteBothLinesOfTheirScheme)
{
    Lines lines = Delivered();
    // Both schemes are set on the same lines before the comparison, so a rewrite that touched the
    // other scheme's pair would show up as a wrong port.
    ASSERT_TRUE(nginxconf::SetHttpListen(lines, 8080));
    ASSERT_TRUE(nginxconf::SetHttpsListen(lines, 8443));
    EXPECT_EQ(ListenLines(lines), (Lines{"        listen       8080;", "        listen       [::]:8080;",
                                         "        listen       8443 ssl;", "        listen       [::]:8443 ssl;"}));
    // An HTTP line without its IPv6 partner, and no HTTPS line at all. Both rewrites have to
    // refuse, each for its own scheme.
    Lines broken = {"http {", "        listen       80;", "}"};
    const Lines before = broken;
    EXPECT_FALSE(nginxconf::SetHttpListen(broken, 8080)) << "no IPv6 line to rewrite beside it";
    EXPECT_FALSE(nginxconf::SetHttpsListen(broken, 8443));
    // A refused rewrite leaves the lines as they were: the single HTTP line still says 80 and not
    // 8080.
    EXPECT_EQ(broken, before);
}

TEST(NginxPorts, PortsReadFromTextAreOneTo65535OrNone)
{
    // 0 stands for "no port". Blanks around the number are accepted, but "80abc" is not read as
    // 80. 65535 and 65536 sit on both sides of the upper limit, and 99999999999, too large for a
    // 32-bit int, must give 0 and not a wrapped value.
    const struct {
        const char* text;
        int port;
    } texts[] = {{"80", 80},  {" 8080 ", 8080}, {"65535", 65535}, {"0", 0},    {"65536", 0},
                 {"", 0},     {"abc", 0},       {"80abc", 0},     {"-80", 0},  {"99999999999", 0}};
    for (const auto& t : texts)
        EXPECT_EQ(nginxconf::ParsePort(t.text), t.port) << '"' << t.text << '"';

    // The port is found behind the "[::]:" of an IPv6 line and before " ssl". A listen line
    // without a number, one with 70000 and a line of another kind all give 0.
    const struct {
        const char* line;
        int port;
    } lines[] = {{"        listen       8080;", 8080},     {"        listen       [::]:8080;", 8080},
                 {"        listen       4443 ssl;", 4443}, {"        listen       [::]:443 ssl;", 443},
                 {"        listen       ;", 0},            {"        listen       70000;", 0},
                 {"        server_name  localhost;", 0}};
    for (const auto& l : lines)
        EXPECT_EQ(nginxconf::ListenLinePort(l.line), l.port) << l.line;
}

// The names are put together from text that comes from outside, so the cases cover a missing jkn,
// a missing version and characters that a format function would interpret.
TEST(WebDownload, InstallerNamesCarryTheProductVersionAndJkn)
{
    const struct {
        const char* product;
        const char* version;
        // When empty, its underscore is left out too: "V2.4.1_Win", but "V2.4.1_B12_Win" with B12.
        const char* jkn;
        const char* client;
        const char* ads;
    } cases[] = {
        {"Vantrel", "2.4.1", "", "Vantrel_Control_Client_V2.4.1_Win_x64_Installer.exe",
         "Vantrel_ADS_v2.4.1_Win_x64_Installer.exe"},
        {"Vantrel", "2.4.1", "B12", "Vantrel_Control_Client_V2.4.1_B12_Win_x64_Installer.exe",
         "Vantrel_ADS_v2.4.1_B12_Win_x64_Installer.exe"},
        // A name with a percent sign is text, never a format.
        {"Brand %s 100%", "", "", "Brand %s 100%_Control_Client_V_Win_x64_Installer.exe",
         "Brand %s 100%_ADS_v_Win_x64_Installer.exe"},
    };
    for (const auto& c : cases) {
        // The two names differ in more than the product part: the client's has a capital V before
        // the version, the ADS installer's a small v.
        EXPECT_EQ(ClientInstallerName(c.product, c.version, c.jkn), c.client);
        EXPECT_EQ(AdsInstallerName(c.product, c.version, c.jkn), c.ads);
    }
    const std::vector<std::string> plan =
        WebDownloadInstalledPlan(FirstInstallFacts("2.4.1"), "Vantrel", "2.4.1", "").Descriptions();
    // One action for each installer and nothing else, whatever the state of the installation.
    EXPECT_EQ(plan.size(), 2u);
    // The resource number has to appear in the description, which ties the plan to the client's
    // resource without writing it.
    EXPECT_TRUE(Mentions(plan, "388")) << plan[0];
    EXPECT_TRUE(Mentions(plan, "C:\\P\\VRX Servers\\Web Service\\www\\download\\Vantrel_ADS_v2.4.1_Win_x64_Installer.exe"));
}

// A missing element and an unusable value both give the default, but only the unusable one is
// reported as a problem.
TEST(WebPorts, PortsOfTheSettingsFilesAreOneTo65535OrTheDefault)
{
    const struct {
        const char* xml;
        int http;
        int https;
        // True when either of the two ports had a problem, as both reads below share one text.
        bool problem;
    } cases[] = {
        {"<Setup><VRXPort><Nginx>8080</Nginx><HttpsNginx>4443</HttpsNginx></VRXPort></Setup>", 8080, 4443, false},
        {"<Setup><VRXPort><Nginx>8080</Nginx></VRXPort></Setup>", 8080, 443, false},
        {"<Setup><Other/></Setup>", 80, 443, false},
        {"<Setup><VRXPort><Nginx>junk</Nginx><HttpsNginx>0</HttpsNginx></VRXPort></Setup>", 80, 443, true},
        {"<Setup><VRXPort><Nginx>70000</Nginx><HttpsNginx/></VRXPort></Setup>", 80, 443, true},
    };
    for (const auto& c : cases) {
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.Parse(c.xml), tinyxml2::XML_SUCCESS) << c.xml;
        // Fresh for every case, so a problem of the case before cannot leak into this one. In the
        // last case 70000 alone is enough to fill it; the row does not tell whether the empty
        // element would.
        std::string problem;
        EXPECT_EQ(webports::ReadSetupPort(document, "Nginx", 80, problem), c.http) << c.xml;
        EXPECT_EQ(webports::ReadSetupPort(document, "HttpsNginx", 443, problem), c.https) << c.xml;
        EXPECT_EQ(!problem.empty(), c.problem) << c.xml;
    }

    // The first connector's port counts: 9013, not the 8443 that follows. A missing or unreadable
    // port attribute gives the default 9012.
    const struct {
        const char* xml;
        int port;
        // Whether there is a connector to write to. One without a port attribute can still be
        // given a port; a document without any connector cannot.
        bool set;
    } tomcat[] = {
        {"<Server><Service><Connector port=\"9013\"/><Connector port=\"8443\"/></Service></Server>", 9013, true},
        {"<Server><Service><Connector/></Service></Server>", 9012, true},
        {"<Server><Service><Connector port=\"x\"/></Service></Server>", 9012, true},
        {"<Server><Engine/></Server>", 9012, false},
    };
    for (const auto& t : tomcat) {
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.Parse(t.xml), tinyxml2::XML_SUCCESS) << t.xml;
        std::string problem;
        // Read before the port is set, because SetConnectorPort changes the same document.
        EXPECT_EQ(webports::ReadConnectorPort(document, problem), t.port) << t.xml;
        EXPECT_EQ(webports::SetConnectorPort(document, 9100), t.set) << t.xml;
        // Reads the new port back, so the result true alone is not taken as proof that 9100 was
        // written. Without a connector there is nothing to read back.
        if (t.set)
            EXPECT_EQ(webports::ReadConnectorPort(document, problem), 9100) << t.xml;
    }
    EXPECT_EQ(webports::WebClientAddress(8080), "http://127.0.0.1:8080");
}

TEST(WebPorts, TheFinishPageOpensTheWebClientOfTheProductType)
{
    using webports::WebClient;
    // The full product appears with and without the system service, which shows that its web
    // client depends on it. The three products with a web client of their own open it without the
    // service, and the last three rows open none even with it.
    const struct {
        int productType;
        bool systemService;
        WebClient opened;
    } cases[] = {
        {kProductFull, true, WebClient::kPlatform},         {kProductFull, false, WebClient::kNone},
        {kProductVarnetPro, true, WebClient::kPlatform},    {kProductVarnetLite, true, WebClient::kPlatform},
        {kProductWyfeVarnet, true, WebClient::kPlatform},   {kProductOpenApi, false, WebClient::kOpenApi},
        {kProductSac, false, WebClient::kStorageAccess},    {kProductCalderin, false, WebClient::kCalderin},
        {kProductClient, true, WebClient::kNone},           {kProductLanguage, true, WebClient::kNone},
        {kProductDeridadeOpenApi, true, WebClient::kNone},
    };
    // Each failure prints the product type and the service flag, the two inputs that identify the
    // row.
    for (const auto& c : cases)
        EXPECT_EQ(webports::WebClientOf(c.productType, c.systemService), c.opened)
            << c.productType << " " << c.systemService;
}

// --- the plans -------------------------------------------------------------------------------------------

const std::string kWeb = "C:\\P\\VRX Servers\\Web Service\\";

// A hook that does nothing and reports success, so the plans can be built without any
// configuration file.
bool Always()
{
    return true;
}

// Builds the plans of the steps before and after the unpacking for four states and compares which
// actions appear. The plans are read as descriptions; nothing is run.
TEST(WebServicePlans, BranchesByState)
{
    // The branches a state takes.
    enum Branch {
        // Each branch is one bit, so a state's row can join several with "|" and the loop takes
        // them apart again with "&".
        kParametersDeleted = 1 << 0,
        kConfigKept = 1 << 1,
        kCertificateKept = 1 << 2,
        kPortsRecorded = 1 << 3,
        kWebClientRemoved = 1 << 4,
        kPortsChosen = 1 << 5,
    };
    struct Case {
        const char* name;
        StepFacts facts;
        int runMode;
        int branches;
    };
    // The two repair rows have the same facts and differ in the run mode alone, which takes away
    // the removal of the web client. The upgrade keeps the certificate but not nginx.conf: there
    // the listen lines are carried, not the file.
    const Case cases[] = {
        {"fresh", FirstInstallFacts("2.4.1"), kInstallModeFirstInstall, kParametersDeleted | kPortsChosen},
        {"repair", RepairFacts("2.4.1"), kInstallModeSameVersion, kConfigKept | kCertificateKept | kWebClientRemoved},
        {"patch_over_the_same_version", RepairFacts("2.4.1"), kInstallModePatchUpgrade, kConfigKept | kCertificateKept},
        {"upgrade", UpgradeFacts("2.3.0"), kInstallModeUpgrade,
         kCertificateKept | kPortsRecorded | kWebClientRemoved | kPortsChosen},
    };
    for (const Case& c : cases) {
        const bool parametersDeleted = (c.branches & kParametersDeleted) != 0;
        const bool configKept = (c.branches & kConfigKept) != 0;
        const bool certificateKept = (c.branches & kCertificateKept) != 0;
        const bool portsRecorded = (c.branches & kPortsRecorded) != 0;
        const bool webClientRemoved = (c.branches & kWebClientRemoved) != 0;
        const bool portsChosen = (c.branches & kPortsChosen) != 0;
        WebFacts web;
        web.runMode = c.runMode;
        // Set from the expected branches. In a real run CComponent passes these flags on from the
        // step before the unpacking; here the test does it.
        web.configBackupMade = configKept;
        web.certificateBackupMade = certificateKept;
        // The second hook is left out, so in the upgrade row the plan registers no early carrying
        // of the listen lines.
        const std::vector<std::string> installing = NginxInstallingPlan(c.facts, web, Always).Descriptions();
        // Without shortcuts the plan consists of the folder and file removals alone, and is empty
        // when the run mode keeps the web client.
        const std::vector<std::string> client = WebClientInstallingPlan(c.facts, web, {}).Descriptions();
        const std::vector<std::string> ssl = WebSslInstallingPlan(c.facts, web).Descriptions();
        const std::vector<std::string> installed = NginxInstalledPlan(c.facts, web, Always, Always).Descriptions();
        const std::vector<std::string> sslAfter = WebSslInstalledPlan(c.facts, web).Descriptions();

        // Comparing with the expected flag checks both sides: the action has to appear in the
        // states that take the branch and be absent in the others.
        EXPECT_EQ(Mentions(installing, "delete registry value"), parametersDeleted) << c.name;
        // Stopping and removing nginx belongs to no branch; even a first installation does it,
        // before the new files are written.
        EXPECT_TRUE(Has(installing, "remove service \"nginx\"")) << c.name;
        EXPECT_TRUE(Mentions(installing, "nginx.exe")) << c.name;
        EXPECT_EQ(Mentions(installing, "nginx_bak.conf"), configKept) << c.name;
        // The cluster scripts follow the repair itself. They share the flag of nginx.conf because
        // the file is present in all of these cases.
        EXPECT_EQ(Mentions(installing, "nginx_cluster_backup.bat"), configKept) << c.name;
        EXPECT_EQ(Mentions(installed, "nginx_cluster_restore.bat"), configKept) << c.name;
        EXPECT_EQ(Mentions(installed, "nginx_bak.conf"), configKept) << c.name;
        EXPECT_EQ(Mentions(installing, "record the listen lines"), portsRecorded) << c.name;
        EXPECT_EQ(Mentions(installed, "carry the recorded listen lines"), portsRecorded) << c.name;
        EXPECT_EQ(Mentions(installed, "update.bat"), portsRecorded) << c.name;
        EXPECT_EQ(Mentions(installed, "choose the HTTP and HTTPS ports"), portsChosen) << c.name;
        EXPECT_EQ(Mentions(client, "www\\js"), webClientRemoved) << c.name;
        EXPECT_EQ(Mentions(ssl, "A-server_bak"), certificateKept) << c.name;
        // The certificate is either restored or made, so this check and the next one must come out
        // opposite in every state.
        EXPECT_EQ(Mentions(sslAfter, "certificates of \"SSL\""), !certificateKept) << c.name;
        // Compared as a whole command, because the direction of the copy matters: from the backup
        // to the certificate, not the other way.
        EXPECT_EQ(Has(sslAfter, "cmd /c copy /y \"" + kWeb + "ssl\\A-server_bak\" \"" + kWeb + "ssl\\A-server\""),
                  certificateKept)
            << c.name;
        EXPECT_TRUE(Mentions(installed, ".\\install.bat \"Web Service\"")) << c.name;
    }
}

// The service reads its program and folder from these values, so they have to be written before
// install.bat, and a missing one has to stop the step.
TEST(WebServicePlans, ServiceParametersComeFirstAndTheirFailureStopsTheStep)
{
    const StepFacts facts = FirstInstallFacts("2.4.1");
    const Plan plan = NginxInstalledPlan(facts, WebFacts(), Always, Always);
    const std::vector<std::string> descriptions = plan.Descriptions();
    // Guards the fixed indexes below: the key, three values and install.bat.
    ASSERT_GE(descriptions.size(), 5u);
    // The key first, with its attempts; its failure is the one logged.
    EXPECT_EQ(plan.Actions()[0].kind, ActionKind::kCreateRegistryKey);
    EXPECT_TRUE(plan.Actions()[0].vital);
    // The number of an action that creates a key is its count of attempts, kNginxKeyAttempts.
    EXPECT_EQ(plan.Actions()[0].number, 6u);
    EXPECT_EQ(plan.Actions()[0].loggedOnFailure, "Create Nginx Reg Failed!");
    // Actions 1 to 3 are the values Application, AppDirectory and AppParameters, in the order in
    // which the plan writes them.
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_TRUE(plan.Actions()[i].vital) << descriptions[i];
        EXPECT_EQ(plan.Actions()[i].kind, ActionKind::kSetRegistryValue);
    }
    EXPECT_EQ(plan.Actions()[1].text, kWeb + "Nginx\\nginx.exe");
    // The folder is written with a backslash at its end, unlike the folder in the command of
    // install.bat below.
    EXPECT_EQ(plan.Actions()[2].text, kWeb + "Nginx\\");
    EXPECT_EQ(plan.Actions()[3].text, "");
    // The position counts as much as the text: at index 4 the script comes after the key and all
    // three values.
    EXPECT_EQ(descriptions[4], "cmd /c cd /d \"" + kWeb + "Nginx\" && .\\install.bat \"Web Service\"");
}

// A "_bak" file on the disk may stem from an earlier run. What decides is the flag of this run, so
// a repair without it must not copy anything back.
TEST(WebServicePlans, ARepairWithoutThisRunsBackupsRestoresNothing)
{
    WebFacts web; // neither backup made
    const StepFacts repair = RepairFacts("2.4.1");
    const std::vector<std::string> installed = NginxInstalledPlan(repair, web, Always, Always).Descriptions();
    // Looks for the backup as the source of a copy, which is the form a restore takes in the
    // descriptions.
    EXPECT_FALSE(Mentions(installed, "copy /y \"" + kWeb + "Nginx\\conf\\nginx_bak.conf\""));
    EXPECT_TRUE(Mentions(installed, "no backup of nginx.conf was made in this run"));
    const std::vector<std::string> ssl = WebSslInstalledPlan(repair, web).Descriptions();
    EXPECT_FALSE(Mentions(ssl, "A-server_bak"));
    // Without its backup the repair is treated like a first installation for the certificate, so
    // one is made and the web service is not left without.
    EXPECT_TRUE(Mentions(ssl, "certificates of \"SSL\""));
}

// The counterpart before the unpacking: the files themselves are missing, so the plans log that
// instead of adding a copy that would have to fail.
TEST(WebServicePlans, NothingThereToKeepIsNotBackedUpAndStopsNothing)
{
    WebFacts web;
    // Both facts are true by default and have to be switched off to describe an installation that
    // lost these files.
    web.configPresent = false;
    web.certificatePresent = false;
    const StepFacts repair = RepairFacts("2.4.1");
    const std::vector<std::string> installing = NginxInstallingPlan(repair, web, Always).Descriptions();
    // The name must be missing altogether, so the deletion of an older backup is ruled out along
    // with the copy.
    EXPECT_FALSE(Mentions(installing, "nginx_bak.conf"));
    EXPECT_TRUE(Mentions(installing, "nginx.conf is not there"));
    const std::vector<std::string> ssl = WebSslInstallingPlan(repair, web).Descriptions();
    // The log line is the entire plan, so nothing in this step can stop the repair.
    EXPECT_EQ(ssl, std::vector<std::string>{"log \"ssl\\A-server is not there: a certificate is made after the unpacking\""});
}

// Covers both version limits of OldWebShortcuts, the order of the names and the start-menu-only
// entry at the end.
TEST(WebServicePlans, UpgradeRemovesTheOldShortcutsByTheInstalledVersion)
{
    struct Case {
        const char* installed;
        std::vector<std::wstring> names;
    };
    // 1.06.000 lies below both limits and gets the brand name and the old product name. 1.08.000
    // has passed 1.07.000 and gets the display name, still with the old product name. 2.1.0 has
    // passed 2.0.0 too, so three names remain.
    const Case cases[] = {
        {"1.06.000", {L"Brand Web Client", L"Vantrel Professional Web Client", L"Vantrel Web Client",
                      L"Uninstall Vantrel"}},
        {"1.08.000", {L"Platform Web Client", L"Vantrel Professional Web Client", L"Vantrel Web Client",
                      L"Uninstall Vantrel"}},
        {"2.1.0", {L"Platform Web Client", L"Vantrel Web Client", L"Uninstall Vantrel"}},
    };
    for (const Case& c : cases) {
        const std::vector<WebShortcut> shortcuts =
            OldWebShortcuts(UpgradeFacts(c.installed), L"%s Web Client", L"Platform", L"Brand");
        std::vector<std::wstring> names;
        for (const WebShortcut& shortcut : shortcuts)
            names.push_back(shortcut.name);
        EXPECT_EQ(names, c.names) << c.installed;
        // back() is the uninstall entry in every case, as it is added last whatever the version.
        EXPECT_FALSE(shortcuts.back().desktop) << "the uninstall entry is only in the start menu";
    }
    // A repair keeps its shortcuts, as the names have not changed within one version.
    EXPECT_TRUE(OldWebShortcuts(RepairFacts("2.4.1"), L"%s Web Client", L"P", L"B").empty());
    // The inserted text may itself contain "%s". It is replaced once and not searched again, so
    // "100%s" stays as it is.
    EXPECT_EQ(FillName(L"%s Web Client", L"100%s"), L"100%s Web Client");
}

// The whole plan is compared in order, so an added, missing or moved action fails the test.
TEST(WebServicePlans, RemovalDeletesTheParametersThenStopsAndRemovesNginx)
{
    // The stop script is the one action that depends on a fact of the disk; without it the service
    // and the process are still dealt with.
    for (const bool stopScript : {true, false}) {
        const Plan plan = NginxUninstallingPlan(FirstInstallFacts("2.4.1"), stopScript);
        std::vector<std::string> expected;
        // The values are listed in the order of the plan, since the comparison below covers the
        // order as well.
        for (const char* value : {"", "Application", "AppDirectory", "AppParameters"})
            expected.push_back("delete registry value HKLM\\" + std::string(kNginxParametersKey) + "\\" + value);
        expected.push_back("cmd /c cd /d \"" + kWeb + "nginx_cluster\" && .\\nginx_cluster_uninstall.bat");
        if (stopScript)
            expected.push_back("cmd /c cd /d \"" + kWeb + "Nginx\" && .\\stop.bat");
        // The service goes before its process is ended, and the process is limited to the
        // component's folder, so an nginx.exe elsewhere is not meant.
        expected.push_back("remove service \"nginx\"");
        expected.push_back("end process \"nginx.exe\" below \"C:\\P\\VRX Servers\\Web Service\"");
        EXPECT_EQ(plan.Descriptions(), expected) << stopScript;
        // No action may be vital: a value or script that is already gone must not keep the rest of
        // the removal from running.
        for (const Action& action : plan.Actions())
            EXPECT_FALSE(action.vital) << action.description;
    }
    const Plan cleanUp = NginxUninstalledPlan();
    // The shortcut is named by the key of its text, the same key WebClientInstalling reads its
    // pattern from.
    EXPECT_EQ(cleanUp.Descriptions(), (std::vector<std::string>{"delete the desktop shortcut \"zirkprowebcut\"",
                                                                "delete the start-menu shortcut \"zirkprowebcut\""}));
}

} // namespace
