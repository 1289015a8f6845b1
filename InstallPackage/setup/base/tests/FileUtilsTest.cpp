#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <fstream>

#include "FileUtils.h"
#include "FolderRights.h"
#include "StringUtils.h"
#include "TestFolder.h"

using Base::CFileUtils;

namespace {
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The Unix path Wine keeps a Windows path at ("" outside Wine).
std::string UnixPath(const std::string& path)
{
    using ToUnix = char*(CDECL*)(const wchar_t*);
    const auto toUnix =
        reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    char* unix = toUnix ? toUnix(Base::StringToWString(path).c_str()) : nullptr;
    if (!unix)
        return "";
    const std::string result = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

// A link to a folder as Wine has one: a Unix symbolic link, which it shows as a folder with the
// reparse-point attribute, the way Windows shows a junction (Wine makes no junction itself). Made by
// the system's ln, which Wine starts as it starts a Windows program.
bool MakeFolderLink(const std::string& link, const std::string& target)
{
    const size_t slash = link.find_last_of('\\');
    const std::string unixTarget = UnixPath(target);
    const std::string unixParent = UnixPath(link.substr(0, slash));
    if (unixTarget.empty() || unixParent.empty())
        return false;
    std::string command = "Z:\\bin\\ln -s " + unixTarget + " " + unixParent + "/" + link.substr(slash + 1);
    STARTUPINFOA startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    // Wine does not wait for a Linux program (docs/wine-notes.md): the link is looked for until it is
    // there, at most 10 s.
    for (int tries = 0; tries < 500; ++tries) {
        const DWORD attributes = GetFileAttributesA(link.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return true;
        Sleep(20);
    }
    return false;
}

// The pending renames Windows does at its next start, each string on a line of its own.
std::string PendingRenames()
{
    wchar_t value[8192] = {};
    DWORD size = sizeof(value) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager",
                     L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return "";
    std::string text;
    for (DWORD i = 0; i < size / sizeof(wchar_t); ++i)
        text.push_back(value[i] ? static_cast<char>(value[i]) : '\n');
    return text;
}
} // namespace

TEST(FileUtils, ValidInstallPaths)
{
    const struct {
        const char* path;
        bool valid;
    } cases[] = {
        {"D:\\Program Files (x86)\\Data", true},
        {"cData", true},
        {"C:\\", false},
        {"A:\\x", false},
        {"C:/x", false},
        {"C:\\a:b", false},
        {"C:\\[x]", false},
        {"C:\\d\xc3\xa9j\xc3\xa0", false},
        {"z:\\a_b-c.d/e", true},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileUtils::IsValidPath(c.path), c.valid) << c.path;
}

TEST(FileUtils, CreateMultiDirWithMixedSeparators)
{
    TestFolder folder;
    CFileUtils::CreateMultiDir(folder.path() + "\\a/b\\c");
    EXPECT_TRUE(CFileUtils::IsFileExist(folder / "a"));
    EXPECT_TRUE(CFileUtils::IsFileExist(folder / "a\\b"));
    EXPECT_TRUE(CFileUtils::IsFileExist(folder / "a\\b\\c"));
    EXPECT_TRUE(CFileUtils::IsFileExist(folder / "a\\b\\c\\")); // a trailing separator still names it
    EXPECT_FALSE(CFileUtils::IsFileExist(folder / "missing"));
    EXPECT_FALSE(CFileUtils::IsFileExist(""));
}

TEST(FileUtils, LongAndUnusualPaths)
{
    TestFolder folder;
    // Deeper than MAX_PATH: created and found, or refused without a crash.
    std::string deep = folder.path();
    while (deep.size() < 400)
        deep += "\\folder with blanks";
    CFileUtils::CreateMultiDir(deep);
    EXPECT_TRUE(CFileUtils::IsFileExist(deep));
    EXPECT_TRUE(CFileUtils::CreateFileBySelf(deep + "\\marker.txt"));
    EXPECT_EQ(CFileUtils::GetFilesInDir(deep).size(), 1u);
}

TEST(FileUtils, ListingAndEmptiness)
{
    TestFolder folder;
    EXPECT_TRUE(CFileUtils::isFolderEmpty(CString(Base::StringToWString(folder.path()))));
    EXPECT_TRUE(CFileUtils::isFolderEmpty(L"C:\\no\\such\\folder"));
    WriteAll(folder / "one.txt", "1");
    CFileUtils::CreateMultiDir(folder / "sub");
    EXPECT_FALSE(CFileUtils::isFolderEmpty(CString(Base::StringToWString(folder.path()))));

    std::vector<std::string> plain = CFileUtils::GetFilesInDir(folder.path());
    std::vector<std::string> slashed = CFileUtils::GetFilesInDir(folder.path() + "\\");
    std::sort(plain.begin(), plain.end());
    std::sort(slashed.begin(), slashed.end());
    EXPECT_EQ(plain, (std::vector<std::string>{folder / "one.txt", folder / "sub"}));
    EXPECT_EQ(plain, slashed);
    EXPECT_TRUE(CFileUtils::GetFilesInDir(folder / "missing").empty());
}

TEST(FileUtils, ReadTextFileAppends)
{
    TestFolder folder;
    WriteAll(folder / "lines.txt", "first\r\n100% %s\r\n\r\nlast");
    std::vector<std::string> lines;
    CFileUtils::ReadTextFile(lines, folder / "lines.txt");
    CFileUtils::ReadTextFile(lines, folder / "lines.txt");
    const std::vector<std::string> once = {"first", "100% %s", "", "last"};
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), once);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()), once);
    CFileUtils::ReadTextFile(lines, folder / "missing.txt");
    EXPECT_EQ(lines.size(), 8u);
}

TEST(FileUtils, CreateFileBySelfNeverTruncates)
{
    TestFolder folder;
    WriteAll(folder / "kept.txt", "content");
    EXPECT_TRUE(CFileUtils::CreateFileBySelf(folder / "kept.txt"));
    EXPECT_EQ(ReadAll(folder / "kept.txt"), "content");
    EXPECT_TRUE(CFileUtils::CreateFileBySelf(folder / "new.txt"));
    EXPECT_TRUE(CFileUtils::IsFileExist(folder / "new.txt"));
    EXPECT_FALSE(CFileUtils::CreateFileBySelf(folder / "no\\such\\dir\\x.txt"));
}

// Everything here lies in a throw-away folder: the current folder is moved into it for the test.
TEST(FileUtils, DeleteFolderRefusesRelativePathsRootsAndFoldersAroundTheRunningProgram)
{
    TestFolder folder;
    CFileUtils::CreateMultiDir(folder / "root\\work\\deeper");
    WriteAll(folder / "root\\kept.txt", "kept");
    WriteAll(folder / "root\\work\\deeper\\kept.txt", "kept");
    wchar_t previous[MAX_PATH + 1] = {};
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(Base::StringToWString(folder / "root\\work\\deeper").c_str()));

    // The running program's folder and the current folder are the ones protected.
    const std::vector<std::wstring> running = CFileUtils::RunningFolders();
    wchar_t program[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    const std::wstring programPath = program;
    ASSERT_EQ(running.size(), 2u);
    EXPECT_EQ(running[0], programPath.substr(0, programPath.find_last_of(L'\\')));
    EXPECT_EQ(Base::WStringToString(running[1]), folder / "root\\work\\deeper");

    const std::string refused[] = {
        "..\\..",                                 // the tree's root, relative to the current folder
        "..",                                      // its parent
        "deeper",                                  // relative
        folder / "root",                           // holds the current folder
        folder / "root\\work\\deeper",             // is the current folder
        folder / "root\\work\\deeper\\..\\..\\work\\deeper", // the current folder, reached by climbing
    };
    for (const std::string& path : refused)
        EXPECT_FALSE(CFileUtils::delFolder(CString(Base::StringToWString(path)), false)) << path;
    EXPECT_FALSE(CFileUtils::delFolder(CString(Base::StringToWString(folder / "root")), true)) << "recycle bin";
    EXPECT_EQ(ReadAll(folder / "root\\kept.txt"), "kept");
    EXPECT_EQ(ReadAll(folder / "root\\work\\deeper\\kept.txt"), "kept");

    // Once the current folder is elsewhere, the same folder goes.
    ASSERT_TRUE(SetCurrentDirectoryW(previous));
    EXPECT_TRUE(CFileUtils::delFolder(CString(Base::StringToWString(folder / "root")), false));
    EXPECT_FALSE(CFileUtils::IsFileExist(folder / "root"));
}

TEST(FileUtils, DeleteFolders)
{
    TestFolder folder;
    EXPECT_TRUE(CFileUtils::delFolder(CString(), false));
    EXPECT_FALSE(CFileUtils::delFolder(CString(Base::StringToWString(folder / "missing")), false));
    CFileUtils::CreateMultiDir(folder / "tree\\inner");
    WriteAll(folder / "tree\\inner\\f.txt", "x");
    EXPECT_TRUE(CFileUtils::delFolder(CString(Base::StringToWString(folder / "tree")), false));
    EXPECT_FALSE(CFileUtils::IsFileExist(folder / "tree"));
    CFileUtils::CreateMultiDir(folder / "bin\\inner");
    EXPECT_TRUE(CFileUtils::delFolder(CString(Base::StringToWString(folder / "bin\\")), true));
    EXPECT_FALSE(CFileUtils::IsFileExist(folder / "bin"));
}

// A link or junction goes as itself: the deletion at the next restart never lists what lies behind it,
// whether it is the folder given or lies below it; and a link is never taken for a public folder to make
// safe. The folder it points at keeps its files and its rights.
TEST(FileUtils, LinksAreNeverFollowed)
{
    TestFolder folder;
    const std::string target = folder / "elsewhere";
    CFileUtils::CreateMultiDir(target);
    WriteAll(target + "\\precious.txt", "kept");
    ASSERT_TRUE(MakeFolderLink(folder / "top", target));
    CFileUtils::CreateMultiDir(folder / "tree");
    WriteAll(folder / "tree\\own.txt", "ours");
    ASSERT_TRUE(MakeFolderLink(folder / "tree\\inner", target));

    int notTold = -1;
    EXPECT_EQ(CFileUtils::DeleteAtRestart(folder / "top", &notTold), 1);
    EXPECT_EQ(notTold, 0);
    EXPECT_EQ(CFileUtils::DeleteAtRestart(folder / "tree", &notTold), 3); // own.txt, the link, the folder
    const std::string pending = PendingRenames();
    EXPECT_EQ(pending.find("precious.txt"), std::string::npos) << pending;
    EXPECT_NE(pending.find("\\top\n"), std::string::npos) << pending;
    EXPECT_NE(pending.find("\\tree\\inner\n"), std::string::npos) << pending;
    EXPECT_NE(pending.find("\\tree\\own.txt\n"), std::string::npos) << pending;

    const std::string rightsBefore = Base::RightsOf(target);
    EXPECT_FALSE(Base::MakeAdminOnlyFolder(folder / "top"));
    EXPECT_EQ(Base::RightsOf(target), rightsBefore);
    EXPECT_EQ(ReadAll(target + "\\precious.txt"), "kept");

    HKEY sessionManager = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_SET_VALUE,
                      &sessionManager) == ERROR_SUCCESS) {
        RegDeleteValueW(sessionManager, L"PendingFileRenameOperations");
        RegCloseKey(sessionManager);
    }
}

TEST(FileUtils, WritesOwnResource)
{
    TestFolder folder;
    const std::string target = folder / "dir with blanks";
    CFileUtils::CreateMultiDir(target);
    const std::string file = target + "\\payload.bin";
    WriteAll(file, "an older, longer file of the same name that must be replaced entirely");
    EXPECT_TRUE(CFileUtils::liberateFileToTargetDir(file, 77, "ZIP"));
    EXPECT_EQ(ReadAll(file), "sample resource payload\r\nsecond line\r\n");
    EXPECT_FALSE(CFileUtils::IsFileExist(file + ".part"));
}

TEST(FileUtils, FailedResourceWriteKeepsTheExistingFile)
{
    // An installed program of that name (an uninstaller the shortcuts point at) must survive a write
    // that does not complete.
    const std::string kept = "an installed program that must not be lost";
    TestFolder folder;
    const struct {
        const char* what;
        int id;
        const char* type;
        bool written;
    } cases[] = {
        {"resource missing from the program", 78, "ZIP", false},
        {"no resource of that type", 77, "EXE", false},
        {"resource present", 77, "ZIP", true},
    };
    for (const auto& c : cases) {
        const std::string file = folder / "uninstall.exe";
        WriteAll(file, kept);
        EXPECT_EQ(CFileUtils::liberateFileToTargetDir(file, c.id, c.type), c.written) << c.what;
        EXPECT_EQ(ReadAll(file), c.written ? "sample resource payload\r\nsecond line\r\n" : kept) << c.what;
        EXPECT_EQ(CFileUtils::GetFilesInDir(folder.path()).size(), 1u) << c.what << ": no temporary file is left";
    }
    // A leftover of an interrupted earlier run in the way of a fixed temporary name.
    CFileUtils::CreateMultiDir(folder / "uninstall.exe.part");
    WriteAll(folder / "uninstall.exe", kept);
    EXPECT_TRUE(CFileUtils::liberateFileToTargetDir(folder / "uninstall.exe", 77, "ZIP"));
    EXPECT_EQ(ReadAll(folder / "uninstall.exe"), "sample resource payload\r\nsecond line\r\n");
    EXPECT_FALSE(CFileUtils::liberateFileToTargetDir(folder / "no\\such\\dir\\x.bin", 77, "ZIP"));
}

TEST(FileUtils, ConcurrentWritersOfOneResourceFile)
{
    // Several component threads write the same resource to the same file at once: every write
    // completes, and none removes or cuts short the result of another.
    TestFolder folder;
    const std::string file = folder / "killprocess.bat";
    const int kThreads = 4;
    const int kRounds = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round)
                if (!CFileUtils::liberateFileToTargetDir(file, 77, "ZIP"))
                    ++failures;
        });
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(ReadAll(file), "sample resource payload\r\nsecond line\r\n");
    EXPECT_EQ(CFileUtils::GetFilesInDir(folder.path()), std::vector<std::string>{file});
}

TEST(FileUtils, TempAndWellKnownFolders)
{
    const std::string temp = CFileUtils::GetTempDir();
    ASSERT_GE(temp.size(), 22u);
    EXPECT_EQ(temp.substr(temp.size() - 22), "\\InstallationTempFile\\");
    EXPECT_TRUE(CFileUtils::IsFileExist(temp));
    EXPECT_EQ(CFileUtils::GetUnzipInfoDir(), temp + "unzip_info\\");
    EXPECT_TRUE(CFileUtils::IsFileExist(temp + "unzip_info"));
    EXPECT_TRUE(CFileUtils::liberateFileToTempDir("res.bin", 77, "ZIP"));
    EXPECT_TRUE(CFileUtils::IsFileExist(temp + "res.bin"));
    CFileUtils::delTempDir();
    EXPECT_FALSE(CFileUtils::IsFileExist(temp));

    EXPECT_EQ(CFileUtils::GetPublicDir(), "C:\\Users\\Public\\");
    EXPECT_EQ(CFileUtils::GetCalderinDataDir(), "C:\\ProgramData\\brisolde\\Calderin\\");
    EXPECT_TRUE(CFileUtils::isX64());
}

TEST(FileUtils, UserDataFolderNames)
{
    Base::SetProductIdentity("Tavlin", 0, "Site");
    EXPECT_EQ(CFileUtils::GetUserDataFolderNames(),
              std::make_pair(std::string("Tavlin Site"), std::string("Tavlin Client")));
    Base::SetProductIdentity("Tavlin", 2, "ADS");
    EXPECT_EQ(CFileUtils::GetUserDataFolderNames(),
              std::make_pair(std::string("Tavlin ADS"), std::string("Tavlin ADS Client")));
    EXPECT_EQ(CFileUtils::GetUserDataDir(), "C:\\Users\\Public\\Tavlin ADS");
    Base::SetProductIdentity("Tavlin", 10, "");
    EXPECT_EQ(CFileUtils::GetUserDataFolderName(), "Tavlin");
}

TEST(FileUtils, EnvironmentVariables)
{
    SetEnvironmentVariableW(L"COMPUTERNAME", L"HOST-1");
    EXPECT_EQ(CFileUtils::GetEnvVariableA(Base::kEnvComputerName), "HOST-1");
    EXPECT_TRUE(CFileUtils::GetEnvVariable(static_cast<Base::EnvVarIndex>(23)).IsEmpty());
    // A value longer than the first buffer comes back whole.
    const std::wstring longValue(5000, L'p');
    SetEnvironmentVariableW(L"PATHEXT", longValue.c_str());
    EXPECT_EQ(CFileUtils::GetEnvVariable(Base::kEnvPathExt).size(), 5000u);
}
