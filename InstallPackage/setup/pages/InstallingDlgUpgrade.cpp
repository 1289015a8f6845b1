// The progress page's upgrade: the engine's one upgrade operation started over the installed product
// (install modes 3 and 7, and the take-over of an older product of the upgrade list from the start page),
// its questions asked on this page, and its end. The engine runs the check, the implicit database
// upgrade, the repair and the take-over; the page only shows them and answers.
#include "InstallingDlg.h"

#include <commctrl.h>

#include "ExitCodes.h"
#include "PageText.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/RegeditInfo.h"
#include "controls/TipCertainDlg.h"
#include "controls/TipDlg.h"
#include "engine/ProcessMgr.h"
#include "res/pages/InstallPageIds.h"

using Pages::Text;

namespace {

// The registered client folder: the machine's entry for all users (this user's when that is empty),
// this user's otherwise.
std::string RegisteredClientFolder()
{
    SetUp::CRegeditInfo registry;
    std::string folder;
    if (SetUp::CInstallScope::GetInstance()->IsAllUsers())
        folder = registry.GetInstallLocation(SetUp::kProductClient, HKEY_LOCAL_MACHINE);
    if (folder.empty())
        folder = registry.GetInstallLocation(SetUp::kProductClient, HKEY_CURRENT_USER);
    return folder;
}

} // namespace

void CInstallingDlg::StartUpgrade()
{
    m_link->started = std::chrono::steady_clock::now();
    if (SetUp::CConfigXmlHandler::GetInstance()->GetProductType() == SetUp::kProductClient) {
        const std::string folder = RegisteredClientFolder();
        LOG("client upgrade started into [%s]", folder.c_str());
        m_operation = SetUp::CProcessMgr::GetInstance()->InstallClient(folder, false);
        return;
    }
    SetUp::CProcessMgr::UpgradeRequest request;
    if (m_upgrade) {
        // The take-over runs where the older product is registered: this product has no entry yet.
        request.root = SetUp::CRegeditInfo().GetInstallLocationByGuid(m_upgrade->updateGuid);
        if (request.root.empty()) {
            // Without its folder the older product cannot be upgraded in place; nothing was changed.
            LOG("the older product [%s] has no registered folder: the take-over cannot start",
                m_upgrade->updateGuid.c_str());
            m_link->Detach();
            CTipDlg tip(nullptr);
            tip.SetMessageText(Text("TakeOverNoFolderTip", {Base::StringToWString(m_upgrade->packageName)}));
            tip.DoModal();
            Base::ExitProgram(SetUp::kExitInstallFailure);
        }
        request.takeOver = m_upgrade;
    }
    request.checkedType = m_checkedType;
    // Each callback holds the link, never the page.
    std::shared_ptr<Link> link = m_link;
    request.askImplicit = [link] { return link->Ask(kAskImplicitUpgrade); };
    request.askDataPart = [link] { return link->Ask(kAskDataPart); };
    request.checkRefused = [link](const CString& message) {
        std::lock_guard<std::mutex> guard(link->mutex);
        link->checkRefused = true;
        link->checkRefusal = message;
    };
    request.finished = [link](int exitCode) { link->Post(WM_UPGRADE_FINISHED, static_cast<WPARAM>(exitCode)); };
    m_link->finishHeld = true;
    m_upgrading = true;
    m_operation = SetUp::CProcessMgr::GetInstance()->Upgrade(request, false);
}

LRESULT CInstallingDlg::AskUpgradeQuestion(WPARAM question)
{
    if (question == kAskImplicitUpgrade) {
        // The page before has asked already when it ran the check itself.
        bool accepted = m_checkedType == SetUp::kDbUpgradeImplicit;
        if (!accepted) {
            CTipCertainDlg ask(nullptr);
            ask.SetMessageText(Text("QEND-ControlClient.6d14a65628704d13b7f8b11b10b0c587.msg"));
            ask.SetButtonTexts(Text("Yes"), Text("No"));
            accepted = ask.DoModal() == IDOK;
        }
        if (!accepted) {
            LOG("the implicit database upgrade was declined: nothing was changed");
            return 0;
        }
        SetImplicitUpgradeTitle(true);
        return 1;
    }
    if (question != kAskDataPart)
        return 0;
    LOG("Implicit upgrade finish.");
    CTipCertainDlg ask(nullptr);
    ask.SetMessageText(Text("QEND-ControlClient.192be8f65edb446183e11a7e0bd99486.msg"));
    if (ask.DoModal() != IDOK) {
        LOG("User choose not to upgrade increment data.");
        return 0;
    }
    SetImplicitUpgradeTitle(false);
    SendMessageW(GetItem(IDC_INSTALL_PROGRESS), PBM_SETPOS, 0, 0);
    return 1;
}

LRESULT CInstallingDlg::UpgradeFinishedCallBack(int exitCode)
{
    m_upgrading = false;
    LOG("the upgrade reached the progress page's end with exit code %d", exitCode);
    // A repair that ran to its end shows its failures on the finish page, which ends with their code; any
    // other end has been told by the engine already (or was the user's no) and ends with the upgrade's code.
    const bool repairEnded = m_link->reachedFull && !m_upgradeStopped;
    if (exitCode == SetUp::kExitSuccess ||
        (repairEnded && Running() && Running()->Outcome().HasFailures()))
        return InstallFinishCallBack();
    bool checkRefused = false;
    CString refusal;
    {
        std::lock_guard<std::mutex> guard(m_link->mutex);
        checkRefused = m_link->checkRefused;
        refusal = m_link->checkRefusal;
    }
    m_link->Detach();
    if (checkRefused) {
        // The check refused before anything changed: its message, as the pages that run it tell it.
        const CString text = refusal.IsEmpty() ? Text("szUpgradefailed") : refusal;
        LOG("the database-upgrade check refuses the upgrade: %s", Base::WStringToString(text.GetString()).c_str());
        CTipDlg tip(nullptr);
        tip.SetMessageText(text);
        tip.DoModal();
    }
    Base::ExitProgram(exitCode);
    return 0;
}

void CInstallingDlg::StopUpgradeAfterDbInitFailure()
{
    if (m_upgradeStopped)
        return;
    m_upgradeStopped = true;
    LOG("the upgrade's repair stops: its database could not be initialised");
    // Not waited for here: the upgrade's end reaches the page once the repair's worker has ended.
    if (const std::shared_ptr<SetUp::OperationRun> running = Running())
        running->RequestStop();
}
