#include "SevenZip.h"

#include <windows.h>

#include <atomic>
#include <mutex>

#include "CommandLine.h"
#include "FileUtils.h"
#include "Log.h"
#include "StringUtils.h"

namespace Base {

C7Zaexe g_7zaexe;

namespace {
// Numbers the unpack logs of a run: 1 for the first unpack, never reused.
std::atomic<int> g_redirectLogCounter{0};
std::mutex g_7zaLock;
bool g_7zaWritten = false; // under g_7zaLock

// A failure that 7-Zip itself did not write to the log (the program missing, a folder that cannot
// be entered) must still leave the "ERROR" line by which failed unpacks are found at the end.
void AppendError(const std::string& logPath, const std::string& text)
{
    HANDLE log = CreateFileW(StringToWString(logPath).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) {
        LOG("cannot write to '%s': %lu", logPath.c_str(), GetLastError());
        return;
    }
    const std::string line = "\r\nERROR: " + text + "\r\n";
    DWORD written = 0;
    WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(log);
}

std::string SevenZipProgram(const std::string& folder)
{
    std::string program = folder;
    if (!program.empty() && program.back() != '\\')
        program += '\\';
    return program + "7za.exe";
}
std::string SevenZipArguments(const std::string& archive, const std::string& outputDir)
{
    return "x \"" + archive + "\" -o\"" + outputDir + "\" -aoa";
}
} // namespace

ChildResult Run7za(const std::string& folder, const std::string& archive, const std::string& outputDir,
                   const std::string& logPath, unsigned long timeoutMs)
{
    return RunHiddenProgram(SevenZipProgram(folder), SevenZipArguments(archive, outputDir), folder, logPath, timeoutMs);
}

StartedChild Start7za(const std::string& folder, const std::string& archive, const std::string& outputDir,
                      const std::string& logPath)
{
    return StartHiddenProgramInJob(SevenZipProgram(folder), SevenZipArguments(archive, outputDir), folder, logPath);
}

std::string NextUnpackLogPath()
{
    const int number = ++g_redirectLogCounter;
    const std::string logName = "redirect_log_file_" + IntToString(number) + ".log";
    LOG("redirect log file is [%s]\n", logName.c_str());
    return CFileUtils::GetUnzipInfoDir() + logName;
}

bool C7Zaexe::uncompress7zFile(const std::string& outputDir, const std::string& archive, unsigned long timeoutMs)
{
    const std::string logPath = NextUnpackLogPath();

    // The values are checked as for a line of the interpreter, which the unpack ran through before.
    const std::string temp = CFileUtils::GetTempDir();
    CCmdLine line;
    line.Quoted(temp).Quoted(archive).Quoted(outputDir).Quoted(logPath);
    if (!line.IsValid()) {
        LOG("refused to run: the value '%s' cannot be passed to the command interpreter safely",
            line.Refused().c_str());
        AppendError(logPath, "unpacking refused, unsafe path: " + line.Refused());
        return false;
    }
    const ChildResult result = Run7za(temp, archive, outputDir, logPath, timeoutMs);
    if (!result.started) {
        LOG("cannot start the 7-Zip program: %lu", result.error);
        AppendError(logPath, "cannot start the 7-Zip program, error " + IntToString(static_cast<int>(result.error)));
        return false;
    }
    if (result.timedOut) {
        LOG("unpacking '%s' did not end within %lu ms; 7-Zip was ended", archive.c_str(), timeoutMs);
        AppendError(logPath, FormatString("unpacking '%s' did not end within %lu ms", archive.c_str(), timeoutMs));
        return false;
    }
    if (result.exitCode != 0) {
        LOG("unpacking '%s' failed: exit code %lu", archive.c_str(), result.exitCode);
        AppendError(logPath, FormatString("unpacking '%s' failed, exit code %lu", archive.c_str(), result.exitCode));
        return false;
    }
    return true;
}

bool CFileUtils::liberate7zaExe()
{
    // Several worker threads may ask at the same moment; all of them wait until it is written. A
    // write that failed (the file held by another program, a full disk) is tried again by the next
    // caller instead of leaving every later unpack without its program.
    std::lock_guard<std::mutex> lock(g_7zaLock);
    if (!g_7zaWritten) {
        g_7zaWritten = liberateFileToTempDir("7za.exe", 326, "EXE");
        if (!g_7zaWritten)
            LOG("the 7-Zip program was not written; the next unpack tries again");
    }
    return g_7zaWritten;
}

bool CFileUtils::unrarFile(const std::string& outputDir, const std::string& archive, unsigned long timeoutMs)
{
    if (!IsFileExist(archive)) {
        LOG("File does not exist,file:%s", archive.c_str());
        return false;
    }
    return g_7zaexe.uncompress7zFile(outputDir, archive, timeoutMs);
}

} // namespace Base
