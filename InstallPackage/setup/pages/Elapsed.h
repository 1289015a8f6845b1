#pragma once
// The time since a point of the steady clock, for the timing lines of the pages' logs.
#include <chrono>

namespace Pages {

inline long long MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

} // namespace Pages
