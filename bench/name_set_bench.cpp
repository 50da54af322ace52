// Times filling a name set in the order that is worst for keeping it
// sorted, and lookups, beside std::multimap doing the same; run by hand to
// compare changes.
#include <cstdio>
#include <map>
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
    OzmBenchCompare(
        "Add 3e5 names (descending) + Find", {.rounds = 1, .ops = count, .repeats = 3},
        [&](int) {
            OzmNameSet set(20, true);
            for (const std::string& name : names) set.Add(name.c_str(), nullptr);
            int index = -1;
            set.Find("n0000001", &index);
            sink += index;
        },
        "std::multimap emplace + find",
        [&](int) {
            std::multimap<std::string, void*> map;
            for (const std::string& name : names) map.emplace(name, nullptr);
            sink += map.find("n0000001") == map.begin();
        });
    OzmNameSet set(20, true);
    std::multimap<std::string, void*> map;
    for (const std::string& name : names)
    {
        set.Add(name.c_str(), nullptr);
        map.emplace(name, nullptr);
    }
    OzmBenchCompare(
        "Find in a set of 3e5", {.rounds = count, .repeats = 3},
        [&](int i) {
            int index = -1;
            set.Find(names[size_t(i)].c_str(), &index);
            sink += index;
        },
        "std::multimap find",
        [&](int i) {
            // A C string, as the set is given.
            sink += map.find(names[size_t(i)].c_str()) != map.end();
        });
    std::printf("(checksum %ld)\n", sink);
    return 0;
}
