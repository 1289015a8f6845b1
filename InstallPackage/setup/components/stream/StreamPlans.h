#pragma once
// The plans of the stream services' steps. The stream media server (component id 102, folder
// "Stream Media Server") and the streaming gateway (id 6, "VRX Servers\Streaming Gateway") carry the
// same stream service and share these plans; only their folder and two log texts differ. OS-free;
// StreamSteps.cpp runs them.
#include <functional>
#include <string>

#include "components/StepRules.h"

namespace SetUp {

// What these steps look at besides the shared facts.
struct StreamFacts {
    int brandType = 0;          // the package's brand type: the stream services' names
    bool streamProgram = false; // the folder's "stream.exe" before the installing step (the old layout)
};

// What the plans cannot carry as data; empty in the plans' tests.
struct StreamHooks {
    // The old layout's stream ports into the component object's record (kept until the installed step).
    std::function<bool()> savePorts;
    // The saved ports into the new layout of the folder.
    std::function<bool()> writePorts;
    // The stream services' registry block (CRegeditInfo, which owns its names and values).
    std::function<bool()> writeSettings;
};

// The installer's own pre-install script, resource BAT 516.
constexpr int kStreamPreInstallResource = 516;

Plan StreamInstallingPlan(int componentId, const StepFacts& facts, const StreamFacts& stream, const StreamHooks& hooks);
Plan StreamInstalledPlan(int componentId, const StepFacts& facts, const StreamFacts& stream, const StreamHooks& hooks);

// Removal (VemraStreamMediaService_Uninstalling, StreamingGateway_Uninstalling): the twin's stop.bat when
// the step found it, the brand's stream services, the twin's programs.
Plan StreamUninstallingPlan(int componentId, const StepFacts& facts, const StreamFacts& stream, bool stopScriptPresent);
// Where the twin's stop.bat lies: the stream media server's in its folder, the gateway's in its "bin".
std::string StreamStopFolder(int componentId, const StepFacts& facts);

// The component's script folder: its folder + "\script\sms".
std::string StreamScriptFolder(int componentId, const StepFacts& facts);

} // namespace SetUp
