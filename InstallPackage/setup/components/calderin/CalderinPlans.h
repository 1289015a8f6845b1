#pragma once
// The plans of the Calderin package's steps (component ids 500 CalderinCore, 501 WebService, 502
// CalderinData, 503 MongoDB). Each component brings its own scripts in its "META_INFO" folder: a
// "PreInstall.bat" that prepares an installed version before it is overwritten, an "Install.bat" told
// the install kind, and an "uninstall.bat". OS-free; CalderinSteps.cpp runs them.
#include <string>

#include "components/StepRules.h"

namespace SetUp {

// Resource XML 423: the Calderin core's configuration, written as <root>\Config.xml.
constexpr int kCalderinConfigResource = 423;

// The install kind the Install scripts are told, decided here only (the component object answers with
// it too): 1 for the normal install type, 2 otherwise (either hot spare).
int CalderinInstallKind(const StepFacts& facts);

// The component's script folder: <root>\<folder>\META_INFO, for the data component (502) the Calderin
// data folder's (dataFolder, with its trailing backslash); "" for another id.
std::string CalderinScriptFolder(int componentId, const StepFacts& facts, const std::string& dataFolder);

// Before the unpacking: on a repair or an upgrade the installed version's PreInstall.bat; nothing on
// a first installation.
Plan CalderinPreInstallPlan(int componentId, const StepFacts& facts, const std::string& dataFolder);

// After the unpacking, on every run: Install.bat with the install kind. The script must be there and
// end with exit code 0: a missing or failing one is the component's failure. The core's first
// installation then writes <root>\Config.xml with its InstallType ("2" for a hot spare, else "0").
Plan CalderinInstallPlan(int componentId, const StepFacts& facts, const std::string& dataFolder);

// Removal of 500, 501 and 503: the component's uninstall.bat, whether there or not.
Plan CalderinUninstallingPlan(int componentId, const StepFacts& facts);

} // namespace SetUp
