// The local web servers' ports and addresses (WebPorts.h).
#include "WebPorts.h"

#include <tinyxml2.h>

#include "components/webservice/NginxPorts.h"
#include "config/Codes.h"

namespace SetUp {
namespace webports {

namespace {
// Passes a null parent through, so lookups can be nested: a document without a root, or a root
// without the outer element, ends as nullptr. Of several elements with the same name the first one
// counts.
const tinyxml2::XMLElement* Child(const tinyxml2::XMLElement* parent, const char* name)
{
    return parent ? parent->FirstChildElement(name) : nullptr;
}

int PortOrDefault(const char* text, int defaultPort, std::string& problem)
{
    // The text is null for an empty element or a missing attribute, and a std::string must not be
    // built from null; "" then takes the same way as any other unusable text.
    const int port = nginxconf::ParsePort(text ? text : "");
    if (port > 0)
        return port;
    // Written only here, so a caller tells a replaced value from a read one only if it passed the
    // string in empty.
    problem = std::string("\"") + (text ? text : "") + "\" is not a port";
    return defaultPort;
}
} // namespace

int ReadSetupPort(const tinyxml2::XMLDocument& document, const char* element, int defaultPort, std::string& problem)
{
    const tinyxml2::XMLElement* port = Child(Child(document.RootElement(), "VRXPort"), element);
    // A missing element is no problem: the default is returned and `problem` stays untouched.
    if (!port)
        return defaultPort;
    return PortOrDefault(port->GetText(), defaultPort, problem);
}

int ReadConnectorPort(const tinyxml2::XMLDocument& document, std::string& problem)
{
    const tinyxml2::XMLElement* connector = Child(Child(document.RootElement(), "Service"), "Connector");
    if (!connector)
        return kDefaultSacPort;
    return PortOrDefault(connector->Attribute("port"), kDefaultSacPort, problem);
}

bool SetConnectorPort(tinyxml2::XMLDocument& document, int port)
{
    tinyxml2::XMLElement* root = document.RootElement();
    tinyxml2::XMLElement* service = root ? root->FirstChildElement("Service") : nullptr;
    tinyxml2::XMLElement* connector = service ? service->FirstChildElement("Connector") : nullptr;
    if (!connector)
        return false;
    // Changes the document in memory only and takes the port unchecked; range and saving are the
    // caller's.
    connector->SetAttribute("port", port);
    return true;
}

std::string WebClientAddress(int port)
{
    return "http://127.0.0.1:" + std::to_string(port);
}

WebClient WebClientOf(int productType, bool systemServicePresent)
{
    switch (productType) {
    case kProductOpenApi: return WebClient::kOpenApi;
    case kProductSac: return WebClient::kStorageAccess;
    case kProductCalderin: return WebClient::kCalderin;
    default: break;
    }
    if (IsFullFamily(productType))
        return systemServicePresent ? WebClient::kPlatform : WebClient::kNone;
    return WebClient::kNone;
}

} // namespace webports
} // namespace SetUp
