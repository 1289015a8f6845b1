#pragma once
// How long the removal and the stop of a service are waited for: the product's own bounds, which a run
// carries (RunBounds) and hands to the service actions its component objects run.

namespace SetUp {

// How long a service asked to stop may take to report that it stopped: the service manager's stop is
// polled once a second, at most 120 times.
constexpr unsigned long kServiceStopWaitMs = 120 * 1000;

// How long the removal of a service may take to complete. A deleted service stays registered until its
// process has ended and the last handle to it is closed; Windows itself gives a service 20 s to end
// when it is told to stop at shutdown (WaitToKillServiceTimeout), and half as much again lets the last
// handles close. A removal that takes longer has not happened: the install script would meet the name
// still taken.
constexpr unsigned long kServiceRemovalWaitMs = 30 * 1000;

struct ServiceWaits {
    // A service asked to stop that has not stopped by then is given up and left as it is (it still runs).
    unsigned long stopMs = kServiceStopWaitMs;
    // A service deleted that is still registered by then (its process still runs, or a handle to it is
    // still open) is reported as not removed.
    unsigned long removalMs = kServiceRemovalWaitMs;
};

} // namespace SetUp
