#pragma once
// Helpers of the IFF tests: a scratch folder, byte builders for hand-made
// files, and a walk that prints a file's tree.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "components/iff/nubl.h"
#include "components/iff/vu_iff_file.h"

// A scratch folder removed with its files.
class IffScratch
{
public:
    IffScratch()
    {
        char pattern[] = "/tmp/ozm_iff_XXXXXX";
        const char* made = mkdtemp(pattern);
        mPath = made ? made : "";
    }
    ~IffScratch() { std::system(("rm -rf '" + mPath + "'").c_str()); }
    std::string Path(const std::string& name) const { return mPath + "/" + name; }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(Path(name), std::ios::binary);
        out << bytes;
        return Path(name);
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

private:
    std::string mPath;
};

inline std::string Be32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

inline std::string Be64(uint64_t v)
{
    return Be32(uint32_t(v >> 32)) + Be32(uint32_t(v));
}

// A header of the 4-byte (wide false) or 8-byte variant.
inline std::string Head(const char* tag, uint64_t size, bool wide = false)
{
    return wide ? std::string(tag, 4) + std::string(4, '\0') + Be64(size) : std::string(tag, 4) + Be32(uint32_t(size));
}

// Walks the rest of the file depth first, printing "TAG:size" for data
// chunks and "TAG.TYPE{...}" for groups; the first code that is neither a
// chunk, a group nor an end is appended as "!code" and ends the walk.
inline bool IffWalkLevel(vuIffFile& file, std::string& out, int depth)
{
    bool first = true;
    for (;;)
    {
        vuIffTag tag;
        int64_t size = 0;
        const int code = file.ReadChunkHeader(tag, size);
        if (code == eNublEnd) return true;
        if (code == eNublEndOfFile && depth == 0)
        {
            NublClearError();
            return true;
        }
        auto name = [](vuIffTag t) {
            std::string s;
            for (int shift = 24; shift >= 0; shift -= 8) s += char((t.Value() >> shift) & 0xFF);
            return s;
        };
        if (code != 0 && code != eNublGroup)
        {
            out += "!" + std::to_string(code);
            return false;
        }
        if (!first) out += ",";
        first = false;
        if (code == 0)
        {
            out += name(tag) + ":" + std::to_string(size);
            const int end = file.EndReadChunk();
            if (end != 0)
            {
                out += "!" + std::to_string(end);
                return false;
            }
            continue;
        }
        vuIffTag type;
        const int entered = file.ReadGroupHeader(tag, type);
        if (entered != 0)
        {
            out += "!" + std::to_string(entered);
            return false;
        }
        out += name(tag) + "." + name(type) + "{";
        if (!IffWalkLevel(file, out, depth + 1)) return false;
        out += "}";
        const int left = file.EndReadGroup();
        if (left != 0)
        {
            out += "!" + std::to_string(left);
            return false;
        }
    }
}

inline std::string IffWalk(vuIffFile& file)
{
    std::string out;
    IffWalkLevel(file, out, 0);
    return out;
}

// Sets the process-wide switches for one test and puts them back.
class IffSwitches
{
public:
    IffSwitches(bool pipes, bool special) : mPipes(NublCommandPipesEnabled()), mSpecial(NublSpecialStreamsEnabled())
    {
        NublEnableCommandPipes(pipes);
        NublEnableSpecialStreams(special);
    }
    ~IffSwitches()
    {
        NublEnableCommandPipes(mPipes);
        NublEnableSpecialStreams(mSpecial);
    }

private:
    bool mPipes, mSpecial;
};
