// The desktop client's leftovers of an earlier installation, cleared before the client is installed:
// its cache below the public folder and the player's folder.
#include "ProcessMgr.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "base/TextFill.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/ModeMgr.h"
#include "run/UserPrompt.h"

namespace SetUp {

bool CProcessMgr::CheckClientCachePath()
{
    CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
    const int productType = config->GetProductType();
    // A registered client still uses its cache: only the leftovers of one that is gone are cleared.
    if ((productType != kProductFull && productType != kProductClient) || CModeMgr::GetInstance()->IsClientInstalled())
        return true;
    const struct {
        std::string folder;
        const char* failure;
    } leftovers[] = {
        {Base::CFileUtils::GetPublicDir() + config->GetBrandName() + "Client", "delete client cache failed"},
        {"C:\\Users\\Public\\EXPelvane", "delete pelvane failed"},
    };
    std::wstring message;
    for (const auto& leftover : leftovers) {
        if (!Base::CFileUtils::IsFileExist(leftover.folder))
            continue;
        Base::CFileUtils::delFolder(CString(Base::StringToWString(leftover.folder)), true);
        if (!Base::CFileUtils::IsFileExist(leftover.folder))
            continue;
        LOG("%s", leftover.failure);
        // The last folder that stays is the one named.
        message = Base::FillText(CCharacterMgr::GetInstance()->GetString("SExistsTheInstallatinOrDNQnB"),
                                 {Base::StringToWString(leftover.folder)});
    }
    if (message.empty())
        return true;
    // A box for a user; in a run without one the message is a log line.
    TellUser(CString(message));
    return false;
}

} // namespace SetUp
