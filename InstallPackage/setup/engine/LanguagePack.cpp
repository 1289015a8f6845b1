// The language pack: writes and unpacks its three archives, copies the translations into every
// installed platform, ADS agent and desktop client it finds, and has each platform reload its list
// of languages. Five stages, each run as a plan (LanguagePackPlans.h); no registry entry is written.
#include <windows.h>

#include <string>
#include <thread>

#include "LanguagePackPlans.h"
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

} // namespace

void CProcessMgr::installLanguage()
{
    InstallLanguage();
}

std::shared_ptr<OperationRun> CProcessMgr::InstallLanguage()
{
    const std::shared_ptr<OperationRun> operation = BeginOperation("language", IsWait());
    operation->SetStageTotal(5);
    // The worker holds the operation it reports its stages to.
    StartWorker([this, operation] { LanguagePackWork(*operation); }, false);
    return operation;
}

void CProcessMgr::unrarLanguagePackages()
{
    UnpackLanguageArchives();
    updateStage();
}

void CProcessMgr::UnpackLanguageArchives()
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

void CProcessMgr::installLanguageProcess()
{
    LanguagePackWork(*CurrentRun());
}

void CProcessMgr::LanguagePackWork(OperationRun& operation)
{
    LOG("install language begin");
    // Stage 1: the archives.
    UnpackLanguageArchives();
    operation.updateStage();

    LanguagePackSources sources;
    sources.temp = Base::CFileUtils::GetTempDir();
    sources.language = Base::CFileUtils::IsFileExist(sources.temp + "Language");
    sources.agentLanguage = Base::CFileUtils::IsFileExist(sources.temp + "Language\\TuvoAgent\\translations");
    sources.clientLanguage = Base::CFileUtils::IsFileExist(sources.temp + "ClientLanguage");
    sources.refresher = Base::CFileUtils::IsFileExist(sources.temp + "Skelby\\Skelby.bat");

    CRegeditInfo registry;
    const LanguagePackTarget full{"full platform", registry.GetInstallLocation(kProductFull, HKEY_LOCAL_MACHINE)};
    const LanguagePackTarget ads{"ADS installation", registry.GetInstallLocation(kProductAds, HKEY_LOCAL_MACHINE)};
    const LanguagePackTarget clientAllUsers{"client for all users",
                                            registry.GetInstallLocation(kProductClient, HKEY_LOCAL_MACHINE)};
    const LanguagePackTarget clientUser{"client of the current user",
                                        registry.GetInstallLocation(kProductClient, HKEY_CURRENT_USER)};
    const LanguagePackTarget wyfeVarnet{"WyfeVarnet platform",
                                        registry.GetInstallLocation(kProductWyfeVarnet, HKEY_LOCAL_MACHINE)};
    for (const LanguagePackTarget* found : {&full, &wyfeVarnet, &ads, &clientAllUsers, &clientUser})
        LOG("%s: '%s'", found->name, found->location.c_str());

    // Stage 2: each platform gets the translations and reloads its language list.
    for (const LanguagePackTarget* platform : {&full, &wyfeVarnet})
        RunStage("language pack: platform", PlatformLanguagePlan(*platform, sources));
    operation.updateStage();

    // Stage 3: the ADS agent.
    RunStage("language pack: ADS agent", AgentLanguagePlan(ads, sources));
    operation.updateStage();

    // Stages 4 and 5: the desktop client, installed for all users and for the current user.
    for (const LanguagePackTarget* client : {&clientAllUsers, &clientUser}) {
        RunStage("language pack: client", ClientLanguagePlan(*client, sources));
        operation.updateStage();
    }
    LOG("install language end");
}

} // namespace SetUp
