// A silent installation killed halfway: the rerun that completes it, and the run record the killed run
// leaves for the next start-up.
#include "E2eSupport.h"

#include <algorithm>
#include <string>

#include "base/ServerManager.h"
#include "components/ComponentTable.h"
#include "config/Catalogue.h"
#include "engine/ProcessMgr.h"
#include "plan/RunRecordFile.h"

using namespace e2e;

namespace {

// A silent installation ended halfway (its process tree killed once the second server group has
// installed the plug-in device gateway) and run again: the rerun completes it (the units the first run
// installed kept, the ones it began done again, their services removed and gone before their scripts
// register them again) and ends with 0, every service of the installed rows registered.
TEST_F(FullE2e, KilledHalfwayAndRunAgainEndsWith0OnlyWithEveryServiceRegistered)
{
    {
        SetupProcess first(L"s", m_temp);
        ASSERT_TRUE(first.Started());
        const bool halfway = UiDriver::WaitUntil(
            [&] { return RunLog().find("start installing component[11]") != std::string::npos; }, kInstallTimeoutMs);
        ASSERT_TRUE(halfway) << RunLog();
        EndProcessTree(first.Pid());
        EXPECT_NE(first.WaitExit(kPageTimeoutMs), 0);
    }
    const std::string gateway = SetUp::Row(SetUp::kComponentThirdPluginServer).services.front();
    EXPECT_TRUE(Base::CServerManager::GetInstance()->isServiceExist(gateway)) << "the first run registered it";

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess again(L"s", m_temp);
    ASSERT_TRUE(again.Started());
    const long long code = again.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    std::string missing;
    for (const std::string& service : PlatformServerServices())
        if (!Base::CServerManager::GetInstance()->isServiceExist(service))
            missing += " \"" + service + "\"";
    EXPECT_EQ(code, 0) << log;
    EXPECT_EQ(missing, "") << log;
    EXPECT_EQ(log.find("finished with failures"), std::string::npos) << log;
    EXPECT_NE(log.find("did not finish: this run completes it"), std::string::npos) << log;
    Note(m_case + ": rerun exit code " + std::to_string(code) +
         (missing.empty() ? ", every service registered" : ", missing:" + missing));
}

// A silent installation killed once its run record names a unit begun leaves the record of its operation
// (where, what was chosen, the units begun and not ended, no end); the next run's start-up logs that
// the operation did not finish and names those units, and once that run has finished the record is
// settled: nothing is left unfinished for the run after it.
TEST_F(FullE2e, KilledRunLeavesItsRecordAndTheNextRunLogsTheUnfinishedOperation)
{
    const std::string record = SetUp::InstallRunRecordPath();
    DeleteFileW(Base::StringToWString(record).c_str());
    auto reading = [&] { return SetUp::ReadRunRecord(SetUp::ReadRunRecordFile(record)); };
    {
        SetupProcess first(L"s", m_temp);
        ASSERT_TRUE(first.Started());
        const bool begun = UiDriver::WaitUntil(
            [&] {
                const SetUp::RunRecordReading now = reading();
                return !now.operations.empty() && !now.operations.back().notEnded.empty();
            },
            kInstallTimeoutMs);
        ASSERT_TRUE(begun) << SetUp::ReadRunRecordFile(record) << RunLog();
        EndProcessTree(first.Pid());
        EXPECT_NE(first.WaitExit(kPageTimeoutMs), 0);
    }
    const std::string killedText = SetUp::ReadRunRecordFile(record);
    const SetUp::RunRecordReading killed = SetUp::ReadRunRecord(killedText);
    ASSERT_EQ(killed.operations.size(), 1u) << killedText;
    const SetUp::RecordedOperation operation = killed.operations.front();
    EXPECT_EQ(operation.start.operation, "install");
    EXPECT_EQ(operation.start.root, m_installRoot) << killedText;
    EXPECT_FALSE(operation.finished) << killedText;
    ASSERT_FALSE(operation.notEnded.empty()) << killedText;
    for (int id : operation.begun)
        EXPECT_NE(std::find(operation.start.components.begin(), operation.start.components.end(), id),
                  operation.start.components.end())
            << "unit " << id << " is not of the selection\n"
            << killedText;

    m_logStart = ReadFile(m_logFile).size();
    SetupProcess again(L"s", m_temp);
    ASSERT_TRUE(again.Started());
    const long long code = again.WaitExit(kInstallTimeoutMs);
    const std::string log = RunLog();
    const std::string told = SetUp::UnfinishedOperationLine(operation, SetUp::GetComponentName);
    EXPECT_NE(log.find(told), std::string::npos) << told << "\n" << log;

    const std::string afterText = SetUp::ReadRunRecordFile(record);
    const SetUp::RunRecordReading after = SetUp::ReadRunRecord(afterText);
    ASSERT_FALSE(after.operations.empty()) << afterText;
    EXPECT_TRUE(after.operations.back().finished) << afterText;
    EXPECT_EQ(after.operations.back().outcome, code == 0 ? "succeeded" : "failed") << afterText;
    EXPECT_TRUE(after.Unfinished().empty()) << afterText;
    DeleteFileW(Base::StringToWString(record).c_str());
    Note(m_case + ": killed with " + std::to_string(operation.notEnded.size()) +
         " unit(s) begun and not ended; the rerun logged: " + told + "; rerun exit code " + std::to_string(code));
}

} // namespace
