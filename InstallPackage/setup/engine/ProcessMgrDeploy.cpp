// Component deployment: the components' archives unpacked into their folders, the database
// initialisation, the player and the ADS package's extraction. Where each archive goes is decided
// in Deployment.cpp; this file writes the resources and runs the unpacks and copies.
#include <windows.h>

#include <atomic>
#include <chrono>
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
#include "UnpackAhead.h"
#include "base/CommandLine.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/SevenZip.h"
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

    // Unpacked ahead of this unit, from a copy of its own: only moved into place.
    if (UnpackAhead::Place(folder, archiveName)) {
        LOG("%s File unzipped successfully.", archiveName.c_str());
        return true;
    }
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

// --- archives unpacked ahead of their units ----------------------------------------------------------

struct UnpackAhead::Entry {
    ArchiveUnpack unpack;
    std::string staging;
    std::string copy; // the archive's copy of its own in the temporary folder, once written
    Base::StartedChild child;
    bool started = false; // its start was tried: a start that did not happen leaves the archive to its unit
    bool made = false;    // this run made the staging folder: only then is it this run's to delete
    bool settled = false; // moved into place by its unit, or given up: nothing of it is left
    std::chrono::steady_clock::time_point since;
};

namespace {

// The group whose units this thread runs: its archives are the ones unpacked ahead.
thread_local UnpackAhead* t_groupAhead = nullptr;
// Numbers the folders of the archives' copies, so that no two copies share a path.
std::atomic<int> g_aheadCopies{0};

// Whatever is left of an archive's unpacking ahead: the program ended, the staging folder and the copy
// deleted.
void Discard(UnpackAhead::Entry& entry)
{
    entry.child.End();
    if (!entry.copy.empty())
        DeleteFileW(Base::StringToWString(entry.copy).c_str());
    if (entry.made && Base::CFileUtils::IsFileExist(entry.staging))
        ExecutePlan("unpack ahead: the staging folder no unit took", Plan().RemoveFolder(entry.staging),
                    ActionRunner());
    entry.settled = true;
}

long long MsSince(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

UnpackAhead::UnpackAhead(std::vector<ArchiveUnpack> archives, std::function<bool()> stopping)
    : m_stopping(std::move(stopping))
{
    for (ArchiveUnpack& unpack : archives) {
        auto entry = std::make_unique<Entry>();
        entry->staging = StagingFolderOf(unpack.folder);
        entry->unpack = std::move(unpack);
        m_entries.push_back(std::move(entry));
    }
    if (!m_entries.empty())
        t_groupAhead = this;
}

UnpackAhead::~UnpackAhead()
{
    Stop();
}

void UnpackAhead::Stop()
{
    for (const std::unique_ptr<Entry>& entry : m_entries)
        if (!entry->settled) {
            if (entry->started)
                LOG("unpack ahead: %s was not taken by its unit; its unpacking is ended and deleted",
                    entry->unpack.archive.c_str());
            Discard(*entry);
        }
    m_entries.clear();
    if (t_groupAhead == this)
        t_groupAhead = nullptr;
}

// Writes the archive's copy and starts 7-Zip on it, into the staging folder, which this run makes itself.
// A target that is there already is the unit's to deal with, and a folder of the staging folder's name
// that is there already is not this run's (nothing is unpacked into it, nor is it deleted): nothing starts
// then.
bool UnpackAhead::Start(Entry& entry)
{
    entry.started = true;
    const ArchiveUnpack& unpack = entry.unpack;
    if (Base::CFileUtils::IsFileExist(unpack.folder))
        return false;
    if (Base::CFileUtils::IsFileExist(entry.staging)) {
        LOG("unpack ahead: %s is there already and not this run's; %s is unpacked by its unit", entry.staging.c_str(),
            unpack.archive.c_str());
        return false;
    }
    const size_t parent = entry.staging.find_last_of('\\');
    if (parent != std::string::npos)
        Base::CFileUtils::CreateMultiDir(entry.staging.substr(0, parent));
    if (!CreateDirectoryW(Base::StringToWString(entry.staging).c_str(), nullptr)) {
        LOG("unpack ahead: %s could not be made (%lu); %s is unpacked by its unit", entry.staging.c_str(),
            static_cast<unsigned long>(GetLastError()), unpack.archive.c_str());
        return false;
    }
    entry.made = true;
    const std::string temp = Base::CFileUtils::GetTempDir();
    const std::string copies = temp + "unpack ahead\\" + std::to_string(++g_aheadCopies);
    Base::CFileUtils::CreateMultiDir(copies);
    entry.copy = copies + "\\" + unpack.archive;
    Base::CCmdLine values;
    values.Quoted(entry.copy).Quoted(entry.staging);
    if (!values.IsValid()) {
        LOG("unpack ahead: the path '%s' cannot be handed to 7-Zip safely; %s is unpacked by its unit",
            values.Refused().c_str(), unpack.archive.c_str());
        return false;
    }
    // Only a copy written now is unpacked, as the unit's own unpacking does.
    if (!Base::CFileUtils::liberateFileToTargetDir(entry.copy, unpack.resource, "ZIP") ||
        !Base::CFileUtils::liberate7zaExe()) {
        LOG("unpack ahead: %s or the 7-Zip program was not written; it is unpacked by its unit",
            unpack.archive.c_str());
        return false;
    }
    entry.child = Base::Start7za(temp, entry.copy, entry.staging, Base::NextUnpackLogPath());
    if (!entry.child.Started().started) {
        LOG("unpack ahead: 7-Zip did not start for %s (%lu); it is unpacked by its unit", unpack.archive.c_str(),
            entry.child.Started().error);
        return false;
    }
    entry.since = std::chrono::steady_clock::now();
    LOG("unpack ahead: %s into %s started", unpack.archive.c_str(), entry.staging.c_str());
    return true;
}

// Waits for the archive's unpacking and moves its staging folder into the folder.
bool UnpackAhead::Take(Entry& entry, const std::string& folder)
{
    const Base::ChildResult result = entry.child.Wait(Base::kUnpackTimeoutMs);
    if (!result.started) {
        Discard(entry);
        return false;
    }
    if (!result.finished || result.exitCode != 0) {
        LOG("unpack ahead: %s %s; it is unpacked by its unit (the unpack log in unzip_info has the details)",
            entry.unpack.archive.c_str(),
            result.timedOut ? "did not end in time" : ("failed, exit code " + std::to_string(result.exitCode)).c_str());
        Discard(entry);
        return false;
    }
    DeleteFileW(Base::StringToWString(entry.copy).c_str());
    entry.copy.clear();
    if (Base::CFileUtils::IsFileExist(folder) || !MoveFileExW(Base::StringToWString(entry.staging).c_str(),
                                           Base::StringToWString(folder).c_str(), 0)) {
        LOG("%s: what was unpacked ahead could not be moved into %s (%lu): the unit unpacks it",
            entry.unpack.archive.c_str(), folder.c_str(), static_cast<unsigned long>(GetLastError()));
        Discard(entry);
        return false;
    }
    entry.settled = true;
    LOG("%s: unpacked ahead into %s (%lld ms since its start), moved into place", entry.unpack.archive.c_str(),
        entry.staging.c_str(), MsSince(entry.since));
    return true;
}

bool UnpackAhead::Place(const std::string& folder, const std::string& archive)
{
    UnpackAhead* ahead = t_groupAhead;
    if (!ahead)
        return false;
    std::vector<std::unique_ptr<Entry>>& entries = ahead->m_entries;
    size_t index = 0;
    while (index < entries.size() && (entries[index]->settled || entries[index]->unpack.folder != folder ||
                                      entries[index]->unpack.archive != archive))
        ++index;
    if (index == entries.size())
        return false;
    Entry& entry = *entries[index];
    if (!entry.started && !ahead->Start(entry)) {
        Discard(entry);
        return false;
    }
    const bool placed = ahead->Take(entry, folder);
    // The next archive unpacks while this unit runs its steps: one unpacking of the group at a time, as
    // the groups' unpackings run beside each other.
    if (index + 1 < entries.size()) {
        Entry& next = *entries[index + 1];
        if (!next.started && !(ahead->m_stopping && ahead->m_stopping()) && !ahead->Start(next))
            Discard(next);
    }
    return placed;
}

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

BatchWork CProcessMgr::WithUnpackAhead(BatchWork work, const ComponentBatch& batch, const std::string& installRoot,
                                       const std::shared_ptr<const Run>& run, const std::vector<int>& kept)
{
    if (!run)
        return work;
    std::vector<ArchiveUnpack> archives =
        UnpackAheadOf(batch.components, GatherDeployFacts(installRoot, DeploysDatabaseRepair(), m_bPlatformPresent),
                      run->step.Fresh(), kept);
    if (archives.empty())
        return work;
    OperationRun* operation = OperationOfRun(*run);
    // Made here, on the group's thread, which runs the units and the end too.
    auto ahead = std::make_shared<UnpackAhead>(std::move(archives),
                                               [operation] { return operation && operation->CancelRequested(); });
    work.end = [ahead, end = std::move(work.end)](bool whole) {
        ahead->Stop();
        if (end)
            end(whole);
    };
    return work;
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
