// The runtime prerequisites stage (the runtime redistributables the computer lacks) and the cleaner
// tool that a fresh installation runs before it. Which runtimes, in which order, and whether the
// cleaner runs a second time is decided in Deployment.cpp.
#include <windows.h>

#include "Deployment.h"
#include "InstallOperation.h"
#include "run/InstallFolders.h"
#include "plan/PlanExecutor.h"
#include "ProcessMgr.h"
#include "config/ModeMgr.h"
#include "SystemActionRunner.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/CharacterMgr.h"
#include "config/VCRedist.h"

namespace SetUp {

namespace {

// What one run of the cleaner came to.
enum class CleanerRun { kEnded, kNotStarted, kTimedOut };

// Starts the cleaner hidden, through the shell (which asks for the rights the program declares),
// and waits for it within the bound; at the bound it is ended with every program it started.
CleanerRun RunCleaner(const std::string& program, const std::string& parameters, unsigned long timeoutMs)
{
    const StepResult run = ExecutePlan(parameters.empty() ? "RoziRaroz: second run" : "RoziRaroz: check run",
                                       Plan().RunProgram(program, parameters).Within(timeoutMs), ActionRunner());
    // Judged by its end within the bound: its exit code says nothing, the tool answers through its
    // result file.
    if (run.actions.front().timedOut)
        return CleanerRun::kTimedOut;
    return run.Ok() ? CleanerRun::kEnded : CleanerRun::kNotStarted;
}

// Removes the result file an earlier run (or anyone else) left; true when none is there now.
bool ClearCleanerResult()
{
    const std::wstring result = Base::StringToWString(kCleanerResultFile);
    if (GetFileAttributesW(result.c_str()) == INVALID_FILE_ATTRIBUTES)
        return true;
    LOG("removing the earlier result file %s", kCleanerResultFile);
    SetFileAttributesW(result.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(result.c_str()))
        return true;
    const DWORD error = GetLastError();
    if (GetFileAttributesW(result.c_str()) == INVALID_FILE_ATTRIBUTES)
        return true;
    LOG("cannot remove %s (%lu); the cleaner's answer cannot be told from an earlier one and is not used",
        kCleanerResultFile, static_cast<unsigned long>(error));
    return false;
}

} // namespace

bool CProcessMgr::installRuntimeLibraries(OperationRun& operation)
{
    const bool x64 = Base::CFileUtils::isX64();
    CCharacterMgr* texts = CCharacterMgr::GetInstance();
    for (const RuntimeKey& key : RuntimeInstallOrder(g_mapVCRedistExe, x64)) {
        if (operation.CancelRequested())
            return false;
        const std::wstring installer = Base::StringToWString(g_mapVCRedistExe.at(key));
        CVCRedist runtime(key.first, key.second);
        if (runtime.IsInstalled()) {
            operation.StatusText(texts->GetString("installDone") + installer);
            continue;
        }
        operation.StatusText(texts->GetString("startInstall") + texts->GetString(" ") + installer);
        runtime.Install();
    }
    return true;
}

bool CProcessMgr::RoziRaroz(const RunBounds& bounds)
{
    const std::string temp = Base::CFileUtils::GetTempDir();
    const std::string folder = temp + "RoziRaroz";
    const std::string program = folder + "\\RoziRaroz.exe";

    if (!Base::CFileUtils::liberateFileToTempDir("RoziRaroz.7z", kCleanerResource, "ZIP"))
        return true;
    if (!ExecutePlan("RoziRaroz: unpack", Plan().Unpack(temp + "RoziRaroz.7z", folder), ActionRunner()).Ok()) {
        // What the folder holds may be an earlier run's tool: it is not run.
        LOG("the cleaner tool was not unpacked; it does not run");
        return true;
    }
    if (!Base::CFileUtils::IsFileExist(program))
        return true;

    const unsigned long bound = bounds.cleanerRunMs;
    CleanerCheckRun check;
    check.staleResultCleared = ClearCleanerResult();
    CleanerRun run = RunCleaner(program, "check", bound);
    check.started = run == CleanerRun::kEnded;
    check.resultWritten = check.started && Base::CFileUtils::IsFileExist(kCleanerResultFile);
    if (check.resultWritten)
        check.check = ReadRoziRarozCheck(kCleanerResultFile);
    if (run != CleanerRun::kTimedOut) {
        LOG("cleaner check: result file %s, Check \"%s\"", check.resultWritten ? "written" : "not written",
            check.check.c_str());
        if (WantsSecondCleanerRun(check)) {
            run = RunCleaner(program, "", bound);
            if (run == CleanerRun::kEnded && Base::CFileUtils::IsFileExist(kCleanerResultFile))
                LOG("cleaner result: \"%s\"", ReadRoziRarozResult(kCleanerResultFile).c_str());
        }
    }

    // The unpacked tool goes; the result file and the archive stay (the last page removes the
    // temporary folder).
    ExecutePlan("RoziRaroz: remove the unpacked tool", Plan().RemoveFolder(folder), ActionRunner());
    if (run == CleanerRun::kTimedOut) {
        LOG("the cleaner tool did not end within %lu ms: it was ended with every program it started, and "
            "the installation does not go on over a computer it may have left half cleaned",
            bound);
        return false;
    }
    return true;
}

std::string CProcessMgr::ReadRoziRarozCheck(const std::string& xmlPath)
{
    return CModeMgr::ReadCheckResult(xmlPath);
}

std::string CProcessMgr::ReadRoziRarozResult(const std::string& xmlPath)
{
    return ReadXmlElementText(xmlPath, {"Result"});
}

} // namespace SetUp
