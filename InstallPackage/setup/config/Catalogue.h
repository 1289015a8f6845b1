#pragma once
// The fixed model of the package family: product types, product GUIDs, component ids, runtime
// redistributables, product bitmaps and the language table. Every build carries every row.
#include <map>
#include <string>
#include <utility>

#include "../winui/CString.h"
#include "Codes.h"

namespace SetUp {

// ProductType text of the package configuration -> number (compared exactly, case included).
extern const std::map<std::string, int> g_mapProductType;
// Product type -> GUID naming the product's uninstall key (none for the language pack, 10).
extern const std::map<int, std::string> g_mapProductGUID;
// Product type -> product word of the user-data folder names.
extern const std::map<int, std::string> g_mapProductName;
// Component id -> component name (also the name of the component's folder).
extern const std::map<int, std::string> g_mapComponentName;
// Sub-folders of an install root.
extern const std::map<int, std::string> g_mapServerDir;

// Runtime redistributables, keyed by (version index, architecture): version index 0 the 2008,
// 1 the 2013, 2 the 2010, 3 the 2015 runtime; architecture 0 x86, 1 x64.
using VCRedistKey = std::pair<int, int>;
extern const std::map<VCRedistKey, unsigned short> g_mapVCRedistResID;
extern const std::map<VCRedistKey, std::string> g_mapVCRedistGUID;
extern const std::map<VCRedistKey, std::string> g_mapVCRedistExe;

// Product type -> bitmap resource shown on the wizard pages.
extern const std::map<int, int> g_mapProductBitmap;

// Language display name -> (UI language number, ICU collation name of the database). Filled once
// by the UI text manager at start-up.
extern std::map<CString, std::pair<int, std::string>> g_mapLanguage;

// The built-in GUID of the standard full platform (row 0), of the desktop client (row 1), and of
// the alternate full package.
constexpr const char* kAltFullPackageGuid = "{9a990d1f-2a1a-4dd7-afc8-744cf83314ba}";

std::string GetComponentName(int componentId);
std::string GetServerDir(int key);
// Windows service name of a stream media service by brand type and edition (0, 1, 2).
std::string GetStreamProductName(int brandType, int edition);
// The brand name plays no part in the name; kept for callers that pass it.
std::string GetStreamProductName(int brandType, const std::string& brandName, int edition);

} // namespace SetUp
