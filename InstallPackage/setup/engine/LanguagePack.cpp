// The language pack: writes and unpacks its three archives, copies the translations into every
// installed platform, ADS agent and desktop client it finds, and has each platform reload its list
// of languages. Its stages are one list (LanguagePackOperation), each counted once and run as a plan
// (LanguagePackPlans.h); no registry entry is written.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LanguagePackPlans.h"
#include "OperationRunner.h"
#include "plan/PlanExecutor.h"
#include "ProcessMgr.h"
#include "SystemActionRunner.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "config/Codes.h"
#include "config/RegeditInfo.h"

namespace SetUp {

namespace {

// The operation does not look at the cancel flag: the progress page offers no cancel for it.
void RunStage(const char* stage, const Plan& plan)
{
    if (!plan.Empty())
        ExecutePlan(stage, plan, ActionRunner());
}

void LogNotUnpacked(const StepResult& result, const char* const names[])
{
    for (size_t i = 0; i < result.actions.size(); ++i)
        if (result.actions[i].outcome != ActionResult::kDone)
            LOG("%s.7z was not unpacked; the steps that need it are skipped", names[i]);
}

// What the stages after the unpack work on: the unpacked sources and the installations found.
struct LanguagePackFound {
    LanguagePackSources sources;
    LanguagePackTarget full{"full platform", {}};
    LanguagePackTarget wyfeVarnet{"WyfeVarnet platform", {}};
    LanguagePackTarget ads{"ADS installation", {}};
    LanguagePackTarget clientAllUsers{"client for all users", {}};
    LanguagePackTarget clientUser{"client of the current user", {}};
};

LanguagePackFound FindLanguagePackTargets()
{
    LanguagePackFound found;
    LanguagePackSources& sources = found.sources;
    sources.temp = Base::CFileUtils::GetTempDir();
    sources.language = Base::CFileUtils::IsFileExist(sources.temp + "Language");
    sources.agentLanguage = Base::CFileUtils::IsFileExist(sources.temp + "Language\\TuvoAgent\\translations");
    sources.clientLanguage = Base::CFileUtils::IsFileExist(sources.temp + "ClientLanguage");
    sources.refresher = Base::CFileUtils::IsFileExist(sources.temp + "Skelby\\Skelby.bat");

    CRegeditInfo registry;
    found.full.location = registry.GetInstallLocation(kProductFull, HKEY_LOCAL_MACHINE);
    found.ads.location = registry.GetInstallLocation(kProductAds, HKEY_LOCAL_MACHINE);
    found.clientAllUsers.location = registry.GetInstallLocation(kProductClient, HKEY_LOCAL_MACHINE);
    found.clientUser.location = registry.GetInstallLocation(kProductClient, HKEY_CURRENT_USER);
    found.wyfeVarnet.location = registry.GetInstallLocation(kProductWyfeVarnet, HKEY_LOCAL_MACHINE);
    for (const LanguagePackTarget* target :
         {&found.full, &found.wyfeVarnet, &found.ads, &found.clientAllUsers, &found.clientUser})
        LOG("%s: '%s'", target->name, target->location.c_str());
    return found;
}

// One stage of the language pack: counted once; it runs whatever the cancel flag says.
OperationStage LanguagePackStage(const char* name, std::function<void()> work)
{
    OperationStage stage;
    stage.name = std::string("language pack: ") + name;
    stage.whenCancelled = WhenCancelled::kRuns;
    stage.action = [work = std::move(work)] {
        work();
        return StageOutcome::kDone;
    };
    return stage;
}

} // namespace

void CProcessMgr::installLanguage()
{
    InstallLanguage();
}

std::shared_ptr<OperationRun> CProcessMgr::InstallLanguage()
{
    // Decided here, once: the stages and their total; the worker runs them on the operation it holds.
    const std::shared_ptr<OperationRun> operation = BeginLanguagePack();
    StartWorker([this, operation] { installLanguageProcess(*operation); }, false);
    return operation;
}

std::shared_ptr<OperationRun> CProcessMgr::BeginLanguagePack()
{
    const std::shared_ptr<OperationRun> operation = BeginOperation("language", IsWait());
    operation->operation = LanguagePackOperation();
    operation->SetStageTotal(operation->operation.StageTotal());
    return operation;
}

void CProcessMgr::unrarLanguagePackages()
{
    const std::string temp = Base::CFileUtils::GetTempDir();
    Base::CFileUtils::liberateFileToTempDir("Language.7z", 405, "ZIP");
    Base::CFileUtils::liberateFileToTempDir("ClientLanguage.7z", 503, "ZIP");
    Base::CFileUtils::liberateFileToTempDir("Skelby.7z", 512, "ZIP");
    Base::CFileUtils::liberate7zaExe();
    // The two small archives unpack while the translations of the platform do: each goes into a
    // folder of its own, and the unpacker keeps its logs apart.
    StepResult small;
    std::thread smallArchives([&small, &temp] {
        small = ExecutePlan("language pack: unpack", SmallArchivesUnpackPlan(temp), ActionRunner());
    });
    const StepResult large = ExecutePlan("language pack: unpack", LanguageUnpackPlan(temp), ActionRunner());
    smallArchives.join();
    static const char* const kLarge[] = {"Language"};
    static const char* const kSmall[] = {"ClientLanguage", "Skelby"};
    LogNotUnpacked(large, kLarge);
    LogNotUnpacked(small, kSmall);
}

Operation CProcessMgr::LanguagePackOperation()
{
    // What the unpack leaves and the installations it finds, for the stages after it.
    auto found = std::make_shared<LanguagePackFound>();
    Operation operation;
    std::vector<OperationStage>& stages = operation.stages;
    stages.push_back(LanguagePackStage("unpack", [this, found] {
        unrarLanguagePackages();
        *found = FindLanguagePackTargets();
    }));
    // Each platform gets the translations and reloads its language list.
    stages.push_back(LanguagePackStage("platforms", [found] {
        for (const LanguagePackTarget* platform : {&found->full, &found->wyfeVarnet})
            RunStage("language pack: platform", PlatformLanguagePlan(*platform, found->sources));
    }));
    stages.push_back(LanguagePackStage("ADS agent", [found] {
        RunStage("language pack: ADS agent", AgentLanguagePlan(found->ads, found->sources));
    }));
    // The desktop client, installed for all users and for the current user.
    stages.push_back(LanguagePackStage("client for all users", [found] {
        RunStage("language pack: client", ClientLanguagePlan(found->clientAllUsers, found->sources));
    }));
    stages.push_back(LanguagePackStage("client of the current user", [found] {
        RunStage("language pack: client", ClientLanguagePlan(found->clientUser, found->sources));
    }));
    return operation;
}

void CProcessMgr::installLanguageProcess(OperationRun& operation)
{
    LOG("install language begin");
    for (const OperationStage& stage : operation.operation.stages)
        operation.Runner().RunStage(stage);
    LOG("install language end");
}

} // namespace SetUp
