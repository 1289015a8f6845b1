#pragma once
// The package's version file "Version.v" (resource XML 390): a root element of any name holding the
// elements "Version" and "JKN". The client steps copy it into the client folder; the web service's
// download names carry its texts.
#include <string>

namespace Base {

// The installer's resource number of the version file and the name it is written under.
constexpr int kVersionFileResource = 390;
constexpr const char* kVersionFileName = "Version.v";

// Reads the version file at the path: true when it has a root element, with the texts of its
// "Version" and "JKN" children (each empty when the element is missing or has no text); false, the
// outputs unchanged, when the file is missing or has no root element.
bool ReadVersionFile(const std::string& path, std::string& version, std::string& jkn);

// Writes resource XML 390 as "Version.v" into the temporary folder and reads it (ReadVersionFile).
// False, the outputs unchanged, when the resource could not be written (also when the build has
// none): a copy left there by an earlier run is never taken for this package's.
bool GetVersionInfo(std::string& version, std::string& jkn);

} // namespace Base
