// The ADS package's own steps (CADSComponent, product type 2): the database, the ADS server and the
// agent, their plans (AdsPackagePlans.h) run with the facts gathered here.
#include <windows.h>

#include "AdsPackagePlans.h"
#include "ComponentSteps.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "config/CharacterMgr.h"
#include "config/InstallState.h"
#include "engine/Component.h"
#include "engine/InstallFolders.h"
#include "engine/ProcessMgr.h"
#include "engine/UserPrompt.h"

namespace SetUp {

namespace {
AdsFacts GatherAdsFacts(const StepFacts& facts)
{
    AdsFacts ads;
    ads.nodeType = ReadXmlElementText(AdsAgentDetailFile(facts), {"ADSNodeType"});
    ads.dbDataPath = CInstallState::GetInstance()->GetDBDataPath();
    ads.languageId = GetUserDefaultLangID();
    return ads;
}
} // namespace

void CADSComponent::DatabaseInstalling()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CADSComponent::DatabaseInstalling", AdsDatabaseInstallingPlan(facts, GatherAdsFacts(facts)));
}

void CADSComponent::DatabaseInstalled()
{
    const StepFacts facts = FactsOf(*this);
    const AdsFacts ads = GatherAdsFacts(facts);
    // A database cluster already in the chosen data path is the user's: the plan's first action refuses
    // it, and the run reports it as the database initialisation reports an old cluster, keeping the
    // folder through a roll-back.
    const bool oldCluster = facts.Fresh() && !ads.dbDataPath.empty() &&
                            !IsSamePath(ads.dbDataPath, AdsDataTemplateFolder(facts)) &&
                            Base::CFileUtils::IsFileExist(ClusterMarker(ads.dbDataPath));
    CProcessMgr* engine = CProcessMgr::GetInstance();
    if (oldCluster)
        engine->SetKeepDbData(true);
    RunPlan("SetUp::CADSComponent::DatabaseInstalled", AdsDatabaseInstalledPlan(facts, ads));
    if (!oldCluster)
        return;
    LOG("there is an old database cluster in the database path [%s]: it is kept, the database is not installed",
        ads.dbDataPath.c_str());
    TellUser(CString(CCharacterMgr::GetInstance()->GetString("QEND-ControlClient.b70ba7da269c4d188fb89ad99c0e4152.msg")));
    engine->NotifyDbInitFailed();
}

void CADSComponent::ADSInstalling()
{
    RunPlan("SetUp::CADSComponent::ADSInstalling", AdsServerInstallingPlan(FactsOf(*this)));
}

void CADSComponent::ADSInstalled()
{
    const StepFacts facts = FactsOf(*this);
    AdsFacts ads = GatherAdsFacts(facts);
    if (!facts.repair)
        ads.storageDataPath = CProcessMgr::GetInstance()->GetDataPath();
    RunPlan("SetUp::CADSComponent::ADSInstalled", AdsServerInstalledPlan(facts, ads));
}

void CADSComponent::WatchDogInstalling()
{
    RunPlan("SetUp::CADSComponent::WatchDogInstalling", AdsAgentInstallingPlan(FactsOf(*this)));
}

void CADSComponent::WatchDogInstalled()
{
    const StepFacts facts = FactsOf(*this);
    RunPlan("SetUp::CADSComponent::WatchDogInstalled", AdsAgentInstalledPlan(facts, GatherAdsFacts(facts)));
}

} // namespace SetUp
