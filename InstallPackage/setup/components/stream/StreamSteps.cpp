// The stream services' steps (component ids 102 and 6): their plans (StreamPlans.h), run.
#include "StreamPlans.h"

#include "components/ComponentSteps.h"
#include "components/ComponentTable.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "config/Codes.h"
#include "config/RegeditInfo.h"
#include "components/Component.h"

namespace SetUp {

namespace {
// Runs the install, post-install and removal steps of the two stream twins by gathering facts from
// the machine, building a plan from them and handing it to the component to run. The public
// methods only choose a twin, a step name and a port hook; the shared helpers do the rest. Disk
// checks happen here, before a plan is built, because the plans themselves never touch the system.
// The ports saved by an installing step live in the component object, so the matching installed
// step must run on that same object.
StreamFacts FindStream(int componentId, const Run& run)
{
    const StepFacts& facts = run.step;
    StreamFacts stream;
    stream.brandType = run.brandType;
    stream.streamProgram = Base::CFileUtils::IsFileExist(InComponent(Row(componentId), facts, "stream.exe"));
    return stream;
}

// Runs a twin's step: installing with the hook that saves the ports into the component object,
// installed with the one that writes them back.
void RunStreamStep(CComponent& component, int componentId, const char* step, bool installing,
                   const std::function<bool()>& ports)
{
    const StepFacts facts = FactsOf(component);
    const StreamFacts stream = FindStream(componentId, RunOf(component));
    StreamHooks hooks;
    // Both directions get this hook, and its bool result goes back to the plan as the outcome of
    // the registry write.
    hooks.writeSettings = [] { return CRegeditInfo().WriteStreamServiceSettings(); };
    // Each direction fills just its own port hook. The other stays an empty std::function, which
    // throws when called, so a plan must not call the hook of the opposite step.
    if (installing) {
        hooks.savePorts = ports;
        component.RunPlan(step, StreamInstallingPlan(componentId, facts, stream, hooks));
    } else {
        hooks.writePorts = ports;
        component.RunPlan(step, StreamInstalledPlan(componentId, facts, stream, hooks));
    }
}
} // namespace

void CComponent::VemraStreamMediaService_Installing()
{
    // The port hook fills m_streamPortBackup while the plan runs, not when this method is entered,
    // so the plan decides whether and when the ports are read.
    RunStreamStep(*this, kComponentStreamMediaServer, "SetUp::CComponent::VemraStreamMediaService_Installing", true,
                  [this] {
                      GetStreamDataPort(m_streamPortBackup);
                      return true;
                  });
}

void CComponent::VemraStreamMediaService_Installed()
{
    RunStreamStep(*this, kComponentStreamMediaServer, "SetUp::CComponent::VemraStreamMediaService_Installed", false,
                  [this] {
                      SetStreamConfigPort();
                      return true;
                  });
}

void CComponent::StreamingGateway_Installing()
{
    RunStreamStep(*this, kComponentStreamingGateway, "SetUp::CComponent::StreamingGateway_Installing", true, [this] {
        GetStreamDataPort(m_streamPortBackup);
        return true;
    });
}

void CComponent::StreamingGateway_Installed()
{
    RunStreamStep(*this, kComponentStreamingGateway, "SetUp::CComponent::StreamingGateway_Installed", false, [this] {
        SetStreamConfigPort();
        return true;
    });
}

namespace {
void RunStreamRemoval(CComponent& component, int componentId, const char* step)
{
    const StepFacts facts = FactsOf(component);
    StreamFacts stream;
    // Removal needs the brand for the service names; streamProgram keeps its default, false, since
    // the folder is not probed for it here.
    stream.brandType = RunOf(component).brandType;
    const bool stopScript = Base::CFileUtils::IsFileExist(StreamStopFolder(componentId, facts) + "\\stop.bat");
    component.RunPlan(step, StreamUninstallingPlan(componentId, facts, stream, stopScript));
}
} // namespace

void CComponent::VemraStreamMediaService_Uninstalling()
{
    RunStreamRemoval(*this, kComponentStreamMediaServer, "SetUp::CComponent::VemraStreamMediaService_Uninstalling");
}

void CComponent::StreamingGateway_Uninstalling()
{
    RunStreamRemoval(*this, kComponentStreamingGateway, "SetUp::CComponent::StreamingGateway_Uninstalling");
}

} // namespace SetUp
