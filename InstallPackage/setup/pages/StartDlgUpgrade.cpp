// The start page's Install Now over an installed product of the package's upgrade list: the database-
// upgrade check of the older product, with the implicit-upgrade question, before anything is asked or
// changed.
#include "StartDlg.h"

#include "ExitCodes.h"
#include "PageText.h"
#include "UpgradeRules.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/RegeditInfo.h"
#include "controls/TipCertainDlg.h"
#include "controls/TipDlg.h"
#include "engine/ProcessMgr.h"
#include "res/pages/StartIds.h"

using Pages::Text;

void CStartDlg::NotifyDbUpgradeType(const std::shared_ptr<Pages::DbUpgradeCheckWait::Shared>& shared, int type,
                                    const CString& message)
{
    Pages::DbUpgradeCheckWait::Store(*shared, type, message);
}

bool CStartDlg::CheckTakeOver()
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    // The check and the upgrade run where the older product is registered: this product has no entry yet.
    const std::string root = SetUp::CRegeditInfo().GetInstallLocationByGuid(m_upgradeConfig->updateGuid);
    if (root.empty()) {
        // Without its folder the older product cannot be upgraded in place; nothing was changed.
        LOG("the older product [%s] has no registered folder: the take-over cannot start, nothing was changed",
            m_upgradeConfig->updateGuid.c_str());
        CTipDlg tip(nullptr);
        tip.SetMessageText(Text("TakeOverNoFolderTip", {Base::StringToWString(m_upgradeConfig->packageName)}));
        tip.DoModal();
        Base::ExitProgram(SetUp::kExitInstallFailure);
    }
    engine->SetInstallPath(root);
    if (!engine->HoldsDbUpgradeTool()) {
        // Only a product with the upgrade tool has a database to check; the check could only fail.
        LOG("the older product in [%s] holds no database upgrade tool: its database is not checked", root.c_str());
        m_takeOverChecked = true;
        return true;
    }
    LOG("the take-over of [%s] in [%s] waits for the database-upgrade check", m_upgradeConfig->updateGuid.c_str(),
        root.c_str());

    m_takeOverChecking = true;
    EnableWindow(GetItem(IDC_START_NEXT), FALSE);
    const Pages::DbUpgradeCheckWait::Answer answer =
        Pages::DbUpgradeCheckWait::Run(&CStartDlg::NotifyDbUpgradeType, GetSafeHwnd(), 0);
    Pages::DbUpgradeCheckFacts facts;
    facts.answered = answer.answered;
    facts.type = answer.type;
    facts.hasMessage = !answer.message.IsEmpty();
    facts.implicit = engine->IsImplicitUpgrade();
    switch (Pages::DecideAfterDbUpgradeCheck(facts)) {
    case Pages::DbUpgradeCheckNext::kRefuse: {
        const Pages::DbUpgradeRefusalEnd end = Pages::RefusalEndOf(facts, engine->DbUpgradeCheckExitCode());
        const CString text = end.textKey ? Text(end.textKey) : answer.message;
        LOG("the database-upgrade check refuses the take-over (type %d, exit code %d): %s", answer.type, end.exitCode,
            Base::WStringToString(text.GetString()).c_str());
        CTipDlg tip(nullptr);
        tip.SetMessageText(text);
        tip.DoModal();
        Base::ExitProgram(end.exitCode);
    }
    case Pages::DbUpgradeCheckNext::kAskImplicit: {
        CTipCertainDlg question(nullptr);
        question.SetMessageText(Text("QEND-ControlClient.6d14a65628704d13b7f8b11b10b0c587.msg"));
        question.SetButtonTexts(Text("Yes"), Text("No"));
        if (question.DoModal() != IDOK) {
            LOG("the implicit database upgrade was declined: nothing was changed");
            Base::ExitProgram(SetUp::kExitDatabaseUpgradeDeclined);
        }
        m_takeOverCheckedType = SetUp::kDbUpgradeImplicit;
        break;
    }
    case Pages::DbUpgradeCheckNext::kGoOn: m_takeOverCheckedType = answer.type; break;
    }
    m_takeOverChecked = true;
    m_takeOverChecking = false;
    EnableWindow(GetItem(IDC_START_NEXT), TRUE);
    return true;
}
