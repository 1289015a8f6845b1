// The unattended runs: the command line's dispatch by its verdict (CommandLineJudge), the silent
// installation and repair of the servers and the desktop client's quiet installation, and their ends
// (the exit code, the agent's start).
#include "SetupApp.h"

#include <string>
#include <vector>

#include "ExitCodes.h"
#include "app/CommandLineJudge.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "components/ComponentSteps.h"
#include "config/CharacterMgr.h"
#include "config/Catalogue.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "components/Component.h"
#include "run/InstallFolders.h"
#include "components/PlatformProcesses.h"
#include "engine/InstallCompletion.h"
#include "engine/ProcessMgr.h"
#include "engine/RunGather.h"
#include "engine/UninstallOperation.h"
#include "pages/RemoveRules.h"
#include "pages/StartDlg.h"

namespace {

wchar_t SystemDrive()
{
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    return system[0] ? system[0] : L'C';
}

// Free MiB of the drive a folder starts with; 0 when it cannot be measured.
int FreeMiBOfDrive(const std::string& folder)
{
    if (folder.empty())
        return 0;
    const std::wstring root = std::wstring(1, static_cast<wchar_t>(folder[0])) + L":\\";
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return 0;
    return SetUp::FreeMiB(sectorsPerCluster, bytesPerSector, freeClusters);
}

// Deletes a folder into the recycle bin; true only when nothing is left in it. A folder that holds
// the system or the users' data (a root made of an empty brand name is Program Files itself) is
// never deleted.
bool ClearFolder(const CString& folder)
{
    const std::string narrow = Base::CStringToString(folder);
    if (SetUp::IsProtectedFolder(narrow, SetUp::ProtectedSystemFolders())) {
        LOG("refuse to delete folder [%s]", narrow.c_str());
        return false;
    }
    return Base::CFileUtils::delFolder(folder, true) && Base::CFileUtils::isFolderEmpty(folder);
}

} // namespace

void CsetupApp::NotifySilentInstallFinished(SetUp::OperationRun& operation)
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const std::string folder = engine->GetInstallPath();
    if (folder.empty())
        return;
    if (operation.Outcome().Stopped() == SetUp::StopReason::kEndedByStage) {
        // A stage ended the run with its own code (the database upgrade): what it stopped stays stopped.
        return;
    }
    // The operation's run: nothing is gathered again for the agent's start.
    SetUp::CComponent agent(SetUp::kComponentAgent, folder, SetUp::RunOrGathered(operation.run, folder));
    if (operation.Outcome().Stopping()) {
        // A step aborted the run, which stopped: as after an attended abort, the agent that the
        // installation stopped is started again, and its desktop program is not opened.
        if (Base::CServerManager::GetInstance()->isServiceExist("TuvoAgent"))
            agent.StartWatchDogByProduct(false);
        return;
    }
    // No window waits on this thread: the unattended run's worker opens the agent's desktop program
    // (not waited for) before the run ends.
    agent.StartWatchDogUIByProduct();
}

void CsetupApp::NotifySilentUninstallFinished()
{
    LOG("Slient uninstall finished.");
}

void CsetupApp::SilentUninstall()
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    // The open-API and storage-access products live inside the platform's root: they go first.
    Pages::RemoveFacts facts;
    facts.productType = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
    facts.openApiInstalled = SetUp::CModeMgr::GetInstance()->IsOpenAPIInstalled();
    facts.sacInstalled = SetUp::CModeMgr::GetInstance()->IsSACInstalled();
    if (const char* refusal = Pages::RemovalRefusal(facts)) {
        LOG("the removal is refused, nothing was removed: %s (%s is installed in this product's folder)",
            Base::WStringToString(SetUp::CCharacterMgr::GetInstance()->GetString(refusal)).c_str(),
            facts.openApiInstalled ? "the open-API product" : "the storage-access product");
        Refuse(SetUp::kExitProductConflict, FALSE);
        return;
    }
    SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateRemove);
    engine->setInstallFinishedFunc(&CsetupApp::NotifySilentUninstallFinished);
    engine->setOperationFinishedFunc(SetUp::FnOperationNotify());
    SetUp::RemovalOutcome outcome;
    // The run has no user: the engine joins its worker before it returns (the wait flag). The clean-up
    // after the components is a stage of the removal.
    const std::shared_ptr<SetUp::OperationRun> removal = engine->Uninstall(true);
    outcome.registered = removal != nullptr;
    if (removal) {
        outcome.leftovers = static_cast<int>(removal->Outcome().FailureTexts().size());
        outcome.filesInUseLeftovers = removal->Outcome().CountOf(SetUp::FailureKind::kFilesInUse);
    }
    const int code = SetUp::RemovalExitCode(outcome);
    if (code == SetUp::kExitSuccess)
        LOG("the silent uninstall finished");
    else
        LOG("the silent uninstall finished with what it could not remove (exit code %d): %s", code,
            [&removal] {
                std::string stayed;
                for (const std::string& failure : removal->Outcome().FailureTexts())
                    stayed += (stayed.empty() ? "" : "; ") + failure;
                return stayed;
            }()
                .c_str());
    Refuse(code, FALSE);
}

void CsetupApp::EndUnattendedOperation(const char* what, const SetUp::OperationRun& operation)
{
    // The operation's outcome: its failures and why it stopped (a stage that ended it gives its own code).
    const int code = operation.Outcome().ExitCode();
    if (code == SetUp::kExitSuccess && !operation.Outcome().HasFailures()) {
        LOG("%s finished", what);
        Refuse(SetUp::kExitSuccess, FALSE);
        return;
    }
    // The engine has logged each failure at its end.
    if (operation.Outcome().Stopped() == SetUp::StopReason::kEndedByStage)
        LOG("%s was ended by a stage (exit code %d)", what, code);
    else
        LOG("%s finished with failures", what);
    Refuse(code, FALSE);
}

void CsetupApp::SilentInstall(int productType)
{
    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
    SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();

    bool serverSelected = false;
    std::vector<int> parts = SetUp::SilentInstallParts(productType, &serverSelected);
    if (parts.empty()) {
        LOG("Don't support slient install");
        Refuse(SetUp::kExitBadCommandLine, FALSE);
        return;
    }
    std::string root = SetUp::SilentInstallRoot(SystemDrive(), config->GetBrandName());
    std::string dataPath = root + "\\VRX Servers\\PGData";
    // An installation that did not finish is completed: its root, data path and parts, and what it
    // installed kept. Its record is believed only for this run's root.
    std::vector<std::string> notBelieved;
    const SetUp::InstallCompletion completion = SetUp::InstallToComplete(SetUp::BelievedOperations(
        SetUp::ReadRunRecord(SetUp::ReadRunRecordFile(SetUp::InstallRunRecordPath())).Unfinished(),
        SetUp::RunRecordTrust(root, dataPath), notBelieved));
    for (const std::string& line : notBelieved)
        LOG("%s: the installation does not act on it", line.c_str());
    if (completion.completes) {
        LOG("%s", SetUp::InstallCompletionLine(completion, SetUp::GetComponentName).c_str());
        root = completion.start.root;
        if (!completion.start.dataPath.empty())
            dataPath = completion.start.dataPath;
        if (!completion.start.parts.empty())
            parts = completion.start.parts;
    }
    const CString programFolder = engine->GetInstallDir(CString(Base::StringToWString(root)));
    LOG("silent install into [%s], program folder [%s]", root.c_str(), Base::CStringToString(programFolder).c_str());

    // Every check that can refuse the run comes before the first program of ours is ended and the old
    // folders go to the recycle bin: a refused run leaves the computer as it found it. (The recycle bin
    // lies on the same drive, so clearing the folders first would not free space for the check either.)
    if (RefusedByUpgradeListProduct() || RefusedByConflictUnattended() || RefusedByProgramLeftRunning(productType))
        return;
    const int freeMiB = FreeMiBOfDrive(root);
    LOG("free space on the target drive: %d MiB", freeMiB);
    if (freeMiB < SetUp::kSilentInstallMinimumFreeMiB) {
        LOG("\tDisk space not enough!");
        Refuse(SetUp::kExitDiskFull, FALSE);
        return;
    }
    // The refusal judges the data path this run installs into (data a removal kept there among them) before
    // the program folder, which may hold it, is cleared.
    state->SetDBDataPath(dataPath);
    // A completion's data path is the unfinished run's own (cleared below where that run made it), never
    // data kept before it: the engine judges it as the completion's.
    const int refusal = engine->InstallRefusal(parts, root, completion);
    if (refusal != SetUp::kExitSuccess) {
        Refuse(refusal, FALSE);
        return;
    }

    EndProgramsBeforeUnattendedRun();
    {
        // The start page is made only for its checks (for the full platform they end the client's
        // companions and the agents of ours); it is never shown. It refuses only what started since
        // the checks above.
        CStartDlg page(nullptr);
        if (!page.PreInstallCheck()) {
            LOG("packageClearUp false");
            const int preInstall = page.PreInstallRefusal();
            Refuse(preInstall != SetUp::kExitSuccess ? preInstall : SetUp::kExitInstallFailure, FALSE);
            return;
        }
    }

    SetUp::CCharacterMgr* texts = SetUp::CCharacterMgr::GetInstance();
    mode->SetDatabaseCollation(texts->FindLanguage(texts->GetLanguageDisplayName(config->GetLanguageType(true))));
    mode->SetInstallType(SetUp::kInstallTypeNormal);
    if (serverSelected)
        mode->SetServerSelected(true);

    // This product's programs end before the program folder is cleared, as the start page's completion
    // does; a completion keeps what the unfinished run installed there.
    if (!SetUp::EndProgramsAndClearDataPath(completion, root, dataPath)) {
        Refuse(SetUp::kExitInstallFailure, FALSE);
        return;
    }
    if (!completion.completes && !Base::CFileUtils::isFolderEmpty(programFolder) && !ClearFolder(programFolder)) {
        LOG("install path delete failed!");
        Refuse(SetUp::kExitInstallFailure, FALSE);
        return;
    }
    const std::string userData = Base::CFileUtils::GetUserDataDir();
    if (Base::CFileUtils::IsFileExist(userData) && !ClearFolder(CString(Base::StringToWString(userData)))) {
        LOG("user data delete failed!");
        Refuse(SetUp::kExitInstallFailure, FALSE);
        return;
    }

    state->SetInstallPath(CString(Base::StringToWString(root)));
    state->SetDBDataPath(dataPath);
    state->AddParts(parts);

    engine->setInstallFinishedFunc(SetUp::FnNotify());
    engine->setOperationFinishedFunc(&CsetupApp::NotifySilentInstallFinished);
    // The run has no user: the engine joins its worker before it returns (the wait flag).
    const std::shared_ptr<SetUp::OperationRun> install = engine->Install(parts, root, true, completion);
    if (install->startCode != SetUp::kExitSuccess) {
        Refuse(install->startCode, FALSE);
        return;
    }
    EndUnattendedOperation("the silent install", *install);
}

bool CsetupApp::RefusedByClientFolder(const std::string& folder, bool fromCommandLine)
{
    // The folder goes into the command lines of the client's steps: like a folder chosen on a page it
    // must keep to the path rule, which leaves nothing the command interpreter would read as its own.
    if (Base::CFileUtils::IsValidPath(folder))
        return false;
    LOG("the client folder [%s] is not a valid install path: nothing is installed", folder.c_str());
    Refuse(fromCommandLine ? SetUp::kExitBadCommandLine : SetUp::kExitInstallFailure, FALSE);
    return true;
}

void CsetupApp::SilentRepair()
{
    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    // The agent's desktop program of this installation holds its files; it is opened again at the end.
    if (engine->IsAnyWatchDogRunning())
        engine->TerminateWachDog();
    SetUp::CCharacterMgr* texts = SetUp::CCharacterMgr::GetInstance();
    SetUp::CModeMgr::GetInstance()->SetDatabaseCollation(
        texts->FindLanguage(texts->GetLanguageDisplayName(config->GetLanguageType(true))));
    engine->setInstallFinishedFunc(SetUp::FnNotify());
    engine->setOperationFinishedFunc(&CsetupApp::NotifySilentInstallFinished);
    SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateRepair);
    // The run has no user: the engine joins its worker before it returns (the wait flag). Without an
    // install folder it starts nothing and records the failure, which ends the run with its code.
    const std::shared_ptr<SetUp::OperationRun> repair = engine->startRestore(true);
    EndUnattendedOperation("the silent repair", *repair);
}

void CsetupApp::QuietClientInstall()
{
    const std::string brand = SetUp::CConfigXmlHandler::GetInstance()->GetBrandName();
    const std::string profile = Base::WStringToString(Base::CFileUtils::GetEnvVariable(Base::kEnvUserProfile));
    const std::string folder =
        SetUp::QuietClientFolder(Base::WStringToString(m_cmdLine), SetUp::CInstallScope::GetInstance()->IsAllUsers(),
                                 SystemDrive(), profile, brand);
    // Every refusal comes before anything changes: the leftovers of an earlier client stay where they
    // are and a running client of ours keeps running.
    if (RefusedByPlatformClient() || RefusedByConflictUnattended() || RefusedByClientFolder(folder, m_cmdLine != L"/q"))
        return;
    // Leftovers of a client that was removed are cleared first; one that stays ends the run.
    if (!SetUp::CProcessMgr::GetInstance()->CheckClientCachePath()) {
        LOG("the client's leftovers of an earlier installation cannot be cleared");
        Refuse(SetUp::kExitInstallFailure, FALSE);
        return;
    }
    EndProgramsBeforeUnattendedRun();
    LOG("quiet client install into [%s]", folder.c_str());
    const std::shared_ptr<SetUp::OperationRun> install = SetUp::CProcessMgr::GetInstance()->InstallClient(folder, true);
    EndUnattendedOperation("the quiet client install", *install);
}

void CsetupApp::QuietClientReinstall()
{
    const bool allUsers = SetUp::CInstallScope::GetInstance()->IsAllUsers();
    SetUp::CRegeditInfo registry;
    const std::string folder =
        SetUp::QuietClientReinstallFolder(Base::WStringToString(m_cmdLine), allUsers,
                                          registry.GetInstallLocation(SetUp::kProductClient, HKEY_LOCAL_MACHINE),
                                          registry.GetInstallLocation(SetUp::kProductClient, HKEY_CURRENT_USER),
                                          SystemDrive(), SetUp::CConfigXmlHandler::GetInstance()->GetBrandName());
    if (RefusedByConflictUnattended() || RefusedByClientFolder(folder, false))
        return;
    EndProgramsBeforeUnattendedRun();
    LOG("quiet client reinstall into [%s]", folder.c_str());
    SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateRepair);
    const std::shared_ptr<SetUp::OperationRun> install = SetUp::CProcessMgr::GetInstance()->InstallClient(folder, true);
    EndUnattendedOperation("the quiet client reinstall", *install);
}

void CsetupApp::SilentUpgrade(int)
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    // A customised installation is upgraded only by someone who answered its question; this run has
    // nobody to ask and changes nothing.
    if (engine->IsInstalledRozVersion()) {
        LOG("%s", Base::WStringToString(SetUp::CCharacterMgr::GetInstance()->GetString(
                                            "QEND-ControlClient.801d1614deda41cf9a3720f43c159d6b.msg"))
                      .c_str());
        LOG("the installed product is a customised version: the silent upgrade does not start, nothing was changed");
        Refuse(SetUp::kExitProductConflict, FALSE);
        return;
    }
    if (RefusedByPlayerOrClientRunning())
        return;
    // The database-upgrade check refuses before any program is ended: a refused upgrade leaves the agent's
    // desktop program running as it was.
    SetUp::CProcessMgr::UpgradeRequest request;
    if (engine->HoldsDbUpgradeTool()) {
        CString message;
        // Before the upgrade's operation begins: the check gathers its own run.
        request.checkedType = engine->CheckDbUpgradeType(&message, nullptr);
        if (request.checkedType == SetUp::kDbUpgradeCheckFailed) {
            const int code = engine->DbUpgradeCheckExitCode() != SetUp::kExitSuccess ? engine->DbUpgradeCheckExitCode()
                                                                                    : SetUp::kExitDatabaseUpgradeFailed;
            LOG("CheckDbUpgradeType failed. error[%s]", Base::CStringToString(message).c_str());
            LOG("the database-upgrade check refuses the silent upgrade (exit code %d): nothing was changed", code);
            Refuse(code, FALSE);
            return;
        }
    }
    if (engine->IsAnyWatchDogRunning())
        engine->TerminateWachDog();
    // The installed install type is read by the upgrade of the installed parts, as by every repair.
    engine->setInstallFinishedFunc(SetUp::FnNotify());
    engine->setOperationFinishedFunc(&CsetupApp::NotifySilentInstallFinished);
    // The run has no user: no question is asked and the call returns once the upgrade has ended.
    const std::shared_ptr<SetUp::OperationRun> upgrade = engine->Upgrade(request, true);
    const int code = upgrade->Outcome().ExitCode();
    if (code == SetUp::kExitSuccess)
        LOG("the silent upgrade finished");
    else
        LOG("the silent upgrade ended with exit code %d", code);
    Refuse(code, FALSE);
}

void CsetupApp::QuietClientUpgrade()
{
    const bool allUsers = SetUp::CInstallScope::GetInstance()->IsAllUsers();
    SetUp::CRegeditInfo registry;
    const std::string folder =
        registry.GetInstallLocation(SetUp::kProductClient, allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER);
    if (RefusedByConflictUnattended() || RefusedByClientFolder(folder, false))
        return;
    EndProgramsBeforeUnattendedRun();
    LOG("quiet client upgrade in [%s]", folder.c_str());
    const std::shared_ptr<SetUp::OperationRun> install = SetUp::CProcessMgr::GetInstance()->InstallClient(folder, true);
    EndUnattendedOperation("the quiet client upgrade", *install);
}

bool CsetupApp::RefusedByUpgradeListProduct()
{
    if (!m_upgrade)
        return false;
    // Taking over a product of the upgrade list is the wizard's; installing beside it into a fresh
    // folder would leave two platforms on one machine. Nothing has been changed yet.
    const std::string installed = SetUp::CRegeditInfo().GetDisplayVersionByGuid(m_upgrade->updateGuid);
    LOG("%s %s (%s) is installed: a silent installation does not take it over; nothing was changed",
        m_upgrade->packageName.c_str(), installed.c_str(), m_upgrade->updateGuid.c_str());
    Refuse(SetUp::kExitProductConflict, FALSE);
    return true;
}

void CsetupApp::UnattendedDispatch(int mode, int productType)
{
    // The command line is judged before anything else: a refused one ends the run before any program
    // is ended or any file moved or deleted.
    const SetUp::CommandLineVerdict verdict =
        SetUp::JudgeCommandLine(productType, mode, Base::WStringToString(m_cmdLine));
    if (verdict.Refused()) {
        LOG("%s", verdict.logLine.c_str());
        Refuse(verdict.exitCode, FALSE);
        return;
    }
    if (verdict.run == SetUp::CommandLineRun::kVersionRefused) {
        RefusedByInstalledVersion(mode);
        return;
    }
    ClearUnpackErrorLogs();
    switch (verdict.run) {
    case SetUp::CommandLineRun::kRefused:
    case SetUp::CommandLineRun::kVersionRefused: return; // ended above
    case SetUp::CommandLineRun::kExtraction:
        // The package's archives and runtime installers are written into the temporary folder for a
        // deployment tool, whatever is installed; no check runs.
        Refuse(SetUp::CProcessMgr::GetInstance()->unrarADSComponentsToTempDir() ? SetUp::kExitSuccess
                                                                                : SetUp::kExitInstallFailure,
               TRUE);
        return;
    case SetUp::CommandLineRun::kSilentInstall: SilentInstall(productType); return;
    case SetUp::CommandLineRun::kSilentRepair: SilentRepair(); return;
    // A removal is never refused by the checks before an installation: what they guard against (another
    // product beside this one, checks not built for the product) is nothing a removal of this product adds.
    case SetUp::CommandLineRun::kSilentRemoval: SilentUninstall(); return;
    case SetUp::CommandLineRun::kSilentUpgrade: SilentUpgrade(productType); return;
    case SetUp::CommandLineRun::kQuietClientInstall: QuietClientInstall(); return;
    case SetUp::CommandLineRun::kQuietClientReinstall: QuietClientReinstall(); return;
    case SetUp::CommandLineRun::kQuietClientUpgrade: QuietClientUpgrade(); return;
    }
}
