// Component deployment: the components' archives unpacked into their folders, the database
// initialisation, the player and the ADS package's extraction. Where each archive goes is decided
// in Deployment.cpp; this file writes the resources and runs the unpacks and copies.
#include <map>
#include <memory>
#include <mutex>

#include "components/Component.h"
#include "Deployment.h"
#include "InstallOperation.h"
#include "plan/PlanExecutor.h"
#include "ProcessMgr.h"
#include "RunGather.h"
#include "SystemActionRunner.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"

namespace SetUp {

namespace {

// Up to four component threads deploy at once. Each archive has a file of its own in the temporary
// folder, but one name may serve two components (resource 246): the file is written and unpacked by
// one thread at a time, so that no thread unpacks a file another one is still writing.
std::mutex& ArchiveFileLock(const std::string& archiveName)
{
    static std::mutex guard;
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;
    std::lock_guard<std::mutex> lock(guard);
    std::unique_ptr<std::mutex>& entry = locks[archiveName];
    if (!entry)
        entry = std::make_unique<std::mutex>();
    return *entry;
}

DeployFacts GatherDeployFacts(const std::string& installRoot, bool repair, bool platformPresent)
{
    DeployFacts facts;
    facts.productType = CConfigXmlHandler::GetInstance()->GetProductType();
    facts.repair = repair;
    facts.platformPresent = platformPresent;
    facts.installRoot = installRoot;
    facts.tempDir = Base::CFileUtils::GetTempDir();
    facts.calderinDataDir = Base::CFileUtils::GetCalderinDataDir();
    return facts;
}

// Writes the archive resource to the temporary folder and unpacks it into the folder, under the
// archive file's lock; true when the 7-Zip program reported success.
bool UnpackArchive(const std::string& folder, const std::string& archiveName, int resourceId,
                   const std::string& resourceType)
{
    LOG("Start unzipping files:%s", archiveName.c_str());
    const std::string archive = Base::CFileUtils::GetTempDir() + archiveName;

    std::lock_guard<std::mutex> lock(ArchiveFileLock(archiveName));
    const bool written = Base::CFileUtils::liberateFileToTempDir(archiveName, resourceId, resourceType);
    if (!Base::CFileUtils::IsFileExist(folder))
        Base::CFileUtils::CreateMultiDir(folder);
    LOG("Start unrarFile tarFilePath:%s srcFile:%s", folder.c_str(), archive.c_str());
    // A file of that name left by an earlier run is not this package's archive: only a file written
    // now is unpacked. The executor writes the 7-Zip program when it is not there yet and bounds the
    // unpack.
    const bool unpacked =
        written && ExecutePlan("unrarComponents", Plan().Unpack(archive, folder), ActionRunner()).Ok();
    LOG("%s File unzipping is complete.", archiveName.c_str());
    if (!written)
        LOG("%s is not exist", archiveName.c_str());
    else if (unpacked)
        LOG("%s File unzipped successfully.", archiveName.c_str());
    else
        LOG("%s File unzipping failed; the unpack log in unzip_info has the details", archiveName.c_str());
    return unpacked;
}

// The database's repair: the fresh database and the copy tool in the temporary folder, then the
// copies over the installed database. True when both archives unpacked.
bool RepairDatabase(const ArchiveUnpack& database, const DatabaseRepair& repair)
{
    if (!UnpackArchive(database.folder, database.archive, database.resource, "ZIP"))
        return false;
    const std::string toolArchive = Base::CFileUtils::GetTempDir() + repair.copyTool.archive;
    bool toolUnpacked = false;
    {
        std::lock_guard<std::mutex> lock(ArchiveFileLock(repair.copyTool.archive));
        if (Base::CFileUtils::liberateFileToTempDir(repair.copyTool.archive, repair.copyTool.resource, "ZIP"))
            toolUnpacked = ExecutePlan("deployComponent: database repair",
                                       Plan().Unpack(toolArchive, repair.copyTool.folder), ActionRunner())
                               .Ok();
    }
    if (!toolUnpacked) {
        LOG("%s was not unpacked; the installed database is not repaired", repair.copyTool.archive.c_str());
        return false;
    }
    ExecutePlan("deployComponent: database repair", DatabaseRepairCopyPlan(repair), ActionRunner());
    return true;
}

// The package's product file (XML 499) as V\Product.xml, for later packages to read the installed
// version from.
void InstallProductFile(const DeploymentWork& work)
{
    if (!Base::CFileUtils::liberateFileToTargetDir(work.productFileTemp, kProductFileResource, "XML")) {
        // An older file of that name in the temporary folder is not this package's.
        LOG("the product file was not written; %s\\Product.xml is not installed", work.productFileTarget.c_str());
        return;
    }
    ExecutePlan("deployComponent: product file", ProductFileCopyPlan(work.productFileTemp, work.productFileTarget),
                ActionRunner());
}

} // namespace

bool DeployComponentWork(const DeploymentWork& work)
{
    if (!work.logFolder.empty() && !Base::CFileUtils::IsFileExist(work.logFolder))
        Base::CFileUtils::CreateMultiDir(work.logFolder);
    if (work.unpacks.empty())
        return true;

    const ArchiveUnpack& unpack = work.unpacks.front();
    if (work.databaseRepair)
        return RepairDatabase(unpack, work.repair);

    const bool unpacked = UnpackArchive(unpack.folder, unpack.archive, unpack.resource, "ZIP");
    if (work.agent && work.productFile)
        InstallProductFile(work);
    return unpacked;
}

bool CProcessMgr::deployComponent(const std::string& installRoot, int componentId)
{
    // Outside any operation: no shortcut stage reads what it unpacked.
    return DeployComponentWork(
        PlanDeployment(componentId, GatherDeployFacts(installRoot, DeploysDatabaseRepair(), m_bPlatformPresent)));
}

Plan CProcessMgr::deployPlan(const std::string& installRoot, int componentId)
{
    return DeployPlanOf(installRoot, componentId, nullptr);
}

Plan CProcessMgr::DeployPlanOf(const std::string& installRoot, int componentId, OperationRun* operation)
{
    const DeploymentWork work =
        PlanDeployment(componentId, GatherDeployFacts(installRoot, DeploysDatabaseRepair(), m_bPlatformPresent));
    // The unit's unpack runs this plan as soon as it is made (its one action is never skipped): read by
    // the shortcut stage once every component thread has been joined.
    if (work.agent && !work.databaseRepair && !work.unpacks.empty() && operation)
        operation->agentDeployed = true;
    return Plan().DeployComponent(installRoot, componentId, work);
}

bool CProcessMgr::unrarComponents(const std::string& folder, const std::string& archiveName, int resourceId,
                                  const std::string& resourceType)
{
    return UnpackArchive(folder, archiveName, resourceId, resourceType);
}

void CProcessMgr::initData(const std::string& installRoot, const std::shared_ptr<const Run>& run)
{
    OperationRun* operation = OperationOfRun(*run);
    if (operation ? operation->CancelRequested() : CancelRequested())
        return;
    run->report->StatusText(CCharacterMgr::GetInstance()->GetString("INITDATA"));
    const int productType = CConfigXmlHandler::GetInstance()->GetProductType();
    if (productType != kProductAds && productType != kProductOpenApi)
        return;
    CComponent database(kComponentDatabase, installRoot, run);
    database.initDatabase();
}

void CProcessMgr::installPelvane(const std::string& installRoot, const std::shared_ptr<const Run>& run)
{
    run->report->StatusText(CCharacterMgr::GetInstance()->GetString("InstallKrm"));
    CComponent client(kComponentClient, installRoot, run);
    client.InstallPelvane();
}

bool CProcessMgr::unrarADSComponentsToTempDir()
{
    // Every file is tried; one that could not be written (its resource missing, the disk full) is
    // logged by the writer and makes the run a failure, never a success with files missing.
    bool written = true;
    for (const ResourceFile& archive : AdsArchivePayloads())
        written = Base::CFileUtils::liberateFileToTempDir(archive.fileName, archive.resource, "ZIP") && written;
    for (const ResourceFile& installer :
         AdsRuntimePayloads(g_mapVCRedistExe, g_mapVCRedistResID, Base::CFileUtils::isX64()))
        written = Base::CFileUtils::liberateFileToTempDir(installer.fileName, installer.resource, "EXE") && written;
    if (!written) {
        LOG("ADS.exe unzip component failed: a file was not written into [%s]", Base::CFileUtils::GetTempDir().c_str());
        return false;
    }
    LOG("ADS.exe unzip component finished");
    return true;
}

} // namespace SetUp
