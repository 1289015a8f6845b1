#pragma once
// The record of the saved copies whose put-back failed (ComponentUnit.h), kept on disk beside each copy:
// "<copy>.not-put-back", one line "file|<original>" or "folder|<original>". It lives and goes with the
// copy's folder; a record whose copy is gone is dropped when it is looked up.
#include <string>

#include "ComponentUnit.h"

namespace SetUp {

class CSavedCopyRecord : public ISavedCopyRecord {
public:
    bool Find(const std::string& copy, SavedCopy& found) override;
    bool Add(const SavedCopy& saved) override;
    bool Remove(const std::string& copy) override;

    // The record file of a copy.
    static std::string RecordFile(const std::string& copy);
};

} // namespace SetUp
