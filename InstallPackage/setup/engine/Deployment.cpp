// The deployment table and the other decisions of component deployment, the runtime stage and the
// cleaner tool, without any system call.
#include "Deployment.h"

#include <algorithm>

#include "components/ComponentTable.h"
#include "plan/ComponentCommands.h"
#include "run/InstallFolders.h"
#include "config/Codes.h"

namespace SetUp {

namespace {

std::vector<DeploymentRow> MakeDeploymentTable()
{
    const std::string servers = "VRX Servers\\";
    std::vector<DeploymentRow> table;
    for (const ComponentRow& row : ComponentRows()) {
        const ComponentArchive& archive = row.archive;
        if (archive.file.empty())
            continue;
        // The archive fills the row's folder: below the servers' folder the part after it.
        const char* folder = archive.base == DeployBase::kCalderinData ? "" : row.folder.c_str();
        if (archive.base == DeployBase::kServers && row.folder.compare(0, servers.size(), servers) == 0)
            folder += servers.size();
        table.push_back({row.id, archive.file.c_str(), archive.resource, archive.base, folder});
    }
    // The rows are in the order their programs are ended, not by id.
    std::sort(table.begin(), table.end(),
              [](const DeploymentRow& a, const DeploymentRow& b) { return a.componentId < b.componentId; });
    return table;
}

const char* const kDatabaseFolder = "PostgreSQL11.8";

// A program that splits its command line by the C runtime's rules reads -o"C:\x\" as C:\x" and the
// rest of the line: a folder handed to the unpacker never ends in a separator.
std::string WithoutTrailingSeparator(std::string folder)
{
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

std::string TargetFolder(const DeploymentRow& row, const DeployFacts& facts)
{
    switch (row.base) {
    case DeployBase::kServers: return ServersFolder(facts.installRoot) + "\\" + row.folder;
    case DeployBase::kRoot: return facts.installRoot + "\\" + row.folder;
    case DeployBase::kCalderinData: return WithoutTrailingSeparator(facts.calderinDataDir);
    }
    return std::string();
}

std::string Quote(const std::string& value)
{
    return "\"" + value + "\"";
}

} // namespace

const std::vector<DeploymentRow>& DeploymentTable()
{
    // Its texts are the component rows', which live as long as the program.
    static const std::vector<DeploymentRow> table = MakeDeploymentTable();
    return table;
}

const DeploymentRow* FindDeploymentRow(int componentId)
{
    const std::vector<DeploymentRow>& table = DeploymentTable();
    const auto row = std::find_if(table.begin(), table.end(),
                                  [componentId](const DeploymentRow& r) { return r.componentId == componentId; });
    return row == table.end() ? nullptr : &*row;
}

bool operator==(const ResourceFile& a, const ResourceFile& b)
{
    return a.resource == b.resource && a.fileName == b.fileName;
}

DeploymentWork PlanDeployment(int componentId, const DeployFacts& facts)
{
    DeploymentWork work;
    // The installed product's log folder; the client and the Calderin packages keep none.
    if (facts.productType != kProductClient && facts.productType != kProductCalderin)
        work.logFolder = facts.installRoot + "\\installation log";

    const DeploymentRow* row = FindDeploymentRow(componentId);
    if (!row)
        return work;
    // The full package brings its client through the client's own setup, not through this archive.
    if (componentId == kComponentClient && facts.productType != kProductClient)
        return work;

    if (componentId == kComponentDatabase && facts.repair) {
        // A repair keeps the installed database's data: the fresh files go to T first.
        work.unpacks.push_back({row->archive, row->resource, facts.tempDir + kDatabaseFolder});
        work.databaseRepair = true;
        work.repair.copyTool = {"CopyNoCover.7z", kCopyToolResource, facts.tempDir + "CopyNoCover"};
        work.repair.unpacked = facts.tempDir + kDatabaseFolder;
        work.repair.installed = ServersFolder(facts.installRoot) + "\\" + kDatabaseFolder;
        return work;
    }

    work.unpacks.push_back({row->archive, row->resource, TargetFolder(*row, facts)});
    if (componentId == kComponentAgent) {
        work.agent = true;
        // A platform that was there before keeps its own product file.
        work.productFile = !facts.platformPresent;
        if (work.productFile) {
            work.productFileTemp = facts.tempDir + "Product.xml";
            work.productFileTarget = ServersFolder(facts.installRoot);
        }
    }
    return work;
}

std::vector<ArchiveUnpack> UnpackAheadOf(const std::vector<int>& components, const DeployFacts& facts, bool fresh,
                                         const std::vector<int>& kept)
{
    std::vector<ArchiveUnpack> ahead;
    if (!fresh || facts.repair || facts.platformPresent || facts.installRoot.empty())
        return ahead;
    const std::string servers = ServersFolder(facts.installRoot) + "\\";
    for (int id : components) {
        if (std::find(kept.begin(), kept.end(), id) != kept.end())
            continue;
        const DeploymentWork work = PlanDeployment(id, facts);
        if (work.databaseRepair || work.unpacks.size() != 1)
            continue;
        const ArchiveUnpack& unpack = work.unpacks.front();
        if (unpack.folder.compare(0, servers.size(), servers) != 0 || unpack.folder.size() == servers.size())
            continue;
        const bool taken = std::any_of(ahead.begin(), ahead.end(), [&unpack](const ArchiveUnpack& other) {
            return other.folder == unpack.folder || other.archive == unpack.archive;
        });
        if (!taken)
            ahead.push_back(unpack);
    }
    return ahead;
}

std::string StagingFolderOf(const std::string& folder)
{
    return folder + ".unpacking";
}

Plan DatabaseRepairCopyPlan(const DatabaseRepair& repair)
{
    // Each copy is worth trying even when the one before failed; the executor logs every outcome.
    Plan plan;
    plan.RunBatchArgs(repair.copyTool.folder, "CopyNoCover.bat", Quote(repair.unpacked) + " " + Quote(repair.installed))
        .BestEffort();
    for (const char* scripts : {"qend_scripts", "cms_init"}) {
        const std::string source = repair.unpacked + "\\" + scripts;
        const std::string target = repair.installed + "\\" + scripts;
        plan.CopyTree(source, target, commands::WaitForCmd("xcopy /E /Y /I", source, target)).BestEffort();
    }
    return plan;
}

Plan ProductFileCopyPlan(const std::string& productFileTemp, const std::string& targetFolder)
{
    return Plan().Copy(productFileTemp, targetFolder);
}

std::vector<ResourceFile> AdsArchivePayloads()
{
    return {{237, "ADS.7z"}, {238, "TuvoAgent.7z"}, {240, "PostgreSQL11.8.7z"}, {281, "DBUpgradeTool.7z"}};
}

std::vector<RuntimeKey> RuntimeInstallOrder(const std::map<RuntimeKey, std::string>& installers, bool x64)
{
    std::vector<RuntimeKey> order;
    for (const auto& entry : installers)
        if (x64 || entry.first.second == 0)
            order.push_back(entry.first);
    return order;
}

std::vector<ResourceFile> AdsRuntimePayloads(const std::map<RuntimeKey, std::string>& installers,
                                             const std::map<RuntimeKey, unsigned short>& resources, bool x64)
{
    std::map<int, std::string> byResource;
    for (const RuntimeKey& key : RuntimeInstallOrder(installers, x64)) {
        const auto resource = resources.find(key);
        if (resource != resources.end())
            byResource[resource->second] = installers.at(key);
    }
    std::vector<ResourceFile> files;
    for (const auto& entry : byResource)
        files.push_back({entry.first, entry.second});
    return files;
}

bool WantsSecondCleanerRun(const CleanerCheckRun& run)
{
    // A result file that was there before the run may be an earlier run's, or planted: the second
    // run asks for more rights, so only an answer this run wrote counts.
    return run.staleResultCleared && run.started && run.resultWritten && run.check == "1";
}

} // namespace SetUp
