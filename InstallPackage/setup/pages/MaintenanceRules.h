#pragma once
// The maintenance page without its window: which actions it offers by product type and installed
// parts, how it numbers and places them, what a Modify's boxes ask for, which checks each action runs
// before it starts, and the database folder a chosen folder gives. The page applies these to its
// controls; portable, tested natively.
#include <vector>

#include "pages/RemoveRules.h"
#include "pages/StartDetails.h"
#include "winui/CString.h"

namespace Pages {

// Whether the page offers Modify: the full platform unless it is the alternate full package or the
// database service manager is installed, and the Varnet products; no other product has parts to
// change. For product types the page has no layout for, its controls keep their template's state.
enum class ModifyOffer { kOffered, kNotOffered, kNoLayout };
ModifyOffer ModifyOfferOf(int productType, bool altFullPackage, bool dbServiceManagerInstalled);

// One action's description line: shown or not, and its number ("1. ", "2. ", "3. ").
struct ActionLine {
    bool shown = false;
    int number = 0;
};

// What the page shows of its actions, and where.
struct MaintenanceLayout {
    // The actions' radios, labels and lines, in the order Modify, Repair, Remove.
    ActionLine modify, repair, remove;
    // The part boxes of Modify (server, client, stream) with their labels.
    bool serverBoxShown = false;
    bool clientBoxShown = false;
    bool streamBoxShown = false;
    // The database folder (line, edit, chooser) and the collation (label, list): an added server part's.
    bool dataFolderShown = false;
    // Every control of the actions, placed (the hidden ones too, where they would stand).
    std::vector<ControlRect> rects;
};

MaintenanceLayout MaintenanceLayoutOf(int productType, bool modifyOffered, bool serverInstalled);

// "<number>. <description>".
CString NumberedLine(int number, const CString& description);

// What the part boxes of Modify hold when Next is pressed.
struct PartBoxes {
    bool server = false;
    bool stream = false;
    bool client = false;
    bool databaseSet = false;
};

// What Modify's Next decides from the boxes, before any question or check of the machine.
struct ModifyDecision {
    // The product has no parts to change: Next does nothing more and the page stays.
    bool productHasParts = false;
    // The text key of the message that stops the modify (the page stays), or nullptr.
    const char* refusal = nullptr;
    // The selected parts in their order (server 0, stream 3, client 4, database set 7): these replace
    // the install state's parts, so that a second Next after a stop never counts them twice.
    std::vector<int> parts;
    // The installed server part goes (the open-API and storage-access products must go first, the
    // keep-data question is asked, the database folder is deleted at the end).
    bool removesServer = false;
    // The server part is added: its database folder and collation come from the page.
    bool addsServer = false;
};

ModifyDecision DecideModify(int productType, const PartBoxes& boxes, const std::vector<int>& installedParts);

// The actions of the page and the checks each runs before it starts: a Remove makes the uninstaller's
// checks (RemoveChecksOf); a Modify or a Repair only the program check of the same table (none for a
// Modify of the Varnet products).
enum class MaintenanceAction { kModify, kRepair, kRemove };
RemoveChecks PreCheckOf(MaintenanceAction action, int productType);

// The database folder the page starts with when the engine has none: on the system drive, below
// "Program Files (x86)", the brand's folder and "VRX Servers\PGData".
CString DefaultMaintenanceDataPath(wchar_t systemDrive, const CString& brand);
// The database folder a chosen folder gives: the folder without one trailing backslash and without an
// ending "\<brand>\VRX Servers\PGData" it already has, then "\<brand>\VRX Servers\PGData". Empty when
// the result breaks the path rule (IsAcceptedFolder): the page refuses the folder then.
CString MaintenanceDataPathOf(const CString& chosen, const CString& brand);

} // namespace Pages
