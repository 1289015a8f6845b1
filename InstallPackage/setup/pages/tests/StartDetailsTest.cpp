// The start page's details view without its window: what each start mode offers and where it puts it,
// the interlocks of the part boxes over every sequence of clicks, the folders a chosen folder becomes,
// and the free-space headings.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/Codes.h"
#include "pages/StartDetails.h"
#include "res/pages/StartIds.h"

using namespace Pages;

namespace {

// Where the page puts each control of the view when it opens (before any layout moves it).
const std::map<int, ControlRect>& InitialRects()
{
    // The lambda runs once, on the first call, and later calls return the same map. Every row is
    // id, x, y, width and height, keyed by its id, so a second row with the same id would silently
    // replace the first. A control that a view can show needs a row here, because RectAfterLayout
    // looks it up even if the layout moves it.
    static const std::map<int, ControlRect> rects = [] {
        std::map<int, ControlRect> table;
        for (const ControlRect& r : std::vector<ControlRect>{
                 {IDC_START_PARTS_HEADING, 52, 46, 616, 19},   {IDC_START_SERVER, 52, 66, 24, 24},
                 {IDC_START_SERVER_LABEL, 80, 70, 260, 16},    {IDC_START_CLIENT, 350, 66, 24, 24},
                 {IDC_START_CLIENT_LABEL, 378, 70, 260, 16},   {IDC_START_STREAM, 52, 94, 24, 24},
                 {IDC_START_STREAM_LABEL, 80, 98, 260, 16},    {IDC_START_DATABASE, 350, 94, 24, 24},
                 {IDC_START_DATABASE_LABEL, 378, 98, 260, 16}, {IDC_START_TYPE_HEADING, 52, 136, 619, 19},
                 {IDC_START_NORMAL, 52, 156, 24, 24},          {IDC_START_NORMAL_LABEL, 83, 160, 179, 19},
                 {IDC_START_MIRROR, 274, 156, 24, 24},         {IDC_START_MIRROR_LABEL, 304, 160, 179, 19},
                 {IDC_START_SHARED, 483, 156, 24, 24},         {IDC_START_SHARED_LABEL, 514, 160, 179, 19},
                 {IDC_START_DATA_HEADING, 52, 200, 600, 19},   {IDC_START_DATA_EDIT, 52, 222, 535, 32},
                 {IDC_START_DATA_BROWSE, 588, 222, 80, 32},    {IDC_START_LANGUAGE_HEADING, 52, 270, 600, 19},
                 {IDC_START_LANGUAGE, 52, 292, 616, 34},       {IDC_START_PROGRAM_HEADING, 52, 338, 600, 19},
                 {IDC_START_PROGRAM_EDIT, 52, 360, 535, 32},   {IDC_START_PROGRAM_BROWSE, 588, 360, 80, 32}})
            table[r.id] = r;
        return table;
    }();
    return rects;
}

// Gives the control's rectangle in the open view: the layout's own entry where it has one,
// otherwise the place the page gave it. A layout therefore needs to list only the controls it
// moves.
ControlRect RectAfterLayout(const DetailsLayout& layout, int id)
{
    // at() throws for an id without a row in InitialRects, so a forgotten row fails the test
    // instead of passing as an empty rectangle at 0,0. In the loop below the last entry for an id
    // wins.
    ControlRect rect = InitialRects().at(id);
    for (const ControlRect& r : layout.rects)
        if (r.id == id)
            rect = r;
    return rect;
}

bool Holds(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Whether two controls cover each other by more than a pixel's row or column (a heading's last row
// may touch the radio below it).
bool Overlap(const ControlRect& a, const ControlRect& b)
{
    // The shared width runs from the larger left edge to the smaller right edge and is negative
    // when the controls stand apart. The server box spans x 52 to 76 and its label starts at 80,
    // which gives 76 - 80 = -4.
    const int width = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const int height = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    // Both directions must exceed one pixel. Controls in one row share their height but not their
    // width, and those in one column the reverse, so neither measure alone means that they cover
    // each other.
    return width > 1 && height > 1;
}

} // namespace

// What each start mode offers: the choices the user can make in its view, whatever its rectangles.
TEST(StartDetailsLayout, EachStartModeOffersItsChoices)
{
    // Each row lists what the user may choose, not where it stands. Position is checked by the
    // next test, so moving a control leaves this table alone, while adding or removing a choice in
    // a view needs a change here.
    const struct {
        const char* what;
        int startMode;
        int productType;
        bool parts;            // the four part boxes
        bool normalAndMirror;  // the normal and mirror install types
        bool sharedStorage;    // the shared-storage install type
        bool dataFolder;       // the database folder (for mode 5: only while shared storage is chosen)
        bool programFolder;
        bool language;         // the database's sorting language
    } cases[] = {
        {"full platform", SetUp::kStartModeFull, SetUp::kProductFull, true, true, true, true, true, true},
        {"open-API, default placement", SetUp::kStartModeOpenApi, SetUp::kProductOpenApi, false, true, false, true,
         true, false},
        {"program folder only", SetUp::kStartModeProgramFolder, SetUp::kProductOpenApi, false, true, false, false,
         true, false},
        {"open-API beside a platform", SetUp::kStartModeOpenApiBeside, SetUp::kProductOpenApi, false, true, false,
         true, false, false},
        {"open-API beside the SYS service", SetUp::kStartModeOpenApiBesideSys, SetUp::kProductOpenApi, false, true,
         true, false, false, false},
        {"storage access", SetUp::kStartModeStorage, SetUp::kProductSac, false, true, true, false, true, false},
        {"desktop client", SetUp::kStartModeClient, SetUp::kProductClient, false, false, false, false, true, false},
        {"alternate full package, ADS", SetUp::kStartModeAltFull, SetUp::kProductAds, false, false, false, true, true,
         true},
        {"Varnet", SetUp::kStartModeVarnet, SetUp::kProductVarnetPro, false, false, false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DetailsLayout layout = DetailsLayoutOf(c.startMode, c.productType, false);
        // An ASSERT leaves the whole test, not just this case, so the rows after a missing view
        // are not checked in that run. The other fields of the layout mean something only when the
        // view exists.
        ASSERT_TRUE(layout.exists);
        // A control in both lists counts as hidden. Those in sharedStorageOnly do not count as
        // offered, which is why the storage access row says false for the database folder; that
        // folder is checked separately after the loop.
        auto offered = [&](int id) { return Holds(layout.shown, id) && !Holds(layout.alwaysHidden, id); };
        for (int id : {IDC_START_SERVER, IDC_START_CLIENT, IDC_START_STREAM, IDC_START_DATABASE})
            EXPECT_EQ(c.parts, offered(id)) << id;
        // The mirror radio alone stands for the normalAndMirror column, because the Varnet view
        // offers the normal type without the mirror type. The next line allows for that one mode.
        EXPECT_EQ(c.normalAndMirror, offered(IDC_START_MIRROR));
        EXPECT_EQ(c.normalAndMirror || c.startMode == SetUp::kStartModeVarnet, offered(IDC_START_NORMAL));
        EXPECT_EQ(c.sharedStorage, offered(IDC_START_SHARED));
        // A folder counts as offered only with both its edit and its browse button.
        EXPECT_EQ(c.dataFolder, offered(IDC_START_DATA_EDIT) && offered(IDC_START_DATA_BROWSE));
        EXPECT_EQ(c.programFolder, offered(IDC_START_PROGRAM_EDIT) && offered(IDC_START_PROGRAM_BROWSE));
        EXPECT_EQ(c.language, offered(IDC_START_LANGUAGE));
    }
    // Storage access: the database folder is the shared disk's, offered while shared storage is chosen.
    const DetailsLayout storage = DetailsLayoutOf(SetUp::kStartModeStorage, SetUp::kProductSac, false);
    EXPECT_TRUE(Holds(storage.sharedStorageOnly, IDC_START_DATA_EDIT));
    EXPECT_TRUE(Holds(storage.sharedStorageOnly, IDC_START_DATA_BROWSE));
    EXPECT_TRUE(storage.storageRules);
    // No package gets a view for start mode 7, nor for a value out of the table.
    EXPECT_FALSE(DetailsLayoutOf(SetUp::kStartModeNoDetails, SetUp::kProductFull, false).exists);
    // 42 stands for any number without a view. The caller learns of it through exists, not through
    // an exception or a default view.
    EXPECT_FALSE(DetailsLayoutOf(42, SetUp::kProductFull, false).exists);
    // With an upgrade entry the full platform's client is never offered.
    const DetailsLayout upgrade = DetailsLayoutOf(SetUp::kStartModeFull, SetUp::kProductFull, true);
    // The third argument is the upgrade entry. The same mode and product with false is the table's
    // first row, where all four part boxes are offered, the client's among them.
    EXPECT_FALSE(Holds(upgrade.shown, IDC_START_CLIENT));
    EXPECT_TRUE(upgrade.upgradeNoticeWhileClosed);
}

// Every control a view shows lies on its panel, and no two of them cover each other (a label beside
// its box, a folder's edit beside its browse button): a control moved to a wrong place shows here.
TEST(StartDetailsLayout, ShownControlsLieOnThePanelWithoutCoveringEachOther)
{
    // The layout depends on the product type as well as on the start mode, so the open-API and
    // storage modes appear with two products each.
    const struct {
        int startMode;
        int productType;
    } cases[] = {
        {SetUp::kStartModeFull, SetUp::kProductFull},         {SetUp::kStartModeOpenApi, SetUp::kProductOpenApi},
        {SetUp::kStartModeOpenApi, SetUp::kProductFull},      {SetUp::kStartModeProgramFolder, SetUp::kProductOpenApi},
        {SetUp::kStartModeOpenApiBeside, SetUp::kProductOpenApi},
        {SetUp::kStartModeOpenApiBesideSys, SetUp::kProductOpenApi},
        {SetUp::kStartModeStorage, SetUp::kProductSac},       {SetUp::kStartModeStorage, SetUp::kProductCalderin},
        {SetUp::kStartModeClient, SetUp::kProductClient},     {SetUp::kStartModeAltFull, SetUp::kProductAds},
        {SetUp::kStartModeVarnet, SetUp::kProductWyfeVarnet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("start mode " + std::to_string(c.startMode) + ", product type " + std::to_string(c.productType));
        const DetailsLayout layout = DetailsLayoutOf(c.startMode, c.productType, false);
        std::vector<int> visible;
        for (int id : layout.shown)
            if (!Holds(layout.alwaysHidden, id))
                visible.push_back(id);
        // The shared-storage controls join the others as if that type were chosen, so the fullest
        // state of the view is checked. An id both here and among the shown ones would appear
        // twice and be reported as covering itself, so the two lists must stay apart.
        visible.insert(visible.end(), layout.sharedStorageOnly.begin(), layout.sharedStorageOnly.end());
        const ControlRect& panel = layout.background;
        EXPECT_EQ(IDC_START_DETAILS_BG, panel.id);
        for (int id : visible) {
            const ControlRect r = RectAfterLayout(layout, id);
            // The panel and the controls use the same coordinates. A control may end exactly on
            // the panel's right or bottom edge, since both comparisons allow equality.
            EXPECT_TRUE(r.x >= panel.x && r.y >= panel.y && r.x + r.w <= panel.x + panel.w &&
                        r.y + r.h <= panel.y + panel.h)
                << "control " << id << " at " << r.x << "," << r.y << " " << r.w << "x" << r.h;
        }
        // Starting j at i + 1 takes each pair once and never compares a control with itself, which
        // would always count as covering.
        for (size_t i = 0; i < visible.size(); ++i)
            for (size_t j = i + 1; j < visible.size(); ++j)
                EXPECT_FALSE(Overlap(RectAfterLayout(layout, visible[i]), RectAfterLayout(layout, visible[j])))
                    << "controls " << visible[i] << " and " << visible[j];
    }
}

namespace {

// The page's choices when it opens: server and client checked, streaming and database unchecked and
// disabled, the normal install type.
DetailsChoices InitialChoices()
{
    // Each pair is checked, then enabled: {false, true} is an empty box the user may click. The
    // flags for the database folder's browse button and the language are not set here and keep the
    // values DetailsChoices starts with.
    DetailsChoices c;
    c.server = {true, true};
    c.client = {true, true};
    c.stream = {false, false};
    c.database = {false, false};
    c.normal = {true, true};
    c.mirror = {false, true};
    c.shared = {false, true};
    return c;
}

// Returns a reference into the caller's choices, so that Click changes them directly. The database
// case leaves the switch for the final return, which gives every path a result, and without a
// default label a compiler can warn about a PartBox value added later.
ChoiceState& Box(DetailsChoices& c, PartBox box)
{
    switch (box) {
    case PartBox::kServer: return c.server;
    case PartBox::kClient: return c.client;
    case PartBox::kStream: return c.stream;
    case PartBox::kDatabase: break;
    }
    return c.database;
}

// A click as the user makes it: only on an enabled box, which toggles, then the interlocks.
bool Click(DetailsChoices& c, PartBox box)
{
    ChoiceState& state = Box(c, box);
    // A disabled box leaves the choices untouched. The false result lets a table case report an
    // impossible click and lets the search below skip it.
    if (!state.enabled)
        return false;
    // The toggle must come before the interlocks, because ApplyPartBoxClick works from the box's
    // new state, as it would after a real click.
    state.checked = !state.checked;
    ApplyPartBoxClick(box, c);
    return true;
}

// Writes the whole state as text: two characters for each box and radio, then one each for the
// browse button and the language. The opening state starts "1e1e0d0d1e0e0e". The search below
// tells states apart by this text alone, so a new field that affects later clicks must be added
// here, or different states would be taken for one.
std::string Key(const DetailsChoices& c)
{
    std::string key;
    for (const ChoiceState* s : {&c.server, &c.client, &c.stream, &c.database, &c.normal, &c.mirror, &c.shared})
        key += std::string(s->checked ? "1" : "0") + (s->enabled ? "e" : "d");
    return key + (c.dataBrowseEnabled ? "b" : "-") + (c.languageEnabled ? "l" : "-");
}

} // namespace

TEST(StartDetailsInterlocks, ClicksFromTheOpeningState)
{
    const struct {
        const char* what;
        std::vector<PartBox> clicks;
        // Each pair is again checked, then enabled. The normal type has no column because every
        // case expects it to be checked.
        ChoiceState server, client, stream, database, mirror, shared;
        bool dataBrowse;
        bool language;
    } cases[] = {
        {"server cleared with the client checked: the database stays disabled",
         {PartBox::kServer},
         {false, true}, {true, true}, {false, true}, {false, false}, {false, false}, {false, false}, false, false},
        {"then the client cleared: the database can be chosen",
         {PartBox::kServer, PartBox::kClient},
         {false, true}, {false, true}, {false, true}, {false, true}, {false, false}, {false, false}, false, false},
        {"the database checked: the client cleared and disabled, the mirror type offered",
         {PartBox::kServer, PartBox::kClient, PartBox::kDatabase},
         {false, false}, {false, false}, {false, false}, {true, true}, {false, true}, {false, false}, true, true},
        {"the streaming part: server, database and the hot spares disabled",
         {PartBox::kServer, PartBox::kStream},
         {false, false}, {true, true}, {true, true}, {false, false}, {false, false}, {false, false}, false, false},
        {"the server again: streaming and database disabled, the hot spares offered",
         {PartBox::kServer, PartBox::kServer},
         {true, true}, {true, true}, {false, false}, {false, false}, {false, true}, {false, true}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DetailsChoices choices = InitialChoices();
        for (PartBox box : c.clicks)
            ASSERT_TRUE(Click(choices, box));
        auto same = [](const ChoiceState& a, const ChoiceState& b) {
            return a.checked == b.checked && a.enabled == b.enabled;
        };
        EXPECT_TRUE(same(c.server, choices.server)) << Key(choices);
        EXPECT_TRUE(same(c.client, choices.client)) << Key(choices);
        EXPECT_TRUE(same(c.stream, choices.stream)) << Key(choices);
        EXPECT_TRUE(same(c.database, choices.database)) << Key(choices);
        EXPECT_TRUE(same(c.mirror, choices.mirror)) << Key(choices);
        EXPECT_TRUE(same(c.shared, choices.shared)) << Key(choices);
        EXPECT_TRUE(choices.normal.checked) << "every part click chooses the normal type again";
        EXPECT_EQ(c.dataBrowse, choices.dataBrowseEnabled);
        EXPECT_EQ(c.language, choices.languageEnabled);
    }
}

// Every state the boxes can reach by clicks from the opening state: server and streaming never
// together, the database never with another part, and the shared storage only with the server.
TEST(StartDetailsInterlocks, NoSequenceOfClicksCombinesExcludedParts)
{
    // A breadth-first search: the frontier holds the states found in the last round, and each
    // round tries all four boxes on each of them. The rules are checked after every successful
    // click, even when it leads back to a known state.
    std::set<std::string> seen;
    std::vector<DetailsChoices> frontier = {InitialChoices()};
    seen.insert(Key(frontier.front()));
    while (!frontier.empty()) {
        std::vector<DetailsChoices> next;
        for (const DetailsChoices& state : frontier) {
            for (PartBox box : {PartBox::kServer, PartBox::kClient, PartBox::kStream, PartBox::kDatabase}) {
                // Each click works on its own copy, so that all four boxes are tried from the same
                // state.
                DetailsChoices after = state;
                if (!Click(after, box))
                    continue;
                EXPECT_FALSE(after.server.checked && after.stream.checked) << Key(after);
                EXPECT_FALSE(after.database.checked &&
                             (after.server.checked || after.stream.checked || after.client.checked))
                    << Key(after);
                EXPECT_FALSE(after.shared.checked && !after.server.checked) << Key(after);
                // insert reports true only for a new key, so each state enters the frontier once.
                // The key holds 16 yes-or-no values, so the states are finite and the loop ends.
                if (seen.insert(Key(after)).second)
                    next.push_back(after);
            }
        }
        frontier = std::move(next);
    }
    // Guards against a search that finds nothing: if every click were refused, the loop would end
    // after one round without a failure. The click table above already passes through five states:
    // opening, server cleared, client cleared too, database chosen, streaming chosen.
    EXPECT_GE(seen.size(), 5u);
}

TEST(StartDetailsInterlocks, InstallTypeRadiosAndTheInstalledProductsLock)
{
    // The opening state has the server checked and the shared type enabled, so this is a click the
    // user can really make.
    DetailsChoices c = InitialChoices();
    ApplyRadioClick(InstallTypeRadio::kShared, c);
    EXPECT_TRUE(c.shared.checked);
    EXPECT_FALSE(c.normal.checked || c.mirror.checked);
    // A click on the checked radio keeps it checked: one type is always chosen.
    ApplyRadioClick(InstallTypeRadio::kShared, c);
    EXPECT_TRUE(c.shared.checked);

    // A registered hot-spare type leaves only its own radio checked and enabled, so the user
    // cannot choose another. The two unchanged rows repeat the radios' values from InitialChoices
    // and must follow if those change.
    const struct {
        const char* what;
        int registered;
        ChoiceState normal, mirror, shared;
    } cases[] = {
        {"shared storage registered", SetUp::kInstallTypeSharedStorageHotSpare, {false, false}, {false, false},
         {true, true}},
        {"mirror registered", SetUp::kInstallTypeMirrorHotSpare, {false, false}, {true, true}, {false, false}},
        {"normal registered: unchanged", SetUp::kInstallTypeNormal, {true, true}, {false, true}, {false, true}},
        {"nothing registered: unchanged", -1, {true, true}, {false, true}, {false, true}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh state for each case, so that one lock does not carry over into the next.
        DetailsChoices locked = InitialChoices();
        LockInstallType(k.registered, locked);
        EXPECT_EQ(k.normal.checked, locked.normal.checked);
        EXPECT_EQ(k.normal.enabled, locked.normal.enabled);
        EXPECT_EQ(k.mirror.checked, locked.mirror.checked);
        EXPECT_EQ(k.mirror.enabled, locked.mirror.enabled);
        EXPECT_EQ(k.shared.checked, locked.shared.checked);
        EXPECT_EQ(k.shared.enabled, locked.shared.enabled);
    }
}

TEST(StartDetailsFolders, ChosenFolderBecomesTheProductsFolder)
{
    const struct {
        const char* what;
        const wchar_t* chosen;
        // Shared storage and the product type change only the database folder. The shared form
        // leaves out PGData, and storage access adds its own folder instead. In every row the
        // database folder lies below the program folder.
        bool shared;
        int productType;
        const wchar_t* data;     // the database folder it gives
        const wchar_t* program;  // the program folder it gives
    } cases[] = {
        {"a drive root", L"D:\\", false, SetUp::kProductFull, L"D:\\Vantrel\\VRX Servers\\PGData", L"D:\\Vantrel"},
        {"a folder", L"E:\\Apps", false, SetUp::kProductFull, L"E:\\Apps\\Vantrel\\VRX Servers\\PGData",
         L"E:\\Apps\\Vantrel"},
        {"the product's own folder: the brand is not doubled", L"E:\\Apps\\Vantrel", false, SetUp::kProductFull,
         L"E:\\Apps\\Vantrel\\VRX Servers\\PGData", L"E:\\Apps\\Vantrel"},
        {"the brand in another case and a trailing backslash", L"E:\\Apps\\VANTREL\\", false, SetUp::kProductFull,
         L"E:\\Apps\\Vantrel\\VRX Servers\\PGData", L"E:\\Apps\\Vantrel"},
        {"a folder whose name only ends like the brand is kept whole", L"E:\\MyVantrel", false, SetUp::kProductFull,
         L"E:\\MyVantrel\\Vantrel\\VRX Servers\\PGData", L"E:\\MyVantrel\\Vantrel"},
        {"shared storage", L"F:\\Share", true, SetUp::kProductFull, L"F:\\Share\\Vantrel\\VRX Servers",
         L"F:\\Share\\Vantrel"},
        {"shared storage, storage access", L"F:\\Share", true, SetUp::kProductSac,
         L"F:\\Share\\Vantrel\\VRX Servers\\StorageAccessComponent", L"F:\\Share\\Vantrel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CString(c.data), DataFolderCandidate(c.chosen, L"Vantrel", c.shared, c.productType));
        EXPECT_EQ(CString(c.program), ProgramFolderCandidate(c.chosen, L"Vantrel"));
    }
}

// The folders are in the form the previous test produces, with the brand at the end. Most refusals
// come from a name further up, so the whole path has to be examined, not just its last part.
// Spaces and parentheses must stay accepted, since Program Files (x86) has both.
TEST(StartDetailsFolders, ThePathRuleDecidesWhatMayBeChosen)
{
    const struct {
        const char* what;
        const wchar_t* folder;
        bool accepted;
    } cases[] = {
        {"a plain folder", L"D:\\Program Files (x86)\\Vantrel", true},
        {"a drive root with the brand", L"D:\\Vantrel", true},
        {"a network share", L"\\\\server\\share\\Vantrel", false},
        {"a drive letter below c", L"A:\\Vantrel", false},
        {"a character cmd treats as its own", L"D:\\a&b\\Vantrel", false},
        {"a profile with a non-ASCII name (a per-user client's folder)",
         L"C:\\users\\Jos\u00e9\\AppData\\Roaming\\Vantrel", false},
        {"a Chinese folder name", L"D:\\\u8f6f\u4ef6\\Vantrel", false},
        {"a folder that climbs out", L"D:\\Apps\\..\\Windows\\Vantrel", false},
        {"a device name", L"D:\\Apps\\aux.dat\\Vantrel", false},
        {"a trailing dot Windows drops", L"D:\\Apps.\\Vantrel", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A reserved name such as aux counts as a device in Windows even with an extension, hence
        // the aux.dat row.
        EXPECT_EQ(c.accepted, IsAcceptedFolder(c.folder));
    }
}

// Megabytes are divided by 1024 and rounded down, so the heading never promises more than there
// is: 1023 gives 0GB, 3072 gives 3GB, and 2097151, one short of 2048 GB, gives 2047GB. A negative
// amount shows as 0GB.
TEST(StartDetailsHeadings, FreeSpaceInWholeGigabytes)
{
    const struct {
        int freeMB;
        const wchar_t* heading;
    } cases[] = {
        {0, L"Select Installation Directory for Program:  3 GB Required. Total Free Space 0GB"},
        {1023, L"Select Installation Directory for Program:  3 GB Required. Total Free Space 0GB"},
        {3072, L"Select Installation Directory for Program:  3 GB Required. Total Free Space 3GB"},
        {2097151, L"Select Installation Directory for Program:  3 GB Required. Total Free Space 2047GB"},
        {-5, L"Select Installation Directory for Program:  3 GB Required. Total Free Space 0GB"},
    };
    // The heading is the given text, the free-space label and the number, joined by single spaces.
    // The required 3 GB and the double space before it belong to the given text and pass through
    // unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(CString(c.heading), FreeSpaceHeading(L"Select Installation Directory for Program:  3 GB Required.",
                                                        L"Total Free Space", c.freeMB))
            << c.freeMB;
}
