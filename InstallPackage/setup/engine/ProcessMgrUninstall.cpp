// The uninstall operation: its stages on the engine's runner (UninstallOperation.h), the removal of each
// component through its own steps, the removal of some parts, and the clean-up after the removal.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "components/Component.h"
#include "ProcessMgr.h"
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
#include "run/InstallFolders.h"
#include "run/RunGather.h"

namespace SetUp {

namespace {

std::wstring UiText(const char* key)
{
    return CCharacterMgr::GetInstance()->GetString(key);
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

} // namespace

// The uninstall operation's stages as this engine does them, for one install root.
class UninstallStepsOfEngine : public IUninstallSteps {
public:
    UninstallStepsOfEngine(CProcessMgr& engine, std::string installRoot, std::shared_ptr<const Run> run)
        : m_engine(engine), m_root(std::move(installRoot)), m_run(std::move(run))
    {}
    void StopProcesses() override
    {
        m_engine.StopServerProcessesOf(m_root);
        // The agents' and the client's desktop programs of this installation hold files of its folders too.
        m_engine.TerminateWachDog();
        m_engine.TerminateTuvoPD();
    }
    UnitResult RemoveComponent(int componentId) override
    {
        return m_engine.RemoveComponentUnit(componentId, m_root, m_run);
    }
    void CalderinShortcuts() override { m_engine.DeleteCalderinShortcuts(); }
    void UninstallEntry() override
    {
        const int productType = CConfigXmlHandler::GetInstance()->GetBrandProductType(
            CConfigXmlHandler::GetInstance()->GetProductType());
        m_engine.deleteUninstallRegistry(productType, false);
        if (CRegeditInfo().ProductKeyExists(productType))
            m_engine.RecordRunFailure("the product's uninstall entry could not be deleted");
    }

private:
    CProcessMgr& m_engine;
    std::string m_root;
    std::shared_ptr<const Run> m_run;
};

bool CProcessMgr::uninstall(bool wait)
{
    if (!m_pRegeditInfo)
        m_pRegeditInfo = std::make_shared<CRegeditInfo>();
    const std::string root = GetInstallPath();
    if (root.empty()) {
        LOG("no installation of this product is registered: nothing to remove");
        return false;
    }
    BeginOperation("uninstall", wait);
    CInstallState* state = CInstallState::GetInstance();
    state->SetInstallPath(CString(Base::StringToWString(root)));
    if (m_strDataPath.empty())
        m_strDataPath = GetDataPath();
    state->SetDBDataPath(m_strDataPath);
    CModeMgr* mode = CModeMgr::GetInstance();
    mode->SetInstallType(GetInstallType());
    if (mode->IsSharedStorageHotSpare())
        state->SetClusterSharePath(m_pRegeditInfo->GetClusterSharePath());
    setProcessText(UiText("cancelinstall"));

    StartWorker(
        [this, wait] {
            uninstallProcess();
            if (wait && m_fpInstallFinished)
                m_fpInstallFinished();
        },
        wait);
    return true;
}

void CProcessMgr::uninstallProcess()
{
    Base::CStopWatch watch;
    const std::string root = m_strInstallPath;
    const std::vector<int> components = GetInstalledComponents();
    setTotalStage(UninstallStageTotal(components));

    // The record of what this operation begins, before its first change.
    RunRecordStart start;
    start.operation = "uninstall";
    start.root = root;
    start.dataPath = m_strDataPath;
    start.components = components;
    m_runner.Begin(UninstallRunRecordPath(), start);

    // The run every component object of the operation shares, gathered once.
    const std::shared_ptr<const Run> run = std::make_shared<const Run>(GatherRun(root));
    UninstallStepsOfEngine steps(*this, root, run);
    UninstallOperationFacts facts;
    facts.productType = CConfigXmlHandler::GetInstance()->GetProductType();
    Operation operation = UninstallOperation(components, facts, steps);
    operation.ended = [&watch, facts](RunEnd how, bool) {
        LOG("product [%d] uninstall time = [%d], %s", facts.productType, watch.ElapsedSeconds(),
            how == RunEnd::kSucceeded ? "everything removed" : "something stayed");
    };
    m_runner.Run(operation);
}

void CProcessMgr::uninstallComponents(const std::vector<int>& components, const std::string& installRoot)
{
    const std::shared_ptr<const Run> run = std::make_shared<const Run>(GatherRun(installRoot));
    m_runner.RunStage(
        RemovalStage(components, [this, &installRoot, &run](int id) { return RemoveComponentUnit(id, installRoot, run); }));
}

void CProcessMgr::uninstallParts(const std::vector<int>& parts, const std::string& installRoot)
{
    const std::vector<int> staying = StayingParts(GetInstalledParts(), parts);
    const std::vector<int> removal = ComponentsToRemove(GetComponentsOfParts(parts), GetComponentsOfParts(staying));
    Run gathered = GatherRun(installRoot);
    gathered.operateType = RemovalOperateType(gathered.operateType, staying);
    const std::shared_ptr<const Run> run = std::make_shared<const Run>(std::move(gathered));
    m_runner.RunStage(
        RemovalStage(removal, [this, &installRoot, &run](int id) { return RemoveComponentUnit(id, installRoot, run); }));
}

UnitResult CProcessMgr::RemoveComponentUnit(int componentId, const std::string& installRoot,
                                            const std::shared_ptr<const Run>& run)
{
    setProcessText(UiText("Uninstall") + L" " + Base::StringToWString(GetComponentName(componentId)));
    // Always this class, whatever the product type: the removal steps are the platform components' own.
    CComponent component(componentId, installRoot, run);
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

void CProcessMgr::DeleteCalderinShortcuts()
{
    Plan plan;
    plan.DeleteShortcut(TextShortcut(false, "uninstallzirkpro"));
    plan.DeleteShortcut(TextShortcut(false, "zirkprowebcut"));
    plan.DeleteShortcut(TextShortcut(true, "zirkprowebcut"));
    ExecutePlan("DeleteCalderinShortcuts", plan.AllBestEffort(), ActionRunner());
}

// --- after the removal --------------------------------------------------------------------------------

void CProcessMgr::cleanupAfterUninstall()
{
    const int productType = CConfigXmlHandler::GetInstance()->GetProductType();
    const std::string root = GetInstallPath();
    if (productType != kProductClient && !root.empty()) {
        const std::string logs = root + "\\installation log";
        if (!IsProtectedFolder(logs, ProtectedSystemFolders()))
            Base::CFileUtils::delFolder(CString(Base::StringToWString(logs)), true);
    }
    delDBPath();
    delInstallPath();

    if (m_bDbDataMoved) {
        // The data parked beside the install root go back into the parent of the recorded data path.
        const std::string source = ParentFolder(root) + "\\PGData";
        const std::string target = ParentFolder(m_strDataPath);
        if (!Base::CFileUtils::IsFileExist(target))
            Base::CFileUtils::CreateMultiDir(target);
        if (!Base::CFileUtils::CmdMoveDir(source, target))
            LOG("the kept database data %s could not be moved into %s: they stay where they are", source.c_str(),
                target.c_str());
    }

    if (ClientStaysRegistered())
        LOG("a desktop client stays registered: its cache and the player's folder stay");
    else
        Base::CFileUtils::delClientResidue();
    if (!DelPublicDataDir(productType))
        RecordRunFailure("the product's public data folder could not be deleted");

    if (!m_pMenuAndDesk)
        m_pMenuAndDesk = std::make_shared<CMenuAndDesk>(root);
    m_pMenuAndDesk->DelShortcutFolders();
    if (productType == kProductFull || productType == kProductClient)
        m_pMenuAndDesk->DelShortcutFolders("Pelvane");

    // What stayed of the product's own folder is held by a program that still runs: it goes at the next
    // restart. Kept database data inside it are the user's choice, not a leftover.
    const std::string folder = Base::CStringToString(GetInstallDir(CString(Base::StringToWString(root))));
    const bool keptInside = m_bKeepDbData && IsPathInside(m_strDataPath, folder) &&
                            Base::CFileUtils::IsFileExist(m_strDataPath);
    if (!root.empty() && !keptInside && Base::CFileUtils::IsFileExist(folder) && !IsInstallDirEmpty() &&
        !IsProtectedFolder(folder, ProtectedSystemFolders())) {
        const int told = Base::CFileUtils::DeleteAtRestart(folder);
        RecordFilesInUse("files in use in " + folder + " (" + std::to_string(told) +
                         " entries left to be deleted at the next restart)");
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
