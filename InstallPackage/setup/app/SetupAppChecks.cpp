// The checks a run passes before it installs: what the machine has installed that excludes this
// package, the version already installed, another instance, the client's scope, and the hardware.
// Each check is written once here; the attended and the unattended start call them, each in its
// own order.
#include "SetupApp.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "ExitCodes.h"
#include "app/CheckDecisions.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "components/PlatformProcesses.h"
#include "config/Catalogue.h"
#include "config/Codes.h"
#include "config/ConfigXmlHandler.h"
#include "config/InstallState.h"
#include "config/ModeMgr.h"
#include "config/RegeditInfo.h"
#include "config/TargetExeController.h"
#include "config/VersionBounds.h"
#include "engine/ProcessMgr.h"
#include "pages/ConfigurationDlg.h"
#include "pages/PageRun.h"
#include "pages/PageText.h"

using Pages::Text;

namespace {

// A product of another product line that excludes every package of this platform.
const char kOtherLineGuid[] = "{47E18D35-3B57-497E-B6FB-F7DC682DCCE9}";

// Looks in the machine-wide uninstall entries alone, so a product registered for one user is not
// found here. An empty key path counts as not installed and is tested first, so KeyExists is not
// asked about an empty path.
bool UninstallKeyExists(const std::string& guid)
{
    SetUp::CRegeditInfo registry;
    const std::string key = registry.GetUninstallKeyByGuid(guid, HKEY_LOCAL_MACHINE);
    return !key.empty() && registry.KeyExists(key, HKEY_LOCAL_MACHINE);
}

// Whether a process of the exe name runs whose image lies in none of the folders (no folder: any
// process of the name).
bool RunsOutside(const std::string& exeName, const std::vector<std::string>& folders)
{
    std::vector<SetUp::ProcessEntry> processes;
    // A failed listing is answered as "nothing runs outside": the refusals built on this function
    // then let the run go on.
    if (!SetUp::ListProcesses(processes))
        return false;
    const std::wstring wide = Base::StringToWString(exeName);
    std::vector<DWORD> named;
    // Names are compared without regard to case, and the installer's own process is left out, so a
    // run does not refuse because of itself.
    for (const SetUp::ProcessEntry& process : processes)
        if (process.id != GetCurrentProcessId() && _wcsicmp(process.exeFile.c_str(), wide.c_str()) == 0)
            named.push_back(process.id);
    if (named.empty())
        return false;
    std::vector<DWORD> inFolders;
    // The folder search is handed the snapshot taken above instead of taking a new one, so both id
    // lists describe the same moment and can be compared.
    for (const std::string& folder : folders)
        for (const DWORD id :
             SetUp::FindProcesses(SetUp::ProcessImage::NamedIn(exeName, folder), [&] { return &processes; }))
            inFolders.push_back(id);
    // With named = {120, 340} and inFolders = {120}, process 340 lies elsewhere and the answer is
    // true; with inFolders = {120, 340} it is false. Without folders inFolders stays empty, so one
    // process of the name is enough.
    return std::any_of(named.begin(), named.end(),
                       [&](DWORD id) { return std::find(inFolders.begin(), inFolders.end(), id) == inFolders.end(); });
}

} // namespace

// A token that can't be opened or read is answered as not elevated, so RefusedByClientScope then
// treats the user as one without administrator rights.
bool IsProcessElevated()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    DWORD elevation = 0;
    DWORD size = 0;
    // TokenElevation delivers a structure of one DWORD, which is why a plain DWORD can receive it;
    // the size test rejects a partial answer. The result is kept in a variable because the handle
    // must be closed before returning.
    const bool ok =
        GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) && size == sizeof(elevation);
    CloseHandle(token);
    return ok && elevation != 0;
}

// --- the products installed -----------------------------------------------------------------------

bool CsetupApp::Conflict(const SetUp::CheckConflict& conflict, bool silent)
{
    // The product checks end here with what their decision function returned. Without a conflict
    // nothing is logged and m_conflictExitCode keeps its value, so that field means something only
    // after a check reported a conflict.
    if (!conflict.Found())
        return false;
    LOG("%s", conflict.logLine.c_str());
    // Stored for the callers further up: RefusedByConflict, RefusedBeforeUpdate and
    // RefusedByConflictUnattended get just a bool back and take the exit code from this field.
    m_conflictExitCode = conflict.exitCode;
    if (!silent)
        ShowTip(Message(conflict));
    return true;
}

// A conflict carries the key of its text, not the wording: the text is looked up here and
// ConflictMessage makes the final message from it and the conflict's own data.
CString CsetupApp::Message(const SetUp::CheckConflict& conflict)
{
    return CString(SetUp::ConflictMessage(std::wstring(Text(conflict.key.c_str())), conflict).c_str());
}

// The answer depends on m_upgrade, so RefusedByOtherPackageProduct has to run before the checks
// that use it. Otherwise the product about to be taken over would itself be reported as installed
// and could block its own upgrade.
bool CsetupApp::IsOrloProductInstalled()
{
    SetUp::CRegeditInfo registry;
    for (int type : {SetUp::kProductOrloClient, SetUp::kProductOrloProMain, SetUp::kProductOrloAds}) {
        // The product of the upgrade list this run takes over is no conflict: it is what the run upgrades.
        if (m_upgrade && registry.GetProductGUID(type) == m_upgrade->updateGuid)
            continue;
        const std::string key = registry.GetUninstallKeyPath(type, HKEY_LOCAL_MACHINE);
        if (!key.empty() && registry.KeyExists(key, HKEY_LOCAL_MACHINE))
            return true;
    }
    return false;
}

// Unlike the check above, this one makes no exception for m_upgrade: one registered product of the
// four types is enough.
bool CsetupApp::IsPlatformProductInstalled()
{
    SetUp::CRegeditInfo registry;
    for (int type : {SetUp::kProductDeridadeClient, SetUp::kProductDeridadeProMain, SetUp::kProductDeridadeAds,
                     SetUp::kProductDeridadeOpenApi}) {
        const std::string key = registry.GetUninstallKeyPath(type, HKEY_LOCAL_MACHINE);
        if (!key.empty() && registry.KeyExists(key, HKEY_LOCAL_MACHINE))
            return true;
    }
    return false;
}

bool CsetupApp::IsBaseProductInstalled()
{
    // The built-in product identities, whatever this package's configuration overrides.
    for (int type : {SetUp::kProductClient, SetUp::kProductFull, SetUp::kProductAds, SetUp::kProductOpenApi,
                     SetUp::kProductClientMsi}) {
        // The built-in table is read directly, not through GetProductGUID. A type without an entry
        // is skipped, and find, unlike operator[], adds no empty identity to the shared map.
        const auto found = SetUp::g_mapProductGUID.find(type);
        if (found != SetUp::g_mapProductGUID.end() && UninstallKeyExists(found->second))
            return true;
    }
    return false;
}

// Two things must hold: the full product's install folder contains "Client", and the client's
// uninstall key exists. A client installed without the full product therefore gives false, as does
// a full product whose folder has no "Client".
bool CsetupApp::IsPlatformClientInstalled()
{
    SetUp::CRegeditInfo registry;
    const std::string full = registry.GetInstallLocation(SetUp::kProductFull, HKEY_LOCAL_MACHINE);
    if (full.empty() || !Base::CFileUtils::IsFileExist(full + "\\Client"))
        return false;
    const std::string key = registry.GetUninstallKeyPath(SetUp::kProductClient, HKEY_LOCAL_MACHINE);
    return !key.empty() && registry.KeyExists(key, HKEY_LOCAL_MACHINE);
}

// Both refusals set their own exit code through Refuse and return true; the caller must then stop.
// A running client gives kExitProgramRunning, a client that is installed but not running
// kExitProductConflict.
bool CsetupApp::RefusedByPlatformClient()
{
    if (!IsPlatformClientInstalled())
        return false;
    // The installed platform brings the desktop client this machine uses: this package installs nothing
    // beside it. A running client is named first, for its user to close.
    LOG("the platform's desktop client is installed: the client package installs nothing beside it");
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    if (engine->IsClientRunning()) {
        LOG("Client is running.");
        ShowTip(
            Text("closeprocesstip", {Base::StringToWString(SetUp::CConfigXmlHandler::GetInstance()->GetBrandName())}));
        Refuse(SetUp::kExitProgramRunning, FALSE);
        return true;
    }
    // A refusal changes nothing: the platform's client keeps its background programs.
    SetUp::CRegeditInfo registry;
    // The name comes from the installed product's uninstall entry, so the message names it as
    // registered on this machine. The fixed name below stands in when the entry has none.
    std::string platform = registry.GetDisplayNameByGuid(registry.GetProductGUID(SetUp::kProductFull));
    if (platform.empty())
        platform = "Vantrel Professional";
    ShowTip(Text("TheProductIsNotCompacFVClhb", {Base::StringToWString(platform)}));
    Refuse(SetUp::kExitProductConflict, FALSE);
    return true;
}

// Goes by the recorded install folder, not by the uninstall key. The client is looked up twice
// because it can be installed for the whole machine or for the current user; the other hosts are
// looked up for the machine alone.
bool CsetupApp::IsHostProductInstalled()
{
    SetUp::CRegeditInfo registry;
    const std::pair<int, HKEY> hosts[] = {{SetUp::kProductFull, HKEY_LOCAL_MACHINE},
                                          {SetUp::kProductAds, HKEY_LOCAL_MACHINE},
                                          {SetUp::kProductClient, HKEY_LOCAL_MACHINE},
                                          {SetUp::kProductClient, HKEY_CURRENT_USER},
                                          {SetUp::kProductWyfeVarnet, HKEY_LOCAL_MACHINE}};
    for (const auto& host : hosts) {
        if (!registry.GetInstallLocation(host.first, host.second).empty())
            return true;
    }
    return false;
}

// Collects the machine's state as plain data, so the decision functions need not read the registry
// or the services themselves. Nothing is cached: an unattended storage-access run gathers twice,
// once in CheckSAC and again in CheckOpenAPI.
SetUp::MachineFacts CsetupApp::GatherMachineFacts()
{
    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    SetUp::CModeMgr* mode = SetUp::CModeMgr::GetInstance();
    SetUp::CRegeditInfo registry;
    SetUp::MachineFacts facts;
    facts.brandType = config->GetBrandType();
    facts.windowsX64 = Base::CFileUtils::isX64();
    facts.packageX64 = config->IsX64Package();
    facts.otherLineInstalled = UninstallKeyExists(kOtherLineGuid);
    facts.adsInstalled = UninstallKeyExists(registry.GetProductGUID(SetUp::kProductAds));
    facts.fullInstalled = mode->IsFullInstalled();
    facts.openApiInstalled = mode->IsOpenAPIInstalled();
    facts.sacInstalled = mode->IsSACInstalled();
    // Already leaves out the product this run takes over, so a decision based on this fact needs
    // no exception for it.
    facts.orloInstalled = IsOrloProductInstalled();
    facts.platformProductInstalled = IsPlatformProductInstalled();
    facts.baseProductInstalled = IsBaseProductInstalled();
    facts.sysService = mode->IsSYSServiceExist();
    facts.streamService = mode->IsStreamServiceExist();
    facts.dbServiceManagerInstalled = mode->IsDBServiceManagerInstalled();
    facts.crossUpgrade = mode->IsCrossUpgrade();
    facts.foundByCompatible = mode->IsFoundByCompatible();
    // The first installed product in list order is reported and the search stops. If the second
    // and the fourth entry are both installed, the conflict names the second; the fourth shows up
    // once the second is gone.
    for (const std::string& guid : config->GetExclusiveList()) {
        if (UninstallKeyExists(guid)) {
            facts.exclusiveInstalled = true;
            facts.exclusiveName = registry.GetDisplayNameByGuid(guid);
            facts.exclusiveNameText = Base::StringToWString(facts.exclusiveName);
            break;
        }
    }
    // For the other package types the rule list and the management server's names stay empty, so a
    // version check on these facts has no rule to compare.
    const int productType = config->GetProductType();
    if (productType == SetUp::kProductOpenApi || productType == SetUp::kProductSac) {
        // Which rule set applies depends on facts.sysService, so that fact has to be filled before
        // this line.
        const int rulesType = SetUp::CompatibleRulesPackageType(productType, facts.sysService);
        for (const auto& rule : config->GetCompatibleConfigs(rulesType)) {
            if (!rule)
                continue;
            SetUp::CompatibleRuleOnMachine onMachine;
            // A rule is passed on even when its product is not installed, with installed false and
            // the version left unset. The decision function must look at installed before it
            // compares versions.
            onMachine.installed = UninstallKeyExists(rule->CompatibleGuid);
            if (onMachine.installed)
                onMachine.version = registry.GetDisplayVersionByGuid(rule->CompatibleGuid);
            onMachine.minVersion = rule->minVersion;
            onMachine.maxVersion = rule->maxVersion;
            facts.compatibleRules.push_back(onMachine);
        }
        // The name is kept twice, as wide text for messages and converted to narrow text for log
        // lines.
        facts.managementServerName = Text("VideoServiceManagemeNNInAjfu");
        facts.managementServerLogName = Base::WStringToString(facts.managementServerName);
    }
    return facts;
}

// The SetUp:: prefix is needed, since inside the class the bare name means this method. The
// conflict is logged and its text returned, but no box is shown and m_conflictExitCode is not set,
// so a caller that refuses must choose the exit code itself.
CString CsetupApp::CheckExclusiveInstalled()
{
    const SetUp::CheckConflict conflict = SetUp::CheckExclusiveInstalled(GatherMachineFacts());
    if (!conflict.Found())
        return CString();
    LOG("%s", conflict.logLine.c_str());
    return Message(conflict);
}

// Reports like CheckExclusiveInstalled: an empty text means that no conflict was found, and
// m_conflictExitCode stays as it was.
CString CsetupApp::CheckCompatibleVersion()
{
    const SetUp::CheckConflict conflict = SetUp::CheckCompatibleVersion(
        SetUp::CConfigXmlHandler::GetInstance()->GetProductType(), GatherMachineFacts());
    if (!conflict.Found())
        return CString();
    LOG("%s", conflict.logLine.c_str());
    return Message(conflict);
}

// This and the next three checks have one shape: gather the facts, let the function in SetUp
// decide, and let Conflict log, show and store the outcome.
bool CsetupApp::CheckFULL(bool silent)
{
    return Conflict(SetUp::CheckFull(GatherMachineFacts()), silent);
}

bool CsetupApp::CheckClient(bool silent)
{
    return Conflict(SetUp::CheckClient(GatherMachineFacts()), silent);
}

bool CsetupApp::CheckADS(bool silent)
{
    return Conflict(SetUp::CheckAds(GatherMachineFacts()), silent);
}

bool CsetupApp::CheckSAC(bool silent)
{
    return Conflict(SetUp::CheckSac(SetUp::CConfigXmlHandler::GetInstance()->GetProductType(), GatherMachineFacts()),
                    silent);
}

bool CsetupApp::CheckOpenAPI(bool silent)
{
    // One set of facts serves both the conflict check and the placement, so the two can't disagree
    // about what is installed.
    const SetUp::MachineFacts facts = GatherMachineFacts();
    if (Conflict(SetUp::CheckOpenApi(SetUp::CConfigXmlHandler::GetInstance()->GetProductType(), facts), silent))
        return true;
    const int placement = SetUp::OpenApiPlacement(facts);
    LOG("open-API placement: %d", placement);
    // Reached only without a conflict; after a refusal the install state keeps the placement it
    // had before.
    SetUp::CInstallState::GetInstance()->SetOpenAPIMode(placement);
    return false;
}

// The four types of the full family share one check. A type not listed here has no product check
// and counts as free of conflict.
bool CsetupApp::CheckProduct(bool silent)
{
    switch (SetUp::CConfigXmlHandler::GetInstance()->GetProductType()) {
    case SetUp::kProductFull:
    case SetUp::kProductVarnetPro:
    case SetUp::kProductVarnetLite:
    case SetUp::kProductWyfeVarnet: return CheckFULL(silent);
    case SetUp::kProductClient: return CheckClient(silent);
    case SetUp::kProductAds: return CheckADS(silent);
    case SetUp::kProductOpenApi: return CheckOpenAPI(silent);
    case SetUp::kProductSac: return CheckSAC(silent);
    default: return false;
    }
}

bool CsetupApp::CheckBeforeInstall()
{
    LOG("start check before install....");
    return CheckProduct(false);
}

// The result is the reverse of CheckBeforeInstall: here true lets the run go on.
bool CsetupApp::CheckBeforeSlient()
{
    // The first conflict ends the checks, so m_conflictExitCode belongs to the conflict that was
    // logged. For a storage-access package the open-API check below runs only after its own check
    // has passed.
    if (CheckProduct(true))
        return false;
    // Unattended, the storage-access package also meets the open-API package's conditions (and stores
    // its placement).
    if (SetUp::CConfigXmlHandler::GetInstance()->GetProductType() == SetUp::kProductSac && CheckOpenAPI(true))
        return false;
    return true;
}

// The choice of programs must stay in step with RefusedByProgramLeftRunning, which excuses the
// programs ended here. An ADS package ends nothing, and that is why the other method counts an
// agent in whatever folder for it.
void CsetupApp::EndProgramsBeforeUnattendedRun()
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    const int type = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
    // Only this product's programs end: each lies in a folder of ours.
    if (SetUp::IsFullFamily(type)) {
        engine->TerminateClient();
        engine->TerminateWachDog();
    } else if (type == SetUp::kProductClient) {
        engine->TerminateClient();
    } else if (type == SetUp::kProductOpenApi || type == SetUp::kProductSac) {
        engine->TerminateWachDog();
    }
}

bool CsetupApp::RefusedByProgramLeftRunning(int productType)
{
    // The start page's check before installing, as a silent installation meets it before it ends
    // anything: the programs of ours that it ends (EndProgramsBeforeUnattendedRun) do not count, a
    // program of the same name elsewhere does, for it keeps running and may hold the platform's files.
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    // Doubles as the result: it stays empty while no blocking program is found, and otherwise
    // holds the log line.
    std::string line;
    switch (SetUp::PreInstallCheckOf(productType)) {
    case SetUp::PreInstallCheck::kFull: {
        // The empty folder list makes a player count wherever it lies, since the unattended run
        // does not end it.
        if (RunsOutside(SetUp::kVideoPlayerExeName, {})) {
            line = std::string(SetUp::kVideoPlayerExeName) + " is running.";
            break;
        }
        const std::vector<std::string> clientFolders = engine->ClientFolders();
        // The client can run under two exe names, the professional one and the other, and both are
        // tried. A client inside one of clientFolders is passed over because the run ends it; one
        // started from, say, D:\Tools under the same name refuses the run.
        for (const bool professional : {true, false}) {
            const std::string name =
                engine->GetClientExeName(config->GetBrandType(), config->GetBrandName(), professional);
            if (!name.empty() && RunsOutside(name, clientFolders)) {
                line = "Client is running.";
                break;
            }
        }
        break;
    }
    case SetUp::PreInstallCheck::kAgentOnly: {
        // The ADS package's run ends no agent of ours: any counts.
        const std::vector<std::string> ours =
            productType == SetUp::kProductAds ? std::vector<std::string>() : engine->OwnProgramFolders();
        // With an empty list an agent in one of our own folders refuses the run too; with our
        // folders listed, just an agent outside them does.
        if (RunsOutside(SetUp::kAgentGuiExeName, ours))
            line = std::string(SetUp::kAgentGuiExeName) + " is running.";
        break;
    }
    case SetUp::PreInstallCheck::kNone: break;
    }
    if (line.empty())
        return false;
    LOG("%s", line.c_str());
    LOG("packageClearUp false");
    Refuse(SetUp::kExitProgramRunning, FALSE);
    return true;
}

// Stricter than RefusedByProgramLeftRunning: no folder is excused, so a client in our own folder
// refuses the upgrade as well.
bool CsetupApp::RefusedByPlayerOrClientRunning()
{
    SetUp::CProcessMgr* engine = SetUp::CProcessMgr::GetInstance();
    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    std::string running;
    if (RunsOutside(SetUp::kVideoPlayerExeName, {}))
        running = SetUp::kVideoPlayerExeName;
    for (const bool professional : {true, false}) {
        const std::string name = engine->GetClientExeName(config->GetBrandType(), config->GetBrandName(), professional);
        // Testing running first keeps the first name found and skips further process listings:
        // with both the player and a client running, the log names the player.
        if (running.empty() && !name.empty() && RunsOutside(name, {}))
            running = name;
    }
    if (running.empty())
        return false;
    LOG("%s is running: the upgrade does not start, nothing was changed", running.c_str());
    Refuse(SetUp::kExitProgramRunning, FALSE);
    return true;
}

// Called on the attended road, so the conflict is shown in a box as well as logged.
bool CsetupApp::CheckBeforeUpdate()
{
    return Conflict(SetUp::CheckBeforeUpdate(SetUp::CConfigXmlHandler::GetInstance()->GetProductType(),
                                             GatherMachineFacts()),
                    false);
}

// False means that the warning page was shown, not that the run is refused: RefusedByConflict and
// RefusedBeforeUpdate don't use the result and go on to their conflict check. For the types not
// listed the script is not run.
bool CsetupApp::CheckConfiguration()
{
    const int type = SetUp::CConfigXmlHandler::GetInstance()->GetProductType();
    if (type != SetUp::kProductFull && type != SetUp::kProductAds && type != SetUp::kProductOpenApi &&
        type != SetUp::kProductSac)
        return true;
    // The hardware check script reports a shortfall only where the package carries it.
    if (Base::CFileUtils::RunCheckInfoBat())
        return true;
    LOG("the hardware check reported a shortfall");
    CConfigurationDlg page(nullptr);
    RunPage(page, "configuration-warning page");
    return false;
}

// --- the start-up's checks, before either road ----------------------------------------------------

bool CsetupApp::RefusedByOtherPackageProduct(int productType)
{
    SetUp::CConfigXmlHandler* config = SetUp::CConfigXmlHandler::GetInstance();
    SetUp::CModeMgr* modes = SetUp::CModeMgr::GetInstance();
    // The upgrade list applies to the full package alone; for other types m_upgrade and the
    // cross-upgrade flag are left untouched.
    if (productType == SetUp::kProductFull) {
        SetUp::CRegeditInfo registry;
        for (const std::shared_ptr<SetUp::UpgradeConfig>& entry : config->GetUpgradeConfigs()) {
            if (!entry)
                continue;
            const std::string key = registry.GetUninstallKeyByGuid(entry->updateGuid, HKEY_LOCAL_MACHINE);
            if (key.empty() || !registry.KeyExists(key, HKEY_LOCAL_MACHINE))
                continue;
            // The first listed product found on the machine decides, and later entries are not
            // looked at. With a range of 3.0 to 4.0, an installed 3.5 is taken over, while 5.0
            // refuses the run.
            const std::string installed = registry.GetDisplayVersionByGuid(entry->updateGuid);
            // The same range as the mode manager's compatible rules: outside it the installed product
            // must go first, inside it this package takes it over.
            if (SetUp::PlaceInVersionRange(installed, entry->minVersion, entry->maxVersion) !=
                SetUp::VersionRange::kWithin) {
                ShowTip(Text("installmutextip", {Base::StringToWString(entry->packageName)}));
                Refuse(SetUp::kExitProductConflict, TRUE);
                return true;
            }
            // The entry and the flag are set together because later checks read both:
            // IsOrloProductInstalled compares with m_upgrade, and GatherMachineFacts reads the
            // flag back as crossUpgrade.
            m_upgrade = entry;
            modes->SetCrossUpgrade(true);
            break;
        }
    }
    return false;
}

bool CsetupApp::RefusedByAnotherInstance()
{
    // The order of the two tests matters: IsAnotherInstanceRunning creates the mutex, so a run
    // with a command line passes here without creating it.
    if (m_cmdLine.empty() && IsAnotherInstanceRunning()) {
        ShowTip(Text("ThisInstallationAlregEBrSkNy"));
        Refuse(SetUp::kExitAnotherInstall, TRUE);
        return true;
    }
    return false;
}

bool CsetupApp::RefusedByClientScope(int productType)
{
    SetUp::CModeMgr* modes = SetUp::CModeMgr::GetInstance();
    if (SetUp::IsClientPackage(productType)) {
        SetUp::CInstallScope* scope = SetUp::CInstallScope::GetInstance();
        SetUp::CRegeditInfo registry;
        // The scope is switched before each lookup to match the hive being read, first the
        // machine, then the user. Both settings are temporary; the branches below choose the one
        // that stays.
        scope->SetAllUsers(true);
        const std::string clientPath = registry.GetInstallLocation(productType, HKEY_LOCAL_MACHINE);
        scope->SetAllUsers(false);
        const std::string clientUserPath = registry.GetInstallLocation(productType, HKEY_CURRENT_USER);
        LOG("client_path: %s", clientPath.c_str());
        LOG("client_user_path: %s", clientUserPath.c_str());
        if (!IsProcessElevated()) {
            // Needs administrator rights whatever is installed, so it is refused before the
            // recorded folders are considered.
            if (m_cmdLine == L"/q") {
                LOG("The MSI Format installer can not use non-administrator install");
                Refuse(SetUp::kExitElevationRequired, FALSE);
                return true;
            }
            LOG("not admin user run");
            // The client is installed for all users only, and this user lacks the rights to change
            // it. If a copy for this user exists as well, the run goes on with that one.
            if (clientUserPath.empty() && !clientPath.empty()) {
                ShowTip(Text("TheClientWithAdminAuNxPewcds"));
                Refuse(SetUp::kExitAccessDenied, FALSE);
                return true;
            }
            scope->SetAllUsers(false);
        } else {
            LOG("admin user run");
            // An administrator works on the user's copy only when it is the sole one: user folder
            // set and machine folder empty gives false. Both set, both empty, or just the machine
            // folder set gives true, the scope of all users.
            scope->SetAllUsers(!(!clientUserPath.empty() && clientPath.empty()));
        }
        // Must come after the final scope is set, so that the mode is detected for the
        // installation this run will work on. A caller should read the install mode after this
        // check, not before.
        modes->DetectInstallMode();
    }
    return false;
}

// --- the checks of each road ------------------------------------------------------------------------

bool CsetupApp::RefusedByInstalledVersion(int mode)
{
    // The two modes end with different exit codes, so a calling script can tell a newer installed
    // version from a patch that doesn't fit. Other modes pass.
    if (mode == SetUp::kInstallModeNewerInstalled) {
        ShowTip(Text("installlowversiontip"));
        Refuse(SetUp::kExitProductConflict, FALSE);
        return true;
    }
    if (mode == SetUp::kInstallModePatchOnOlder) {
        ShowTip(Text("SoftwareVersionMismatchwsFccfIn"));
        Refuse(SetUp::kExitVersionMismatch, FALSE);
        return true;
    }
    return false;
}

bool CsetupApp::RefusedByConflict()
{
    // The hardware warning comes first, and its result is not used: a shortfall alone sets no exit
    // code here.
    CheckConfiguration();
    if (CheckBeforeInstall()) {
        Refuse(m_conflictExitCode, FALSE);
        return true;
    }
    return false;
}

bool CsetupApp::RefusedBeforeUpdate()
{
    // Same order as in RefusedByConflict, but followed by the upgrade's own conflict check instead
    // of the product check for an installation.
    CheckConfiguration();
    if (CheckBeforeUpdate()) {
        Refuse(m_conflictExitCode, FALSE);
        return true;
    }
    return false;
}

bool CsetupApp::RefusedByConflictUnattended()
{
    // The negation is needed because true from this check means "go on". The hardware check is
    // left out here, since its page needs a user to answer it.
    if (!CheckBeforeSlient()) {
        LOG("CheckBeforeSlient false");
        Refuse(m_conflictExitCode, FALSE);
        return true;
    }
    return false;
}
