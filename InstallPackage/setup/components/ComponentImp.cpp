// The component base: the repair and upgrade flags, and the command helpers every component class has.
#include <windows.h>

#include <mutex>

#include "Component.h"
#include "plan/ComponentCommands.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "config/ModeMgr.h"

namespace SetUp {

namespace {
// The kill batch is written once per run; a worker that runs it never meets a half-written file.
std::mutex g_killBatchMutex;
} // namespace

CComponentImp::CComponentImp(int componentId, const std::string& installRoot, std::shared_ptr<const Run> run)
    : m_strInstallRoot(installRoot), m_nComponentId(componentId), m_run(std::move(run))
{}

void CComponentImp::SetFacts(const StepFacts& facts)
{
    auto run = std::make_shared<Run>(*m_run);
    run->step = facts;
    m_run = std::move(run);
}

// --- plans and the helpers over them --------------------------------------------------------------

namespace {
// The plan as the run waits for it: its service stops and removals with the run's bounds.
Plan WithRunBounds(const Plan& plan, const RunBounds& bounds)
{
    Plan bounded;
    for (Action action : plan.Actions()) {
        if (action.kind == ActionKind::kStopService || action.kind == ActionKind::kRemoveService)
            action.serviceWaits = bounds.service;
        bounded.Append(action);
    }
    return bounded;
}
} // namespace

StepResult CComponentImp::RunPlan(const std::string& step, const Plan& plan, const CancelQuery& cancelled)
{
    StepResult result = m_unit.Run(step, WithRunBounds(plan, GetRun().bounds), *GetRun().actions, cancelled);
    NoteEndedAtBound(step, result);
    // Inside a unit the engine records the unit's failure once, when it ends.
    if (!m_unit.Open() && result.status == StepResult::kFailed && m_installingUnit)
        m_installingUnit->Stop("step " + step + " stopped at a failed action");
    return result;
}

bool CComponentImp::RunOne(const char* helper, const Plan& plan)
{
    const StepResult result = m_unit.Run(helper, WithRunBounds(plan, GetRun().bounds), *GetRun().actions);
    NoteEndedAtBound(helper, result);
    return result.Ok();
}

void CComponentImp::NoteEndedAtBound(const std::string& step, const StepResult& result)
{
    for (const ActionResult& action : result.actions)
        if (action.timedOut)
            m_endedAtBound.push_back(step + ": " + action.description);
}

bool CComponentImp::WaitForCmd(const std::string& command, const std::string& first, const std::string& second)
{
    return RunOne("WaitForCmd", Plan().Command(commands::WaitForCmd(command, first, second)));
}

void CComponentImp::WaitForCmdExec(const std::string& command, const std::string& parameter)
{
    RunOne("WaitForCmdExec", Plan().Command(commands::WaitForCmdExec(command, parameter)));
}

void CComponentImp::CmdMoveDir(const std::string& source, const std::string& target)
{
    RunOne("CmdMoveDir", Plan().Move(source, target));
}

void CComponentImp::WaitForExecTimeout(const std::string& folder, const std::string& program,
                                       const std::string& parameter, unsigned long timeoutMs)
{
    RunOne("WaitForExecTimeout", Plan().RunBatch(folder, program, parameter).Within(timeoutMs));
}

void CComponentImp::InstallService(const std::string& batch, const std::string& folder, std::string parameter)
{
    if (!Base::CFileUtils::IsFileExist(folder + "\\" + batch))
        LOG("exec script is not exist %s, path at %s.", batch.c_str(), folder.c_str());
    else
        LOG("exec script %s, path at %s.", batch.c_str(), folder.c_str());
    const Plan plan = Plan().RunBatch(folder, batch, parameter);
    if (plan.Actions().front().line.IsValid())
        LOG("cmd:%s", plan.Actions().front().line.Str().c_str());
    RunOne("InstallService", plan);
}

void CComponentImp::WaitForBatch(const std::string& folder, const std::string& batch, unsigned long timeoutMs)
{
    RunOne("WaitForBatch", Plan().RunBatch(folder, batch).Within(timeoutMs));
}

void CComponentImp::WaitForBatchWithParam(const std::string& folder, const std::string& batch,
                                          const std::string& parameter)
{
    RunOne("WaitForBatchWithParam", Plan().RunBatch(folder, batch, parameter));
}

void CComponentImp::WaitForBatchWithParams(const std::string& folder, const std::string& batch,
                                           const std::string& parameters)
{
    RunOne("WaitForBatchWithParams", Plan().RunBatchArgs(folder, batch, parameters));
}

bool CComponentImp::DeleteDir(const std::string& folder)
{
    return RunOne("DeleteDir", Plan().RemoveFolder(folder));
}

bool CComponentImp::CmdCopyFile(const std::string& source, const std::string& target)
{
    return RunOne("CmdCopyFile", Plan().Copy(source, target));
}

bool CComponentImp::CmdDelFile(const std::string& file)
{
    return RunOne("CmdDelFile", Plan().Delete(file));
}

void CComponentImp::WaitForExec(const std::string& program, const std::string& parameters)
{
    LOG("file: %s, params: %s", program.c_str(), parameters.c_str());
    RunOne("WaitForExec", Plan().RunProgram(program, parameters));
}

void CComponentImp::KillProcessByName(const std::string& exeName, const std::string& exePath)
{
    LOG("kill process is %s, path at %s.", exeName.c_str(), exePath.c_str());
    std::string batch = Base::CFileUtils::GetTempDir() + "killprocess.bat";
    {
        std::lock_guard<std::mutex> lock(g_killBatchMutex);
        if (!Base::CFileUtils::IsFileExist(batch))
            Base::CFileUtils::liberateFileToTempDir("killprocess.bat", 392, "BAT");
    }
    const std::string logFile = m_strInstallRoot + "\\installation log\\killprocess.log";
    // The batch gets the name and the full path and reports to the log; its exit code means nothing.
    // What counts is the program of that path: it is ended by its image (a program of the same name
    // in another folder keeps running) and must be gone.
    RunOne("KillProcessByName",
           Plan().Command(commands::KillProcess(batch, exeName, exePath, logFile)).BestEffort().EndProcess(exePath));
}

bool CComponentImp::UninstallService(const std::string& serviceName)
{
    if (serviceName.empty())
        return true;
    LOG("delete service '%s'", serviceName.c_str());
    // Only a service whose program lies in this installation is ours to remove.
    return RunOne("UninstallService", Plan().RemoveService(serviceName, m_strInstallRoot));
}

void CComponentImp::QuotePath(std::string& text, bool add)
{
    if (add) {
        text = "\"" + text + "\"";
        return;
    }
    if (!text.empty() && text.front() == '"' && text.back() == '"')
        text = text.size() == 1 ? std::string() : text.substr(1, text.size() - 2);
}

} // namespace SetUp
