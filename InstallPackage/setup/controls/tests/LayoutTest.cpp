/*
 * Feeds plain numbers and strings to the layout helpers and compares the results with values
 * worked out by hand, without creating a window. Most tests walk a table of inputs and expected
 * results, using EXPECT checks so that one wrong row does not hide the rows after it. The
 * wait-line test instead feeds each result back in as the next input, and the arrow test compares
 * each pixel with the one before. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "Layout.h"

using namespace UiLayout;

TEST(Layout, CentringOnLastPageOrDesktop)
{
    // Left and top both at -1 stand for no page yet. One coordinate at -1 is not enough: the row
    // at (-1, 5) must still centre on that page, giving x = -1 + 360 - 200 = 159.
    const Rect none{-1, -1, 0, 0};
    const Rect desktop{0, 0, 1280, 1024};
    struct Case {
        const char* what;
        Rect last;
        Rect desktop;
        int w, h;
        int x, y;
    } cases[] = {
        {"no page yet: desktop centre", none, desktop, 400, 200, 440, 412},
        {"halves truncated", none, Rect{0, 0, 1281, 1023}, 401, 201, 440, 411},
        {"on the last page", Rect{100, 100, 820, 556}, desktop, 400, 200, 260, 228},
        {"page partly off the top-left: clamped to 0", Rect{-300, -200, 420, 256}, desktop, 400, 200, 0, 0},
        {"page off the left only", Rect{-500, 300, 220, 756}, desktop, 360, 168, 0, 444},
        {"desktop smaller than the window", none, Rect{0, 0, 300, 150}, 720, 456, 0, 0},
        {"a page at (-1, 5) is a real page", Rect{-1, 5, 719, 461}, desktop, 400, 200, 159, 133},
    };
    for (const Case& c : cases) {
        const Point p = CenterOnLastPage(c.last, c.desktop, c.w, c.h);
        EXPECT_EQ(p.x, c.x) << c.what;
        EXPECT_EQ(p.y, c.y) << c.what;
    }
}

// The right edge is fixed at 376, so x is 376 minus the width. A caption of 14 characters at 7
// pixels needs 98, which gives x = 278. The cap of 352 puts x at 24, the same margin as on the
// right of the 400-pixel box.
TEST(Layout, ActionButtonWidthFollowsCaption)
{
    struct Case {
        int length, average;
        int x, width;
    } cases[] = {
        {5, 7, 280, 96},                      // short caption: the fixed 96-pixel button
        {13, 7, 280, 96},                     // 91 pixels still fits
        {14, 7, 278, 98},                     // grows leftward, right edge stays at 376
        {40, 7, 96, 280}, {5000, 7, 24, 352}, // far too long: capped inside the box
        {0, 7, 280, 96},  {10, 0, 280, 96},   // no metrics
    };
    for (const Case& c : cases) {
        const Box b = MessageActionButton(400, 200, c.length, c.average);
        EXPECT_EQ(b.x, c.x) << c.length << " x " << c.average;
        EXPECT_EQ(b.width, c.width) << c.length << " x " << c.average;
        EXPECT_EQ(b.y, 152);
        EXPECT_EQ(b.height, 32);
        if (b.width > 96) {
            EXPECT_EQ(b.x + b.width, 376);
        }
    }
}

// The bottom edge stays at 152 in every row, so what y gains the height loses. Line height only
// decides whether the text fits; the moved rows all drop by 64 - 8 x lines. For example, 200
// characters at 7 pixels make 1400, or five lines of 296, so y = 24 + 24 = 48.
TEST(Layout, MessageEditCentredByLineCount)
{
    struct Case {
        const char* what;
        int length, average, lineHeight;
        int y, height;
    } cases[] = {
        {"empty message keeps the template place", 0, 7, 16, 24, 128},
        {"one line", 10, 7, 16, 80, 72},
        {"two lines", 50, 7, 16, 72, 80},
        {"five lines use 24", 200, 7, 20, 48, 104},
        {"six lines use 16", 250, 7, 20, 40, 112},
        {"127 pixels of lines: stays", 7 * 296 / 7, 7, 19, 24, 128}, // 7 lines x 19 = 133 > 127
        {"exactly 127 pixels: stays", 1, 296, 127, 24, 128},
        {"longer than the edit: stays", 5000, 7, 16, 24, 128},
        {"no metrics: stays", 10, 0, 0, 24, 128},
    };
    for (const Case& c : cases) {
        const Box b = MessageEditPlacement(c.length, c.average, c.lineHeight);
        EXPECT_EQ(b.x, 84) << c.what;
        EXPECT_EQ(b.width, 296) << c.what;
        EXPECT_EQ(b.y, c.y) << c.what;
        EXPECT_EQ(b.height, c.height) << c.what;
    }
    // The count rounds up: one pixel over the width starts a second line, while an exact fit stays
    // on one.
    EXPECT_EQ(MessageLineCount(297, 1, 296), 2);
    EXPECT_EQ(MessageLineCount(296, 1, 296), 1);
}

// Products are divided with truncation, so 50 x 301 / 100 gives 150. In the last row 15 x 100 over
// a range of 10 gives 150, capped at the width of 100; subtracting the lower bound first would
// give 50.
TEST(Layout, ProgressWidthNeverDividesByZero)
{
    struct Case {
        int pos, lower, upper, width, expected;
    } cases[] = {
        {0, 0, 100, 300, 0},     {100, 0, 100, 300, 300}, {50, 0, 100, 301, 150}, {33, 0, 100, 300, 99},
        {5, 10, 10, 300, 0},     // empty range
        {5, 10, 0, 300, 0},      // inverted range
        {150, 0, 100, 300, 300}, // beyond the range: the whole bar, not more
        {-20, 0, 100, 300, 0},   {50, 0, 100, 0, 0},      {15, 10, 20, 100, 100}, // the lower bound is not subtracted (the pages use 0..100)
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressBarWidth(c.pos, c.lower, c.upper, c.width), c.expected)
            << c.pos << " in " << c.lower << ".." << c.upper << " over " << c.width;
}

TEST(Layout, WaitLineCyclesThroughThreeDots)
{
    // The displayed text is the only state: the number of dots is read back from the previous
    // line. The fifth expected entry proves that the cycle starts again after the bare text.
    const std::wstring base = L"Cancelling";
    std::wstring line = base;
    const wchar_t* expected[] = {L"Cancelling.", L"Cancelling..", L"Cancelling...", L"Cancelling", L"Cancelling."};
    for (const wchar_t* e : expected) {
        line = NextWaitLine(base, line);
        EXPECT_EQ(line, e);
    }
    // A line that is not the base plus dots comes back unchanged, so another message is not
    // overwritten.
    EXPECT_EQ(NextWaitLine(base, L"Something else entirely"), L"Something else entirely");
    EXPECT_EQ(NextWaitLine(L"", L""), L".");
}

TEST(Layout, PortTextAcceptsOnlyPortNumbers)
{
    const wchar_t* good[] = {L"1", L"8", L"80", L"808", L"8080", L"16000", L"49152", L"65535", L"9999", L"60000"};
    // Rejected texts include a leading zero, signs, spaces and six digits. Five digits alone are
    // not enough either, since 65536 is one past the highest port.
    const wchar_t* bad[] = {L"",    L"0",   L"08",  L"8a", L"123456", L"65536", L"99999",
                            L"+80", L" 80", L"80 ", L"-1", L"0x50",   L"8.0",   L"65540"};
    for (const wchar_t* t : good)
        EXPECT_TRUE(IsPortText(t)) << std::string(t, t + wcslen(t));
    for (const wchar_t* t : bad)
        EXPECT_FALSE(IsPortText(t)) << std::string(t, t + wcslen(t));
}

// Only the first number placeholder is replaced, so the later %lu stays as it is. A doubled
// percent sign becomes a single one, and other specifiers are kept literally.
TEST(Layout, NumberPlaceholderFilledWithoutFormatting)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"Port %d is occupied.", L"Port 8080 is occupied."},
        {L"Port %u", L"Port 8080"},
        {L"Port %hu / %lu", L"Port 8080 / %lu"},
        {L"100%% sure: %u", L"100% sure: 8080"},
        {L"%s %n %x", L"%s %n %x"},
        {L"no placeholder", L"no placeholder"},
        {L"trailing %", L"trailing %"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillNumberPlaceholder(c.text, 8080), c.expected);
}

TEST(Layout, ComboArrowIsAOnePixelV)
{
    const Rect button{100, 2, 117, 20};
    const std::vector<Point> pixels = ComboArrowPixels(button);
    // Without this stop an empty result would skip the loop and pass.
    ASSERT_FALSE(pixels.empty());
    const int middle = button.left + button.Width() / 2;
    for (size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_GE(pixels[i].x, button.left);
        EXPECT_LT(pixels[i].x, button.right);
        EXPECT_GE(pixels[i].y, button.top);
        EXPECT_LT(pixels[i].y, button.bottom);
        if (i) {
            EXPECT_EQ(pixels[i].x, pixels[i - 1].x + 1);
            // Here the middle is 100 + 17 / 2 = 108: y grows by one per pixel up to that column,
            // then shrinks by one per pixel.
            EXPECT_EQ(pixels[i].y, pixels[i].x <= middle ? pixels[i - 1].y + 1 : pixels[i - 1].y - 1);
        }
    }
    EXPECT_TRUE(ComboArrowPixels(Rect{0, 0, 0, 0}).empty());
    EXPECT_EQ(ComboDroppedWidth(0), 35);
    // A width of 120 gains 25, but 0 gives 35 rather than 25.
    EXPECT_EQ(ComboDroppedWidth(120), 145);
}
