// Times common string operations; run by hand to compare changes.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/ozm_string.h"
#include "bench_timer.h"

namespace {
// What a user would otherwise write: one left-to-right pass into a new
// std::string.
std::string ReplaceAllByHand(const std::string& text, const char* find, const char* replace)
{
    std::string result;
    size_t findLength = std::strlen(find);
    size_t from = 0;
    for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, from))
    {
        result.append(text, from, at - from).append(replace);
        from = at + findLength;
    }
    result.append(text, from, std::string::npos);
    return result;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void CompareReplaceAll(const std::string& text, const char* find, const char* replace, size_t& sink)
{
    const int rounds = 20;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
    {
        OzmString s(text.c_str());
        s.ReplaceAll(find, replace);
        sink += s.GetLen();
    }
    double ozm = Seconds(start) / rounds;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
    {
        std::string s(text);
        sink += ReplaceAllByHand(s, find, replace).size();
    }
    double byHand = Seconds(start) / rounds;
    std::printf("ReplaceAll(\"%s\", \"%s\") on %zu chars: %.3f ms, std::string hand loop %.3f ms, ratio %.2f\n", find,
                replace, text.size(), ozm * 1e3, byHand * 1e3, ozm / byHand);
}
}  // namespace

int main()
{
    size_t sink = 0;  // printed at the end so the work is not optimised away
    OzmBenchTime("construct+destroy short", 1000000, [&](int) {
        OzmString s("Lcl Translation");
        sink += s.GetLen();
    });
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

    // A million characters with 500,000 replacements, against a std::string
    // hand loop doing the same in one pass, with a one-byte and a longer find.
    std::string text;
    for (int i = 0; i < 500000; ++i) text += "a.";
    CompareReplaceAll(text, ".", "::", sink);
    CompareReplaceAll(text, "a.", "xyz", sink);
    std::printf("(checksum %zu)\n", sink);
    return 0;
}
