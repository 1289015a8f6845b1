// The ADS package's extraction run ("u"), as a deployment tool runs it: the package's archives and
// runtime installers land in the temporary folder and the run ends with 0, whatever the machine has
// installed; no check runs, nothing is installed and no window opens.
#include "E2eSupport.h"

#include <string>

using namespace e2e;

namespace {

class AdsE2e : public SetupE2e {
protected:
    void SetUp() override
    {
        SetupE2e::SetUp();
        if (SetUp::CConfigXmlHandler::GetInstance()->GetProductType() != SetUp::kProductAds)
            GTEST_SKIP() << "a case of the ADS package";
    }

    // A product registered as its own installer leaves it: its GUID, version and folder.
    static void Register(int productType, const std::string& version, const std::string& folder)
    {
        const std::string guid = SetUp::CRegeditInfo().GetProductGUID(productType);
        const std::string key = kWowUninstall + guid;
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, "ProductGuid", guid));
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, "DisplayVersion", version));
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, "InstallLocation", folder));
        MakeFolders(folder);
    }
};

TEST_F(AdsE2e, ExtractionRunWritesThePayloadWhateverIsInstalled)
{
    const char* const payload[] = {"ADS.7z",
                                   "TuvoAgent.7z",
                                   "PostgreSQL11.8.7z",
                                   "DBUpgradeTool.7z",
                                   "vcredist2008x86.exe",
                                   "vcredist2008x64.exe",
                                   "vcredist2010x86.exe",
                                   "vcredist2013x86.exe",
                                   "vcredist2013x64.exe",
                                   "vcredist2015x86.exe",
                                   "vcredist2015x64.exe"};
    const struct {
        const char* machine;
        const wchar_t* commandLine;
        int registeredType; // a product registered before the run; -1 for none
        const char* registeredVersion;
    } cases[] = {
        {"nothing installed", L"u", -1, ""},
        // The full platform excludes an ADS installation, and a newer ADS installation refuses this
        // package with a message: neither is looked at. Only the first character counts.
        {"the full platform installed", L"u --whatever", SetUp::kProductFull, "2.4.1"},
        {"a newer ADS installed", L"unpack", SetUp::kProductAds, "9.9.9"},
    };
    const std::string programFiles = std::string(kRoot).substr(0, 3) + "Program Files (x86)\\" + m_brand;
    for (const auto& c : cases) {
        ClearRegistrations();
        RemoveTree(TempFolder());
        if (c.registeredType >= 0)
            Register(c.registeredType, c.registeredVersion, m_root + "\\Installed");
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess setup(c.commandLine, m_temp);
        ASSERT_TRUE(setup.Started());
        EXPECT_EQ(setup.WaitExit(kPageTimeoutMs), 0) << c.machine << "\n" << RunLog();
        const std::string log = RunLog();
        EXPECT_NE(log.find("ADS.exe unzip component finished"), std::string::npos) << c.machine << "\n" << log;
        for (const char* file : payload) {
            const std::string path = TempFolder() + "\\" + file;
            EXPECT_FALSE(ReadFile(path).empty()) << c.machine << ": " << path;
        }
        EXPECT_EQ(ReadFile(TempFolder() + "\\ADS.7z").substr(0, 2), "7z") << c.machine;
        // Nothing was checked, told or installed.
        for (const char* line : {"start check before install", "CheckBeforeSlient", "message not shown",
                                 "message: ", "installing start", "silent install into"})
            EXPECT_EQ(log.find(line), std::string::npos) << c.machine << ": " << line << "\n" << log;
        EXPECT_FALSE(Exists(programFiles)) << c.machine;
        EXPECT_FALSE(Exists(TempFolder() + "\\ADS")) << c.machine << ": nothing is unpacked";
        if (c.registeredType < 0)
            EXPECT_TRUE(SetUp::CRegeditInfo().GetInstallLocation(SetUp::kProductAds, HKEY_LOCAL_MACHINE).empty());
        Note(m_case + ": " + c.machine + ": exit code 0, payload in the temporary folder");
    }
}

} // namespace
