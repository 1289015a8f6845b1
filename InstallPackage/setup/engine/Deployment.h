#pragma once
// Where the components' payloads go: the deployment table (component id -> archive, resource,
// target folder, read from the component rows), the database's repair path, the ADS package's payload
// lists, the order of the runtime redistributables and the cleaner tool's decisions. Free of any
// system call: the engine gathers the facts, these functions decide, and ProcessMgrDeploy.cpp /
// ProcessMgrRuntimes.cpp do.
//
// Paths are Windows paths in narrow text: R is the install root (no trailing backslash), V is
// R + "\VRX Servers", T the installer's temporary folder (with its trailing backslash).
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "components/ComponentTable.h"
#include "plan/DeploymentWork.h"
#include "plan/Plan.h"

namespace SetUp {

// --- the deployment table -----------------------------------------------------------------------

// A component row's archive (ComponentArchive), its texts held by the row.
struct DeploymentRow {
    int componentId;
    const char* archive; // the file name in T
    int resource;        // type "ZIP"
    DeployBase base;
    const char* folder;
};

// Every id whose component row carries an archive, ascending. Resource 244 serves ids 6 and 102 under
// two names, resource 246 ids 5 and 501 under one (5 and 501 never meet: 501 is the Calderin package's).
const std::vector<DeploymentRow>& DeploymentTable();
// The id's row; null for an id without an archive (1, 2 and every id outside the table).
const DeploymentRow* FindDeploymentRow(int componentId);

struct DeployFacts {
    int productType = 0;
    bool repair = false;          // the running operation is a repair
    bool platformPresent = false; // the platform (or an earlier product) was there before this run
    std::string installRoot;      // R
    std::string tempDir;          // T, with its trailing backslash
    std::string calderinDataDir;  // the Calderin program data folder, a trailing backslash allowed
};


DeploymentWork PlanDeployment(int componentId, const DeployFacts& facts);

// --- archives unpacked ahead of their units ---------------------------------------------------------

// The archives of a component group that its units' unpacking may find unpacked already: each is
// unpacked, in the group's order, into its staging folder beside its target while the units before it
// run their steps, and a unit moves it into place where it would unpack it. Only on a first installation
// over no platform (fresh: the run neither repairs nor upgrades), only archives of their own (no repair
// path) that go below V, which the run makes and its roll-back takes whole, never a unit the completed run
// kept, and each folder and archive file once.
std::vector<ArchiveUnpack> UnpackAheadOf(const std::vector<int>& components, const DeployFacts& facts, bool fresh,
                                         const std::vector<int>& kept);
// The folder an archive is unpacked into ahead of its unit: beside the target, in the same parent.
std::string StagingFolderOf(const std::string& folder);

// The repair's copies once both archives are unpacked: the copy tool's batch with the unpacked and
// the installed database as its two arguments, then "qend_scripts" and "cms_init" copied over.
Plan DatabaseRepairCopyPlan(const DatabaseRepair& repair);
// The product file copied into V.
Plan ProductFileCopyPlan(const std::string& productFileTemp, const std::string& targetFolder);

// Resource ZIP 4, XML 499: the copy tool and the package's product file.
constexpr int kCopyToolResource = 4;
constexpr int kProductFileResource = 499;

// --- the ADS package's "u" command line --------------------------------------------------------------

struct ResourceFile {
    int resource;
    std::string fileName;
};

bool operator==(const ResourceFile& a, const ResourceFile& b);

// The ADS package's archives (type "ZIP"), ascending by resource.
std::vector<ResourceFile> AdsArchivePayloads();

// --- runtime redistributables ---------------------------------------------------------------------

using RuntimeKey = std::pair<int, int>; // (version index, architecture 0 x86 / 1 x64)

// The runtimes the stage handles, in the order of the table's keys: every entry on 64-bit Windows,
// only the x86 ones (architecture 0) on 32-bit Windows.
std::vector<RuntimeKey> RuntimeInstallOrder(const std::map<RuntimeKey, std::string>& installers, bool x64);
// The runtime installers the ADS package writes (type "EXE"): the same selection, ascending by
// resource number.
std::vector<ResourceFile> AdsRuntimePayloads(const std::map<RuntimeKey, std::string>& installers,
                                             const std::map<RuntimeKey, unsigned short>& resources, bool x64);

// --- the cleaner tool ---------------------------------------------------------------------------------

// The tool writes its answer to this fixed file; it is removed before the tool runs, so that only
// an answer of this run is read.
constexpr const char* kCleanerResultFile = "C:\\RoziRaroz\\RoziRaroz.xml";
constexpr int kCleanerResource = 397; // type "ZIP"
// Each run of the cleaner tool is bounded by the run's bounds.cleanerRunMs (run/Run.h).

// What the first ("check") run of the cleaner left.
struct CleanerCheckRun {
    bool staleResultCleared = false; // no result file was there before the run (or it was removed)
    bool started = false;            // the tool was started and ended
    bool resultWritten = false;      // the result file is there after the run
    std::string check;               // its "Check" text
};

// Whether the tool runs a second time: only on a "Check" of exactly "1" that this run wrote.
bool WantsSecondCleanerRun(const CleanerCheckRun& run);

} // namespace SetUp
