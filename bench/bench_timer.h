#pragma once
// Shared timing loop of the benchmarks: runs body(i) rounds times and prints
// the mean time and the allocations per operation (a call does opsPerCall
// operations). Counting hooks are installed around the loop, so every
// benchmark counts the same way.

#include <chrono>
#include <cstdio>

#include "support/counting_hooks.h"

template <class F>
void OzmBenchTime(const char* label, int rounds, F&& body, long opsPerCall = 1)
{
    OzmCountingHooks hooks;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) body(i);
    std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    double operations = double(rounds) * double(opsPerCall);
    long long allocations = OzmCountingHooks::Blocks() + OzmCountingHooks::Grows();
    std::printf("%-52s %10.2f ns/op %8.3f allocations/op\n", label, elapsed.count() / operations,
                double(allocations) / operations);
}
