// The progress page's upgrade: the start of the upgrade over the installed product (install modes 3
// and 7, and the take-over of an older product of the upgrade list from the start page), the end of its
// implicit database upgrade, and the take-over of the older product's entry once the upgrade succeeded.
#include "InstallingDlg.h"

#include <commctrl.h>

#include "ExitCodes.h"
#include "PageText.h"
#include "UpgradeStart.h"
#include "base/CommandLine.h"
#include "base/FileUtils.h"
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

Pages::UpgradeTarget CInstallingDlg::WhereUpgradeRuns() const
{
    Pages::UpgradeTarget target;
    if (m_upgrade) {
        target.takeOver = true;
        target.root = SetUp::CRegeditInfo().GetInstallLocationByGuid(m_upgrade->updateGuid);
    }
    return target;
}

void CInstallingDlg::StartUpgrade()
{
    m_link->started = std::chrono::steady_clock::now();
    if (SetUp::CConfigXmlHandler::GetInstance()->GetProductType() == SetUp::kProductClient) {
        const std::string folder = RegisteredClientFolder();
        LOG("client upgrade started into [%s]", folder.c_str());
        SetUp::CProcessMgr::GetInstance()->installClient(folder, false);
        return;
    }
    const Pages::UpgradeTarget target = WhereUpgradeRuns();
    if (target.takeOver && target.root.empty()) {
        // Without its folder the older product cannot be upgraded in place; nothing was changed.
        LOG("the older product [%s] has no registered folder: the take-over cannot start",
            m_upgrade->updateGuid.c_str());
        m_link->Detach();
        CTipDlg tip(nullptr);
        tip.SetMessageText(Text("szUpgradefailed"));
        tip.DoModal();
        Base::ExitProgram(SetUp::kExitDatabaseUpgradeFailed);
    }
    if (Pages::StartUpgradeOperation(target))
        SetImplicitUpgradeTitle(true);
}

LRESULT CInstallingDlg::DBUpgradeImplicitCallBack()
{
    // Both the implicit upgrade's last progress and its finished callback tell its end: one answer.
    if (m_implicitEnded)
        return 0;
    m_implicitEnded = true;
    LOG("Implicit upgrade finish.");
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const int exitCode = engine->OperationExitCode();
    if (exitCode != SetUp::kExitSuccess) {
        // The engine has told the user why; the program and its data stay as they were.
        LOG("the implicit database upgrade did not succeed (exit code %d): the upgrade ends", exitCode);
        m_link->Detach();
        Base::ExitProgram(exitCode);
    }
    CTipCertainDlg question(nullptr);
    question.SetMessageText(Text("QEND-ControlClient.192be8f65edb446183e11a7e0bd99486.msg"));
    if (question.DoModal() == IDOK) {
        SetImplicitUpgradeTitle(false);
        SendMessageW(GetItem(IDC_INSTALL_PROGRESS), PBM_SETPOS, 0, 0);
        Pages::StartProgramUpgrade(WhereUpgradeRuns());
        return 0;
    }
    std::string root = engine->GetInstallPath();
    if (root.empty())
        root = Base::CStringToString(SetUp::CInstallState::GetInstance()->GetInstallPath());
    const std::string tool = root + "\\VRX Servers\\DBUpgradeTool";
    Base::CFileUtils::CreateFileBySelf(tool + "\\incre_upgrade_cancel.txt");
    const std::string command = "/c cd /d \"" + tool + "\" && .\\DBUpgradeTool.exe 2";
    LOG("%s", command.c_str());
    // Not waited for: the tool undoes the incremental part on its own.
    const Base::ChildResult undo = Base::RunHiddenCmd(command, 0, false);
    if (!undo.started)
        LOG("the upgrade tool's undo could not be started: %lu", undo.error);
    LOG("User choose not to upgrade increment data.");
    m_link->Detach();
    Base::ExitProgram(SetUp::kExitDatabaseUpgradeDeclined);
    return 0;
}

void CInstallingDlg::TakeOverOlderProduct()
{
    if (!m_upgrade)
        return;
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    // A failed upgrade leaves the older product's entry, shortcuts and public folder: they are what a
    // repair or a second attempt still finds.
    if (engine->HasFailures()) {
        LOG("the upgrade finished with failures: the entry of [%s] stays", m_upgrade->updateGuid.c_str());
        return;
    }
    LOG("the older product [%s] is taken over: its entry, shortcuts and public folder go",
        m_upgrade->updateGuid.c_str());
    engine->DeleteUninstallSubKey(m_upgrade->updateGuid);
    engine->RemoveOldShortcuts(m_upgrade->brandName);
    engine->DelPublicFolder(m_upgrade->brandName, m_upgrade->updateGuid);
}
