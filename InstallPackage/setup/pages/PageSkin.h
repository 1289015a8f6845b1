#pragma once
// The skin the pages share: the close button in a page's top corner.
#include "controls/ButtonST.h"

namespace Pages {

// The white cross on the page's own background, brighter under the mouse, without a border.
void SkinCloseButton(CButtonST& button);
// The grey cross in every state: the page cannot be closed now.
void SkinCloseButtonDisabled(CButtonST& button);

} // namespace Pages
