// The product's uninstaller: written by the installation into the product's public folder, named by the
// uninstall entry and the "Uninstall" shortcut, and started as Windows' list of programs starts it. It
// hands over to a copy of itself in the temporary folder, which asks the removal's questions and runs
// the removal of the package's command line "d".
#include "E2eSupport.h"

#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "ExitCodes.h"
#include "base/ServerManager.h"
#include "config/MenuAndDesk.h"

using namespace e2e;

namespace {

std::wstring LinkTarget(const std::wstring& path)
{
    std::wstring target;
    CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
                wchar_t buffer[MAX_PATH] = {};
                link->GetPath(buffer, MAX_PATH, nullptr, 0);
                target = buffer;
            }
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return target;
}

// The start-menu shortcuts of a folder whose target is the file.
std::vector<std::wstring> ShortcutsTo(const std::wstring& folder, const std::wstring& file)
{
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW data{};
    HANDLE search = FindFirstFileW((folder + L"\\*.lnk").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        if (_wcsicmp(LinkTarget(folder + L"\\" + data.cFileName).c_str(), file.c_str()) == 0)
            found.push_back(data.cFileName);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return found;
}

// A resource of the package under test, as bytes.
std::string PackageResource(const std::wstring& package, int id, const wchar_t* type)
{
    HMODULE module = LoadLibraryExW(package.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return std::string();
    std::string bytes;
    if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type)) {
        if (HGLOBAL loaded = LoadResource(module, found))
            bytes.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
    }
    FreeLibrary(module);
    return bytes;
}

// The processes whose program is that file.
std::vector<DWORD> ProcessesOf(const std::wstring& program)
{
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process)
            continue;
        wchar_t image[MAX_PATH * 2] = {};
        DWORD size = MAX_PATH * 2;
        if (QueryFullProcessImageNameW(process, 0, image, &size) && _wcsicmp(image, program.c_str()) == 0)
            found.push_back(entry.th32ProcessID);
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return found;
}

std::string MultiStringValue(HKEY hive, const char* key, const char* name)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExA(hive, key, 0, KEY_READ | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS)
        return std::string();
    DWORD size = 0;
    std::string text;
    if (RegQueryValueExA(opened, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0) {
        text.resize(size);
        RegQueryValueExA(opened, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&text[0]), &size);
        for (char& c : text)
            if (c == '\0')
                c = '\n';
    }
    RegCloseKey(opened);
    return text;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// What the copy showed and how the test answered.
struct CopyBoxes {
    std::vector<std::wstring> questions;
    std::vector<std::wstring> messages;
    std::wstring waitLine;
};

// Answers the copy's boxes until it ends: the removal's confirmation with OK (or Cancel), the keep-data
// question with No (nothing is to stay), every message closed. Returns its exit code, -1 when it did
// not end.
long long DriveCopy(DWORD pid, bool confirm, CopyBoxes& seen, const std::string& testCase)
{
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return -1;
    UiDriver::WindowQuery query;
    query.processId = pid;
    query.className = L"#32770";
    // A box that waits for an answer; the wait box (a one-button box without its button) only shows.
    auto answerable = [&]() -> HWND {
        for (HWND box : UiDriver::FindWindows(query)) {
            if (UiDriver::Control(box, kBoxWaitLine) && !UiDriver::IsVisible(box, IDCANCEL)) {
                seen.waitLine = UiDriver::Text(box, kBoxWaitLine);
                continue;
            }
            return box;
        }
        return nullptr;
    };
    const ULONGLONG end = GetTickCount64() + kInstallTimeoutMs;
    for (;;) {
        HWND box = nullptr;
        const ULONGLONG now = GetTickCount64();
        if (now >= end ||
            !UiDriver::WaitUntil([&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0 || (box = answerable()) != nullptr; },
                                 static_cast<DWORD>(end - now)) ||
            !box)
            break;
        UiDriver::Settle(box);
        const std::wstring message = BoxMessage(box);
        if (UiDriver::Control(box, kBoxWaitLine)) {
            Shoot(box, testCase + "_message_" + std::to_string(seen.messages.size()));
            seen.messages.push_back(message);
            UiDriver::Click(box, IDCANCEL);
        } else {
            Shoot(box, testCase + "_question_" + std::to_string(seen.questions.size()));
            seen.questions.push_back(message);
            const bool keepData = message.find(L"Keep the database files?") != std::wstring::npos;
            UiDriver::Click(box, keepData || !confirm ? IDCANCEL : IDOK);
        }
        UiDriver::WaitForClose(box, kPageTimeoutMs);
    }
    DWORD code = 0;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return ended ? static_cast<long long>(code) : -1;
}

class UninstallerE2e : public FullE2e {
protected:
    // Runs the uninstall entry of the product as Windows' list of programs does and drives the copy it
    // hands over to; returns the copy's exit code (-1: it did not end, or no copy ran).
    long long RunFromListOfPrograms(const std::string& guid, const std::string& uninstaller, bool confirm,
                                    CopyBoxes& seen)
    {
        return RunAndDriveCopy(L"uninstaller.exe --remove " + Base::StringToWString(guid), guid, uninstaller, confirm,
                               seen);
    }

    // Starts the command line, which starts the uninstaller, and drives the copy it hands over to. The
    // started program's own exit code goes to *started when asked.
    long long RunAndDriveCopy(const std::wstring& commandLine, const std::string& guid, const std::string& uninstaller,
                              bool confirm, CopyBoxes& seen, long long* started = nullptr)
    {
        m_logStart = ReadFile(m_logFile).size();
        const std::wstring copy = Base::StringToWString(m_temp + "\\uninstall-" + guid + ".exe");
        SetupProcess list(SetupProcess::OtherProgram{commandLine}, m_temp);
        EXPECT_TRUE(list.Started());
        std::vector<DWORD> copies;
        if (!UiDriver::WaitUntil([&] { return !(copies = ProcessesOf(copy)).empty(); }, kPageTimeoutMs)) {
            ADD_FAILURE() << "no copy runs from the temporary folder\n" << RunLog();
            return -1;
        }
        EXPECT_EQ(copies.size(), 1u);
        // The started uninstaller ends at once: nothing holds the public folder's file while the copy removes.
        EXPECT_TRUE(UiDriver::WaitUntil([&] { return ProcessesOf(Base::StringToWString(uninstaller)).empty(); },
                                        kPageTimeoutMs))
            << "the uninstaller in the public folder still runs";
        const long long code = DriveCopy(copies[0], confirm, seen, m_case + (confirm ? "_remove" : "_decline"));
        EXPECT_NE(Lower(MultiStringValue(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager",
                                         "PendingFileRenameOperations"))
                      .find(Lower(Base::WStringToString(copy))),
                  std::string::npos)
            << "the copy is deleted at the next restart";
        const long long listCode = list.WaitExit(kPageTimeoutMs);
        EXPECT_GE(listCode, 0) << "the started program did not end";
        if (started)
            *started = listCode;
        return code;
    }
};

TEST_F(UninstallerE2e, UninstallEntryRunsTheUninstallerFromATemporaryCopy)
{
    {
        SetupProcess setup(L"s", m_temp);
        ASSERT_TRUE(setup.Started());
        ASSERT_EQ(setup.WaitExit(kInstallTimeoutMs), 0) << RunLog();
    }
    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    const std::string guid = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
    const std::string publicFolder = Base::CFileUtils::GetPublicDir() + config->GetBrandName() + "\\" + guid;
    const std::string uninstaller = publicFolder + "\\uninstall.exe";

    // The installation wrote the package's EXE 176 there, and the entry and the shortcut name it.
    const std::string written = ReadFile(uninstaller);
    ASSERT_FALSE(written.empty()) << uninstaller;
    EXPECT_TRUE(written == PackageResource(g_setup, 176, L"EXE")) << "uninstall.exe is not the package's EXE 176";
    WIN32_FILE_ATTRIBUTE_DATA package{};
    ASSERT_TRUE(GetFileAttributesExW(g_setup.c_str(), GetFileExInfoStandard, &package));
    EXPECT_LT(written.size(), package.nFileSizeLow / 2) << "the uninstaller carries no payload";
    SetUp::CRegeditInfo registry;
    EXPECT_EQ(registry.ReadUninstallValue("UninstallString", SetUp::kProductFull, HKEY_LOCAL_MACHINE),
              "\"" + uninstaller + "\"");
    EXPECT_EQ(registry.ReadUninstallValue("DisplayIcon", SetUp::kProductFull, HKEY_LOCAL_MACHINE),
              "\"" + uninstaller + "\"");
    EXPECT_EQ(ExtractIconExW(Base::StringToWString(uninstaller).c_str(), -1, nullptr, nullptr, 0), 1u)
        << "the DisplayIcon shows the uninstaller's own icon";
    const std::wstring menu = SetUp::CMenuAndDesk(m_installRoot).GetShortcutFolder(false);
    const std::vector<std::wstring> shortcuts = ShortcutsTo(menu, Base::StringToWString(uninstaller));
    ASSERT_EQ(shortcuts.size(), 1u) << Base::WStringToString(menu);
    EXPECT_EQ(shortcuts[0].rfind(L"Uninstall ", 0), 0u) << Base::WStringToString(shortcuts[0]);

    // Windows' list of programs runs the entry's UninstallString; the first time the removal is declined.
    CopyBoxes declined;
    ASSERT_EQ(RunFromListOfPrograms(guid, uninstaller, false, declined), SetUp::kExitRemovalDeclined) << RunLog();
    EXPECT_EQ(declined.questions.size(), 1u) << "no keep-data question after Cancel";
    EXPECT_TRUE(declined.waitLine.empty()) << "nothing runs";
    EXPECT_TRUE(declined.messages.empty());
    EXPECT_NE(RunLog().find("the removal was declined"), std::string::npos);
    EXPECT_NE(OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(guid), std::string::npos);
    EXPECT_TRUE(Exists(uninstaller));

    CopyBoxes seen;
    const long long code = RunFromListOfPrograms(guid, uninstaller, true, seen);
    const std::string log = RunLog();
    ASSERT_GE(seen.questions.size(), 2u) << log;
    EXPECT_NE(seen.questions[0].find(L"remove the program completely"), std::wstring::npos);
    EXPECT_NE(seen.questions[1].find(L"Keep the database files?"), std::wstring::npos);
    EXPECT_NE(seen.questions[1].find(L"Database path:"), std::wstring::npos);
    EXPECT_NE(log.find("keep the database's files: no"), std::string::npos) << log;
    const std::wstring waitLine = L"Uninstalling " + Base::StringToWString(config->GetBrandName());
    // A removal that ends at once may close its wait box before the test sees it.
    if (!seen.waitLine.empty()) {
        EXPECT_EQ(seen.waitLine.rfind(waitLine, 0), 0u) << Base::WStringToString(seen.waitLine);
    }
    EXPECT_NE(log.find("the removal runs as the command line \"d\" does"), std::string::npos) << log;
    ASSERT_FALSE(seen.messages.empty()) << "the outcome is told";

    // The removal: the product is gone, nothing is left.
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(seen.messages.back().find(L"Uninstallation completed"), std::wstring::npos)
        << Base::WStringToString(seen.messages.back());
    EXPECT_EQ(OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(guid), std::string::npos);
    for (const std::string& service : PlatformServerServices())
        EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service;
    EXPECT_FALSE(Exists(publicFolder)) << publicFolder;
    std::vector<std::string> left;
    ListFiles(m_installRoot, "", left);
    EXPECT_TRUE(left.empty()) << left.size() << " files left below " << m_installRoot << ", first " << left.front();
    EXPECT_TRUE(ShortcutsTo(menu, Base::StringToWString(uninstaller)).empty());
    Note(m_case + ": handed over to the copy, which removed the product: nothing left");
}

// The platform's uninstaller while the storage-access product is registered inside its root: after the
// removal's confirmation it shows the message that the storage-access product must be removed first, asks
// nothing more and ends with 1638, nothing removed.
TEST_F(UninstallerE2e, PlatformUninstallerBesideTheStorageAccessProductShowsItMustGoFirst)
{
    {
        SetupProcess setup(L"s", m_temp);
        ASSERT_TRUE(setup.Started());
        ASSERT_EQ(setup.WaitExit(kInstallTimeoutMs), 0) << RunLog();
    }
    SetUp::CRegeditInfo registry;
    const std::string sacKey = kWowUninstall + registry.GetProductGUID(SetUp::kProductSac);
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, sacKey, KEY_WOW64_64KEY, "InstallLocation", m_installRoot));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, sacKey, KEY_WOW64_64KEY, "DisplayVersion", "2.4.1"));
    const std::string guid = registry.GetProductGUID(SetUp::kProductFull);
    const std::string uninstaller = Base::CFileUtils::GetPublicDir() +
                                    SetUp::CConfigXmlHandler::GetInstance()->GetBrandName() + "\\" + guid +
                                    "\\uninstall.exe";
    ASSERT_TRUE(Exists(uninstaller)) << uninstaller;

    CopyBoxes seen;
    const long long code = RunFromListOfPrograms(guid, uninstaller, true, seen);
    DeleteRegTree(HKEY_LOCAL_MACHINE, sacKey, KEY_WOW64_64KEY);
    const std::string log = RunLog();
    EXPECT_EQ(code, SetUp::kExitProductConflict) << log;
    ASSERT_EQ(seen.questions.size(), 1u) << "only the removal's confirmation, no keep-data question\n" << log;
    ASSERT_EQ(seen.messages.size(), 1u) << log;
    EXPECT_EQ(seen.messages[0], L"The SAC product is installed. Uninstall it first.");
    EXPECT_TRUE(seen.waitLine.empty()) << "nothing runs";
    EXPECT_EQ(log.find("uninstall component"), std::string::npos) << log;
    EXPECT_NE(OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(guid), std::string::npos);
    for (const std::string& service : PlatformServerServices())
        EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service;
    EXPECT_TRUE(Exists(uninstaller));
    Note(m_case + ": the storage-access product's message shown, exit code " + std::to_string(code) +
         ", nothing removed");
}

// With nothing installed the copy asks nothing and ends with the exit code the package's own command
// line "d" ends with on the same machine; the uninstaller started by the user ends with 0 once it
// has handed over.
TEST_F(UninstallerE2e, WithNothingInstalledTheCopyEndsAsTheCommandLineDDoes)
{
    long long silent = -1;
    {
        SetupProcess setup(L"d", m_temp);
        ASSERT_TRUE(setup.Started());
        silent = setup.WaitExit(kPageTimeoutMs);
    }
    ASSERT_GT(silent, 0) << RunLog();

    const std::string guid = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductFull);
    const std::string uninstaller = m_root + "\\public\\uninstall.exe";
    WriteFile(uninstaller, PackageResource(g_setup, 176, L"EXE"));
    CopyBoxes seen;
    long long started = -1;
    const long long code =
        RunAndDriveCopy(L"\"" + Base::StringToWString(uninstaller) + L"\"", guid, uninstaller, true, seen, &started);
    EXPECT_EQ(started, 0) << "the uninstaller that handed over";
    EXPECT_EQ(code, silent) << RunLog();
    EXPECT_TRUE(seen.questions.empty()) << "nothing installed, nothing to ask";
    ASSERT_EQ(seen.messages.size(), 1u) << RunLog();
    EXPECT_NE(seen.messages[0].find(L"did not finish (code " + std::to_wstring(silent) + L")"), std::wstring::npos)
        << Base::WStringToString(seen.messages[0]);
    Note(m_case + ": the copy ended with " + std::to_string(code) + " as \"d\" did");
}

} // namespace
