#pragma once
// Templates and control ids of the uninstall progress page (template 143) and the uninstall finish page
// (template 157).
#include "PageIds.h"

#define IDD_UNINSTALLING_PAGE 143
#define IDD_UNINSTALL_FINISH_PAGE 157

// The progress page: its status line and its bar.
#define IDC_UNINSTALL_STATUS 1108
#define IDC_UNINSTALL_PROGRESS 1121
// The finish page: its picture, its Complete button and its message (a static without an id).
#define IDC_UNINSTALL_FINISH_PICTURE 1131
#define IDC_UNINSTALL_COMPLETE 1123
#define IDC_UNINSTALL_MESSAGE (-1)

// The finish page's background (page_bitmaps.txt, shared with the install finish page).
#define IDB_UNINSTALL_FINISH_BACKGROUND 275
