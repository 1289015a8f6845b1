#pragma once
// A stage or one component's unit run alone, as an operation runs it: on the calling thread, counted by the
// engine (as the operation's host) and a failure recorded once; no run record is written.
#include <memory>
#include <string>

#include "components/Component.h"
#include "engine/InstallOperation.h"
#include "engine/OperationRunner.h"
#include "engine/ProcessMgr.h"
#include "plan/RunRecord.h"

namespace enginetest {

class NoRunRecord : public SetUp::IRunRecordWriter {
public:
    bool Begin(const std::string&, const SetUp::RunRecordStart&) override { return true; }
    void UnitBegins(int) override {}
    void UnitEnds(int, SetUp::UnitEnd, const std::string&) override {}
    void RunEnds(const SetUp::RunEndFacts&) override {}
};

inline SetUp::StageOutcome RunStageAlone(const SetUp::OperationStage& stage)
{
    NoRunRecord record;
    SetUp::OperationRunner runner(*SetUp::CProcessMgr::GetInstance()->CurrentRun(), record);
    return runner.RunStage(stage);
}

// One unit of a batch's work, run alone as the batch's runner runs it.
inline void RunBatchUnitAlone(int componentId, const SetUp::BatchWork& work)
{
    NoRunRecord record;
    SetUp::OperationRunner runner(*SetUp::CProcessMgr::GetInstance()->CurrentRun(), record);
    runner.RunUnit(
        componentId, [&] { return work.unit(componentId); }, work.stopsOnCancel, work.completedAs);
}

// Nothing runs and nothing is counted without a component object.
inline void InstallOneUnit(int componentId, const std::string& installRoot,
                           const std::shared_ptr<SetUp::CComponentImp>& component)
{
    if (!component)
        return;
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    NoRunRecord record;
    SetUp::OperationRunner runner(*engine->CurrentRun(), record);
    runner.RunUnit(componentId, [&] { return engine->installOneComponent(componentId, installRoot, *component); });
}

} // namespace enginetest
