#pragma once
// What deploying one component does (the action Plan::DeployComponent carries): decided by the
// engine's deployment table (engine/Deployment.h), done by the system's action runner.
//
// Paths are Windows paths in narrow text: R is the install root (no trailing backslash), V is
// R + "\VRX Servers", T the installer's temporary folder (with its trailing backslash).
#include <string>
#include <vector>

namespace SetUp {

// One archive written from the resources to T + archive and unpacked into folder.
struct ArchiveUnpack {
    std::string archive;
    int resource = 0;
    std::string folder;
};

inline bool operator==(const ArchiveUnpack& a, const ArchiveUnpack& b)
{
    return a.archive == b.archive && a.resource == b.resource && a.folder == b.folder;
}

// The database's repair: the fresh database is unpacked into T and a copy tool (resource ZIP 4)
// copies it over the installed one without replacing the installed data; then the two script
// folders are copied over the installed ones.
struct DatabaseRepair {
    ArchiveUnpack copyTool; // "CopyNoCover.7z" (ZIP 4) into T + "CopyNoCover"
    std::string unpacked;   // T + "PostgreSQL11.8"
    std::string installed;  // V + "\PostgreSQL11.8"
};

// What deploying one component does, in order: the log folder, the unpacks, the repair's copies,
// the agent's product file.
struct DeploymentWork {
    std::string logFolder;              // R + "\installation log", "" when the package keeps none
    std::vector<ArchiveUnpack> unpacks; // at most one
    bool databaseRepair = false;
    DatabaseRepair repair; // when databaseRepair
    bool agent = false;    // the agent's archive: the shortcut stage wants to know
    bool productFile = false;
    std::string productFileTemp;   // T + "Product.xml", written from XML 499
    std::string productFileTarget; // V, where it is copied as "Product.xml"
};

} // namespace SetUp
