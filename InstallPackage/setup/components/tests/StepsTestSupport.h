#pragma once
// The component steps run for real under Wine, one component object at a time on a root of the test's
// own: a test lays out the component folder as an earlier installation (or the unpacking) left it,
// chooses the run the object sees (first installation, repair, upgrade from a version, install type),
// calls the object's installing and installed steps as the engine does around the unpacking, and looks
// at what they left: files, services, start types, the log. The program carries the full test
// package's payload (the certificate tool, the component archives, the installer's own batch files).
//
// Each test suite runs in a process and on a machine of its own (engine/tests/CMakeLists.txt).
#include "engine/tests/TestSupport.h"

#include <memory>
#include <string>
#include <vector>

#include "config/Codes.h"

namespace SetUp {
class CComponentImp;
}

namespace stepstest {

using namespace enginetest;

// Inline, so that every file of the program sees them set, also in its own file-scope constants.
inline const std::string kWork = "C:\\steps test";    // the working folder, with the installer's temporary folder
inline const std::string kRoot = kWork + "\\Program"; // the install root the component objects get
inline const std::string kLogDir = kWork + "\\log";   // the installer's log folder

// The stand-in service program (the program's first argument), to copy in as a component's program.
const std::string& StandinService();

enum class Run { kFresh, kRepair, kUpgrade };

// Sets what the next component object sees: a first installation, a repair, or an upgrade from
// `installedVersion` (registered as the installed version of the program's package, as on a machine
// that has it);
// and the install type (kInstallType... of config/Codes.h).
void PrepareRun(Run run, const std::string& installedVersion = "", int installType = SetUp::kInstallTypeNormal);

// A batch file that registers the stand-in service under `service` (start on demand) with the
// program copied as `program` into the same folder, as the platform's install scripts do.
void WriteRegisteringScript(const std::string& folder, const std::string& script, const std::string& service,
                            const std::string& program);

// Stops and deletes the service when registered.
void RemoveService(const std::string& service);

// Installs component `id` through the engine's unit (installing, the archive unpacked, installed), with
// `component` or, when none is given, the object the engine makes for the root; the failures it added.
std::vector<std::string> InstallThroughTheUnit(int id, std::shared_ptr<SetUp::CComponentImp> component = nullptr);

// The client's "PreloadDll" value under the machine's Run key (its 64-bit view), or "<none>".
std::string PreloadValue();

// Lines of the log that name the step and report a failed action.
std::string FailedActionsOf(const std::string& log, const std::string& step);

} // namespace stepstest
