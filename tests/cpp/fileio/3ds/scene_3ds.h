/*
 * Builds the bytes of small .3ds files in memory. The specs are plain data, and each writer
 * appends its chunks to the ChunkBuilder3ds passed to it, closing what it opens, so calls can
 * follow one another inside whatever chunk is open. File owns the builder, opens the outer chunks
 * and hands it first to mdata, then to kf; Mesh and Material suit the first, Node the second.
 * Counts come from the vectors, while indices are written as given and unchecked.
 */
#pragma once
// Pieces of .3ds scenes packed with ChunkBuilder3ds: materials, triangle
// meshes, lights, cameras and keyframer nodes with tracks.

#include <cstdint>
#include <string>
#include <vector>

#include "support/chunk_builder_3ds.h"

namespace scene3ds {

struct P
{
    float x, y, z;
};

struct Tri
{
    uint16_t a, b, c;
};

// One keyframe as Track writes it: frame, flags, then the spline floats before the value floats.
// Nothing ties the length of spline to flags, so the caller must keep the two in step.
struct Key
{
    uint32_t frame;
    uint16_t flags = 0;
    std::vector<float> spline = {};  // the values the flags announce
    std::vector<float> value = {};
};

inline void Color24(ChunkBuilder3ds& b, uint8_t r, uint8_t g, uint8_t bl)
{
    b.Begin(0x0011).U8(r).U8(g).U8(bl).End();
}

struct MeshSpec
{
    std::string name;
    std::vector<P> points;
    std::vector<Tri> faces;
    std::vector<uint32_t> smoothing = {};  // SMOOTH_GROUP entries, when any
    std::vector<std::pair<std::string, std::vector<uint16_t>>> groups = {};
    std::vector<std::pair<float, float>> uvs = {};
    bool matrix = false;  // an identity MESH_MATRIX with this origin
    P origin = {0, 0, 0};
};

inline void Mesh(ChunkBuilder3ds& b, const MeshSpec& m)
{
    b.Begin(0x4000).Str(m.name).Begin(0x4100);
    // Counts are 16-bit here and for the faces and groups, so 65536 entries or more would wrap
    // round.
    b.Begin(0x4110).U16(uint16_t(m.points.size()));
    for (const P& p : m.points) b.Point(p.x, p.y, p.z);
    b.End();
    if (!m.uvs.empty())
    {
        b.Begin(0x4140).U16(uint16_t(m.uvs.size()));
        for (auto& uv : m.uvs) b.F32(uv.first).F32(uv.second);
        b.End();
    }
    if (m.matrix)
    {
        // Three unit axes, then the origin: twelve floats. The points above are written as given,
        // not moved by the origin.
        b.Begin(0x4160).Point(1, 0, 0).Point(0, 1, 0).Point(0, 0, 1).Point(m.origin.x, m.origin.y, m.origin.z).End();
    }
    // The face chunk stays open while the groups and smoothing entries are written, which nests
    // them inside it. The three closing calls at the end match 0x4120, 0x4100 and 0x4000.
    b.Begin(0x4120).U16(uint16_t(m.faces.size()));
    for (const Tri& t : m.faces) b.U16(t.a).U16(t.b).U16(t.c).U16(7);
    for (auto& group : m.groups)
    {
        b.Begin(0x4130).Str(group.first).U16(uint16_t(group.second.size()));
        for (uint16_t f : group.second) b.U16(f);
        b.End();
    }
    if (!m.smoothing.empty())
    {
        // No count is written, so one entry per face is up to the caller.
        b.Begin(0x4150);
        for (uint32_t s : m.smoothing) b.U32(s);
        b.End();
    }
    b.End().End().End();
}

// A quad of two triangles sharing the edge 0-2.
inline MeshSpec Quad(const std::string& name)
{
    return MeshSpec{name, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}};
}

inline void Material(ChunkBuilder3ds& b, const std::string& name, uint8_t r, uint8_t g, uint8_t bl,
                     const std::string& texture = "", const std::string& texture2 = "")
{
    b.Begin(0xAFFF).NameChunk(0xA000, name);
    b.Begin(0xA020);
    Color24(b, r, g, bl);
    b.End();
    // An empty texture name leaves the whole map chunk out.
    if (!texture.empty()) b.Begin(0xA200).Begin(0x0030).I16(100).End().NameChunk(0xA300, texture).End();
    if (!texture2.empty()) b.Begin(0xA33A).Begin(0x0030).I16(100).End().NameChunk(0xA300, texture2).End();
    b.End();
}

inline void Track(ChunkBuilder3ds& b, uint16_t tag, const std::vector<Key>& keys)
{
    // The key count closes a 14-byte header (2 + 4 + 4 + 4).
    b.Begin(tag).U16(0).U32(0).U32(0).U32(uint32_t(keys.size()));
    for (const Key& k : keys)
    {
        b.U32(k.frame).U16(k.flags);
        for (float s : k.spline) b.F32(s);
        for (float v : k.value) b.F32(v);
    }
    b.End();
}

struct NodeSpec
{
    uint16_t tag = 0xB002;
    std::string name;
    int id = 0;
    int16_t parent = -1;
    std::string instance = "";
    bool hasPivot = false;
    P pivot = {0, 0, 0};
    std::vector<std::pair<uint16_t, std::vector<Key>>> tracks = {};
};

inline void Node(ChunkBuilder3ds& b, const NodeSpec& n)
{
    b.Begin(n.tag);
    b.WordChunk(0xB030, uint16_t(n.id));
    // The parent is signed, so the default -1 goes out as 0xFFFF.
    b.Begin(0xB010).Str(n.name).U16(0).U16(0).I16(n.parent).End();
    if (!n.instance.empty()) b.NameChunk(0xB011, n.instance);
    if (n.hasPivot) b.Begin(0xB013).Point(n.pivot.x, n.pivot.y, n.pivot.z).End();
    for (auto& t : n.tracks) Track(b, t.first, t.second);
    b.End();
}

inline Key PointKey(uint32_t frame, float x, float y, float z)
{
    return Key{frame, 0, {}, {x, y, z}};
}

// A whole file: M3DMAGIC, MDATA filled by mdata, then KFDATA filled by
// kf when given.
template <class MData, class Kf>
std::string File(MData mdata, Kf kf, bool keyframer = true)
{
    ChunkBuilder3ds b;
    b.Begin(0x4D4D).Begin(0x3D3D);
    mdata(b);
    b.End();
    // Passing false leaves the keyframer chunk out altogether instead of writing an empty one. kf
    // must still be callable with a builder, because this branch is compiled either way.
    if (keyframer)
    {
        b.Begin(0xB000);
        kf(b);
        b.End();
    }
    b.End();
    return b.Take();
}

}  // namespace scene3ds
