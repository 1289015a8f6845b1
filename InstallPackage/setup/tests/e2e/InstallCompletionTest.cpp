// A silent installation ended halfway (its process tree killed, as a machine that goes down) and the
// silent run after it, which completes that installation: the units the first run installed are kept,
// the ones it began and did not end are done again, and the run ends with 0 and a complete installation.
#include "E2eSupport.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/ServerManager.h"
#include "components/ComponentTable.h"
#include "config/Catalogue.h"
#include "engine/InstallCompletion.h"
#include "engine/ProcessMgr.h"
#include "plan/RunRecordFile.h"

using namespace e2e;

namespace {

bool Has(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

class CompletionE2e : public FullE2e {
protected:
    // A silent installation killed while the register script `script` of the service `held` holds in
    // its unit's folder (the unit, `heldUnit`, begun and not ended) once `mustBeInstalled` has ended installed; then the next "s",
    // which must complete it: it says so and names the units it takes up and keeps, does none of the kept
    // ones again, takes up the held one, ends with 0 with every service registered, the uninstall entry
    // written, the held and kept units' folders there and the record settled. The completion read from
    // the killed run's record.
    SetUp::InstallCompletion KillAndComplete(const std::string& held, const std::string& script, int heldUnit,
                                             int mustBeInstalled)
    {
        const SetUp::InstallCompletion expected = KillInsideAUnit(held, script, heldUnit, mustBeInstalled);
        const std::string record = SetUp::InstallRunRecordPath();
        m_logStart = ReadFile(m_logFile).size();
        SetupProcess again(L"s", m_temp);
        EXPECT_TRUE(again.Started());
        const long long code = again.WaitExit(kInstallTimeoutMs);
        const std::string missing = ExpectCompleted(expected, code, heldUnit, mustBeInstalled);
        Note(m_case + ": killed with " + std::to_string(expected.kept.size()) + " unit(s) installed and " +
             std::to_string(expected.takenUp.size()) + " to do; the rerun kept them, took up the rest and ended with " +
             std::to_string(code) + (missing.empty() ? ", complete" : ", missing:" + missing));
        return expected;
    }

    // The silent installation killed while the script holds (see KillAndComplete); the completion its
    // record leaves, checked to keep `mustBeInstalled` and take up `heldUnit`.
    SetUp::InstallCompletion KillInsideAUnit(const std::string& held, const std::string& script, int heldUnit,
                                             int mustBeInstalled)
    {
        const std::string heldFolder = m_installRoot + "\\" + SetUp::Row(heldUnit).folder + "\\";
        auto scriptHolds = [&] {
            for (const std::string& line : Records(script))
                if (line.find(heldFolder) != std::string::npos)
                    return true;
            return false;
        };
        const std::string record = SetUp::InstallRunRecordPath();
        DeleteFileW(Base::StringToWString(record).c_str());
        const std::string hold = StandinRecordFolder() + "\\" + held + ".hold";
        WriteFile(hold, "");
        auto reading = [&] { return SetUp::ReadRunRecord(SetUp::ReadRunRecordFile(record)); };
        {
            SetupProcess first(L"s", m_temp);
            EXPECT_TRUE(first.Started());
            const bool atBoundary = UiDriver::WaitUntil(
                [&] {
                    const SetUp::RunRecordReading now = reading();
                    return !now.operations.empty() && Has(now.operations.back().installed, mustBeInstalled) &&
                           Has(now.operations.back().notEnded, heldUnit) && scriptHolds();
                },
                kInstallTimeoutMs);
            EXPECT_TRUE(atBoundary) << SetUp::ReadRunRecordFile(record) << RunLog();
            EndProcessTree(first.Pid());
            EXPECT_NE(first.WaitExit(kPageTimeoutMs), 0);
        }
        EXPECT_TRUE(DeleteFileA(hold.c_str())) << hold;
        const std::string killedText = SetUp::ReadRunRecordFile(record);
        const SetUp::InstallCompletion expected =
            SetUp::InstallToComplete(SetUp::ReadRunRecord(killedText).Unfinished());
        EXPECT_TRUE(expected.completes) << killedText;
        EXPECT_EQ(expected.start.root, m_installRoot) << killedText;
        EXPECT_TRUE(Has(expected.kept, mustBeInstalled)) << killedText;
        EXPECT_TRUE(Has(expected.takenUp, heldUnit)) << killedText;
        EXPECT_TRUE(SetUp::CRegeditInfo().GetInstallLocation(SetUp::kProductFull, HKEY_LOCAL_MACHINE).empty())
            << "the entry comes after the units";
        return expected;
    }

    // The run after the killed one (its exit code `code`) completed it: it said so and named the units it
    // takes up and keeps, did none of the kept ones again, took up the held one, ended with 0 with every
    // service registered, the uninstall entry written, the held and kept units' folders there and the
    // record settled. Returns what is missing ("" when complete).
    std::string ExpectCompleted(const SetUp::InstallCompletion& expected, long long code, int heldUnit,
                                int mustBeInstalled)
    {
        const std::string record = SetUp::InstallRunRecordPath();
        const std::string log = RunLog();
        EXPECT_EQ(code, 0) << log;
        const std::string told = SetUp::InstallCompletionLine(expected, SetUp::GetComponentName);
        EXPECT_NE(log.find(told), std::string::npos) << told << "\n" << log;
        for (int id : expected.kept) {
            const std::string name = SetUp::GetComponentName(id);
            EXPECT_NE(log.find(name + " is kept: the unfinished run installed it"), std::string::npos)
                << name << "\n" << log;
            EXPECT_EQ(log.find(name + " installing start"), std::string::npos) << name << " was done again\n" << log;
        }
        EXPECT_NE(log.find(SetUp::GetComponentName(heldUnit) + " installing start"), std::string::npos)
            << "the unit begun and not ended is done again\n"
            << log;

        std::string missing;
        for (const std::string& service : PlatformServerServices())
            if (!Base::CServerManager::GetInstance()->isServiceExist(service))
                missing += " service " + service + ";";
        if (SetUp::CRegeditInfo().GetInstallLocation(SetUp::kProductFull, HKEY_LOCAL_MACHINE).empty())
            missing += " the uninstall entry;";
        for (int id : {mustBeInstalled, heldUnit}) {
            const std::string folder = m_installRoot + "\\" + SetUp::Row(id).folder;
            if (!Exists(folder))
                missing += " " + folder + ";";
        }
        EXPECT_EQ(missing, "") << log;

        const std::string afterText = SetUp::ReadRunRecordFile(record);
        const SetUp::RunRecordReading after = SetUp::ReadRunRecord(afterText);
        EXPECT_FALSE(after.operations.empty()) << afterText;
        EXPECT_TRUE(after.Unfinished().empty()) << afterText;
        if (!after.operations.empty())
            EXPECT_EQ(after.operations.back().outcome, "succeeded") << afterText;
        DeleteFileW(Base::StringToWString(record).c_str());
        return missing;
    }
};

// Killed once the database group has installed SYS's unit while the streaming gateway's register script
// holds: the database's unit is kept.
TEST_F(CompletionE2e, InstallationKilledAfterSysIsCompletedByTheNextSilentRun)
{
    const SetUp::InstallCompletion completion =
        KillAndComplete("STREAM", "install.bat", SetUp::kComponentStreamingGateway, SetUp::kComponentSys);
    EXPECT_TRUE(Has(completion.kept, SetUp::kComponentDatabase));
    EXPECT_FALSE(completion.clearsDataPath);
}

// Killed inside the database's unit, after its initialisation made the cluster and while its service's
// register script holds (the second server group's gateway installed): the completion clears the data
// path the killed run made, so that the unit done again does not meet that cluster as an old one.
TEST_F(CompletionE2e, InstallationKilledInsideTheDatabasesUnitIsCompletedByTheNextSilentRun)
{
    const SetUp::InstallCompletion completion =
        KillAndComplete("PostgreSQL", "InstallService.bat", SetUp::kComponentDatabase, SetUp::kComponentThirdPluginServer);
    EXPECT_TRUE(completion.clearsDataPath);
}

// Killed inside the database's unit as above, then run through its pages: the start page shows the
// unfinished installation's folders, and Install Now goes on with it (the same completion as the silent
// run's: the units kept, the database's unit taken up on a cleared data path) to the finish page and 0.
TEST_F(CompletionE2e, InstallationKilledInsideAUnitIsCompletedThroughThePages)
{
    const SetUp::InstallCompletion expected = KillInsideAUnit(
        "PostgreSQL", "InstallService.bat", SetUp::kComponentDatabase, SetUp::kComponentThirdPluginServer);
    EXPECT_TRUE(expected.clearsDataPath);
    m_logStart = ReadFile(m_logFile).size();
    SetupProcess setup(L"", m_temp);
    ASSERT_TRUE(setup.Started());
    HWND start = AcceptLicence(setup);
    ASSERT_TRUE(start);
    EXPECT_EQ(Base::WStringToString(UiDriver::Text(start, IDC_START_PROGRAM_EDIT)), expected.start.root);
    EXPECT_EQ(Base::WStringToString(UiDriver::Text(start, IDC_START_DATA_EDIT)), expected.start.dataPath);
    EXPECT_TRUE(UiDriver::Click(start, IDC_START_NEXT));
    // Nothing asks to clear the install folder: what the killed run installed there is kept.
    HWND progress = setup.WaitWindow(IDC_INSTALL_PROGRESS, kPageTimeoutMs);
    ASSERT_TRUE(progress) << "the progress page did not open\n" << RunLog();
    Note(m_case + ": page passed: progress page");
    HWND finish = setup.WaitWindow(IDC_FINISH_COMPLETE, kInstallTimeoutMs);
    ASSERT_TRUE(finish) << "the finish page did not open\n" << RunLog();
    UiDriver::Settle(finish);
    Shoot(finish, m_case + "_finish_page");
    EXPECT_EQ(UiDriver::Text(finish, -1), L"Installation completed.");
    EXPECT_TRUE(UiDriver::Click(finish, IDC_FINISH_COMPLETE));
    const long long code = setup.WaitExit(kPageTimeoutMs);
    EXPECT_NE(RunLog().find("Install Now completes it"), std::string::npos) << RunLog();
    const std::string missing =
        ExpectCompleted(expected, code, SetUp::kComponentDatabase, SetUp::kComponentThirdPluginServer);
    Note(m_case + ": killed with " + std::to_string(expected.kept.size()) + " unit(s) installed and " +
         std::to_string(expected.takenUp.size()) + " to do; Install Now kept them, took up the rest, finish page, exit " +
         std::to_string(code) + (missing.empty() ? ", complete" : ", missing:" + missing));
}

} // namespace
