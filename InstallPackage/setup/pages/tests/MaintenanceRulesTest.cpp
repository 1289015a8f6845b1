// The maintenance page without its window: what it offers and how it numbers and places the actions by
// product type and installed parts, what Modify's boxes decide, the checks before each action, and the
// database folder a chosen folder gives.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "config/Codes.h"
#include "pages/MaintenanceRules.h"
#include "res/pages/MaintenanceIds.h"

using namespace Pages;

namespace {

// Finds a control's rectangle by its id. The pointer goes into layout.rects, so it lives no longer
// than the layout. The callers dereference it at once, so the layout must hold a rectangle for
// each control they ask for.
const ControlRect* RectOf(const MaintenanceLayout& layout, int id)
{
    for (const ControlRect& rect : layout.rects)
        if (rect.id == id)
            return &rect;
    return nullptr;
}

// Two rectangles overlap when their spans cross on both axes. The comparisons are strict, so
// touching edges do not count: x 0 with width 10 and x 10 stand apart, since 10 < 10 is false.
bool Overlap(const ControlRect& a, const ControlRect& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The controls a layout shows.
std::vector<ControlRect> Shown(const MaintenanceLayout& layout)
{
    struct Group {
        bool shown;
        std::vector<int> ids;
    };
    // A control missing from this table would escape the position and overlap checks, so a new one
    // must be entered beside its flag.
    const Group groups[] = {
        {layout.modify.shown, {IDC_MAINT_MODIFY, IDC_MAINT_MODIFY_LABEL, IDC_MAINT_MODIFY_LINE}},
        {layout.repair.shown, {IDC_MAINT_REPAIR, IDC_MAINT_REPAIR_LABEL, IDC_MAINT_REPAIR_LINE}},
        {layout.remove.shown, {IDC_MAINT_REMOVE, IDC_MAINT_REMOVE_LABEL, IDC_MAINT_REMOVE_LINE}},
        {layout.serverBoxShown, {IDC_MAINT_SERVER, IDC_MAINT_SERVER_LABEL}},
        {layout.clientBoxShown, {IDC_MAINT_CLIENT, IDC_MAINT_CLIENT_LABEL}},
        {layout.streamBoxShown, {IDC_MAINT_STREAM, IDC_MAINT_STREAM_LABEL}},
        {layout.dataFolderShown,
         {IDC_MAINT_DATA_LINE, IDC_MAINT_DATA_EDIT, IDC_MAINT_DATA_BROWSE, IDC_MAINT_COLLATION_LABEL,
          IDC_MAINT_COLLATION}},
    };
    std::vector<ControlRect> shown;
    for (const Group& group : groups)
        if (group.shown)
            for (int id : group.ids)
                shown.push_back(*RectOf(layout, id));
    return shown;
}

} // namespace

// The alternate package and the database service manager each withdraw Modify from the full
// product, but not from Varnet Pro, whose case sets both flags and still expects the offer. The
// language and client MSI types expect kNoLayout, which is kept apart from kNotOffered.
TEST(MaintenanceOffer, ModifyByProductType)
{
    struct Case {
        int productType;
        bool altFull;
        bool dbServiceManager;
        ModifyOffer expected;
    };
    const Case cases[] = {
        {SetUp::kProductFull, false, false, ModifyOffer::kOffered},
        {SetUp::kProductFull, true, false, ModifyOffer::kNotOffered},
        {SetUp::kProductFull, false, true, ModifyOffer::kNotOffered},
        {SetUp::kProductClient, false, false, ModifyOffer::kNotOffered},
        {SetUp::kProductAds, false, false, ModifyOffer::kNotOffered},
        {SetUp::kProductOpenApi, false, false, ModifyOffer::kNotOffered},
        {SetUp::kProductSac, false, false, ModifyOffer::kNotOffered},
        {SetUp::kProductCalderin, false, false, ModifyOffer::kNotOffered},
        {SetUp::kProductVarnetPro, true, true, ModifyOffer::kOffered},
        {SetUp::kProductVarnetLite, false, false, ModifyOffer::kOffered},
        {SetUp::kProductWyfeVarnet, false, false, ModifyOffer::kOffered},
        {SetUp::kProductLanguage, false, false, ModifyOffer::kNoLayout},
        {SetUp::kProductClientMsi, false, false, ModifyOffer::kNoLayout},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ModifyOfferOf(c.productType, c.altFull, c.dbServiceManager))
            << "product type " << c.productType;
}

// Looks at the layout of each case twice: first which lines, boxes and numbers it shows, then
// where the shown controls stand. The layout is given the offer as a plain bool, so the rule of
// ModifyOfferOf plays no part here.
TEST(MaintenanceLayout, ActionsAndTheirNumbersByProductTypeAndInstalledParts)
{
    // Number 0: the action's line is hidden.
    struct Case {
        const char* name;
        int productType;
        bool offered;
        bool serverInstalled;
        int modify, repair, remove;
        bool boxes;
        bool dataFolder;
    };
    // The boxes are expected only for the full product with Modify offered, the data folder only
    // where Modify is offered and the servers are absent. Varnet without its servers shows that
    // folder with the Modify line hidden, and its numbers start at 2: Repair 2, Remove 3. With its
    // servers they start at 1.
    const Case cases[] = {
        {"platform with its servers", SetUp::kProductFull, true, true, 1, 2, 3, true, false},
        {"platform without its servers", SetUp::kProductFull, true, false, 1, 2, 3, true, true},
        {"alternate platform package", SetUp::kProductFull, false, true, 0, 1, 2, false, false},
        {"Varnet with its servers", SetUp::kProductVarnetPro, true, true, 0, 1, 2, false, false},
        {"Varnet without its servers", SetUp::kProductWyfeVarnet, true, false, 0, 2, 3, false, true},
        {"desktop client", SetUp::kProductClient, false, false, 0, 1, 2, false, false},
        {"ADS", SetUp::kProductAds, false, true, 0, 1, 2, false, false},
        {"open API", SetUp::kProductOpenApi, false, false, 0, 1, 2, false, false},
        {"storage access: only Remove", SetUp::kProductSac, false, false, 0, 0, 1, false, false},
        {"Calderin", SetUp::kProductCalderin, false, false, 0, 1, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MaintenanceLayout layout = MaintenanceLayoutOf(c.productType, c.offered, c.serverInstalled);
        EXPECT_EQ(c.modify != 0, layout.modify.shown);
        EXPECT_EQ(c.repair != 0, layout.repair.shown);
        EXPECT_TRUE(layout.remove.shown);
        // A hidden line's number is left open; only its hiding is checked.
        if (c.modify) {
            EXPECT_EQ(c.modify, layout.modify.number);
        }
        if (c.repair) {
            EXPECT_EQ(c.repair, layout.repair.number);
        }
        EXPECT_EQ(c.remove, layout.remove.number);
        EXPECT_EQ(c.boxes, layout.serverBoxShown);
        EXPECT_EQ(c.boxes, layout.clientBoxShown);
        EXPECT_EQ(c.boxes, layout.streamBoxShown);
        EXPECT_EQ(c.dataFolder, layout.dataFolderShown);

        // What is shown stands apart, above Next and Cancel (y 395), the actions top to bottom in order.
        const std::vector<ControlRect> shown = Shown(layout);
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_LE(shown[i].y + shown[i].h, 395) << "control " << shown[i].id;
            EXPECT_LE(shown[i].x + shown[i].w, 720) << "control " << shown[i].id;
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(Overlap(shown[i], shown[j])) << shown[i].id << " and " << shown[j].id;
        }
        // Each shown line must stand lower than the shown one before it. Hidden lines are skipped
        // and do not move lastLine, so Repair is compared with 0 when Modify is hidden.
        int lastLine = 0;
        for (int line : {IDC_MAINT_MODIFY_LINE, IDC_MAINT_REPAIR_LINE, IDC_MAINT_REMOVE_LINE}) {
            const bool lineShown = line == IDC_MAINT_MODIFY_LINE   ? layout.modify.shown
                                   : line == IDC_MAINT_REPAIR_LINE ? layout.repair.shown
                                                                   : layout.remove.shown;
            if (!lineShown)
                continue;
            EXPECT_GT(RectOf(layout, line)->y, lastLine) << "line " << line;
            lastLine = RectOf(layout, line)->y;
        }
    }
}

TEST(MaintenanceLayout, NumberedLine)
{
    EXPECT_EQ(L"2. Reinstall", NumberedLine(2, L"Reinstall"));
}

// Gives DecideModify the ticked boxes and the installed parts and checks what follows: a refusal,
// the selected parts, and whether the servers are removed or added.
TEST(MaintenanceModify, WhatTheBoxesDecide)
{
    const std::vector<int> serverAndClient{SetUp::kPartPlatformServers, SetUp::kPartClient};
    const std::vector<int> serverOnly{SetUp::kPartPlatformServers};
    const std::vector<int> streamOnly{SetUp::kPartStreamMediaServer};
    struct Case {
        const char* name;
        int productType;
        PartBoxes boxes;
        std::vector<int> installed;
        bool hasParts;
        const char* refusal;
        // Part numbers in the order expected: 0 for the server box, 4 for the client box, 7 for
        // the database set.
        std::vector<int> parts;
        // Depends on the product as well: with only the client ticked over installed servers, Wyfe
        // Varnet expects true and Varnet Pro false.
        bool removesServer;
        bool addsServer;
    };
    // The same choice as installed is refused whatever the order of the installed list, and its
    // parts are still given: both cases expect {0, 4}. The database-set box alone counts as no
    // choice, yet together with server and client it adds 7 at the end.
    const Case cases[] = {
        {"a product without parts does nothing", SetUp::kProductAds, {.server = true}, serverOnly, false, nullptr,
         {}, false, false},
        {"server and stream exclude each other", SetUp::kProductFull, {.server = true, .stream = true}, serverOnly,
         true, "ServerorStream", {}, false, false},
        {"the database-set box alone selects nothing", SetUp::kProductFull, {.databaseSet = true}, serverOnly, true,
         "checkcomponenttip", {}, false, false},
        {"the installed parts again", SetUp::kProductFull, {.server = true, .client = true}, serverAndClient, true,
         "TheSelectedComponentbJeqLdbt", {0, 4}, false, false},
        {"the installed parts in another order are the same", SetUp::kProductFull,
         {.server = true, .client = true}, {SetUp::kPartClient, SetUp::kPartPlatformServers}, true,
         "TheSelectedComponentbJeqLdbt", {0, 4}, false, false},
        {"the client added", SetUp::kProductFull, {.server = true, .client = true}, serverOnly, true, nullptr, {0, 4},
         false, false},
        {"the client removed", SetUp::kProductFull, {.server = true}, serverAndClient, true, nullptr, {0}, false,
         false},
        {"the servers removed", SetUp::kProductFull, {.client = true}, serverAndClient, true, nullptr, {4}, true,
         false},
        {"the servers replace the stream server", SetUp::kProductFull, {.server = true}, streamOnly, true, nullptr,
         {0}, false, true},
        {"Varnet Pro keeps its servers' database folder", SetUp::kProductVarnetPro, {.client = true}, serverOnly,
         true, nullptr, {4}, false, false},
        {"Wyfe Varnet's servers removed", SetUp::kProductWyfeVarnet, {.client = true}, serverOnly, true, nullptr,
         {4}, true, false},
        {"the database set is selected after the others", SetUp::kProductFull,
         {.server = true, .stream = false, .client = true, .databaseSet = true}, serverOnly, true, nullptr,
         {0, 4, 7}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModifyDecision decision = DecideModify(c.productType, c.boxes, c.installed);
        EXPECT_EQ(c.hasParts, decision.productHasParts);
        // EXPECT_STREQ takes null pointers: nullptr equals only nullptr, so a refusal where none
        // is expected fails as well.
        EXPECT_STREQ(c.refusal, decision.refusal);
        // After a refusal the parts are compared only if the case lists some, so "ServerorStream"
        // leaves them open. Without a refusal they are compared even when empty.
        if (!c.refusal || !c.parts.empty()) {
            EXPECT_EQ(c.parts, decision.parts);
        }
        EXPECT_EQ(c.removesServer, decision.removesServer);
        EXPECT_EQ(c.addsServer, decision.addsServer);
    }
}

// The checks depend on the action and the product together: Varnet Lite expects no program check
// before Modify but the platform's before Repair.
TEST(MaintenanceChecks, BeforeEachActionByProductType)
{
    using A = MaintenanceAction;
    using P = ProgramCheck;
    struct Case {
        int productType;
        A action;
        P processes;
        bool packageRule;
        // True for the Remove of ADS and of the open API; the storage access Remove expects false.
        bool keepDataFirst;
    };
    // Only a Remove asks the keep-data question: a Repair or a Modify that asked it would hand a "No" to
    // the engine, which deletes the database's data with that answer.
    const Case cases[] = {
        {SetUp::kProductFull, A::kModify, P::kPlatform, false, false},
        {SetUp::kProductFull, A::kRepair, P::kPlatform, false, false},
        {SetUp::kProductFull, A::kRemove, P::kPlatform, true, false},
        {SetUp::kProductVarnetLite, A::kModify, P::kNone, false, false},
        {SetUp::kProductVarnetLite, A::kRepair, P::kPlatform, false, false},
        {SetUp::kProductWyfeVarnet, A::kRemove, P::kPlatform, true, false},
        {SetUp::kProductClient, A::kRepair, P::kClient, false, false},
        {SetUp::kProductClient, A::kRemove, P::kClient, false, false},
        {SetUp::kProductAds, A::kRepair, P::kAgentGui, false, false},
        {SetUp::kProductAds, A::kRemove, P::kAgentGui, false, true},
        {SetUp::kProductOpenApi, A::kRemove, P::kAgentGui, false, true},
        {SetUp::kProductSac, A::kRemove, P::kAgentGui, false, false},
        {SetUp::kProductCalderin, A::kRemove, P::kNone, false, false},
    };
    for (const Case& c : cases) {
        const RemoveChecks check = PreCheckOf(c.action, c.productType);
        SCOPED_TRACE("product type " + std::to_string(c.productType) + ", action " +
                     std::to_string(static_cast<int>(c.action)));
        EXPECT_EQ(c.processes, check.programs);
        EXPECT_EQ(c.packageRule, check.packageRule);
        EXPECT_EQ(c.keepDataFirst, check.keepDataFirst);
        // Not a column of the table, as it follows from the action alone: true for each Remove,
        // false for Repair and Modify.
        EXPECT_EQ(c.action == A::kRemove, check.keepData);
    }
}

// Compares the whole path, so a lost or doubled separator between drive, brand and the fixed
// folders fails.
TEST(MaintenanceDataPath, DefaultHasItsSeparators)
{
    EXPECT_EQ(L"C:\\Program Files (x86)\\Vantrel\\VRX Servers\\PGData", DefaultMaintenanceDataPath(L'C', L"Vantrel"));
}

TEST(MaintenanceDataPath, ChosenFolders)
{
    struct Case {
        const wchar_t* chosen;
        const wchar_t* expected; // empty: refused by the path rule
    };
    // The last three are refused: an ampersand, a letter outside ASCII, and an empty choice.
    const Case cases[] = {
        {L"D:\\", L"D:\\Vantrel\\VRX Servers\\PGData"},
        {L"D:\\Data", L"D:\\Data\\Vantrel\\VRX Servers\\PGData"},
        {L"D:\\Data\\", L"D:\\Data\\Vantrel\\VRX Servers\\PGData"},
        {L"D:\\Data\\Vantrel\\VRX Servers\\PGData", L"D:\\Data\\Vantrel\\VRX Servers\\PGData"},
        {L"D:\\Data\\vantrel\\vrx servers\\pgdata\\", L"D:\\Data\\Vantrel\\VRX Servers\\PGData"},
        {L"D:\\Data & more", L""},
        {L"D:\\Daten\x00e4", L""},
        {L"", L""},
    };
    // The path is narrowed character by character for the failure message only; the comparison
    // uses the wide text.
    for (const Case& c : cases)
        EXPECT_EQ(CString(c.expected), MaintenanceDataPathOf(c.chosen, L"Vantrel")) << std::string(
            c.chosen, c.chosen + std::wcslen(c.chosen));
}
