// The ownership rule of the roads that take something away (Ownership.h); no operating system here.
#include "Ownership.h"

#include <algorithm>

#include "components/ComponentTable.h"
#include "config/Codes.h"

namespace SetUp {

namespace {

// The products whose parts carry the platform's agent, which they share where they share a root.
bool CarriesTheAgent(int productType)
{
    return IsFullFamily(productType) || productType == kProductAds || productType == kProductOpenApi ||
           productType == kProductSac;
}

void MarkBeside(RegisteredBeside& beside, int productType)
{
    if (IsFullFamily(productType))
        beside.full = true;
    else if (productType == kProductOpenApi)
        beside.openApi = true;
    else if (productType == kProductSac)
        beside.sac = true;
    else if (productType == kProductClient)
        beside.client = true;
    else if (productType == kProductAds)
        beside.ads = true;
}

} // namespace

// The name also serves as the keeper in the ownership rule, where an empty string means that
// nobody keeps the path; the default branch therefore gives unknown types a name too.
std::string ProductNameForLog(int productType)
{
    if (IsFullFamily(productType))
        return "platform";
    switch (productType) {
    case kProductOpenApi: return "open-API product";
    case kProductSac: return "storage-access product";
    case kProductClient: return "desktop client";
    case kProductAds: return "ADS product";
    default: return "product " + std::to_string(productType);
    }
}

OwnershipRule::OwnershipRule(const OwnershipFacts& facts) : m_root(facts.root)
{
    // The flags are completed with the road's own product and all the others before any folder is
    // worked out, so that each ProductOwnFolder call sees the same set of products.
    RegisteredBeside beside = facts.beside;
    MarkBeside(beside, facts.productType);
    for (const RegisteredProduct& other : facts.others)
        MarkBeside(beside, other.productType);
    m_own = ProductOwnFolder(facts.productType, facts.root, beside);
    for (const RegisteredProduct& other : facts.others) {
        // An entry of the road's own product type is passed over, or the product would keep its
        // folder from itself. Without a root there is no folder to protect.
        if (other.root.empty() || other.productType == facts.productType)
            continue;
        const std::string name = ProductNameForLog(other.productType);
        m_kept.push_back({ProductOwnFolder(other.productType, other.root, beside), name});
        // Its agent is the one of its root, whatever other product installed or updated it there.
        if (CarriesTheAgent(other.productType))
            m_kept.push_back({other.root + "\\" + Row(kComponentAgent).folder, name});
    }
}

std::string OwnershipRule::KeeperOf(const std::string& path) const
{
    std::string keeper;
    return RemovalMayTake(path, m_own, m_kept, &keeper) ? std::string() : keeper;
}

bool OwnershipRule::HoldsAnotherProducts(const std::string& folder) const
{
    // Looks downwards only, for kept folders below this one; KeeperOf answers for the path itself.
    for (const OwnedFolder& kept : m_kept)
        if (IsPathInside(kept.folder, folder))
            return true;
    return false;
}

bool OwnershipRule::RootIsOurs() const
{
    // A kept folder below the root does not matter here: with root C:\P, a kept C:\P\X leaves the
    // root ours, while a kept C:\P or a kept folder around it does not.
    for (const OwnedFolder& kept : m_kept)
        if (IsSamePath(kept.folder, m_root) || IsPathInside(m_root, kept.folder))
            return false;
    return true;
}

Taking OwnershipRule::Take(const std::vector<int>& units, const std::function<std::string(int)>& folderOf,
                           const std::vector<std::string>& folders) const
{
    Taking taking;
    for (int id : units) {
        // An empty folder, also the result when no folderOf is given, skips the path test and the
        // unit is taken. Callers that want units protected must supply their folders.
        const std::string folder = folderOf ? folderOf(id) : std::string();
        const std::string keeper = folder.empty() ? std::string() : KeeperOf(folder);
        if (keeper.empty())
            taking.units.push_back(id);
        else
            taking.keptUnits.push_back({id, keeper});
    }
    // Folders are judged independently of the units, so a unit can be taken while a folder in the
    // same call is kept.
    for (const std::string& folder : folders) {
        const std::string keeper = KeeperOf(folder);
        if (keeper.empty())
            taking.folders.push_back(folder);
        else
            taking.keptFolders.push_back({folder, keeper});
    }
    return taking;
}

bool ClientIsOwnPart(int productType, const std::string& root, const std::string& clientRoot,
                     const std::vector<RecordedOperation>& installRecord)
{
    // The client's entry names the root the client was installed for, or its folder in that root.
    const bool inRoot = IsSamePath(root, clientRoot) || IsSamePath(root + "\\" + Row(kComponentClient).folder, clientRoot);
    if (!IsFullFamily(productType) || !inRoot)
        return false;
    // Read from the newest entry back, and the first match decides. An install with the client
    // part followed by a modify without it on the same root gives false, although the older entry
    // names the client.
    for (auto operation = installRecord.rbegin(); operation != installRecord.rend(); ++operation) {
        // Operations of other kinds, or on another root, say nothing about the parts chosen here
        // and are passed over.
        const RunRecordStart& start = operation->start;
        const bool setsParts = start.operation == "install" || start.operation == "repair" || start.operation == "modify";
        if (setsParts && IsSamePath(start.root, root))
            return std::find(start.parts.begin(), start.parts.end(), kPartClient) != start.parts.end();
    }
    return true;
}

} // namespace SetUp
