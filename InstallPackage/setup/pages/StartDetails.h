#pragma once
// The start page's details view without its window: which controls each start mode shows and where,
// what a click on a part box or an install-type radio changes, the folders a chosen folder becomes,
// and the free-space headings. The page applies these to its controls; portable, tested natively.
#include <vector>

#include "winui/CString.h"

namespace Pages {

struct ControlRect {
    int id;
    int x, y, w, h;
};

// The details view of one start mode.
struct DetailsLayout {
    bool exists = false;                          // start mode 7 and unknown values have no view
    ControlRect background{0, 0, 0, 0, 0};        // the panel behind the view while it is open
    std::vector<int> shown;                       // shown while open, hidden while closed
    std::vector<int> sharedStorageOnly;           // shown while open and shared storage is chosen
    std::vector<int> alwaysHidden;                // hidden whether open or closed
    std::vector<ControlRect> rects;               // placed on every switch
    bool closeButtonHiddenWhileOpen = false;
    bool upgradeNoticeWhileClosed = false;        // the upgrade notice shown exactly while closed
    bool installTypeFromFullProduct = false;      // the radios locked from the installed platform's mode
    bool storageRules = false;                    // the storage-access and Calderin packages' rules
    bool serverPartOnlyNormalFixed = false;       // server part only, the normal install type fixed
};

DetailsLayout DetailsLayoutOf(int startMode, int productType, bool upgradeEntry);

// The state of a box or radio of the view.
struct ChoiceState {
    bool checked = false;
    bool enabled = true;
};

// What the part boxes, the install-type radios, the database browse button and the language combo
// show. A click on a box or radio first changes the clicked control's check, as the control does.
struct DetailsChoices {
    ChoiceState server, client, stream, database;
    ChoiceState normal, mirror, shared;
    bool dataBrowseEnabled = true;
    bool languageEnabled = true;
};

enum class PartBox { kServer, kClient, kStream, kDatabase };
enum class InstallTypeRadio { kNormal, kMirror, kShared };

// The interlocks after a click has left the box checked or cleared (the box's new state is already
// in the choices): the server and streaming parts exclude each other, the database part excludes the
// other three.
void ApplyPartBoxClick(PartBox box, DetailsChoices& choices);
// A click on a radio checks it and clears the other two.
void ApplyRadioClick(InstallTypeRadio radio, DetailsChoices& choices);
// The install type an installed product registered (1 shared storage, 2 mirror) checks its radio and
// clears and disables the other two; any other value changes nothing.
void LockInstallType(int registeredInstallMode, DetailsChoices& choices);

// What follows "<root>\<brand>" in the database folder: "\VRX Servers\StorageAccessComponent" (shared
// storage, storage-access package), "\VRX Servers" (shared storage, other packages) or
// "\VRX Servers\PGData".
CString DataFolderSuffix(bool sharedStorage, int productType);

// A folder the user chose, without one trailing backslash and without a last folder named as the
// brand (in any case), so that choosing the product's own folder does not double the brand.
CString WithoutTrailingBrand(const CString& chosen, const CString& brand);
// The database folder a chosen folder gives: the folder without the brand, "\", the brand, the suffix.
CString DataFolderCandidate(const CString& chosen, const CString& brand, bool sharedStorage, int productType);
// The program folder a chosen folder gives: the folder without the brand, "\", the brand.
CString ProgramFolderCandidate(const CString& chosen, const CString& brand);

// Whether a folder passes the path rule: ASCII only (paths travel in the ANSI code page to cmd and the
// batch files) and the install path's pattern.
bool IsAcceptedFolder(const CString& folder);

// A folder heading with the free space of its drive: the heading, a blank, the "free space" text, a
// blank (the number stands apart from the words), the whole GB (free MB / 1024, 0 for a drive that
// could not be measured) and "GB".
CString FreeSpaceHeading(const CString& heading, const CString& freeSpaceText, int freeMB);

} // namespace Pages
