// The desktop client's steps as plans (ClientPlans.h).
#include "ClientPlans.h"

#include "base/VersionFile.h"
#include "config/Codes.h"

namespace SetUp {

namespace {

const char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
// Written under the Run key by a first installation and deleted again by ClientUninstallingPlan.
// Both go through these two constants, so key and value name must stay the same for the removal to
// find the entry.
const char kPreloadValue[] = "PreloadDll";
const char kPlayerTasks[] = "desktopicon, fileassoc";
const char kPlayerUninstaller[] = "unins000.exe";

// Render libraries that older client versions left, by folder below the client folder.
const struct {
    // Either empty, for the client folder itself, or ending in a backslash, because the file name
    // is appended directly: "pd\\" with "MP_Render.dll" becomes <root>\Client\pd\MP_Render.dll.
    const char* folder;
    std::vector<const char*> files;
} kOldLibraries[] = {
    {"pd\\", {"MP_Render.dll", "HWDecode.dll", "SablewingRender.dll", "D3DX9_43.dll", "D3DCompiler_43.dll",
              "D3DCompiler_47.dll"}},
    {"", {"MP_Render.dll", "HWDecode.dll", "SablewingRender.dll", "D3DX9_43.dll", "D3DCompiler_43.dll",
          "D3DCompiler_47.dll"}},
    {"Pelvane\\", {"D3DX9_43.dll", "D3DCompiler_43.dll", "D3DCompiler_47.dll"}},
    {"Pelvane\\FormatConverter\\", {"D3DX9_43.dll", "D3DCompiler_43.dll", "D3DCompiler_47.dll"}},
    {"plugins\\skins\\", {"ClassicFlattingStyleSkin-SmartWall.dll"}},
};

// An old separately installed player is removed only on upgrades from installations older than this.
const VersionGate kOldPlayerGate{"1.05.000", kInstalledIsOlder, true};
// Shortcuts under the professional name come from installations older than this.
const VersionGate kProfessionalShortcutGate{"2.0.0", kInstalledIsOlder};

// The UI text with its "%s" filled with the display name, as the text is formatted on Windows.
std::wstring Filled(std::wstring text, const std::wstring& name)
{
    // Only the first "%s" is filled, and the inserted name is not searched again, so a "%s" within
    // the name stays as it is. A text without the placeholder comes back unchanged.
    const size_t at = text.find(L"%s");
    if (at != std::wstring::npos)
        text.replace(at, 2, name);
    return text;
}

void AddShortcutRemovals(Plan& plan, const std::vector<ShortcutRef>& shortcuts)
{
    for (const ShortcutRef& shortcut : shortcuts)
        plan.DeleteShortcut(shortcut.Named()).BestEffort();
}

} // namespace

std::string ClientFolder(const StepFacts& facts)
{
    return facts.root + "\\Client";
}

std::string PlayerFolder(const StepFacts& facts)
{
    return ClientFolder(facts) + "\\Pelvane";
}

std::string ClientFrameworkScripts(const StepFacts& facts)
{
    return ClientFolder(facts) + "\\META_INFO\\clientframework\\runtime_script";
}

// The same switches serve the player's installation and its removal; an empty language leaves
// /LANG out, which the removal relies on. With root C:\P and "English" the result ends in
// /DIR="C:\P\Client\Pelvane" /TASKS="desktopicon, fileassoc" /LANG="English". The quotes keep a
// root with blanks in one argument.
std::string PlayerParameters(const StepFacts& facts, const std::string& language)
{
    std::string parameters = "-s -f1 /verysilent /DIR=\"" + PlayerFolder(facts) + "\" /TASKS=\"" + kPlayerTasks + "\"";
    if (!language.empty())
        parameters += " /LANG=\"" + language + "\"";
    return parameters;
}

// Shortcut names are built from the UI texts, so a shortcut is found only if its name was formed
// from the same text and display name. An upgrade from 1.9.0 passes the gate and gets six entries,
// one from 2.1.0 only the first four.
std::vector<ShortcutRef> UpgradeShortcuts(const StepFacts& facts, const ClientFacts& client)
{
    const std::wstring clientShortcut = Filled(client.clientShortcutText, client.clientDisplayName);
    std::vector<ShortcutRef> shortcuts = {
        {true, clientShortcut, ""},
        {false, clientShortcut, ""},
        {false, Filled(client.uninstallShortcutText, client.clientDisplayName), ""},
        {false, L"Uninstall Vantrel Control Client", ""},
    };
    if (UpgradePasses(kProfessionalShortcutGate, facts)) {
        const std::wstring professional = Filled(client.clientShortcutText, L"Vantrel Professional");
        shortcuts.push_back({true, professional, ""});
        shortcuts.push_back({false, professional, ""});
    }
    return shortcuts;
}

// The root is the setup program's only parameter. The run has a time limit, ends when the user
// cancels, and is tied to the presence of <root>\Client as its result. It is not best effort,
// unlike the player's runs.
void AddClientSetupRun(Plan& plan, const std::string& program, const std::string& root)
{
    plan.RunProgram(program, root)
        .Within(kClientSetupTimeoutMs)
        .EndsOnCancel()
        .Leaves(FilePresent(root + "\\Client"));
}

Plan ClientInstallingPlan(const StepFacts& facts, const ClientFacts& client)
{
    const std::string folder = ClientFolder(facts);
    Plan plan;
    if (facts.repair)
        plan.RunBatch(folder, "HighDpiUnaware.bat").BestEffort();
    // Each deletion stands on its own as best effort, so a library that an older client never had
    // does not fail the upgrade or keep the remaining files and shortcuts from being removed.
    if (facts.upgrade) {
        for (const auto& group : kOldLibraries)
            for (const char* file : group.files)
                plan.Delete(folder + "\\" + group.folder + file).BestEffort();
        AddShortcutRemovals(plan, UpgradeShortcuts(facts, client));
    }
    // The caller has already looked for the uninstaller, so no run is planned for a program that
    // is not there. The silent switches keep it from waiting for an answer in the middle of the
    // upgrade.
    if (UpgradePasses(kOldPlayerGate, facts) && client.clientGuidPackage && client.playerUninstallerPresent)
        plan.RunProgram(PlayerFolder(facts) + "\\" + kPlayerUninstaller, "/silent /VERYSILENT /suppressmsgboxes")
            .BestEffort();
    return plan;
}

Plan ClientInstalledPlan(const StepFacts& facts)
{
    const std::string folder = ClientFolder(facts);
    Plan plan;
    if (facts.Fresh()) {
        // A Run value is a command line: the program quoted, so that a root with blanks never makes
        // Windows try a program named after the first word of the path. A client installed for one
        // user without administrator rights cannot write the machine's key: noted, not its failure.
        plan.SetRegistryValue(RegistryRoot::kLocalMachine, kRunKey, kPreloadValue,
                              "\"" + folder + "\\SubProcess.exe\"")
            .BestEffort();
        plan.RunBatch(ClientFrameworkScripts(facts), "installer.bat", "")
            .Within(kClientFrameworkTimeoutMs)
            .BestEffort();
    }
    // The full product brings the client as an embedded setup program: it is unpacked to the
    // temporary folder first and then run, and neither action is best effort. For other products,
    // an upgrade deletes the two old TLS libraries instead.
    if (facts.productType == kProductFull) {
        const std::string program = facts.tempFolder + "setup.exe";
        plan.WriteResource(kClientSetupResource, "EXE", program);
        AddClientSetupRun(plan, program, facts.root);
    } else if (facts.upgrade) {
        plan.Delete(folder + "\\WyfeNetSDKCom\\ssleay32.dll").BestEffort();
        plan.Delete(folder + "\\WyfeNetSDKCom\\libeay32.dll").BestEffort();
    }
    // The temporary folder is joined without a separator here and for setup.exe above, so it must
    // end in a backslash: "C:\T\" gives "C:\T\setup.exe", while "C:\T" would give "C:\Tsetup.exe".
    const std::string version = facts.tempFolder + Base::kVersionFileName;
    plan.WriteResource(Base::kVersionFileResource, "XML", version).BestEffort();
    // Has to follow the resource's writing, since it copies the file just put in the temporary
    // folder. It also comes after the setup run, which is to leave the client folder behind.
    plan.CopyTree(version, folder).BestEffort();
    return plan;
}

// Without the player's installer the plan stays empty. Otherwise the language is one of two:
// "Chinese" on a Chinese system, "English" on any other.
Plan InstallPelvanePlan(const StepFacts& facts, const ClientFacts& client)
{
    Plan plan;
    if (client.playerInstallerPresent)
        plan.RunProgram(ClientFolder(facts) + "\\3rdTools\\Pelvane.exe",
                        PlayerParameters(facts, client.chineseSystem ? "Chinese" : "English"))
            .BestEffort();
    return plan;
}

Plan ClientUninstallingPlan(const StepFacts& facts, const ClientFacts& client)
{
    const std::string scripts = ClientFrameworkScripts(facts);
    Plan plan;
    plan.LogLine("exec script '" + scripts + "\\uninstaller.bat'");
    // The batch gets two arguments, parted by the blank: drive "C:" and brand "Acme" make
    // "C:\Users AcmeClient". The drive therefore comes without a trailing backslash.
    plan.RunBatchArgs(scripts, "uninstaller.bat", client.systemDrive + "\\Users " + client.brandName + "Client");
    plan.RunBatchArgs(PlayerFolder(facts), kPlayerUninstaller, PlayerParameters(facts, ""));
    plan.DeleteRegistryValue(RegistryRoot::kLocalMachine, kRunKey, kPreloadValue);
    // Marks the whole plan at its end, so a script or uninstaller that fails does not keep the Run
    // value from being deleted.
    return plan.AllBestEffort();
}

// Fills the texts with displayName, where UpgradeShortcuts uses clientDisplayName; the two are
// separate facts and must not be swapped, or the names would no longer match the shortcuts.
Plan ClientUninstalledPlan(const StepFacts& facts, const ClientFacts& client)
{
    const std::wstring clientShortcut = Filled(client.clientShortcutText, client.displayName);
    Plan plan;
    AddShortcutRemovals(plan,
                        {
                            {true, clientShortcut, ""},
                            {true, L"Pelvane", ""},
                            {false, clientShortcut, ""},
                            {false, Filled(client.uninstallShortcutText, client.displayName), ""},
                            {false, L"Pelvane", "Pelvane"},
                        });
    // For a client package the plan ends with the five shortcut removals; the client's uninstall
    // entry and public data folder are removed here only for other products.
    if (!IsClientPackage(facts.productType)) {
        plan.DeleteUninstallEntry(kProductClient);
        plan.DeletePublicDataFolder(kProductClient);
    }
    return plan.AllBestEffort();
}

} // namespace SetUp
