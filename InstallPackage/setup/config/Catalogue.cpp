#include "Catalogue.h"

namespace SetUp {

const std::map<std::string, int> g_mapProductType = {
    {"FULL", 0},
    {"Client", 1},
    {"ADS", 2},
    {"OpenAPI", 3},
    {"SAC", 4},
    {"ClientMSI", 5},
    {"Calderin", 6},
    {"ORLOClient", 7},
    {"ORLOPROMAIN", 8},
    {"ORLOADS", 9},
    {"Language", 10},
    {"DeridadeClient", 11},
    {"DeridadePROMAIN", 12},
    {"DeridadeADS", 13},
    {"DeridadeOpenAPI", 14},
    {"VarnetPro", 15},
    {"VarnetLite", 16},
    {"WyfeVarnet", 17},
};

const std::map<int, std::string> g_mapProductGUID = {
    {0, "{0C3CB84E-DC40-42E1-9841-3D47C5863A0D}"},  {1, "{E4197C07-D076-43DE-8122-0F96E1A6A516}"},
    {2, "{A0731D0D-62F1-4E43-82C3-5CF9CBEC981A}"},  {3, "{4793F6FC-D3B2-403C-B567-6F95081E0E22}"},
    {4, "{3BC75284-06F6-4988-8FEF-5A91272C2921}"},  {5, "{D74979FF-25BB-4E43-8633-5E9D9C57FFF9}"},
    {6, "{865c894b-f96f-40f0-bc63-ccda8c4fcd13}"},  {7, "{0B81FFAC-5921-44EE-B6C6-0E7D3FD24E74}"},
    {8, "{6324FFE3-09D4-407F-AF61-8115F3A8111C}"},  {9, "{E123EFEF-CB5C-41CB-99F0-2E7E894396FF}"},
    {11, "{2EEC3128-4975-40AD-ACD6-E60258AA4A15}"}, {12, "{CE04A0C0-1967-4A81-A470-649C787FC055}"},
    {13, "{257136A1-983E-490C-949A-3541E73A7CED}"}, {14, "{A0259094-2270-4C93-AE81-48AF5DF2D281}"},
    {15, "{0C3CB84E-DC40-42E1-9841-3D47C5863AAB}"}, {16, "{0C3CB84E-DC40-42E1-9841-3D47C5863AAC}"},
    {17, "{0C3CB84E-DC40-42E1-9841-3D47C5863AAD}"},
};

const std::map<int, std::string> g_mapProductName = {
    {0, "Site"},     {1, "Client"},     {2, "ADS"},         {3, "OpenAPI"}, {4, "SAC"},
    {6, "Calderin"}, {15, "VarnetPro"}, {16, "VarnetLite"}, {17, "Varnet"},
};

const std::map<int, std::string> g_mapComponentName = {
    {0, "PostgreSQL11.8"},
    {1, "DBUpgradeTool"},
    {2, "SMS"},
    {3, "SYS"},
    {4, "ADS"},
    {5, "Web Service"},
    {6, "Streaming Gateway"},
    {7, "SWMS"},
    {8, "KPS"},
    {9, "ThirdPluginServer"},
    {10, "QuavServer"},
    {11, "extendeddeviceaccessserver"},
    {101, "Client"},
    {102, "Stream Media Server"},
    {103, "TuvoAgent"},
    {200, "jre"},
    {201, "nodejs"},
    {202, "redis"},
    {203, "minio"},
    {204, "brevant"},
    {205, "OpenDataServer"},
    {206, "Document"},
    {207, "WyfeVideoSDK"},
    {300, "sac"},
    {301, "mdb"},
    {500, "CalderinCore"},
    {501, "WebService"},
    {502, "CalderinData"},
    {503, "MongoDB"},
};

const std::map<int, std::string> g_mapServerDir = {{0, "VRX Servers"}, {3, "Stream Servers"}, {4, "Client"}};

const std::map<VCRedistKey, unsigned short> g_mapVCRedistResID = {
    {{0, 0}, 286}, {{1, 0}, 287}, {{2, 0}, 258}, {{3, 0}, 290}, {{0, 1}, 289}, {{1, 1}, 288}, {{3, 1}, 291},
};

const std::map<VCRedistKey, std::string> g_mapVCRedistGUID = {
    {{0, 0}, "{86CE1746-9EFF-3C9C-8755-81EA8903AC34}"}, {{1, 0}, "{f65db027-aff3-4070-886a-0d87064aabb1}"},
    {{2, 0}, "{196BB40D-1578-3D01-B289-BEFC77A11A1E}"}, {{3, 0}, "{A2563E55-3BEC-3828-8D67-E5E8B9E8B675}"},
    {{0, 1}, "{0DF3AE91-E533-3960-8516-B23737F8B7A2}"}, {{1, 1}, "{1b103cea-f037-4504-81de-956057b442c3}"},
    {{3, 1}, "{A2563E55-3BEC-3828-8D67-E5E8B9E8B675}"},
};

const std::map<VCRedistKey, std::string> g_mapVCRedistExe = {
    {{0, 0}, "vcredist2008x86.exe"}, {{1, 0}, "vcredist2013x86.exe"}, {{2, 0}, "vcredist2010x86.exe"},
    {{3, 0}, "vcredist2015x86.exe"}, {{0, 1}, "vcredist2008x64.exe"}, {{1, 1}, "vcredist2013x64.exe"},
    {{3, 1}, "vcredist2015x64.exe"},
};

const std::map<int, int> g_mapProductBitmap = {{0, 311}, {1, 311}, {2, 311}, {4, 311}, {6, 311}, {10, 311}};

std::map<CString, std::pair<int, std::string>> g_mapLanguage;

std::string GetComponentName(int componentId)
{
    const auto row = g_mapComponentName.find(componentId);
    return row == g_mapComponentName.end() ? std::string() : row->second;
}

std::string GetServerDir(int key)
{
    const auto row = g_mapServerDir.find(key);
    return row == g_mapServerDir.end() ? std::string() : row->second;
}

std::string GetStreamProductName(int brandType, int edition)
{
    if (edition < 0 || edition > 2)
        return std::string();
    if (brandType == 0 || brandType == 2) {
        static const char* const names[] = {"Vantrel STREAM", "Vantrel Professional STREAM", "STREAM"};
        return names[edition];
    }
    if (brandType == 1) {
        static const char* const names[] = {"Vantrel Professional STREAM", "Vantrel Professional STREAM", "STREAM"};
        return names[edition];
    }
    return std::string();
}

std::string GetStreamProductName(int brandType, const std::string& /*brandName*/, int edition)
{
    return GetStreamProductName(brandType, edition);
}

} // namespace SetUp
