#pragma once
// Layout arithmetic of the message boxes, the port prompt and the skinned controls. Nothing here
// touches the operating system, so all of it is tested natively as well as under Windows.
#include <string>
#include <vector>

namespace UiLayout {

struct Point {
    int x = 0;
    int y = 0;
};

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// Where a window of the given size goes: over the centre of the last page, or over the centre of
// the desktop while no page has been placed yet (the last page's left and top both -1). Halves are
// truncated toward zero; a negative result becomes 0, so the window's top-left corner is always on
// the screen, also when the desktop is smaller than the window.
Point CenterOnLastPage(const Rect& lastPage, const Rect& desktop, int width, int height);

// The message box's action button: as wide as caption length x average character width, at least
// 96 pixels, right edge 24 pixels from the box's right edge, 48 pixels above its bottom, 32 high.
// A caption too long for the box is capped at the box's width less 48 pixels (it then ends in an
// ellipsis) so the button never leaves the box.
Box MessageActionButton(int boxWidth, int boxHeight, int captionLength, int averageCharWidth);

// Lines a text of the given length needs in an edit of the given client width, measured with an
// average character width: ceil(length x average / width). 0 when nothing can be measured.
int MessageLineCount(int textLength, int averageCharWidth, int clientWidth);

// The message edit of the boxes, at (84, 24) and 296 x 128 in the template, centred vertically by
// its line count: off = (128 - lines x lineHeight) / 2; five lines use 24 and six lines 16; the edit
// moves down by off and loses as much height. With off <= 0 the edit keeps its place.
Box MessageEditPlacement(int textLength, int averageCharWidth, int lineHeight);

// Width in pixels of the filled part of the progress bar. An empty or inverted range, or a
// position outside it, never divides by zero nor paints outside the bar: the result stays within
// 0..clientWidth.
int ProgressBarWidth(int position, int lower, int upper, int clientWidth);

// The wait line after one more tick: base, base., base.., base..., base, ... A current text that is
// not one of these stays as it is.
std::wstring NextWaitLine(const std::wstring& base, const std::wstring& current);

// A port number as the user may type it: 1 to 65535, decimal, no leading zero, nothing else.
bool IsPortText(const std::wstring& text);

// A translated text with one number placeholder, filled without using the text as a format: the
// first integer conversion (%u, %d, %i, %hu, %lu, %ld ...) becomes the number and "%%" becomes "%";
// any other '%' stays as it is, so a faulty translation shows literally instead of crashing.
std::wstring FillNumberPlaceholder(const std::wstring& text, unsigned long value);

// Vertical offset that centres one line of the given height in an edit of the given client height.
int CenteredLineOffset(int clientHeight, int lineHeight);

// The pixels of the combo box's drop-down arrow (a one-pixel V) inside the button rectangle.
std::vector<Point> ComboArrowPixels(const Rect& button);

// Width of the combo box's drop-down list: the widest item's extent, at least 10, plus 25.
int ComboDroppedWidth(int widestTextExtent);

} // namespace UiLayout
