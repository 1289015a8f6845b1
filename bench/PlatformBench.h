// What the benchmarks of the platform's operations share: the machine made ready for a silent run of
// the full package's platform servers.
#pragma once

#include <windows.h>

#include <string>
#include <thread>

#include "BenchSupport.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/VCRedist.h"

namespace bench {

// Registers every runtime the install stage looks for, so that it finds them present.
inline void RegisterRuntimes()
{
    for (const auto& entry : SetUp::g_mapVCRedistGUID) {
        const std::wstring key =
            L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + Base::StringToWString(entry.second);
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            HKEY handle = nullptr;
            if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &handle,
                                nullptr) == ERROR_SUCCESS)
                RegCloseKey(handle);
        }
    }
}

// The benchmark's folder emptied, its temporary folder the process's, the log started in logDir, and the
// run set as a silent installation of the platform servers with the database's data in dataPath; the
// texts loaded as the program loads them at its start (else the first engine round alone would unpack
// and read them); the runtimes registered.
inline void PreparePlatformRun(const std::string& benchFolder, const std::string& logDir, const std::string& dataPath)
{
    RemoveTree(benchFolder);
    MakeFolders(benchFolder + "\\temp");
    SetEnvironmentVariableW(L"TMP", Base::StringToWString(benchFolder + "\\temp").c_str());
    SetEnvironmentVariableW(L"TEMP", Base::StringToWString(benchFolder + "\\temp").c_str());
    Base::CLog::GetInstance()->SetLogDir(logDir);
    std::thread([] { Base::CLog::GetInstance()->Run(); }).detach();
    SetUp::CConfigXmlHandler::GetInstance()->InitProductGUID();
    SetUp::CModeMgr::GetInstance()->DetectInstallMode();
    SetUp::CModeMgr::GetInstance()->SetServerSelected(true);
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    SetUp::CInstallState::GetInstance()->SetDBDataPath(dataPath);
    SetUp::CInstallState::GetInstance()->AddParts({SetUp::kPartPlatformServers});
    SetUp::CCharacterMgr::GetInstance();
    RegisterRuntimes();
}

} // namespace bench
