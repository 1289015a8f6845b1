#pragma once
// Resource and control ids of the upgrade page (template 167).
#include "PageIds.h"

#define IDD_UPGRADE_PAGE 167

#define IDC_UPGRADE_HEADING 1125
#define IDC_UPGRADE_VERSIONS 1126
#define IDC_UPGRADE_NOW 1120
#define IDC_UPGRADE_LATER 1197

// The page's background.
#define IDB_UPGRADE_BACKGROUND 425
