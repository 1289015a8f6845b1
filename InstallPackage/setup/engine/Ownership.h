#pragma once
// The one rule that every road taking something away asks first (the roll-back of an installation, the
// removal, a modify's removal): a unit, a service or a folder stays when another registered product of
// ours owns it, holds it or lies in it. The platform, the open-API and storage-access products and the
// client package's client can share one install root, and the first three share the platform's agent:
// what the road's own product put there and no other product keeps is the road's to take.
//
// No operating system here: the engine gathers which products are registered where (GatherOwnership),
// the rule decides by paths alone (IsPathInside, RemovalMayTake). A unit is judged by the folder its
// removal takes, a service by its program's path, a folder by itself.
#include <functional>
#include <string>
#include <vector>

#include "plan/RunRecord.h"
#include "run/InstallFolders.h"

namespace SetUp {

// A product of ours registered on this computer besides the one whose road this is.
struct RegisteredProduct {
    int productType = 0;
    std::string root; // its registered install root
};

struct OwnershipFacts {
    int productType = 0; // the product whose road it is
    std::string root;    // its install root
    // Which products are registered as the product's own folder is worked out (GetInstallDir's flags); the
    // road's own product and every product in `others` count as registered besides.
    RegisteredBeside beside;
    std::vector<RegisteredProduct> others;
};

// A unit another product keeps, and that product.
struct KeptUnit {
    int componentId = -1;
    std::string keeper;
};

// What a road takes of what it meant to take, in the same order, and what stays for another product.
struct Taking {
    std::vector<int> units;
    std::vector<std::string> folders;
    std::vector<KeptUnit> keptUnits;
    std::vector<OwnedFolder> keptFolders; // the folder and the product that keeps it
};

class OwnershipRule {
public:
    explicit OwnershipRule(const OwnershipFacts& facts);

    // This product's own folder below its root (ProductOwnFolder): what its removal takes as a whole when
    // the rule lets it.
    const std::string& OwnFolder() const { return m_own; }
    // The product that keeps the path, "" when the road may take it: the path is, holds or lies in another
    // product's own folder (unless it lies in this product's own folder, which lies in that product's), or
    // the platform's agent folder of a root where another product that carries the agent is registered.
    std::string KeeperOf(const std::string& path) const;
    bool MayTake(const std::string& path) const { return KeeperOf(path).empty(); }
    // Whether a folder another product keeps lies inside the folder: the folder stays, and a road that
    // would take it takes what lies in it around that product's folders.
    bool HoldsAnotherProducts(const std::string& folder) const;
    // Whether the install root is this product's: no other product's folder is the root or holds it. The
    // desktop programs of the root (the agent's, the client's companions) are then this product's to end.
    bool RootIsOurs() const;
    // The units (each judged by its folder, folderOf; a unit without a folder is taken) and the folders the
    // road may take.
    Taking Take(const std::vector<int>& units, const std::function<std::string(int)>& folderOf,
                const std::vector<std::string>& folders = {}) const;

private:
    std::string m_root;
    std::string m_own;
    std::vector<OwnedFolder> m_kept; // other products' folders, each with its product's name
};

// The name a product has in the log ("the platform", "the storage-access product", ...).
std::string ProductNameForLog(int productType);

// Whether the desktop client registered at clientRoot is the platform's own client part (which the
// platform installs by running the client's setup program into its root) rather than the client package's
// client, a product of its own: only for a product of the platform's family, only in its root (the client's
// entry names the root or the client's folder in it), and only when the latest operation of its install
// record on that root (an installation, repair or modify) had the client part among its parts. With no such operation on record (an installation older than the
// records) a client in the platform's root is the platform's, as the client package itself takes it.
bool ClientIsOwnPart(int productType, const std::string& root, const std::string& clientRoot,
                     const std::vector<RecordedOperation>& installRecord);

#ifdef _WIN32
// The rule for a road of this package's product on the install root: the open-API, storage-access and
// platform products and the desktop client registered now (the client unless it is this product's own
// part), read from their uninstall entries.
OwnershipRule GatherOwnership(const std::string& installRoot);
#endif

} // namespace SetUp
