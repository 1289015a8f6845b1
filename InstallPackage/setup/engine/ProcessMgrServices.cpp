// The platform's Windows services as a whole: stopping every service the package installs, and the
// agent-start stage of the install, repair and modify operations.
#include "components/Component.h"
#include "components/PlatformProcesses.h"
#include "InstallOperation.h"
#include "InstallStages.h"
#include "components/PlatformProcesses.h"
#include "ProcessMgr.h"
#include "RunGather.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/CharacterMgr.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"

namespace SetUp {

namespace {

// The platform's agent, which starts the other services of the platform.
const char kAgentService[] = "TuvoAgent";

} // namespace

void CProcessMgr::StopServices(const std::string& installRoot)
{
    CConfigXmlHandler* config = CConfigXmlHandler::GetInstance();
    std::vector<std::string> streamServices;
    for (int edition : {2, 0, 1})
        streamServices.push_back(GetStreamProductName(config->GetBrandType(), config->GetBrandName(), edition));

    Base::CServerManager* services = Base::CServerManager::GetInstance();
    for (const std::string& name : ServicesToStop(config->GetProductType(), streamServices)) {
        if (services->isForeignService(name, installRoot))
            continue;
        // One service that does not stop must not keep the others running.
        const bool stopped = services->stopService(name);
        LOG("service %s %s", name.c_str(), stopped ? "stopped" : "did not stop (or does not exist)");
    }
}

int CProcessMgr::startServices(const std::string& installRoot)
{
    // Outside any operation: a run gathered for this stage.
    const std::shared_ptr<const Run> run = std::make_shared<const Run>(GatherRun(installRoot));
    Runner().RunStage(AgentStartStage([this, &installRoot, &run] { StartAgent(installRoot, run); }));
    return 0;
}

void CProcessMgr::StartAgent(const std::string& installRoot, const std::shared_ptr<const Run>& run)
{
    Base::CServerManager* services = Base::CServerManager::GetInstance();
    if (services->isForeignService(kAgentService, installRoot)) {
        // The platform's products share one agent: another installation's serves this one too. This run
        // neither stops nor starts it; without it running, this installation has no agent at all.
        if (services->isServiceRunning(kAgentService))
            LOG("the agent service %s of another installation serves this installation: it is used as it runs",
                kAgentService);
        else
            run->report->RecordFailure("the agent service TuvoAgent is another installation's and does not run: "
                                       "this installation has no agent running");
    } else if (services->isServiceExist(kAgentService)) {
        const std::wstring format = CCharacterMgr::GetInstance()->GetString("StartTheSServiceBamJzpDv");
        run->report->StatusText(Base::FormatWString(format.c_str(), Base::StringToWString(kAgentService).c_str()));
        // The agent brings up the rest of the platform; its start step prepares the platform's
        // configuration first. What did not start again is recorded there as the run's failure.
        CComponent agentStart(kComponentDatabase, installRoot, run);
        if (!agentStart.StartWatchDogService())
            LOG("the platform's services did not all start again");
    }
}

} // namespace SetUp
