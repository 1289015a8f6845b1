#include <regex>
#include <string>

#include "FileUtils.h"

namespace Base {

bool IsValidInstallPath(const std::string& path)
{
    static const std::regex pattern(R"(^[c-zC-Z](:\\)?[\/\\A-Za-z0-9.\(\) _-]+$)", std::regex::ECMAScript);
    return std::regex_match(path, pattern);
}

} // namespace Base
