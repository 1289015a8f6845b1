// The component steps run for real, one component object at a time (StepsTestSupport.h). The cases of
// each component are in <Component>StepsTest.cpp beside this file; this file holds the program's
// start and the shared helpers.
#include "StepsTestSupport.h"
#include "engine/tests/UnitSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "base/ServerManager.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"

namespace stepstest {

namespace {
// Set once in main from the argument left after GoogleTest has taken its own flags; stays empty
// when the program is started without one.
std::string g_service;

// Wine by default shows the Unix root as drive Z:, so "/build/idle.exe" becomes
// "Z:\build\idle.exe". A path that already has a drive only gets its slashes turned.
std::string WinePath(std::string path)
{
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}
} // namespace

const std::string& StandinService()
{
    return g_service;
}

void PrepareRun(Run run, const std::string& installedVersion, int installType)
{
    // The installed product is the program's own package's.
    const int product = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
    SetUp::CRegeditInfo registry;
    // Deleted for every kind of run, so that values registered by an earlier test cannot make a
    // fresh run or a repair look like an upgrade. Only an upgrade writes them again.
    registry.DeleteProductKey(product);
    if (run == Run::kUpgrade) {
        registry.WriteUninstallValue("ProductGuid", registry.GetProductGUID(product), product);
        registry.WriteUninstallValue("DisplayVersion", installedVersion, product);
    }
    SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
    mode->DetectInstallMode();
    // Set after the detection, so that the test's choice of install type is what stands.
    mode->SetInstallType(installType);
    // Written on each call, which also ends a repair chosen earlier. An upgrade has no operate
    // type here: only the registered values tell it from a first installation.
    SetUp::CInstallState::GetInstance()->SetOperateType(run == Run::kRepair ? SetUp::kOperateRepair
                                                                            : SetUp::kOperateNone);
}

void WriteRegisteringScript(const std::string& folder, const std::string& script, const std::string& service,
                            const std::string& program)
{
    MakeFolders(folder);
    CopyFileA(g_service.c_str(), (folder + "\\" + program).c_str(), FALSE);
    // %~dp0 is the script's own folder with its trailing backslash, so the program name follows
    // without a separator. The inner escaped quotes stay in the registered path, which the blank
    // in the work folder's name requires, and sc needs the blank after each "=".
    WriteFile(folder + "\\" + script,
              "@echo off\r\nsc create \"" + service + "\" binPath= \"\\\"%~dp0" + program + "\\\"\" start= demand\r\n");
}

void RemoveService(const std::string& service)
{
    Base::CServerManager::GetInstance()->deleteService(service);
}

// The operation that supplies the run for a newly made component is also the one the unit reports
// to, so the returned texts are those of this call's own operation.
std::vector<std::string> InstallThroughTheUnit(int id, std::shared_ptr<SetUp::CComponentImp> component)
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const auto operation = enginetest::AloneOperation(kRoot, 2);
    if (!component)
        component = engine->CreateComponent(kRoot, operation->run);
    enginetest::InstallOneUnit(*operation, id, kRoot, component);
    return operation->Outcome().FailureTexts();
}

std::string PreloadValue()
{
    // The client's step writes the value in the machine's 64-bit view: read there, whatever this build's
    // own view is.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return "<none>";
    char data[MAX_PATH * 2] = {};
    DWORD size = sizeof data;
    const LONG read = RegGetValueA(key, nullptr, "PreloadDll", RRF_RT_REG_SZ, nullptr, data, &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS ? std::string(data) : std::string("<none>");
}

std::string FailedActionsOf(const std::string& log, const std::string& step)
{
    std::string failed;
    const std::string marker = step + " [";
    // Each hit is cut from the marker to the end of its line, so whatever precedes the step's name
    // is dropped. On a last line without a line break, find gives npos and substr simply takes the
    // rest.
    for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
        const std::string line = log.substr(at, log.find('\n', at) - at);
        if (line.find("] FAILED") != std::string::npos)
            failed += line + "\n";
    }
    return failed;
}

} // namespace stepstest

using namespace stepstest;
using namespace enginetest;

// The helpers themselves: the run a test chooses is the run the component object sees.
TEST(StepsHarness, TheChosenRunIsWhatTheComponentObjectSees)
{
    PrepareRun(Run::kUpgrade, "1.01.001");
    {
        // Each object lives in a block of its own, made after its run is prepared and gone before
        // the next one is.
        SetUp::CComponent component(SetUp::kComponentKps, kRoot, enginetest::ComponentRun(kRoot));
        EXPECT_TRUE(component.IsUpgrade());
        EXPECT_FALSE(component.IsRepair());
        EXPECT_EQ(component.GetInstalledVersion(), "1.01.001");
    }
    PrepareRun(Run::kRepair);
    {
        SetUp::CComponent component(SetUp::kComponentKps, kRoot, enginetest::ComponentRun(kRoot));
        EXPECT_TRUE(component.IsRepair());
        EXPECT_FALSE(component.IsUpgrade());
    }
    PrepareRun(Run::kFresh, "", SetUp::kInstallTypeMirrorHotSpare);
    {
        SetUp::CComponent component(SetUp::kComponentKps, kRoot, enginetest::ComponentRun(kRoot));
        EXPECT_FALSE(component.IsRepair() || component.IsUpgrade());
        EXPECT_TRUE(SetUp::CModeMgr::GetInstance()->IsMirrorHotSpare());
    }
    const std::string folder = kWork + "\\harness";
    WriteRegisteringScript(folder, "install.bat", "Harness Service", "harness.exe");
    SetUp::CComponent component(SetUp::kComponentKps, kRoot, enginetest::ComponentRun(kRoot));
    component.InstallService("install.bat", folder, "");
    // The start type comes from "start= demand" in the script, which shows that the batch file
    // really ran.
    EXPECT_EQ(ServiceStartType("Harness Service"), SERVICE_DEMAND_START);
    RemoveService("Harness Service");
    EXPECT_EQ(ServiceStartType("Harness Service"), -1);
    // The mode and state objects are shared by the whole process, so the mirror install type is
    // cleared for the tests that follow.
    PrepareRun(Run::kFresh);
}

int main(int argc, char** argv)
{
    // Handled before anything else: a copy started as an idle program must not touch the work
    // folder, the log or the registry of the test that started it.
    if (argc == 2 && std::string(argv[1]) == "--idle") {
        Sleep(5 * 60 * 1000); // a program of a product (IdleProgram); the test ends it
        return 0;
    }
    // Removes GoogleTest's own flags from argv, so the service program's path is argv[1]
    // afterwards.
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1)
        g_service = WinePath(argv[1]);
    UseFreshWorkFolder(kWork);
    MakeFolders(kLogDir);
    StartLog(kLogDir);
    // Comes before PrepareRun, which asks for the product's type and GUID.
    SetUp::CConfigXmlHandler::GetInstance()->InitProductGUID();
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    PrepareRun(Run::kFresh);
    return RUN_ALL_TESTS();
}
