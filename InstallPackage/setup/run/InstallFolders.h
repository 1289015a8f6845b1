#pragma once
// Where an installed platform keeps its database data, which file tells its install type, where
// the agent's details lie, what the uninstall may remove and which folders it must never remove.
// Free of any system call: the engine gathers registry values and well-known folders, these
// functions decide; the readers below only read (tinyxml2) and never write a file back.
//
// Paths are Windows paths in narrow text: R is the install root, V is R + "\VRX Servers".
#include <string>
#include <vector>

namespace SetUp {

// V for the install root R.
std::string ServersFolder(const std::string& installRoot);

// --- the database data folder ---------------------------------------------------------------------

struct DataPathFacts {
    int productType = 0;
    bool sysServiceExists = false;
    bool fullGuidPackage = false; // the package is the standard full package
    std::string installedVersion; // of the registered product
    // The data path the registered product recorded (its uninstall entry); "" when none is registered.
    std::string recordedDataPath;
};

// How the data folder is found: a path known without reading anything, or the element
// "DatabaseData" of a settings file; when neither gives a path the registry value is used.
struct DataPathSource {
    std::string path;         // the data folder itself, when known directly
    std::string settingsFile; // else the Storage.xml to read, "" for none
};
DataPathSource ChooseDataPathSource(const std::string& installRoot, const DataPathFacts& facts);

// --- the install type ---------------------------------------------------------------------------

struct InstallTypeFacts {
    int productType = 0;
    bool fullGuidPackage = false;
    std::string installedVersion;
    std::string productPublicDir; // the storage-access product's public data folder
};

// Which file and element hold the install type. oldVersionFile is set instead for platforms older
// than "1.01.000", whose Setup.xml tells it the other way round.
struct InstallTypeSource {
    std::string file;    // "" for none: normal
    std::string element; // below the root
    std::string oldVersionFile;
};
InstallTypeSource ChooseInstallTypeSource(const std::string& installRoot, const InstallTypeFacts& facts);

// "0", "1", "2" give that type; any other text (also " 2") gives normal.
int InstallTypeFromText(const std::string& text);
// The old versions' IsSysPath: "1" (licence on the system path) is normal, "0" the shared-storage
// hot spare; anything else normal.
int InstallTypeFromOldVersionText(const std::string& text);

// --- the agent's details ----------------------------------------------------------------------------

std::string AgentDetailFile(const std::string& installRoot, bool fullGuidPackage, const std::string& installedVersion);

// --- removal at uninstall --------------------------------------------------------------------------

// Whether this product owns a database whose data the uninstall removes.
bool OwnsDatabaseData(int productType, bool fullInstalled, bool sharedStorageHotSpare);

// The shared-storage folder the uninstall of a shared-storage hot spare removes, "" for none.
std::string SharedStorageFolderToDelete(int productType, const std::string& clusterSharePath, bool fullInstalled);

// The folder that holds path: up to its last separator, trailing separators ignored ("" for none).
std::string ParentFolder(const std::string& path);

// A folder a removal that keeps the database's data moves out of the install root before the root
// goes (path), and where it waits meanwhile (parked).
struct ParkedFolder {
    std::string path;
    std::string parked;
};
// The folders to keep (the data path, the point-in-time archive) that lie inside the install root,
// each parked beside the root under its own last name: in the root's parent folder, which for a root
// right under a drive root ("D:\Brand") is that drive's root folder ("D:\PGData"). One that lies
// inside another goes with it; empty paths, paths outside the root and a root without a parent give
// nothing. The move back takes each to its path again, whatever its name.
std::vector<ParkedFolder> FoldersToPark(const std::string& installRoot, const std::vector<std::string>& kept);

// Whether path lies strictly below folder, compared by whole components: case-insensitive, '/'
// and '\' alike, repeated and trailing separators ignored. "C:\Data2" is not below "C:\Data";
// a folder is not below itself.
bool IsPathInside(const std::string& path, const std::string& folder);
// The same folder by the same comparison.
bool IsSamePath(const std::string& a, const std::string& b);

// Whether a folder must never be deleted: an empty or relative path, one with "." or ".."
// components, a drive or share root, or one of the system folders given (the Windows folder,
// Program Files, the profiles, ...) or a folder that holds one of them.
bool IsProtectedFolder(const std::string& path, const std::vector<std::string>& systemFolders);

// --- folders of the products that share an install root ------------------------------------------------
// The open-API and storage-access products installed beside the platform (or the desktop client) live
// inside its root, each in a folder of its own; installed alone, a product's folder is its root.

// Which products of ours are registered beside the one whose folder is asked for.
struct RegisteredBeside {
    bool full = false;
    bool openApi = false;
    bool sac = false;
    bool client = false;
    bool ads = false;
};
// The folder that is a product's own below its install root: what its removal takes as a whole.
std::string ProductOwnFolder(int productType, const std::string& installRoot, const RegisteredBeside& beside);

// A folder that another registered product of ours owns, and that product's name for the log.
struct OwnedFolder {
    std::string folder;
    std::string product;
};
// Whether a removal whose product owns ownFolder may take folder: never a folder that is or holds a folder
// another product owns, and never one inside another product's folder unless it lies in ownFolder and
// ownFolder lies inside that product's (the storage-access product's folder inside the platform's root is
// the storage-access product's). owner, when given, is set to the product that keeps the folder. Whether
// the folder holds the system is IsProtectedFolder's question, asked besides.
bool RemovalMayTake(const std::string& folder, const std::string& ownFolder, const std::vector<OwnedFolder>& others,
                    std::string* owner = nullptr);

// The folders of each profile given that no removal may take, at the places Windows gives them: the
// profile itself, its Desktop, Documents, Downloads, Pictures, Music and Videos, and its AppData's
// Roaming and Local (AppData itself holds them). A known folder moved elsewhere is added by its own path besides.
std::vector<std::string> ProfileFolders(const std::vector<std::string>& profiles);

#ifdef _WIN32
// This computer's system and user folders for IsProtectedFolder, whatever account runs: the Windows
// and system folders, Program Files, the profiles' root, every profile below it or registered with
// Windows and the known folders of each (ProfileFolders, and where a loaded profile moved one, that
// folder), the running account's own folders and the temporary folder.
std::vector<std::string> ProtectedSystemFolders();

// While one lives, ProtectedSystemFolders answers on its thread the folders gathered when it was made: for
// work that asks several times in a row (a removal's clean-up), where the folders cannot change between.
class ProtectedFoldersHeld {
public:
    ProtectedFoldersHeld();
    ~ProtectedFoldersHeld();
    ProtectedFoldersHeld(const ProtectedFoldersHeld&) = delete;
    ProtectedFoldersHeld& operator=(const ProtectedFoldersHeld&) = delete;

private:
    std::vector<std::string> m_folders;
    const std::vector<std::string>* m_outer;
};
#endif

// --- renames Windows makes at its next start -------------------------------------------------------

// One entry of the session manager's pending renames: a source and a target in the "\??\C:\..." form;
// an empty target deletes the source, a target starting with "!" replaces an existing file.
struct PendingRename {
    std::wstring source;
    std::wstring target;
};
// The entries of the value as the registry holds it (every string NUL-ended, the whole list ended by
// one more NUL). An empty target is an empty string inside the value, not its end: the value is cut
// by its length, and the list ends at the first empty source.
std::vector<PendingRename> ParsePendingRenames(const std::wstring& value);
// The value that holds exactly these entries, in their order.
std::wstring PendingRenamesValue(const std::vector<PendingRename>& renames);
// Whether the entry's source or target is one of the folders or lies in one of them.
bool PendingRenameTouches(const PendingRename& rename, const std::vector<std::wstring>& folders);

// --- readers of installed configuration files ------------------------------------------------------
// They only read: a missing or damaged file gives "" and stays exactly as it was.

// The text of root / elements[0] / elements[1] / ...; "" when anything is missing.
std::string ReadXmlElementText(const std::string& file, const std::vector<std::string>& elements);

} // namespace SetUp
