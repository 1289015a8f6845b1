#pragma once
// A wizard page of the tests' own, holding one of each skinned control.
#define IDD_TEST_PAGE 900
#define IDC_T_PRIMARY 1001
#define IDC_T_SECONDARY 1002
#define IDC_T_DARK_PRIMARY 1003
#define IDC_T_DISABLED 1004
#define IDC_T_LONG 1005
#define IDC_T_CHECK 1010
#define IDC_T_PICTURE 1011
#define IDC_T_PROGRESS 1020
#define IDC_T_LINK 1030
#define IDC_T_PLAIN 1031
#define IDC_T_COMBO 1040
#define IDC_T_STATUS 1050
