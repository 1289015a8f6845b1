// The few folder helpers the logger needs, for the native build of the portable utilities.
#include <sys/stat.h>

#include <cerrno>

#include "FileUtils.h"

namespace Base {

bool CFileUtils::IsFileExist(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

void CFileUtils::CreateMultiDir(const std::string& path)
{
    if (path.empty())
        return;
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        ::mkdir(path.substr(0, pos).c_str(), 0755);
    ::mkdir(path.c_str(), 0755);
}

} // namespace Base
