// The component steps' shared rules and the recurring parts of a step (StepRules.h).
#include "StepRules.h"

#include "ComponentTable.h"
#include "base/Version.h"
#include "config/Codes.h"

namespace SetUp {

bool UpgradePasses(const VersionGate& gate, const StepFacts& facts)
{
    if (!facts.upgrade || gate.mask == 0)
        return false;
    if (gate.version.empty())
        return true;
    if (gate.exact)
        return Base::CompareVersion(facts.installedVersion, gate.version, "") == gate.mask;
    return Base::CompareVersionMask(facts.installedVersion, gate.version, gate.mask);
}

bool Keeps(const VersionGate& gate, const StepFacts& facts)
{
    return facts.repair || UpgradePasses(gate, facts);
}

std::string BackupName(const std::string& file)
{
    const std::string::size_type slash = file.find_last_of("\\/");
    const std::string::size_type dot = file.rfind('.');
    const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    if (!extension)
        return file + "_bak";
    return file.substr(0, dot) + "_bak" + file.substr(dot);
}

std::string ComponentFolder(const ComponentRow& row, const StepFacts& facts)
{
    return facts.root + "\\" + row.folder;
}

std::string InComponent(const ComponentRow& row, const StepFacts& facts, const std::string& relative)
{
    return ComponentFolder(row, facts) + "\\" + relative;
}

std::string InProgramFolder(const StepFacts& facts, const std::string& relative)
{
    if (facts.programFolder.empty())
        return relative;
    const char last = facts.programFolder.back();
    return facts.programFolder + (last == '\\' || last == '/' ? "" : "\\") + relative;
}

bool ServiceBelongsToRoot(const std::string& commandLine, const std::string& root)
{
    std::string program = commandLine;
    if (!program.empty() && program.front() == '"') {
        const std::string::size_type close = program.find('"', 1);
        program = program.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    std::string folder = root;
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    if (folder.empty() || program.size() <= folder.size() + 1)
        return false;
    auto lower = [](std::string text) {
        for (char& c : text)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : (c == '/' ? '\\' : c);
        return text;
    };
    return lower(program.substr(0, folder.size() + 1)) == lower(folder + "\\");
}

void AddRemoveServices(Plan& plan, const ComponentRow& row)
{
    AddRemoveServices(plan, row.services);
}

void AddRemoveServices(Plan& plan, const std::vector<std::string>& services)
{
    // Deleting a service that is not there fails, and is what a first installation meets: the
    // service's absence afterwards is what counts.
    for (const std::string& service : services)
        plan.RemoveService(service).Leaves(ServiceAbsent(service));
}

void AddEndProcesses(Plan& plan, const ComponentRow& row, const StepFacts& facts)
{
    for (const std::string& program : row.processes) {
        if (row.processesByName)
            plan.EndProcessesIn(program, ComponentFolder(row, facts));
        else
            plan.EndProcess(InComponent(row, facts, program));
    }
}

void AddBackups(Plan& plan, const ComponentRow& row, const StepFacts& facts)
{
    for (const KeptFile& kept : row.keptFiles) {
        if (!Keeps(kept.gate, facts))
            continue;
        const std::string backup = InComponent(row, facts, BackupName(kept.file));
        // A backup that stays from an earlier run must not pass for this run's copy.
        if (kept.backupStays)
            plan.Delete(backup);
        plan.Copy(InComponent(row, facts, kept.file), backup).Leaves(FilePresent(backup));
    }
}

namespace {
void AddRestore(Plan& plan, const ComponentRow& row, const StepFacts& facts, const KeptFile& kept)
{
    const std::string backup = InComponent(row, facts, BackupName(kept.file));
    plan.Copy(backup, InComponent(row, facts, kept.file));
    if (kept.backupStays)
        return;
    // The restored file is in place; a "_bak" left behind only takes room.
    plan.Delete(backup).BestEffort();
}
} // namespace

namespace {
bool InCertificateFolder(const ComponentRow& row, const std::string& file)
{
    const std::string& folder = row.certificate.folder;
    return !folder.empty() && file.compare(0, folder.size() + 1, folder + "\\") == 0;
}

const KeptFile* KeptEntry(const ComponentRow& row, const std::string& file)
{
    for (const KeptFile& kept : row.keptFiles)
        if (kept.file == file)
            return &kept;
    return nullptr;
}
} // namespace

void AddRestores(Plan& plan, const ComponentRow& row, const StepFacts& facts)
{
    for (const KeptFile& kept : row.keptFiles)
        if (!InCertificateFolder(row, kept.file) && Keeps(kept.gate, facts))
            AddRestore(plan, row, facts, kept);
}

std::string AddCertificateTool(Plan& plan, const std::string& server, bool internal, const StepFacts& facts,
                               const std::function<bool()>& writeTool)
{
    const std::string tool = facts.tempFolder + "OpensslCreateCert-" + server;
    plan.Custom("write the certificate tool into " + facts.tempFolder, writeTool);
    // An earlier run's output must never pass for this run's certificate.
    plan.RemoveFolder(tool);
    plan.Unpack(facts.tempFolder + "OpensslCreateCert.7z", tool);
    plan.RunBatch(tool, "createCert.bat").Leaves(FilePresent(tool + "\\A-server"));
    if (internal)
        plan.RunBatch(tool, "createInternalCert.bat");
    return tool;
}

void AddCertificate(Plan& plan, const ComponentRow& row, const StepFacts& facts, const std::function<bool()>& writeTool)
{
    const Certificate& certificate = row.certificate;
    if (certificate.folder.empty() || certificate.files.empty())
        return;
    const KeptFile* first = KeptEntry(row, certificate.File(certificate.files.front()));
    if (first && Keeps(first->gate, facts)) {
        for (const std::string& name : certificate.files)
            if (const KeptFile* kept = KeptEntry(row, certificate.File(name)))
                AddRestore(plan, row, facts, *kept);
        return;
    }

    const std::string tool = AddCertificateTool(plan, certificate.server, certificate.internal, facts, writeTool);
    for (size_t i = 0; i < certificate.files.size(); ++i)
        plan.Copy(tool + "\\" + certificate.Made(i), InComponent(row, facts, certificate.File(certificate.files[i])));
}

void AddInstallScript(Plan& plan, const ComponentRow& row, const StepFacts& facts)
{
    if (row.script.empty())
        return;
    plan.RunBatch(ComponentFolder(row, facts), row.script, row.scriptParameter);
    if (!row.services.empty())
        plan.Leaves(ServiceRegistered(row.services.front()));
}

void AddMirrorManualStart(Plan& plan, const ComponentRow& row, const StepFacts& facts)
{
    if (facts.installType != kInstallTypeMirrorHotSpare)
        return;
    for (const std::string& service : row.services)
        plan.SetStartType(service, false);
}

} // namespace SetUp
