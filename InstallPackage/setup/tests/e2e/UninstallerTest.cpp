// The product's uninstaller: written by the installation into the product's public folder, named by the
// uninstall entry and the "Uninstall" shortcut, and started as Windows' list of programs starts it and
// as Explorer and the shortcut start it (in its own folder). It hands over to a copy of itself in a new
// folder of the temporary folder, which asks the removal's questions and removes the product through the
// uninstall page and its finish page. The platform and the desktop client are each removed by every road, the
// other packages' products through Windows' list of programs.
#include "E2eSupport.h"

#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <string>
#include <tuple>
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

std::wstring FolderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\'));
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

// The runs of the uninstaller a test makes, on the fixture of its package.
template <class Package>
class UninstallerRuns : public Package {
protected:
    // Runs the uninstall entry of the product as Windows' list of programs does and drives the copy it
    // hands over to; returns the copy's exit code (-1: it did not end, or no copy ran).
    long long RunFromListOfPrograms(const std::string& guid, const std::string& uninstaller, bool confirm,
                                    RemovalSeen& seen, long long* started = nullptr)
    {
        return RunAndDriveCopy({L"uninstaller.exe --remove " + Base::StringToWString(guid), L""}, guid, uninstaller,
                               confirm, seen, started);
    }

    // Starts the program, which starts the uninstaller, and drives the copy it hands over to. The started
    // program's own exit code goes to *started when asked.
    long long RunAndDriveCopy(const SetupProcess::OtherProgram& program, const std::string& guid,
                              const std::string& uninstaller, bool confirm, RemovalSeen& seen,
                              long long* started = nullptr)
    {
        this->m_logStart = ReadFile(this->m_logFile).size();
        m_copy.clear();
        m_copyFolderFiles.clear();
        SetupProcess list(program, this->m_temp);
        EXPECT_TRUE(list.Started());
        std::vector<RunningProgram> copies;
        if (!UiDriver::WaitUntil([&] { return !(copies = UninstallerCopiesIn(this->m_temp, guid)).empty(); }, kPageTimeoutMs)) {
            ADD_FAILURE() << "no copy runs from a folder of its own in the temporary folder\n" << this->RunLog();
            return -1;
        }
        EXPECT_EQ(copies.size(), 1u);
        m_copy = copies[0].image;
        // Its folder is new: nothing lies beside the copy.
        WIN32_FIND_DATAW data{};
        HANDLE search = FindFirstFileW((FolderOf(m_copy) + L"\\*").c_str(), &data);
        for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &data))
            if (wcscmp(data.cFileName, L".") != 0 && wcscmp(data.cFileName, L"..") != 0)
                m_copyFolderFiles.push_back(data.cFileName);
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
        // The started uninstaller ends at once: nothing holds the public folder's file while the copy removes.
        EXPECT_TRUE(UiDriver::WaitUntil([&] { return ProcessesOf(Base::StringToWString(uninstaller)).empty(); },
                                        kPageTimeoutMs))
            << "the uninstaller in the public folder still runs";
        RemovalAnswers answers;
        answers.confirm = confirm;
        answers.shots = m_shotPrefix + this->m_case + (confirm ? "_remove" : "_decline");
        const long long code = DriveRemoval(copies[0].pid, answers, seen);
        // The copy and then its folder are deleted at the next restart.
        const std::string pending = Lower(MultiStringValue(
            HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", "PendingFileRenameOperations"));
        const std::string copy = Lower(Base::WStringToString(m_copy));
        const std::string folder = Lower(Base::WStringToString(FolderOf(m_copy)));
        const size_t copyAt = pending.find(copy + "\n");
        const size_t folderAt = pending.find(folder + "\n");
        EXPECT_NE(copyAt, std::string::npos) << "the copy is deleted at the next restart\n" << pending;
        EXPECT_NE(folderAt, std::string::npos) << "the copy's folder is deleted at the next restart\n" << pending;
        EXPECT_LT(copyAt, folderAt) << "the folder after the file in it";
        const long long listCode = list.WaitExit(kPageTimeoutMs);
        EXPECT_GE(listCode, 0) << "the started program did not end";
        if (started)
            *started = listCode;
        return code;
    }

    // What the copy found in its folder, and where it ran: its own folder as its current folder, with
    // libraries loaded by name from the system folder only.
    void ExpectCopyRanInItsOwnFolder()
    {
        ASSERT_FALSE(m_copy.empty());
        EXPECT_EQ(m_copyFolderFiles, std::vector<std::wstring>{m_copy.substr(m_copy.find_last_of(L'\\') + 1)});
        const std::string log = Lower(this->RunLog());
        EXPECT_NE(log.find(Lower("the copy runs in its own folder; current folder [" +
                                 Base::WStringToString(FolderOf(m_copy)) + "]")),
                  std::string::npos)
            << this->RunLog();
        EXPECT_NE(log.find("libraries loaded by name come from the system folder only"), std::string::npos);
        // A name nobody could guess.
        const std::wstring folder = FolderOf(m_copy);
        const std::wstring name = folder.substr(folder.find_last_of(L'\\') + 1);
        const std::wstring random = name.substr(name.find_last_of(L'-') + 1);
        EXPECT_EQ(random.size(), 32u) << Base::WStringToString(name);
        EXPECT_EQ(random.find_first_not_of(L"0123456789abcdef"), std::wstring::npos) << Base::WStringToString(name);
    }

    std::wstring m_copy;
    std::vector<std::wstring> m_copyFolderFiles;
    std::string m_shotPrefix; // the package's pictures under names of their own
};

class UninstallerE2e : public UninstallerRuns<FullE2e> {};

TEST_F(UninstallerE2e, UninstallEntryRunsTheUninstallerFromATemporaryCopy)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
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
    RemovalSeen declined;
    ASSERT_EQ(RunFromListOfPrograms(guid, uninstaller, false, declined), SetUp::kExitRemovalDeclined) << RunLog();
    EXPECT_EQ(declined.questions.size(), 1u) << "no keep-data question after Cancel";
    EXPECT_TRUE(declined.pages.empty()) << "nothing runs";
    EXPECT_TRUE(declined.messages.empty());
    EXPECT_NE(RunLog().find("the removal was declined"), std::string::npos);
    EXPECT_NE(OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(guid), std::string::npos);
    EXPECT_TRUE(Exists(uninstaller));

    RemovalSeen seen;
    const long long code = RunFromListOfPrograms(guid, uninstaller, true, seen);
    const std::string log = RunLog();
    ASSERT_GE(seen.questions.size(), 2u) << log;
    EXPECT_NE(seen.questions[0].find(L"remove the program completely"), std::wstring::npos);
    EXPECT_NE(seen.questions[1].find(L"Keep the database files?"), std::wstring::npos);
    EXPECT_NE(seen.questions[1].find(L"Database path:"), std::wstring::npos);
    EXPECT_NE(log.find("keep the database's files: no"), std::string::npos) << log;
    // The removal runs on the uninstall page and ends on its finish page, no box telling the outcome.
    EXPECT_EQ(seen.pages, (std::vector<std::string>{"uninstall", "finish"})) << log;
    EXPECT_TRUE(seen.messages.empty()) << Base::WStringToString(seen.messages.front());
    EXPECT_FALSE(seen.status.empty()) << "the uninstall page's status line";
    EXPECT_EQ(seen.status.find(L"Cancelling"), std::wstring::npos) << "a removal, not a cancel's roll-back";

    // The removal: the product is gone, nothing is left.
    EXPECT_EQ(code, 0) << log;
    EXPECT_EQ(seen.finishMessage, L"Uninstallation completed");
    EXPECT_EQ(OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(guid), std::string::npos);
    for (const std::string& service : PlatformServerServices())
        EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service;
    EXPECT_FALSE(Exists(publicFolder)) << publicFolder;
    std::vector<std::string> left;
    ListFiles(m_installRoot, "", left);
    EXPECT_TRUE(left.empty()) << left.size() << " files left below " << m_installRoot << ", first " << left.front();
    EXPECT_TRUE(ShortcutsTo(menu, Base::StringToWString(uninstaller)).empty());
    ExpectCopyRanInItsOwnFolder();
    Note(m_case + ": handed over to the copy, which removed the product: nothing left");
}

// The platform's uninstaller while the storage-access product is registered inside its root: after the
// removal's confirmation it shows the message that the storage-access product must be removed first, asks
// nothing more and ends with 1638, nothing removed.
TEST_F(UninstallerE2e, PlatformUninstallerBesideTheStorageAccessProductShowsItMustGoFirst)
{
    ASSERT_NO_FATAL_FAILURE(InstalledPlatform());
    SetUp::CRegeditInfo registry;
    const std::string sacKey = kWowUninstall + registry.GetProductGUID(SetUp::kProductSac);
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, sacKey, KEY_WOW64_64KEY, "InstallLocation", m_installRoot));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, sacKey, KEY_WOW64_64KEY, "DisplayVersion", "2.4.1"));
    const std::string guid = registry.GetProductGUID(SetUp::kProductFull);
    const std::string uninstaller = Base::CFileUtils::GetPublicDir() +
                                    SetUp::CConfigXmlHandler::GetInstance()->GetBrandName() + "\\" + guid +
                                    "\\uninstall.exe";
    ASSERT_TRUE(Exists(uninstaller)) << uninstaller;

    RemovalSeen seen;
    const long long code = RunFromListOfPrograms(guid, uninstaller, true, seen);
    DeleteRegTree(HKEY_LOCAL_MACHINE, sacKey, KEY_WOW64_64KEY);
    const std::string log = RunLog();
    EXPECT_EQ(code, SetUp::kExitProductConflict) << log;
    ASSERT_EQ(seen.questions.size(), 1u) << "only the removal's confirmation, no keep-data question\n" << log;
    ASSERT_EQ(seen.messages.size(), 1u) << log;
    EXPECT_EQ(seen.messages[0], L"The SAC product is installed. Uninstall it first.");
    EXPECT_TRUE(seen.pages.empty()) << "nothing runs";
    EXPECT_EQ(log.find("uninstall component"), std::string::npos) << log;
    EXPECT_NE(OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(guid), std::string::npos);
    for (const std::string& service : PlatformServerServices())
        EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service;
    EXPECT_TRUE(Exists(uninstaller));
    Note(m_case + ": the storage-access product's message shown, exit code " + std::to_string(code) +
         ", nothing removed");
}

// With nothing installed the copy asks nothing; its uninstall page cannot start a removal, says so and
// ends with the exit code the package's own command line "d" ends with on the same machine (1605); the
// uninstaller started by the user ends with 0 once it has handed over.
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
    RemovalSeen seen;
    long long started = -1;
    const long long code = RunAndDriveCopy({L"\"" + Base::StringToWString(uninstaller) + L"\"", L""}, guid, uninstaller,
                                           true, seen, &started);
    EXPECT_EQ(started, 0) << "the uninstaller that handed over";
    EXPECT_EQ(code, silent) << RunLog();
    EXPECT_TRUE(seen.questions.empty()) << "nothing installed, nothing to ask";
    // The uninstall page cannot start a removal: it says so and ends with 1605, never waiting for a
    // progress that does not come.
    EXPECT_EQ(code, SetUp::kExitNothingToRemove);
    EXPECT_EQ(seen.pages, std::vector<std::string>{"uninstall"});
    ASSERT_EQ(seen.messages.size(), 1u) << RunLog();
    EXPECT_EQ(seen.messages[0], L"No installation of " + Base::StringToWString(m_brand) +
                                    L" is registered on this computer: there is nothing to uninstall.");
    Note(m_case + ": the copy ended with " + std::to_string(code) + " as \"d\" did");
}

// How the removal is started.
enum class Road {
    kOwnFolder,      // the UninstallString's program in its own folder, as Explorer and the shortcut start it
    kListOfPrograms, // the uninstall entry run by Windows' list of programs
    kCommandLineD,   // the package's own program with the command line "d"
};

const char* RoadName(Road road)
{
    switch (road) {
    case Road::kOwnFolder: return "the uninstaller started in its own folder";
    case Road::kListOfPrograms: return "the list of programs";
    case Road::kCommandLineD: return "the command line \"d\"";
    }
    return "";
}

// The package's product installed (the platform, ADS, open-API and storage-access products silently, the
// desktop client quietly into a folder of the test, the Calderin product, which has no silent road, through
// the wizard), then removed by one road: whatever the road, the removal ends with 0 and leaves nothing of
// the product: its folders, its uninstall entry, its public folder with the uninstaller. Every package but
// the language pack (which registers no product) carries an uninstaller.
class ProductRemovalE2e : public UninstallerRuns<SetupE2e> {
protected:
    void SetUp() override
    {
        SetupE2e::SetUp();
        m_type = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
        if (m_type == SetUp::kProductLanguage)
            GTEST_SKIP() << "the language pack has no uninstaller";
        m_shotPrefix = m_type == SetUp::kProductAds        ? "ads_"
                       : m_type == SetUp::kProductOpenApi  ? "openapi_"
                       : m_type == SetUp::kProductSac      ? "sac_"
                       : m_type == SetUp::kProductCalderin ? "calderin_"
                                                           : "";
        if (m_type == SetUp::kProductClient) {
            m_folder = InstalledClientFolder();
        } else {
            wchar_t system[MAX_PATH] = {};
            GetSystemDirectoryW(system, MAX_PATH);
            m_folder = std::string(1, static_cast<char>(system[0])) + ":\\Program Files (x86)\\" + m_brand;
        }
        if (!OnInstalledMachine()) {
            RemoveTree(m_folder);
            ForgetStandinInstallation();
        }
    }
    void TearDown() override
    {
        SetupE2e::TearDown();
        RemoveTree(m_folder);
        ForgetStandinInstallation();
    }

    bool EntryExists(const std::string& guid) const
    {
        for (const auto& [hive, key, view] : {std::make_tuple(HKEY_LOCAL_MACHINE, std::string(kWowUninstall), KEY_WOW64_64KEY),
                                              std::make_tuple(HKEY_CURRENT_USER, std::string(kUserUninstall), 0)}) {
            HKEY opened = nullptr;
            if (RegOpenKeyExA(hive, (key + guid).c_str(), 0, KEY_READ | view, &opened) == ERROR_SUCCESS) {
                RegCloseKey(opened);
                return true;
            }
        }
        return false;
    }

    // The package's product installed as its package installs it without questions (the Calderin
    // product through the wizard's start page, Install Now and its finish page; "s", and the client's
    // quiet installation into m_folder, on a copy of the package's installed machine is that machine's
    // installation).
    void Install()
    {
        if (m_type == SetUp::kProductCalderin) {
            InstallThroughTheWizard();
            return;
        }
        ASSERT_NO_FATAL_FAILURE(InstalledPackage());
    }

    void InstallThroughTheWizard()
    {
        SetupProcess setup(L"", m_temp);
        ASSERT_TRUE(setup.Started());
        HWND start = setup.WaitWindow(IDC_START_NEXT, kPageTimeoutMs);
        ASSERT_TRUE(start) << "the start page did not open\n" << RunLog();
        UiDriver::Settle(start);
        ASSERT_TRUE(AcceptLicenceWhenAsked(setup, start));
        ASSERT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
        HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
        ASSERT_TRUE(finish) << "the finish page did not open\n" << RunLog();
        UiDriver::Settle(finish);
        EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
        ASSERT_EQ(setup.WaitExit(kInstallTimeoutMs), 0) << RunLog();
    }

    void InstallThenRemoveBy(Road road)
    {
        ASSERT_NO_FATAL_FAILURE(Install());
        const std::string guid = SetUp::CRegeditInfo().GetProductGUID(m_type);
        const std::string publicFolder = Base::CFileUtils::GetPublicDir() + m_brand + "\\" + guid;
        const std::string uninstaller = publicFolder + "\\uninstall.exe";
        SetUp::CRegeditInfo registry;
        std::string command = registry.ReadUninstallValue("UninstallString", m_type, HKEY_LOCAL_MACHINE);
        if (command.empty())
            command = registry.ReadUninstallValue("UninstallString", m_type, HKEY_CURRENT_USER);
        ASSERT_EQ(command, "\"" + uninstaller + "\"");
        ASSERT_TRUE(Exists(uninstaller));
        ASSERT_TRUE(EntryExists(guid));
        // The Calderin product lies in a root of its own: the folder the entry names.
        const std::string registered = registry.GetInstallLocation(m_type, HKEY_LOCAL_MACHINE);
        if (m_type != SetUp::kProductClient && !registered.empty())
            m_folder = registered;
        std::vector<std::string> installed;
        ListFiles(m_folder, "", installed);
        ASSERT_FALSE(installed.empty()) << m_folder;

        long long code = -1;
        RemovalSeen seen;
        long long started = -1;
        switch (road) {
        case Road::kOwnFolder:
            code = RunAndDriveCopy({Base::StringToWString(command), Base::StringToWString(publicFolder)}, guid,
                                   uninstaller, true, seen, &started);
            break;
        case Road::kListOfPrograms: code = RunFromListOfPrograms(guid, uninstaller, true, seen, &started); break;
        case Road::kCommandLineD: {
            m_logStart = ReadFile(m_logFile).size();
            SetupProcess setup(L"d", m_temp);
            ASSERT_TRUE(setup.Started());
            code = setup.WaitExit(kInstallTimeoutMs);
            break;
        }
        }
        const std::string log = RunLog();
        EXPECT_EQ(code, 0) << RoadName(road) << "\n" << log;
        if (road == Road::kOwnFolder) {
            EXPECT_EQ(started, 0) << "the uninstaller that handed over";
        }
        if (road != Road::kCommandLineD) {
            EXPECT_EQ(seen.pages, (std::vector<std::string>{"uninstall", "finish"})) << log;
            const bool chinese = GetUserDefaultLangID() == 0x0804;
            EXPECT_EQ(seen.finishMessage, chinese ? L"\u5378\u8f7d\u5b8c\u6210" : L"Uninstallation completed");
            ExpectCopyRanInItsOwnFolder();
        }
        EXPECT_EQ(log.find("quiet client reinstall"), std::string::npos) << "a removal, never a reinstall";
        EXPECT_FALSE(EntryExists(guid)) << "the uninstall entry";
        EXPECT_EQ(OutputOf(L"uninstaller.exe --list", kPageTimeoutMs).find(guid), std::string::npos);
        EXPECT_FALSE(Exists(publicFolder)) << publicFolder;
        std::vector<std::string> left;
        ListFiles(m_folder, "", left);
        EXPECT_TRUE(left.empty()) << left.size() << " files left below " << m_folder << ", first " << left.front();
        if (m_type == SetUp::kProductFull) {
            for (const std::string& service : PlatformServerServices())
                EXPECT_FALSE(Base::CServerManager::GetInstance()->isServiceExist(service)) << service;
        }
        Note(m_case + ": installed, removed by " + RoadName(road) + ": exit code " + std::to_string(code) + ", " +
             std::to_string(left.size()) + " files left, entry " + (EntryExists(guid) ? "left" : "gone") +
             ", public folder " + (Exists(publicFolder) ? "left" : "gone"));
    }

    int m_type = 0;
    std::string m_folder; // the product's install folder
};

// While a removal's copy asks its question, the uninstaller started again makes no second copy: it
// tells that another installation runs and ends with 1618; the first removal goes on (here declined:
// nothing removed).
TEST_F(ProductRemovalE2e, UninstallerStartedAgainWhileACopyRunsEndsWith1618)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    const std::string guid = SetUp::CRegeditInfo().GetProductGUID(m_type);
    const std::string publicFolder = Base::CFileUtils::GetPublicDir() + m_brand + "\\" + guid;
    const std::string uninstaller = publicFolder + "\\uninstall.exe";
    const SetupProcess::OtherProgram fromItsFolder{L"\"" + Base::StringToWString(uninstaller) + L"\"",
                                                   Base::StringToWString(publicFolder)};
    m_logStart = ReadFile(m_logFile).size();
    SetupProcess first(fromItsFolder, m_temp);
    ASSERT_TRUE(first.Started());
    std::vector<RunningProgram> copies;
    ASSERT_TRUE(UiDriver::WaitUntil([&] { return !(copies = UninstallerCopiesIn(m_temp, guid)).empty(); }, kPageTimeoutMs))
        << RunLog();
    UiDriver::WindowQuery question;
    question.processId = copies[0].pid;
    question.className = L"#32770";
    ASSERT_TRUE(UiDriver::WaitForWindow(question, kPageTimeoutMs)) << "the copy asks whether to remove";

    SetupProcess second(fromItsFolder, m_temp);
    ASSERT_TRUE(second.Started());
    HWND box = second.WaitWindow(kBoxWaitLine, kPageTimeoutMs, L"#32770");
    ASSERT_TRUE(box) << RunLog();
    UiDriver::Settle(box);
    Shoot(box, m_case + "_second");
    EXPECT_EQ(BoxMessage(box).rfind(L"Another Vantrel Professional software is being installed.", 0), 0u)
        << Base::WStringToString(BoxMessage(box));
    EXPECT_TRUE(UiDriver::Click(box, kBoxAction));
    EXPECT_EQ(second.WaitExit(kPageTimeoutMs), SetUp::kExitAnotherInstall);
    EXPECT_EQ(UninstallerCopiesIn(m_temp, guid).size(), 1u) << "no second copy";

    RemovalSeen seen;
    RemovalAnswers decline;
    decline.confirm = false;
    decline.shots = m_case;
    EXPECT_EQ(DriveRemoval(copies[0].pid, decline, seen), SetUp::kExitRemovalDeclined) << RunLog();
    EXPECT_EQ(first.WaitExit(kPageTimeoutMs), 0);
    EXPECT_TRUE(Exists(uninstaller));
    EXPECT_TRUE(EntryExists(guid));
    Note(m_case + ": the second uninstaller ended with 1618 beside the running copy, which was declined");
}

TEST_F(ProductRemovalE2e, UninstallerStartedInItsOwnFolderRemovesTheProduct)
{
    InstallThenRemoveBy(Road::kOwnFolder);
}

TEST_F(ProductRemovalE2e, UninstallerStartedByTheListOfProgramsRemovesTheProduct)
{
    InstallThenRemoveBy(Road::kListOfPrograms);
}

TEST_F(ProductRemovalE2e, CommandLineDRemovesTheProduct)
{
    InstallThenRemoveBy(Road::kCommandLineD);
}


// The desktop client's uninstaller started by a user who is no administrator, while the client is
// registered for all users only: its copy (a user's run, whatever its hand-over command line) tells that an
// administrator installed the client and ends with 5, nothing removed. Started with the limited token that
// Windows gives such a user (linked to this program's administrator token).
class ClientScopeE2e : public UninstallerRuns<SetupE2e> {
protected:
    void SetUp() override
    {
        SetupE2e::SetUp();
        if (SetUp::CConfigXmlHandler::GetInstance()->GetProductType() != SetUp::kProductClient)
            GTEST_SKIP() << "a case of the desktop-client package";
    }
};

TEST_F(ClientScopeE2e, UninstallerOfANonAdministratorTellsThatTheClientIsInstalledForAllUsers)
{
    const std::string guid = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductClient);
    const std::string folder = m_root + "\\All Users Client";
    WriteFile(folder + "\\Client\\client.dat", "installed");
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kWowUninstall + guid, KEY_WOW64_64KEY, "InstallLocation", folder));
    const std::string uninstaller = m_root + "\\public\\uninstall.exe";
    WriteFile(uninstaller, PackageResource(g_setup, 176, L"EXE"));

    HANDLE started = StartAsNonAdministrator(L"\"" + Base::StringToWString(uninstaller) + L"\"", m_temp);
    ASSERT_TRUE(started) << "no limited token to start the uninstaller with";
    std::vector<RunningProgram> copies;
    const bool copied =
        UiDriver::WaitUntil([&] { return !(copies = UninstallerCopiesIn(m_temp, guid)).empty(); }, kPageTimeoutMs);
    EXPECT_EQ(WaitForSingleObject(started, kPageTimeoutMs), WAIT_OBJECT_0);
    CloseHandle(started);
    ASSERT_TRUE(copied) << RunLog();
    RemovalSeen seen;
    RemovalAnswers answers;
    answers.shots = m_case;
    const long long code = DriveRemoval(copies[0].pid, answers, seen);
    const std::string log = RunLog();
    EXPECT_NE(log.find("not admin user run"), std::string::npos) << log;
    EXPECT_EQ(code, SetUp::kExitAccessDenied) << log;
    ASSERT_EQ(seen.messages.size(), 1u) << "the copy's refusal is told to the user who started it\n" << log;
    EXPECT_EQ(seen.messages[0], L"A Control Client is installed by the administrator account. You have no permission "
                                L"to install it again.");
    EXPECT_TRUE(seen.questions.empty());
    EXPECT_TRUE(seen.pages.empty()) << "nothing runs";
    EXPECT_TRUE(Exists(folder + "\\Client\\client.dat"));
    Note(m_case + ": the copy told the refusal in a box and ended with " + std::to_string(code));
}

// The copy's command line ("--handed-over" and a handle) given by anyone but the uninstaller: started
// from the public folder, as another file than the copy's, or with a number that is no process, the
// uninstaller refuses it (1639) and does nothing: it waits for nothing, asks nothing, makes no copy and
// has nothing deleted at the next restart.
TEST_F(ClientScopeE2e, HandOverCommandLineGivenByAnyoneElseIsRefused)
{
    const std::string guid = SetUp::CRegeditInfo().GetProductGUID(SetUp::kProductClient);
    const std::string program = PackageResource(g_setup, 176, L"EXE");
    ASSERT_FALSE(program.empty());
    const std::string copyName = "uninstall-" + guid + ".exe";
    // A folder named as the uninstaller names its copy's, made by someone else.
    const std::string folder = m_temp + "\\uninstall-" + guid + "-0123456789abcdef0123456789abcdef";
    MakeFolders(folder);
    const struct {
        std::string program;
        const char* handle;
        const char* refusal;
    } cases[] = {
        {m_root + "\\public\\uninstall.exe", "4", "it does not run from a folder of its own in the temporary folder"},
        {folder + "\\uninstall.exe", "4", "its folder or file is not named as the uninstaller names its copy"},
        {folder + "\\" + copyName, "123456", "the handle it was given is not a process"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        WriteFile(c.program, program);
        m_logStart = ReadFile(m_logFile).size();
        const std::wstring command = L"\"" + Base::StringToWString(c.program) + L"\" --handed-over " +
                                     Base::StringToWString(c.handle);
        SetupProcess started({command, L""}, m_temp);
        ASSERT_TRUE(started.Started());
        EXPECT_EQ(started.WaitExit(kPageTimeoutMs), SetUp::kExitBadCommandLine) << RunLog();
        const std::string log = RunLog();
        EXPECT_NE(log.find("is the uninstaller's copy's own and is refused: " + std::string(c.refusal)),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("has not ended within"), std::string::npos) << "it waited\n" << log;
        EXPECT_EQ(log.find("is deleted at the next restart"), std::string::npos) << log;
        EXPECT_TRUE(UninstallerCopiesIn(m_temp, guid).empty()) << "no copy made or left running";
        EXPECT_TRUE(Exists(c.program));
    }
    const std::string pending = Lower(MultiStringValue(
        HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", "PendingFileRenameOperations"));
    EXPECT_EQ(pending.find(Lower(guid)), std::string::npos) << pending;
    EXPECT_EQ(pending.find("uninstall.exe"), std::string::npos) << pending;
    Note(m_case + ": " + std::to_string(sizeof(cases) / sizeof(cases[0])) +
         " hand-over command lines refused with 1639, nothing scheduled for deletion");
}

} // namespace
