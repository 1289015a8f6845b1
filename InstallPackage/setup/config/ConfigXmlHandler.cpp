// The package configuration of this build: its resources are written to the temporary working
// folder and read from there.
#include "ConfigXmlHandler.h"

#include "CharacterMgr.h"
#include "base/FileUtils.h"
#include "base/FolderRights.h"
#include "base/Log.h"
#include "base/StringUtils.h"

namespace SetUp {

namespace {
// Writes one configuration resource to the temporary folder; "" when the build lacks it or it
// could not be written, so that no file of an earlier run is read in its place.
std::string WriteResource(const char* fileName, int id)
{
    if (!Base::CFileUtils::liberateFileToTempDir(fileName, id, "XML"))
        return std::string();
    return Base::CFileUtils::GetTempDir() + fileName;
}
} // namespace

CConfigXmlHandler::CConfigXmlHandler()
{
    InitConfig();
    if (!m_loaded) {
        // No defined language without a configuration; the start-up only shows its failure
        // message, in the user's language.
        m_systemLanguage = m_uiLanguage = GetSystemDefaultLanguage();
    }
}

CConfigXmlHandler* CConfigXmlHandler::GetInstance()
{
    static CConfigXmlHandler* instance = new CConfigXmlHandler();
    return instance;
}

void CConfigXmlHandler::InitConfig()
{
    if (m_loaded)
        return;
    const std::string path = WriteResource(kConfigFileName, kConfigResourceId);
    if (path.empty()) {
        LOG("package configuration resource %d is missing or cannot be written", kConfigResourceId);
        return;
    }
    if (!LoadConfigFile(path))
        return;
    m_systemLanguage = m_uiLanguage = GetSystemDefaultLanguage();
    const auto shortName = g_mapProductName.find(m_productType);
    static_assert(Base::kIdentityFullPlatform == kProductFull && Base::kIdentityDesktopClient == kProductClient,
                  "the path helpers' product types are the catalogue's");
    Base::SetProductIdentity(m_brandName, m_productType,
                             shortName == g_mapProductName.end() ? std::string() : shortName->second);
}

bool CConfigXmlHandler::InitProductGUID()
{
    const std::string path = WriteResource(kProductGuidFileName, kProductGuidResourceId);
    return !path.empty() && LoadProductGUIDFile(path);
}

void CConfigXmlHandler::InitMultiProductGUID()
{
    m_upgradeConfigs.clear();
    const std::string path = WriteResource(kMultiProductFileName, kMultiProductResourceId);
    if (path.empty()) {
        m_roz = false;
        return;
    }
    LoadMultiProductFile(path);
}

std::wstring CConfigXmlHandler::MakeDisplayName(int type, bool useBrandName) const
{
    return Base::StringToWString(MakeDisplayNameA(type, useBrandName));
}

} // namespace SetUp

namespace Base {

std::string CFileUtils::GetProductGUID(int productType)
{
    return SetUp::CConfigXmlHandler::GetInstance()->ResolveProductGUID(productType);
}

std::string CFileUtils::GetProductPublicDir(int productType)
{
    const std::string folder =
        GetPublicDir() + SetUp::CConfigXmlHandler::GetInstance()->GetBrandName() + "\\" + GetProductGUID(productType);
    // Made, or made safe, for administrators only: the uninstaller and the records live there.
    Base::MakeAdminOnlyPublicFolder(folder);
    return folder;
}

} // namespace Base
