#pragma once
// Control and bitmap ids that several wizard pages share. Every page template has its picture,
// title, close button and details picture at the same ids, and the pages draw from the same skin
// bitmaps (res/ui/bitmaps.txt).

// Controls present on every page.
#define IDC_PAGE_PICTURE 1116
#define IDC_PAGE_TITLE 1117
#define IDC_PAGE_CLOSE 1118
#define IDC_PAGE_DETAIL_PICTURE 1119

// Backgrounds: the whole page, and the start page's details view.
#define IDB_PAGE_BACKGROUND 395
#define IDB_DETAIL_BACKGROUND 271

// The page's X button, by state.
#define IDB_PAGE_CLOSE_NORMAL 451
#define IDB_PAGE_CLOSE_HOVER 452
#define IDB_PAGE_CLOSE_PRESSED 453

// The pictured check box on the page background (the start page's acceptance box, the finish
// page's run-web-client box), by the state it is shown in: a bright box under the mouse, the
// ticked box while checked, a grey box otherwise.
#define IDB_CHECK_HOVER 431
#define IDB_CHECK_CHECKED 429
#define IDB_CHECK_NORMAL 432
