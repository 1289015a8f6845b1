// The component steps' shared rules and the recurring parts of a step (StepRules.h).
#include "StepRules.h"

#include <algorithm>

#include "ComponentTable.h"
#include "base/Version.h"
#include "config/Codes.h"

namespace SetUp {

// Holds the decisions and building blocks from which the component steps assemble their plans. The
// Add functions run nothing: they append actions in the order they are to happen, and a qualifier
// such as OnlyIf or Leaves belongs to the action appended just before it. AddBackups and
// AddRestores are two halves of one exchange, tied together by BackupName and by Keeps, so both
// must see the same row and facts. Files in the certificate folder are put back by AddCertificate
// instead.
bool UpgradePasses(const VersionGate& gate, const StepFacts& facts)
{
    // A zero mask switches the gate off, even when its version is empty; the empty version below
    // means any upgrade passes.
    if (!facts.upgrade || gate.mask == 0)
        return false;
    if (gate.version.empty())
        return true;
    // An exact gate compares the result with the mask as one value, not as a set of bits.
    if (gate.exact)
        return Base::CompareVersion(facts.installedVersion, gate.version, "") == gate.mask;
    if (gate.mask == kInstalledIsOlder)
        return Base::IsOlderVersion(facts.installedVersion, gate.version);
    return Base::CompareVersionMask(facts.installedVersion, gate.version, gate.mask);
}

// A repair keeps the file whatever its gate says; a first installation, being neither repair nor
// upgrade, keeps nothing.
bool Keeps(const VersionGate& gate, const StepFacts& facts)
{
    return facts.repair || UpgradePasses(gate, facts);
}

std::string BackupName(const std::string& file)
{
    const std::string::size_type slash = file.find_last_of("\\/");
    const std::string::size_type dot = file.rfind('.');
    // A dot counts only inside the file name and not as its first character after a slash.
    // "conf\server.xml" gives "conf\server_bak.xml", while "a.b\file" and "conf\.env" have no
    // extension and give "a.b\file_bak" and "conf\.env_bak".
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
    // Without a program folder the path stays relative, rather than turning into one that starts
    // with a backslash.
    if (facts.programFolder.empty())
        return relative;
    const char last = facts.programFolder.back();
    return facts.programFolder + (last == '\\' || last == '/' ? "" : "\\") + relative;
}

// Uses the row's whole service list; the overload below is for callers that bring their own.
void AddRemoveServices(Plan& plan, const ComponentRow& row, const StepFacts& facts)
{
    AddRemoveServices(plan, row.services, facts);
}

void AddRemoveServices(Plan& plan, const std::vector<std::string>& services, const StepFacts& facts)
{
    // Deleting a service that is not there fails, and is what a first installation meets: the
    // service's absence afterwards is what counts.
    plan.RemoveServices(services, facts.root);
}

void AddEndProcesses(Plan& plan, const ComponentRow& row, const StepFacts& facts)
{
    for (const std::string& program : row.processes) {
        // By name, the program is matched anywhere the plan looks within the component's folder;
        // otherwise the row's entry is a path relative to that folder and one exact file is meant.
        if (row.processesByName)
            plan.EndProcessesIn(program, ComponentFolder(row, facts));
        else
            plan.EndProcess(InComponent(row, facts, program));
    }
}

void AddBackups(Plan& plan, const ComponentRow& row, const StepFacts& facts,
                const std::vector<std::string>& notRestored)
{
    for (const KeptFile& kept : row.keptFiles) {
        // The same test decides the restore, so a file skipped here is skipped there too.
        if (!Keeps(kept.gate, facts))
            continue;
        const std::string original = InComponent(row, facts, kept.file);
        const std::string backup = InComponent(row, facts, BackupName(kept.file));
        // A "_bak" left by an earlier run (one that stays beside its file, or one an interrupted run
        // left) must never pass for this run's copy; but while the file is missing it may be all that
        // is left of it, and stays.
        plan.Delete(backup).OnlyIf(FilePresent(original));
        // The copy is judged by whether the backup exists afterwards. That works because the step
        // before has removed an older one whenever the original is there.
        plan.Copy(original, backup).Leaves(FilePresent(backup));
        // Saves marks the copy as one that a later restore answers. Files listed in notRestored
        // are still copied, but without the mark. Names must match the row's spelling exactly.
        if (std::find(notRestored.begin(), notRestored.end(), kept.file) == notRestored.end())
            plan.Saves();
    }
}

namespace {
// The caller has to check the gate first; nothing here does. The backup's deletion comes after the
// copy, since it is the only source for it.
void AddRestore(Plan& plan, const ComponentRow& row, const StepFacts& facts, const KeptFile& kept)
{
    const std::string backup = InComponent(row, facts, BackupName(kept.file));
    plan.Copy(backup, InComponent(row, facts, kept.file)).Restores();
    if (kept.backupStays)
        return;
    // The restored file is in place; a "_bak" left behind only takes room.
    plan.Delete(backup).BestEffort();
}
} // namespace

namespace {
// The separator is part of the comparison, so with the folder "cert" the file "cert\a.pem" matches
// and "cert2\a.pem" does not. A row without a certificate folder matches nothing.
bool InCertificateFolder(const ComponentRow& row, const std::string& file)
{
    const std::string& folder = row.certificate.folder;
    return !folder.empty() && file.compare(0, folder.size() + 1, folder + "\\") == 0;
}

// Gives null when the row does not keep the file. The pointer leads into the row's own list and is
// good only as long as the row is.
const KeptFile* KeptEntry(const ComponentRow& row, const std::string& file)
{
    for (const KeptFile& kept : row.keptFiles)
        if (kept.file == file)
            return &kept;
    return nullptr;
}
} // namespace

// Certificate files are left out so that they are not restored twice, or restored over a newly
// made certificate.
void AddRestores(Plan& plan, const ComponentRow& row, const StepFacts& facts)
{
    for (const KeptFile& kept : row.keptFiles)
        if (!InCertificateFolder(row, kept.file) && Keeps(kept.gate, facts))
            AddRestore(plan, row, facts, kept);
}

void AddCertificate(Plan& plan, const ComponentRow& row, const StepFacts& facts)
{
    const Certificate& certificate = row.certificate;
    if (certificate.folder.empty() || certificate.files.empty())
        return;
    // The first file's gate decides for the whole set, so old and new parts of a certificate are
    // not mixed: either the kept files go back or all are made anew.
    const KeptFile* first = KeptEntry(row, certificate.File(certificate.files.front()));
    if (first && Keeps(first->gate, facts)) {
        for (const std::string& name : certificate.files)
            if (const KeptFile* kept = KeptEntry(row, certificate.File(name)))
                AddRestore(plan, row, facts, *kept);
        return;
    }

    plan.MakeCertificates(facts.tempFolder, certificate.server, certificate.internal);
    const std::string tool = CertificateFolder(facts.tempFolder, certificate.server);
    // A new certificate takes the place of one an earlier step saved (an upgrade that keeps its backup
    // beside it): once it is in place, nothing of that one is left to put back.
    for (size_t i = 0; i < certificate.files.size(); ++i)
        plan.Copy(tool + "\\" + certificate.Made(i), InComponent(row, facts, certificate.File(certificate.files[i])))
            .Restores();
}

void AddInstallScript(Plan& plan, const ComponentRow& row, const StepFacts& facts)
{
    if (row.script.empty())
        return;
    // Leaves can apply only to the batch just added, so it stands inside the same path. Of several
    // services only the first is checked; a row without services has its script judged without
    // this condition.
    plan.RunBatch(ComponentFolder(row, facts), row.script, row.scriptParameter);
    if (!row.services.empty())
        plan.Leaves(ServiceRegisteredIn(row.services.front(), facts.root));
}

// Adds nothing in other installation types. The services have to be registered by then, so it
// belongs after AddInstallScript in a plan.
void AddMirrorManualStart(Plan& plan, const ComponentRow& row, const StepFacts& facts)
{
    if (facts.installType != kInstallTypeMirrorHotSpare)
        return;
    for (const std::string& service : row.services)
        plan.SetStartType(service, false);
}

void AddStopScript(Plan& plan, const std::string& folder, bool present, const std::string& service,
                   const StepFacts& facts, unsigned long timeoutMs)
{
    if (!present)
        return;
    plan.RunBatch(folder, "stop.bat").Within(timeoutMs);
    // With a service name given, the script is skipped if that service belongs to another program;
    // without one it runs unconditionally.
    if (!service.empty())
        plan.OnlyIf(ServiceNotForeign(service, facts.root));
}

void AddStandardRemoval(Plan& plan, const ComponentRow& row, const StepFacts& facts, bool stopScriptPresent)
{
    AddStandardRemoval(plan, row, facts, row.services, ComponentFolder(row, facts), stopScriptPresent);
}

// For components whose services or stop folder differ from the row's; the processes still come
// from the row. The order goes from gentle to forceful: the stop script, then the services, then
// whatever processes are left.
void AddStandardRemoval(Plan& plan, const ComponentRow& row, const StepFacts& facts,
                        const std::vector<std::string>& services, const std::string& stopFolder,
                        bool stopScriptPresent)
{
    // The first service stands for all in the stop script's foreign check; an empty list passes an
    // empty name, which drops that check.
    AddStopScript(plan, stopFolder, stopScriptPresent, services.empty() ? std::string() : services.front(), facts);
    AddRemoveServices(plan, services, facts);
    AddEndProcesses(plan, row, facts);
    plan.AllBestEffort();
}

} // namespace SetUp
