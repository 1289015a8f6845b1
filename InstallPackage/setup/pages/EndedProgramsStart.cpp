// The note of the desktop programs a page ended, and their start again (Win32).
#include <windows.h>

#include <mutex>

#include "EndedPrograms.h"
#include "base/FileUtils.h"
#include "base/FolderRights.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/TargetExeController.h"

namespace Pages {

namespace {

std::mutex g_endedLock;
std::vector<std::string> g_ended;

// Starts the program in its own folder, as the desktop starts it: shown, not waited for, in no job of
// ours, so that it runs on after the installer has ended.
void StartProgram(const std::string& program)
{
    const std::wstring path = Base::StringToWString(program);
    const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
    std::wstring command = L"\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(path.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &info)) {
        LOG("'%s' could not be started again: %lu", program.c_str(), GetLastError());
        return;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    LOG("'%s' started again, as it ran before the run ended it", program.c_str());
}

} // namespace

void NoteEndedPrograms(const std::vector<std::string>& programs)
{
    std::lock_guard<std::mutex> hold(g_endedLock);
    g_ended.insert(g_ended.end(), programs.begin(), programs.end());
}

void StartEndedProgramsAgain()
{
    std::vector<std::string> ended;
    {
        std::lock_guard<std::mutex> hold(g_endedLock);
        ended.swap(g_ended);
    }
    if (ended.empty())
        return;
    const std::vector<std::string> start = ProgramsToStartAgain(
        ended, [](const std::string& program) { return Base::CFileUtils::IsFileExist(program); },
        [](const std::string& program) { return !SetUp::FindProcesses(SetUp::ProcessImage::File(program)).empty(); },
        [](const std::string& program) {
            // The program and the folder it starts in.
            return Base::OnlyAdministratorsChange(program) &&
                   Base::OnlyAdministratorsChange(program.substr(0, program.find_last_of('\\')));
        });
    // The others run already (started by the run's own end), their file is gone (taken back) or others may
    // change them (left for the user to start).
    LOG("%zu program(s) ended before the run, %zu to start again", ended.size(), start.size());
    for (const std::string& program : start)
        StartProgram(program);
}

} // namespace Pages
