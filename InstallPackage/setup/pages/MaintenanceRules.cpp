// The maintenance page's rules without its window.
#include "MaintenanceRules.h"

#include <algorithm>
#include <cwctype>

#include "config/Codes.h"
#include "res/pages/MaintenanceIds.h"

namespace Pages {

namespace {

const wchar_t kDataSuffix[] = L"\\VRX Servers\\PGData";

// The actions' blocks: a radio with its label, the description line below them.
const int kActionsTop = 112;
const int kActionHeight = 46;
// With the database folder shown, Repair and Remove stand below the collation list.
const int kBelowDataFolder = 302;

void PlaceAction(std::vector<ControlRect>& rects, int radio, int label, int line, int y)
{
    rects.push_back({radio, 60, y, 24, 24});
    rects.push_back({label, 90, y + 3, 400, 20});
    rects.push_back({line, 90, y + 24, 500, 20});
}

bool EndsWithNoCase(const std::wstring& text, const std::wstring& end)
{
    // This check also guards the comparison: std::equal walks end.size() characters of text
    // backwards and would run past its start if text were shorter.
    if (end.size() > text.size())
        return false;
    return std::equal(end.rbegin(), end.rend(), text.rbegin(),
                      [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

// Makes part lists comparable as sets: order and repeats drop out, so {4, 0, 4} and {0, 4} become
// equal.
std::vector<int> Sorted(std::vector<int> parts)
{
    std::sort(parts.begin(), parts.end());
    parts.erase(std::unique(parts.begin(), parts.end()), parts.end());
    return parts;
}

bool Holds(const std::vector<int>& parts, int part)
{
    return std::find(parts.begin(), parts.end(), part) != parts.end();
}

} // namespace

// The two flags matter for the full product alone. A product type without a case of its own gets
// kNoLayout, which is not the same answer as kNotOffered.
ModifyOffer ModifyOfferOf(int productType, bool altFullPackage, bool dbServiceManagerInstalled)
{
    switch (productType) {
    case SetUp::kProductFull:
        return altFullPackage || dbServiceManagerInstalled ? ModifyOffer::kNotOffered : ModifyOffer::kOffered;
    case SetUp::kProductClient:
    case SetUp::kProductAds:
    case SetUp::kProductOpenApi:
    case SetUp::kProductSac:
    case SetUp::kProductCalderin: return ModifyOffer::kNotOffered;
    case SetUp::kProductVarnetPro:
    case SetUp::kProductVarnetLite:
    case SetUp::kProductWyfeVarnet: return ModifyOffer::kOffered;
    default: return ModifyOffer::kNoLayout;
    }
}

MaintenanceLayout MaintenanceLayoutOf(int productType, bool modifyOffered, bool serverInstalled)
{
    MaintenanceLayout layout;
    const bool varnet = SetUp::IsVarnetFamily(productType);
    if (modifyOffered) {
        // The Varnet products show no Modify controls; their numbering still counts Modify unless
        // their server part is installed.
        layout.modify = {!varnet, 1};
        layout.serverBoxShown = layout.clientBoxShown = layout.streamBoxShown = !varnet;
        layout.dataFolderShown = !serverInstalled;
        if (varnet && serverInstalled) {
            layout.repair = {true, 1};
            layout.remove = {true, 2};
        } else {
            layout.repair = {true, 2};
            layout.remove = {true, 3};
        }
    } else if (productType == SetUp::kProductSac) {
        layout.remove = {true, 1};
    } else {
        layout.repair = {true, 1};
        layout.remove = {true, 2};
    }

    std::vector<ControlRect>& rects = layout.rects;
    int y = kActionsTop;
    PlaceAction(rects, IDC_MAINT_MODIFY, IDC_MAINT_MODIFY_LABEL, IDC_MAINT_MODIFY_LINE, y);
    const int boxes = y + 48;
    rects.push_back({IDC_MAINT_SERVER, 90, boxes, 24, 24});
    rects.push_back({IDC_MAINT_SERVER_LABEL, 118, boxes + 3, 160, 20});
    rects.push_back({IDC_MAINT_CLIENT, 290, boxes, 24, 24});
    rects.push_back({IDC_MAINT_CLIENT_LABEL, 318, boxes + 3, 160, 20});
    rects.push_back({IDC_MAINT_STREAM, 490, boxes, 24, 24});
    rects.push_back({IDC_MAINT_STREAM_LABEL, 518, boxes + 3, 160, 20});
    rects.push_back({IDC_MAINT_DATA_LINE, 90, 184, 568, 18});
    rects.push_back({IDC_MAINT_DATA_EDIT, 90, 202, 488, 32});
    rects.push_back({IDC_MAINT_DATA_BROWSE, 578, 202, 80, 32});
    rects.push_back({IDC_MAINT_COLLATION_LABEL, 90, 242, 568, 20});
    rects.push_back({IDC_MAINT_COLLATION, 90, 262, 568, 34});
    // y is where the block after Modify starts. With the folder shown, Repair stands at 302 and
    // Remove at 348; with Modify but no folder, at 192 (160 + 32) and 238; with neither, at 112
    // and 158, in the place of the hidden Modify controls.
    if (layout.dataFolderShown)
        y = kBelowDataFolder;
    else if (layout.modify.shown)
        y = boxes + 32;
    // Repair takes up a block only when it is shown, so for kProductSac Remove moves up to 112.
    if (layout.repair.shown) {
        PlaceAction(rects, IDC_MAINT_REPAIR, IDC_MAINT_REPAIR_LABEL, IDC_MAINT_REPAIR_LINE, y);
        y += kActionHeight;
    }
    PlaceAction(rects, IDC_MAINT_REMOVE, IDC_MAINT_REMOVE_LABEL, IDC_MAINT_REMOVE_LINE, y);
    return layout;
}

CString NumberedLine(int number, const CString& description)
{
    return CString(std::to_wstring(number) + L". " + description);
}

// Every early return leaves the later fields at their defaults, so read productHasParts and
// refusal first. The refusal of an unchanged selection comes after the parts were filled in, so a
// non-empty parts list does not mean that the modify may go on.
ModifyDecision DecideModify(int productType, const PartBoxes& boxes, const std::vector<int>& installedParts)
{
    ModifyDecision decision;
    decision.productHasParts = productType == SetUp::kProductFull || SetUp::IsVarnetFamily(productType);
    if (!decision.productHasParts)
        return decision;
    if (boxes.server && boxes.stream) {
        decision.refusal = "ServerorStream";
        return decision;
    }
    // The database-set box alone selects nothing the page offers.
    if (!boxes.server && !boxes.stream && !boxes.client) {
        decision.refusal = "checkcomponenttip";
        return decision;
    }
    if (boxes.server)
        decision.parts.push_back(SetUp::kPartPlatformServers);
    if (boxes.stream)
        decision.parts.push_back(SetUp::kPartStreamMediaServer);
    if (boxes.client)
        decision.parts.push_back(SetUp::kPartClient);
    if (boxes.databaseSet)
        decision.parts.push_back(SetUp::kPartDatabaseOnly);
    // The same parts in another order are the same installation.
    if (Sorted(decision.parts) == Sorted(installedParts)) {
        decision.refusal = "TheSelectedComponentbJeqLdbt";
        return decision;
    }
    const bool serverInstalled = Holds(installedParts, SetUp::kPartPlatformServers);
    // At most one of the two flags can be true, since they need opposite states of the installed
    // server. For the full product with {0, 4} installed, checking only the client gives parts {4}
    // and sets removesServer.
    decision.removesServer = serverInstalled && !boxes.server && productType != SetUp::kProductVarnetPro &&
                             productType != SetUp::kProductVarnetLite;
    decision.addsServer = !serverInstalled && boxes.server;
    return decision;
}

RemoveChecks PreCheckOf(MaintenanceAction action, int productType)
{
    // Starts from the removal's table and switches off what a Modify or a Repair leaves out;
    // keepData has to be cleared explicitly because it defaults to true. A new field in
    // RemoveChecks applies to all three actions unless it is cleared here too.
    RemoveChecks check = RemoveChecksOf(productType);
    if (action == MaintenanceAction::kRemove)
        return check;
    check.packageRule = false;
    check.keepDataFirst = false;
    check.keepData = false;
    if (action == MaintenanceAction::kModify && SetUp::IsVarnetFamily(productType))
        check.programs = ProgramCheck::kNone;
    return check;
}

CString DefaultMaintenanceDataPath(wchar_t systemDrive, const CString& brand)
{
    return CString(std::wstring(1, systemDrive) + L":\\Program Files (x86)\\" + brand + kDataSuffix);
}

CString MaintenanceDataPathOf(const CString& chosen, const CString& brand)
{
    std::wstring folder = chosen;
    if (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    const std::wstring ending = L"\\" + brand + kDataSuffix;
    // Choosing an existing database folder therefore gives that folder back instead of a second
    // one nested inside it. The match ignores case, and the ending is written again in the brand's
    // own spelling.
    if (EndsWithNoCase(folder, ending))
        folder.resize(folder.size() - ending.size());
    const CString path(folder + ending);
    // The empty test catches an empty choice, a lone backslash and a choice that was nothing but
    // the ending; joining those would make a path without a drive.
    if (folder.empty() || !IsAcceptedFolder(path))
        return CString();
    return path;
}

} // namespace Pages
