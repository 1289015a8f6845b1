#pragma once
// What a removal of the installed product asks before it starts: whether another product of ours installed
// beside it refuses it, and whether the database's data may stay. OS-free: the caller gathers the facts
// from the machine.
namespace Pages {

struct RemoveFacts {
    int productType = 0;
    // The platform's main service is registered: the platform servers (and their database) are there.
    bool sysServiceExists = false;
    // A full platform is registered beside this product (ADS and open-API packages use its database).
    bool fullInstalled = false;
    // The open-API and storage-access products registered (they live inside the platform's root).
    bool openApiInstalled = false;
    bool sacInstalled = false;
    // The product's database data path names a folder that is there (with SYS's service gone too).
    bool dataFolderExists = false;
};

// The text key of the message that refuses the removal, nullptr when nothing refuses it: the platform
// (and the Varnet products) cannot be removed while the open-API product ("szUNIOpenAPI") or, failing
// that, the storage-access product ("szUNISAC") is installed; it must be removed first. Nothing is
// removed then: unattended the run ends with 1638 and logs the text.
const char* RemovalRefusal(const RemoveFacts& facts);

// Whether the removal asks if the database's files shall be kept: the full platform and the Varnet
// products when their servers are installed or their data folder is there; the ADS and open-API packages when no full platform
// keeps the database for them; no other product has a database of its own.
bool AsksKeepDataOnRemove(const RemoveFacts& facts);

// Which programs a removal checks for before it starts: none; the platform's (the video player or the
// desktop client running stops it; otherwise the client's companions and the agents' desktop programs of
// ours are ended); the desktop client's (the same two stop it; otherwise the companions are ended); the
// agents' desktop programs only (ended when they run).
enum class ProgramCheck { kNone, kPlatform, kClient, kAgentGui };

// The checks a removal of the product type makes before it starts, in their order.
struct RemoveChecks {
    ProgramCheck programs = ProgramCheck::kNone;
    // The keep-data question (where AsksKeepDataOnRemove) comes before the program check (the ADS and
    // open-API packages) instead of last.
    bool keepDataFirst = false;
    // The platform waits for the products of ours inside its root (RemovalRefusal).
    bool packageRule = false;
    // The keep-data question is asked (where AsksKeepDataOnRemove): a removal's, never a repair's or a
    // modify's.
    bool keepData = true;
};
RemoveChecks RemoveChecksOf(int productType);

// The page a removal through the pages ends on, by its exit code: the restart page when only files that
// Windows deletes at its next restart stayed (3010), the finish page otherwise (which says that the
// removal did not finish when the code is not 0).
enum class PageAfterRemoval { kFinish, kRestart };
PageAfterRemoval PageAfter(int removalExitCode);

} // namespace Pages
