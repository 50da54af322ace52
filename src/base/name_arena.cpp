#include "base/name_arena.h"

#include <cstring>

const char* OzmNameArena::Keep(std::string_view name)
{
    const size_t length = name.size();
    char* at;
    if (length + 1 > kBlock)
    {
        // A name longer than a block has one of its own, kept before the
        // block being filled (when there is none yet, the next name starts
        // one).
        at = static_cast<char*>(OzmMemAlloc(length + 1));
        if (mBlocks.empty())
        {
            mBlocks.push_back(at);
            mUsed = kBlock;
        }
        else
            mBlocks.insert(mBlocks.end() - 1, at);
    }
    else
    {
        if (mBlocks.empty() || mUsed + length + 1 > kBlock)
        {
            mBlocks.push_back(static_cast<char*>(OzmMemAlloc(kBlock)));
            mUsed = 0;
        }
        at = mBlocks.back() + mUsed;
        mUsed += length + 1;
    }
    std::memcpy(at, name.data(), length);
    at[length] = 0;
    return at;
}

void OzmNameArena::Clear()
{
    for (char* block : mBlocks) OzmMemFree(block);
    mBlocks.clear();
    mUsed = 0;
}
