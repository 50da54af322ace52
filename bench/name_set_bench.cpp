// Times filling a name set in the order that is worst for keeping it
// sorted, and lookups; run by hand to compare changes.
#include <cstdio>
#include <string>
#include <vector>

#include "base/name_set.h"
#include "bench_timer.h"

int main()
{
    const int count = 300000;
    std::vector<std::string> names(count);
    for (int i = 0; i < count; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "n%07d", count - i);
        names[size_t(i)] = name;
    }
    long sink = 0;
    OzmBenchTime(
        "Add 3e5 names (descending) + Find", 1,
        [&](int) {
            OzmNameSet set(20, true);
            for (const std::string& name : names) set.Add(name.c_str(), nullptr);
            int index = -1;
            set.Find("n0000001", &index);
            sink += index;
        },
        count);
    OzmNameSet set(20, true);
    for (const std::string& name : names) set.Add(name.c_str(), nullptr);
    OzmBenchTime("Find in a set of 3e5", count, [&](int i) {
        int index = -1;
        set.Find(names[size_t(i)].c_str(), &index);
        sink += index;
    });
    std::printf("(checksum %ld)\n", sink);
    return 0;
}
