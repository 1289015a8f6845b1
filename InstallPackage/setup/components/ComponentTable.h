#pragma once
// The component steps' data, one row per component: where it lies, the archive it is unpacked from,
// what runs of it, what survives its unpacking and how its install script is called. OS-free; the rows
// are in ComponentTable.cpp.
#include <string>
#include <vector>

#include "StepRules.h"

namespace SetUp {

// A file of the component folder that a repair (and an upgrade its gate lets through) keeps across
// the unpacking, through a "_bak" copy beside it.
struct KeptFile {
    std::string file; // below the component folder
    VersionGate gate;
    // The "_bak" copy stays beside the restored file (a fresh one replaces it at the next backup);
    // otherwise it is deleted once restored.
    bool backupStays = false;
};

// The component's certificates, made by the certificate tool when they are not kept.
struct Certificate {
    std::string server;             // the tool's output folder is "OpensslCreateCert-" + server in the temporary folder
    bool internal = false;          // createInternalCert.bat runs as well
    std::string folder;             // below the component folder; empty: no certificate
    std::vector<std::string> files; // made by the tool and copied into the folder; the first decides whether
                                    // they are kept (its kept-file entry) or made anew
    // The names the tool gives them, in the order of `files`, where the component names them otherwise.
    std::vector<std::string> made{};
    std::string File(const std::string& name) const { return folder + "\\" + name; }
    std::string Made(size_t index) const { return index < made.size() ? made[index] : files[index]; }
};

// The folder a component's archive is unpacked below (R the install root, V its "VRX Servers").
enum class DeployBase {
    kServers,      // V + "\" + folder
    kRoot,         // R + "\" + folder
    kCalderinData, // the Calderin program data folder itself (folder is empty)
};

// The component's archive among the installer's resources (type "ZIP"), written to the installer's
// temporary folder and unpacked into the row's folder (below the base: kServers takes the row's folder
// below "VRX Servers", kRoot the row's folder itself). Two components may share a resource, under two
// names or one.
struct ComponentArchive {
    std::string file; // the file name in the temporary folder; empty: the component has no archive
    int resource = 0;
    DeployBase base = DeployBase::kServers;
};

struct ComponentRow {
    int id = -1;
    std::string folder;                 // below the install root
    ComponentArchive archive;
    std::vector<std::string> services;  // Windows services of the component; the first is the main one
    bool streamServices = false;        // its services are the brand's stream services (StreamServices)
    // The component's programs by their path in the component folder ("bin\media.exe"), in the order
    // they are ended. The crash monitor "CrashServerDamon.exe" lies in every server's folder: each
    // row's is its own.
    std::vector<std::string> processes;
    // The processes are known by name only (the component's scripts start them from where they
    // lie): each is ended by name, but only inside the component folder.
    bool processesByName = false;
    std::vector<KeptFile> keptFiles;
    Certificate certificate;
    std::string script;          // in the component folder; registers and starts the main service
    std::string scriptParameter; // given quoted
};

// The row of the id; a row without a folder (id -1) for an id that has none.
const ComponentRow& Row(int componentId);
// Every row, in the table's order (not by id): the order in which the rows' programs are ended.
const std::vector<ComponentRow>& ComponentRows();

// The ADS package's own rows for its ids 4 (the ADS server) and 103 (the agent in the nested layout
// below "VRX Servers\TuvoAgent"): unlike the platform's rows they keep their certificates across an
// upgrade too, and the agent keeps its settings by version. They name no archive: the package unpacks
// the platform rows' archives. A row without a folder for any other id.
const ComponentRow& AdsPackageRow(int componentId);

// The stream services of the package's brand type: the names of editions 0, 1 and 2 in that order,
// each once, none empty (no service for a brand type without stream services).
std::vector<std::string> StreamServices(int brandType);
// The stream service that the stream components' install script registers: edition 2's name.
std::string MainStreamService(int brandType);
// The row's services for the package's brand type.
std::vector<std::string> RowServices(const ComponentRow& row, int brandType);

} // namespace SetUp
