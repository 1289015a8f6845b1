#pragma once
// Resource and control ids of the licence page (template 163) and its documents.

#define IDD_LICENSE_PAGE 163

#define IDC_LICENSE_VIEW 1019
#define IDC_LICENSE_ACCEPT 1011
#define IDC_LICENSE_CLOSE 1118
#define IDC_LICENSE_PRINT 1044
#define IDC_LICENSE_TITLE 1031
#define IDC_LICENSE_HINT 1032
#define IDC_LICENSE_ACCEPT_TEXT (-1)

#define IDB_LICENSE_BACKGROUND 272

// The licence documents (type RTF): Simplified Chinese, and every other language.
#define IDR_LICENSE_ZH_CN 164
#define IDR_LICENSE_OTHER 323
