#pragma once
// Resource and control ids of the start page (template 129).
#include "PageIds.h"

#define IDD_START_PAGE 129

#define IDC_START_PICTURE IDC_PAGE_PICTURE
#define IDC_START_TITLE IDC_PAGE_TITLE
#define IDC_START_CLOSE IDC_PAGE_CLOSE
#define IDC_START_DETAILS_BG IDC_PAGE_DETAIL_PICTURE
#define IDC_START_ACCEPT 1011
#define IDC_START_ACCEPT_TEXT 1000
#define IDC_START_LICENSE 1031
#define IDC_START_DOT 1015
#define IDC_START_DETAILS_LINK 1003
#define IDC_START_DETAILS_TOGGLE 1206
#define IDC_START_NEXT 1120
#define IDC_START_UPGRADE_NOTICE 1195
#define IDC_START_PARTS_HEADING 1157
#define IDC_START_SERVER 1151
#define IDC_START_SERVER_LABEL 1184
#define IDC_START_CLIENT 1153
#define IDC_START_CLIENT_LABEL 1177
#define IDC_START_STREAM 1152
#define IDC_START_STREAM_LABEL 1178
#define IDC_START_DATABASE 1213
#define IDC_START_DATABASE_LABEL 1214
#define IDC_START_TYPE_HEADING 1167
#define IDC_START_NORMAL 1154
#define IDC_START_NORMAL_LABEL 1179
#define IDC_START_MIRROR 1155
#define IDC_START_MIRROR_LABEL 1180
#define IDC_START_SHARED 1156
#define IDC_START_SHARED_LABEL 1181
#define IDC_START_DATA_HEADING 1158
#define IDC_START_DATA_EDIT 1182
#define IDC_START_DATA_BROWSE 1004
#define IDC_START_LANGUAGE_HEADING 1216
#define IDC_START_LANGUAGE 1215
#define IDC_START_PROGRAM_HEADING 1159
#define IDC_START_PROGRAM_EDIT 1183
#define IDC_START_PROGRAM_BROWSE 1005

// Bitmaps of the start page.
#define IDB_START_BACKGROUND IDB_PAGE_BACKGROUND
#define IDB_DETAILS_BACKGROUND IDB_DETAIL_BACKGROUND
// The small X button, by state.
#define IDB_START_CLOSE_NORMAL 344
#define IDB_START_CLOSE_HOVER 345
#define IDB_START_CLOSE_PRESSED 343
// The details toggle (a chevron), by state.
#define IDB_DETAILS_TOGGLE_NORMAL 490
#define IDB_DETAILS_TOGGLE_HOVER 491
#define IDB_DETAILS_TOGGLE_PRESSED 492
// The details toggle while the details view is open (the chevron pointing down), by state.
#define IDB_DETAILS_OPEN_NORMAL 487
#define IDB_DETAILS_OPEN_HOVER 489
#define IDB_DETAILS_OPEN_PRESSED 488
// The install-type radio buttons: under the mouse, chosen, not chosen, disabled.
#define IDB_RADIO_HOVER 348
#define IDB_RADIO_CHECKED 350
#define IDB_RADIO_NORMAL 349
#define IDB_RADIO_DISABLED 455
// The one install type a package offers, chosen and fixed: under the mouse, dimmed, not chosen.
#define IDB_RADIO_FIXED_HOVER 456
#define IDB_RADIO_FIXED 466
#define IDB_RADIO_FIXED_NORMAL 458
// The part check boxes of the details view: under the mouse, checked, not checked, disabled.
#define IDB_OPTION_HOVER 340
#define IDB_OPTION_CHECKED 342
#define IDB_OPTION_NORMAL 341
#define IDB_OPTION_DISABLED 347
// The browse buttons: under the mouse, pressed, normal; dimmed while an upgrade fixes the folder.
#define IDB_BROWSE_HOVER 409
#define IDB_BROWSE_PRESSED 411
#define IDB_BROWSE_NORMAL 410
#define IDB_BROWSE_LOCKED 493
