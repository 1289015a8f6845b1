// The language pack: writes and unpacks its three archives, copies the translations into every
// installed platform, ADS agent and desktop client it finds, and has each platform reload its list
// of languages. Five stages; no registry entry is written.
#include <windows.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Component.h"
#include "ComponentCommands.h"
#include "ProcessMgr.h"
#include "base/CommandLine.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "config/RegeditInfo.h"

namespace SetUp {

namespace {

// A copy of translation files into an installation; generous for a slow disk, but never endless.
constexpr unsigned long kCopyTimeoutMs = 10 * 60 * 1000;
// The refresher bounds its own requests (25 s in all); this bound only catches a refresher that hangs.
constexpr unsigned long kRefreshTimeoutMs = 90 * 1000;

struct Installation {
    const char* name;
    std::string location;
};

// A location read from the registry goes into cmd lines that may run elevated; the current user's
// part of the registry is writable by that user. A value that cmd cannot carry inside double quotes
// is refused and the installation is left alone.
bool Usable(const Installation& installation)
{
    if (installation.location.empty())
        return false;
    if (!Base::IsCmdQuotable(installation.location)) {
        LOG("install location of the %s refused: '%s' cannot be passed to the command interpreter safely; "
            "nothing is copied there",
            installation.name, installation.location.c_str());
        return false;
    }
    return true;
}

bool SourceReady(const std::string& source, const char* archive)
{
    if (Base::CFileUtils::IsFileExist(source))
        return true;
    LOG("'%s' does not exist (%s did not unpack): nothing to copy from it", source.c_str(), archive);
    return false;
}

// Every file below the source must be in the target with its size: xcopy's exit code alone does not
// tell (some implementations end with 0 after a file could not be written).
void ListFiles(const std::wstring& folder, const std::wstring& relative,
               std::vector<std::pair<std::wstring, unsigned long long>>& files)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(folder + L"\\" + name, relative + name + L"\\", files);
        else
            files.emplace_back(relative + name,
                               (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

bool VerifyCopy(const std::string& source, const std::string& target)
{
    std::vector<std::pair<std::wstring, unsigned long long>> files;
    const std::wstring from = Base::StringToWString(source);
    const std::wstring to = Base::StringToWString(target);
    ListFiles(from, L"", files);
    int missing = 0;
    std::wstring first;
    for (const auto& file : files) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        const bool present =
            GetFileAttributesExW((to + L"\\" + file.first).c_str(), GetFileExInfoStandard, &data) &&
            !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            ((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) == file.second;
        if (!present && missing++ == 0)
            first = file.first;
    }
    if (missing == 0)
        return true;
    LOG("copy of '%s' into '%s' failed: %d of %d files are not in the target (the first: %s)", source.c_str(),
        target.c_str(), missing, static_cast<int>(files.size()), Base::WStringToString(first).c_str());
    return false;
}

// The copy of stages 3 to 5: the same command the component helper starts, but waited for, so that
// nothing still copies from the temporary folder when the operation reports its end.
void CopyAndWait(const std::string& source, const std::string& target)
{
    const Base::CCmdLine line = commands::XcopyDir(source, target);
    if (!commands::CheckLine(line))
        return;
    LOG("%s", line.Str().c_str());
    if (!commands::RunWaited(line, kCopyTimeoutMs))
        LOG("xcopy of '%s' into '%s' reported a failure", source.c_str(), target.c_str());
    VerifyCopy(source, target);
}

// Runs the refresher's batch file from its folder with the platform's nginx configuration folder.
void RefreshLanguageList(const std::string& skelbyFolder, const std::string& nginxConfFolder)
{
    const Base::CCmdLine line = commands::BatchWithParam(skelbyFolder, "Skelby.bat", nginxConfFolder);
    if (!commands::CheckLine(line))
        return;
    LOG("CMD: %s", line.Str().c_str());
    if (!commands::RunWaited(line, kRefreshTimeoutMs))
        LOG("the language list of the platform with '%s' was not refreshed", nginxConfFolder.c_str());
}

} // namespace

void CProcessMgr::installLanguage()
{
    setTotalStage(5);
    StartWorker([this] { installLanguageProcess(); }, false);
}

void CProcessMgr::unrarLanguagePackages()
{
    const std::string temp = Base::CFileUtils::GetTempDir();
    Base::CFileUtils::liberateFileToTempDir("Language.7z", 405, "ZIP");
    Base::CFileUtils::liberateFileToTempDir("ClientLanguage.7z", 503, "ZIP");
    Base::CFileUtils::liberateFileToTempDir("Skelby.7z", 512, "ZIP");
    Base::CFileUtils::liberate7zaExe();
    const auto unpack = [&temp](const char* name) {
        if (!Base::CFileUtils::unrarFile(temp + name, temp + name + ".7z"))
            LOG("%s.7z was not unpacked; the steps that need it are skipped", name);
    };
    // The two small archives unpack while the translations of the platform do: each goes into a
    // folder of its own, and the unpacker keeps its logs apart.
    std::thread small([&unpack] {
        unpack("ClientLanguage");
        unpack("Skelby");
    });
    unpack("Language");
    small.join();
    updateStage();
}

void CProcessMgr::installLanguageProcess()
{
    LOG("install language begin");
    unrarLanguagePackages();

    const std::string temp = Base::CFileUtils::GetTempDir();
    const std::string language = temp + "Language";
    const std::string clientLanguage = temp + "ClientLanguage";

    CRegeditInfo registry;
    const Installation full{"full platform", registry.GetInstallLocation(kProductFull, HKEY_LOCAL_MACHINE)};
    const Installation ads{"ADS installation", registry.GetInstallLocation(kProductAds, HKEY_LOCAL_MACHINE)};
    const Installation clientAllUsers{"client for all users",
                                      registry.GetInstallLocation(kProductClient, HKEY_LOCAL_MACHINE)};
    const Installation clientUser{"client of the current user",
                                  registry.GetInstallLocation(kProductClient, HKEY_CURRENT_USER)};
    const Installation wyfeVarnet{"WyfeVarnet platform",
                                  registry.GetInstallLocation(kProductWyfeVarnet, HKEY_LOCAL_MACHINE)};
    for (const Installation* found : {&full, &wyfeVarnet, &ads, &clientAllUsers, &clientUser})
        LOG("%s: '%s'", found->name, found->location.c_str());

    // Only its copy helpers are used: the id and the root play no part in them.
    CComponent component(10, "");

    // Stage 2: each platform gets the translations and reloads its language list.
    for (const Installation* platform : {&full, &wyfeVarnet}) {
        if (!Usable(*platform))
            continue;
        const std::string servers = platform->location + "\\VRX Servers";
        if (SourceReady(language, "Language.7z")) {
            if (!component.WaitForCmd("xcopy /E /Y /I", language, servers))
                LOG("xcopy of the translations into the %s reported a failure", platform->name);
            VerifyCopy(language, servers);
        }
        if (Base::CFileUtils::IsFileExist(temp + "Skelby\\Skelby.bat"))
            RefreshLanguageList(temp + "Skelby", servers + "\\Web Service\\Nginx\\conf");
        else
            LOG("Skelby.bat is missing (Skelby.7z did not unpack): the language list of the %s is not refreshed",
                platform->name);
    }
    updateStage();

    // Stage 3: the ADS agent. Its translations are the agent folder of the language archive, the same
    // files a platform's agent gets in stage 2.
    const std::string agentTranslations = language + "\\TuvoAgent\\translations";
    if (Usable(ads) && SourceReady(agentTranslations, "Language.7z"))
        CopyAndWait(agentTranslations, ads.location + "\\VRX Servers\\TuvoAgent\\translations");
    updateStage();

    // Stages 4 and 5: the desktop client, installed for all users and for the current user.
    for (const Installation* client : {&clientAllUsers, &clientUser}) {
        if (Usable(*client) && SourceReady(clientLanguage, "ClientLanguage.7z"))
            CopyAndWait(clientLanguage, client->location + "\\Client");
        updateStage();
    }
    LOG("install language end");
}

} // namespace SetUp
