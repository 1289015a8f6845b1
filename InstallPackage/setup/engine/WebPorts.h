#pragma once
// The local web servers' ports and the addresses of their web clients: the platform's HTTP and HTTPS
// ports in its settings file (Setup.xml: VRXPort/Nginx, VRXPort/HttpsNginx), the storage-access
// component's port in its Tomcat configuration (the first Service's first Connector), the Calderin
// package's fixed address. OS-free: the engine (ProcessMgrWeb.cpp) finds the files and opens the
// addresses.
#include <string>

namespace tinyxml2 {
class XMLDocument;
} // namespace tinyxml2

namespace SetUp {
namespace webports {

constexpr int kDefaultHttpPort = 80;
constexpr int kDefaultHttpsPort = 443;
constexpr int kDefaultSacPort = 9012;
constexpr const char* kCalderinWebUrl = "http://127.0.0.1:44332";

// The port of the root's VRXPort/<element> ("Nginx" or "HttpsNginx"). The default when the document
// has no such element, or its text is not a port from 1 to 65535 (then `problem` says what was there).
int ReadSetupPort(const tinyxml2::XMLDocument& document, const char* element, int defaultPort, std::string& problem);
// The port attribute of the root's first Service's first Connector; 9012 when there is none, or it is
// not a port (then `problem` says what was there).
int ReadConnectorPort(const tinyxml2::XMLDocument& document, std::string& problem);
// Sets that attribute; false when the document has no such Connector (nothing changed).
bool SetConnectorPort(tinyxml2::XMLDocument& document, int port);

// "http://127.0.0.1:" and the port: no path, no trailing slash.
std::string WebClientAddress(int port);

// Which web client the finish page opens for the product type.
enum class WebClient { kNone, kPlatform, kOpenApi, kStorageAccess, kCalderin };
// Types 0 and 15-17 open the platform's (only when its system service is there); 3 the open-API
// stack's, 4 the storage-access component's, 6 Calderin's; others none.
WebClient WebClientOf(int productType, bool systemServicePresent);

} // namespace webports
} // namespace SetUp
