#pragma once
// What a removal of the product left behind, for the round trips of the packages: install, remove,
// nothing left.
#include "TestSupport.h"

#include <shlobj.h>

#include <string>
#include <vector>

#include "base/FileUtils.h"
#include "base/StringUtils.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/MenuAndDesk.h"
#include "config/RegeditInfo.h"

namespace enginetest {

// Each thing the removal of the product (its type) installed at `root` left, one line each: a service of
// `services` still registered, the product's uninstall entry, its start-menu folder, a file below the
// install root (those below a folder of `kept` excepted: data the user keeps) or the root itself, the
// product's public data folder. Empty when nothing is left.
inline std::vector<std::string> RemovalLeftovers(int productType, const std::string& root,
                                                 const std::vector<std::string>& services,
                                                 const std::vector<std::string>& kept = {})
{
    std::vector<std::string> left;
    for (const std::string& service : services)
        if (ServiceStartType(service) != -1)
            left.push_back("service " + service);
    SetUp::CRegeditInfo registry;
    for (const char* value : {"DisplayName", "InstallLocation", "UninstallString"})
        if (!registry.ReadUninstallValue(value, productType, HKEY_LOCAL_MACHINE).empty())
            left.push_back(std::string("uninstall entry value ") + value);
    // The product's folder in the start menu of the scope it was installed for (found without making it,
    // as the shortcut maker would).
    wchar_t startMenu[MAX_PATH] = {};
    const int scope = SetUp::CInstallScope::GetInstance()->IsAllUsers() ? CSIDL_COMMON_STARTMENU : CSIDL_STARTMENU;
    if (SUCCEEDED(SHGetFolderPathW(nullptr, scope, nullptr, SHGFP_TYPE_CURRENT, startMenu))) {
        const std::wstring menu = std::wstring(startMenu) + L"\\Programs\\" +
                                  SetUp::ShortcutFileName(Base::StringToWString(
                                      SetUp::CConfigXmlHandler::GetInstance()->GetProductFolderName()));
        if (GetFileAttributesW(menu.c_str()) != INVALID_FILE_ATTRIBUTES)
            left.push_back("start-menu folder " + Base::WStringToString(menu));
    }
    std::vector<std::string> files;
    ListFiles(root, "", files);
    for (const std::string& file : files) {
        bool keep = false;
        for (const std::string& folder : kept)
            keep = keep || (root + "\\" + file).rfind(folder + "\\", 0) == 0;
        if (!keep)
            left.push_back("file " + root + "\\" + file);
    }
    if (kept.empty() && files.empty() && Exists(root))
        left.push_back("install root " + root);
    const std::string publicData = Base::CFileUtils::GetPublicDir() +
                                   SetUp::CConfigXmlHandler::GetInstance()->GetBrandName() + "\\" +
                                   Base::CFileUtils::GetProductGUID(productType);
    if (Exists(publicData))
        left.push_back("public data folder " + publicData);
    return left;
}

} // namespace enginetest
