#pragma once
// Resource and control ids of the restart page (template 417).
#include "PageIds.h"

#define IDD_RESTART_PAGE 417

#define IDC_RESTART_PICTURE 1194
#define IDC_RESTART_HEADING 1033
#define IDC_RESTART_RESULT 1188
#define IDC_RESTART_ADVICE 1189
#define IDC_RESTART_NOW 1191
#define IDC_RESTART_NOW_LABEL 1190
#define IDC_RESTART_LATER 1107
#define IDC_RESTART_LATER_LABEL 1136
#define IDC_RESTART_NOTE 1192
#define IDC_RESTART_COMPLETE 1123

// The page's background (the configuration-warning page's too).
#define IDB_RESTART_BACKGROUND 424
// The two choices, by state: under the mouse, chosen, not chosen (the skin's table).
#define IDB_RESTART_CHOICE_HOVER 456
#define IDB_RESTART_CHOICE_CHECKED 466
#define IDB_RESTART_CHOICE_NORMAL 458
