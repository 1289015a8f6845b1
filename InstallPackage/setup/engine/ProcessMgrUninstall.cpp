// The uninstall operation: its stages on the engine's runner (UninstallOperation.h), the removal of each
// component through its own steps, the removal of some parts, and the clean-up after the removal.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "components/Component.h"
#include "ProcessMgr.h"
#include "SystemActionRunner.h"
#include "Ownership.h"
#include "UninstallOperation.h"
#include "plan/PlanExecutor.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/MenuAndDesk.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "plan/RunRecordFile.h"
#include "run/InstallFolders.h"
#include "RunGather.h"

namespace SetUp {

namespace {

std::wstring UiText(const char* key)
{
    return CCharacterMgr::GetInstance()->GetString(key);
}

// The removal's own status line: what is being uninstalled, the brand name in the text's place for it
// (a text without that place shows as it stands).
std::wstring UninstallingText()
{
    std::wstring text = UiText("uninstallsoft");
    const size_t at = text.find(L"%s");
    if (at != std::wstring::npos)
        text.replace(at, 2, Base::StringToWString(CConfigXmlHandler::GetInstance()->GetBrandName()));
    return text;
}

// Whether a desktop client stays registered, for all users or for this one: its cache and player folder
// are then still its own.
bool ClientStaysRegistered()
{
    CRegeditInfo registry;
    return registry.ProductKeyExists(kProductClient) ||
           !registry.GetInstallLocation(kProductClient, HKEY_LOCAL_MACHINE).empty() ||
           !registry.GetInstallLocation(kProductClient, HKEY_CURRENT_USER).empty();
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "; ") + line;
    return text;
}

// What a removal may take where products of ours share a root: the ownership rule of the roads that take
// something away (Ownership.h), with the product's own folder; what it keeps is logged.
struct RemovalFolders {
    OwnershipRule rule;
    std::string own;

    // Whether the removal may take the folder; a folder another product keeps is logged.
    bool MayTake(const std::string& folder, const char* what) const
    {
        const std::string owner = rule.KeeperOf(folder);
        if (owner.empty())
            return true;
        LOG("%s %s stays: it is the folder of the %s, which stays installed", what, folder.c_str(), owner.c_str());
        return false;
    }
};

// What lies in the folder, around the folders other products keep there: each entry the rule lets go is
// deleted (to the recycle bin), each folder that holds another product's is gone through the same way, and
// another product's own folder is left as it is.
void DeleteAroundOtherProducts(const std::string& folder, const OwnershipRule& rule)
{
    LOG("%s holds another product's folder: what lies in it around that folder goes", folder.c_str());
    for (const std::string& path : Base::CFileUtils::GetFilesInDir(folder)) {
        if (rule.MayTake(path))
            Base::CFileUtils::delFolder(CString(Base::StringToWString(path)), true);
        else if (rule.HoldsAnotherProducts(path))
            DeleteAroundOtherProducts(path, rule);
        else
            LOG("%s stays: it is the folder of the %s, which stays installed", path.c_str(), rule.KeeperOf(path).c_str());
    }
}

RemovalFolders RemovalFoldersOf(const std::string& root, const std::string& ownFolder)
{
    return RemovalFolders{GatherOwnership(root), ownFolder};
}

// The removal decision of every road that takes components of the root away (the removal of the product,
// the modify's removed parts): of the components given, in removal order, those whose folder no other
// registered product of ours keeps; each one that stays is logged with the product that keeps it.
std::vector<int> OwnComponents(const std::vector<int>& components, const std::string& root, const OwnershipRule& rule,
                               const char* road)
{
    const Taking taking = rule.Take(components, [&root](int id) { return ComponentRemovalFolder(id, root); });
    for (const KeptUnit& kept : taking.keptUnits)
        LOG("%s component %d: its folder %s is the %s's, which stays installed", road, kept.componentId,
            ComponentRemovalFolder(kept.componentId, root).c_str(), kept.keeper.c_str());
    return taking.units;
}

// The components the removal takes: the installed ones after those of an unfinished removal of the root,
// less the components another registered product of ours keeps (the platform's agent beside the
// storage-access product, the client package's client in the platform's root).
std::vector<int> OwnComponentsOfRemoval(const std::vector<int>& installed, const std::string& root,
                                        const RemovalFolders& folders, const std::vector<RecordedOperation>& recorded)
{
    if (IncompleteRemoval(recorded, root))
        LOG("an earlier removal of %s did not finish or left something: its components are removed too",
            root.c_str());
    return OwnComponents(ComponentsOfRemoval(installed, recorded, root), root, folders.rule, "the removal leaves");
}

} // namespace

// The uninstall operation's stages as this engine does them, for one install root.
class UninstallStepsOfEngine : public IUninstallSteps {
public:
    // The operation holds these steps (its works): it outlives them.
    UninstallStepsOfEngine(CProcessMgr& engine, OperationRun& operation, std::string installRoot,
                           const RemovalFolders& folders)
        : m_engine(engine), m_operation(operation), m_root(std::move(installRoot)), m_ownFolder(folders.own),
          m_rootIsOurs(folders.rule.RootIsOurs()), m_ownership(folders.rule), m_run(operation.run)
    {}
    void StopProcesses() override
    {
        // The agent and the web server of this product's own folder: beside the platform, the open-API and
        // storage-access products leave the platform's running.
        m_engine.stopRunningProcesses(m_ownFolder);
        // The agents' and the client's desktop programs of this installation hold files of its folders too;
        // inside another product's root (the platform's) they are that product's.
        if (!m_rootIsOurs) {
            LOG("the desktop programs of %s are another product's: they keep running", m_root.c_str());
            return;
        }
        m_engine.TerminateDesktopPrograms(m_engine.OwnProgramFolders());
    }
    UnitResult RemoveComponent(int componentId) override
    {
        return m_engine.RemoveComponentUnit(componentId, m_root, m_run);
    }
    OperationStage Removals(const std::vector<int>& components) override
    {
        return m_engine.uninstallComponents(components, m_root, m_run);
    }
    void CalderinShortcuts() override { m_engine.DeleteCalderinShortcuts(m_operation); }
    void CleanUp() override
    {
        if (m_engine.m_fpBeforeCleanUp)
            m_engine.m_fpBeforeCleanUp();
        m_engine.cleanupAfterUninstall(m_operation, m_ownership);
    }
    RemovalOutcome WhatStayed() override
    {
        RemovalOutcome outcome;
        outcome.leftovers = static_cast<int>(m_operation.Outcome().Failures().size());
        outcome.filesInUseLeftovers = m_operation.Outcome().CountOf(FailureKind::kFilesInUse);
        return outcome;
    }
    void UninstallEntry() override
    {
        CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
        const int productType = config->GetProductType();
        // The public data folder holds the uninstaller: it goes first, and while it stays the entry that
        // names it stays too, so that the removal can be run again.
        if (!m_engine.DelPublicDataDir(productType)) {
            m_operation.RecordRunFailure("the product's public data folder could not be deleted: the uninstall "
                                         "entry that names its uninstaller stays");
            return;
        }
        const int entryType = config->GetBrandProductType(productType);
        m_engine.deleteUninstallRegistry(entryType, false);
        if (CRegeditInfo().ProductKeyExists(entryType))
            m_operation.RecordRunFailure("the product's uninstall entry could not be deleted");
    }
    void KeepUninstallEntry(const RemovalOutcome& stayed) override
    {
        LOG("%d thing(s) other than files in use stayed: the product stays registered (its uninstall entry, "
            "public data folder and uninstaller kept), so that a second removal can take the rest",
            stayed.leftovers - stayed.filesInUseLeftovers);
    }

private:
    CProcessMgr& m_engine;
    OperationRun& m_operation;
    std::string m_root;
    std::string m_ownFolder;
    bool m_rootIsOurs = true; // no other registered product of ours keeps the install root
    OwnershipRule m_ownership; // as gathered when the removal was decided
    std::shared_ptr<const Run> m_run;
};

std::shared_ptr<OperationRun> CProcessMgr::Uninstall(bool wait)
{
    if (!m_pRegeditInfo)
        m_pRegeditInfo = std::make_shared<CRegeditInfo>();
    const std::string root = GetInstallPath();
    if (root.empty()) {
        LOG("no installation of this product is registered: nothing to remove");
        return nullptr;
    }
    const std::shared_ptr<OperationRun> operation = BeginOperation("uninstall", wait);
    const std::vector<std::string> broughtBack = BringBackParkedData();
    // The removal's record as it stands once parked data came back: read once for the data path and the
    // components of an earlier removal that did not finish.
    const std::vector<RecordedOperation> recorded =
        ReadRunRecord(ReadRunRecordFile(UninstallRunRecordPath())).operations;
    CInstallState* state = CInstallState::GetInstance();
    state->SetInstallPath(CString(Base::StringToWString(root)));
    // The product's live data path, whatever a page read before; an earlier removal's record only where
    // nothing live tells it (a removal ended halfway may have taken SYS's settings).
    const RemovalDataPath data = RemovalDataPathOfProduct(recorded);
    if (!data.notBelieved.empty())
        LOG("the removal record's data path %s is not believed: it lies neither in the recorded root nor is it "
            "the value this product wrote; nothing of it is touched",
            data.notBelieved.c_str());
    if (data.fromRecord)
        LOG("the data path is read from the record of the earlier removal: %s", data.path.c_str());
    m_strDataPath = data.path;
    LOG("the removal's data path: %s", m_strDataPath.empty() ? "none" : m_strDataPath.c_str());
    state->SetDBDataPath(m_strDataPath);
    CModeMgr* mode = CModeMgr::GetInstance();
    mode->SetInstallType(GetInstallType());
    if (mode->IsSharedStorageHotSpare())
        state->SetClusterSharePath(m_pRegeditInfo->GetClusterSharePath());
    // What this removal keeps, before the database's removal takes the archive's record with its folder (the
    // operation begun above parked nothing yet).
    // Data an earlier removal kept and this one brought back are the user's choice: a removal nobody was asked
    // about (the unattended "d") keeps them too.
    if (!broughtBack.empty() && !m_bKeepDbData && !m_bKeepDataAnswered) {
        LOG("the database data an earlier removal kept are kept by this removal too: nobody was asked");
        m_bKeepDbData = true;
    }
    if (m_bKeepDbData) {
        std::vector<std::string>& kept = operation->keptData.kept;
        kept = KeptFolders(m_strDataPath, GetInstallPath());
        // What came back is kept whole, also where no record of this installation names it any longer (the
        // point-in-time archive whose record went with the database's folder).
        for (const std::string& path : broughtBack)
            if (std::none_of(kept.begin(), kept.end(),
                             [&path](const std::string& one) { return IsSamePath(one, path); }))
                kept.push_back(path);
    }
    setProcessText(UninstallingText());

    // Decided here, once: the components, the run, the stages and their total; the worker runs them.
    PrepareUninstallOperation(*operation, root, recorded);
    operation->Runner().Begin(operation->recordPath, operation->recordStart);

    StartDecidedOperation(
        *operation,
        [this, operation, wait] {
            RunOwnOperation(operation);
            // The removal's finished signal: a page waits on it before it reads the outcome.
            operation->Outcome().Finish();
            if (wait)
                TellFinished(*operation);
        },
        wait);
    return operation;
}

bool CProcessMgr::uninstall(bool wait)
{
    return Uninstall(wait) != nullptr;
}

void CProcessMgr::PrepareUninstallOperation(OperationRun& operation, const std::string& installRoot,
                                            const std::vector<RecordedOperation>& recorded)
{
    const int ownType = CConfigXmlHandler::GetInstance()->GetProductType();
    const RemovalFolders folders =
        RemovalFoldersOf(installRoot, Base::CStringToString(GetInstallDir(CString(Base::StringToWString(installRoot)))));
    const std::vector<int> components =
        OwnComponentsOfRemoval(GetInstalledComponents(), installRoot, folders, recorded);

    // The run every component object of the operation shares, gathered once.
    operation.Hold(GatherRemovalRun(installRoot));
    auto steps = std::make_shared<UninstallStepsOfEngine>(*this, operation, installRoot, folders);
    operation.works = steps;
    UninstallOperationFacts facts;
    facts.productType = ownType;
    operation.operation = UninstallOperation(components, facts, *steps);
    auto watch = std::make_shared<Base::CStopWatch>();
    OperationRun* self = &operation;
    operation.operation.ended = [self, watch, facts](RunEnd how, bool) {
        LOG("product [%d] uninstall time = [%d], %s", facts.productType, watch->ElapsedSeconds(),
            how == RunEnd::kSucceeded ? "everything removed" : "something stayed");
        // Its end is signalled: a caller that stops it waits for this, and its run is no longer the one a
        // component object made later on the root is given.
        self->Outcome().Finish();
    };
    operation.SetStageTotal(operation.operation.StageTotal());

    // The record of what this operation begins, before its first change.
    operation.recordPath = UninstallRunRecordPath();
    operation.recordStart = RunRecordStart();
    operation.recordStart.operation = "uninstall";
    operation.recordStart.root = installRoot;
    operation.recordStart.dataPath = m_strDataPath;
    operation.recordStart.components = components;
}

void CProcessMgr::uninstallProcess()
{
    // The removal, decided and run on the calling thread as an operation of its own, which it holds, its
    // record begun first: uninstall's own worker runs the operation uninstall decided (RunOwnOperation).
    const std::shared_ptr<OperationRun> operation = BeginOperation("uninstall", IsWait());
    PrepareUninstallOperation(*operation, m_strInstallPath,
                              ReadRunRecord(ReadRunRecordFile(UninstallRunRecordPath())).operations);
    operation->Runner().Begin(operation->recordPath, operation->recordStart);
    RunOwnOperation(operation);
}

OperationStage CProcessMgr::uninstallComponents(const std::vector<int>& components, const std::string& installRoot,
                                               const std::shared_ptr<const Run>& run)
{
    return RemovalStage(RemovalBatches(components, CConfigXmlHandler::GetInstance()->GetProductType()),
                        [this, installRoot, run](int id) { return RemoveComponentUnit(id, installRoot, run); });
}

std::vector<int> CProcessMgr::uninstallParts(const std::vector<int>& parts, const std::vector<int>& stayingParts,
                                             const std::string& installRoot)
{
    // Never a component a part that stays holds, nor one whose folder another registered product of ours keeps.
    return OwnComponents(ComponentsToRemove(GetComponentsOfParts(parts), GetComponentsOfParts(stayingParts)),
                         installRoot, GatherOwnership(installRoot), "the modify leaves");
}

UnitResult CProcessMgr::RemoveComponentUnit(int componentId, const std::string& installRoot,
                                            const std::shared_ptr<const Run>& run)
{
    // Always this class, whatever the product type: the removal steps are the platform components' own.
    CComponent component(componentId, installRoot, run);
    // The status line of the operation whose run it is.
    component.GetRun().report->StatusText(UiText("Uninstall") + L" " +
                                          Base::StringToWString(GetComponentName(componentId)));
    const RemovalReport report = component.uninstall();
    UnitResult result;
    result.completed = report.Complete();
    if (!result.completed) {
        result.failure = "not removed: " + Joined(report.stayed);
        if (report.onlyFilesInUse)
            result.failureKind = FailureKind::kFilesInUse;
    }
    return result;
}

void CProcessMgr::DeleteCalderinShortcuts(OperationRun& operation)
{
    Plan plan;
    plan.DeleteShortcut(TextShortcut(false, "uninstallzirkpro"));
    plan.DeleteShortcut(TextShortcut(false, "zirkprowebcut"));
    plan.DeleteShortcut(TextShortcut(true, "zirkprowebcut"));
    const StepResult result = ExecutePlan("DeleteCalderinShortcuts", plan.AllBestEffort(), ActionRunner());
    for (const ActionResult& action : result.actions)
        if (action.outcome == ActionResult::kPassed)
            operation.RecordRunFailure("a shortcut stayed: " + action.description + " (" + action.detail + ")");
}

// --- after the removal --------------------------------------------------------------------------------

void CProcessMgr::cleanupAfterUninstall(OperationRun& operation)
{
    cleanupAfterUninstall(operation, GatherOwnership(GetInstallPath()));
}

void CProcessMgr::cleanupAfterUninstall(OperationRun& operation, const OwnershipRule& ownership)
{
    // The system's folders that are never deleted, gathered once for every deletion below.
    const ProtectedFoldersHeld protectedFolders;
    const int productType = CConfigXmlHandler::GetInstance()->GetProductType();
    const std::string root = GetInstallPath();
    // Only this product's folders: the open-API and storage-access products beside the platform live
    // inside its root, where its installation log and its other folders stay theirs.
    const std::string ownFolder = Base::CStringToString(GetInstallDir(CString(Base::StringToWString(root))));
    const RemovalFolders folders{ownership, ownFolder};
    if (productType != kProductClient && !root.empty()) {
        const std::string logs = root + "\\installation log";
        if (!IsProtectedFolder(logs, ProtectedSystemFolders()) && folders.MayTake(logs, "the installation log")) {
            Base::CFileUtils::delFolder(CString(Base::StringToWString(logs)), true);
            if (Base::CFileUtils::IsFileExist(logs))
                operation.RecordRunFailure("the installation log " + logs + " stays");
        }
    }
    // The data the user did not keep, where they were when the removal began.
    const bool dataToGo = !m_bKeepDbData && !m_strDataPath.empty() && Base::CFileUtils::IsFileExist(m_strDataPath) &&
                          OwnsDatabaseData(productType, CModeMgr::GetInstance()->IsFullInstalled(),
                                           CModeMgr::GetInstance()->IsSharedStorageHotSpare());
    delDBPath(operation);
    if (folders.MayTake(ownFolder, "the install folder"))
        delInstallPath(operation);
    else if (folders.rule.HoldsAnotherProducts(ownFolder) && !KeptDataInside(operation, ownFolder) &&
             !IsProtectedFolder(ownFolder, ProtectedSystemFolders()))
        DeleteAroundOtherProducts(ownFolder, folders.rule);
    // Data inside the install folder that stayed are what is left of it (below).
    if (dataToGo && !IsPathInside(m_strDataPath, ownFolder) && Base::CFileUtils::IsFileExist(m_strDataPath))
        operation.RecordRunFailure("the database data folder " + m_strDataPath + " could not be deleted");

    // Kept data inside the install folder waited beside it while it went: they come back to their paths.
    MoveKeptDataBack(operation);

    // The client package's own client is still registered here (its entry goes last): its leftovers are its own.
    if (productType != kProductClient && ClientStaysRegistered()) {
        LOG("a desktop client stays registered: its cache and the player's folder stay");
    } else {
        Base::CFileUtils::delClientResidue();
        // The client's cache and the player's folder, which the platform and the client package leave.
        if (productType == kProductFull || productType == kProductClient) {
            const std::string brand = CConfigXmlHandler::GetInstance()->GetBrandName();
            for (const std::string& residue : {Base::CFileUtils::GetPublicDir() + brand + "Client",
                                               Base::CFileUtils::GetPublicDir() + "EXPelvane"})
                if (Base::CFileUtils::IsFileExist(residue))
                    operation.RecordRunFailure("the client's leftover folder " + residue + " stays");
        }
    }
    // The product's public data folder (with its uninstaller) goes with its uninstall entry, last.

    if (!m_pMenuAndDesk)
        m_pMenuAndDesk = std::make_shared<CMenuAndDesk>(root);
    m_pMenuAndDesk->DelShortcutFolders();
    if (productType == kProductFull || productType == kProductClient)
        m_pMenuAndDesk->DelShortcutFolders("Pelvane");

    // What stayed of the product's own folder is held by a program that still runs: it goes at the next
    // restart. Kept database data inside it are the user's choice, not a leftover.
    const std::string folder = Base::CStringToString(GetInstallDir(CString(Base::StringToWString(root))));
    const bool keptInside = KeptDataInside(operation, folder);
    const bool leftOfFolder =
        !root.empty() && !keptInside && Base::CFileUtils::IsFileExist(folder) && !IsInstallDirEmpty();
    if (leftOfFolder && IsProtectedFolder(folder, ProtectedSystemFolders())) {
        operation.RecordRunFailure("what is left of " + folder +
                                   " stays: the folder is one that is never deleted whole");
    } else if (leftOfFolder && folders.MayTake(folder, "what is left of")) {
        // Only what Windows was told to delete at its next restart goes then; anything else stays.
        int notTold = 0;
        const int told = Base::CFileUtils::DeleteAtRestart(folder, &notTold);
        if (notTold == 0) {
            RecordFilesInUse(operation, "files in use in " + folder + " (" + std::to_string(told) +
                                            " entries left to be deleted at the next restart)");
        } else {
            operation.RecordRunFailure("files in " + folder + " stay (" + std::to_string(notTold) +
                                       " entries could not be left to be deleted at the next restart)");
        }
    }
}

bool CProcessMgr::IsInstallDirEmpty()
{
    return Base::CFileUtils::isFolderEmpty(GetInstallDir(CString(Base::StringToWString(GetInstallPath()))));
}

void CProcessMgr::DelPublicFolder(const std::string& name, const std::string& subFolder)
{
    const std::string folder = Base::CFileUtils::GetPublicDir() + name + "\\" + subFolder;
    if (name.empty() || !Base::CFileUtils::IsFileExist(folder))
        return;
    Base::CFileUtils::delFolder(CString(Base::StringToWString(folder)), false);
}

void CProcessMgr::DeleteUninstallSubKey(const std::string& key)
{
    if (!m_pRegeditInfo)
        m_pRegeditInfo = std::make_shared<CRegeditInfo>();
    m_pRegeditInfo->DeleteKeyByGuid(key);
}

std::string UninstallRunRecordPath()
{
    return Base::CFileUtils::GetPublicDir() + CConfigXmlHandler::GetInstance()->GetBrandName() + "\\RunRecord-" +
           Base::CFileUtils::GetProductGUID(-1) + ".txt";
}

} // namespace SetUp
