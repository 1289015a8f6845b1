// Starting and stopping the platform's agent (AgentRunPlans.h), on Windows: the service stage's start
// step, the start and stop sequences through the agent's scripts and the service manager, and the
// entry points of the last pages.
#include <windows.h>

#include <chrono>

#include "AgentRunPlans.h"
#include "components/ComponentSteps.h"
#include "base/CommandLine.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/Catalogue.h"
#include "config/Codes.h"
#include "components/Component.h"

namespace SetUp {

namespace {

// How often a wait for a service's state reads it: the service manager has no event for a state
// change that Wine delivers, and a tenth of a second is well below what any start or stop takes.
const DWORD kStatePollMs = 100;

// The service manager's answers for the sequences of AgentRunPlans.h; the scripts run through the
// component object's bounded batch runner.
class SystemAgentControl : public AgentServiceControl {
public:
    explicit SystemAgentControl(CComponentImp& component) : m_component(component) {}

    void RunScript(const std::string& folder, const std::string& script) override
    {
        m_component.WaitForBatch(folder, script, kAgentScriptTimeoutMs);
    }

    bool Request(const std::string& service, bool start) override
    {
        SC_HANDLE manager = Base::OpenServiceManager(SC_MANAGER_CONNECT);
        if (!manager)
            return false;
        SC_HANDLE handle = OpenServiceW(manager, Base::StringToWString(service).c_str(),
                                        SERVICE_START | SERVICE_STOP | SERVICE_QUERY_STATUS);
        bool asked = false;
        DWORD error = GetLastError();
        if (handle) {
            SERVICE_STATUS status = {};
            asked = start ? StartServiceW(handle, 0, nullptr) != 0
                          : ControlService(handle, SERVICE_CONTROL_STOP, &status) != 0;
            error = GetLastError();
            CloseServiceHandle(handle);
        }
        CloseServiceHandle(manager);
        LOG("%s %s service: %s (%lu)", start ? "start" : "stop", service.c_str(), asked ? "asked" : "refused",
            asked ? 0UL : static_cast<unsigned long>(error));
        return asked;
    }

    bool Reaches(const std::string& service, bool running, unsigned long withinMs) override
    {
        const DWORD wanted = running ? SERVICE_RUNNING : SERVICE_STOPPED;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
        for (;;) {
            SERVICE_STATUS status = {};
            // A service that is not there (or cannot be read) is neither running nor stopped, and will
            // not become either by waiting.
            if (!QueryStatus(service, status))
                return false;
            if (status.dwCurrentState == wanted)
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            Sleep(kStatePollMs);
        }
    }

private:
    static bool QueryStatus(const std::string& service, SERVICE_STATUS& status)
    {
        SC_HANDLE manager = Base::OpenServiceManager(SC_MANAGER_CONNECT);
        if (!manager)
            return false;
        SC_HANDLE handle = OpenServiceW(manager, Base::StringToWString(service).c_str(), SERVICE_QUERY_STATUS);
        const bool read = handle && QueryServiceStatus(handle, &status);
        if (handle)
            CloseServiceHandle(handle);
        CloseServiceHandle(manager);
        return read;
    }

    CComponentImp& m_component;
};

CString TextOf(const Run& run, const char* key)
{
    return CString(run.texts->Text(key).c_str());
}

// The platform's products share one agent: a "TuvoAgent" service whose program lies outside this
// installation is another installation's, and this one uses it as it runs (as the agent's steps and the
// service stage do). The agent's scripts and the service manager requests below act on the service by
// its name: they never run for that service. Logs the rule when it applies.
bool AgentOfAnotherInstallation(const Run& run, const std::string& root, bool* running)
{
    const RunServices* services = run.services;
    if (!services->Foreign(kAgentService, root))
        return false;
    *running = services->Running(kAgentService);
    LOG("the agent service %s of another installation serves this installation (%s): it is used as it runs, "
        "neither started nor stopped by this installation",
        kAgentService, *running ? "running" : "not running");
    return true;
}

SelectedServerParts SelectedParts(const Run& run, bool server, bool stream)
{
    SelectedServerParts parts;
    parts.server = server;
    parts.stream = stream;
    parts.databaseSet = run.databaseSetSelected;
    return parts;
}

} // namespace

bool CComponent::StartWatchDog()
{
    bool running = false;
    if (AgentOfAnotherInstallation(RunOf(*this), m_strInstallRoot, &running)) {
        // Whether an agent serves this installation is what the caller asks: without it running, none does.
        if (running)
            return true;
        ShowTipDlg(TextOf(RunOf(*this), "STARTWDSFAIL"));
        return false;
    }
    SystemAgentControl control(*this);
    if (StartAgent(control, m_strInstallRoot, RunOf(*this).bounds.agent))
        return true;
    ShowTipDlg(TextOf(RunOf(*this), "STARTWDSFAIL"));
    return false;
}

bool CComponent::StopWatchDog()
{
    // Another installation's agent is not this installation's to stop: nothing of ours is left running.
    bool running = false;
    if (AgentOfAnotherInstallation(RunOf(*this), m_strInstallRoot, &running))
        return true;
    SystemAgentControl control(*this);
    return StopAgent(control, m_strInstallRoot, RunOf(*this).bounds.agent);
}

void CComponent::StartWatchDogUI()
{
    // cmd strips the outer pair of quotes when the path holds an operator character ("(x86)"): the
    // quoted path goes in one further pair.
    Base::CCmdLine line;
    line.Text("/c \"").Quoted(AgentGuiProgram(m_strInstallRoot)).Text("\"");
    if (!line.IsValid()) {
        LOG("the agent's desktop program is not started: cmd cannot carry '%s'", line.Refused().c_str());
        return;
    }
    LOG("cmd %s", line.Str().c_str());
    // Not waited for: the desktop program runs on after the installer has ended.
    const Base::ChildResult started = Base::RunHiddenCmd(line.Str(), 0, false);
    if (!started.started)
        LOG("the agent's desktop program could not be started: %lu", started.error);
}

void CComponent::StartWatchDogUIByProduct()
{
    const int productType = RunOf(*this).step.productType;
    if (OpensAgentUi(productType, SelectedParts(RunOf(*this), m_bServerSelected, m_bStreamSelected)))
        StartWatchDogUI();
}

void CComponent::StartWatchDogByProduct(bool openUi)
{
    const Run& run = RunOf(*this);
    const RunServices* services = run.services;
    PageAgentFacts facts;
    facts.productType = run.step.productType;
    facts.agentServiceExists = services->Exists(kAgentService);
    facts.mirrorHotSpare = run.step.installType == kInstallTypeMirrorHotSpare;
    facts.fullInstalled = run.full.found;
    facts.streamServiceExists = services->Exists(GetStreamProductName(run.brandType, run.brandName, 2));
    bool started = false;
    switch (PageAgentStartOf(facts)) {
    case PageAgentStart::kAgent: started = StartWatchDog(); break;
    case PageAgentStart::kNginx:
        // nginx's start.bat starts the service "nginx" by its name: not one that another program registered.
        if (!services->Foreign(kNginxService, m_strInstallRoot))
            WaitForBatch(NginxFolder(m_strInstallRoot), "start.bat", kAgentScriptTimeoutMs);
        break;
    case PageAgentStart::kNothing: break;
    }
    if (openUi && started)
        StartWatchDogUI();
}

void CComponent::DoSomethingBeforeStartService()
{
    const StepFacts facts = FactsOf(*this);
    const Run& run = RunOf(*this);
    RunPlan("SetUp::CComponent::DoSomethingBeforeStartService",
            BeforeStartScriptsPlan(facts, run.records->ClusterSharePath()));
    // The web port chosen in this run goes into SYS's settings here, once SYS's files are in place.
    run.report->WriteWebPort(WebPortToMaintainCopy(facts));
    const bool quavRunning = run.services->Running(kQuavService);
    RunPlan("SetUp::CComponent::DoSomethingBeforeStartService", QuavStartPlan(facts, quavRunning));
}

bool CComponent::StartWatchDogService()
{
    LOG("start TuvoAgent service...");
    DoSomethingBeforeStartService();

    const Run& run = RunOf(*this);
    ServiceStageFacts stage;
    stage.step = FactsOf(*this);
    stage.parts = SelectedParts(run, m_bServerSelected, m_bStreamSelected);
    stage.fullInstalled = run.full.found;
    if (run.full.found)
        stage.fullDbServiceManagerSet = run.fullDbServiceManager;
    stage.sysServiceExists = run.services->Exists(kSysService);
    const ServiceStageDecision decision = DecideServiceStage(stage);

    // The agent takes over the configuration this run left. Each call logs its own failure; the agent
    // is started all the same.
    if (decision.preInstall && !WatchDogPreInstall(decision.handoverMode, "CopyConfig"))
        LOG("the agent's pre-install tool did not take over the configuration (%s)", decision.handoverMode.c_str());
    if (!RunWatchDogClusterBat(decision.handoverMode, "CopyConfig"))
        LOG("the agent's cluster script did not take over the configuration (%s)", decision.handoverMode.c_str());
    if (decision.clusterConfig && !UpdateTuvoAgentClusterConfig())
        LOG("the agent's cluster section was not written");

    bool ok = true;
    if (decision.restartDatabase) {
        SystemAgentControl control(*this);
        if (!RestartDatabase(control, RunOf(*this).bounds.agent)) {
            ShowTipDlg(TextOf(RunOf(*this), "STARTDATAINIT"));
            run.report->RecordFailure("the database service did not start again");
            ok = false;
        }
    }
    if (decision.signReset) {
        const StepResult prepared =
            RunPlan("SetUp::CComponent::StartWatchDogService", SignResetPreparePlan(stage.step));
        if (prepared.actions.empty() || prepared.actions.front().outcome != ActionResult::kDone)
            LOG("the sign reset is not run: an earlier run's SignReset folder cannot be removed");
        else
            RunPlan("SetUp::CComponent::StartWatchDogService", SignResetRunPlan(stage.step));
    }
    if (!decision.storageInstallType.empty()) {
        const std::string storage = OpenApiStorageXml(m_strInstallRoot);
        if (Base::CFileUtils::IsFileExist(storage) &&
            !SetXmlNodeText(storage, "InstallType", decision.storageInstallType))
            LOG("InstallType not written into '%s'", storage.c_str());
    }
    if (!decision.restartAgent)
        return ok;

    StopWatchDog();
    if (decision.startStateService) {
        // Started by its name only when it is ours (its program in the install root).
        const StepResult state = RunPlan("SetUp::CComponent::StartWatchDogService", StateServiceStartPlan(stage.step));
        if (state.actions.empty() || state.actions.front().outcome != ActionResult::kDone)
            LOG("service %s did not start", kAgentStateService);
    }
    if (!StartWatchDog()) {
        run.report->RecordFailure("the agent service TuvoAgent did not start");
        ok = false;
    }
    return ok;
}

} // namespace SetUp
