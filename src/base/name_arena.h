#pragma once
// OzmNameArena: copies of names, each followed by a zero byte, packed in
// blocks that never move, so that views of them stay valid until Clear.
// A table of many names keeps its keys here instead of a block per name.

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/alloc.h"

class OzmNameArena
{
public:
    OzmNameArena() = default;
    ~OzmNameArena() { Clear(); }
    OzmNameArena(const OzmNameArena&) = delete;
    OzmNameArena& operator=(const OzmNameArena&) = delete;

    const char* Keep(std::string_view name);
    void Clear();

private:
    static constexpr size_t kBlock = 64 * 1024;
    std::vector<char*, OzmHookAllocator<char*>> mBlocks;  // the one filled last
    size_t mUsed = 0;
};
