/*
 * Works out where an installed product keeps its data, settings and folders, and which folders a
 * removal may take. The choosers only build paths from the facts they are given; the one function
 * that opens a file is ReadXmlElementText. Tests of two paths against each other go through lists
 * of lower-cased components, so letter case, slash kind and repeated or trailing separators make
 * no difference, and "C:\App2" is not taken for a part of "C:\App". Pending renames are parsed
 * into pairs, tested against folders and put back into the same raw form by three separate
 * functions.
 */
#include "InstallFolders.h"

#include <tinyxml2.h>

#include <cctype>
#include <cwctype>

#include "base/Version.h"
#include "config/Codes.h"

namespace SetUp {

namespace {

// The installed version is older than the given one (the steps' rule, Base::IsOlderVersion).
bool IsOlderThan(const std::string& installed, const char* version)
{
    return Base::IsOlderVersion(installed, version);
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The components of a path, lower-cased; separators of any kind and number split them.
std::vector<std::string> PathComponents(const std::string& path)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (IsSeparator(c)) {
            // Empty runs are dropped, so "C:\App\\Bin\" gives "c:", "app", "bin". The leading
            // separators of a "\\server" path vanish too, so whoever needs to know the root's kind
            // must ask IsUncPath about the raw text.
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        } else {
            // The cast matters: tolower is undefined for a negative char, which a non-ASCII byte
            // can be.
            current.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    if (!current.empty())
        parts.push_back(current);
    return parts;
}

bool IsDriveLetterColon(const std::string& part)
{
    return part.size() == 2 && std::isalpha(static_cast<unsigned char>(part[0])) && part[1] == ':';
}

bool IsUncPath(const std::string& path)
{
    return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

// "C:\..." or "\\server\share\...".
bool IsAbsolutePath(const std::string& path)
{
    if (IsUncPath(path))
        return true;
    // The separator after the colon is required: "C:App" is relative to the drive's current folder
    // and does not count as absolute.
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
           IsSeparator(path[2]);
}

// The number of leading components that make the root: the drive ("c:") or the server and share.
size_t RootComponentCount(const std::string& path)
{
    return IsUncPath(path) ? 2 : 1;
}

} // namespace

std::string ServersFolder(const std::string& installRoot)
{
    return installRoot + "\\VRX Servers";
}

DataPathSource ChooseDataPathSource(const std::string& installRoot, const DataPathFacts& facts)
{
    const std::string servers = ServersFolder(installRoot);
    const std::string runtimeStorage = servers + "\\SYS\\META_INFO\\SYS\\runtime_script\\Storage.xml";
    DataPathSource source;
    switch (facts.productType) {
    case kProductFull:
        // Tested before any version: without the service the settings files are not consulted at
        // all.
        if (!facts.sysServiceExists) {
            // A fresh installation: the data go to their default place. An installed product whose
            // system service is missing (what a repair brings back) keeps the path it recorded: its
            // database is there, never on an empty default folder.
            source.path = facts.recordedDataPath.empty() ? servers + "\\PGData" : facts.recordedDataPath;
        } else if (!facts.fullGuidPackage) {
            source.settingsFile = runtimeStorage;
        } else if (IsOlderThan(facts.installedVersion, "1.03.000")) {
            source.path = servers + "\\PostgreSQL\\data";
        } else if (IsOlderThan(facts.installedVersion, "1.04.000")) {
            source.settingsFile = servers + "\\VRX\\maintain\\Storage.xml";
        } else {
            source.settingsFile = runtimeStorage;
        }
        break;
    case kProductAds: source.settingsFile = servers + "\\ADS\\maintain\\Storage.xml"; break;
    case kProductVarnetPro:
    case kProductVarnetLite:
    case kProductWyfeVarnet: source.settingsFile = runtimeStorage; break;
    default: break; // the open-API stack and the others: the registry alone
    }
    return source;
}

// Names the file and element that hold the install type. The full product's versions before
// 1.01.000 use oldVersionFile instead, whose values mean something else (see
// InstallTypeFromOldVersionText). A source left empty means there is no file to ask.
InstallTypeSource ChooseInstallTypeSource(const std::string& installRoot, const InstallTypeFacts& facts)
{
    const std::string servers = ServersFolder(installRoot);
    InstallTypeSource source;
    switch (facts.productType) {
    case kProductFull:
        source.element = "InstallType";
        if (!facts.fullGuidPackage) {
            source.file = servers + "\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\Config.xml";
        } else if (IsOlderThan(facts.installedVersion, "1.01.000")) {
            // The element preset above belongs to the newer files, so it is taken back here.
            source.element.clear();
            source.oldVersionFile = servers + "\\VRX\\maintain\\Setup.xml";
        } else if (IsOlderThan(facts.installedVersion, "1.03.000")) {
            source.file = servers + "\\VRX\\maintain\\Config.xml";
        } else if (IsOlderThan(facts.installedVersion, "2.0.000")) {
            source.file = servers + "\\SYS\\maintain\\Config.xml";
        } else {
            source.file = servers + "\\SYS\\META_INFO\\SYS\\runtime_script\\maintain\\Config.xml";
        }
        break;
    case kProductOpenApi:
        source.file = servers + "\\OpenAPI\\OpenDataServer\\maintain\\Storage.xml";
        source.element = "HotSpareInstallType";
        break;
    case kProductSac:
        // With no folder known the source stays empty; joining would give "\Config.xml", a file at
        // the root of the current drive.
        if (!facts.productPublicDir.empty()) {
            std::string folder = facts.productPublicDir;
            while (!folder.empty() && IsSeparator(folder.back()))
                folder.pop_back();
            source.file = folder + "\\Config.xml";
            source.element = "InstallType";
        }
        break;
    case kProductCalderin:
        source.file = installRoot + "\\Config.xml";
        source.element = "InstallType";
        break;
    default: break;
    }
    return source;
}

// The comparison is exact, and anything but "1" or "2" is a normal install. That includes the
// empty text ReadXmlElementText returns when the file or element cannot be read.
int InstallTypeFromText(const std::string& text)
{
    if (text == "1")
        return kInstallTypeSharedStorageHotSpare;
    if (text == "2")
        return kInstallTypeMirrorHotSpare;
    return kInstallTypeNormal;
}

// Not interchangeable with InstallTypeFromText: "0" is shared storage here but normal there, and
// "1" is the other way round.
int InstallTypeFromOldVersionText(const std::string& text)
{
    return text == "0" ? kInstallTypeSharedStorageHotSpare : kInstallTypeNormal;
}

// The old Watchdog place needs both conditions; a package that is not a full GUID one gets the
// TuvoAgent path whatever its version.
std::string AgentDetailFile(const std::string& installRoot, bool fullGuidPackage, const std::string& installedVersion)
{
    const std::string servers = ServersFolder(installRoot);
    if (fullGuidPackage && IsOlderThan(installedVersion, "1.05.000"))
        return servers + "\\Watchdog\\WatchDogServer\\ComponentDetail.config";
    return servers + "\\TuvoAgent\\META_INFO\\TuvoAgent\\runtime_script\\ComponentDetail.config";
}

// fullInstalled counts only for the open-API product and sharedStorageHotSpare only for
// kProductSac; the other answers depend on the type alone.
bool OwnsDatabaseData(int productType, bool fullInstalled, bool sharedStorageHotSpare)
{
    switch (productType) {
    case kProductFull:
    case kProductAds:
    case kProductVarnetPro:
    case kProductVarnetLite:
    case kProductWyfeVarnet: return true;
    case kProductOpenApi: return !fullInstalled; // beside a full platform the database is the platform's
    case kProductSac: return sharedStorageHotSpare;
    default: return false;
    }
}

// For "D:\Share\Data" the full product gets "D:\Share". kProductSac gets that parent only when no
// full product is installed; beside one it is limited to "D:\Share\Data" itself. An empty result
// means there is no folder to delete.
std::string SharedStorageFolderToDelete(int productType, const std::string& clusterSharePath, bool fullInstalled)
{
    if (productType == kProductFull)
        return ParentFolder(clusterSharePath);
    if (productType == kProductSac)
        return fullInstalled ? clusterSharePath : ParentFolder(clusterSharePath);
    return std::string();
}

// Three passes from the end: trailing separators, the last name, then the separators before it.
// "C:\App\Bin\" gives "C:\App", "C:\App" gives "C:" without a separator, and a single name gives
// an empty string. The rest keeps its spelling.
std::string ParentFolder(const std::string& path)
{
    size_t end = path.size();
    while (end > 0 && IsSeparator(path[end - 1]))
        --end;
    while (end > 0 && !IsSeparator(path[end - 1]))
        --end;
    while (end > 0 && IsSeparator(path[end - 1]))
        --end;
    return path.substr(0, end);
}

// Pairs each kept folder inside the install root with a place beside that root: for root
// "C:\Apps\VRX", "C:\Apps\VRX\Data" is paired with "C:\Apps\Data". It only plans; nothing is moved
// here. A root without a parent gives an empty plan.
std::vector<ParkedFolder> FoldersToPark(const std::string& installRoot, const std::vector<std::string>& kept)
{
    std::vector<ParkedFolder> parked;
    const std::string parent = ParentFolder(installRoot);
    if (parent.empty())
        return parked;
    for (size_t i = 0; i < kept.size(); ++i) {
        const std::string& path = kept[i];
        // Folders outside the root need no parking, and the root itself is not inside itself, so
        // it is skipped too.
        if (!IsPathInside(path, installRoot))
            continue;
        // Inside another kept folder it goes with that one; the same folder named twice goes once.
        bool carried = false;
        // The j < i test lets the first of two equal entries through. Without it each would count
        // as carried by the other, or by itself, and none would be parked.
        for (size_t j = 0; j < kept.size() && !carried; ++j)
            carried = IsPathInside(path, kept[j]) || (j < i && IsSamePath(path, kept[j]));
        if (carried)
            continue;
        // The last name as it is written.
        size_t end = path.size();
        // Trailing separators go first, or the last name of "C:\Apps\VRX\Data\" would come out
        // empty. PathComponents is no help here because it lower-cases.
        while (end > 0 && IsSeparator(path[end - 1]))
            --end;
        size_t begin = end;
        while (begin > 0 && !IsSeparator(path[begin - 1]))
            --begin;
        parked.push_back(ParkedFolder{path, parent + "\\" + path.substr(begin, end - begin)});
    }
    return parked;
}

// Strictly inside: a folder is not inside itself, so callers that want both add IsSamePath. Whole
// components are compared.
bool IsPathInside(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty())
        return false;
    const std::vector<std::string> inner = PathComponents(path);
    const std::vector<std::string> outer = PathComponents(folder);
    // A folder made only of separators has no components and would otherwise contain every path.
    if (outer.empty() || inner.size() <= outer.size())
        return false;
    for (size_t i = 0; i < outer.size(); ++i)
        if (inner[i] != outer[i])
            return false;
    return true;
}

bool IsSamePath(const std::string& a, const std::string& b)
{
    return !a.empty() && !b.empty() && PathComponents(a) == PathComponents(b);
}

// True means the folder must be left alone, and unclear paths count as protected. A folder below a
// system folder is not protected by that alone: with "C:\Program Files" listed, "C:\Program
// Files\VRX" passes while "C:\Program Files" and "C:\" do not.
bool IsProtectedFolder(const std::string& path, const std::vector<std::string>& systemFolders)
{
    if (!IsAbsolutePath(path))
        return true;
    const std::vector<std::string> parts = PathComponents(path);
    // "C:\" has one component and "\\server\share" two, each just its root; at least one name more
    // is needed.
    if (parts.size() <= RootComponentCount(path))
        return true;
    if (!IsUncPath(path) && !IsDriveLetterColon(parts.front()))
        return true;
    // The loop must go by reference, since the first component, whose colon is the drive's, is
    // recognised by its address. Calling back() is valid because PathComponents yields no empty
    // parts.
    for (const std::string& part : parts) {
        // "." and ".." could name any folder, and a colon past the drive a stream of a file.
        if (part == "." || part == ".." || (&part != &parts.front() && part.find(':') != std::string::npos))
            return true;
        // Windows drops trailing dots and blanks: "C:\Windows." is "C:\Windows".
        if (part.back() == '.' || part.back() == ' ')
            return true;
    }
    for (const std::string& system : systemFolders) {
        if (system.empty())
            continue;
        // Both directions of harm: the system folder itself, and a folder that holds one, as
        // "C:\Users" holds a profile.
        if (IsSamePath(path, system) || IsPathInside(system, path))
            return true;
    }
    return false;
}

// Nine entries for each profile that is not empty: the profile itself and the eight known folders
// below it.
std::vector<std::string> ProfileFolders(const std::vector<std::string>& profiles)
{
    static const char* const kKnown[] = {"Desktop", "Documents", "Downloads",       "Pictures",
                                         "Music",   "Videos",    "AppData\\Roaming", "AppData\\Local"};
    std::vector<std::string> folders;
    for (const std::string& profile : profiles) {
        if (profile.empty())
            continue;
        std::string base = profile;
        while (!base.empty() && IsSeparator(base.back()))
            base.pop_back();
        folders.push_back(base);
        for (const char* known : kKnown)
            folders.push_back(base + "\\" + known);
    }
    return folders;
}

namespace {

// The components of a wide path, lower-cased, without the prefix of the system's own form (\??\ or
// \\?\).
std::vector<std::wstring> WidePathComponents(std::wstring path)
{
    if (path.compare(0, 4, L"\\??\\") == 0 || path.compare(0, 4, L"\\\\?\\") == 0)
        path.erase(0, 4);
    std::vector<std::wstring> parts;
    std::wstring current;
    for (wchar_t c : path) {
        if (c == L'\\' || c == L'/') {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))));
        }
    }
    if (!current.empty())
        parts.push_back(current);
    return parts;
}

// Unlike IsPathInside, the folder itself counts as well.
bool WideIsInOrSame(const std::wstring& path, const std::wstring& folder)
{
    const std::vector<std::wstring> inner = WidePathComponents(path);
    const std::vector<std::wstring> outer = WidePathComponents(folder);
    if (outer.empty() || inner.size() < outer.size())
        return false;
    for (size_t i = 0; i < outer.size(); ++i)
        if (inner[i] != outer[i])
            return false;
    return true;
}

} // namespace

// The value is a run of null-ended strings taken in pairs, source then target, where an empty
// target means the source is to be deleted. Empty strings are therefore kept while splitting: A,
// empty, B, C, empty gives the pairs (A, empty) and (B, C).
std::vector<PendingRename> ParsePendingRenames(const std::wstring& value)
{
    std::vector<std::wstring> strings;
    size_t at = 0;
    while (at < value.size()) {
        const size_t end = value.find(L'\0', at);
        if (end == std::wstring::npos) {
            strings.push_back(value.substr(at)); // a last string the writer did not end
            break;
        }
        strings.push_back(value.substr(at, end - at));
        at = end + 1;
    }
    std::vector<PendingRename> renames;
    // Only an empty source ends the list; stepping by two keeps an empty target from being taken
    // for the end. A source without a following string gets an empty target.
    for (size_t i = 0; i < strings.size() && !strings[i].empty(); i += 2)
        renames.push_back(PendingRename{strings[i], i + 1 < strings.size() ? strings[i + 1] : std::wstring()});
    return renames;
}

// The reverse of ParsePendingRenames. The nulls are pushed one by one because appending a string
// does not add its terminator. An empty list gives a single null, which parses back to no pairs.
std::wstring PendingRenamesValue(const std::vector<PendingRename>& renames)
{
    std::wstring value;
    for (const PendingRename& rename : renames) {
        value += rename.source;
        value.push_back(L'\0');
        value += rename.target;
        value.push_back(L'\0');
    }
    value.push_back(L'\0');
    return value;
}

bool PendingRenameTouches(const PendingRename& rename, const std::vector<std::wstring>& folders)
{
    // A leading "!" marks a target that may replace an existing file and is not part of the path.
    // It comes off before the comparison, as the system prefix is recognised only at the very
    // start; the copy leaves the entry itself unchanged.
    std::wstring target = rename.target;
    if (!target.empty() && target[0] == L'!')
        target.erase(0, 1);
    for (const std::wstring& folder : folders) {
        // A drive or nothing is no folder of a product's: it would take every entry.
        if (WidePathComponents(folder).size() < 2)
            continue;
        if (WideIsInOrSame(rename.source, folder) || (!target.empty() && WideIsInOrSame(target, folder)))
            return true;
    }
    return false;
}

// A product alone in the root mostly owns all of it; beside certain others it owns just its
// subfolder. The client in "C:\VRX" owns "C:\VRX", but with the full product registered only
// "C:\VRX\Client". Which neighbours count differs by product, and kProductCalderin has its
// subfolder in either case.
std::string ProductOwnFolder(int productType, const std::string& installRoot, const RegisteredBeside& beside)
{
    if (installRoot.empty())
        return std::string();
    switch (productType) {
    case kProductClient:
        return beside.full || beside.sac || beside.openApi || beside.ads ? installRoot + "\\Client" : installRoot;
    case kProductAds: return beside.client ? ServersFolder(installRoot) : installRoot;
    case kProductOpenApi:
        return beside.full || beside.client || beside.sac ? ServersFolder(installRoot) + "\\OpenAPI" : installRoot;
    case kProductSac:
        return beside.full || beside.client || beside.openApi ? ServersFolder(installRoot) + "\\StorageAccessComponent"
                                                              : installRoot;
    case kProductCalderin: return installRoot + "\\CalderinCore";
    default: return installRoot;
    }
}

// False when taking the folder would touch another product's. With the full product at "C:\VRX"
// and our own folder "C:\VRX\Client", "C:\VRX\Client\bin" may go but "C:\VRX\Data" may not. The
// first product in the way is written to owner, which may be null and is left untouched when the
// answer is true.
bool RemovalMayTake(const std::string& folder, const std::string& ownFolder, const std::vector<OwnedFolder>& others,
                    std::string* owner)
{
    for (const OwnedFolder& other : others) {
        if (other.folder.empty())
            continue;
        // This has no exception: even our own folder is refused while another product's folder
        // lies in it.
        const bool holdsTheirs = IsSamePath(folder, other.folder) || IsPathInside(other.folder, folder);
        const bool insideTheirs = IsPathInside(folder, other.folder);
        // Our folder must lie strictly below theirs. If both products own the same root, the
        // exception does not apply and everything under that root is refused.
        const bool oursWithinTheirs = (IsSamePath(folder, ownFolder) || IsPathInside(folder, ownFolder)) &&
                                      IsPathInside(ownFolder, other.folder);
        if (holdsTheirs || (insideTheirs && !oursWithinTheirs)) {
            if (owner)
                *owner = other.product;
            return false;
        }
    }
    return true;
}

// The names lead down from the root element, which is itself not named or checked; at each level
// the first child of that name is taken. A missing file, broken XML, a missing element and an
// element without text all give an empty string, so the caller cannot tell them apart.
std::string ReadXmlElementText(const std::string& file, const std::vector<std::string>& elements)
{
    if (file.empty())
        return std::string();
    tinyxml2::XMLDocument document;
    if (document.LoadFile(file.c_str()) != tinyxml2::XML_SUCCESS)
        return std::string();
    const tinyxml2::XMLElement* element = document.RootElement();
    for (const std::string& name : elements) {
        if (!element)
            break;
        element = element->FirstChildElement(name.c_str());
    }
    if (!element)
        return std::string();
    // GetText gives null for an element without text, and its pointer belongs to the document,
    // which ends with this function; hence the copy.
    const char* text = element->GetText();
    return text ? std::string(text) : std::string();
}

} // namespace SetUp
