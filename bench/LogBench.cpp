// Logger throughput: eight threads log 200,000 lines in all through the logger, whose writer thread
// flushes every line; the baseline writes the same lines from one thread with a plain write and
// flush per line. Also the cost of one log call on the calling thread (median and 99th percentile).
//
//   log_bench [folder]      (default: the current folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Log.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kThreads = 8;
constexpr int kLines = 200000;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::string Line(int thread, int i)
{
    return Base::ComposeLogLine("Bench::Worker", 42,
                                Base::FormatString("thread %d writes line %d of the run", thread, i));
}
} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : ".";
    const std::string sep = folder.empty() || folder.back() == '/' || folder.back() == '\\' ? "" : "/";

    // Baseline: one thread, plain write and flush per line.
    const std::string baselinePath = folder + sep + "baseline.log";
    std::remove(baselinePath.c_str());
    const Clock::time_point b0 = Clock::now();
    {
        std::ofstream file(baselinePath, std::ios::out | std::ios::app);
        for (int i = 0; i < kLines; ++i) {
            file << Line(i % kThreads, i) << '\n';
            file.flush();
        }
    }
    const double baseline = Seconds(Clock::now() - b0);

    // The logger: eight producers, one writer, until the last line is on disk.
    const std::string logFolder = folder + sep + "logger";
    Base::CLog log;
    log.SetLogDir(logFolder);
    // The line's composition alone (time stamp, name, formatting), on one thread.
    std::vector<double> compose;
    compose.reserve(20000);
    for (int i = 0; i < 20000; ++i) {
        const Clock::time_point c0 = Clock::now();
        volatile size_t n = Line(0, i).size();
        (void)n;
        compose.push_back(std::chrono::duration<double, std::micro>(Clock::now() - c0).count());
    }
    std::sort(compose.begin(), compose.end());

    std::vector<std::vector<double>> latencies(kThreads);
    const Clock::time_point l0 = Clock::now();
    std::thread writer(&Base::CLog::Run, &log);
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&, t] {
            std::vector<double>& mine = latencies[t];
            mine.reserve(kLines / kThreads);
            for (int i = 0; i < kLines / kThreads; ++i) {
                const Clock::time_point c0 = Clock::now();
                log.AddLog(Line(t, i));
                mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - c0).count());
            }
        });
    for (std::thread& p : producers)
        p.join();
    log.Stop(); // returns when every line is written
    writer.join();
    const double logger = Seconds(Clock::now() - l0);

    std::vector<double> all;
    for (auto& v : latencies)
        all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    const double median = all[all.size() / 2];
    const double p99 = all[all.size() * 99 / 100];

    std::printf("lines:                    %d (%d threads)\n", kLines, kThreads);
    std::printf("baseline (1 thread, write+flush per line): %.3f s\n", baseline);
    std::printf("logger (8 threads, writer flushes per line): %.3f s\n", logger);
    std::printf("ratio logger/baseline:    %.2f (goal <= 1.5)\n", logger / baseline);
    std::printf("log call on the caller:   median %.2f us, p99 %.2f us (goal: median < 2 us)\n", median, p99);
    std::printf("  of which composing the line: median %.2f us\n", compose[compose.size() / 2]);
    std::remove(baselinePath.c_str());
    return 0;
}
