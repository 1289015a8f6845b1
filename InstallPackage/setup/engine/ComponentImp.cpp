// The component base: the repair and upgrade flags, and the command helpers every component class has.
#include <windows.h>
#include <shellapi.h>

#include <mutex>

#include "Component.h"
#include "ComponentCommands.h"
#include "ProcessMgr.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "config/ModeMgr.h"

namespace SetUp {

namespace {
// The kill batch is written once per run; a worker that runs it never meets a half-written file.
std::mutex g_killBatchMutex;
} // namespace

// Both flags and the installed version are read from the two singletons here, so the run mode must
// be settled before a component is built.
CComponentImp::CComponentImp(int componentId, const std::string& installRoot)
    : m_strInstallRoot(installRoot), m_nComponentId(componentId)
{
    CModeMgr* mode = CModeMgr::GetInstance();
    m_bUpgrade = mode->GetRunMode() == kInstallModeUpgrade || mode->IsCrossUpgrade();
    m_bRepair = CProcessMgr::GetInstance()->IsRestore() || mode->GetRunMode() == kInstallModePatchUpgrade;
    // Upgrade wins over repair: a restore during a cross upgrade, or a patch upgrade that is also
    // a cross upgrade, ends with m_bUpgrade true and m_bRepair false, so construction never leaves
    // both set.
    if (m_bUpgrade)
        m_bRepair = false;
    m_strInstalledVersion = mode->GetInstalledVersion();
}

// --- waited for ------------------------------------------------------------------------------------

bool CComponentImp::WaitForCmd(const std::string& command, const std::string& first, const std::string& second)
{
    // The line is built and checked before it is logged or run; a line CheckLine turns down gives
    // false without starting anything. Past that point the answer is RunWaited's, and the wait has
    // no limit.
    const Base::CCmdLine line = commands::WaitForCmd(command, first, second);
    if (!commands::CheckLine(line))
        return false;
    LOG("%s", commands::InnerCommand(line).c_str());
    return commands::RunWaited(line, INFINITE);
}

void CComponentImp::WaitForCmdExec(const std::string& command, const std::string& parameter)
{
    const Base::CCmdLine line = commands::WaitForCmdExec(command, parameter);
    if (!commands::CheckLine(line))
        return;
    LOG("%s", command.c_str());
    commands::RunWaited(line, INFINITE);
}

void CComponentImp::CmdMoveDir(const std::string& source, const std::string& target)
{
    const Base::CCmdLine line = commands::CmdMoveDir(source, target);
    if (!commands::CheckLine(line))
        return;
    LOG("%s", commands::InnerCommand(line).c_str());
    commands::RunWaited(line, INFINITE);
}

void CComponentImp::WaitForExecTimeout(const std::string& folder, const std::string& program,
                                       const std::string& parameter, unsigned long timeoutMs)
{
    const Base::CCmdLine line = commands::BatchWithParam(folder, program, parameter);
    if (!commands::CheckLine(line))
        return;
    LOG("CMD: %s", line.Str().c_str());
    commands::RunWaited(line, timeoutMs);
}

void CComponentImp::InstallService(const std::string& batch, const std::string& folder, std::string parameter)
{
    const Base::CCmdLine line = commands::BatchWithParam(folder, batch, parameter);
    // A missing script changes only the log text: the line built above is still checked and run
    // either way.
    if (!Base::CFileUtils::IsFileExist(folder + "\\" + batch))
        LOG("exec script is not exist %s, path at %s.", batch.c_str(), folder.c_str());
    else
        LOG("exec script %s, path at %s.", batch.c_str(), folder.c_str());
    if (!commands::CheckLine(line))
        return;
    LOG("cmd:%s", line.Str().c_str());
    commands::RunWaited(line, INFINITE);
}

void CComponentImp::WaitForBatch(const std::string& folder, const std::string& batch, unsigned long timeoutMs)
{
    Base::CFileUtils::WaitForBatch(folder, batch, timeoutMs);
}

void CComponentImp::WaitForBatchWithParam(const std::string& folder, const std::string& batch,
                                          const std::string& parameter)
{
    const Base::CCmdLine line = commands::BatchWithParam(folder, batch, parameter);
    if (!commands::CheckLine(line))
        return;
    LOG("CMD: %s", line.Str().c_str());
    commands::RunWaited(line, INFINITE);
}

void CComponentImp::WaitForBatchWithParams(const std::string& folder, const std::string& batch,
                                           const std::string& parameters)
{
    const Base::CCmdLine line = commands::BatchWithParams(folder, batch, parameters);
    if (!commands::CheckLine(line))
        return;
    LOG("%s", line.Str().c_str());
    // This helper calls RunHiddenCmd itself instead of RunWaited, which leaves the result at hand
    // for two log entries: 1 or 0 for whether the child started, then its outcome.
    const Base::ChildResult result = Base::RunHiddenCmd(line.Str(), INFINITE, true);
    LOG("ShellExecuteEx %d", result.started ? 1 : 0);
    Base::LogChildOutcome(result, INFINITE);
}

// --- started, not waited for -------------------------------------------------------------------------

void CComponentImp::DeleteDir(const std::string& folder)
{
    const Base::CCmdLine line = commands::DeleteDir(folder);
    // Nothing is waited for, so the folder may still be there when this returns; the line is
    // logged only if RunDetached reports success.
    if (commands::RunDetached(line))
        LOG("cmd %s", line.Str().c_str());
}

void CComponentImp::CmdCopyFile(const std::string& source, const std::string& target)
{
    const Base::CCmdLine line = commands::CmdCopyFile(source, target);
    if (commands::RunDetached(line))
        LOG("cmd %s", line.Str().c_str());
}

void CComponentImp::CmdDelFile(const std::string& file)
{
    const Base::CCmdLine line = commands::CmdDelFile(file);
    if (commands::RunDetached(line))
        LOG("cmd %s", line.Str().c_str());
}

// --- further operations -------------------------------------------------------------------------------

void CComponentImp::WaitForExec(const std::string& program, const std::string& parameters)
{
    LOG("file: %s, params: %s", program.c_str(), parameters.c_str());
    // SHELLEXECUTEINFOW holds bare pointers, so both wide strings must be named locals that
    // outlive the ShellExecuteExW call.
    const std::wstring file = Base::StringToWString(program);
    const std::wstring params = Base::StringToWString(parameters);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // Without this flag the call returns no process handle and there would be nothing to wait on;
    // with it, the handle is ours to close.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = file.c_str();
    info.lpParameters = params.c_str();
    info.nShow = SW_HIDE;
    if (!ShellExecuteExW(&info)) {
        LOG("cannot start '%s': %lu", program.c_str(), GetLastError());
        return;
    }
    // A successful start may still give no handle, for instance when a process already running
    // takes over the document; then there is nothing to wait for.
    if (info.hProcess) {
        WaitForSingleObject(info.hProcess, INFINITE);
        CloseHandle(info.hProcess);
    }
}

void CComponentImp::KillProcessByName(const std::string& exeName, const std::string& exePath)
{
    LOG("kill process is %s, path at %s.", exeName.c_str(), exePath.c_str());
    std::string batch = Base::CFileUtils::GetTempDir() + "killprocess.bat";
    {
        // The existence test and the write share one lock: otherwise a second worker could find
        // the file while the first is still writing it. The lock ends with this block, so the
        // kills themselves may overlap.
        std::lock_guard<std::mutex> lock(g_killBatchMutex);
        if (!Base::CFileUtils::IsFileExist(batch))
            Base::CFileUtils::liberateFileToTempDir("killprocess.bat", 392, "BAT");
    }
    const std::string logFile = m_strInstallRoot + "\\installation log\\killprocess.log";
    const Base::CCmdLine line = commands::KillProcess(batch, exeName, exePath, logFile);
    if (!commands::CheckLine(line))
        return;
    LOG("%s", commands::InnerCommand(line).c_str());
    commands::RunWaited(line, INFINITE);
}

bool CComponentImp::UninstallService(const std::string& serviceName)
{
    // No name means no service to remove, which counts as success.
    if (serviceName.empty())
        return true;
    LOG("delete service '%s'", serviceName.c_str());
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    services->stopService(serviceName);
    return services->deleteService(serviceName);
}

// Changes the text in place. Adding does not look for quotes already there, so adding twice yields
// two pairs; removing takes off one pair at most and leaves text quoted on one side only as it is.
void CComponentImp::QuotePath(std::string& text, bool add)
{
    if (add) {
        text = "\"" + text + "\"";
        return;
    }
    // The empty test comes first because front and back need a character. A lone quote passes both
    // comparisons, being first and last at once, and becomes empty; "ab" with its quotes has size
    // 4, so substr(1, 2) gives ab.
    if (!text.empty() && text.front() == '"' && text.back() == '"')
        text = text.size() == 1 ? std::string() : text.substr(1, text.size() - 2);
}

} // namespace SetUp
