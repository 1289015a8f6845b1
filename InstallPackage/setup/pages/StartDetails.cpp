// The start page's details view without its window (portable; tested natively).
#include "StartDetails.h"

#include <cwctype>
#include <string>

#include "base/FileUtils.h"
#include "config/Codes.h"
#include "res/pages/StartIds.h"

namespace Pages {

namespace {

// The radios of the install types beside one another, at the height y (labels 2 px lower).
std::vector<ControlRect> InstallTypeRow(int headingY, int radioY, int labelY, bool withShared)
{
    // The columns are fixed and the caller chooses the heights, because the modes put this row at
    // different places. A label starts 28 px right of its radio's left edge for the first two
    // types, which leaves 4 px after the 24 px radio.
    std::vector<ControlRect> rects = {
        {IDC_START_TYPE_HEADING, 52, headingY, 619, 19}, {IDC_START_NORMAL, 52, radioY, 24, 24},
        {IDC_START_NORMAL_LABEL, 80, labelY, 179, 19},   {IDC_START_MIRROR, 271, radioY, 24, 24},
        {IDC_START_MIRROR_LABEL, 299, labelY, 179, 19},
    };
    // The third column is left out for modes that do not show the shared-storage radio, so the row
    // places no control that the mode does not list.
    if (withShared) {
        rects.push_back({IDC_START_SHARED, 483, radioY, 24, 24});
        rects.push_back({IDC_START_SHARED_LABEL, 514, labelY, 179, 19});
    }
    return rects;
}

// Compares character by character after lowering both sides, so the result follows the C locale's
// case rules. Strings of different length are never equal here, and two empty strings are.
bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    return true;
}

} // namespace

// Describes the view as data and touches no control. Each mode lists what it shows, and gives
// rectangles only for controls that must leave the places the page gave them at start; an empty
// rects list means those places hold. The product type matters only for the open-API package, and
// upgradeEntry only in the full mode.
DetailsLayout DetailsLayoutOf(int startMode, int productType, bool upgradeEntry)
{
    const bool openApi = productType == SetUp::kProductOpenApi;
    DetailsLayout layout;
    layout.exists = true;
    // The default panel covers the whole view. Modes with fewer controls replace it with a lower,
    // shorter one, for example top 120 and height 294, which still ends at 414.
    layout.background = {IDC_START_DETAILS_BG, 0, 0, 720, 414};
    switch (startMode) {
    case SetUp::kStartModeFull:
        layout.shown = {IDC_START_PARTS_HEADING,  IDC_START_TYPE_HEADING,  IDC_START_SERVER,
                        IDC_START_SERVER_LABEL,   IDC_START_STREAM,        IDC_START_STREAM_LABEL,
                        IDC_START_DATABASE,       IDC_START_DATABASE_LABEL, IDC_START_MIRROR,
                        IDC_START_MIRROR_LABEL,   IDC_START_NORMAL,        IDC_START_NORMAL_LABEL,
                        IDC_START_SHARED,         IDC_START_SHARED_LABEL,  IDC_START_DATA_HEADING,
                        IDC_START_PROGRAM_HEADING, IDC_START_LANGUAGE_HEADING, IDC_START_LANGUAGE,
                        IDC_START_DATA_BROWSE,    IDC_START_PROGRAM_BROWSE, IDC_START_DATA_EDIT,
                        IDC_START_PROGRAM_EDIT};
        // On an upgrade entry the client box and its label are not listed, so opening the view
        // does not bring up what the page hid while it was built.
        if (!upgradeEntry) {
            layout.shown.push_back(IDC_START_CLIENT);
            layout.shown.push_back(IDC_START_CLIENT_LABEL);
        }
        layout.closeButtonHiddenWhileOpen = true;
        layout.upgradeNoticeWhileClosed = upgradeEntry;
        break;
    case SetUp::kStartModeOpenApi:
        layout.background = {IDC_START_DETAILS_BG, 0, 120, 720, 294};
        layout.shown = {IDC_START_TYPE_HEADING, IDC_START_MIRROR,         IDC_START_MIRROR_LABEL,
                        IDC_START_NORMAL,       IDC_START_NORMAL_LABEL,   IDC_START_SHARED,
                        IDC_START_SHARED_LABEL, IDC_START_DATA_HEADING,   IDC_START_PROGRAM_HEADING,
                        IDC_START_DATA_BROWSE,  IDC_START_PROGRAM_BROWSE, IDC_START_DATA_EDIT,
                        IDC_START_PROGRAM_EDIT};
        // This mode shows no language row, so the program folder moves up into that space: the
        // heading goes from 338 to 288 and the field from 360 to 310, both by 50 px.
        if (openApi)
            layout.rects = {{IDC_START_PROGRAM_HEADING, 52, 288, 600, 19},
                            {IDC_START_PROGRAM_BROWSE, 588, 310, 80, 32},
                            {IDC_START_PROGRAM_EDIT, 52, 310, 535, 32}};
        break;
    case SetUp::kStartModeProgramFolder:
        layout.background = {IDC_START_DETAILS_BG, 0, 210, 720, 204};
        layout.shown = {IDC_START_TYPE_HEADING,  IDC_START_MIRROR,          IDC_START_MIRROR_LABEL,
                        IDC_START_NORMAL,        IDC_START_NORMAL_LABEL,    IDC_START_PROGRAM_HEADING,
                        IDC_START_PROGRAM_BROWSE, IDC_START_PROGRAM_EDIT};
        // The panel starts at 210 here, so the row is moved down from its usual place to lie on
        // it: heading at 220, radios at 260, labels at 262.
        layout.rects = InstallTypeRow(220, 260, 262, false);
        break;
    case SetUp::kStartModeOpenApiBeside:
        layout.background = {IDC_START_DETAILS_BG, 0, 210, 720, 204};
        layout.shown = {IDC_START_TYPE_HEADING, IDC_START_MIRROR,      IDC_START_MIRROR_LABEL,
                        IDC_START_NORMAL,       IDC_START_NORMAL_LABEL, IDC_START_DATA_HEADING,
                        IDC_START_DATA_BROWSE,  IDC_START_DATA_EDIT};
        layout.rects = InstallTypeRow(220, 260, 262, false);
        // As wide as the heading is in the other modes: its free space would not show in less.
        layout.rects.push_back({IDC_START_DATA_HEADING, 52, 303, 600, 19});
        // The field ends at 52 + 535 = 587 and the button starts at 588, so the two read as one
        // control. Keep that sum when changing either rectangle.
        layout.rects.push_back({IDC_START_DATA_BROWSE, 588, 330, 80, 30});
        layout.rects.push_back({IDC_START_DATA_EDIT, 52, 330, 535, 32});
        break;
    case SetUp::kStartModeOpenApiBesideSys:
        layout.background = {IDC_START_DETAILS_BG, 0, 290, 720, 121};
        layout.shown = {IDC_START_TYPE_HEADING, IDC_START_MIRROR,       IDC_START_MIRROR_LABEL,
                        IDC_START_NORMAL,       IDC_START_NORMAL_LABEL, IDC_START_SHARED,
                        IDC_START_SHARED_LABEL};
        layout.rects = InstallTypeRow(300, 340, 342, true);
        layout.installTypeFromFullProduct = true;
        break;
    case SetUp::kStartModeStorage:
        layout.background = {IDC_START_DETAILS_BG, 0, 210, 720, 204};
        layout.shown = {IDC_START_TYPE_HEADING,   IDC_START_MIRROR,       IDC_START_MIRROR_LABEL,
                        IDC_START_NORMAL,         IDC_START_NORMAL_LABEL, IDC_START_SHARED,
                        IDC_START_SHARED_LABEL,   IDC_START_PROGRAM_HEADING, IDC_START_PROGRAM_BROWSE,
                        IDC_START_PROGRAM_EDIT};
        // The database folder is kept out of the shown list because it depends on the chosen
        // install type as well as on the view being open.
        layout.sharedStorageOnly = {IDC_START_DATA_HEADING, IDC_START_DATA_BROWSE, IDC_START_DATA_EDIT};
        layout.rects = InstallTypeRow(226, 244, 248, true);
        // Both folder groups have places of their own, the database group 68 px below the program
        // group (276 to 344, 298 to 366). Its last field ends at 366 + 32 = 398, inside the panel
        // that ends at 414.
        layout.rects.insert(layout.rects.end(), {{IDC_START_PROGRAM_HEADING, 52, 276, 600, 19},
                                                 {IDC_START_PROGRAM_BROWSE, 588, 298, 80, 32},
                                                 {IDC_START_PROGRAM_EDIT, 52, 298, 535, 32},
                                                 {IDC_START_DATA_HEADING, 52, 344, 600, 19},
                                                 {IDC_START_DATA_BROWSE, 588, 366, 80, 32},
                                                 {IDC_START_DATA_EDIT, 52, 366, 535, 32}});
        layout.storageRules = true;
        break;
    case SetUp::kStartModeClient:
        layout.background = {IDC_START_DETAILS_BG, 0, 293, 720, 121};
        layout.shown = {IDC_START_PROGRAM_HEADING, IDC_START_PROGRAM_BROWSE, IDC_START_PROGRAM_EDIT};
        break;
    case SetUp::kStartModeAltFull:
        // No rectangles are needed: the controls listed here keep the page's places, which start
        // at 200 and so already lie on a panel that starts at 180.
        layout.background = {IDC_START_DETAILS_BG, 0, 180, 720, 234};
        layout.shown = {IDC_START_DATA_HEADING,  IDC_START_PROGRAM_HEADING, IDC_START_DATA_BROWSE,
                        IDC_START_PROGRAM_BROWSE, IDC_START_DATA_EDIT,      IDC_START_PROGRAM_EDIT,
                        IDC_START_LANGUAGE_HEADING, IDC_START_LANGUAGE};
        break;
    case SetUp::kStartModeVarnet:
        layout.shown = {IDC_START_TYPE_HEADING, IDC_START_NORMAL,         IDC_START_NORMAL_LABEL,
                        IDC_START_DATA_HEADING, IDC_START_PROGRAM_HEADING, IDC_START_DATA_BROWSE,
                        IDC_START_PROGRAM_BROWSE, IDC_START_DATA_EDIT,    IDC_START_PROGRAM_EDIT};
        // These are listed as hidden in both states, so neither opening nor closing the view can
        // bring them up. An id in this list must not be in the shown list too.
        layout.alwaysHidden = {IDC_START_PARTS_HEADING, IDC_START_SERVER,       IDC_START_SERVER_LABEL,
                               IDC_START_CLIENT,        IDC_START_CLIENT_LABEL, IDC_START_STREAM,
                               IDC_START_STREAM_LABEL,  IDC_START_DATABASE,     IDC_START_DATABASE_LABEL,
                               IDC_START_MIRROR,        IDC_START_MIRROR_LABEL, IDC_START_SHARED,
                               IDC_START_SHARED_LABEL};
        layout.rects = {{IDC_START_TYPE_HEADING, 52, 73, 616, 19},   {IDC_START_NORMAL, 52, 96, 24, 24},
                        {IDC_START_NORMAL_LABEL, 83, 100, 179, 16},  {IDC_START_DATA_HEADING, 52, 150, 600, 19},
                        {IDC_START_DATA_EDIT, 52, 177, 535, 32},     {IDC_START_DATA_BROWSE, 588, 177, 80, 32},
                        {IDC_START_PROGRAM_HEADING, 52, 233, 600, 19}, {IDC_START_PROGRAM_EDIT, 52, 260, 535, 32},
                        {IDC_START_PROGRAM_BROWSE, 588, 260, 80, 32}};
        layout.closeButtonHiddenWhileOpen = true;
        layout.serverPartOnlyNormalFixed = true;
        break;
    // Returns a fresh layout, because the one being filled already says that the view exists.
    default: return DetailsLayout{};
    }
    // The open-API package offers no shared-storage radio beside the default placement.
    if (openApi && (startMode == SetUp::kStartModeOpenApi || startMode == SetUp::kStartModeProgramFolder ||
                    startMode == SetUp::kStartModeOpenApiBeside)) {
        // Moves both ids from the shown list to the hidden one. Of the three modes only the
        // open-API one lists them as shown; for the other two the loop finds nothing to erase and
        // just adds the ids to the hidden list.
        for (int id : {IDC_START_SHARED, IDC_START_SHARED_LABEL}) {
            // The loop steps on through the iterator that erase returns, since the old one is
            // invalid after the removal.
            std::vector<int>& shown = layout.shown;
            for (auto it = shown.begin(); it != shown.end();)
                it = *it == id ? shown.erase(it) : it + 1;
            layout.alwaysHidden.push_back(id);
        }
    }
    return layout;
}

// Works on the choices alone, and the caller must have stored the box's new check in them first. A
// field that a branch does not set keeps its value, so the result depends on the earlier clicks as
// well as on this one.
void ApplyPartBoxClick(PartBox box, DetailsChoices& c)
{
    switch (box) {
    case PartBox::kServer:
        // Either way the server box is clicked, the install type goes back to normal; a mirror
        // choice made before does not survive the click.
        c.normal.checked = true;
        c.mirror.checked = false;
        if (c.server.checked) {
            c.stream.enabled = false;
            c.database.enabled = false;
            c.mirror.enabled = true;
            c.shared.enabled = true;
            c.dataBrowseEnabled = true;
            c.languageEnabled = true;
        } else {
            c.stream.enabled = true;
            // The database part stays unavailable while the client is checked. Clearing the server
            // with the client checked therefore frees the streaming box but not the database box.
            c.database.enabled = !c.client.checked;
            c.dataBrowseEnabled = false;
            c.mirror = ChoiceState{false, false};
            c.shared = ChoiceState{false, false};
            c.languageEnabled = false;
        }
        break;
    case PartBox::kStream:
        // The streaming part needs no database folder, collation or hot-spare type, so their
        // controls are disabled. The checks themselves are left as they are.
        if (c.stream.checked) {
            c.server.enabled = false;
            c.database.enabled = false;
            c.mirror.enabled = false;
            c.shared.enabled = false;
            c.dataBrowseEnabled = false;
            c.languageEnabled = false;
        } else {
            // Only the part boxes come back here. The folder button, the language list and the
            // install types are enabled again when the server or database box is checked.
            c.server.enabled = true;
            c.database.enabled = !c.client.checked;
        }
        break;
    case PartBox::kDatabase:
        if (c.database.checked) {
            c.mirror.enabled = true;
            c.shared.enabled = false;
            c.server.enabled = false;
            c.stream.enabled = false;
            // The client is cleared as well as disabled, because a disabled box that stayed
            // checked would still count as a chosen part.
            c.client = ChoiceState{false, false};
            c.dataBrowseEnabled = true;
            c.languageEnabled = true;
        } else {
            c.server.enabled = true;
            c.client.enabled = true;
            c.stream.enabled = true;
            c.dataBrowseEnabled = false;
            c.languageEnabled = false;
        }
        break;
    case PartBox::kClient:
        if (c.client.checked) {
            c.database.enabled = false;
            // Mirror and shared storage belong to the server part. With the server checked, a
            // click on the client leaves them alone; without it they are disabled.
            if (!c.server.checked) {
                c.mirror.enabled = false;
                c.shared.enabled = false;
            }
        } else if (!c.server.checked && !c.stream.checked) {
            // The database box comes back only when none of the three parts it excludes is checked
            // any more.
            c.database.enabled = true;
        }
        break;
    }
}

void ApplyRadioClick(InstallTypeRadio radio, DetailsChoices& c)
{
    // One comparison per radio leaves exactly one of them checked, whatever was checked before.
    // The enabled states are not touched, so a lock set by LockInstallType holds.
    c.normal.checked = radio == InstallTypeRadio::kNormal;
    c.mirror.checked = radio == InstallTypeRadio::kMirror;
    c.shared.checked = radio == InstallTypeRadio::kShared;
}

// The matching radio is checked but its enabled state stays as it was, while the other two can no
// longer be chosen. With the mirror value, for example, mirror is checked, and normal and shared
// become unchecked and disabled.
void LockInstallType(int registeredInstallMode, DetailsChoices& c)
{
    if (registeredInstallMode == SetUp::kInstallTypeSharedStorageHotSpare) {
        c.shared.checked = true;
        c.normal = ChoiceState{false, false};
        c.mirror = ChoiceState{false, false};
    } else if (registeredInstallMode == SetUp::kInstallTypeMirrorHotSpare) {
        c.mirror.checked = true;
        c.normal = ChoiceState{false, false};
        c.shared = ChoiceState{false, false};
    }
}

CString DataFolderSuffix(bool sharedStorage, int productType)
{
    // Without shared storage the product type plays no part: the suffix is the same for every
    // package.
    if (!sharedStorage)
        return L"\\VRX Servers\\PGData";
    return productType == SetUp::kProductSac ? L"\\VRX Servers\\StorageAccessComponent" : L"\\VRX Servers";
}

// With the brand "Brand", "D:\Apps\Brand\" first loses its backslash; the last five characters
// then start at index 8, a backslash stands at index 7, and the cut there leaves "D:\Apps". A
// drive root "D:\" becomes "D:", which lets the callers add their own backslash.
CString WithoutTrailingBrand(const CString& chosen, const CString& brand)
{
    CString folder = chosen;
    if (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    // Only a whole last folder counts: "D:\MyBrand" is a folder of its own, not "D:\My" and the brand.
    if (!brand.empty() && folder.size() > brand.size()) {
        // The folder is longer than the brand here, so start is at least 1 and start - 1 cannot
        // wrap round.
        const size_t start = folder.size() - brand.size();
        if (folder[start - 1] == L'\\' && EqualIgnoringCase(folder.substr(start), brand))
            folder.erase(start - 1);
    }
    return folder;
}

// Choosing "D:\", "D:\Brand" or "D:\Brand\" gives the same folder, "D:\Brand" plus the suffix,
// when the brand is "Brand". A full path with the suffix is not undone: only a last folder equal
// to the brand is taken off.
CString DataFolderCandidate(const CString& chosen, const CString& brand, bool sharedStorage, int productType)
{
    return WithoutTrailingBrand(chosen, brand) + L"\\" + brand + DataFolderSuffix(sharedStorage, productType);
}

CString ProgramFolderCandidate(const CString& chosen, const CString& brand)
{
    // Applying this to its own result changes nothing, so a user may pick the proposed folder
    // again without a second brand folder being added.
    return WithoutTrailingBrand(chosen, brand) + L"\\" + brand;
}

bool IsAcceptedFolder(const CString& folder)
{
    std::string narrow;
    narrow.reserve(folder.size());
    for (wchar_t c : folder) {
        // The cast makes the test hold where wchar_t is signed too: a negative value becomes a
        // large one and is refused.
        if (static_cast<unsigned>(c) >= 0x80)
            return false;
        // Each character is below 0x80 at this point, so the narrowing loses nothing.
        narrow.push_back(static_cast<char>(c));
    }
    return Base::IsValidInstallPath(narrow);
}

CString FreeSpaceHeading(const CString& heading, const CString& freeSpaceText, int freeMB)
{
    // The division drops the remainder, so the heading never promises more than there is: 10239 MB
    // shows as 9GB and 1023 MB as 0GB. A negative value shows as 0GB as well.
    const int gb = freeMB > 0 ? freeMB / 1024 : 0;
    return heading + L" " + freeSpaceText + L" " + std::to_wstring(gb) + L"GB";
}

} // namespace Pages
