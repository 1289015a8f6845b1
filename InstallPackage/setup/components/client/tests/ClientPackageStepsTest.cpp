// The desktop client's steps (component 101) run for real in the desktop-client package's own
// configuration (product type 1) and with its payload, as that package installs the client: its
// archive unpacked between the two steps, no setup program of its own. A first installation, a repair
// and an upgrade, one after another on the same folder (StepsTestSupport.h).
#include "components/tests/StepsTestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/ConfigXmlHandler.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"

using namespace stepstest;
using namespace enginetest;

namespace {

const char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Whether a stand-in's record ends with these arguments.
bool RecordedWith(const std::vector<std::string>& records, const std::string& arguments)
{
    for (const std::string& record : records)
        if (record.size() >= arguments.size() && record.compare(record.size() - arguments.size(), arguments.size(),
                                                                arguments) == 0)
            return true;
    return false;
}

} // namespace

TEST(ClientPackageSteps, FirstInstallationRepairAndUpgrade)
{
    ASSERT_EQ(SetUp::CConfigXmlHandler::GetInstance()->GetProductType(), SetUp::kProductClient);
    const std::string client = kRoot + "\\Client";
    const std::string version = client + "\\Version.v";
    const std::string preload = "\"" + client + "\\SubProcess.exe\"";

    {
        SCOPED_TRACE("first installation");
        PrepareRun(Run::kFresh);
        RemoveTree(StandinRecordFolder());
        EXPECT_EQ(InstallThroughTheUnit(SetUp::kComponentClient), std::vector<std::string>{});
        EXPECT_TRUE(Exists(client + "\\standin.txt")) << "the client's archive is unpacked into its folder";
        EXPECT_TRUE(Records("setup.exe").empty()) << "this package runs no setup program of the client";
        EXPECT_EQ(PreloadValue(), preload);
        EXPECT_EQ(Records("installer.bat").size(), 1u) << "the client framework is prepared";
        EXPECT_TRUE(Records("HighDpiUnaware.bat").empty());
        EXPECT_TRUE(Records("unins000.exe").empty());
        EXPECT_NE(ReadFile(version).find("<Version>2.4.1</Version>"), std::string::npos);
    }
    {
        SCOPED_TRACE("repair");
        PrepareRun(Run::kRepair);
        RemoveTree(StandinRecordFolder());
        RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kRunKey, "PreloadDll");
        DeleteFileA(version.c_str());
        EXPECT_EQ(InstallThroughTheUnit(SetUp::kComponentClient), std::vector<std::string>{});
        EXPECT_EQ(Records("HighDpiUnaware.bat").size(), 1u);
        EXPECT_TRUE(Records("installer.bat").empty()) << "only a first installation prepares the framework";
        EXPECT_EQ(PreloadValue(), "<none>") << "only a first installation writes the preload value";
        EXPECT_TRUE(Records("unins000.exe").empty()) << "the player stays";
        EXPECT_NE(ReadFile(version).find("<Version>2.4.1</Version>"), std::string::npos) << "the version file again";
    }
    {
        SCOPED_TRACE("upgrade from 1.04.000");
        PrepareRun(Run::kUpgrade, "1.04.000");
        ASSERT_TRUE(SetUp::CProcessMgr::GetInstance()->CreateComponent(kRoot)->IsUpgrade());
        RemoveTree(StandinRecordFolder());
        // What the older client left: render libraries and the SDK's old OpenSSL libraries.
        const std::vector<std::string> old = {client + "\\pd\\MP_Render.dll", client + "\\D3DX9_43.dll",
                                              client + "\\Pelvane\\D3DCompiler_47.dll",
                                              client + "\\WyfeNetSDKCom\\ssleay32.dll",
                                              client + "\\WyfeNetSDKCom\\libeay32.dll"};
        for (const std::string& file : old) {
            MakeFolders(file.substr(0, file.rfind('\\')));
            WriteFile(file, "old");
        }
        EXPECT_EQ(InstallThroughTheUnit(SetUp::kComponentClient), std::vector<std::string>{});
        for (const std::string& file : old)
            EXPECT_FALSE(Exists(file)) << file;
        // The separately installed player of a version before 1.05.000 is removed before the unpacking.
        EXPECT_TRUE(RecordedWith(Records("unins000.exe"), "|/silent /VERYSILENT /suppressmsgboxes"))
            << testing::PrintToString(Records("unins000.exe"));
        EXPECT_TRUE(Records("HighDpiUnaware.bat").empty());
        EXPECT_TRUE(Records("installer.bat").empty());
        EXPECT_TRUE(Records("setup.exe").empty());
        EXPECT_TRUE(Exists(client + "\\standin.txt"));
    }
    RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kRunKey, "PreloadDll");
}
