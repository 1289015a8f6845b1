#pragma once
// A component group's archives unpacked ahead of its units (which ones: UnpackAheadOf, Deployment.h),
// so that a unit's unpacking overlaps the steps of the units before it. One thread per group writes
// each archive out of the resources and unpacks it into its staging folder beside the target, in the
// group's order; the unit's unpacking (UnpackArchive) waits for its archive there and moves the folder
// into place, or, when it was not unpacked or cannot be moved, unpacks it itself as it would have. Only
// a unit moves anything into the install root's component folders, after its own `installing`.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plan/DeploymentWork.h"

namespace SetUp {

class UnpackAhead {
public:
    // Starts the thread; stopping() is asked before each archive (a cancelled or stopped run unpacks
    // nothing more ahead).
    UnpackAhead(std::vector<ArchiveUnpack> archives, std::function<bool()> stopping);
    // Stop(): no archive begins any more, the one being unpacked ends, and every staging folder that no
    // unit took is deleted.
    ~UnpackAhead();
    UnpackAhead(const UnpackAhead&) = delete;
    UnpackAhead& operator=(const UnpackAhead&) = delete;
    void Stop();

    struct Entry;

private:
    void Run();

    std::vector<std::shared_ptr<Entry>> m_entries;
    std::function<bool()> m_stopping;
    std::mutex m_mutex;
    bool m_stop = false;
    std::thread m_thread;
};

// The unit's unpacking of the archive into the folder: when the archive is being unpacked ahead, waits
// for it and moves its staging folder into the folder, which must not be there yet. True when the folder
// is in place so; false when the caller unpacks the archive itself (nothing unpacked ahead for it, or
// that unpacking failed, or the move did not happen: the staging folder is deleted then).
bool PlaceUnpackedAhead(const std::string& folder, const std::string& archive);

} // namespace SetUp
