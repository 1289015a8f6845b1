// The client-only install: the desktop-client package's installation of the client and its player.
#include "InstallStages.h"
#include "ProcessMgr.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "base/Version.h"
#include "config/Catalogue.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/RegeditInfo.h"

namespace SetUp {

void CProcessMgr::installClient(const std::string& installRoot, bool wait)
{
    setTotalStage(kClientInstallStages);
    m_strInstallPath = installRoot;
    StartWorker([this, installRoot] { installClientProcess(installRoot); }, wait);
}

void CProcessMgr::installClientProcess(std::string installRoot)
{
    Base::CStopWatch watch;
    const std::vector<int> parts = {kPartClient};
    installRuntimeLibraries();
    installComponents(parts, installRoot);
    ReportFailures();
    installPelvane(installRoot);
    writeUninstallRegistry(installRoot);
    createShortcuts(installRoot, parts);

    // An older MSI-based client leaves an entry of its own; it goes unless it is this very version.
    if (!m_pRegeditInfo)
        m_pRegeditInfo = std::make_shared<CRegeditInfo>();
    const auto msi = g_mapProductGUID.find(kProductClientMsi);
    const std::string msiVersion =
        msi == g_mapProductGUID.end() ? std::string() : m_pRegeditInfo->GetDisplayVersionByGuid(msi->second);
    CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
    if (!Base::CompareVersionMask(msiVersion, config->GetVersion(), 1))
        deleteUninstallRegistry(kProductClientMsi, true);

    LOG("product [%d] install time = [%d]", config->GetProductType(), watch.ElapsedSeconds());
    ReportFailures();
    notifyFinished();
}

} // namespace SetUp
