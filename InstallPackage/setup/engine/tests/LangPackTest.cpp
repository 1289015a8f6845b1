// The language pack run for real under Wine: the package's own archives written from this program's
// resources and unpacked with the 7-Zip program, installations registered in the prefix's registry,
// xcopy through cmd, the refresher's batch file posting through the package's curl to listeners on
// 127.0.0.1.
//
//   engine_langpack_tests --gtest_filter=Cases/LangPack.Run/<case>
//
// The engine runs one operation per process (its stage counter is never reset), so each case runs
// in a process of its own.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/RegeditInfo.h"
#include "engine/ProcessMgr.h"

using namespace enginetest;

namespace {

const char kRefreshPath[] = "/KLEMA/Marrowby/Platform/V1/Language/UpdateList";
const char kWowUninstall[] = "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char kUserUninstall[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

enum Where { kNone, kPlain, kTrailingBackslash, kPercent, kQuote };

struct Case {
    const char* name;
    Where full;
    Where wyfe;
    Where ads;
    Where clientAll;
    Where clientUser;
    bool adsCopyFails;                // the agent's translations folder is a file: xcopy must fail
    bool clientArchiveBroken = false; // this program carries a damaged ClientLanguage.7z
};

#ifdef LANGPACK_BROKEN_CLIENT_ARCHIVE
// The client's archive does not unpack: logged, and the platform still gets its translations.
const Case kCases[] = {
    {"broken_client_archive", kPlain, kNone, kNone, kPlain, kNone, false, true},
};
#else
const Case kCases[] = {
    // name               full                wyfe    ads     all     user    ads copy fails
    {"full_only", kPlain, kNone, kNone, kNone, kNone, false},
    {"full_and_wyfe", kPlain, kPlain, kNone, kNone, kNone, false},
    {"ads", kNone, kNone, kPlain, kNone, kNone, false},
    {"client_all_users", kNone, kNone, kNone, kPlain, kNone, false},
    {"client_user_only", kNone, kNone, kNone, kNone, kPlain, false},
    {"nothing", kNone, kNone, kNone, kNone, kNone, false},
    {"trailing_backslash", kTrailingBackslash, kNone, kNone, kNone, kNone, false},
    // Unsafe registry values are refused, a failing copy is reported, and the others still get their files.
    {"faults", kPercent, kNone, kPlain, kPlain, kQuote, true},
};
#endif

struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> values;
};

class LangPack : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        const Case& c = GetParam();
        m_root = std::string("C:\\langpack test\\") + c.name;
        RemoveTree(m_root);
        MakeFolders(m_root);
        // A temporary folder of this case's own, set before anything asks for it.
        m_temp = m_root + "\\temp";
        MakeFolders(m_temp);
        SetEnvironmentVariableW(L"TMP", Base::StringToWString(m_temp).c_str());
        SetEnvironmentVariableW(L"TEMP", Base::StringToWString(m_temp).c_str());
        m_logDir = m_root + "\\log";
        StartLog(m_logDir);

        SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
        ASSERT_TRUE(config->IsLoaded());
        config->InitProductGUID();
        ASSERT_EQ(config->GetProductType(), 10);

        ClearRegistrations();
        Register(c.full, SetUp::kProductFull, HKEY_LOCAL_MACHINE, "Full Platform", m_full);
        Register(c.wyfe, SetUp::kProductWyfeVarnet, HKEY_LOCAL_MACHINE, "Wyfe Varnet", m_wyfe);
        Register(c.ads, SetUp::kProductAds, HKEY_LOCAL_MACHINE, "ADS", m_ads);
        Register(c.clientAll, SetUp::kProductClient, HKEY_LOCAL_MACHINE, "Client All Users", m_clientAll);
        Register(c.clientUser, SetUp::kProductClient, HKEY_CURRENT_USER, "Client Current User", m_clientUser);
        if (c.full != kNone)
            MakePlatform(m_full, m_fullHttp, m_fullHttp2);
        if (c.wyfe != kNone)
            MakePlatform(m_wyfe, m_wyfeHttp, m_wyfeHttp2);
        if (c.adsCopyFails)
            WriteFile(m_ads + "\\VRX Servers\\TuvoAgent\\translations", "a file where the folder should be");
        m_registryBefore = RegistrySnapshot();
    }

    void TearDown() override { ClearRegistrations(); }

    // The uninstall entries of the five products looked for, in both hives.
    void ClearRegistrations()
    {
        SetUp::CRegeditInfo registry;
        for (int type : {SetUp::kProductFull, SetUp::kProductClient, SetUp::kProductAds, SetUp::kProductWyfeVarnet}) {
            const std::string guid = registry.GetProductGUID(type);
            ASSERT_FALSE(guid.empty()) << type;
            DeleteRegTree(HKEY_LOCAL_MACHINE, kWowUninstall + guid, KEY_WOW64_64KEY);
            DeleteRegTree(HKEY_CURRENT_USER, kUserUninstall + guid, 0);
        }
    }

    // Registers an installation the way its own installer did and gives its install root.
    void Register(Where where, int type, HKEY hive, const std::string& folder, std::string& root)
    {
        if (where == kNone)
            return;
        root = m_root + "\\" + folder;
        MakeFolders(root + "\\VRX Servers");
        std::string location = root;
        if (where == kTrailingBackslash)
            location += "\\";
        else if (where == kPercent)
            location = m_root + "\\100%PATH%" + folder;
        else if (where == kQuote)
            location = m_root + "\\x\" & echo y > \"" + folder;
        const std::string key =
            (hive == HKEY_LOCAL_MACHINE ? kWowUninstall : kUserUninstall) + SetUp::CRegeditInfo().GetProductGUID(type);
        ASSERT_TRUE(
            SetRegString(hive, key, hive == HKEY_LOCAL_MACHINE ? KEY_WOW64_64KEY : 0, "InstallLocation", location));
        ASSERT_TRUE(
            SetRegString(hive, key, hive == HKEY_LOCAL_MACHINE ? KEY_WOW64_64KEY : 0, "DisplayVersion", "2.4.0"));
    }

    // A platform's web service configuration whose two upstreams are listeners of this test, and an
    // older translation file that the language pack replaces.
    void MakePlatform(const std::string& root, std::unique_ptr<Listener>& http, std::unique_ptr<Listener>& http2)
    {
        http = std::make_unique<Listener>();
        http2 = std::make_unique<Listener>();
        WriteFile(root + "\\VRX Servers\\Web Service\\Nginx\\conf\\nginx.conf",
                  "worker_processes 1;\nhttp {\n    upstream http_backend {\n        server 127.0.0.1:" +
                      std::to_string(http->Port()) +
                      ";\n    }\n    upstream http2_backend {\n        server 127.0.0.1:" +
                      std::to_string(http2->Port()) + ";\n    }\n}\n");
        WriteFile(root + "\\VRX Servers\\SYS\\language\\en_US\\SysMessage.xml", "old");
    }

    std::wstring RegistrySnapshot()
    {
        std::wstring text;
        DumpRegistry(HKEY_LOCAL_MACHINE, L"SOFTWARE", KEY_WOW64_64KEY, 0, text);
        DumpRegistry(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                     KEY_WOW64_64KEY, 4, text);
        DumpRegistry(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", KEY_WOW64_64KEY, 4,
                     text);
        DumpRegistry(HKEY_CURRENT_USER, L"Software", 0, 16, text);
        return text;
    }

    // Runs the operation as the progress page does and waits until it reports 100.
    std::vector<int> RunOperation()
    {
        auto progress = std::make_shared<Progress>();
        SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
        engine->setProcessValueFunc([progress](int percent) {
            {
                std::lock_guard<std::mutex> lock(progress->mutex);
                progress->values.push_back(percent);
            }
            progress->changed.notify_all();
            Sleep(100); // as the progress page does after moving its bar
        });
        const auto start = std::chrono::steady_clock::now();
        const std::shared_ptr<SetUp::OperationRun> operation = engine->InstallLanguage();
        // The operation runs detached: the call returns before its first stage is done.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        std::unique_lock<std::mutex> lock(progress->mutex);
        const bool done = progress->changed.wait_for(
            lock, std::chrono::minutes(4), [&] { return !progress->values.empty() && progress->values.back() == 100; });
        EXPECT_TRUE(done) << "the operation did not reach 100 %";
        // The caller holds the operation it started: its five stages were counted there.
        EXPECT_TRUE(operation);
        if (operation) {
            EXPECT_EQ(operation->Name(), "language");
            EXPECT_EQ(operation->StageTotal(), 5);
            EXPECT_EQ(operation->CountedStages(), 5);
        }
        return progress->values;
    }

    // Every file of the unpacked source is in the target, with the same content.
    void ExpectCopied(const std::string& source, const std::string& target)
    {
        std::vector<std::string> files;
        ListFiles(source, "", files);
        ASSERT_FALSE(files.empty()) << source;
        for (const std::string& file : files) {
            EXPECT_EQ(ReadFile(target + "\\" + file), ReadFile(source + "\\" + file)) << target << "\\" << file;
        }
    }

    static void ExpectRefreshed(Listener& listener)
    {
        const std::vector<Request> requests = listener.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].target, kRefreshPath);
    }

    std::string m_root, m_temp, m_logDir;
    std::string m_full, m_wyfe, m_ads, m_clientAll, m_clientUser;
    std::unique_ptr<Listener> m_fullHttp, m_fullHttp2, m_wyfeHttp, m_wyfeHttp2;
    std::wstring m_registryBefore;
};

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_P(LangPack, Run)
{
    const Case& c = GetParam();
    const std::vector<int> progress = RunOperation();
    EXPECT_EQ(progress, (std::vector<int>{20, 40, 60, 80, 100}));

    const std::string temp = m_temp + "\\InstallationTempFile\\";
    const std::string language = temp + "Language";
    const std::string clientLanguage = temp + "ClientLanguage";
    // Stage 1 happens whatever is installed.
    for (const char* unpacked : {"Language\\TuvoAgent\\translations", "ClientLanguage\\translations",
                                 "Skelby\\Skelby.bat", "Skelby\\Skelby.exe", "Skelby\\curl.exe"}) {
        const bool fromBrokenArchive = c.clientArchiveBroken && unpacked[0] == 'C';
        EXPECT_NE(Exists(temp + unpacked), fromBrokenArchive) << unpacked;
    }

    if (c.full == kPlain || c.full == kTrailingBackslash) {
        ExpectCopied(language, m_full + "\\VRX Servers");
        ExpectRefreshed(*m_fullHttp);
        ExpectRefreshed(*m_fullHttp2);
    }
    if (c.full == kPercent) {
        // Refused: nothing copied, no refresh.
        EXPECT_FALSE(Exists(m_full + "\\VRX Servers\\TuvoAgent"));
        EXPECT_TRUE(m_fullHttp->Requests().empty());
        EXPECT_TRUE(m_fullHttp2->Requests().empty());
    }
    if (c.wyfe != kNone) {
        ExpectCopied(language, m_wyfe + "\\VRX Servers");
        ExpectRefreshed(*m_wyfeHttp);
        ExpectRefreshed(*m_wyfeHttp2);
        // The full platform first.
        EXPECT_LT(std::max(m_fullHttp->Requests()[0].order, m_fullHttp2->Requests()[0].order),
                  std::min(m_wyfeHttp->Requests()[0].order, m_wyfeHttp2->Requests()[0].order));
    }
    if (c.ads != kNone && !c.adsCopyFails)
        ExpectCopied(language + "\\TuvoAgent\\translations", m_ads + "\\VRX Servers\\TuvoAgent\\translations");
    if (c.ads != kNone) {
        EXPECT_FALSE(Exists(m_ads + "\\VRX Servers\\SYS")) << "only the agent's translations go to ADS";
    }
    if (c.clientAll != kNone && !c.clientArchiveBroken) {
        ExpectCopied(clientLanguage, m_clientAll + "\\Client");
    }
    if (c.clientArchiveBroken) {
        EXPECT_FALSE(Exists(m_clientAll + "\\Client"));
    }
    if (c.clientUser == kPlain)
        ExpectCopied(clientLanguage, m_clientUser + "\\Client");
    if (c.clientUser == kQuote) {
        EXPECT_FALSE(Exists(m_clientUser + "\\Client"));
    }
    // Nothing lands where nothing is registered.
    for (const char* folder : {"Full Platform", "Wyfe Varnet", "ADS", "Client All Users", "Client Current User"}) {
        const bool registered = (std::string(folder) == "Full Platform" && c.full != kNone) ||
                                (std::string(folder) == "Wyfe Varnet" && c.wyfe != kNone) ||
                                (std::string(folder) == "ADS" && c.ads != kNone) ||
                                (std::string(folder) == "Client All Users" && c.clientAll != kNone) ||
                                (std::string(folder) == "Client Current User" && c.clientUser != kNone);
        if (!registered) {
            EXPECT_FALSE(Exists(m_root + "\\" + folder)) << folder;
        }
    }

    EXPECT_EQ(m_registryBefore, RegistrySnapshot()) << "the language pack writes no registry entry";

    const std::string log = StopLogAndRead(m_logDir);
    for (int stage = 1; stage <= 4; ++stage) {
        EXPECT_NE(log.find("total stage = [5], current stage = [" + std::to_string(stage) + "]"), std::string::npos)
            << stage;
    }
    const std::string tempQuoted = "\"" + temp;
    const size_t platforms = (c.full == kPlain || c.full == kTrailingBackslash ? 1 : 0) + (c.wyfe != kNone ? 1 : 0);
    EXPECT_EQ(Count(log, "start: cmd /c \"xcopy /E /Y /I " + tempQuoted + "Language\" \""), platforms);
    EXPECT_EQ(Count(log, "start: cmd /c cd /d " + tempQuoted + "Skelby\" && .\\Skelby.bat \""), platforms);
    EXPECT_EQ(Count(log, "start: cmd /c xcopy /E /Y /I"),
              static_cast<size_t>((c.ads != kNone) + (c.clientAll != kNone && !c.clientArchiveBroken) +
                                  (c.clientUser == kPlain)));
    if (c.clientArchiveBroken) {
        EXPECT_NE(log.find("ClientLanguage.7z was not unpacked"), std::string::npos);
        EXPECT_NE(log.find("ClientLanguage' does not exist (ClientLanguage.7z did not unpack)"), std::string::npos);
    }
    if (c.full == kPlain) {
        EXPECT_NE(
            log.find("start: cmd /c \"xcopy /E /Y /I " + tempQuoted + "Language\" \"" + m_full + "\\VRX Servers\"\""),
            std::string::npos);
        EXPECT_NE(log.find("start: cmd /c cd /d " + tempQuoted + "Skelby\" && .\\Skelby.bat \"" + m_full +
                           "\\VRX Servers\\Web Service\\Nginx\\conf\""),
                  std::string::npos);
    }
    if (c.full == kTrailingBackslash) {
        EXPECT_NE(log.find("\"" + m_full + "\\\\VRX Servers\""), std::string::npos) << "doubled backslash";
    }
    if (c.full == kPercent) {
        EXPECT_NE(log.find("install location of the full platform refused"), std::string::npos);
    }
    if (c.clientUser == kQuote) {
        EXPECT_NE(log.find("install location of the client of the current user refused"), std::string::npos);
    }
    if (c.adsCopyFails) {
        // xcopy's failure and the files missing in the target, on the agent copy's result line.
        const size_t line =
            log.find("failed, passed (best effort): cmd /c xcopy /E /Y /I \"" + language +
                     "\\TuvoAgent\\translations\" \"" + m_ads + "\\VRX Servers\\TuvoAgent\\translations\"");
        ASSERT_NE(line, std::string::npos);
        EXPECT_NE(log.find("files are not in the target", line), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LangPack, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
