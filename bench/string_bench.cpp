// Times common string operations beside std::string doing the same; run by
// hand to compare changes.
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
    // find must hold at least one character: with an empty one, from would stay at the match and
    // the loop would not end.
    for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, from))
    {
        // Copies the gap before the match, then the replacement. For "a.b." with "." to "::" the
        // gaps are "a" and "b", and from goes 0, 2, 4. Inserted text is not searched again, since
        // the search runs on text and not on result.
        result.append(text, from, at - from).append(replace);
        from = at + findLength;
    }
    // Adds what follows the last match, or the whole text if there was none. A match at the very
    // end leaves from equal to text.size(), which append accepts as an empty tail.
    result.append(text, from, std::string::npos);
    return result;
}

// Token index of text split at any of delimiters, empty tokens skipped.
std::string TokenByHand(const std::string& text, int index, const char* delimiters)
{
    size_t at = text.find_first_not_of(delimiters);
    while (at != std::string::npos)
    {
        const size_t end = text.find_first_of(delimiters, at);
        // The index is compared before it is decremented, so index 0 returns the first token and
        // index 3 passes over three.
        if (index-- == 0) return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // After the last token at becomes npos, which ends the loop; an index past the end
        // therefore gives an empty string.
        at = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
    }
    return std::string();
}

void CompareReplaceAll(const std::string& text, const char* find, const char* replace, size_t& sink)
{
    OzmBenchCompare(
        OzmBenchLabel("ReplaceAll(\"%s\", \"%s\") on %zu chars", find, replace, text.size()),
        {.rounds = 20, .ops = double(text.size()), .unit = "char"},
        [&](int) {
            // ReplaceAll works in place, so each round needs a fresh copy; the other side copies
            // too, to carry the same cost.
            OzmString s(text.c_str());
            s.ReplaceAll(find, replace);
            sink += s.GetLen();
        },
        "std::string hand loop",
        [&](int) {
            std::string s(text);
            sink += ReplaceAllByHand(s, find, replace).size();
        });
}
}  // namespace

int main()
{
    size_t sink = 0;  // printed at the end so the work is not optimised away
    OzmBenchCompare(
        "construct+destroy short", {.rounds = 1000000},
        [&](int) {
            OzmString s("Lcl Translation");
            sink += s.GetLen();
        },
        "std::string",
        [&](int) {
            std::string s("Lcl Translation");
            // The text is a constant: with nothing but size() used, a compiler could fold the sum
            // to 15 and drop the string.
            OzmBenchOpaque(s);
            sink += s.size();
        });
    OzmBenchCompare(
        "append char x1000", {.rounds = 1000, .ops = 1000, .unit = "char"},
        [&](int) {
            OzmString s;
            for (int i = 0; i < 1000; ++i) s += 'x';
            sink += s.GetLen();
        },
        "std::string +=",
        [&](int) {
            std::string s;
            for (int i = 0; i < 1000; ++i) s += 'x';
            sink += s.size();
        });
    OzmString path("Import|AdvOptGrp|FileFormat|Ozm|Password");
    std::string stdPath(path.Buffer());
    OzmBenchCompare(
        "GetToken(3)", {.rounds = 1000000}, [&](int) { sink += path.GetToken(3, "|").GetLen(); },
        "std::string find_first_of", [&](int) { sink += TokenByHand(stdPath, 3, "|").size(); });
    OzmBenchCompare(
        "ReplaceAll", {.rounds = 200000},
        [&](int) {
            OzmString s(path);
            // Four separators grow by one character each, taking the path from 40 to 44
            // characters.
            s.ReplaceAll("|", "::");
            sink += s.GetLen();
        },
        "std::string hand loop",
        [&](int) {
            std::string s(stdPath);
            sink += ReplaceAllByHand(s, "|", "::").size();
        });

    // A million characters with 500,000 replacements, with a one-byte and a
    // longer find.
    std::string text;
    for (int i = 0; i < 500000; ++i) text += "a.";
    CompareReplaceAll(text, ".", "::", sink);
    // Here the matches touch, so every gap copied by the hand loop is empty; both calls grow the
    // text to 1,500,000 characters.
    CompareReplaceAll(text, "a.", "xyz", sink);
    std::printf("(checksum %zu)\n", sink);
    return 0;
}
