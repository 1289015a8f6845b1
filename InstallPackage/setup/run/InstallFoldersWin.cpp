// The system and user folders of this computer that no removal may take, from the shell.
#include <windows.h>
#include <shlobj.h>

#include "InstallFolders.h"
#include "base/FileUtils.h"
#include "base/StringUtils.h"

namespace SetUp {

std::vector<std::string> ProtectedSystemFolders()
{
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
            folders.push_back(Base::WStringToString(path));
    }
    // The profiles' root and the public profile, which no folder id above names.
    wchar_t profile[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, profile)) && profile[0])
        folders.push_back(ParentFolder(Base::WStringToString(profile)));
    folders.push_back(Base::CFileUtils::GetPublicDir());
    wchar_t temp[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, temp) > 0)
        folders.push_back(Base::WStringToString(temp));
    return folders;
}

} // namespace SetUp
