// Times common string operations; run by hand to compare changes.
#include <cstdio>

#include "bench_timer.h"
#include "base/ozm_string.h"

int main()
{
    size_t sink = 0;  // printed at the end so the work is not optimised away
    OzmBenchTime("construct+destroy short", 1000000, [&](int) { OzmString s("Lcl Translation"); sink += s.GetLen(); });
    OzmBenchTime("append char x1000", 1000, [&](int) {
        OzmString s;
        for (int i = 0; i < 1000; ++i) s += 'x';
        sink += s.GetLen();
    });
    OzmString path("Import|AdvOptGrp|FileFormat|Ozm|Password");
    OzmBenchTime("GetToken(3)", 1000000, [&](int) { sink += path.GetToken(3, "|").GetLen(); });
    OzmBenchTime("ReplaceAll", 200000, [&](int) {
        OzmString s(path);
        s.ReplaceAll("|", "::");
        sink += s.GetLen();
    });
    std::printf("(checksum %zu)\n", sink);
    return 0;
}
