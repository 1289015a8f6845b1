/*
 * Computes positions, sizes and short texts for the dialogs and skinned controls from plain
 * numbers and strings. Results depend on the arguments alone and nothing is carried between calls,
 * so the functions may be called in any order. The edit placement builds on the line count, and
 * products of text lengths and character or line sizes are formed in 64 bits or in double before
 * they are narrowed to int.
 */
#include "Layout.h"

#include <algorithm>
#include <cmath>
#include <regex>

namespace UiLayout {

Point CenterOnLastPage(const Rect& lastPage, const Rect& desktop, int width, int height)
{
    Point p;
    if (lastPage.left == -1 && lastPage.top == -1) {
        p.x = desktop.Width() / 2 - width / 2;
        p.y = desktop.Height() / 2 - height / 2;
    } else {
        p.x = lastPage.left + lastPage.Width() / 2 - width / 2;
        p.y = lastPage.top + lastPage.Height() / 2 - height / 2;
    }
    p.x = std::max(p.x, 0);
    p.y = std::max(p.y, 0);
    return p;
}

Box MessageActionButton(int boxWidth, int boxHeight, int captionLength, int averageCharWidth)
{
    const long long measured = static_cast<long long>(std::max(captionLength, 0)) * std::max(averageCharWidth, 0);
    Box b;
    b.height = 32;
    b.y = boxHeight - 48;
    if (measured > 96) {
        // The inner max keeps the cap at 96 or more in a narrow box. In a 400-pixel box, 20
        // characters of 8 pixels measure 160, so the button is 160 wide at x = 216.
        b.width = static_cast<int>(std::min<long long>(measured, std::max(boxWidth - 48, 96)));
        b.x = boxWidth - b.width - 24;
    } else {
        b.width = 96;
        b.x = boxWidth - 120;
    }
    return b;
}

int MessageLineCount(int textLength, int averageCharWidth, int clientWidth)
{
    if (textLength <= 0 || averageCharWidth <= 0 || clientWidth <= 0)
        return 0;
    // 100 characters of 7 pixels in a width of 296 give 2.36, hence 3 lines.
    return static_cast<int>(std::ceil(static_cast<double>(textLength) * averageCharWidth / clientWidth));
}

Box MessageEditPlacement(int textLength, int averageCharWidth, int lineHeight)
{
    const int editWidth = 296, editHeight = 128;
    Box edit{84, 24, editWidth, editHeight};
    const int lines = MessageLineCount(textLength, averageCharWidth, editWidth);
    if (lines <= 0)
        return edit;
    const long long used = static_cast<long long>(lines) * lineHeight;
    // The cap of 2^30 lets the result fit an int. Three lines of 16 pixels use 48, so off is 40
    // and the edit ends at y = 64 with height 88.
    int off = static_cast<int>((editHeight - std::min<long long>(used, 1LL << 30)) / 2);
    if (off <= 0)
        return edit;
    if (lines == 5)
        off = 24;
    else if (lines == 6)
        off = 16;
    edit.y += off;
    edit.height -= off;
    return edit;
}

int ProgressBarWidth(int position, int lower, int upper, int clientWidth)
{
    if (upper <= lower || clientWidth <= 0)
        return 0;
    // The position is scaled by width / (upper - lower) without subtracting the lower bound.
    const double width = position * (static_cast<double>(clientWidth) / (static_cast<double>(upper) - lower));
    if (!(width > 0))
        return 0;
    if (width >= clientWidth)
        return clientWidth;
    return static_cast<int>(width);
}

std::wstring NextWaitLine(const std::wstring& base, const std::wstring& current)
{
    if (current.size() < base.size())
        return current;
    // The step is picked from the difference in length alone: "Wait.." over "Wait" differs by 2
    // and becomes "Wait...".
    switch (current.size() - base.size()) {
    case 0: return base + L".";
    case 1: return base + L"..";
    case 2: return base + L"...";
    case 3: return base;
    default: return current;
    }
}

bool IsPortText(const std::wstring& text)
{
    // The alternatives cover 1-9999, 10000-59999, 60000-64999, 65000-65499, 65500-65529 and
    // 65530-65535. The match must span the whole text, so an empty one fails.
    static const std::wregex port(
        L"([1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])",
        std::regex::ECMAScript);
    return std::regex_match(text, port);
}

std::wstring FillNumberPlaceholder(const std::wstring& text, unsigned long value)
{
    std::wstring out;
    bool filled = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        if (text[i + 1] == L'%') {
            out += L'%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < text.size() && (text[j] == L'h' || text[j] == L'l'))
            ++j;
        // Once one number is in, later conversions are copied literally. With 5, "100%% of %lu"
        // becomes "100% of 5".
        if (!filled && j < text.size() && (text[j] == L'u' || text[j] == L'd' || text[j] == L'i')) {
            out += std::to_wstring(value);
            filled = true;
            i = j;
            continue;
        }
        out += text[i];
    }
    return out;
}

int CenteredLineOffset(int clientHeight, int lineHeight)
{
    return (clientHeight - lineHeight) / 2;
}

std::vector<Point> ComboArrowPixels(const Rect& button)
{
    std::vector<Point> pixels;
    const int bw = button.Width(), bh = button.Height();
    if (bw <= 0 || bh <= 0)
        return pixels;
    const int dx = (bw - 8) / 2 - 1;
    const int dy = (bh - 4) / 2 - 1;
    const int middle = button.left + bw / 2;
    const int end = button.right - dx;
    // An 18 x 18 button at the origin starts at (5, 7), runs down to (8, 10), has its tip at (9,
    // 11) and climbs back to (13, 7).
    int x = button.left + dx + 1;
    int y = button.top + dy + 1;
    for (; x <= middle - 1; ++x, ++y)
        pixels.push_back({x, y});
    for (; x <= end - 1; ++x, --y)
        pixels.push_back({x, y});
    return pixels;
}

int ComboDroppedWidth(int widestTextExtent)
{
    return std::max(widestTextExtent, 10) + 25;
}

} // namespace UiLayout
