#include <cctype>
#include <cwctype>
#include <regex>
#include <string>
#include <vector>

#include "FileUtils.h"

namespace Base {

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

// Names Windows takes for a device in whatever folder they stand, with or without an extension ("CON",
// "nul.txt", "Com1 .log"): a folder of that name cannot be made, and a path through it names the device.
bool IsDeviceName(const std::string& name)
{
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    for (char& c : stem)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul")
        return true;
    return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

// Whether a folder name is one Windows keeps as it is written: not "." or "..", which name another
// folder, no trailing dot or blank, which Windows drops (so "Brand." would be "Brand"), no device name.
bool IsPlainFolderName(const std::string& name)
{
    return name.back() != '.' && name.back() != ' ' && !IsDeviceName(name);
}

} // namespace

bool IsValidInstallPath(const std::string& path)
{
    static const std::regex pattern(R"(^[c-zC-Z](:\\)?[\/\\A-Za-z0-9.\(\) _-]+$)", std::regex::ECMAScript);
    if (!std::regex_match(path, pattern))
        return false;
    // Each folder name after the drive ("C:\"), separators of either kind and number between them.
    size_t start = path.size() > 1 && path[1] == ':' ? 3 : 0;
    while (start < path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSlash(path[end]))
            ++end;
        if (end > start && !IsPlainFolderName(path.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

bool IsValidInstallPath(const std::wstring& path)
{
    std::string ascii;
    ascii.reserve(path.size());
    for (wchar_t c : path) {
        if (static_cast<unsigned long>(c) > 0x7f)
            return false;
        ascii.push_back(static_cast<char>(c));
    }
    return IsValidInstallPath(ascii);
}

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
