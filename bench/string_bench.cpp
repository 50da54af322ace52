// Times common string operations; run by hand to compare changes.
#include <chrono>
#include <cstdio>

#include "base/ozm_string.h"

namespace {
template <class F>
void Time(const char* label, int rounds, F&& body)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) body(i);
    std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%-28s %10.1f ns/op\n", label, elapsed.count() / rounds);
}
}  // namespace

int main()
{
    size_t sink = 0;  // printed at the end so the work is not optimised away
    Time("construct+destroy short", 1000000, [&](int) { OzmString s("Lcl Translation"); sink += s.GetLen(); });
    Time("append char x1000", 1000, [&](int) {
        OzmString s;
        for (int i = 0; i < 1000; ++i) s += 'x';
        sink += s.GetLen();
    });
    OzmString path("Import|AdvOptGrp|FileFormat|Ozm|Password");
    Time("GetToken(3)", 1000000, [&](int) { sink += path.GetToken(3, "|").GetLen(); });
    Time("ReplaceAll", 200000, [&](int) {
        OzmString s(path);
        s.ReplaceAll("|", "::");
        sink += s.GetLen();
    });
    std::printf("(checksum %zu)\n", sink);
    return 0;
}
