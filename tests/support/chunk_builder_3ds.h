#pragma once
// Packs .3ds bytes by hand: chunks opened and closed like brackets, their
// sizes filled in on closing, and little-endian values between. Hostile
// files come from Header, which writes whatever size it is given.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class ChunkBuilder3ds
{
public:
    ChunkBuilder3ds& Begin(uint16_t tag)
    {
        mOpen.push_back(mBytes.size());
        U16(tag);
        return U32(0);
    }
    ChunkBuilder3ds& End()
    {
        const size_t start = mOpen.back();
        mOpen.pop_back();
        const uint32_t size = uint32_t(mBytes.size() - start);
        std::memcpy(&mBytes[start + 2], &size, 4);
        return *this;
    }
    // A header with a size of one's choosing, closed by nothing.
    ChunkBuilder3ds& Header(uint16_t tag, uint32_t size) { return U16(tag).U32(size); }

    ChunkBuilder3ds& U8(uint8_t v) { return Put(&v, 1); }
    ChunkBuilder3ds& U16(uint16_t v) { return Put(&v, 2); }
    ChunkBuilder3ds& I16(int16_t v) { return Put(&v, 2); }
    ChunkBuilder3ds& U32(uint32_t v) { return Put(&v, 4); }
    ChunkBuilder3ds& F32(float v) { return Put(&v, 4); }
    ChunkBuilder3ds& Point(float x, float y, float z) { return F32(x).F32(y).F32(z); }
    // The text and its NUL.
    ChunkBuilder3ds& Str(const std::string& text) { return Put(text.c_str(), text.size() + 1); }
    ChunkBuilder3ds& Bytes(const std::string& bytes) { return Put(bytes.data(), bytes.size()); }
    ChunkBuilder3ds& Put(const void* data, size_t size)
    {
        mBytes.append(static_cast<const char*>(data), size);
        return *this;
    }

    // A chunk holding only a name, a word or a float.
    ChunkBuilder3ds& NameChunk(uint16_t tag, const std::string& name) { return Begin(tag).Str(name).End(); }
    ChunkBuilder3ds& WordChunk(uint16_t tag, uint16_t v) { return Begin(tag).U16(v).End(); }
    ChunkBuilder3ds& FloatChunk(uint16_t tag, float v) { return Begin(tag).F32(v).End(); }
    // A keyframer node: header (name, flags, parent index), then NODE_ID
    // unless id is negative, then INSTANCE_NAME when one is given.
    ChunkBuilder3ds& Node(uint16_t tag, const std::string& name, int16_t parent, int id,
                          const std::string& instance = "")
    {
        Begin(tag);
        if (id >= 0) WordChunk(0xB030, uint16_t(id));
        Begin(0xB010).Str(name).U16(0).U16(0).I16(parent).End();
        if (!instance.empty()) NameChunk(0xB011, instance);
        return End();
    }

    size_t Size() const { return mBytes.size(); }
    const std::string& Data() const { return mBytes; }
    std::string Take()
    {
        std::string bytes;
        bytes.swap(mBytes);
        mOpen.clear();
        return bytes;
    }

private:
    std::string mBytes;
    std::vector<size_t> mOpen;
};
