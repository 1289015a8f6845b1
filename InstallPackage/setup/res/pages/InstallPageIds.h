#pragma once
// Templates and control ids of the progress page and the install finish page.
#include "PageIds.h"

#define IDD_INSTALLING_PAGE 102
#define IDD_INSTALL_FINISH_PAGE 132

#define IDC_INSTALL_PROGRESS 1121
#define IDC_INSTALL_HEADING 1122
#define IDC_INSTALL_STATUS 1129
#define IDC_INSTALL_CANCEL 1003
#define IDC_FINISH_PICTURE 1131
#define IDC_FINISH_RUN_WEB 1008
#define IDC_FINISH_RUN_WEB_LABEL 1128
#define IDC_FINISH_COMPLETE 1123

// Bitmaps of these two pages only (made from page_bitmaps.txt).
#define IDB_FINISH_BACKGROUND 275
#define IDB_CLOSE_DISABLED 450
