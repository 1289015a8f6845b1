#pragma once
// Who may change what an elevated run reads back from the public users' folder: the rights the brand's
// public folder and each product's folder below it are given, and the judgement of the rights found on
// such a folder or on a record in it. Both in the system's descriptor text (SDDL: owner "O:", access
// list "D:"); free of any system call, the Windows side converts.
#include <string>
#include <vector>

namespace Base {

// SYSTEM and Administrators full control, Users read and execute, every entry passed on to the
// folders and files below; owned by Administrators; nothing inherited from the folder above (the
// public users' folder lets every interactive user create files).
std::string AdminOnlyFolderSddl();

// Whether only administrators may change the object the descriptor describes: it is owned by SYSTEM,
// Administrators, the system's installer account or one of the trusted accounts given (the elevated
// account that runs), and no entry allows anyone else a right that writes, appends, creates below,
// deletes, changes attributes or rights or takes the ownership, for the object itself or for what is
// made below it. A descriptor without an access list, an entry that cannot be read, or rights given
// by a name this reader does not know count against it. why, when given, is told the first reason.
bool OnlyAdministratorsWrite(const std::string& sddl, const std::vector<std::string>& trustedAccounts,
                             std::string* why = nullptr);

#ifdef _WIN32
// The owner and access list of a file or folder as descriptor text; "" when they cannot be read.
std::string RightsOf(const std::string& path);

// Makes the folder one that only administrators change, before anything in it is read or run: a
// missing folder is created with AdminOnlyFolderSddl (its parent must exist); an existing one whose
// rights let anyone else change it gets those rights in place of its own, which the folders and files
// below it that inherit take over. A link or junction, a file, and a folder whose rights cannot be
// made safe are refused. Logged; false when the folder must not be used.
bool MakeAdminOnlyFolder(const std::string& folder);

// The same for a folder below the public users' folder and for each folder between (the brand's
// public folder, then the product's below it), from the top down. Any other folder, the public users'
// folder itself among them, is refused and keeps its rights.
bool MakeAdminOnlyPublicFolder(const std::string& folder);

// Whether only administrators may change the file or folder at the path (its rights as read now); logged
// with the reason when not, or when they cannot be read.
bool OnlyAdministratorsChange(const std::string& path);

// Whether only administrators may have changed the open file (a record about to be read); logged with
// the reason when not. The handle needs the right to read the file's rights.
bool OnlyAdministratorsWriteFile(void* file, const std::string& path);
#endif

} // namespace Base
