#pragma once
// Shared timing of the benchmarks. A measurement calls body(i) for i in
// [0, rounds) (or body() when it takes no index) and takes the time and the
// SDK's allocations through the counting hooks; repeats of a measurement
// keep the best or the median. A row prints our time per operation and,
// beside a peer (the same work done the way a user would otherwise do it:
// a bare loop, the standard library, zlib, a peer library), the peer's time
// from the same run, the ratio of the times ours / peer and our
// allocations per operation:
//
//   Add int x1e6      0.74 ns/op   vs std::vector push_back      1.24 ns/op   ratio   0.60  2.10e-05 allocations/op
//
// Figures scale from ns to us, ms and s per operation, or show MB/s for a
// run that counts bytes. Set-up inside a body that must not count goes in
// an OzmBenchUntimed scope.

#include <algorithm>
#include <chrono>
#include <concepts>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/counting_hooks.h"

// Processor time of the whole process (every thread), in seconds: on a busy
// machine wall time swings with the load, and a peer's threads count in full.
inline double OzmBenchCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

enum class OzmBenchPick
{
    eBest,    // the fastest repeat: steady on a machine with other work
    eMedian,  // the middle repeat: for work whose fastest run is a fluke
};

struct OzmBenchRun
{
    int rounds = 1;           // calls of the body in one measurement
    double ops = 1;           // operations per call
    const char* unit = "op";  // what an operation is: "key", "corner", ...
    int repeats = 1;          // measurements taken; pick chooses the one shown
    OzmBenchPick pick = OzmBenchPick::eBest;
    double megabytes = 0;      // per call; when set, rows show MB/s instead of time per operation
    bool processTime = false;  // processor time instead of wall time
    // A benchmark that counts allocations itself gives its counter; the
    // counting hooks are then left alone.
    long long (*allocations)() = nullptr;
};

struct OzmBenchResult
{
    double seconds = 0;      // of the measurement picked
    double ops = 0;          // operations in one measurement
    double megabytes = 0;    // in one measurement
    double allocations = 0;  // in one measurement, the mean over the repeats
    double NsPerOp() const { return ops > 0 ? seconds * 1e9 / ops : 0; }
    double AllocationsPerOp() const { return ops > 0 ? allocations / ops : 0; }
    double MegabytesPerSecond() const { return seconds > 0 ? megabytes / seconds : 0; }
};

struct OzmBenchPair
{
    OzmBenchResult ours, peer;
    double Ratio() const;
};

namespace ozm_bench_detail {
struct Clock
{
    bool process = false;
    long long (*allocations)() = nullptr;
    double paused = 0;
    long long pausedAllocations = 0;
};
inline Clock gClock;

inline double Now()
{
    if (gClock.process) return double(std::clock()) / CLOCKS_PER_SEC;
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline long long Allocations()
{
    return gClock.allocations ? gClock.allocations() : OzmCountingHooks::Blocks() + OzmCountingHooks::Grows();
}

template <class F>
concept Body = std::invocable<F&, int> || std::invocable<F&>;

template <class F>
void Call(F& body, int i)
{
    if constexpr (std::invocable<F&, int>)
        body(i);
    else
        body();
}

template <class F>
void MeasureOnce(const OzmBenchRun& run, F& body, double& seconds, long long& allocations)
{
    std::optional<OzmCountingHooks> hooks;
    if (!run.allocations) hooks.emplace();
    gClock = Clock{run.processTime, run.allocations, 0, 0};
    const long long allocationsBefore = Allocations();
    const double start = Now();
    for (int i = 0; i < run.rounds; ++i) Call(body, i);
    seconds = Now() - start - gClock.paused;
    allocations = Allocations() - allocationsBefore - gClock.pausedAllocations;
}

struct Samples
{
    std::vector<double> seconds;
    long long allocations = 0;

    void Add(double s, long long a) { seconds.push_back(s), allocations += a; }
    OzmBenchResult Result(const OzmBenchRun& run)
    {
        OzmBenchResult result;
        std::sort(seconds.begin(), seconds.end());
        const size_t n = seconds.size();
        if (n == 0) return result;
        if (run.pick == OzmBenchPick::eBest)
            result.seconds = seconds.front();
        else
            result.seconds = n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
        result.ops = double(run.rounds) * run.ops;
        result.megabytes = double(run.rounds) * run.megabytes;
        result.allocations = double(allocations) / double(n);
        return result;
    }
};

// Time per operation, or seconds per megabyte when the run counts bytes.
inline double Cost(const OzmBenchResult& result)
{
    return result.megabytes > 0 ? result.seconds / result.megabytes : result.NsPerOp();
}

inline double Ratio(const OzmBenchResult& ours, const OzmBenchResult& peer)
{
    return Cost(peer) > 0 ? Cost(ours) / Cost(peer) : 0;
}

// "12.30 ns/key", scaled to keep at most four digits before the point, or
// "1234.5 MB/s".
inline std::string Figure(const OzmBenchRun& run, const OzmBenchResult& result)
{
    char text[64];
    if (result.megabytes > 0)
    {
        std::snprintf(text, sizeof text, "%9.1f MB/s", result.MegabytesPerSecond());
        return text;
    }
    const double ns = result.NsPerOp();
    double scaleNs = 1;
    const char* scale = "ns";
    if (ns >= 1e4) scaleNs = 1e3, scale = "us";
    if (ns >= 1e7) scaleNs = 1e6, scale = "ms";
    if (ns >= 1e10) scaleNs = 1e9, scale = "s";
    std::snprintf(text, sizeof text, "%9.2f %s/%s", ns / scaleNs, scale, run.unit);
    return text;
}

inline std::string AllocationFigure(const OzmBenchRun& run, const OzmBenchResult& result)
{
    char text[64];
    const double perOp = result.AllocationsPerOp();
    std::snprintf(text, sizeof text, perOp == 0 || perOp >= 0.01 ? "%9.3f allocations/%s" : "%9.2e allocations/%s",
                  perOp, run.unit);
    return text;
}
}  // namespace ozm_bench_detail

// Width of the label column (50 unless a benchmark with long labels sets it).
inline int gOzmBenchLabelWidth = 50;

inline double OzmBenchPair::Ratio() const
{
    return ozm_bench_detail::Ratio(ours, peer);
}

// Inside a body, the scope's time and allocations do not count.
class OzmBenchUntimed
{
public:
    OzmBenchUntimed() : mStart(ozm_bench_detail::Now()), mAllocations(ozm_bench_detail::Allocations()) {}
    ~OzmBenchUntimed()
    {
        ozm_bench_detail::gClock.paused += ozm_bench_detail::Now() - mStart;
        ozm_bench_detail::gClock.pausedAllocations += ozm_bench_detail::Allocations() - mAllocations;
    }
    OzmBenchUntimed(const OzmBenchUntimed&) = delete;
    OzmBenchUntimed& operator=(const OzmBenchUntimed&) = delete;

private:
    double mStart;
    long long mAllocations;
};

// Makes the optimiser forget what it knows of value, so that work on it is
// neither hoisted out of the timed loop nor dropped (a peer's inline code
// otherwise folds away where ours, behind a call, cannot).
template <class T>
inline void OzmBenchOpaque(T& value)
{
    asm volatile("" : "+m"(value) : : "memory");
}

// printf into a label: "ResampleTo, 10000 keys".
inline std::string OzmBenchLabel(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string OzmBenchLabel(const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

template <ozm_bench_detail::Body F>
OzmBenchResult OzmBenchMeasure(const OzmBenchRun& run, F&& body)
{
    ozm_bench_detail::Samples samples;
    for (int r = 0; r < std::max(1, run.repeats); ++r)
    {
        double seconds = 0;
        long long allocations = 0;
        ozm_bench_detail::MeasureOnce(run, body, seconds, allocations);
        samples.Add(seconds, allocations);
    }
    return samples.Result(run);
}

// One row: ours alone.
inline void OzmBenchPrint(std::string_view label, const OzmBenchRun& run, const OzmBenchResult& ours)
{
    std::printf("%-*.*s %-22s %s\n", gOzmBenchLabelWidth, int(label.size()), label.data(),
                ozm_bench_detail::Figure(run, ours).c_str(), ozm_bench_detail::AllocationFigure(run, ours).c_str());
    std::fflush(stdout);
}

// One row: ours beside the peer, the ratio of their times per operation (of
// their rates, for bytes) and our allocations.
inline void OzmBenchPrint(std::string_view label, const OzmBenchRun& run, const OzmBenchResult& ours,
                          std::string_view peerName, const OzmBenchResult& peer)
{
    const double ratio = ozm_bench_detail::Ratio(ours, peer);
    std::printf(ratio >= 0.1 ? "%-*.*s %-22s vs %-30.*s %-22s ratio %6.2f %s\n"
                             : "%-*.*s %-22s vs %-30.*s %-22s ratio %6.2g %s\n",
                gOzmBenchLabelWidth, int(label.size()), label.data(), ozm_bench_detail::Figure(run, ours).c_str(),
                int(peerName.size()), peerName.data(), ozm_bench_detail::Figure(run, peer).c_str(), ratio,
                ozm_bench_detail::AllocationFigure(run, ours).c_str());
    std::fflush(stdout);
}

// Times ours and the peer in the same run, each with its own run (rounds
// and operations may differ; the figures are per operation), repeats
// interleaved with the peer first, and prints the row.
template <ozm_bench_detail::Body F, ozm_bench_detail::Body G>
OzmBenchPair OzmBenchCompare(std::string_view label, const OzmBenchRun& run, F&& ours, std::string_view peerName,
                             const OzmBenchRun& peerRun, G&& peer)
{
    ozm_bench_detail::Samples ourSamples, peerSamples;
    for (int r = 0; r < std::max({1, run.repeats, peerRun.repeats}); ++r)
    {
        double seconds = 0;
        long long allocations = 0;
        if (r < std::max(1, peerRun.repeats))
        {
            ozm_bench_detail::MeasureOnce(peerRun, peer, seconds, allocations);
            peerSamples.Add(seconds, allocations);
        }
        if (r < std::max(1, run.repeats))
        {
            ozm_bench_detail::MeasureOnce(run, ours, seconds, allocations);
            ourSamples.Add(seconds, allocations);
        }
    }
    OzmBenchPair pair{ourSamples.Result(run), peerSamples.Result(peerRun)};
    OzmBenchPrint(label, run, pair.ours, peerName, pair.peer);
    return pair;
}

// The same with one run for both.
template <ozm_bench_detail::Body F, ozm_bench_detail::Body G>
OzmBenchPair OzmBenchCompare(std::string_view label, const OzmBenchRun& run, F&& ours, std::string_view peerName,
                             G&& peer)
{
    return OzmBenchCompare(label, run, ours, peerName, run, peer);
}

// Ours against a peer measured before (one peer for several rows).
template <ozm_bench_detail::Body F>
OzmBenchPair OzmBenchCompare(std::string_view label, const OzmBenchRun& run, F&& ours, std::string_view peerName,
                             const OzmBenchResult& peer)
{
    OzmBenchPair pair{OzmBenchMeasure(run, ours), peer};
    OzmBenchPrint(label, run, pair.ours, peerName, pair.peer);
    return pair;
}

// A row without a peer (one that runs in another program): rounds calls of
// body(i), opsPerCall operations each.
template <ozm_bench_detail::Body F>
OzmBenchResult OzmBenchTime(std::string_view label, int rounds, F&& body, double opsPerCall = 1)
{
    const OzmBenchRun run{.rounds = rounds, .ops = opsPerCall};
    const OzmBenchResult result = OzmBenchMeasure(run, body);
    OzmBenchPrint(label, run, result);
    return result;
}
