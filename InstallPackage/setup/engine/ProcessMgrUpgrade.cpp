// The upgrade as one operation of the engine (UpgradeOperation.h): the database-upgrade check, the
// implicit database upgrade, the repair of the installed parts as an upgrade, and the take-over of an
// older product of the upgrade list, each a stage of the upgrade's own operation object.
#include <windows.h>

#include <algorithm>

#include "ProcessMgr.h"
#include "ExitCodes.h"
#include "base/CommandLine.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/RegeditInfo.h"

namespace SetUp {

// The upgrade's stages as this engine does them, in one folder.
class UpgradeStepsOfEngine : public IUpgradeSteps {
public:
    UpgradeStepsOfEngine(CProcessMgr& engine, const CProcessMgr::UpgradeRequest& request, OperationRun& upgrade)
        : m_engine(engine), m_request(request), m_upgrade(upgrade)
    {}

    DbUpgradeCheckAnswer CheckDatabase() override
    {
        CString message;
        DbUpgradeCheckAnswer answer;
        answer.type = m_engine.CheckDbUpgradeType(&message, &m_upgrade);
        if (answer.type == kDbUpgradeCheckFailed) {
            answer.refusalCode = m_engine.DbUpgradeCheckExitCode();
            if (answer.refusalCode == kExitSuccess)
                answer.refusalCode = kExitDatabaseUpgradeFailed;
            LOG("CheckDbUpgradeType failed. error[%s]", Base::CStringToString(message).c_str());
            if (m_request.checkRefused)
                m_request.checkRefused(message);
        }
        return answer;
    }
    bool ImplicitUpgradeAccepted() override { return !m_request.askImplicit || m_request.askImplicit(); }
    int ImplicitUpgrade() override
    {
        // With a page it reports its progress and tells its failures in boxes; without one it only logs.
        return m_request.askImplicit ? m_engine.DBUpgradeImplicit(m_upgrade) : m_engine.SlientImplicitUpgrade(m_upgrade);
    }
    bool DataPartAccepted() override { return !m_request.askDataPart || m_request.askDataPart(); }
    void UndoDataPart() override
    {
        // The tool's undo of its incremental part, told by its marker file, is left to run on its own.
        const std::string tool = m_engine.m_strInstallPath + "\\VRX Servers\\DBUpgradeTool";
        Base::CFileUtils::CreateFileBySelf(tool + "\\incre_upgrade_cancel.txt");
        Base::CCmdLine command;
        command.Text("/c cd /d ").Quoted(tool).Text(" && .\\DBUpgradeTool.exe 2");
        LOG("User choose not to upgrade increment data: %s", command.Str().c_str());
        if (!command.IsValid()) {
            LOG("the upgrade tool's folder [%s] is refused in a command line", command.Refused().c_str());
            return;
        }
        void* process = nullptr;
        if (Base::StartHiddenCmd(command.Str(), &process).started && process)
            CloseHandle(process);
    }
    int UpgradeInstalledParts() override
    {
        // The repair's steps upgrade what they find (run mode 3), also over a newer patch of the same version.
        CInstallState::GetInstance()->SetRunMode(kInstallModeUpgrade);
        LOG("the upgrade's repair starts in [%s]", m_engine.GetInstallPath().c_str());
        // The repair's own operation, held, and known to the upgrade as its stage's from its begin (a page
        // that holds the upgrade reads the repair's stop and failures there): its outcome is the stage's.
        const std::shared_ptr<OperationRun> repair = m_engine.startRestore(true, &m_upgrade);
        return repair->Outcome().ExitCode();
    }
    bool OwnEntryWritten() override
    {
        // The entry this product's repair wrote, read back: only a folder it names is this product's.
        const int productType = CConfigXmlHandler::GetInstance()->GetProductType();
        const std::string registered = CRegeditInfo().GetInstallLocation(productType, HKEY_LOCAL_MACHINE);
        const std::string root = m_engine.GetInstallPath();
        const bool written = !registered.empty() && _stricmp(registered.c_str(), root.c_str()) == 0;
        LOG("this product's entry %s [%s]", written ? "names" : "does not name", root.c_str());
        return written;
    }
    void TakeOver() override
    {
        const UpgradeConfig& older = *m_request.takeOver;
        LOG("the upgrade succeeded: %s (%s) is taken over, its entry, shortcuts and public folder go",
            older.packageName.c_str(), older.updateGuid.c_str());
        m_engine.DeleteUninstallSubKey(older.updateGuid);
        m_engine.RemoveOldShortcuts(older.brandName);
        m_engine.DelPublicFolder(older.brandName, older.updateGuid);
    }

private:
    CProcessMgr& m_engine;
    const CProcessMgr::UpgradeRequest& m_request;
    OperationRun& m_upgrade;
};

std::shared_ptr<OperationRun> CProcessMgr::Upgrade(UpgradeRequest request, bool wait)
{
    const std::shared_ptr<OperationRun> upgrade = BeginOperation("upgrade", wait);
    StartWorker([this, request, upgrade] { UpgradeProcess(request, upgrade); }, wait);
    return upgrade;
}

void CProcessMgr::UpgradeProcess(const UpgradeRequest& request, const std::shared_ptr<OperationRun>& upgrade)
{
    // Every stage works in the upgraded product's folder: the older product's own for a take-over, whose
    // folder this product has not registered yet.
    if (!request.root.empty())
        m_strInstallPath = request.root;
    const std::string root = GetInstallPath();
    int code = kExitInstallFailure;
    if (root.empty()) {
        LOG("install path is empty.");
        upgrade->Outcome().Fail(FailureKind::kOther, "no install folder is registered: nothing was upgraded");
        upgrade->Outcome().Finish();
    } else {
        LOG("the upgrade in [%s]%s", root.c_str(), request.takeOver ? " takes over the older product" : "");
        UpgradePlan plan;
        plan.checkedType = request.checkedType;
        plan.checksDatabase = HoldsDbUpgradeTool();
        if (!plan.checksDatabase)
            LOG("the installed product holds no database upgrade tool: its database is not checked");
        plan.asksUser = static_cast<bool>(request.askImplicit);
        plan.takesOver = static_cast<bool>(request.takeOver);
        UpgradeStepsOfEngine steps(*this, request, *upgrade);
        code = RunUpgrade(plan, steps, *upgrade, [](const std::string& stage, StageEnd how) {
            LOG("upgrade stage %s: %s", stage.c_str(),
                how == StageEnd::kDone             ? "done"
                : how == StageEnd::kEndsOperation  ? "ends the upgrade"
                                                   : "skipped");
        });
    }
    LOG("the upgrade ends with exit code %d", code);
    if (request.finished)
        request.finished(code);
}

} // namespace SetUp
