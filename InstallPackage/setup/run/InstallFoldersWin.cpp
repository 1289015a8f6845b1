// The system and user folders of this computer that no removal may take, from the shell and from the
// profiles Windows keeps: the same list whichever account runs (an administrator, or SYSTEM when a
// management tool starts the removal).
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "InstallFolders.h"
#include "base/FileUtils.h"
#include "base/StringUtils.h"

namespace SetUp {

namespace {

const wchar_t kProfileList[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
const wchar_t kUserShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

std::wstring Expanded(const std::wstring& text)
{
    wchar_t buffer[MAX_PATH * 2] = {};
    const DWORD length = ExpandEnvironmentStringsW(text.c_str(), buffer, MAX_PATH * 2);
    return length > 0 && length <= MAX_PATH * 2 ? std::wstring(buffer) : text;
}

// A text value of a key (REG_SZ or REG_EXPAND_SZ, unexpanded); "" when it cannot be read.
std::wstring TextValue(HKEY key, const wchar_t* subKey, const wchar_t* name)
{
    // The 64-bit view: a 32-bit program reads the same profiles as the system.
    HKEY opened = nullptr;
    if (RegOpenKeyExW(key, subKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS)
        return std::wstring();
    wchar_t buffer[MAX_PATH * 2] = {};
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    const LSTATUS read =
        RegGetValueW(opened, nullptr, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, buffer, &size);
    RegCloseKey(opened);
    return read == ERROR_SUCCESS ? std::wstring(buffer) : std::wstring();
}

std::vector<std::wstring> SubKeys(HKEY key, const wchar_t* subKey)
{
    std::vector<std::wstring> names;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(key, subKey, 0, KEY_READ | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS)
        return names;
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        if (RegEnumKeyExW(opened, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(opened);
    return names;
}

void AddFolder(std::vector<std::string>& folders, const std::wstring& folder)
{
    if (!folder.empty())
        folders.push_back(Base::WStringToString(folder));
}

// The profiles' root as Windows keeps it, not as the running account's profile suggests: SYSTEM's
// profile lies in the system folder.
std::wstring ProfilesRoot()
{
    std::wstring root = Expanded(TextValue(HKEY_LOCAL_MACHINE, kProfileList, L"ProfilesDirectory"));
    if (!root.empty())
        return root;
    PWSTR known = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_UserProfiles, 0, nullptr, &known)) && known)
        root = known;
    CoTaskMemFree(known);
    return root;
}

// Each folder right below the profiles' root: a profile, the public and the default one among them.
std::vector<std::wstring> FoldersBelow(const std::wstring& root)
{
    std::vector<std::wstring> folders;
    if (root.empty())
        return folders;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((root + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return folders;
    do {
        const std::wstring name = entry.cFileName;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
            folders.push_back(root + L"\\" + name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return folders;
}

// Where a loaded profile moved its known folders (%USERPROFILE% is that profile, not the running one's).
void AddMovedKnownFolders(std::vector<std::string>& folders, const std::wstring& sid, const std::wstring& profile)
{
    static const wchar_t* const kNames[] = {L"Desktop",   L"Personal",  L"My Pictures",
                                            L"My Music",  L"My Video",  L"{374DE290-123F-4565-9164-39C4925E467B}",
                                            L"AppData",   L"Local AppData"};
    const std::wstring key = sid + L"\\" + kUserShellFolders;
    for (const wchar_t* name : kNames) {
        std::wstring path = TextValue(HKEY_USERS, key.c_str(), name);
        const std::wstring variable = L"%USERPROFILE%";
        if (path.size() >= variable.size() && _wcsnicmp(path.c_str(), variable.c_str(), variable.size()) == 0) {
            if (profile.empty())
                continue;
            path = profile + path.substr(variable.size());
        }
        AddFolder(folders, Expanded(path));
    }
}

// The folders a ProtectedFoldersHeld of this thread holds; null when none lives.
thread_local const std::vector<std::string>* t_heldFolders = nullptr;

} // namespace

ProtectedFoldersHeld::ProtectedFoldersHeld() : m_folders(ProtectedSystemFolders()), m_outer(t_heldFolders)
{
    t_heldFolders = &m_folders;
}

ProtectedFoldersHeld::~ProtectedFoldersHeld()
{
    t_heldFolders = m_outer;
}

std::vector<std::string> ProtectedSystemFolders()
{
    if (t_heldFolders)
        return *t_heldFolders;
    // The running account's folders: for an administrator its own profile's, for SYSTEM the system
    // profile's; the machine's common folders either way.
    static const int kFolders[] = {
        CSIDL_WINDOWS,
        CSIDL_SYSTEM,
        CSIDL_SYSTEMX86,
        CSIDL_PROGRAM_FILES,
        CSIDL_PROGRAM_FILESX86,
        CSIDL_PROGRAM_FILES_COMMON,
        CSIDL_PROGRAM_FILES_COMMONX86,
        CSIDL_PROFILE,
        CSIDL_COMMON_APPDATA,
        CSIDL_APPDATA,
        CSIDL_LOCAL_APPDATA,
        CSIDL_DESKTOPDIRECTORY,
        CSIDL_COMMON_DESKTOPDIRECTORY,
        CSIDL_PERSONAL,
        CSIDL_COMMON_DOCUMENTS,
        CSIDL_PROGRAMS,
        CSIDL_COMMON_PROGRAMS,
        CSIDL_STARTMENU,
        CSIDL_COMMON_STARTMENU,
        CSIDL_FONTS,
    };
    std::vector<std::string> folders;
    for (int id : kFolders) {
        wchar_t path[MAX_PATH] = {};
        if (SUCCEEDED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path)) && path[0])
            AddFolder(folders, path);
    }

    // Every profile: the ones below the profiles' root and the ones Windows registered elsewhere.
    const std::wstring root = ProfilesRoot();
    AddFolder(folders, root);
    std::vector<std::wstring> profiles = FoldersBelow(root);
    for (const std::wstring& sid : SubKeys(HKEY_LOCAL_MACHINE, kProfileList)) {
        const std::wstring key = std::wstring(kProfileList) + L"\\" + sid;
        const std::wstring profile = Expanded(TextValue(HKEY_LOCAL_MACHINE, key.c_str(), L"ProfileImagePath"));
        if (!profile.empty())
            profiles.push_back(profile);
    }
    std::vector<std::string> narrow;
    for (const std::wstring& profile : profiles)
        narrow.push_back(Base::WStringToString(profile));
    for (const std::string& folder : ProfileFolders(narrow))
        folders.push_back(folder);

    // The known folders that loaded profiles keep elsewhere.
    for (const std::wstring& sid : SubKeys(HKEY_USERS, nullptr)) {
        const std::wstring key = std::wstring(kProfileList) + L"\\" + sid;
        AddMovedKnownFolders(folders, sid, Expanded(TextValue(HKEY_LOCAL_MACHINE, key.c_str(), L"ProfileImagePath")));
    }

    folders.push_back(Base::CFileUtils::GetPublicDir());
    wchar_t temp[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, temp) > 0)
        AddFolder(folders, temp);
    return folders;
}

} // namespace SetUp
