// The maintenance page's Next: the checked action's checks against running programs and companion
// products, what it records for the engine, the keep-data question, and the hand-over.
#include "SecondInstallDlg.h"

#include "ExitCodes.h"
#include "PageText.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "controls/TipDlg.h"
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
    // The removal's own road, as the uninstaller takes it: its confirmation, its checks, and its pages,
    // which end the program. It returns before its pages only when it stopped: the page stays then.
    bool handedOver = false;
    const int code = Pages::RunRemoveRoad(m_productType, [this, &handedOver] {
        handedOver = true;
        LOG("remove chosen");
        // The page gives way to the removal's pages. As in the uninstaller, the engine's own boxes become
        // log lines: the pages tell the outcome.
        OnCancel();
        ShowWindow(GetSafeHwnd(), SW_HIDE);
        SetUp::CInstallState::GetInstance()->SetUnattended(true);
    });
    if (!handedOver)
        return;
    LOG("the removal ended with exit code %d", code);
    Base::ExitProgram(code);
}

bool CSecondInstallDlg::CheckBeforeModify()
{
    return RunPreCheck(Pages::MaintenanceAction::kModify);
}

bool CSecondInstallDlg::CheckBeforeRepair()
{
    return RunPreCheck(Pages::MaintenanceAction::kRepair);
}

bool CSecondInstallDlg::RunPreCheck(Pages::MaintenanceAction action)
{
    return Pages::CheckBefore(Pages::PreCheckOf(action, m_productType), m_productType) != SetUp::kExitSuccess;
}

void CSecondInstallDlg::EndProgramsBefore(Pages::MaintenanceAction action)
{
    // A repair or modify the progress page stops starts them again as they ran (EndMaintenanceAfterStop).
    Pages::EndProgramsBefore(Pages::PreCheckOf(action, m_productType).programs);
}
