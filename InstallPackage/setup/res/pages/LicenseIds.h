#pragma once
// Resource and control ids of the licence page (template 163) and its documents.
#include "PageIds.h"

#define IDD_LICENSE_PAGE 163

#define IDC_LICENSE_VIEW 1019
#define IDC_LICENSE_ACCEPT 1011
#define IDC_LICENSE_CLOSE IDC_PAGE_CLOSE
#define IDC_LICENSE_PRINT 1044
#define IDC_LICENSE_TITLE 1031
#define IDC_LICENSE_HINT 1032
#define IDC_LICENSE_ACCEPT_TEXT (-1)

#define IDB_LICENSE_BACKGROUND 272
// The acceptance box: under the mouse, checked, not checked.
#define IDB_LICENSE_CHECK_HOVER IDB_CHECK_HOVER
#define IDB_LICENSE_CHECK_CHECKED 446
#define IDB_LICENSE_CHECK_NORMAL 434

// The licence documents (type RTF): Simplified Chinese, and every other language.
#define IDR_LICENSE_ZH_CN 164
#define IDR_LICENSE_OTHER 323
