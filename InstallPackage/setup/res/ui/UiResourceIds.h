#pragma once
// Resource and control ids of the message boxes, the port prompt and the skin's bitmaps.

// Dialog templates.
#define IDD_MESSAGE_BOX 320
#define IDD_QUESTION_BOX 321
#define IDD_PORT_PROMPT 103

// Controls of the boxes.
#define IDC_BOX_CLOSE 1118
#define IDC_BOX_ICON 1111
#define IDC_BOX_WAIT_LINE 1188
#define IDC_BOX_MESSAGE (-1)
#define IDC_PORT_EDIT 1023
#define IDC_PORT_TEXT 1189

// Bitmaps (made at build time from bitmaps.txt).
#define IDB_BOX_BACKGROUND 394
#define IDB_WARNING_ICON 319
#define IDB_QUESTION_ICON 360
#define IDB_CLOSE_NORMAL 358
#define IDB_CLOSE_HOVER 357
#define IDB_CLOSE_PRESSED 359
