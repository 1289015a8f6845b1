#pragma once
// What the installer decides about the platform's running programs and a first installation without
// pages, free of any system call: the exe names it looks for, the services it stops, which check the
// start page runs for a product type, the parts and folders of a silent installation and the
// free-space arithmetic. The engine and the pages ask the system; the answers they act on come from here.
#include <string>
#include <vector>

namespace SetUp {

// The agent and the older watchdogs, in the order they are tested; a process of one of these names
// counts only when its image lies in a folder of ours (CProcessMgr::OwnProgramFolders).
extern const char* const kWatchdogExeNames[3];
// The desktop client's companion processes, ended before an installation; like the agents, only those
// whose image lies in a folder of ours.
extern const char* const kClientCompanionExeNames[2];
// The video player, which holds the platform's files open while it runs.
extern const char kVideoPlayerExeName[];
// The agent's service manager, which the ADS, open-API and storage-access packages wait for.
extern const char kAgentGuiExeName[];
// The professional edition's client, shared by the default and the second brand.
extern const char kProfessionalClientExeName[];

// The desktop client's exe file name for a brand type: "" for a brand without a client.
// packageClientName is the package's own client name (the non-professional edition of brand types
// 0 and 2); brand type 1 names its client after the brand in both editions.
std::string ClientExeName(int brandType, const std::string& brandName, const std::string& packageClientName,
                          bool professional);

// A process image path belongs to the brand when it contains the brand name (case counts). An empty
// brand name matches no path: it would make every process of an agent's name a target.
bool ImagePathHasBrand(const std::string& imagePath, const std::string& brandName);

// The capture driver's folder: beside the install folder ("D:\P\Brand" gives "D:\P\Npf"). A path
// with a trailing backslash gives the folder inside it, one without any backslash "<path>\Npf".
std::string NpfFolderOf(const std::string& installPath);

// The services that StopServices stops for the product type, in order; the three stream-service
// names come from the caller (edition 2, 0 and 1 of the package's brand), since they depend on it.
std::vector<std::string> ServicesToStop(int productType, const std::vector<std::string>& streamServiceNames);

// The checks the start page runs before it installs a product type.
enum class PreInstallCheck {
    kNone,      // nothing is tested
    kFull,      // 64-bit Windows, no video player, no desktop client; companions and watchdogs ended
    kAgentOnly, // the agent's service manager must not run
};
PreInstallCheck PreInstallCheckOf(int productType);

// The parts a silent installation of the product type installs; empty for a product type that has
// no silent installation. serverSelected is set for the products that install the platform servers.
std::vector<int> SilentInstallParts(int productType, bool* serverSelected);

// Below this many MiB free on the target drive a silent installation does not start.
constexpr int kSilentInstallMinimumFreeMiB = 3072;

// Free MiB from the drive's cluster geometry, truncated. The product of the cluster size is taken in
// 64 bits: a large cluster count times a large cluster size must not wrap.
int FreeMiB(unsigned long sectorsPerCluster, unsigned long bytesPerSector, unsigned long freeClusters);

// The root a silent installation goes into: "<drive>:\Program Files (x86)\<brand>".
std::string SilentInstallRoot(wchar_t systemDrive, const std::string& brandName);

// A quiet client installation's folder: the command line itself, or for exactly "/q" the default one,
// "<drive>:\Program Files (x86)\<brand>" for all users, "<profile>\AppData\Roaming\<brand>" per user.
std::string QuietClientFolder(const std::string& commandLine, bool allUsers, wchar_t systemDrive,
                              const std::string& userProfile, const std::string& brandName);

// A quiet client reinstall's folder, from the client's registered folders (machine-wide and this
// user's): for exactly "/q" the machine-wide one when the run is for all users, else (or when none is
// registered) "<drive>:\Program Files (x86)\<brand>"; for any other command line the folder
// registered for the run's scope, empty when none is.
std::string QuietClientReinstallFolder(const std::string& commandLine, bool allUsers, const std::string& machineFolder,
                                       const std::string& userFolder, wchar_t systemDrive,
                                       const std::string& brandName);

} // namespace SetUp
