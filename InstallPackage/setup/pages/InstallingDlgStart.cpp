// The progress page's start: the engine's reports routed through the page's link, and the operation
// the product type calls for started.
#include "InstallingDlg.h"

#include <memory>
#include <string>
#include <thread>

#include "EndedPrograms.h"
#include "ExitCodes.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "components/Component.h"
#include "engine/ProcessMgr.h"
#include "engine/RunGather.h"
#include "components/PlatformProcesses.h"
#include "config/RegeditInfo.h"

namespace {

// A stopped operation's worker ends its unit and the stages after it end at once; the bound only keeps
// a hung step from holding the program.
const unsigned long kStoppedWorkerBoundMs = 10 * 60 * 1000;

// The engine refused to start the installation and told the user why (a port taken, a service name of
// another program): nothing changed, and the program ends with the refusal's code.
void EndIfRefused(int refusal)
{
    if (refusal == SetUp::kExitSuccess)
        return;
    LOG("the installation was refused before it changed anything (exit code %d)", refusal);
    Base::ExitProgram(refusal);
}

} // namespace

void CInstallingDlg::RegisterCallbacks()
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    // Each callback holds the link, never the page.
    std::shared_ptr<Link> link = m_link;
    engine->setProcessValueFunc([link](int percent) { link->NotifyProgress(percent); });
    engine->setProcessImplicitValueFunc([link](int percent) { link->NotifyImplicitUpgradeProgress(percent); });
    engine->setProcessTextFunc([link](const std::wstring& text) { link->NotifyStatusText(text); });
    engine->setCancelFinishedFunc([link] {
        link->cancelFinished = true;
        link->Post(WM_CANCEL_FINISH);
    });
    // An abort is no end of a cancel's wait: after the user's cancel, the cancel's roll-back goes on.
    engine->setAbortInstallFunc([link] { link->Post(WM_INSTALL_ABORT); });
    engine->setDbInitFailedFunc([link] { link->Post(WM_WAIT_CANCEL); });
}

std::shared_ptr<SetUp::OperationRun> CInstallingDlg::Running() const
{
    if (m_rollback)
        return m_rollback;
    return m_operation ? m_operation->Running() : nullptr;
}

void CInstallingDlg::StartWork()
{
    const int productType = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
    m_link->started = std::chrono::steady_clock::now();
    switch (productType) {
    case SetUp::kProductLanguage:
        LOG("language pack: installation started");
        m_operation = SetUp::CProcessMgr::GetInstance()->InstallLanguage();
        return;
    case SetUp::kProductOpenApi: {
        // This package takes over no other product: it installs its part whatever the upgrade entry says.
        SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();
        const std::string root = Base::CStringToString(state->GetInstallPath());
        LOG("open-API installation started into [%s]", root.c_str());
        m_operation = SetUp::CProcessMgr::GetInstance()->Install(state->GetParts(), root, false, m_completion);
        EndIfRefused(m_operation->startCode);
        return;
    }
    case SetUp::kProductFull:
    case SetUp::kProductVarnetPro:
    case SetUp::kProductVarnetLite:
    case SetUp::kProductWyfeVarnet: {
        if (m_upgrade) {
            StartUpgrade();
            return;
        }
        SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();
        const std::string root = Base::CStringToString(state->GetInstallPath());
        LOG("platform installation started into [%s]", root.c_str());
        m_operation = SetUp::CProcessMgr::GetInstance()->Install(state->GetParts(), root, false, m_completion);
        EndIfRefused(m_operation->startCode);
        return;
    }
    case SetUp::kProductClient: {
        const std::string root = Base::CStringToString(SetUp::CInstallState::GetInstance()->GetInstallPath());
        LOG("client installation started into [%s]", root.c_str());
        m_operation = SetUp::CProcessMgr::GetInstance()->InstallClient(root, false, m_completion);
        return;
    }
    case SetUp::kProductCalderin: {
        SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();
        const std::string root = Base::CStringToString(state->GetInstallPath());
        LOG("Calderin installation started into [%s]", root.c_str());
        m_operation = SetUp::CProcessMgr::GetInstance()->Install(state->GetParts(), root, false, m_completion);
        EndIfRefused(m_operation->startCode);
        return;
    }
    case SetUp::kProductSac: {
        SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();
        const std::string root = Base::CStringToString(state->GetInstallPath());
        LOG("storage access installation started into [%s]", root.c_str());
        m_operation = SetUp::CProcessMgr::GetInstance()->Install(state->GetParts(), root, false, m_completion);
        EndIfRefused(m_operation->startCode);
        return;
    }
    case SetUp::kProductAds: {
        SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();
        const std::string root = Base::CStringToString(state->GetInstallPath());
        LOG("ADS installation started into [%s]", root.c_str());
        m_operation = SetUp::CProcessMgr::GetInstance()->Install(state->GetParts(), root, false, m_completion);
        EndIfRefused(m_operation->startCode);
        return;
    }
    default: LOG("product type %d starts no operation", productType); return;
    }
}

std::wstring CInstallingDlg::ClientRepairFolder()
{
    SetUp::CRegeditInfo registry;
    const std::wstring machine = registry.GetInstallLocationAsWritten(SetUp::kProductClient, HKEY_LOCAL_MACHINE);
    if (SetUp::CInstallScope::GetInstance()->IsAllUsers() && !machine.empty())
        return machine;
    return registry.GetInstallLocationAsWritten(SetUp::kProductClient, HKEY_CURRENT_USER);
}

void CInstallingDlg::StartMaintenance()
{
    SetUp::CInstallState* state = SetUp::CInstallState::GetInstance();
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    m_link->started = std::chrono::steady_clock::now();
    const int productType = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
    switch (state->GetOperateType()) {
    case SetUp::kOperateModify:
        LOG("modify started with %d part(s)", static_cast<int>(state->GetParts().size()));
        m_operation = engine->Modify(state->GetParts());
        EndIfRefused(m_operation->startCode);
        return;
    case SetUp::kOperateRepair:
        if (productType == SetUp::kProductClient) {
            // The client's repair is its reinstall into the folder registered for this run's scope, which
            // the maintenance page has found valid before it handed over.
            const std::wstring registered = ClientRepairFolder();
            // Valid, it is ASCII: its narrow form is the same folder.
            const std::string folder = Base::WStringToString(registered);
            if (!Base::IsValidInstallPath(registered)) {
                LOG("no valid client folder is registered ([%s]): nothing is reinstalled", folder.c_str());
                EndIfRefused(SetUp::kExitInstallFailure);
            }
            // Only a reinstall that goes ahead takes the earlier installation's shortcuts away.
            engine->RemoveClientShortcuts();
            LOG("client reinstall started into [%s]", folder.c_str());
            m_operation = engine->InstallClient(folder, false);
            return;
        }
        LOG("repair started");
        m_operation = engine->startRestore(false);
        return;
    default: LOG("maintenance operation %d starts nothing", state->GetOperateType()); return;
    }
}

void CInstallingDlg::EndMaintenanceAfterStop()
{
    m_link->Detach();
    // Waited for on a thread of its own: the page keeps answering the messages the worker may still
    // send it while it ends its unit.
    // The maintenance operation this page started, held: it is stopped and its outcome read there.
    std::thread([operation = m_operation] {
        if (!operation) {
            LOG("no maintenance operation was started: the run ends with %d", SetUp::kExitInstallFailure);
            Base::ExitProgram(SetUp::kExitInstallFailure);
        }
        operation->RequestStop();
        if (!operation->Outcome().WaitFinished(kStoppedWorkerBoundMs))
            LOG("the operation's worker did not end within %lu ms", kStoppedWorkerBoundMs);
        const int code = operation->Outcome().ExitCode();
        LOG("the maintenance operation stopped (exit code %d); the installed product stays as it was registered",
            code);
        // What the operation stopped runs again as before it: the agent, which the repair or modify stopped,
        // then the desktop programs the maintenance page ended for it.
        if (Base::CServerManager::GetInstance()->isServiceExist("TuvoAgent")) {
            const std::string root = SetUp::CProcessMgr::GetInstance()->GetInstallPath();
            SetUp::CComponent agent(SetUp::kComponentAgent, root, SetUp::RunOrGathered(operation->run, root));
            agent.StartWatchDogByProduct(false);
        }
        Pages::StartEndedProgramsAgain();
        Base::ExitProgram(code == SetUp::kExitSuccess ? SetUp::kExitInstallFailure : code);
    }).detach();
}
