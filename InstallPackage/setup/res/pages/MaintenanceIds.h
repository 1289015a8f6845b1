#pragma once
// Resource and control ids of the maintenance page (template 155): the page a run opens when the same
// version of the product is installed (repair, modify, remove).
#include "PageIds.h"

#define IDD_MAINTENANCE_PAGE 155

#define IDC_MAINT_PICTURE 1116
#define IDC_MAINT_TITLE 1117
#define IDC_MAINT_CLOSE 1118
#define IDC_MAINT_HEADING 1171
#define IDC_MAINT_SUBHEADING 1172
// The three actions: radio, label, description line.
#define IDC_MAINT_MODIFY 1107
#define IDC_MAINT_MODIFY_LABEL 1134
#define IDC_MAINT_MODIFY_LINE 1173
#define IDC_MAINT_REPAIR 1106
#define IDC_MAINT_REPAIR_LABEL 1135
#define IDC_MAINT_REPAIR_LINE 1174
#define IDC_MAINT_REMOVE 1133
#define IDC_MAINT_REMOVE_LABEL 1108
#define IDC_MAINT_REMOVE_LINE 1175
// The part boxes of Modify and their labels; the database-set box stays hidden and disabled.
#define IDC_MAINT_SERVER 1169
#define IDC_MAINT_SERVER_LABEL 1185
#define IDC_MAINT_CLIENT 1170
#define IDC_MAINT_CLIENT_LABEL 1186
#define IDC_MAINT_STREAM 1009
#define IDC_MAINT_STREAM_LABEL 1187
#define IDC_MAINT_DATABASE_SET 1010
#define IDC_MAINT_SPARE 1188
// The database folder of an added server part: its line with the free space, the edit, the chooser;
// the collation language's label and list.
#define IDC_MAINT_DATA_LINE 1210
#define IDC_MAINT_PARTS_HEADING 1211
#define IDC_MAINT_DATA_EDIT 1208
#define IDC_MAINT_DATA_BROWSE 1209
#define IDC_MAINT_COLLATION_LABEL 1217
#define IDC_MAINT_COLLATION 1216
#define IDC_MAINT_NEXT 1120
#define IDC_MAINT_CANCEL 1003

// The page's background (the restart and configuration-warning pages' too).
#define IDB_MAINT_BACKGROUND 424
// The action radios by state: under the mouse, chosen, not chosen.
#define IDB_MAINT_RADIO_HOVER 456
#define IDB_MAINT_RADIO_CHECKED 466
#define IDB_MAINT_RADIO_NORMAL 458
// The part boxes by state: under the mouse, checked, not checked, disabled, disabled and checked.
#define IDB_MAINT_BOX_HOVER 430
#define IDB_MAINT_BOX_CHECKED 445
#define IDB_MAINT_BOX_NORMAL 433
#define IDB_MAINT_BOX_DISABLED 427
#define IDB_MAINT_BOX_DISABLED_CHECKED 439
// The folder chooser: under the mouse, pressed, normal; disabled.
#define IDB_MAINT_BROWSE_HOVER 409
#define IDB_MAINT_BROWSE_PRESSED 411
#define IDB_MAINT_BROWSE_NORMAL 410
#define IDB_MAINT_BROWSE_DISABLED 493
