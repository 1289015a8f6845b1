#pragma once
// UI texts by key for the controls and boxes (the installer's text tables; the key itself while no
// table is linked in).
#include <string>

#include "winui/CString.h"

CString UiText(const char* key);
std::wstring UiString(const char* key);
