/*
 * Detects and installs one Microsoft runtime, selected by a version and architecture pair that
 * keys the catalogue's tables of GUIDs, installer names and resource numbers. Install stops early
 * when the uninstall key exists; otherwise it writes the embedded installer to the temporary
 * folder and then runs the command that InstallCommand builds for that file.
 */
#include "VCRedist.h"

#include <windows.h>

#include "Catalogue.h"
#include "RegeditInfo.h"
#include "base/CommandLine.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"

namespace SetUp {

namespace {
// Uses find, so a lookup adds no row; a missing pair gives an empty string or 0.
template <typename Map> typename Map::mapped_type RowOf(const Map& table, int version, int architecture)
{
    const auto row = table.find({version, architecture});
    return row == table.end() ? typename Map::mapped_type() : row->second;
}
} // namespace

std::string CVCRedist::GetUninstallKey() const
{
    return std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") +
           RowOf(g_mapVCRedistGUID, m_version, m_architecture);
}

bool CVCRedist::IsInstalled() const
{
    const std::string code = RowOf(g_mapVCRedistGUID, m_version, m_architecture);
    // Without a GUID the path would end at the Uninstall key itself, which exists on Windows, and
    // a missing row would pass for an installed runtime.
    if (code.empty())
        return false;
    const std::string path = GetUninstallKey();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Base::StringToWString(path).c_str(), 0,
                      KEY_READ | CRegeditInfo::ViewOf(HKEY_LOCAL_MACHINE, path), &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

Base::CCmdLine CVCRedist::InstallCommand() const
{
    const std::string file = RowOf(g_mapVCRedistExe, m_version, m_architecture);
    const std::string path = Base::CFileUtils::GetTempDir() + file;
    // The 2008 installer is recognised by its file name and gets its own quiet switch.
    const bool is2008 = file.find("vcredist2008") != std::string::npos;
    // cmd /c takes off the first and the last double quote of what follows when the line holds more
    // than one quoted part or an operator character (& ( ) in the temporary folder's name): the
    // whole command goes in one further pair of quotes, so that the installer's path keeps its own.
    Base::CCmdLine line;
    line.Text("/c \"").Quoted(path).Text(" ").Arguments(is2008 ? "/q" : "/install /quiet /norestart").Text("\"");
    return line;
}

std::string CVCRedist::GetInstallParameters() const
{
    return InstallCommand().Str();
}

int CVCRedist::Install()
{
    if (IsInstalled())
        return 1;
    const std::string file = RowOf(g_mapVCRedistExe, m_version, m_architecture);
    const int resource = RowOf(g_mapVCRedistResID, m_version, m_architecture);
    if (file.empty()) {
        LOG("no runtime redistributable (%d, %d)", m_version, m_architecture);
        return 2;
    }
    // The file must be written before anything runs; on failure the command is never built.
    if (!Base::CFileUtils::liberateFileToTempDir(file, resource, "EXE")) {
        LOG("%s was not written; a file of that name in the temporary folder is not this package's and is not run",
            file.c_str());
        return 2;
    }
    const Base::CCmdLine line = InstallCommand();
    if (!line.IsValid()) {
        LOG("refused to run: the value '%s' cannot be passed to the command interpreter safely",
            line.Refused().c_str());
        return 2;
    }
    LOG("runtime installer: cmd %s", line.Str().c_str());
    const Base::ChildResult child = Base::RunHiddenCmd(line.Str(), kRuntimeInstallTimeoutMs, true);
    Base::LogChildOutcome(child, kRuntimeInstallTimeoutMs);
    // Only the end of the process counts here; its exit code doesn't affect the result.
    return child.finished ? 0 : 2;
}

} // namespace SetUp
