// The runtime prerequisites stage (the runtime redistributables the computer lacks) and the cleaner
// tool that a fresh installation runs before it. Which runtimes, in which order, and whether the
// cleaner runs a second time is decided in Deployment.cpp.
#include <windows.h>
#include <shellapi.h>

#include "Deployment.h"
#include "InstallFolders.h"
#include "PlanExecutor.h"
#include "ProcessMgr.h"
#include "SystemActionRunner.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/CharacterMgr.h"
#include "config/VCRedist.h"

namespace SetUp {

namespace {

// Each run of the cleaner tool searches the computer for an older installation's remains; it has
// no time-out of its own. Half an hour is far more than it needs and still lets a run that hangs
// not hold the installation for ever.
constexpr DWORD kCleanerRunTimeoutMs = 30 * 60 * 1000;

// Starts the cleaner hidden, through the shell (which asks for the rights the program declares),
// and waits for it. True when it started and ended within the time-out.
bool RunCleaner(const std::string& program, const wchar_t* parameters)
{
    const std::wstring file = Base::StringToWString(program);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = file.c_str();
    info.lpParameters = parameters;
    info.nShow = SW_HIDE;
    if (!ShellExecuteExW(&info)) {
        const DWORD error = GetLastError();
        LOG("cannot start '%s' (%ls): %lu", program.c_str(), parameters ? parameters : L"",
            static_cast<unsigned long>(error));
        return false;
    }
    if (!info.hProcess)
        return true;
    const DWORD waited = WaitForSingleObject(info.hProcess, kCleanerRunTimeoutMs);
    DWORD exitCode = 0;
    GetExitCodeProcess(info.hProcess, &exitCode);
    CloseHandle(info.hProcess);
    if (waited != WAIT_OBJECT_0) {
        LOG("'%s' (%ls) did not end within %lu ms; its result is not read", program.c_str(),
            parameters ? parameters : L"", static_cast<unsigned long>(kCleanerRunTimeoutMs));
        return false;
    }
    LOG("'%s' (%ls) ended with exit code %lu", program.c_str(), parameters ? parameters : L"",
        static_cast<unsigned long>(exitCode));
    return true;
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

int CProcessMgr::installRuntimeLibraries()
{
    if (CancelRequested())
        return 0;
    const bool x64 = Base::CFileUtils::isX64();
    CCharacterMgr* texts = CCharacterMgr::GetInstance();
    for (const RuntimeKey& key : RuntimeInstallOrder(g_mapVCRedistExe, x64)) {
        if (CancelRequested())
            return 0;
        const std::wstring installer = Base::StringToWString(g_mapVCRedistExe.at(key));
        CVCRedist runtime(key.first, key.second);
        if (runtime.IsInstalled()) {
            setProcessText(texts->GetString("installDone") + installer);
            continue;
        }
        setProcessText(texts->GetString("startInstall") + texts->GetString(" ") + installer);
        runtime.Install();
    }
    updateStage();
    std::lock_guard<std::mutex> lock(m_mtxStage);
    return m_nCurrentStage;
}

void CProcessMgr::RoziRaroz()
{
    const std::string temp = Base::CFileUtils::GetTempDir();
    const std::string folder = temp + "RoziRaroz";
    const std::string program = folder + "\\RoziRaroz.exe";

    if (!Base::CFileUtils::liberateFileToTempDir("RoziRaroz.7z", kCleanerResource, "ZIP"))
        return;
    Base::CFileUtils::liberate7zaExe();
    if (!Base::CFileUtils::unrarFile(folder, temp + "RoziRaroz.7z")) {
        // What the folder holds may be an earlier run's tool: it is not run.
        LOG("the cleaner tool was not unpacked; it does not run");
        return;
    }
    if (!Base::CFileUtils::IsFileExist(program))
        return;

    CleanerCheckRun check;
    check.staleResultCleared = ClearCleanerResult();
    check.started = RunCleaner(program, L"check");
    check.resultWritten = check.started && Base::CFileUtils::IsFileExist(kCleanerResultFile);
    if (check.resultWritten)
        check.check = ReadRoziRarozCheck(kCleanerResultFile);
    LOG("cleaner check: result file %s, Check \"%s\"", check.resultWritten ? "written" : "not written",
        check.check.c_str());
    if (WantsSecondCleanerRun(check) && RunCleaner(program, nullptr) &&
        Base::CFileUtils::IsFileExist(kCleanerResultFile))
        LOG("cleaner result: \"%s\"", ReadRoziRarozResult(kCleanerResultFile).c_str());

    // The unpacked tool goes; the result file and the archive stay (the last page removes the
    // temporary folder).
    ExecutePlan("RoziRaroz: remove the unpacked tool", Plan().RemoveFolder(folder), ActionRunner());
}

std::string CProcessMgr::ReadRoziRarozCheck(const std::string& xmlPath)
{
    return ReadXmlElementText(xmlPath, {"Check"});
}

std::string CProcessMgr::ReadRoziRarozResult(const std::string& xmlPath)
{
    return ReadXmlElementText(xmlPath, {"Result"});
}

} // namespace SetUp
