/*
 * Converts mesh smoothing between three forms: normals, group bits per polygon, and one value per
 * edge, where 0 is hard and anything else smooth. Each conversion checks its input element, makes
 * sure the mesh has edges, works its values out in a local buffer and hands them to StoreValues.
 * The conversion from normals puts a new smoothing element on a layer, while the two between
 * polygon groups and edges rewrite the element they read. Those two must therefore let go of the
 * IntView read lock before StoreValues resizes and write-locks the same array.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/array_pair.h"
#include "geometry/converter.h"
#include "geometry/converter_scratch.h"
#include "geometry/layer.h"
#include "geometry/mesh.h"

namespace {
// The mesh's edges, built once when it has none; false without polygons or
// edges.
bool EnsureEdges(OzmMesh* mesh)
{
    if (mesh->GetPolygonCount() == 0) return false;
    if (mesh->GetMeshEdgeCount() == 0) mesh->BuildMeshEdgeArray();
    return mesh->GetMeshEdgeCount() > 0;
}

// The smoothing element of the index-th layer that has one, when it has
// the mapping asked for and direct values.
OzmLayerElementSmoothing* SmoothingOf(const OzmMesh* mesh, int index, OzmLayerElement::EMappingMode mapping)
{
    OzmLayer* layer = mesh->GetLayer(index, OzmLayerElement::eSmoothing);
    OzmLayerElementSmoothing* element = layer ? layer->GetSmoothing() : nullptr;
    if (!element || !element->HasArrays()) return nullptr;
    if (element->GetMappingMode() != mapping || element->GetReferenceMode() != OzmLayerElement::eDirect) return nullptr;
    return element;
}

// Fills the element's direct array with count values under a write lock;
// false when the lock is refused.
bool StoreValues(OzmLayerElementSmoothing* element, const int* values, int count)
{
    OzmLayerElementArrayTemplate<int>& direct = element->GetDirectArray();
    direct.Clear();
    if (!direct.Resize(count)) return false;
    // An empty array has nothing to lock, so it counts as stored.
    if (count == 0) return true;
    int* data = static_cast<int*>(direct.GetLocked(OzmLayerElementArray::eReadWriteLock));
    if (!data) return false;
    std::copy(values, values + count, data);
    direct.Release(reinterpret_cast<void**>(&data));
    return direct.GetStatus() == LockAccessStatus::eSuccess;
}

// An int array read under a read lock for the life of the view.
class IntView
{
public:
    // A null array, an empty one and a refused lock all end with mCount 0, so At gives 0 and Has
    // gives false without touching mData.
    explicit IntView(OzmLayerElementArrayTemplate<int>* array) : mArray(array)
    {
        mCount = array ? array->GetCount() : 0;
        if (mCount > 0) mData = static_cast<const int*>(array->GetLocked(OzmLayerElementArray::eReadLock));
        if (!mData) mCount = 0;
    }
    ~IntView() { Release(); }
    void Release()
    {
        // A null mData marks the lock as gone or never taken, so an early Release followed by the
        // destructor unlocks once.
        if (!mData) return;
        void* data = const_cast<int*>(mData);
        mArray->Release(&data);
        mData = nullptr;
        mCount = 0;
    }
    IntView(const IntView&) = delete;
    IntView& operator=(const IntView&) = delete;

    // 0 outside the array.
    int At(int index) const { return index >= 0 && index < mCount ? mData[index] : 0; }
    bool Has(int index) const { return index >= 0 && index < mCount; }

private:
    OzmLayerElementArrayTemplate<int>* mArray;
    const int* mData = nullptr;
    int mCount = 0;
};

// A directed edge packed for sorting, with the index of the mesh edge it stands for.
struct EdgeKey
{
    uint64_t mKey;
    int mEdge;
};

// Start fills the high half and end the low half, so 2 to 5 gives 0x0000000200000005 and 5 to 2 a
// different key. The casts through uint32_t keep a negative value from spilling sign bits into the
// other half.
uint64_t Directed(int start, int end)
{
    return (uint64_t(uint32_t(start)) << 32) | uint32_t(end);
}

// The first edge running from start to end, or -1.
int FindEdge(const EdgeKey* keys, int count, int start, int end)
{
    const uint64_t key = Directed(start, end);
    // Needs the keys sorted by mKey. Equal keys are also sorted by edge number, so the hit is the
    // lowest edge of a duplicate pair.
    const EdgeKey* found =
        std::lower_bound(keys, keys + count, key, [](const EdgeKey& a, uint64_t k) { return a.mKey < k; });
    return found != keys + count && found->mKey == key ? found->mEdge : -1;
}

bool SameNormal(const OzmVector4& a, const OzmVector4& b)
{
    // An absolute tolerance per component; the fourth component is ignored, and a NaN makes the
    // normals differ.
    return std::fabs(a[0] - b[0]) <= 1e-6 && std::fabs(a[1] - b[1]) <= 1e-6 && std::fabs(a[2] - b[2]) <= 1e-6;
}

// The items of group g of a table in sentinel layout.
struct Group
{
    const int* mItems;
    int mBegin;
    int mEnd;

    // Takes a position in the whole item list, from mBegin up to but excluding mEnd, not one
    // counted from 0 within the group.
    int At(int i) const { return mItems[i]; }
};

// Read for every side and every edge of the walks below.
inline Group GroupOf(const OzmArrayPair& table, int g)
{
    const OzmArray<int>& offsets = table.GetOffsets();
    const OzmArray<int>& items = table.GetItems();
    // The offsets hold one entry more than there are groups: with 0, 2, 5, group 1 is items 2 to 4
    // and group 2 does not exist. A bad or empty group comes back with begin equal to end, so the
    // callers' loops skip it and the null items are not read.
    if (g < 0 || g + 1 >= offsets.GetCount()) return Group{nullptr, 0, 0};
    const int* bounds = offsets.GetArray();
    const int begin = bounds[g], end = bounds[g + 1];
    if (begin < 0 || end > items.GetCount() || begin >= end) return Group{nullptr, 0, 0};
    return Group{items.GetArray(), begin, end};
}
}  // namespace

// Finds for each edge the corners its two polygons have at either end, then calls the edge smooth
// when the normals agree at both ends. The tests up to EnsureEdges come before any layer is
// changed.
bool OzmGeometryConverter::ComputeEdgeSmoothingFromNormals(OzmMesh* mesh) const
{
    if (!mesh) return false;
    OzmLayer* normalLayer = mesh->GetLayer(0, OzmLayerElement::eNormal);
    OzmLayerElementNormal* normals = normalLayer ? normalLayer->GetNormals() : nullptr;
    if (!normals || !normals->HasArrays()) return false;
    const OzmLayerElement::EMappingMode mapping = normals->GetMappingMode();
    if (mapping != OzmLayerElement::eByControlPoint && mapping != OzmLayerElement::eByPolygonVertex) return false;
    if (normals->GetReferenceMode() == OzmLayerElement::eIndex) return false;
    if (!EnsureEdges(mesh)) return false;

    const int edgeCount = mesh->GetMeshEdgeCount();
    OzmLayerElementSmoothing* smoothing = OzmLayerElementSmoothing::Create(mesh, "");
    smoothing->SetMappingMode(OzmLayerElement::eByEdge);
    smoothing->GetDirectArray().Resize(edgeCount);
    // The new element takes the place of the smoothing in the first layer that has some; otherwise
    // it goes on layer 0.
    if (OzmLayer* held = mesh->GetLayer(0, OzmLayerElement::eSmoothing))
    {
        held->GetSmoothing()->Clear();
        held->SetSmoothing(smoothing);
    }
    else
    {
        mesh->GetLayer(0)->SetSmoothing(smoothing);
    }

    OzmIntBuffer values;
    values.Resize(edgeCount);
    // With one normal per control point, polygons meeting at an edge share the normals at its
    // ends, so every edge is smooth.
    if (mapping == OzmLayerElement::eByControlPoint)
    {
        for (int e = 0; e < edgeCount; ++e) values.SetAt(e, 1);
        return StoreValues(smoothing, values.GetArray(), edgeCount);
    }

    // Each edge by its ordered control points; the first edge of a pair
    // keeps it.
    OzmPodBuffer<EdgeKey> keys;
    keys.Resize(edgeCount);
    int keyCount = 0;
    mesh->BeginGetMeshEdgeVertices();
    for (int e = 0; e < edgeCount; ++e)
    {
        int start = -1, end = -1;
        mesh->GetMeshEdgeVertices(e, start, end);
        // Edges without two valid ends get no key, so only the first keyCount entries are filled,
        // and only those are sorted and searched.
        if (start < 0 || end < 0) continue;
        keys.SetAt(keyCount++, EdgeKey{Directed(start, end), e});
    }
    mesh->EndGetMeshEdgeVertices();
    std::sort(keys.GetArray(), keys.GetArray() + keyCount, [](const EdgeKey& a, const EdgeKey& b) {
        return a.mKey != b.mKey ? a.mKey < b.mKey : a.mEdge < b.mEdge;
    });

    // Per edge the polygon vertices at its start and end in its first and
    // second polygon; a1 = -1 once a third polygon uses it.
    OzmIntBuffer records;
    // Four slots per edge, which must start at zero because a 0, 0 pair means not yet used. A side
    // of a polygon with two or more corners joins two different polygon vertices, so its pair
    // can't be 0, 0.
    records.Resize(4 * edgeCount);
    int* r = records.GetArray();
    const OzmArray<OzmPolygonRecord>& polygons = mesh->GetPolygonRecords();
    const int* vertices = mesh->GetPolygonVertices();
    for (int p = 0; p < polygons.GetCount(); ++p)
    {
        const OzmPolygonRecord polygon = polygons.GetAt(p);
        for (int i = 0; i < polygon.mSize; ++i)
        {
            const int h = polygon.mFirst + i;
            // The last corner connects back to the first: a triangle starting at polygon vertex 4
            // has the sides 4-5, 5-6 and 6-4.
            const int n = i + 1 < polygon.mSize ? h + 1 : polygon.mFirst;
            const int s = vertices[h], e = vertices[n];
            if (s < 0 || e < 0) continue;
            int x = h, y = n;
            int edge = FindEdge(keys.GetArray(), keyCount, s, e);
            if (edge < 0)
            {
                // Neighbours usually run along a shared edge in opposite directions, so the side
                // is looked up reversed and its corners swapped to keep x at the edge's start. For
                // edge 2 to 5, a side with corners 0 and 1 at points 2 and 5 records 0, 1; a side
                // with corners 4 and 5 at points 5 and 2 records 5, 4. Corner 0 is then compared
                // with 5, and 1 with 4.
                edge = FindEdge(keys.GetArray(), keyCount, e, s);
                x = n;
                y = h;
            }
            if (edge < 0) continue;
            int* record = r + 4 * edge;
            // Once marked as used by more than two polygons, an edge stays marked whatever sides
            // follow.
            if (record[0] == -1) continue;
            if (record[0] == 0 && record[1] == 0)
            {
                record[0] = x;
                record[1] = y;
            }
            else if (record[2] != 0 || record[3] != 0)
            {
                record[0] = -1;
            }
            else
            {
                record[2] = x;
                record[3] = y;
            }
        }
    }

    OzmLayerElementArrayTemplate<OzmVector4>& direct = normals->GetDirectArray();
    const int normalCount = direct.GetCount();
    const OzmVector4* normal =
        normalCount > 0 ? static_cast<const OzmVector4*>(direct.GetLocked(OzmLayerElementArray::eReadLock)) : nullptr;
    {
        const bool indexed = normals->GetReferenceMode() == OzmLayerElement::eIndexToDirect;
        IntView indices(indexed ? normals->GetIndexArrayPointer() : nullptr);
        for (int e = 0; e < edgeCount; ++e)
        {
            int* record = r + 4 * e;
            int value = 0;
            // Edges with fewer than two recorded sides, edges marked -1, and edges of a mesh whose
            // normals could not be locked keep the value 0, which is hard.
            if (record[0] != -1 && (record[2] != 0 || record[3] != 0) && normal)
            {
                int at[4];
                bool inside = true;
                for (int k = 0; k < 4; ++k)
                {
                    at[k] = record[k];
                    if (indexed)
                    {
                        // At gives 0 for a missing entry, which would pass for normal 0, so Has
                        // must be asked as well, and before at[k] is overwritten.
                        inside = inside && indices.Has(at[k]);
                        at[k] = indices.At(at[k]);
                    }
                    // A normal index outside the normals makes the edge hard.
                    inside = inside && at[k] >= 0 && at[k] < normalCount;
                }
                // inside is tested first so that no normal is read at an index outside the array.
                value = inside && SameNormal(normal[at[0]], normal[at[2]]) && SameNormal(normal[at[1]], normal[at[3]])
                            ? 1
                            : 0;
            }
            values.SetAt(e, value);
        }
    }
    if (normal)
    {
        void* data = const_cast<OzmVector4*>(normal);
        direct.Release(&data);
    }
    return StoreValues(smoothing, values.GetArray(), edgeCount);
}

// An edge becomes smooth when the polygons using it have at least one group bit in common. The
// element keeps its place in the layer and changes from polygon to edge mapping.
bool OzmGeometryConverter::ComputeEdgeSmoothingFromPolygonSmoothing(OzmMesh* mesh, int layerIndex) const
{
    if (!mesh) return false;
    OzmLayerElementSmoothing* smoothing = SmoothingOf(mesh, layerIndex, OzmLayerElement::eByPolygon);
    if (!smoothing || !EnsureEdges(mesh)) return false;
    OzmArrayPair edgePolygons, polygonEdges;
    // edgePolygons lists the polygons of each edge, polygonEdges the edges of each polygon.
    mesh->ComputeEdgePolygonTables(edgePolygons, polygonEdges);
    const int edgeCount = mesh->GetMeshEdgeCount();
    OzmIntBuffer values;
    values.Resize(edgeCount);
    {
        // This block ends the view's read lock before StoreValues rewrites the same array.
        IntView groups(smoothing->GetDirectArrayPointer());
        for (int e = 0; e < edgeCount; ++e)
        {
            // Starts with every bit set, and each polygon's mask narrows it: 0b011 and 0b110 leave
            // 0b010, so smooth; 0b01 and 0b10 leave 0, so hard. An edge with one polygon is smooth
            // if that polygon has any group, and an edge without polygons keeps all bits and is
            // smooth too.
            unsigned common = ~0u;
            const Group users = GroupOf(edgePolygons, e);
            for (int qi = users.mBegin; qi < users.mEnd; ++qi) common &= unsigned(groups.At(users.At(qi)));
            values.SetAt(e, common != 0 ? 1 : 0);
        }
    }
    smoothing->SetMappingMode(OzmLayerElement::eByEdge);
    return StoreValues(smoothing, values.GetArray(), edgeCount);
}

// Grows regions of polygons over smooth edges and gives each region a group bit that no assigned
// polygon across its hard edges holds. Smooth edges between two regions then get a shared bit of
// their own. It returns false when the 32 bits don't suffice, and in that case the element still
// holds its edge values, as it is changed only after the walk.
bool OzmGeometryConverter::ComputePolygonSmoothingFromEdgeSmoothing(OzmMesh* mesh, int layerIndex) const
{
    if (!mesh) return false;
    OzmLayerElementSmoothing* smoothing = SmoothingOf(mesh, layerIndex, OzmLayerElement::eByEdge);
    if (!smoothing || !EnsureEdges(mesh)) return false;
    OzmArrayPair edgePolygons, polygonEdges;
    mesh->ComputeEdgePolygonTables(edgePolygons, polygonEdges);
    const int polygonCount = mesh->GetPolygonCount();

    // Per polygon: its groups, whether a region holds it, whether it waits
    // on the stack, and the region it is a member of (-1 for none).
    OzmPodBuffer<unsigned> masks;
    OzmIntBuffer assigned, queued, member;
    masks.Resize(polygonCount);
    assigned.Resize(polygonCount);
    queued.Resize(polygonCount);
    member.Resize(polygonCount);
    unsigned* g = masks.GetArray();
    // Polygon 0 is a valid seed, so none has to be written as -1.
    for (int p = 0; p < polygonCount; ++p) member.SetAt(p, -1);
    OzmIntScratch region, stack, pushed, pairs, smoothEdges;
    IntView edges(smoothing->GetDirectArrayPointer());

    // Whether group bit o can join q's groups: no polygon across a hard
    // edge of q has it.
    auto tryAddGroup = [&](unsigned o, int q) {
        // A bit q already has needs no new check, since q's mask does not change.
        if (g[q] & o) return true;
        const Group sides = GroupOf(polygonEdges, q);
        for (int ui = sides.mBegin; ui < sides.mEnd; ++ui)
        {
            const int u = sides.At(ui);
            if (edges.At(u) != 0) continue;
            const Group users = GroupOf(edgePolygons, u);
            for (int oi = users.mBegin; oi < users.mEnd; ++oi)
            {
                const int other = users.At(oi);
                if (other != q && (g[other] & o)) return false;
            }
        }
        g[q] |= o;
        return true;
    };

    for (int seed = 0; seed < polygonCount; ++seed)
    {
        // Polygons taken into an earlier region are done; the rest each start a region here or are
        // reached by one.
        if (assigned.GetAt(seed)) continue;
        region.Clear();
        pairs.Clear();
        pushed.Clear();
        bool smoothFound = false;
        // Collects the groups held by assigned polygons across the region's hard edges, which the
        // region must not use.
        unsigned outside = 0;
        stack.Clear();
        stack.Add(seed);
        pushed.Add(seed);
        queued.SetAt(seed, 1);
        while (stack.GetCount() > 0)
        {
            const int n = stack.Pop();
            region.Add(n);
            // Taken in provisionally: the hard edges are checked next, and a conflict undoes these
            // marks.
            assigned.SetAt(n, 1);
            member.SetAt(n, seed);
            unsigned d = 0;
            bool conflict = false;
            smoothEdges.Clear();
            const Group sides = GroupOf(polygonEdges, n);
            for (int ui = sides.mBegin; ui < sides.mEnd; ++ui)
            {
                const int u = sides.At(ui);
                if (edges.At(u) != 0)
                {
                    smoothFound = true;
                    // Smooth edges are only noted for now, because a polygon that turns out to
                    // conflict must not extend the region.
                    smoothEdges.Add(u);
                    continue;
                }
                const Group users = GroupOf(edgePolygons, u);
                for (int qi = users.mBegin; qi < users.mEnd; ++qi)
                {
                    const int q = users.At(qi);
                    // Unassigned polygons have no group to avoid yet; when their own region is
                    // walked, they will see this one's.
                    if (q == n || !assigned.GetAt(q)) continue;
                    d |= g[q];
                    // Members of the current region get their group only after the walk, so their
                    // masks can't reveal the clash; the region number does.
                    if (member.GetAt(q) == seed) conflict = true;
                }
            }
            // The seed can't land here, as no other polygon is in its region when it is popped, so
            // each pass assigns at least one polygon. A rejected polygon stays queued, which keeps
            // this walk from trying it again.
            if (conflict)
            {
                // Across a hard edge from its own region: it seeds or joins
                // a later one.
                region.Pop();
                assigned.SetAt(n, 0);
                member.SetAt(n, -1);
                continue;
            }
            // Merged only after the conflict test, so a rejected polygon's neighbours don't use up
            // bits.
            outside |= d;
            for (int k = 0; k < smoothEdges.GetCount(); ++k)
            {
                const Group users = GroupOf(edgePolygons, smoothEdges.GetAt(k));
                for (int qi = users.mBegin; qi < users.mEnd; ++qi)
                {
                    const int q = users.At(qi);
                    if (queued.GetAt(q)) continue;
                    // This region's own polygons are still queued, so an assigned one that isn't
                    // belongs to an earlier region. It can't be merged any more; the pair is kept,
                    // q then n, to be given a common bit below.
                    if (assigned.GetAt(q))
                    {
                        pairs.Add(q);
                        pairs.Add(n);
                        continue;
                    }
                    stack.Add(q);
                    pushed.Add(q);
                    queued.SetAt(q, 1);
                }
            }
        }
        // Only the polygons pushed in this walk are reset, so those rejected can be reached again
        // by a later region.
        for (int k = 0; k < pushed.GetCount(); ++k) queued.SetAt(pushed.GetAt(k), 0);
        // Without a smooth edge the region is the seed alone, and it keeps mask 0, sharing a group
        // with nobody.
        if (!smoothFound) continue;

        // With all bits taken, the shift below would run off the top and end with group 0.
        if (outside == ~0u) return false;
        // Picks the lowest free bit: for outside 0b1011 it passes 1 and 2 and stops at 4.
        unsigned group = 1;
        while (outside & group) group <<= 1;
        for (int k = 0; k < region.GetCount(); ++k) g[region.GetAt(k)] = group;
        // Each pair needs one bit that both polygons can hold: outside rules bits out for n,
        // tryAddGroup for q. With q at 0b01 and outside 0b01, bit 0 is skipped; if nothing across
        // q's hard edges has bit 1, q becomes 0b11 and n gets 0b10, which keeps their edge smooth.
        for (int k = 0; k < pairs.GetCount(); k += 2)
        {
            const int q = pairs.GetAt(k), n = pairs.GetAt(k + 1);
            bool added = false;
            for (int bit = 0; bit < 32 && !added; ++bit)
            {
                const unsigned o = 1u << bit;
                if (outside & o) continue;
                if (tryAddGroup(o, q))
                {
                    g[n] |= o;
                    added = true;
                }
            }
            if (!added) return false;
        }
    }

    OzmIntBuffer values;
    values.Resize(polygonCount);
    // The cast carries all 32 bits over, so a polygon with the top bit is stored as a negative
    // int.
    for (int p = 0; p < polygonCount; ++p) values.SetAt(p, int(g[p]));
    smoothing->SetMappingMode(OzmLayerElement::eByPolygon);
    // The edge values are read through a lock that must go before the
    // element's array is rewritten.
    edges.Release();
    return StoreValues(smoothing, values.GetArray(), polygonCount);
}
