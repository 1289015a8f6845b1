// The platform's process names and services, the start page's check by product type and the silent installation's
// parts, folders and free-space arithmetic.
#include "PlatformProcesses.h"

#include "config/Codes.h"

namespace SetUp {

// Turns a product type, a brand or a command line into the names, lists and folders the installer
// acts on. The functions keep no state and ask the system nothing: drive letter, registered
// folders and disk geometry come in as arguments, so equal input gives equal output. A product
// type without a case of its own gives an empty list or kNone, and an unknown brand gives an empty
// client name, which callers must expect.
const char* const kWatchdogExeNames[3] = {"TuvoAgentGUI.exe", "WatchDog.exe", "Watchdog.exe"};
const char* const kClientCompanionExeNames[2] = {"TuvoPD.exe", "TuvoWebEngineProcess.exe"};
const char kVideoPlayerExeName[] = "Pelvane.exe";
// The same text as the first entry of kWatchdogExeNames; a change of the agent's name has to reach
// both.
const char kAgentGuiExeName[] = "TuvoAgentGUI.exe";
const char kProfessionalClientExeName[] = "VantrelProfessionalClient.exe";

std::string ClientExeName(int brandType, const std::string& brandName, const std::string& packageClientName,
                          bool professional)
{
    // The professional flag matters for the first two brands only. For kBrandDeridade a brand name
    // "Abc" gives "AbcControlClient.exe" in either edition.
    switch (brandType) {
    case kBrandDefault:
    case kBrandOrlo: return professional ? std::string(kProfessionalClientExeName) : packageClientName;
    case kBrandDeridade: return brandName + "ControlClient.exe";
    default: return std::string();
    }
}

bool ImagePathHasBrand(const std::string& imagePath, const std::string& brandName)
{
    // An empty brand name is in every path: it names no product, so it makes nothing a target.
    return !brandName.empty() && imagePath.find(brandName) != std::string::npos;
}

std::string NpfFolderOf(const std::string& installPath)
{
    // Only the last component is replaced: "D:\Brand" gives "D:\Npf".
    const size_t slash = installPath.find_last_of('\\');
    return (slash == std::string::npos ? installPath : installPath.substr(0, slash)) + "\\Npf";
}

std::vector<std::string> ServicesToStop(int productType, const std::vector<std::string>& streamServiceNames)
{
    switch (productType) {
    case kProductFull: {
        // The list is built in three pieces because the stream services belong between nginx and
        // the device gateway, and the order of the list is the stopping order.
        std::vector<std::string> names = {"TuvoAgent", "VRX", "PostgreSQL", "nginx"};
        names.insert(names.end(), streamServiceNames.begin(), streamServiceNames.end());
        names.insert(names.end(), {"3rd Party Device Access Gateway", "KPS", "QuavServer", "SYS", "ADS", "SWMS"});
        return names;
    }
    case kProductAds: return {"TuvoAgent", "PostgreSQL", "ADS"};
    case kProductOpenApi:
        return {"TuvoAgent", "PostgreSQL",  "nginx",          "redis",         "minio",
                "Brevant",   "Brevant-web", "Brevant-portal", "OpenDataServer"};
    case kProductSac: return {"TuvoAgent"};
    default: return {};
    }
}

PreInstallCheck PreInstallCheckOf(int productType)
{
    // The full family is tested first, since it is a group decided by IsFullFamily and not a
    // single case value.
    if (IsFullFamily(productType))
        return PreInstallCheck::kFull;
    switch (productType) {
    case kProductAds:
    case kProductOpenApi:
    case kProductSac: return PreInstallCheck::kAgentOnly;
    default: return PreInstallCheck::kNone;
    }
}

std::vector<int> SilentInstallParts(int productType, bool* serverSelected)
{
    // The pointer may be null. When given, it is written for every product type, so the caller
    // never reads a stale value: false for ADS, open API and storage access.
    if (serverSelected)
        *serverSelected = IsFullFamily(productType);
    if (IsFullFamily(productType))
        return {kPartPlatformServers};
    switch (productType) {
    case kProductAds: return {kPartAds};
    case kProductOpenApi: return {kPartOpenApi};
    case kProductSac: return {kPartStorageAccess};
    default: return {};
    }
}

int FreeMiB(unsigned long sectorsPerCluster, unsigned long bytesPerSector, unsigned long freeClusters)
{
    // With 8 sectors of 512 bytes a cluster has 4096 bytes; 1,000,000 free clusters then make
    // 3906.25 MiB, returned as 3906.
    const double clusterBytes =
        static_cast<double>(static_cast<unsigned long long>(sectorsPerCluster) * bytesPerSector);
    const double mib = static_cast<double>(freeClusters) * (clusterBytes / 1073741824.0) * 1024.0;
    // More than an int holds is plenty.
    return mib >= 2147483647.0 ? 2147483647 : static_cast<int>(mib);
}

std::string SilentInstallRoot(wchar_t systemDrive, const std::string& brandName)
{
    // The cast keeps a single narrow character, which is enough for a drive letter: L'C' and
    // "Brand" give "C:\Program Files (x86)\Brand".
    return std::string(1, static_cast<char>(systemDrive)) + ":\\Program Files (x86)\\" + brandName;
}

std::string QuietClientFolder(const std::string& commandLine, bool allUsers, wchar_t systemDrive,
                              const std::string& userProfile, const std::string& brandName)
{
    // The comparison is exact, so "/Q" or "/q " with a trailing space is returned unchanged as the
    // folder.
    if (commandLine != "/q")
        return commandLine;
    if (allUsers)
        return SilentInstallRoot(systemDrive, brandName);
    return userProfile + "\\AppData\\Roaming\\" + brandName;
}

std::string QuietClientReinstallFolder(const std::string& commandLine, bool allUsers, const std::string& machineFolder,
                                       const std::string& userFolder, wchar_t systemDrive, const std::string& brandName)
{
    // Here a command line other than "/q" is not used as a folder itself; it only selects the
    // registered ones.
    if (commandLine != "/q")
        return allUsers ? machineFolder : userFolder;
    if (allUsers && !machineFolder.empty())
        return machineFolder;
    // The brand's folder, as a first installation's: the client never lands in Program Files itself.
    return SilentInstallRoot(systemDrive, brandName);
}

} // namespace SetUp
