#pragma once
// A stage or one component's unit run alone, as an operation runs it: on the calling thread, on an operation
// the test holds (its host: it counts the stage and records a failure once); no run record is written.
#include <memory>
#include <string>

#include "components/Component.h"
#include "engine/InstallOperation.h"
#include "engine/OperationRun.h"
#include "engine/OperationRunner.h"
#include "engine/ProcessMgr.h"
#include "engine/RunGather.h"
#include "plan/RunRecord.h"

namespace enginetest {

class NoRunRecord : public SetUp::IRunRecordWriter {
public:
    bool Begin(const std::string&, const SetUp::RunRecordStart&) override { return true; }
    void UnitBegins(int) override {}
    void UnitEnds(int, SetUp::UnitEnd, const std::string&) override {}
    void RunEnds(const SetUp::RunEndFacts&) override {}
};

// The operation a test runs stages and units alone on, counting stageTotal stages: its run gathered for the
// root and held, so that what the steps of a component object made on that run report reaches it.
inline std::shared_ptr<SetUp::OperationRun> AloneOperation(const std::string& installRoot, int stageTotal)
{
    auto operation = std::make_shared<SetUp::OperationRun>("alone");
    operation->Hold(SetUp::GatherRun(installRoot));
    operation->SetStageTotal(stageTotal);
    return operation;
}

inline SetUp::StageOutcome RunStageAlone(SetUp::OperationRun& operation, const SetUp::OperationStage& stage)
{
    NoRunRecord record;
    SetUp::OperationRunner runner(operation, record);
    return runner.RunStage(stage);
}

// One unit of a batch's work, run alone as the batch's runner runs it.
inline void RunBatchUnitAlone(SetUp::OperationRun& operation, int componentId, const SetUp::BatchWork& work)
{
    NoRunRecord record;
    SetUp::OperationRunner runner(operation, record);
    runner.RunUnit(
        componentId, [&] { return work.unit(componentId); }, work.stopsOnCancel, work.completedAs);
}

// Nothing runs and nothing is counted without a component object.
inline void InstallOneUnit(SetUp::OperationRun& operation, int componentId, const std::string& installRoot,
                           const std::shared_ptr<SetUp::CComponentImp>& component)
{
    if (!component)
        return;
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    NoRunRecord record;
    SetUp::OperationRunner runner(operation, record);
    runner.RunUnit(componentId, [&] { return engine->installOneComponent(componentId, installRoot, *component); });
}

} // namespace enginetest
