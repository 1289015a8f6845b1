// Stands in for the start page's hand-over to the progress page: records that the hand-over
// happened and whether the start page had already given way.
#include "PagesTest.h"
#include "pages/StartDlg.h"

HandOverRecord& HandOver()
{
    static HandOverRecord record;
    return record;
}

void CStartDlg::RunProgressPage()
{
    HandOver().startPageVisible = IsWindowVisible(GetSafeHwnd()) != FALSE;
    ++HandOver().count;
}
