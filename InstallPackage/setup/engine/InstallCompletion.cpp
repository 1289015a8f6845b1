/*
 * Works out from the recorded unfinished operations whether a new run has an installation to
 * complete, and which of its units to redo or keep. InstallToComplete looks at the last operation
 * first, gathers the installations into the same root just before it, replays them from oldest to
 * newest, and splits the last selection by the outcome. InstallCompletionLine turns that result
 * into one line of text.
 */
#include "InstallCompletion.h"

#include <algorithm>

#include "config/Codes.h"
#include "run/InstallFolders.h"

namespace SetUp {

namespace {

bool Contains(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Ids 5 and 7 with the names A and B give "A (5), B (7)".
std::string Named(const std::vector<int>& ids, std::string (*name)(int componentId))
{
    if (ids.empty())
        return "none";
    std::string text;
    for (int id : ids)
        text += (text.empty() ? "" : ", ") + name(id) + " (" + std::to_string(id) + ")";
    return text;
}

} // namespace

InstallCompletion InstallToComplete(const std::vector<RecordedOperation>& unfinished)
{
    InstallCompletion completion;
    if (unfinished.empty())
        return completion;
    const RecordedOperation& last = unfinished.back();
    // A repair, a modify's removal or a roll-back is no installation to complete.
    if (last.start.operation != "install" || !last.removals.empty() || last.start.root.empty() ||
        last.start.components.empty())
        return completion;

    // The unfinished installations into the root, up to the last one: each later one's word on a unit
    // replaces an earlier one's.
    std::vector<const RecordedOperation*> runs;
    // The walk goes back from the newest and ends at the first operation that is no installation
    // or has another root, so anything older is ignored; inserting at the front puts the runs back
    // oldest first.
    for (auto it = unfinished.rbegin(); it != unfinished.rend(); ++it) {
        if (it->start.operation != "install" || !IsSamePath(it->start.root, last.start.root))
            break;
        runs.insert(runs.begin(), &*it);
    }
    std::vector<int> installed;
    for (const RecordedOperation* run : runs) {
        // Beginning a unit again voids its earlier success. With 5 and 6 selected, if run one
        // installed both and run two began 6 without installing it, 5 is kept and 6 is taken up.
        for (int id : run->begun)
            installed.erase(std::remove(installed.begin(), installed.end(), id), installed.end());
        for (int id : run->installed)
            if (!Contains(run->notEnded, id) && !Contains(installed, id))
                installed.push_back(id);
        for (const std::string& folder : run->start.created)
            if (std::find(completion.start.created.begin(), completion.start.created.end(), folder) ==
                completion.start.created.end())
                completion.start.created.push_back(folder);
    }

    completion.completes = true;
    completion.start.operation = last.start.operation;
    completion.start.root = last.start.root;
    completion.start.dataPath = last.start.dataPath;
    completion.start.parts = last.start.parts;
    completion.start.components = last.start.components;
    for (int id : last.start.components)
        (Contains(installed, id) ? completion.kept : completion.takenUp).push_back(id);
    if (Contains(completion.takenUp, kComponentDatabase) && !completion.start.dataPath.empty())
        for (const std::string& folder : completion.start.created)
            if (IsSamePath(completion.start.dataPath, folder) || IsPathInside(completion.start.dataPath, folder))
                completion.clearsDataPath = true;
    return completion;
}

std::string InstallCompletionLine(const InstallCompletion& completion, std::string (*name)(int componentId))
{
    return "the installation into " + completion.start.root +
           " did not finish: this run completes it; units taken up: " + Named(completion.takenUp, name) +
           "; units kept: " + Named(completion.kept, name);
}

} // namespace SetUp
