// Many threads make the first call of Instance() at the same moment.
// Run under ThreadSanitizer: a publication of the instance without a proper
// happens-before edge, or a second construction, makes this program fail.

#include "languagesingleton_impl.h"
#include "quillon/multilanguagemgr.h"

#include <QtCore/QString>

#include <array>
#include <atomic>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kThreads = 16;
constexpr int kProbeKinds = 24;

std::array<std::atomic<int>, kProbeKinds> g_constructions{};

// A distinct singleton per N, so that one process runs many first creations.
template <int N> class Probe : public Quillon::CLanguageSingleton<Probe<N>> {
    friend class Quillon::CLanguageSingleton<Probe<N>>;

public:
    ~Probe() override = default;
    // Plain data written by the constructor and read by every thread.
    int m_value;
    std::vector<int> m_payload;

private:
    Probe() : m_value(N * 7 + 1), m_payload(64, N) { g_constructions[N].fetch_add(1, std::memory_order_relaxed); }
};

// Starts all threads at once and runs body(i) on each; returns the results.
template <class Result, class Body> std::vector<Result> RunTogether(Body body)
{
    std::vector<Result> results(kThreads);
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            waiting.fetch_sub(1, std::memory_order_acq_rel);
            while (waiting.load(std::memory_order_acquire) > 0)
                std::this_thread::yield();
            results[i] = body(i);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return results;
}

int g_failures = 0;

void Expect(bool condition, const char* what, int round)
{
    if (!condition) {
        std::fprintf(stderr, "FAILED (round %d): %s\n", round, what);
        ++g_failures;
    }
}

template <int N> void RaceProbe()
{
    struct Seen {
        const void* address = nullptr;
        int value = 0;
        int payloadSum = 0;
    };
    const std::vector<Seen> seen = RunTogether<Seen>([](int) {
        Probe<N>& probe = Probe<N>::Instance();
        Seen result;
        result.address = &probe;
        result.value = probe.m_value;
        for (int v : probe.m_payload)
            result.payloadSum += v;
        return result;
    });

    Expect(g_constructions[N].load() == 1, "exactly one construction", N);
    for (const Seen& s : seen) {
        Expect(s.address == seen.front().address, "same instance on every thread", N);
        Expect(s.value == N * 7 + 1, "constructed value visible", N);
        Expect(s.payloadSum == 64 * N, "constructed payload visible", N);
    }
}

template <int... N> void RaceProbes(std::integer_sequence<int, N...>)
{
    (RaceProbe<N>(), ...);
}

void RaceManagers()
{
    struct Seen {
        const void* manager = nullptr;
        bool hasVersion = true;
        QString name;
    };
    const std::vector<Seen> seen = RunTogether<Seen>([](int i) {
        Quillon::CMultiLanguageMgr& manager = Quillon::CLanguageSingleton<Quillon::CMultiLanguageMgr>::Instance();
        Seen result;
        result.manager = &manager;
        // Reaches the configuration store, whose first creation races too.
        QString version;
        result.hasVersion = manager.GetPluginVersion(version);
        result.name = manager.LanguageTypeToString(i % 40);
        return result;
    });

    for (const Seen& s : seen) {
        Expect(s.manager == seen.front().manager, "same manager on every thread", -1);
        Expect(!s.hasVersion, "no configuration before Init()", -1);
        Expect(!s.name.isEmpty(), "language name", -1);
    }
}

} // namespace

int main()
{
    RaceManagers();
    RaceProbes(std::make_integer_sequence<int, kProbeKinds>());

    if (g_failures != 0) {
        std::fprintf(stderr, "%d check(s) failed\n", g_failures);
        return 1;
    }
    std::printf("singleton first creation: %d threads x %d singletons, no fault\n", kThreads, kProbeKinds + 2);
    return 0;
}
