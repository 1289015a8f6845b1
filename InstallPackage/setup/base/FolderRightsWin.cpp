// The rights of the public folders and records on this computer (FolderRights.h): read, judged, given.
#include "FolderRights.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "FileUtils.h"
#include "Log.h"
#include "StringUtils.h"

namespace Base {

namespace {

constexpr SECURITY_INFORMATION kOwnerAndAccess = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

std::string DescriptorText(PSECURITY_DESCRIPTOR descriptor)
{
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, kOwnerAndAccess, &text,
                                                              nullptr))
        return std::string();
    const std::string result = WStringToString(text);
    LocalFree(text);
    return result;
}

// The account this program runs as, when it runs elevated: what it makes is owned by it where Windows
// is told to give a creator's objects to the creator rather than to Administrators.
std::vector<std::string> TrustedAccounts()
{
    std::vector<std::string> accounts;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return accounts;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    BYTE user[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)] = {};
    if (GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) && elevation.TokenIsElevated &&
        GetTokenInformation(token, TokenUser, user, sizeof(user), &size)) {
        LPWSTR sid = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &sid)) {
            accounts.push_back(WStringToString(sid));
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return accounts;
}

// Taking the ownership of a folder a user made, and giving it to Administrators, needs these rights of
// an administrator's; a program without them is refused by the system where it matters.
void EnableOwnershipPrivileges()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return;
    for (const wchar_t* name : {SE_TAKE_OWNERSHIP_NAME, SE_RESTORE_NAME}) {
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid))
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    CloseHandle(token);
}

bool IsSafe(const std::string& rights, std::string* why)
{
    return !rights.empty() && OnlyAdministratorsWrite(rights, TrustedAccounts(), why);
}

// Gives the folder the administrators' rights: the owner first (taking it may need the privilege),
// then the access list, protected from the folder above and passed on below.
bool GiveAdminRights(const std::wstring& folder)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(StringToWString(AdminOnlyFolderSddl()).c_str(),
                                                              SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    PSID owner = nullptr;
    PACL access = nullptr;
    BOOL defaulted = FALSE;
    BOOL present = FALSE;
    bool given = GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) &&
                 GetSecurityDescriptorDacl(descriptor, &present, &access, &defaulted) && present;
    if (given) {
        EnableOwnershipPrivileges();
        std::wstring path = folder;
        given = SetNamedSecurityInfoW(&path[0], SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner, nullptr, nullptr,
                                      nullptr) == ERROR_SUCCESS &&
                SetNamedSecurityInfoW(&path[0], SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, access, nullptr) == ERROR_SUCCESS;
    }
    LocalFree(descriptor);
    return given;
}

} // namespace

std::string RightsOf(const std::string& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(StringToWString(path).c_str(), SE_FILE_OBJECT, kOwnerAndAccess, nullptr, nullptr,
                              nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return std::string();
    const std::string text = DescriptorText(descriptor);
    LocalFree(descriptor);
    return text;
}

bool MakeAdminOnlyFolder(const std::string& folder)
{
    const std::wstring wide = StringToWString(folder);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(StringToWString(AdminOnlyFolderSddl()).c_str(),
                                                                 SDDL_REVISION_1, &descriptor, nullptr)) {
            SECURITY_ATTRIBUTES security{sizeof(security), descriptor, FALSE};
            if (CreateDirectoryW(wide.c_str(), &security))
                LOG("%s made for administrators only", folder.c_str());
            LocalFree(descriptor);
        }
        // Made here, or by another program in the meantime: judged below like any folder found.
        attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            LOG("%s could not be made (error %lu)", folder.c_str(), static_cast<unsigned long>(GetLastError()));
            return false;
        }
    }
    // A link could lead an administrator's writes anywhere: such a folder is not used.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        LOG("%s is not used: it is %s", folder.c_str(),
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? "a link or junction" : "not a folder");
        return false;
    }
    std::string why;
    if (IsSafe(RightsOf(folder), &why))
        return true;
    LOG("%s may be changed by others (%s): its rights are replaced by the administrators' only", folder.c_str(),
        why.c_str());
    const bool given = GiveAdminRights(wide);
    std::string still;
    if (given && IsSafe(RightsOf(folder), &still))
        return true;
    LOG("%s is not used: its rights could not be made safe (%s, error %lu)", folder.c_str(),
        given ? still.c_str() : "not replaced", static_cast<unsigned long>(GetLastError()));
    return false;
}

bool MakeAdminOnlyPublicFolder(const std::string& folder)
{
    const std::string publicDir = CFileUtils::GetPublicDir(); // ends with a backslash
    const bool below = folder.size() > publicDir.size() && _strnicmp(folder.c_str(), publicDir.c_str(), publicDir.size()) == 0;
    // The public users' folder itself keeps its own rights: every user's files live there.
    if (!below) {
        LOG("%s is not below the public users' folder: its rights are not changed", folder.c_str());
        return false;
    }
    // Each folder from the one right below the public users' folder down: none is used before the one
    // above it is safe.
    size_t at = publicDir.size();
    for (;;) {
        const size_t slash = folder.find_first_of("\\/", at);
        const std::string step = folder.substr(0, slash);
        if (!step.empty() && step.size() > publicDir.size() && !MakeAdminOnlyFolder(step))
            return false;
        if (slash == std::string::npos || slash + 1 >= folder.size())
            return true;
        at = slash + 1;
    }
}

bool OnlyAdministratorsChange(const std::string& path)
{
    const std::string rights = RightsOf(path);
    std::string why;
    if (IsSafe(rights, &why))
        return true;
    LOG("%s may be changed by others: %s", path.c_str(), rights.empty() ? "its rights cannot be read" : why.c_str());
    return false;
}

bool OnlyAdministratorsWriteFile(void* file, const std::string& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::string rights;
    if (GetSecurityInfo(static_cast<HANDLE>(file), SE_FILE_OBJECT, kOwnerAndAccess, nullptr, nullptr, nullptr, nullptr,
                        &descriptor) == ERROR_SUCCESS) {
        rights = DescriptorText(descriptor);
        LocalFree(descriptor);
    }
    std::string why;
    if (IsSafe(rights, &why))
        return true;
    LOG("%s is not believed: %s", path.c_str(), rights.empty() ? "its rights cannot be read" : why.c_str());
    return false;
}

} // namespace Base
