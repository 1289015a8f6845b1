// The QuavServer component's steps (component id 10): their plans (QuavServerPlans.h), run.
#include <windows.h>

#include "components/ComponentSteps.h"
#include "components/ComponentTable.h"
#include "QuavServerPlans.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/ServerManager.h"
#include "base/StringUtils.h"
#include "config/Codes.h"
#include "components/Component.h"
#include "components/PlatformProcesses.h"

namespace SetUp {

namespace {
// Writes one of the installer's resources into the temporary folder for this run. A copy an earlier
// run left there is deleted first: when the write fails, nothing of the earlier run is taken for it.
// True when this run's file is there.
bool WriteForThisRun(const std::string& name, int id, const char* type)
{
    const std::string path = Base::CFileUtils::GetTempDir() + name;
    if (Base::CFileUtils::IsFileExist(path) && !DeleteFileW(Base::StringToWString(path).c_str())) {
        LOG("an earlier '%s' cannot be deleted: %lu", path.c_str(), GetLastError());
        return false;
    }
    return Base::CFileUtils::liberateFileToTempDir(name, id, type);
}

} // namespace

void CComponent::QuavServerInstalling()
{
    const StepFacts facts = FactsOf(*this);
    const ComponentRow& row = Row(kComponentQuavServer);
    QuavServerFacts quav;
    quav.stopScriptPresent = Base::CFileUtils::IsFileExist(InComponent(row, facts, "stop.bat"));
    quav.uninstallScriptPresent = Base::CFileUtils::IsFileExist(InComponent(row, facts, "uninstall.bat"));
    // Written before the plan is made, so that the plan runs it only when this run's copy is there.
    quav.deleteNpfWritten = WriteForThisRun(kDeleteNpfBatch, kDeleteNpfResource, "BAT");
    if (!quav.deleteNpfWritten)
        LOG("liberate file{%s} failed.", kDeleteNpfBatch);
    RunPlan("SetUp::CComponent::QuavServerInstalling", QuavServerInstallingPlan(facts, quav));
}

void CComponent::QuavServerInstalled()
{
    const StepFacts facts = FactsOf(*this);
    const ComponentRow& row = Row(kComponentQuavServer);
    QuavServerFacts quav;
    quav.npfFolder = RunOf(*this).records->NpfFolder();
    if (!Base::CFileUtils::IsFileExist(InComponent(row, facts, row.script)))
        LOG("exec script is not exist %s, path at %s.", row.script.c_str(), ComponentFolder(row, facts).c_str());
    RunPlan("SetUp::CComponent::QuavServerInstalled", QuavServerInstalledPlan(facts, quav));
}

void CComponent::QuavServerUninstalling()
{
    const StepFacts facts = FactsOf(*this);
    QuavServerFacts quav;
    quav.stopScriptPresent = Base::CFileUtils::IsFileExist(InComponent(Row(kComponentQuavServer), facts, "stop.bat"));
    RunPlan("SetUp::CComponent::QuavServerUninstalling", QuavServerUninstallingPlan(facts, quav));
}

void CComponent::QuavServerUninstalled()
{
    // The folder GetNpfDir names (without making a missing one only to delete it); without an install
    // path it would be the Npf folder at the drive's root, which is not this product's.
    const std::string installPath = RunOf(*this).records->InstallPath();
    QuavServerFacts quav;
    if (installPath.empty())
        LOG("no install path: the Npf folder is left alone");
    else if (Base::CFileUtils::IsFileExist(NpfFolderOf(installPath)))
        quav.npfFolder = NpfFolderOf(installPath);
    RunPlan("SetUp::CComponent::QuavServerUninstalled", QuavServerUninstalledPlan(quav));
}

} // namespace SetUp
