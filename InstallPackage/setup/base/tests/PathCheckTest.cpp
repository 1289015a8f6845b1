#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileUtils.h"

// Which folders a whole-folder deletion must refuse, whatever asked for them.
TEST(FolderDeletion, RefusesWhatIsNotPlainlyASubfolder)
{
    const std::vector<std::wstring> running = {L"Z:\\work\\tree\\build\\win64\\InstallPackage\\setup\\tests",
                                               L"C:\\Users\\Public\\Brand\\{GUID}"};
    const struct {
        const wchar_t* folder;
        bool refused;
    } cases[] = {
        // Not a whole path: resolved against the current folder or the current drive.
        {L"", true},
        {L"Data", true},
        {L"..", true},
        {L"..\\..", true},
        {L".\\", true},
        {L"\\work\\tree", true},
        {L"C:Data", true},
        {L"C:", true},
        // Roots.
        {L"C:\\", true},
        {L"c:/", true},
        {L"\\\\server\\share", true},
        {L"\\\\server\\share\\", true},
        // Components that climb are resolved first: to a root, above it, to a running folder, or
        // to an ordinary folder; components that Windows rewrites.
        {L"C:\\Brand\\..", true},
        {L"C:\\Brand\\..\\..\\Data", true},
        {L"Z:\\work\\tree\\build\\..\\..\\tree", true},
        {L"C:\\Brand\\Servers\\..\\Data", false},
        {L"C:\\Brand\\.\\Data", false},
        {L"C:\\Brand.", true},
        {L"C:\\Brand ", true},
        {L"C:\\Brand\\file.txt:stream", true},
        // The running folders and every folder above them, in any spelling.
        {L"Z:\\work\\tree", true},
        {L"z:/WORK/Tree/", true},
        {L"Z:\\work\\tree\\build\\win64", true},
        {L"Z:\\work\\tree\\build\\win64\\InstallPackage\\setup\\tests", true},
        {L"C:\\Users\\Public\\Brand\\{GUID}", true},
        {L"C:\\Users\\Public", true},
        // Beside or below them: ordinary folders.
        {L"Z:\\work\\tree\\build\\win64\\InstallPackage\\setup\\tests\\scratch", false},
        {L"Z:\\work\\tree2", false},
        {L"Z:\\work\\other", false},
        {L"C:\\Users\\Public\\Brand\\{GUID}2", false},
        {L"C:\\Program Files (x86)\\Brand", false},
        {L"c:/Program Files (x86)/Brand/", false},
        {L"\\\\server\\share\\Brand", false},
        {L"D:\\Data", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Base::IsFolderUnsafeToDelete(c.folder, running), c.refused) << std::string(
            c.folder, c.folder + std::char_traits<wchar_t>::length(c.folder));
    // Without running folders only the shape of the path counts; empty entries are no folder.
    EXPECT_FALSE(Base::IsFolderUnsafeToDelete(L"Z:\\work\\tree", {}));
    EXPECT_FALSE(Base::IsFolderUnsafeToDelete(L"Z:\\work\\tree", {L""}));
    EXPECT_TRUE(Base::IsFolderUnsafeToDelete(L"..\\..", {}));
}

// A folder the user types or a command line gives: every folder name in it must be one Windows keeps
// as it is written, or the installation would land somewhere else than the folder named (or nowhere).
TEST(InstallPathRule, RefusesFolderNamesWindowsDoesNotKeepAsWritten)
{
    const struct {
        const char* path;
        bool valid;
    } cases[] = {
        {"C:\\Brand\\Client", true},
        {"D:\\Program Files (x86)\\Brand", true},
        {"C:\\Brand\\", true},
        {"C:\\Brand\\v1.2\\Client", true},
        {"C:\\.hidden\\Client", true},
        // Names that are close to a device's but are none.
        {"C:\\Brand\\CONSOLE", true},
        {"C:\\Brand\\nulls.txt", true},
        {"C:\\Brand\\COM10", true},
        {"C:\\Brand\\LPT0", true},
        {"C:\\Brand\\xCON", true},
        // Another folder than the one written.
        {"C:\\Brand\\..\\Windows", false},
        {"C:\\Brand\\..", false},
        {"C:\\..\\Brand", false},
        {"C:\\Brand\\.\\Client", false},
        {"C:\\.", false},
        {"C:\\Brand/../Windows", false},
        // Windows drops a trailing dot or blank.
        {"C:\\Brand.", false},
        {"C:\\Brand \\Client", false},
        {"C:\\Brand\\Client ", false},
        {"C:\\Brand...\\Client", false},
        // Devices, in any case, with or without an extension, at any depth.
        {"C:\\Brand\\CON", false},
        {"C:\\con\\Brand", false},
        {"C:\\Brand\\Prn", false},
        {"C:\\Brand\\aux.txt", false},
        {"C:\\Brand\\NUL.tar.gz", false},
        {"C:\\Brand\\nul .txt", false},
        {"C:\\Brand\\COM1", false},
        {"C:\\Brand\\com9.log", false},
        {"C:\\Brand\\LPT1", false},
        {"C:\\Brand\\lpt9\\Client", false},
        // Characters Windows reserves in a name.
        {"C:\\Brand<x", false},
        {"C:\\Brand>x", false},
        {"C:\\Brand\\a:b", false},
        {"C:\\Brand\"", false},
        {"C:\\Brand|x", false},
        {"C:\\Brand?", false},
        {"C:\\Brand*", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Base::IsValidInstallPath(c.path), c.valid) << c.path;
}

// A path read as UTF-16 is judged as it is: outside ASCII nothing passes, whatever a code page would
// make of it (a best-fit "P" for a full-width one, "?" for a Chinese name).
TEST(InstallPathRule, WidePathIsJudgedBeforeAnyCodePage)
{
    const struct {
        const wchar_t* path;
        bool valid;
    } cases[] = {
        {L"C:\\Brand\\Client", true},
        {L"D:\\Program Files (x86)\\Brand", true},
        {L"C:\\Brand\\..\\Windows", false},
        {L"C:\\Brand\\CON", false},
        {L"C:\\Users\\\u5f20\u4e09\\AppData\\Roaming\\Brand", false},
        {L"C:\\\uff30rogram Files\\Brand", false},
        {L"C:\\Caf\u00e9\\Brand", false},
        {L"C:\\Brand\u0100", false},
        {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Base::IsValidInstallPath(std::wstring(c.path)), c.valid) << c.path;
}
