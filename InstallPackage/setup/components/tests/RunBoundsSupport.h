#pragma once
// Shorter waits for the tests that run the steps for real. A component object a test builds itself gets
// a run of its own with the test's bounds (UseBounds); a road through the engine is given them with
// CProcessMgr::SetRunBounds, which every run the engine gathers then carries.
#include <memory>

#include "components/Component.h"
#include "run/Run.h"

namespace enginetest {

// The object's run with `bounds` in place of the ones it carries; every other fact of its run kept.
inline void UseBounds(SetUp::CComponentImp& component, const SetUp::RunBounds& bounds)
{
    auto run = std::make_shared<SetUp::Run>(component.GetRun());
    run->bounds = bounds;
    component.SetRun(std::move(run));
}

} // namespace enginetest
