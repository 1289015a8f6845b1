/*
 * Keeps one process-wide query pointer, atomic so that threads may set and ask concurrently.
 */
#include "Unattended.h"

#include <atomic>

namespace SetUp {

namespace {
std::atomic<UnattendedQuery> g_query{nullptr};
}

void SetUnattendedQuery(UnattendedQuery query)
{
    g_query = query;
}

bool IsUnattendedRun()
{
    // Read once, so the null test and the call use the same pointer.
    UnattendedQuery query = g_query;
    return query && query();
}

} // namespace SetUp
