// The close button's skin, once for every page.
#include "PageSkin.h"

#include "res/pages/InstallPageIds.h"

namespace Pages {

void SkinCloseButton(CButtonST& button)
{
    button.LoadStateImages(IDB_PAGE_CLOSE_HOVER, IDB_PAGE_CLOSE_PRESSED, IDB_PAGE_CLOSE_NORMAL, 0, 0, 0, 0, 0);
    button.UseParentBackground(FALSE);
    button.SetBorderVisible(FALSE, FALSE);
}

void SkinCloseButtonDisabled(CButtonST& button)
{
    button.LoadStateImages(IDB_CLOSE_DISABLED, IDB_CLOSE_DISABLED, IDB_CLOSE_DISABLED, IDB_CLOSE_DISABLED, 0, 0, 0, 0);
}

} // namespace Pages
