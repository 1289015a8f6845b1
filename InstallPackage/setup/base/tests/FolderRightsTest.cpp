// Who may change the public folders an elevated run reads back: the rights they are given and the
// judgement of rights found. Natively the descriptor texts; under Wine also what Wine keeps of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FolderRights.h"

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <iostream>

#include "FileUtils.h"
#include "TestFolder.h"
#endif

namespace {

const std::string kRunningAdmin = "S-1-5-21-1-2-3-1001";

// The descriptor the brand's public folder and each product's folder get: owned by Administrators,
// SYSTEM and Administrators may do everything, Users may read and run, all of it passed on below and
// nothing taken from the public users' folder above.
TEST(FolderRights, TheFoldersDescriptor)
{
    EXPECT_EQ(Base::AdminOnlyFolderSddl(), "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)");
    std::string why;
    EXPECT_TRUE(Base::OnlyAdministratorsWrite(Base::AdminOnlyFolderSddl(), {}, &why)) << why;
}

TEST(FolderRights, OnlyAdministratorsWrite)
{
    const struct {
        const char* name;
        const char* sddl;
        bool safe;
    } cases[] = {
        // What Windows shows for a folder made by an elevated installer before, below the public folder:
        // interactive users may create files and folders there, and own what they create.
        {"inherited from the public folder",
         "O:BAD:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIIOID;GA;;;CO)(A;OICIID;0x1200a9;;;IU)"
         "(A;CIID;DCLCRPLORC;;;IU)",
         false},
        {"the folder's own descriptor read back", "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)",
         true},
        {"owned by SYSTEM", "O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FR;;;BU)", true},
        {"owned by the installer account by number",
         "O:S-1-5-80-956008885-3425938851-2127212891-2106010106-464264264D:P(A;;FA;;;S-1-5-32-544)", true},
        {"owned by the elevated account that runs", "O:S-1-5-21-1-2-3-1001D:(A;;FA;;;S-1-5-21-1-2-3-1001)(A;;FX;;;WD)",
         true},
        {"owned by a user", "O:S-1-5-21-1-2-3-1002D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false},
        {"no owner given", "D:P(A;OICI;FA;;;SY)", false},
        {"no access list", "O:BA", false},
        {"an empty access list lets nobody in", "O:BAD:P", true},
        {"no access control at all", "O:BAD:NO_ACCESS_CONTROL", false},
        {"users may write", "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FW;;;BU)", false},
        {"everyone may append", "O:BAD:(A;;0x4;;;WD)", false},
        {"authenticated users may modify", "O:BAD:(A;OICI;0x1301bf;;;AU)", false},
        {"users may delete", "O:BAD:(A;;SD;;;BU)", false},
        {"users may change the rights", "O:BAD:(A;;WD;;;BU)", false},
        {"users may take the ownership", "O:BAD:(A;;WO;;;BU)", false},
        {"users may delete what lies below", "O:BAD:(A;;DT;;;BU)", false},
        {"generic write for users", "O:BAD:(A;;GW;;;BU)", false},
        {"generic all for everyone", "O:BAD:(A;;GA;;;WD)", false},
        {"the creator of what is made below owns it", "O:BAD:(A;OICIIO;GA;;;CO)", false},
        {"the owner's own entry", "O:BAD:(A;;FA;;;OW)", true},
        {"a denial takes away only", "O:BAD:(D;;FA;;;BU)(A;;FA;;;BA)", true},
        {"users read only", "O:BAD:(A;OICI;FR;;;BU)(A;OICI;FX;;;WD)(A;;0x1200a9;;;IU)", true},
        {"read rights by their letters", "O:BAD:(A;;CCSWLORCGRGX;;;BU)", true},
        // The letters of directory-service rights name the same bits: these add files and folders.
        {"add files and folders by their letters", "O:BAD:(A;CI;DCLC;;;IU)", false},
        {"write extended attributes by their letters", "O:BAD:(A;;RP;;;IU)", false},
        {"lower-case text", "o:bad:(a;;fa;;;sy)(a;;0x1200a9;;;bu)", true},
        {"rights by an unknown name", "O:BAD:(A;;ZZ;;;BU)", false},
        {"rights in hexadecimal too long", "O:BAD:(A;;0x1000000000;;;BU)", false},
        {"an entry cut short", "O:BAD:(A;;FA;;", false},
        {"an entry with too few fields", "O:BAD:(A;;FA)", false},
        {"text around the entries", "O:BAD:P(A;;FA;;;SY)x(A;;FA;;;BU)", false},
        {"a group and an audit list are not judged", "O:BAG:SYD:P(A;;FA;;;SY)S:(AU;SAFA;FA;;;WD)", true},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(Base::OnlyAdministratorsWrite(c.sddl, {kRunningAdmin}, &why), c.safe) << c.name << ": " << why;
        if (!c.safe) {
            EXPECT_FALSE(why.empty()) << c.name;
        }
    }
    // The account that runs counts only when it is given.
    EXPECT_FALSE(Base::OnlyAdministratorsWrite("O:S-1-5-21-1-2-3-1001D:(A;;FA;;;S-1-5-21-1-2-3-1001)", {}));
}

#ifdef _WIN32

// The folder given rights that let everyone change it, as Windows would keep them; Wine keeps them as
// the Unix mode of the folder (write for others), which it reads back as Everyone's write.
bool LetEveryoneChange(const std::string& folder)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;WD)", SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return false;
    PACL access = nullptr;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    GetSecurityDescriptorDacl(descriptor, &present, &access, &defaulted);
    std::wstring path(folder.begin(), folder.end());
    const bool set = SetNamedSecurityInfoW(&path[0], SE_FILE_OBJECT,
                                           DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                           nullptr, access, nullptr) == ERROR_SUCCESS;
    LocalFree(descriptor);
    return set;
}

std::string RunningAccount()
{
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    BYTE user[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)] = {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, user, sizeof(user), &size);
    CloseHandle(token);
    LPSTR sid = nullptr;
    ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &sid);
    const std::string text = sid ? sid : "";
    LocalFree(sid);
    return text;
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void RemoveTree(const std::string& folder)
{
    std::wstring from(folder.begin(), folder.end());
    from.push_back(L'\0');
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    SHFileOperationW(&operation);
}

// The brand's public folder and a product's folder below it, made where there were none: what Wine keeps
// of their descriptor is read back. Wine keeps no owner but the running account and no entry for Users:
// it writes the access list into the folder's Unix mode and reads back SYSTEM's and the account's full
// control and, for the others, what the mode gives them. Only Windows keeps Administrators as the owner
// and the protected list as given.
TEST(FolderRightsOnThisComputer, MissingPublicFoldersAreMadeForAdministratorsOnly)
{
    const std::string brand = Base::CFileUtils::GetPublicDir() + "RightsBrand" + std::to_string(GetCurrentProcessId());
    const std::string product = brand + "\\{0A1B2C3D-PRODUCT}";
    ASSERT_FALSE(IsFolder(brand));
    ASSERT_TRUE(Base::MakeAdminOnlyPublicFolder(product));
    for (const std::string& folder : {brand, product}) {
        ASSERT_TRUE(IsFolder(folder)) << folder;
        const std::string rights = Base::RightsOf(folder);
        std::cout << folder << ": " << rights << std::endl;
        std::string why;
        EXPECT_TRUE(Base::OnlyAdministratorsWrite(rights, {RunningAccount()}, &why)) << rights << ": " << why;
    }
    // Made again, nothing changes.
    EXPECT_TRUE(Base::MakeAdminOnlyPublicFolder(product));
    // The public users' folder itself, or a folder elsewhere, is never given these rights by this road.
    EXPECT_FALSE(Base::MakeAdminOnlyPublicFolder(Base::CFileUtils::GetPublicDir()));
    RemoveTree(brand);
}

// An existing folder whose rights let others change it gets the administrators' rights in place of its
// own, and keeps its files; a link or a file in the folder's place is refused and left as it is.
TEST(FolderRightsOnThisComputer, FoldersFoundAreMadeSafeOrRefused)
{
    TestFolder work;
    const std::string open = work.path() + "\\open";
    ASSERT_TRUE(CreateDirectoryA(open.c_str(), nullptr));
    const std::string file = open + "\\kept.txt";
    HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    ASSERT_TRUE(LetEveryoneChange(open));
    const std::string before = Base::RightsOf(open);
    std::cout << "before: " << before << std::endl;
    ASSERT_FALSE(Base::OnlyAdministratorsWrite(before, {RunningAccount()})) << before;

    EXPECT_TRUE(Base::MakeAdminOnlyFolder(open));
    const std::string after = Base::RightsOf(open);
    std::cout << "after: " << after << std::endl;
    std::string why;
    EXPECT_TRUE(Base::OnlyAdministratorsWrite(after, {RunningAccount()}, &why)) << after << ": " << why;
    EXPECT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);

    // A file where the folder should be.
    const std::string notFolder = work.path() + "\\file";
    handle = CreateFileA(notFolder.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(handle);
    EXPECT_FALSE(Base::MakeAdminOnlyFolder(notFolder));
}

#endif

} // namespace
