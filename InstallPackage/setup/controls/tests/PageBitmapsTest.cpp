// The bitmap ids the pages load against the tables the bitmaps are made from: every id is made by
// exactly one table, and each state of a pictured check box or radio button gets a picture of that
// state (a ticked box or a dotted ring only while checked).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "res/pages/InstallPageIds.h"
#include "res/pages/LicenseIds.h"
#include "res/pages/StartIds.h"

namespace {

// id -> shape, over the skin's table and the pages' own table; an id made twice counts once more.
struct BitmapTables {
    // Holds the shape from the last line read for an id, since a later line overwrites an earlier
    // one. The counter beside it is what reveals the duplicate.
    std::map<int, std::string> shapes;
    std::map<int, int> madeTimes;
};

// Reads both tables into one result, so an id repeated across the two files counts as a duplicate
// just like one repeated within a file.
BitmapTables ReadTables()
{
    BitmapTables tables;
    // The paths are joined at compile time, so SETUP_RES_DIR must expand to a string literal.
    for (const char* path : {SETUP_RES_DIR "/ui/bitmaps.txt", SETUP_RES_DIR "/pages/page_bitmaps.txt"}) {
        std::ifstream file(path);
        // ASSERT cannot be used in a function that returns a value. After a failed open the read
        // loop ends at once, and the ids of that table then count as not made.
        EXPECT_TRUE(file.is_open()) << path;
        std::string line;
        while (std::getline(file, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            // A new stream for each line keeps a failed parse from affecting the next line.
            std::istringstream fields(line);
            int id = 0, width = 0, height = 0;
            std::string shape;
            // All four fields must parse, or the line is skipped without a message and its id is
            // not counted. Width and height are read only to reach the shape; "7 16 16 box" stores
            // box for id 7. Anything after the shape is ignored.
            if (fields >> id >> width >> height >> shape) {
                tables.shapes[id] = shape;
                ++tables.madeTimes[id];
            }
        }
    }
    return tables;
}

} // namespace

TEST(PageBitmaps, EveryLoadedIdIsMadeOnce)
{
    const BitmapTables tables = ReadTables();
    // The list is kept by hand: an id that pages load but that is not added here goes unchecked.
    // Extra ids in the tables do not fail the test.
    const int ids[] = {
        IDB_PAGE_BACKGROUND,       IDB_DETAIL_BACKGROUND,     IDB_PAGE_CLOSE_NORMAL,    IDB_PAGE_CLOSE_HOVER,
        IDB_PAGE_CLOSE_PRESSED,    IDB_CHECK_HOVER,           IDB_CHECK_CHECKED,        IDB_CHECK_NORMAL,
        IDB_FINISH_BACKGROUND,     IDB_CLOSE_DISABLED,        IDB_LICENSE_BACKGROUND,   IDB_LICENSE_CHECK_HOVER,
        IDB_LICENSE_CHECK_CHECKED, IDB_LICENSE_CHECK_NORMAL,  IDB_START_CLOSE_NORMAL,   IDB_START_CLOSE_HOVER,
        IDB_START_CLOSE_PRESSED,   IDB_DETAILS_TOGGLE_NORMAL, IDB_DETAILS_TOGGLE_HOVER, IDB_DETAILS_TOGGLE_PRESSED,
        IDB_RADIO_HOVER,           IDB_RADIO_CHECKED,         IDB_RADIO_NORMAL,         IDB_RADIO_DISABLED,
        IDB_OPTION_HOVER,          IDB_OPTION_CHECKED,        IDB_OPTION_NORMAL,        IDB_OPTION_DISABLED,
        IDB_BROWSE_HOVER,          IDB_BROWSE_PRESSED,        IDB_BROWSE_NORMAL,        IDB_BROWSE_LOCKED,
        IDB_DETAILS_OPEN_NORMAL,   IDB_DETAILS_OPEN_HOVER,    IDB_DETAILS_OPEN_PRESSED, IDB_RADIO_FIXED_HOVER,
        IDB_RADIO_FIXED,           IDB_RADIO_FIXED_NORMAL,
    };
    for (int id : ids) {
        const auto made = tables.madeTimes.find(id);
        // An absent id counts as 0 and a repeated one as 2 or more, so the reported number tells
        // the two mistakes apart.
        EXPECT_EQ(1, made == tables.madeTimes.end() ? 0 : made->second) << "bitmap " << id;
    }
}

TEST(PageBitmaps, CheckedStatesShowTheMarkAndNoOtherStateDoes)
{
    const BitmapTables tables = ReadTables();
    const struct {
        const char* what;
        // A disabled id of 0 means the set has no disabled picture, and the check for it is
        // skipped.
        int hover, checked, normal, disabled;
        const char* plain;
        const char* marked;
    } sets[] = {
        {"acceptance and run-web-client box", IDB_CHECK_HOVER, IDB_CHECK_CHECKED, IDB_CHECK_NORMAL, 0, "box",
         "boxtick"},
        {"licence acceptance box", IDB_LICENSE_CHECK_HOVER, IDB_LICENSE_CHECK_CHECKED, IDB_LICENSE_CHECK_NORMAL, 0,
         "box", "boxtick"},
        {"part boxes", IDB_OPTION_HOVER, IDB_OPTION_CHECKED, IDB_OPTION_NORMAL, IDB_OPTION_DISABLED, "box", "boxtick"},
        {"install-type radios", IDB_RADIO_HOVER, IDB_RADIO_CHECKED, IDB_RADIO_NORMAL, IDB_RADIO_DISABLED, "ring",
         "ringdot"},
    };
    auto shapeOf = [&](int id) {
        const auto found = tables.shapes.find(id);
        // The placeholder matches no expected shape, so a missing bitmap fails the comparison with
        // a readable value.
        return found == tables.shapes.end() ? std::string("(none)") : found->second;
    };
    for (const auto& set : sets) {
        // Adds the set's name to each failure in this pass, as the comparisons themselves show
        // only shapes.
        SCOPED_TRACE(set.what);
        EXPECT_EQ(set.marked, shapeOf(set.checked));
        // The hover picture must be the plain one, so the mark appears in the checked picture
        // alone.
        EXPECT_EQ(set.plain, shapeOf(set.hover));
        EXPECT_EQ(set.plain, shapeOf(set.normal));
        if (set.disabled) {
            EXPECT_EQ(set.plain, shapeOf(set.disabled));
        }
    }
}
