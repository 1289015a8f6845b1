// The child-program runners of CFileUtils: one command, a batch file in its own folder, "move",
// "copy" and the hardware check batch. Their command lines are composed and checked by CCmdLine.
#include <windows.h>

#include "CommandLine.h"
#include "FileUtils.h"
#include "Log.h"

namespace Base {

namespace {
void LogRefusal(const CCmdLine& line)
{
    LOG("refused to run: the value '%s' cannot be passed to the command interpreter safely", line.Refused().c_str());
}

CCmdLine BatchLine(const std::string& folder, const std::string& batch)
{
    CCmdLine line;
    line.Text("/c cd /d ").Quoted(folder).Text(" && .\\").Word(batch);
    return line;
}
} // namespace

bool CFileUtils::WaitForCmdLine(const std::string& command, unsigned long timeoutMs)
{
    CCmdLine line;
    line.Text("/c ").Arguments(command);
    if (!line.IsValid()) {
        LogRefusal(line);
        return false;
    }
    LOG("%s", line.Str().c_str());
    return LogChildOutcome(RunHiddenCmd(line.Str(), timeoutMs, true), timeoutMs);
}

bool CFileUtils::WaitForBatch(const std::string& folder, const std::string& batch, unsigned long timeoutMs)
{
    const CCmdLine line = BatchLine(folder, batch);
    if (!line.IsValid()) {
        LogRefusal(line);
        return false;
    }
    LOG("cmdline: %s", line.Str().c_str());
    return LogChildOutcome(RunHiddenCmd(line.Str(), timeoutMs, true), timeoutMs);
}

bool CFileUtils::WaitForBatchWithParam(const std::string& folder, const std::string& batch,
                                       const std::string& parameter)
{
    CCmdLine line = BatchLine(folder, batch);
    line.Text(" ").Arguments(parameter);
    if (!line.IsValid()) {
        LogRefusal(line);
        return false;
    }
    LOG("%s", line.Str().c_str());
    const ChildResult result = RunHiddenCmd(line.Str(), INFINITE, true);
    LOG("ShellExecuteEx %d", result.started ? 1 : 0);
    return LogChildOutcome(result, INFINITE);
}

bool CFileUtils::CmdMoveDir(const std::string& source, const std::string& target)
{
    // The move parks the user's database data beside the install root, on the same drive: a rename,
    // done in moments. Ten minutes leave room for a disk that copies instead (a slow or network one).
    // A move is never ended half-way, which would split the data between two folders: at the bound it
    // is left running and counts as not done, so that the caller keeps the folder the data are in.
    constexpr unsigned long kDataMoveWaitMs = 10 * 60 * 1000;
    CCmdLine move;
    move.Text("move /Y ").Quoted(source).Text(" ").Quoted(target);
    if (!move.IsValid()) {
        LogRefusal(move);
        return false;
    }
    LOG("%s", move.Str().c_str());
    // cmd takes off the outer pair of quotes and runs the move line as it stands.
    return LogChildOutcome(RunHiddenCmdUncut("/c \"" + move.Str() + "\"", kDataMoveWaitMs), kDataMoveWaitMs);
}

bool CFileUtils::CopyFileToDir(const std::string& source, const std::string& targetDir)
{
    // One file copied on a slow or network disk: generous, and still ends a copy that hangs.
    constexpr unsigned long kCopyTimeoutMs = 10 * 60 * 1000;
    CCmdLine line;
    line.Text("/c copy /y ").Quoted(source).Text(" ").Quoted(targetDir);
    if (!line.IsValid()) {
        LogRefusal(line);
        return false;
    }
    if (!IsFileExist(targetDir))
        CreateMultiDir(targetDir);
    LOG("%s", line.Str().c_str());
    // Waited for and checked: a later step reads the copy, and a copy that never arrived must not
    // pass for done.
    if (!LogChildOutcome(RunHiddenCmd(line.Str(), kCopyTimeoutMs, true), kCopyTimeoutMs))
        return false;
    const size_t slash = source.find_last_of("\\/");
    const std::string copied = targetDir + "\\" + (slash == std::string::npos ? source : source.substr(slash + 1));
    if (!IsFileExist(copied)) {
        LOG("copy of '%s' into '%s' left no '%s'", source.c_str(), targetDir.c_str(), copied.c_str());
        return false;
    }
    return true;
}

bool CFileUtils::RunCheckInfoBat()
{
    const std::string temp = GetTempDir();
    const std::string report = temp + "Wyfe_CheckInfo.txt";
    // The batch writes its report only when it has something to say: a report of an earlier run
    // must not be taken for this run's.
    if (IsFileExist(report) && !DeleteFileW(StringToWString(report).c_str()))
        LOG("cannot remove the earlier report '%s': %lu", report.c_str(), GetLastError());
    // A script of that name that an earlier run left behind is not this run's check: only the one
    // written now runs.
    if (!liberateFileToTempDir("Wyfe_CheckInfo.bat", 471, "BAT")) {
        LOG("the hardware check script was not written: no check runs");
        return true;
    }
    // The script reads the computer's configuration and writes at most a short report: a minute on a
    // slow machine. It changes nothing, so ending it harms nothing, and the start-up waits for it on
    // the window thread: five minutes end one that hangs.
    constexpr unsigned long kCheckInfoTimeoutMs = 5 * 60 * 1000;
    WaitForBatch(temp, "Wyfe_CheckInfo.bat", kCheckInfoTimeoutMs);
    return !IsFileExist(report);
}

} // namespace Base
