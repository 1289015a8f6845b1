#include <cwctype>
#include <regex>
#include <string>
#include <vector>

#include "FileUtils.h"

namespace Base {

bool IsValidInstallPath(const std::string& path)
{
    static const std::regex pattern(R"(^[c-zC-Z](:\\)?[\/\\A-Za-z0-9.\(\) _-]+$)", std::regex::ECMAScript);
    return std::regex_match(path, pattern);
}

namespace {

bool IsSlash(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// The components of a path, lower-cased; separators of any kind and number split them.
std::vector<std::wstring> Components(const std::wstring& path)
{
    std::vector<std::wstring> parts;
    std::wstring current;
    for (wchar_t c : path) {
        if (IsSlash(c)) {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))));
        }
    }
    if (!current.empty())
        parts.push_back(current);
    return parts;
}

bool IsUnc(const std::wstring& path)
{
    return path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1]);
}

bool IsDriveRooted(const std::wstring& path)
{
    return path.size() >= 3 && std::iswalpha(static_cast<wint_t>(path[0])) && path[1] == L':' && IsSlash(path[2]);
}

// Whether `outer` is `inner` or one of the folders above it (whole components compared).
bool HoldsOrIs(const std::vector<std::wstring>& outer, const std::vector<std::wstring>& inner)
{
    if (outer.empty() || outer.size() > inner.size())
        return false;
    for (size_t i = 0; i < outer.size(); ++i)
        if (outer[i] != inner[i])
            return false;
    return true;
}

} // namespace

bool IsFolderUnsafeToDelete(const std::wstring& folder, const std::vector<std::wstring>& runningFolders)
{
    // "C:\..." or "\\server\share\..." only: anything else is resolved against a current folder
    // (the process's, or the drive's) and may name any folder at all.
    if (!IsUnc(folder) && !IsDriveRooted(folder))
        return true;
    // "." and ".." are resolved as Windows resolves them (a component's folder may be given relative
    // to another, "...\VRX Servers\..\CalderinCore"); climbing above the drive or share is refused.
    const size_t rootParts = IsUnc(folder) ? 2 : 1;
    std::vector<std::wstring> parts;
    for (const std::wstring& part : Components(folder)) {
        if (part == L".")
            continue;
        if (part == L"..") {
            if (parts.size() <= rootParts)
                return true;
            parts.pop_back();
            continue;
        }
        // A colon past the drive names a stream; Windows drops trailing dots and blanks ("C:\Data."
        // is "C:\Data").
        if ((!parts.empty() && part.find(L':') != std::wstring::npos) || part.back() == L'.' ||
            part.back() == L' ')
            return true;
        parts.push_back(part);
    }
    if (parts.size() <= rootParts)
        return true; // a drive or a share itself
    for (const std::wstring& running : runningFolders)
        if (!running.empty() && HoldsOrIs(parts, Components(running)))
            return true;
    return false;
}

} // namespace Base
