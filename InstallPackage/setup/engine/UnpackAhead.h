#pragma once
// A component group's archives unpacked ahead of its units (which ones: UnpackAheadOf, Deployment.h), so
// that the next unit's unpacking runs beside the steps of the unit before it. Everything here runs on the
// group's own thread; the 7-Zip programs run beside it, each in a job of its own, and are waited for on
// their process handles.
//
// When a unit comes to unpack an archive of the list (UnpackArchive), its own unpacking starts (unless it
// was started already) into its staging folder beside its target, from a copy of its own in the temporary
// folder; the unit waits for it and moves the staging folder into place, and the next archive's unpacking
// starts, to run beside the unit's steps. So one archive of a group unpacks at a time, as when each unit
// unpacked its own. Only a unit moves anything into the install root's component folders, after its own
// `installing`.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plan/DeploymentWork.h"

namespace SetUp {

class UnpackAhead {
public:
    // The group's archives in its order; stopping() is asked before an archive starts ahead of its unit (a
    // cancelled or stopped run unpacks nothing more ahead). Holds for the calling thread until Stop.
    UnpackAhead(std::vector<ArchiveUnpack> archives, std::function<bool()> stopping);
    ~UnpackAhead();
    UnpackAhead(const UnpackAhead&) = delete;
    UnpackAhead& operator=(const UnpackAhead&) = delete;

    // At the group's end, on its thread: every unpacking still running is ended, and whatever no unit took
    // (staging folders, archive copies) is deleted.
    void Stop();

    // The unit's unpacking of the archive into the folder, on the group's thread: when the archive is on
    // the list of the group this thread runs, it is unpacked into its staging folder (or was started so
    // already), the staging folder is moved into the folder, which must not be there yet, and the next
    // archive of the list starts. True when the folder is in place so; false when the caller unpacks the
    // archive itself (not on the list, that unpacking failed, or the move did not happen: the staging
    // folder is deleted then).
    static bool Place(const std::string& folder, const std::string& archive);

    struct Entry;

private:
    bool Start(Entry& entry);
    bool Take(Entry& entry, const std::string& folder);

    std::vector<std::unique_ptr<Entry>> m_entries;
    std::function<bool()> m_stopping;
};

} // namespace SetUp
