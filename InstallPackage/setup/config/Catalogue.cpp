/*
 * Turns the configuration's product type text and the integer codes of Codes.h into GUIDs, names,
 * resource numbers and file names. The path starts at g_mapProductType, where
 * CConfigXmlHandler::LoadConfigFile finds the number that then serves as key to the product
 * tables. Several tables have gaps on purpose or by nature, so lookups go through find and treat a
 * miss as an ordinary result, as the functions at the end do by returning an empty string. All
 * tables are constant except g_mapLanguage, which stays empty until CCharacterMgr fills it.
 */
#include "Catalogue.h"

#include "Codes.h"

namespace SetUp {

// LoadConfigFile cuts a suffix such as "_x64" off the text before it looks here, so the keys carry
// none. A text without a row makes that load fail, so a new product type must get its row here
// first.
const std::map<std::string, int> g_mapProductType = {
    {"FULL", kProductFull},
    {"Client", kProductClient},
    {"ADS", kProductAds},
    {"OpenAPI", kProductOpenApi},
    {"SAC", kProductSac},
    {"ClientMSI", kProductClientMsi},
    {"Calderin", kProductCalderin},
    {"ORLOClient", kProductOrloClient},
    {"ORLOPROMAIN", kProductOrloProMain},
    {"ORLOADS", kProductOrloAds},
    {"Language", kProductLanguage},
    {"DeridadeClient", kProductDeridadeClient},
    {"DeridadePROMAIN", kProductDeridadeProMain},
    {"DeridadeADS", kProductDeridadeAds},
    {"DeridadeOpenAPI", kProductDeridadeOpenApi},
    {"VarnetPro", kProductVarnetPro},
    {"VarnetLite", kProductVarnetLite},
    {"WyfeVarnet", kProductWyfeVarnet},
};

// ResolveProductGUID looks here with the brand already applied: product type 1 under brand type 2
// arrives as 7 and takes the row of kProductOrloClient.
const std::map<int, std::string> g_mapProductGUID = {
    {kProductFull, "{0C3CB84E-DC40-42E1-9841-3D47C5863A0D}"},
    {kProductClient, "{E4197C07-D076-43DE-8122-0F96E1A6A516}"},
    {kProductAds, "{A0731D0D-62F1-4E43-82C3-5CF9CBEC981A}"},
    {kProductOpenApi, "{4793F6FC-D3B2-403C-B567-6F95081E0E22}"},
    {kProductSac, "{3BC75284-06F6-4988-8FEF-5A91272C2921}"},
    {kProductClientMsi, "{D74979FF-25BB-4E43-8633-5E9D9C57FFF9}"},
    {kProductCalderin, "{865c894b-f96f-40f0-bc63-ccda8c4fcd13}"},
    {kProductOrloClient, "{0B81FFAC-5921-44EE-B6C6-0E7D3FD24E74}"},
    {kProductOrloProMain, "{6324FFE3-09D4-407F-AF61-8115F3A8111C}"},
    {kProductOrloAds, "{E123EFEF-CB5C-41CB-99F0-2E7E894396FF}"},
    {kProductDeridadeClient, "{2EEC3128-4975-40AD-ACD6-E60258AA4A15}"},
    {kProductDeridadeProMain, "{CE04A0C0-1967-4A81-A470-649C787FC055}"},
    {kProductDeridadeAds, "{257136A1-983E-490C-949A-3541E73A7CED}"},
    {kProductDeridadeOpenApi, "{A0259094-2270-4C93-AE81-48AF5DF2D281}"},
    {kProductVarnetPro, "{0C3CB84E-DC40-42E1-9841-3D47C5863AAB}"},
    {kProductVarnetLite, "{0C3CB84E-DC40-42E1-9841-3D47C5863AAC}"},
    {kProductWyfeVarnet, "{0C3CB84E-DC40-42E1-9841-3D47C5863AAD}"},
};

// Types 5 and 7 to 14 have no row either, so a lookup must expect a miss.
const std::map<int, std::string> g_mapProductName = {
    {kProductFull, "Site"},
    {kProductClient, "Client"},
    {kProductAds, "ADS"},
    {kProductOpenApi, "OpenAPI"},
    {kProductSac, "SAC"},
    {kProductCalderin, "Calderin"},
    {kProductVarnetPro, "VarnetPro"},
    {kProductVarnetLite, "VarnetLite"},
    {kProductWyfeVarnet, "Varnet"},
};

// Names double as folder names, so spelling and case matter: "Web Service" (5) and "WebService"
// (501) differ only by a blank and belong to different products.
const std::map<int, std::string> g_mapComponentName = {
    {kComponentDatabase, "PostgreSQL11.8"},
    {kComponentDbUpgradeTool, "DBUpgradeTool"},
    {kComponentSms, "SMS"},
    {kComponentSys, "SYS"},
    {kComponentAds, "ADS"},
    {kComponentWebService, "Web Service"},
    {kComponentStreamingGateway, "Streaming Gateway"},
    {kComponentSwms, "SWMS"},
    {kComponentKps, "KPS"},
    {kComponentThirdPluginServer, "ThirdPluginServer"},
    {kComponentQuavServer, "QuavServer"},
    {kComponentExtendedDeviceAccess, "extendeddeviceaccessserver"},
    {kComponentClient, "Client"},
    {kComponentStreamMediaServer, "Stream Media Server"},
    {kComponentAgent, "TuvoAgent"},
    {kComponentJre, "jre"},
    {kComponentNodejs, "nodejs"},
    {kComponentRedis, "redis"},
    {kComponentMinio, "minio"},
    {kComponentBrevant, "brevant"},
    {kComponentOpenDataServer, "OpenDataServer"},
    {kComponentDocument, "Document"},
    {kComponentWyfeVideoSdk, "WyfeVideoSDK"},
    {kComponentSac, "sac"},
    {kComponentMdb, "mdb"},
    {kComponentCalderinCore, "CalderinCore"},
    {kComponentCalderinWebService, "WebService"},
    {kComponentCalderinData, "CalderinData"},
    {kComponentMongoDb, "MongoDB"},
};

// Keys 1 and 2 have no folder; GetServerDir answers them with an empty string.
const std::map<int, std::string> g_mapServerDir = {{0, "VRX Servers"}, {3, "Stream Servers"}, {4, "Client"}};

// The three redistributable tables hold the same seven keys and must be changed together. The key
// {2, 1}, the 2010 runtime for x64, is in none of them.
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

// Product types outside these six have no bitmap row, the brand-specific types among them.
const std::map<int, int> g_mapProductBitmap = {{kProductFull, 311}, {kProductClient, 311},   {kProductAds, 311},
                                               {kProductSac, 311},  {kProductCalderin, 311}, {kProductLanguage, 311}};

std::map<CString, std::pair<int, std::string>> g_mapLanguage;

// No row holds an empty name, so an empty result always means an unknown id.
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

// Both codes are checked before a name is picked: an edition outside 0 to 2 or a brand type other
// than 0, 1 and 2 gives an empty string. Brand types 0 and 2 share one set of names.
std::string GetStreamProductName(int brandType, int edition)
{
    // This range test is what keeps the array index below within its three entries.
    if (edition < 0 || edition > 2)
        return std::string();
    if (brandType == kBrandDefault || brandType == kBrandOrlo) {
        static const char* const names[] = {"Vantrel STREAM", "Vantrel Professional STREAM", "STREAM"};
        return names[edition];
    }
    if (brandType == kBrandDeridade) {
        // Editions 0 and 1 share one name under this brand type, so the edition cannot be worked
        // out from the name here.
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
