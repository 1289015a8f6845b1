#pragma once
// Files, folders, the installer's own resources, well-known folders, and child programs.
// Paths are narrow strings in the ANSI code page unless a parameter is a CString (UTF-16).
#include <string>
#include <utility>
#include <vector>

#include "../winui/CString.h"
#include "SevenZip.h"

namespace Base {

enum EnvVarIndex {
    kEnvWinDir = 0,
    kEnvSystemRoot,
    kEnvSystemDrive,
    kEnvHomeDrive,
    kEnvUserProfile,
    kEnvHomePath,
    kEnvTmp,
    kEnvTemp,
    kEnvAppData,
    kEnvProgramFiles,
    kEnvCommonProgramFiles,
    kEnvUserName,
    kEnvAllUsersProfile,
    kEnvOs,
    kEnvComputerName,
    kEnvNumberOfProcessors,
    kEnvProcessorArchitecture,
    kEnvProcessorLevel,
    kEnvProcessorRevision,
    kEnvUserDomain,
    kEnvComSpec,
    kEnvPathExt,
    kEnvPath,
};

// Whole-string match of a path the user typed: drive letter c-z, optional ":\", then letters,
// digits, slashes, backslashes, dots, parentheses, blanks, underscores and hyphens; and every folder
// name in it one Windows keeps as written: no "." or "..", no trailing dot or blank, no device name
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension).
bool IsValidInstallPath(const std::string& path);
// The same rule for a path read as UTF-16 (a registry value): a character outside ASCII breaks it before
// any conversion to a code page could turn it into one the rule allows ("\uff30" into "P") or into "?".
bool IsValidInstallPath(const std::wstring& path);

// Whether a folder must never be deleted as a whole: an empty or relative path ("Data", "..\\..",
// "\\Data", "C:Data"), a drive or share root, a path with "." or ".." components, or a folder that
// is one of the running folders given or holds one of them (the program's own folder and the current
// folder: deleting such a folder takes the program, and whatever lies around it, with it).
bool IsFolderUnsafeToDelete(const std::wstring& folder, const std::vector<std::wstring>& runningFolders);

class CFileUtils {
public:
    // --- resources of the installer's own executable -----------------------------------------
    // Writes resource <type> <id> to the target path; true when the whole resource is there. The
    // content goes to a temporary file of the caller's own beside the target and replaces the target
    // only when complete: when the resource is missing or cannot be written, an existing file of
    // that name stays as it was (the caller sees false and must not take it for the resource).
    static bool liberateFileToTargetDir(const std::string& target, int id, const std::string& type);
    static bool liberateFileToTempDir(const std::string& fileName, int id, const std::string& type);

    // --- folders and files ---------------------------------------------------------------------
    static std::string GetTempDir();
    static std::string GetUnzipInfoDir();
    static void delTempDir();
    // Deletes a folder (or a file) with everything below it; false when it failed or was refused
    // (IsFolderUnsafeToDelete with the running folders). An empty path is nothing to delete: true.
    static bool delFolder(CString path, bool toRecycleBin);
    // The running program's own folder and the current folder.
    static std::vector<std::wstring> RunningFolders();
    // Whether delFolder may take the folder; a refusal is logged.
    static bool MayDeleteFolder(const std::wstring& folder);
    static bool isFolderEmpty(CString folder);
    // Tells Windows to delete what is left of the folder (every file and folder below it, deepest first,
    // then the folder) when it next starts: what a running program still holds. The entries told;
    // notTold, when given, gets the entries Windows could not be told of (1 for a folder that may not be
    // deleted at all).
    static int DeleteAtRestart(const std::string& folder, int* notTold = nullptr);
    static void CreateMultiDir(const std::string& path);
    static bool IsFileExist(const std::string& path);
    static std::vector<std::string> GetFilesInDir(const std::string& folder);
    static void ReadTextFile(std::vector<std::string>& lines, const std::string& path);
    static bool CreateFileBySelf(const std::string& path);
    static void delClientResidue();

    // --- well-known folders and system facts --------------------------------------------------
    static std::string GetPublicDir();
    static std::string GetCalderinDataDir();
    static std::pair<std::string, std::string> GetUserDataFolderNames();
    static std::string GetUserDataFolderName();
    static std::string GetUserDataDir();
    static CString GetEnvVariable(EnvVarIndex index);
    static std::string GetEnvVariableA(EnvVarIndex index);
    static bool IsValidPath(const std::string& path) { return IsValidInstallPath(path); }
    static bool isX64();
    static std::string GetProductGUID(int productType);      // in setup_config: the package configuration
    static std::string GetProductPublicDir(int productType); // in setup_config: brand + GUID, created when missing

    // --- child programs (hidden "cmd /c ...", waited for) -------------------------------------
    // True when the child ran to its end with exit code 0; false when a value was refused (nothing
    // runs), the interpreter could not start, the time-out ended it, or it ended with another code.
    static bool WaitForCmdLine(const std::string& command, unsigned long timeoutMs);
    static bool WaitForBatch(const std::string& folder, const std::string& batch, unsigned long timeoutMs);
    static bool WaitForBatchWithParam(const std::string& folder, const std::string& batch,
                                      const std::string& parameter);
    static bool CmdMoveDir(const std::string& source, const std::string& target);
    // Waited for (bounded) and checked: true when the file is in the target folder.
    static bool CopyFileToDir(const std::string& source, const std::string& targetDir);
    static bool RunCheckInfoBat();

    // --- 7z archives (the 7-Zip console program of the resources) ----------------------------
    // Writes the 7-Zip program into the temporary folder once per run; a failed write is tried
    // again on the next call. True when the program has been written.
    static bool liberate7zaExe();
    // False when the archive is missing, the unpack failed or did not end within the time-out (7-Zip
    // is then ended); the failure is also in its log.
    static bool unrarFile(const std::string& outputDir, const std::string& archive,
                          unsigned long timeoutMs = kUnpackTimeoutMs);
};

// What the path helpers need to know of the configured product; the package configuration sets it
// once it has loaded (brand name, product type and the product's short name, empty when the
// catalogue has none for the type).
void SetProductIdentity(const std::string& brandName, int productType, const std::string& productName);
// The product types the path helpers tell apart (config/Codes.h: kProductFull and kProductClient).
constexpr int kIdentityFullPlatform = 0;
constexpr int kIdentityDesktopClient = 1;

} // namespace Base
