// The maintenance page's Next: the checked action's checks against running programs and companion
// products, what it records for the engine, the keep-data question, and the hand-over.
#include "SecondInstallDlg.h"

#include "EndedPrograms.h"
#include "ExitCodes.h"
#include "PageText.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "components/PlatformProcesses.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/TargetExeController.h"
#include "controls/TipCertainDlg.h"
#include "controls/TipDlg.h"
#include "controls/UiText.h"
#include "engine/ProcessMgr.h"
#include "pages/InstallingDlg.h"
#include "pages/RemoveRules.h"
#include "pages/UninstallPages.h"
#include "res/pages/MaintenanceIds.h"

using Pages::Text;

void CSecondInstallDlg::OnBnClickedNext()
{
    if (m_radModify.GetCheckState())
        NextModify();
    else if (m_radRepair.GetCheckState())
        NextRepair();
    else if (m_radRemove.GetCheckState())
        NextRemove();
}

void CSecondInstallDlg::Tell(const CString& message)
{
    LOG("message: %s", Base::CStringToString(message).c_str());
    CTipDlg box(nullptr);
    box.SetMessageText(message);
    box.DoModal();
}

void CSecondInstallDlg::NextModify()
{
    if (CheckBeforeModify())
        return;
    SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();
    state->SetOperateType(SetUp::kOperateModify);

    Pages::PartBoxes boxes;
    boxes.server = m_chkServer.GetCheckState() != 0;
    boxes.stream = m_chkStream.GetCheckState() != 0;
    boxes.client = m_chkClient.GetCheckState() != 0;
    boxes.databaseSet = m_chkDatabaseSet.GetCheckState() != 0;
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const Pages::ModifyDecision decision = Pages::DecideModify(m_productType, boxes, engine->GetInstalledParts());
    if (!decision.productHasParts) {
        LOG("product type %d has no parts to modify", m_productType);
        return;
    }
    if (!decision.parts.empty()) {
        SetUp::CModeMgr* modes = SetUp::CModeMgr::GetInstance();
        modes->SetServerSelected(boxes.server);
        modes->SetStreamServerSelected(boxes.stream);
        modes->SetClientSelected(boxes.client);
        modes->SetDatabaseSetSelected(boxes.databaseSet);
    }
    if (decision.refusal) {
        LOG("the modify is refused: %s", decision.refusal);
        Tell(Text(decision.refusal));
        return;
    }
    // The selection replaces what an earlier Next recorded: a Next after a stop never adds it twice.
    state->SetParts(decision.parts);

    if (decision.removesServer) {
        SetUp::CModeMgr* modes = SetUp::CModeMgr::GetInstance();
        Pages::RemoveFacts inside;
        inside.productType = SetUp::kProductFull;
        inside.openApiInstalled = modes->IsOpenAPIInstalled();
        inside.sacInstalled = modes->IsSACInstalled();
        if (const char* refusal = Pages::RemovalRefusal(inside)) {
            Tell(Text(refusal));
            return;
        }
        EnableCloseButtons(false);
        EnableNextButton(false);
        const bool answered = Pages::AskKeepData(engine->GetDataPath());
        EnableCloseButtons(true);
        EnableNextButton(true);
        if (!answered)
            return;
        modes->SetDeleteDbPathFlag(true);
    }

    if (decision.addsServer) {
        const CString path = ControlText(IDC_MAINT_DATA_EDIT);
        const std::string narrow = Base::CStringToString(path);
        if (!Pages::IsAcceptedFolder(path)) {
            LOG("the database folder [%s] breaks the path rule", narrow.c_str());
            Tell(Text("illegalpathtip"));
            return;
        }
        if (Base::CFileUtils::IsFileExist(narrow) && !Base::CFileUtils::isFolderEmpty(path)) {
            Tell(Text("QEND-InstallPackage.34d1d4055734487a80d8e17abfa78d23.msg"));
            LOG("PGData is not empty!!");
            return;
        }
        engine->SetDataPath(narrow);
        SetUp::CCharacterMgr* texts = SetUp::CCharacterMgr::GetInstance();
        SetUp::CModeMgr::GetInstance()->SetDatabaseCollation(texts->FindLanguage(ControlText(IDC_MAINT_COLLATION)));
    }
    LOG("modify: %d part(s) selected", static_cast<int>(decision.parts.size()));
    EndProgramsBefore(Pages::MaintenanceAction::kModify);
    RunProgressPage();
}

void CSecondInstallDlg::NextRepair()
{
    // The client's repair is its reinstall into its registered folder: without a valid one there is
    // nothing to reinstall into. Told before anything is ended, and the run ends.
    if (m_productType == SetUp::kProductClient) {
        const std::wstring folder = CInstallingDlg::ClientRepairFolder();
        if (!Base::IsValidInstallPath(folder)) {
            LOG("no valid client folder is registered ([%s]): the repair is refused, nothing was changed",
                Base::WStringToString(folder).c_str());
            Tell(folder.empty() ? Text("ClientRepairNoFolderTip", {m_brandName})
                                : Text("ClientRepairInvalidFolderTip", {m_brandName, folder}));
            OnCancel();
            LOG("the run ends with exit code %d", SetUp::kExitInstallFailure);
            Base::ExitProgram(SetUp::kExitInstallFailure);
        }
    }
    if (CheckBeforeRepair())
        return;
    SetUp::CInstallState::GetInstance()->SetOperateType(SetUp::kOperateRepair);
    LOG("repair chosen");
    EndProgramsBefore(Pages::MaintenanceAction::kRepair);
    RunProgressPage();
}

void CSecondInstallDlg::NextRemove()
{
    CTipCertainDlg confirm(nullptr);
    confirm.SetButtonTexts(UiText("ok"), UiText("cancel"));
    confirm.SetMessageText(Text("uninstalltip"));
    if (confirm.DoModal() != IDOK) {
        LOG("the removal was declined");
        return;
    }
    if (CheckBeforeRemove())
        return;
    LOG("remove chosen");
    EndProgramsBefore(Pages::MaintenanceAction::kRemove);
    HandOverToRemoval();
}

bool CSecondInstallDlg::CheckBeforeModify()
{
    return RunPreCheck(Pages::MaintenanceAction::kModify);
}

bool CSecondInstallDlg::CheckBeforeRepair()
{
    return RunPreCheck(Pages::MaintenanceAction::kRepair);
}

bool CSecondInstallDlg::CheckBeforeRemove()
{
    return RunPreCheck(Pages::MaintenanceAction::kRemove);
}

bool CSecondInstallDlg::RunPreCheck(Pages::MaintenanceAction action)
{
    const Pages::RemoveChecks check = Pages::PreCheckOf(action, m_productType);
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    SetUp::CModeMgr* modes = SetUp::CModeMgr::GetInstance();
    // The removal's data path: the question shows it, and where it is there the question is asked.
    const std::string dataPath = engine->RemovalDataPathOfProduct().path;
    const bool dataFolderExists = !dataPath.empty() && Base::CFileUtils::IsFileExist(dataPath);

    if (check.keepDataFirst) {
        Pages::RemoveFacts facts;
        facts.productType = m_productType;
        facts.fullInstalled = modes->IsFullInstalled();
        facts.dataFolderExists = dataFolderExists;
        if (Pages::AsksKeepDataOnRemove(facts) && !Pages::AskKeepData(dataPath))
            return true;
    }

    // Only the programs the user must close refuse here; the ones the action ends unasked are ended by
    // EndProgramsBefore once every refusal and question of the action has passed.
    CString message;
    if (check.programs == Pages::ProgramCheck::kPlatform || check.programs == Pages::ProgramCheck::kClient) {
        SetUp::CTargetExeController lookup("");
        if (lookup.GetProcessidFromName(SetUp::kVideoPlayerExeName)) {
            LOG("%s is running.", SetUp::kVideoPlayerExeName);
            message = Text("PleaseTurnOffssDLmlJb", {Base::StringToWString(SetUp::kVideoPlayerExeName)});
        } else if (engine->IsClientRunning()) {
            LOG("Client is running.");
            message = Text("closeprocesstip", {m_brandName});
        }
    }

    if (message.empty() && check.packageRule) {
        Pages::RemoveFacts facts;
        facts.productType = m_productType;
        facts.openApiInstalled = modes->IsOpenAPIInstalled();
        facts.sacInstalled = modes->IsSACInstalled();
        facts.sysServiceExists = Base::CServerManager::GetInstance()->isServiceExist("SYS");
        facts.dataFolderExists = dataFolderExists;
        if (const char* refusal = Pages::RemovalRefusal(facts))
            message = Text(refusal);
        else if (Pages::AsksKeepDataOnRemove(facts) && !Pages::AskKeepData(dataPath))
            return true;
    }
    if (message.empty())
        return false;
    Tell(message);
    return true;
}

void CSecondInstallDlg::EndProgramsBefore(Pages::MaintenanceAction action)
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const Pages::ProgramCheck processes = Pages::PreCheckOf(action, m_productType).programs;
    // A repair or modify the progress page stops starts them again as they ran (EndMaintenanceAfterStop).
    if (processes == Pages::ProgramCheck::kPlatform || processes == Pages::ProgramCheck::kClient)
        Pages::NoteEndedPrograms(engine->TerminateTuvoPD());
    if ((processes == Pages::ProgramCheck::kPlatform || processes == Pages::ProgramCheck::kAgentGui) &&
        engine->IsAnyWatchDogRunning())
        Pages::NoteEndedPrograms(engine->TerminateWachDog());
}
