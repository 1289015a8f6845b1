#pragma once
// What a removal of the installed product asks before it starts: whether the database's data may
// stay. OS-free: the caller gathers the facts from the machine.
namespace Pages {

struct RemoveFacts {
    int productType = 0;
    // The platform's main service is registered: the platform servers (and their database) are there.
    bool sysServiceExists = false;
    // A full platform is registered beside this product (ADS and open-API packages use its database).
    bool fullInstalled = false;
};

// Whether the removal asks if the database's files shall be kept: the full platform and the Varnet
// products when their servers are installed; the ADS and open-API packages when no full platform
// keeps the database for them; no other product has a database of its own.
bool AsksKeepDataOnRemove(const RemoveFacts& facts);

} // namespace Pages
