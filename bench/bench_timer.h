#pragma once
// Shared timing loop of the benchmarks: runs body(i) rounds times and prints
// the mean time per operation (a call does opsPerCall operations).

#include <chrono>
#include <cstdio>

template <class F>
void OzmBenchTime(const char* label, int rounds, F&& body, long opsPerCall = 1)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) body(i);
    std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%-36s %10.2f ns/op\n", label, elapsed.count() / (double(rounds) * double(opsPerCall)));
}
