#pragma once
// The uninstall operation as a list of stages on the operation runner (OperationRunner.h), decided
// without any system call: which stages, in which order, how many progress stages each counts, which
// components a removal of parts takes and in which order, and the exit code of an unattended removal.
// The engine gives each stage its work (IUninstallSteps).
//
// A removal runs whatever the cancel flag says: the roll-back of a cancelled installation is a removal
// started while the cancel that asked for it is still set.
//
// The product's records (its uninstall entry, its public data folder with the uninstaller) go last, and
// only when nothing but files in use stayed: a removal that stopped halfway (ended, or a service that
// stayed) leaves the product registered, and a second removal takes the rest.
#include <functional>
#include <string>
#include <vector>

#include "OperationRunner.h"
#include "plan/RunRecord.h"

namespace SetUp {

struct UninstallOperationFacts {
    int productType = 0;
};

// How a removal ended so far, as its exit code tells it.
struct RemovalOutcome {
    bool registered = true;     // an installation of the product was found to remove
    int leftovers = 0;          // what could not be removed (components and stages that failed)
    int filesInUseLeftovers = 0; // of those, the ones where only files Windows deletes at its next restart stayed
};

// The work of the uninstall operation's stages, on the engine's side. None of them counts a stage: the
// runner does.
class IUninstallSteps {
public:
    virtual ~IUninstallSteps() = default;
    virtual void StopProcesses() = 0;
    // One component's removal. Not completed when something of it stayed on the computer (a service
    // still registered, a script ended at its bound, files in use): the failure names what stayed, and
    // everything else of the component was removed all the same.
    virtual UnitResult RemoveComponent(int componentId) = 0;
    // The removal stage of the components (RemovalStage), each removed by RemoveComponent unless the
    // engine's side builds it otherwise.
    virtual OperationStage Removals(const std::vector<int>& components);
    // The Calderin package's own start-menu and desktop shortcuts.
    virtual void CalderinShortcuts() = 0;
    // After the components: the folders they leave, the database data, the client's leftovers and the
    // start-menu folders; what stays is recorded as a failure (files in use apart).
    virtual void CleanUp() = 0;
    // What stayed so far.
    virtual RemovalOutcome WhatStayed() = 0;
    // The product's public data folder (with the uninstaller) and its uninstall entry deleted.
    virtual void UninstallEntry() = 0;
    // The same kept, with the reason logged: what stayed must be removable by a second removal.
    virtual void KeepUninstallEntry(const RemovalOutcome& stayed) = 0;
};

// One removal unit per component on the calling worker, in the given order, each counting one stage;
// none is left out for a cancel. Removed units end as removed in the run record.
OperationStage RemovalStage(const std::vector<int>& components, std::function<UnitResult(int componentId)> remove);
// The same over the given batches (RemovalBatches): a worker batch before the next is looked at, each
// group batch on a thread of its own, every group ended before the stage ends.
OperationStage RemovalStage(const ComponentStagePlan& batches, std::function<UnitResult(int componentId)> remove);

// Who removes which units, components in removal order. A removal of the platform servers (the central
// server among its units) of a product of the full family takes the installation's component groups at
// once, each group's units in the removal's order on a thread of its own: no unit of one group waits for
// another group's, as none did while they were installed. Units outside the groups (the client, the stream
// media server) go first, on the worker, when all of them stand before every group unit in the removal's
// order; otherwise, and for any other removal, every unit goes on the worker in the given order.
ComponentStagePlan RemovalBatches(const std::vector<int>& components, int productType);

// The uninstall operation: stop the platform's processes, remove each component in the given order,
// for the Calderin package its two shortcuts (counted nowhere), clean up (counted nowhere), and delete the
// product's public data folder and uninstall entry unless something other than files in use stayed
// (RemovalKeepsProductRecords). Its stage total is the components and two more (the stop and the entry). The
// steps object must outlive the operation's run.
Operation UninstallOperation(const std::vector<int>& components, const UninstallOperationFacts& facts,
                             IUninstallSteps& steps);

// The components a removal of some parts takes, in removal order, each once. removedComponents: the
// components of the parts to remove in install order, as the expansion gives them (a component of two
// parts stands twice); stayingComponents: those of the installed parts that stay. The list is taken
// back to front, so that the component installed last goes first; a component that a staying part
// brings too (the web service and the agent of the stream media server's part beside the platform
// servers) stays.
std::vector<int> ComponentsToRemove(const std::vector<int>& removedComponents,
                                    const std::vector<int>& stayingComponents);

// The installed parts that a removal of the given parts leaves installed, in their order.
std::vector<int> StayingParts(const std::vector<int>& installedParts, const std::vector<int>& removedParts);
// The operation type the removal's steps see: a removal that leaves parts installed is a modify's, whatever
// started it, so that the clean-up steps keep the product's uninstall entry and public data folder.
int RemovalOperateType(int operateType, const std::vector<int>& stayingParts);

// kExitSuccess when everything went; kExitRestartRequired when only files Windows was told to delete at
// its next restart stayed; kExitInstallFailure when anything else stayed; kExitNothingToRemove when no
// installation was registered.
int RemovalExitCode(const RemovalOutcome& outcome);
// Whether the product's uninstall entry and public data folder stay: when something other than files
// that go at the next restart stayed, so that the user can run the removal again.
bool RemovalKeepsProductRecords(const RemovalOutcome& outcome);

// The components a removal takes: those the installed product lists now, after the components of an
// incomplete removal of the same root that the record shows (IncompleteRemoval: one ended halfway, or one
// that ended with something left, whose removed components the product no longer lists), in that
// removal's order; each once.
std::vector<int> ComponentsOfRemoval(const std::vector<int>& installed, const std::vector<RecordedOperation>& recorded,
                                     const std::string& installRoot);
// The record's last operation when it is a removal of the root that did not finish or left something
// other than files Windows deletes at its next restart, nullptr otherwise. A removal that ended with 3010
// deleted the product's uninstall entry: it is finished, and a product registered on the root since is a
// later installation's.
const RecordedOperation* IncompleteRemoval(const std::vector<RecordedOperation>& recorded,
                                           const std::string& installRoot);

// Whether an installation of the root supersedes the removal record: its last operation is a removal of
// that root (whatever its end), which the installation makes history of.
bool InstallationSupersedesRemovalRecord(const std::vector<RecordedOperation>& recorded,
                                         const std::string& installRoot);

// What tells a removal where the product's database data are.
struct RemovalDataPathFacts {
    std::string settings; // the data path the product's settings name ("" when they do not read)
    std::string written;  // the data path this product wrote to its uninstall entry ("" when none)
    std::string fallback; // the default place below the root, when nothing else tells
    // An incomplete removal of the root (IncompleteRemoval), or nullptr.
    const RecordedOperation* earlier = nullptr;
};
struct RemovalDataPath {
    std::string path;
    bool fromRecord = false;
    // The earlier removal's data path when the record is not believed: it lies neither inside the
    // recorded root nor is it the value the product wrote (a record anyone could have written).
    std::string notBelieved;
};
// The removal's data path: the live one (the settings, else the written value); the earlier removal's
// only when neither reads and the record is believed; else the fallback.
RemovalDataPath ChooseRemovalDataPath(const RemovalDataPathFacts& facts);

} // namespace SetUp
