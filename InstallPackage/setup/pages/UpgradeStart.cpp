// The start of an upgrade's engine operations from the progress page.
#include "UpgradeStart.h"

#include "base/Log.h"
#include "engine/ProcessMgr.h"

namespace Pages {

namespace {

// Only a take-over with a known folder changes the engine's install path; otherwise the engine
// keeps the path it already has.
void PointEngineAt(const UpgradeTarget& target)
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    if (target.takeOver && !target.root.empty())
        engine->SetInstallPath(target.root);
}

} // namespace

bool StartUpgradeOperation(const UpgradeTarget& target)
{
    PointEngineAt(target);
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    if (engine->IsImplicitUpgrade()) {
        LOG("the implicit database upgrade starts in [%s]", engine->GetInstallPath().c_str());
        // The repair is left to a later StartProgramUpgrade call.
        engine->DBUpgradeImplicit(false);
        return true;
    }
    StartProgramUpgrade(target);
    return false;
}

void StartProgramUpgrade(const UpgradeTarget& target)
{
    // Repeated for the call that comes after an implicit database upgrade; coming from
    // StartUpgradeOperation it only sets the same path again.
    PointEngineAt(target);
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    LOG("the upgrade's repair starts in [%s]", engine->GetInstallPath().c_str());
    engine->startRestore(false, std::vector<int>());
}

} // namespace Pages
