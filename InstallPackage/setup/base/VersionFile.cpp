// The package's version file (VersionFile.h).
#include "VersionFile.h"

#include <tinyxml2.h>

#include "FileUtils.h"

namespace Base {

namespace {
// Accepts null, so the result of a failed child lookup can be passed straight in.
std::string TextOf(const tinyxml2::XMLElement* element)
{
    const char* text = element ? element->GetText() : nullptr;
    return text ? text : "";
}
} // namespace

bool ReadVersionFile(const std::string& path, std::string& version, std::string& jkn)
{
    tinyxml2::XMLDocument document;
    if (document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root)
        return false;
    // Both failure exits lie above, so the outputs are touched only once a root element exists.
    version = TextOf(root->FirstChildElement("Version"));
    jkn = TextOf(root->FirstChildElement("JKN"));
    return true;
}

bool GetVersionInfo(std::string& version, std::string& jkn)
{
    if (!CFileUtils::liberateFileToTempDir(kVersionFileName, kVersionFileResource, "XML"))
        return false;
    // The folder and name are joined without a separator, so GetTempDir must supply the trailing
    // one for this to reach the file just written.
    return ReadVersionFile(CFileUtils::GetTempDir() + kVersionFileName, version, jkn);
}

} // namespace Base
