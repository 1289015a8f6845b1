// The QuavServer component's steps run for real (StepsTestSupport.h): the component object's installing
// and installed steps around the unpacking of the test package's QuavServer.7z, with the installer's
// delete_npf.bat (BAT 515) and Npf.7z (ZIP 398) from the package. The stand-in scripts and programs
// record their runs in the record folder.
#include "components/tests/StepsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "config/ConfigXmlHandler.h"
#include "config/RegeditInfo.h"
#include "components/Component.h"

using namespace stepstest;
using namespace enginetest;

namespace {

// (Functions: the folders they start from are another file's constants.)
std::string QuavFolder()
{
    return kRoot + "\\VRX Servers\\QuavServer";
}
std::string NpfFolder()
{
    return kWork + "\\Npf"; // beside the install root
}
const char* const kFinished = "execute file{delete_npf.bat} finished.";
const char* const kNotWritten = "liberate file{delete_npf.bat} failed.";

// The lines "<name>|<working folder>|<arguments>" a stand-in recorded.

// The lines of the log that end with the text: the step's own log lines, not the executor's lines
// that describe the action logging it (those quote the text).
int Count(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        const size_t end = at + what.size();
        if (end == text.size() || text[end] == '\r' || text[end] == '\n')
            ++count;
    }
    return count;
}

// The service's state once it is no longer on its way (a bounded wait: the service manager tells no one).
DWORD SettledState(const std::string& service)
{
    SERVICE_STATUS status = {};
    const DWORD begin = GetTickCount();
    while (Base::CServerManager::GetInstance()->queryServiceStatus(service, status) &&
           (status.dwCurrentState == SERVICE_START_PENDING || status.dwCurrentState == SERVICE_STOP_PENDING) &&
           GetTickCount() - begin < 20000)
        Sleep(20);
    return status.dwCurrentState;
}

// What the engine does between the steps: the component's archive unpacked into its folder.
void UnpackQuavServer()
{
    ASSERT_TRUE(Base::CFileUtils::liberateFileToTempDir("QuavServer.7z", 241, "ZIP"));
    Base::CFileUtils::liberate7zaExe();
    ASSERT_TRUE(Base::CFileUtils::unrarFile(QuavFolder(), Base::CFileUtils::GetTempDir() + "QuavServer.7z"));
}

// A first installation: the install root registered as this product's, so that the engine's install
// path (and the Npf folder beside it) follows from it.
void PrepareFirstInstallation()
{
    PrepareRun(Run::kFresh);
    SetUp::CRegeditInfo registry;
    registry.SetProductType(SetUp::CConfigXmlHandler::GetInstance()->GetProductType());
    ASSERT_TRUE(registry.WriteInstallLocation(kRoot));
    RemoveTree(StandinRecordFolder());
}

} // namespace

// A first installation, then the same component installed over itself: the scripts of an earlier
// installation run only when they are there; the installer's batch runs each time; the Npf package
// goes beside the install root and its installer has ended before the service is registered.
TEST(QuavServerSteps, FirstInstallationThenAgainOverIt)
{
    PrepareFirstInstallation();
    const std::string temp = Base::CFileUtils::GetTempDir();
    {
        SetUp::CComponent component(SetUp::kComponentQuavServer, kRoot, enginetest::ComponentRun(kRoot));
        component.installing();
        EXPECT_TRUE(Records("stop.bat").empty()) << "no component folder yet";
        EXPECT_TRUE(Records("uninstall.bat").empty());
        const std::vector<std::string> batch = Records("delete_npf.bat");
        ASSERT_EQ(batch.size(), 1u);
        EXPECT_EQ(batch[0], "delete_npf.bat|" + temp.substr(0, temp.size() - 1) + "|");
        UnpackQuavServer();
        component.installed();
    }
    EXPECT_EQ(ServiceStartType("QuavServer"), SERVICE_AUTO_START);
    EXPECT_EQ(SettledState("QuavServer"), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_TRUE(Exists(NpfFolder() + "\\npf_Install.exe"));
    EXPECT_FALSE(Exists(kRoot + "\\Npf"));
    std::vector<std::string> npf = Records("npf_Install.exe");
    ASSERT_EQ(npf.size(), 1u);
    EXPECT_EQ(npf[0], "npf_Install.exe|" + NpfFolder() + "|");
    // The component registered its service with its install script, given the empty parameter.
    const std::vector<std::string> install = Records("install.bat");
    ASSERT_EQ(install.size(), 1u);
    EXPECT_EQ(install[0], "install.bat|" + QuavFolder() + "|\"\"");
    EXPECT_EQ(Records("start.bat").size(), 1u);

    // Over the installed component: its scripts stop and remove it before the unpacking.
    {
        SetUp::CComponent component(SetUp::kComponentQuavServer, kRoot, enginetest::ComponentRun(kRoot));
        component.installing();
        EXPECT_EQ(Records("stop.bat").size(), 1u);
        EXPECT_EQ(Records("uninstall.bat").size(), 1u);
        EXPECT_EQ(Records("delete_npf.bat").size(), 2u);
        EXPECT_EQ(ServiceStartType("QuavServer"), -1) << "the service is gone before the unpacking";
        UnpackQuavServer();
        component.installed();
    }
    EXPECT_EQ(SettledState("QuavServer"), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(Records("npf_Install.exe").size(), 2u);

    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_EQ(Count(log, kFinished), 2);
    EXPECT_EQ(Count(log, kNotWritten), 0);
    EXPECT_EQ(Count(log, "Quav Server start.bat"), 2);
    EXPECT_EQ(Count(log, "npf_Install.exe not exist..."), 0);
    EXPECT_EQ(Count(log, "QuavServer uninstall failed"), 0);
    EXPECT_EQ(FailedActionsOf(log, "SetUp::CComponent::QuavServerInstalling"), "");
    EXPECT_EQ(FailedActionsOf(log, "SetUp::CComponent::QuavServerInstalled"), "");
    RemoveService("QuavServer");
}

// The installer's batch that cannot be written for this run is not run, and neither is the copy an
// earlier run left in the temporary folder (held open here, so that it can be neither deleted nor
// replaced): the step says so once and goes on.
TEST(QuavServerStepsStaleBatch, AnEarlierRunsBatchIsNeverRunInPlaceOfThisRunsOwn)
{
    PrepareFirstInstallation();
    const std::string stale = Base::CFileUtils::GetTempDir() + "delete_npf.bat";
    WriteFile(stale, "@echo off\r\n>>\"%SystemDrive%\\StandinRecords\\stale.log\" echo stale\r\n");
    HANDLE held = CreateFileW(Base::StringToWString(stale).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    MakeFolders(StandinRecordFolder());
    {
        SetUp::CComponent component(SetUp::kComponentQuavServer, kRoot, enginetest::ComponentRun(kRoot));
        component.installing();
    }
    CloseHandle(held);
    EXPECT_TRUE(Records("stale").empty());
    EXPECT_TRUE(Records("delete_npf.bat").empty());

    const std::string log = StopLogAndRead(kLogDir);
    EXPECT_EQ(Count(log, kNotWritten), 1);
    EXPECT_EQ(Count(log, kFinished), 0);
    EXPECT_EQ(FailedActionsOf(log, "SetUp::CComponent::QuavServerInstalling"), "");
}
