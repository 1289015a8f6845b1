// Logger throughput: eight threads log 200,000 lines in all through the logger, whose writer thread
// flushes every line; the baseline writes the same lines from one thread with a plain write and
// flush per line. Also the cost of one log call on the calling thread (median and 99th percentile).
//
// The two sides alternate over several rounds (baseline first in even rounds, logger first in odd
// ones), so that a busy machine slows both alike; the figures are the medians over the rounds.
//
//   log_bench [folder] [rounds]      (default: the current folder, 5 rounds)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Line(int thread, int i)
{
    return Base::ComposeLogLine("Bench::Worker", 42,
                                Base::FormatString("thread %d writes line %d of the run", thread, i));
}

// One thread, plain write and flush per line, into a fresh file.
double BaselineRun(const std::string& path)
{
    std::remove(path.c_str());
    const Clock::time_point start = Clock::now();
    {
        std::ofstream file(path, std::ios::out | std::ios::app);
        for (int i = 0; i < kLines; ++i) {
            file << Line(i % kThreads, i) << '\n';
            file.flush();
        }
    }
    const double seconds = Seconds(Clock::now() - start);
    std::remove(path.c_str());
    return seconds;
}

// The logger: eight producers, one writer, until the last line is on disk. Each call's cost on the
// caller goes to `latencies` (microseconds).
double LoggerRun(const std::string& folder, std::vector<double>& latencies)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    Base::CLog log;
    log.SetLogDir(folder);
    std::vector<std::vector<double>> perThread(kThreads);
    const Clock::time_point start = Clock::now();
    std::thread writer(&Base::CLog::Run, &log);
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&, t] {
            std::vector<double>& mine = perThread[t];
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
    const double seconds = Seconds(Clock::now() - start);
    for (const std::vector<double>& v : perThread)
        latencies.insert(latencies.end(), v.begin(), v.end());
    return seconds;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : ".";
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: log_bench [folder] [rounds >= 1]\n");
        return 2;
    }
    const std::string sep = folder.empty() || folder.back() == '/' || folder.back() == '\\' ? "" : "/";
    const std::string baselinePath = folder + sep + "baseline.log";
    const std::string logFolder = folder + sep + "logger";

    // The line's composition alone (time stamp, name, formatting), on one thread.
    std::vector<double> compose;
    compose.reserve(20000);
    for (int i = 0; i < 20000; ++i) {
        const Clock::time_point c0 = Clock::now();
        volatile size_t n = Line(0, i).size();
        (void)n;
        compose.push_back(std::chrono::duration<double, std::micro>(Clock::now() - c0).count());
    }

    std::printf("lines:                    %d (%d threads), %d rounds\n", kLines, kThreads, rounds);
    std::vector<double> baselines, loggers, ratios, latencyMedians, latencyP99s;
    for (int round = 0; round < rounds; ++round) {
        double baseline = 0, logger = 0;
        std::vector<double> latencies;
        latencies.reserve(kLines);
        if (round % 2 == 0) {
            baseline = BaselineRun(baselinePath);
            logger = LoggerRun(logFolder, latencies);
        } else {
            logger = LoggerRun(logFolder, latencies);
            baseline = BaselineRun(baselinePath);
        }
        std::sort(latencies.begin(), latencies.end());
        baselines.push_back(baseline);
        loggers.push_back(logger);
        ratios.push_back(logger / baseline);
        latencyMedians.push_back(latencies[latencies.size() / 2]);
        latencyP99s.push_back(latencies[latencies.size() * 99 / 100]);
        std::printf("round %d: baseline %.3f s, logger %.3f s, ratio %.2f\n", round + 1, baseline, logger,
                    logger / baseline);
    }
    std::error_code ignored;
    std::filesystem::remove_all(logFolder, ignored);

    std::printf("baseline (1 thread, write+flush per line): median %.3f s\n", Median(baselines));
    std::printf("logger (8 threads, writer flushes per line): median %.3f s\n", Median(loggers));
    std::printf("ratio logger/baseline:    median %.2f (goal <= 1.5)\n", Median(ratios));
    std::printf("log call on the caller:   median %.2f us, p99 %.2f us (goal: median < 2 us)\n", Median(latencyMedians),
                Median(latencyP99s));
    std::printf("  of which composing the line: median %.2f us\n", Median(compose));
    return 0;
}
