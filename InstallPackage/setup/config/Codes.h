#pragma once
// The integer codes of the package family, by name: product types, brand types, install modes,
// install types, maintenance operations, the parts a run installs, component ids, agent server
// types and the start page's modes, with the few tests on them that callers repeat. They stay plain
// ints, so that every function that takes or returns a code keeps its int signature. Free of any
// system header: the portable part of the configuration and its native tests use it too.

namespace SetUp {

// The kinds of code, each a plain int.
using ProductType = int;
using BrandType = int;
using RunMode = int;
using OperateType = int;
using InstallPart = int;
using ComponentId = int;
using AgentServerType = int;

// --- Product types (the ProductType text of the package configuration, turned into a number) ---
constexpr int kProductFull = 0;             // "FULL": the full platform package
constexpr int kProductClient = 1;           // "Client": the desktop client
constexpr int kProductAds = 2;              // "ADS"
constexpr int kProductOpenApi = 3;          // "OpenAPI": the open-API stack
constexpr int kProductSac = 4;              // "SAC": storage access
constexpr int kProductClientMsi = 5;        // "ClientMSI"
constexpr int kProductCalderin = 6;         // "Calderin"
constexpr int kProductOrloClient = 7;       // "ORLOClient": the client under brand type 2
constexpr int kProductOrloProMain = 8;      // "ORLOPROMAIN": the full platform under brand type 2
constexpr int kProductOrloAds = 9;          // "ORLOADS": ADS under brand type 2
constexpr int kProductLanguage = 10;        // "Language": the language pack
constexpr int kProductDeridadeClient = 11;  // "DeridadeClient": the client under brand type 1
constexpr int kProductDeridadeProMain = 12; // "DeridadePROMAIN": the full platform under brand type 1
constexpr int kProductDeridadeAds = 13;     // "DeridadeADS": ADS under brand type 1
constexpr int kProductDeridadeOpenApi = 14; // "DeridadeOpenAPI": open-API under brand type 1
constexpr int kProductVarnetPro = 15;       // "VarnetPro"
constexpr int kProductVarnetLite = 16;      // "VarnetLite"
constexpr int kProductWyfeVarnet = 17;      // "WyfeVarnet"
constexpr int kProductTypeCount = 18;       // types are 0 .. kProductTypeCount - 1

// The three Varnet products.
constexpr bool IsVarnetFamily(int productType)
{
    return productType == kProductVarnetPro || productType == kProductVarnetLite || productType == kProductWyfeVarnet;
}

// The desktop-client packages, which may be installed for the current user only.
constexpr bool IsClientPackage(int productType)
{
    return productType == kProductClient || productType == kProductOrloClient;
}

// The products whose folders and display names are the brand name: Calderin and the Varnet
// products.
constexpr bool IsBrandNamedProduct(int productType)
{
    return productType == kProductCalderin || IsVarnetFamily(productType);
}

// The full platform and the Varnet products, which install the platform's servers and share the
// full package's parts and folding rules.
constexpr bool IsFullFamily(int productType)
{
    return productType == kProductFull || IsVarnetFamily(productType);
}

// --- Brand types (SetUp::BrandType): under which brand the package's products are sold ---
constexpr int kBrandDefault = 0;
constexpr int kBrandDeridade = 1; // FULL, Client, ADS and OpenAPI become the Deridade types
constexpr int kBrandOrlo = 2;     // FULL, Client and ADS become the ORLO types

// --- Install modes (SetUp::RunMode): what the run found registered at start-up ---
constexpr int kInstallModeUndetected = 0;     // before detection
constexpr int kInstallModeFirstInstall = 1;   // the product is not registered
constexpr int kInstallModeSameVersion = 2;    // the same version is registered: maintenance
constexpr int kInstallModeUpgrade = 3;        // an older version is registered
constexpr int kInstallModeNewerInstalled = 6; // a newer version is registered: refused
constexpr int kInstallModePatchUpgrade = 7;   // same version numbers, the package has the newer patch
constexpr int kInstallModePatchOnOlder = 8;   // an older version is registered and the package is a patch: refused

// The two modes that upgrade the registered product.
constexpr bool IsUpgradeMode(int mode)
{
    return mode == kInstallModeUpgrade || mode == kInstallModePatchUpgrade;
}

// --- Install types (the registered "InstallMode" value of a platform installation) ---
constexpr int kInstallTypeNormal = 0;
constexpr int kInstallTypeSharedStorageHotSpare = 1; // the cluster deployment
constexpr int kInstallTypeMirrorHotSpare = 2;

constexpr bool IsHotSpareInstallType(int installType)
{
    return installType == kInstallTypeSharedStorageHotSpare || installType == kInstallTypeMirrorHotSpare;
}

// --- Maintenance operations (SetUp::OperateType), chosen when the same version is registered ---
constexpr int kOperateNone = 0; // nothing chosen yet
constexpr int kOperateRepair = 1;
constexpr int kOperateModify = 2;
constexpr int kOperateRemove = 3;

// --- Parts (SetUp::InstallPart): what the pages and the silent start select ---
constexpr int kPartPlatformServers = 0;
constexpr int kPartOpenApi = 1;
constexpr int kPartAds = 2;
constexpr int kPartStreamMediaServer = 3;
constexpr int kPartClient = 4;
constexpr int kPartStorageAccess = 5;
constexpr int kPartCalderin = 6;
constexpr int kPartDatabaseOnly = 7; // database, system service and agent only

// --- Component ids (SetUp::ComponentId) ---
// 0-11: the database, its upgrade tool and the platform's servers.
constexpr int kComponentDatabase = 0;
constexpr int kComponentDbUpgradeTool = 1;
constexpr int kComponentSms = 2;
constexpr int kComponentSys = 3; // the central server
constexpr int kComponentAds = 4;
constexpr int kComponentWebService = 5;
constexpr int kComponentStreamingGateway = 6;
constexpr int kComponentSwms = 7;
constexpr int kComponentKps = 8;
constexpr int kComponentThirdPluginServer = 9;
constexpr int kComponentQuavServer = 10;
constexpr int kComponentExtendedDeviceAccess = 11;
// 101-103: the desktop client, the stream media server and the agent.
constexpr int kComponentClient = 101;
constexpr int kComponentStreamMediaServer = 102;
constexpr int kComponentAgent = 103;
// 200-207: the open-API stack.
constexpr int kComponentJre = 200;
constexpr int kComponentNodejs = 201;
constexpr int kComponentRedis = 202;
constexpr int kComponentMinio = 203;
constexpr int kComponentBrevant = 204;
constexpr int kComponentOpenDataServer = 205;
constexpr int kComponentDocument = 206;
constexpr int kComponentWyfeVideoSdk = 207;
// 300-301: storage access.
constexpr int kComponentSac = 300;
constexpr int kComponentMdb = 301;
// 500-503: the Calderin product ("WebService" here is not the platform's "Web Service", 5).
constexpr int kComponentCalderinCore = 500;
constexpr int kComponentCalderinWebService = 501;
constexpr int kComponentCalderinData = 502;
constexpr int kComponentMongoDb = 503;

constexpr bool IsOpenApiComponent(int componentId)
{
    return componentId >= kComponentJre && componentId <= kComponentWyfeVideoSdk;
}

// --- Agent server types (SetUp::AgentServerType): what the agent is told it runs beside ---
constexpr int kAgentServerNone = -1;
constexpr int kAgentServerCentral = 0;
constexpr int kAgentServerStreaming = 2;
constexpr int kAgentServerOpenApi = 3;
constexpr int kAgentServerStorage = 4;
constexpr int kAgentServerAltCentral = 5; // central servers of the alternate full package

// --- Start modes of the start page: which details layout and checks it uses ---
// The open-API package's placement, decided at start-up, is its start mode: kStartModeOpenApi by
// default, kStartModeOpenApiBeside or kStartModeOpenApiBesideSys beside an installed platform.
constexpr int kStartModeFull = 0;             // FULL: parts, three install types, both folders, collation
constexpr int kStartModeOpenApi = 1;          // open-API package, default placement
constexpr int kStartModeProgramFolder = 2;    // set by no package
constexpr int kStartModeOpenApiBeside = 3;    // open-API beside a FULL product without SYS, or beside SAC
constexpr int kStartModeOpenApiBesideSys = 4; // open-API beside a FULL product with the SYS service
constexpr int kStartModeStorage = 5;          // storage access, Calderin
constexpr int kStartModeClient = 6;           // desktop client
constexpr int kStartModeNoDetails = 7;        // set by no package
constexpr int kStartModeAltFull = 8;          // alternate full package, ADS
constexpr int kStartModeVarnet = 9;           // the Varnet products

} // namespace SetUp
