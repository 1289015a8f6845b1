#pragma once
// The skin the pages share: the close button in a page's top corner, the finish pages' colours.
#include "controls/ButtonST.h"

namespace Pages {

// The finish pages' message: a run that did what it was asked, and one that did not.
constexpr COLORREF kDoneColour = RGB(0x02, 0xBF, 0x0F);
constexpr COLORREF kFailedColour = RGB(0xF5, 0x25, 0x2C);

// The white cross on the page's own background, brighter under the mouse, without a border.
void SkinCloseButton(CButtonST& button);
// The grey cross in every state: the page cannot be closed now.
void SkinCloseButtonDisabled(CButtonST& button);

} // namespace Pages
