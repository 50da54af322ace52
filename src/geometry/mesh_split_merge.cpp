// OzmMesh: splitting shared control points per polygon vertex, and merging
// control points at the same position again.
//
// A split gives every polygon vertex after the first use of a control point
// a new control point at the same position, numbered in polygon-vertex
// order from the old count on. Everything bound to control points follows:
// layer 0's normals and the chosen UV set per corner, other by-point data of
// every layer copied from the source point, skin weights and blend-shape
// targets. A merge keeps the points that map to themselves, renumbered in
// their old order, and everything bound to points follows.

#include <climits>
#include <cmath>
#include <cstdint>

#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/mesh.h"
#include "geometry/mesh_algorithms.h"
#include "geometry/shape.h"
#include "geometry/skin.h"

namespace {
constexpr double kMergeDistance = 1e-4;

OzmSkin* FirstSkin(const OzmGeometry& geometry)
{
    return static_cast<OzmSkin*>(geometry.GetDeformer(0, OzmDeformer::eSkin));
}

// Calls visit(shape) for every target shape of every blend-shape deformer.
template <class Visit>
void ForEachTargetShape(const OzmGeometry& geometry, Visit visit)
{
    for (int b = 0; b < geometry.GetDeformerCount(OzmDeformer::eBlendShape); ++b)
    {
        auto* blendShape = static_cast<OzmBlendShape*>(geometry.GetDeformer(b, OzmDeformer::eBlendShape));
        if (!blendShape) continue;
        for (int c = 0; c < blendShape->GetBlendShapeChannelCount(); ++c)
        {
            OzmBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            if (!channel) continue;
            for (int t = 0; t < channel->GetTargetShapeCount(); ++t)
                if (OzmShape* shape = channel->GetTargetShape(t)) visit(*shape);
        }
    }
}

// New control points first .. first + count - 1 copy the data of sources[k]
// in every by-point element of the container's layers but skip.
void CarryPointData(const OzmLayerContainer& container, int first, const int* sources, int count,
                    const OzmLayerElement* skipA, const OzmLayerElement* skipB)
{
    for (const OzmElementView& view : OzmCollectLayerElements(container))
    {
        if (view.mElement == skipA || view.mElement == skipB) continue;
        if (view.mElement->GetMappingMode() != OzmLayerElement::eByControlPoint) continue;
        if (view.mElement->GetReferenceMode() == OzmLayerElement::eDirect)
            OzmForEachValueArray(view, [&](OzmLayerElementArray* array) {
                if (array->GetCount() > 0) OzmCarryArrayItems(array, first, sources, count);
            });
        else if (view.mIndex && view.mIndex->GetCount() > 0)
            OzmCarryArrayItems(view.mIndex, first, sources, count);
    }
}

// Keeps, in every by-point element, the entries of the points kept.
void CompactPointData(const OzmLayerContainer& container, const uint8_t* keep, int count, const OzmLayerElement* skip)
{
    for (const OzmElementView& view : OzmCollectLayerElements(container))
    {
        if (view.mElement == skip || view.mElement->GetMappingMode() != OzmLayerElement::eByControlPoint) continue;
        if (view.mElement->GetReferenceMode() == OzmLayerElement::eDirect)
            OzmForEachValueArray(view, [&](OzmLayerElementArray* array) { OzmCompactArray(array, keep, count); });
        else
            OzmCompactArray(view.mIndex, keep, count);
    }
}

// Grows the geometry by count points copied from sources (zero for a
// source it does not have).
void CarryPoints(OzmGeometryBase& geometry, int first, const int* sources, int count)
{
    const int old = geometry.GetControlPointsCount();
    if (old < first) return;
    geometry.SetControlPointCount(first + count);
    OzmVector4* points = geometry.GetControlPoints();
    if (!points) return;
    for (int k = 0; k < count; ++k)
        points[first + k] = sources[k] < old ? points[sources[k]] : OzmVector4(0.0, 0.0, 0.0, 1.0);
}

void CompactPoints(OzmGeometryBase& geometry, const uint8_t* keep, int count)
{
    const int old = geometry.GetControlPointsCount();
    OzmVector4* points = geometry.GetControlPoints();
    int kept = 0;
    for (int i = 0; i < old; ++i)
        if (i >= count || keep[i]) points[kept++] = points[i];
    if (kept != old) geometry.SetControlPointCount(kept);
}

// Reads one value per corner through the element, carrying the previous
// corner's value where the mapping gives none.
template <class T>
void ValuesPerCorner(const OzmMesh& mesh, const OzmLayerElementTemplate<T>& element, T initial,
                     OzmHookVector<T>& values)
{
    const int cornerCount = mesh.GetPolygonVertexCount();
    values.assign(size_t(cornerCount), initial);
    if (!element.HasArrays()) return;
    // Counts first: a locked array answers none.
    OzmCornerResolver resolver;
    resolver.mMapping = element.GetMappingMode();
    resolver.mIndexed = element.GetReferenceMode() != OzmLayerElement::eDirect;
    resolver.mIndexCount = resolver.mIndexed ? element.GetIndexArray().GetCount() : 0;
    resolver.mDirectCount = element.GetDirectArray().GetCount();
    OzmLockedItems index(resolver.mIndexed ? element.GetIndexArrayPointer() : nullptr);
    OzmLockedItems direct(element.GetDirectArrayPointer());
    resolver.mIndex = index.As<int>();
    if (!index.IsValid()) resolver.mIndexCount = 0;
    if (!direct.IsValid()) resolver.mDirectCount = 0;
    const T* items = direct.As<T>();
    const int* corners = mesh.GetPolygonVertices();
    const OzmArray<OzmPolygonRecord>& polygons = mesh.GetPolygonRecords();
    T previous = initial;
    for (int p = 0; p < polygons.GetCount(); ++p)
    {
        const OzmPolygonRecord record = polygons.GetAt(p);
        for (int k = 0; k < record.mSize; ++k)
        {
            const int h = record.mFirst + k;
            const int at = resolver.Resolve(p, h, corners[h]);
            if (at >= 0) previous = items[at];
            values[size_t(h)] = previous;
        }
    }
}

// Writes one value per control point into an element's direct array
// (count values), each from the corner that owns the point.
template <class T>
void WritePerPoint(OzmLayerElementTemplate<T>& element, const OzmHookVector<int>& ownerCorner,
                   const OzmHookVector<T>& perCorner, T unused)
{
    const int count = int(ownerCorner.size());
    element.GetDirectArray().Clear();
    element.GetDirectArray().SetCount(count);
    OzmLockedItems out(element.GetDirectArrayPointer());
    if (!out.IsValid()) return;
    T* values = out.As<T>();
    for (int i = 0; i < count; ++i)
        values[i] = ownerCorner[size_t(i)] >= 0 ? perCorner[size_t(ownerCorner[size_t(i)])] : unused;
}
}  // namespace

bool OzmMesh::SplitPoints(OzmLayerElement::EType channel)
{
    OzmLayer* layer0 = GetLayer(0);
    if (!layer0) return false;
    const int n = GetControlPointsCount();
    const int cornerCount = mPolygonVertices.GetCount();
    int* corners = mPolygonVertices.GetArray();
    for (int h = 0; h < cornerCount; ++h)
        if (corners[h] < 0 || corners[h] >= n) return false;
    EndAddMeshEdgeIndex();
    EndGetMeshEdgeVertices();

    OzmLayerElementNormal* normals = layer0->GetNormals();
    const bool channelOk =
        channel >= OzmLayerElement::sTypeTextureStartIndex && channel <= OzmLayerElement::sTypeTextureEndIndex;
    OzmLayerElementUV* uvs = channelOk ? layer0->GetUVs(channel) : nullptr;
    const bool normalsPerCorner =
        normals && normals->HasArrays() && normals->GetMappingMode() == OzmLayerElement::eByPolygonVertex;

    // Per corner: the control point it will name; per old point, the
    // corner that keeps it; per new point, its source.
    OzmHookVector<int> newPoint(static_cast<size_t>(cornerCount));
    OzmHookVector<int> owner(size_t(n), -1);
    OzmHookVector<int> sources;
    sources.reserve(size_t(cornerCount));
    for (int h = 0; h < cornerCount; ++h)
    {
        const int a = corners[h];
        if (owner[size_t(a)] < 0)
        {
            owner[size_t(a)] = h;
            newPoint[size_t(h)] = a;
        }
        else
        {
            newPoint[size_t(h)] = n + int(sources.size());
            sources.push_back(a);
        }
    }
    const int added = int(sources.size());
    const int total = n + added;
    // Owner corners of every point after the split.
    owner.resize(size_t(total), -1);
    for (int h = 0; h < cornerCount; ++h)
        if (newPoint[size_t(h)] >= n) owner[size_t(newPoint[size_t(h)])] = h;

    OzmHookVector<OzmVector4> cornerNormals;
    if (normalsPerCorner) ValuesPerCorner(*this, *normals, OzmVector4(0.0, 0.0, 0.0, 1.0), cornerNormals);
    OzmHookVector<OzmVector2> cornerUVs;
    if (uvs) ValuesPerCorner(*this, *uvs, OzmVector2(0.0, 0.0), cornerUVs);

    // Skin: the weights of a point go to each of its new points too.
    if (OzmSkin* skin = FirstSkin(*this))
    {
        OzmHookVector<int> offsets(size_t(n) + 1, 0);
        for (int k = 0; k < added; ++k) ++offsets[size_t(sources[size_t(k)]) + 1];
        for (int i = 0; i < n; ++i) offsets[size_t(i) + 1] += offsets[size_t(i)];
        OzmHookVector<int> fill(offsets.begin(), offsets.end() - 1);
        OzmHookVector<int> copies(static_cast<size_t>(added));
        for (int k = 0; k < added; ++k) copies[size_t(fill[size_t(sources[size_t(k)])]++)] = n + k;
        for (int c = 0; c < skin->GetClusterCount(); ++c)
        {
            OzmCluster* cluster = skin->GetCluster(c);
            if (!cluster) continue;
            const int pairs = cluster->GetControlPointIndicesCount();
            for (int i = 0; i < pairs; ++i)
            {
                const int index = cluster->GetControlPointIndices().GetAt(i);
                const double weight = cluster->GetControlPointWeights().GetAt(i);
                if (index < 0 || index >= n) continue;
                for (int k = offsets[size_t(index)]; k < offsets[size_t(index) + 1]; ++k)
                    cluster->AddControlPointIndex(copies[size_t(k)], weight);
            }
        }
    }

    // Points, by-point data, then the corners' new points.
    CarryPoints(*this, n, sources.data(), added);
    CarryPointData(*this, n, sources.data(), added, normalsPerCorner ? normals : nullptr, uvs);
    if (normalsPerCorner)
    {
        WritePerPoint(*normals, owner, cornerNormals, OzmVector4(0.0, 0.0, 0.0, 0.0));
        if (normals->GetReferenceMode() != OzmLayerElement::eDirect)
        {
            OzmLayerElementArrayTemplate<int>& index = normals->GetIndexArray();
            index.Clear();
            index.SetCount(total);
            OzmLockedItems items(&index);
            if (items.IsValid())
                for (int i = 0; i < total; ++i) items.As<int>()[i] = i;
        }
        normals->SetMappingMode(OzmLayerElement::eByControlPoint);
    }
    if (uvs && uvs->HasArrays())
    {
        WritePerPoint(*uvs, owner, cornerUVs, OzmVector2(0.0, 0.0));
        uvs->GetIndexArray().Clear();
        uvs->SetReferenceMode(OzmLayerElement::eDirect);
        uvs->SetMappingMode(OzmLayerElement::eByControlPoint);
    }
    for (int h = 0; h < cornerCount; ++h) corners[h] = newPoint[size_t(h)];

    // Edges: one per polygon side, the old ones where they were.
    const int edgeCount = mEdges.GetCount();
    if (edgeCount > 0 && cornerCount > edgeCount)
    {
        OzmHookVector<uint8_t> named(size_t(cornerCount), 0);
        for (int e = 0; e < edgeCount; ++e)
        {
            const int h = mEdges.GetAt(e);
            if (h >= 0 && h < cornerCount) named[size_t(h)] = 1;
        }
        mEdges.Resize(cornerCount);
        int at = edgeCount;
        for (int h = 0; h < cornerCount && at < cornerCount; ++h)
            if (!named[size_t(h)]) mEdges.SetAt(at++, h);
    }
    // Smoothing by edge no longer fits the new edges.
    for (int l = 0; l < GetLayerCount(); ++l)
    {
        OzmLayer* layer = GetLayer(l);
        OzmLayerElementSmoothing* smoothing = layer ? layer->GetSmoothing() : nullptr;
        if (!smoothing || smoothing->GetMappingMode() != OzmLayerElement::eByEdge) continue;
        layer->SetSmoothing(nullptr);
        if (smoothing->GetHolderCount() == 0) smoothing->Destroy();
    }

    ForEachTargetShape(*this, [&](OzmShape& shape) {
        if (shape.GetControlPointsCount() < n) shape.SetControlPointCount(n);
        CarryPoints(shape, n, sources.data(), added);
        CarryPointData(shape, n, sources.data(), added, nullptr, nullptr);
    });
    return n > 0;
}

bool OzmMesh::BuildMergeList(OzmArray<int>& mergeList) const
{
    const int count = GetControlPointsCount();
    mergeList.Resize(count);
    if (count == 0) return false;
    const OzmVector4* points = GetControlPoints();
    OzmHookVector<int> entries(static_cast<size_t>(count));

    // A hash grid of cells twice as wide as the merge distance: a point's
    // neighbours lie in its own cell or, along each axis, in the one cell on
    // the side of the cell's middle where the point sits (both sides near
    // the middle), so at most 8 cells are read. Each cell chains the points
    // met so far, newest first.
    constexpr double kCell = 2.0 * kMergeDistance;
    constexpr double kMargin = 1e-6;
    auto cellOf = [](double v, double& fraction) -> int64_t {
        fraction = 0.5;
        if (!(v == v)) return INT64_MIN / 4;
        const double c = std::floor(v / kCell);
        if (c > 1e15) return int64_t(1e15);
        if (c < -1e15) return -int64_t(1e15);
        fraction = v / kCell - c;
        return int64_t(c);
    };
    auto key = [](int64_t x, int64_t y, int64_t z) {
        return uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y) * 0xC2B2AE3D27D4EB4Full ^
               uint64_t(z) * 0x165667B19E3779F9ull;
    };
    OzmKeyIndexMap heads(count);
    OzmHookVector<int> chain(static_cast<size_t>(count), -1);
    OzmHookVector<uint64_t> cellKey(static_cast<size_t>(count));
    bool merged = false;
    for (int j = 0; j < count; ++j)
    {
        const OzmVector4& p = points[j];
        int64_t cell[3];
        int low[3];
        int high[3];
        for (int a = 0; a < 3; ++a)
        {
            double fraction;
            cell[a] = cellOf(p.mData[a], fraction);
            low[a] = fraction < 0.5 + kMargin ? -1 : 0;
            high[a] = fraction > 0.5 - kMargin ? 1 : 0;
        }
        // The latest earlier point within the distance decides j's entry.
        int latest = -1;
        for (int dx = low[0]; dx <= high[0]; ++dx)
            for (int dy = low[1]; dy <= high[1]; ++dy)
                for (int dz = low[2]; dz <= high[2]; ++dz)
                {
                    const uint64_t k = key(cell[0] + dx, cell[1] + dy, cell[2] + dz);
                    for (int i = heads.Find(k); i > latest; i = chain[size_t(i)])
                    {
                        if (cellKey[size_t(i)] != k) continue;
                        const double ex = points[i].mData[0] - p.mData[0];
                        const double ey = points[i].mData[1] - p.mData[1];
                        const double ez = points[i].mData[2] - p.mData[2];
                        if (std::sqrt(ex * ex + ey * ey + ez * ez) < kMergeDistance)
                        {
                            latest = i;
                            break;
                        }
                    }
                }
        entries[size_t(j)] = latest >= 0 ? entries[size_t(latest)] : j;
        mergeList.SetAt(j, entries[size_t(j)]);
        merged = merged || latest >= 0;
        const uint64_t own = key(cell[0], cell[1], cell[2]);
        cellKey[size_t(j)] = own;
        chain[size_t(j)] = heads.Find(own);
        heads.Set(own, j);
    }
    return merged;
}

void OzmMesh::MergePointsForPolygonVerteNormals(const OzmArray<int>& mergeList)
{
    const int n = GetControlPointsCount();
    if (mergeList.GetCount() != n || n == 0) return;
    for (int i = 0; i < n; ++i)
    {
        const int target = mergeList.GetAt(i);
        if (target < 0 || target >= n || mergeList.GetAt(target) != target) return;
    }
    EndAddMeshEdgeIndex();
    EndGetMeshEdgeVertices();

    OzmHookVector<uint8_t> keep(static_cast<size_t>(n));
    OzmHookVector<int> rank(static_cast<size_t>(n));
    int survivors = 0;
    for (int i = 0; i < n; ++i)
    {
        keep[size_t(i)] = mergeList.GetAt(i) == i;
        rank[size_t(i)] = survivors;
        survivors += keep[size_t(i)];
    }
    const int cornerCount = mPolygonVertices.GetCount();
    int* corners = mPolygonVertices.GetArray();

    // Normals by point become normals by corner, each corner taking its
    // point's normal before the merge.
    OzmLayer* layer0 = GetLayer(0);
    OzmLayerElementNormal* normals = layer0 ? layer0->GetNormals() : nullptr;
    if (normals && normals->HasArrays() && normals->GetMappingMode() == OzmLayerElement::eByControlPoint)
    {
        OzmLayerElementArray* array = normals->GetReferenceMode() == OzmLayerElement::eDirect
                                          ? static_cast<OzmLayerElementArray*>(normals->GetDirectArrayPointer())
                                          : normals->GetIndexArrayPointer();
        const int old = array->GetCount();
        OzmHookVector<int> sources(static_cast<size_t>(cornerCount));
        for (int h = 0; h < cornerCount; ++h) sources[size_t(h)] = corners[h] >= 0 ? corners[h] : old;
        // Copy out first: the corner order reads the old values.
        OzmHookVector<char> copy(size_t(old) * array->GetItemSize());
        {
            OzmLockedItems items(array);
            if (items.IsValid() && old > 0) std::memcpy(copy.data(), items.Bytes(), copy.size());
        }
        array->SetCount(cornerCount);
        OzmLockedItems items(array);
        if (items.IsValid())
        {
            const size_t size = array->GetItemSize();
            for (int h = 0; h < cornerCount; ++h)
            {
                const int from = sources[size_t(h)];
                if (from < old)
                    std::memcpy(items.Bytes() + size_t(h) * size, copy.data() + size_t(from) * size, size);
                else
                    std::memset(items.Bytes() + size_t(h) * size, 0, size);
            }
        }
        normals->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    }

    for (int h = 0; h < cornerCount; ++h)
        if (corners[h] >= 0 && corners[h] < n) corners[h] = rank[size_t(mergeList.GetAt(corners[h]))];

    // Edges: the first edge joining each pair of points stays.
    const int edgeCount = mEdges.GetCount();
    if (edgeCount > 0)
    {
        OzmHookVector<int> next(static_cast<size_t>(cornerCount));
        for (int p = 0; p < mPolygons.GetCount(); ++p)
        {
            const OzmPolygonRecord record = mPolygons.GetAt(p);
            for (int k = 0; k < record.mSize; ++k)
                next[size_t(record.mFirst + k)] = k + 1 < record.mSize ? record.mFirst + k + 1 : record.mFirst;
        }
        OzmKeyIndexMap firstEdge(edgeCount);
        OzmHookVector<uint8_t> keepEdges(static_cast<size_t>(edgeCount));
        int kept = 0;
        for (int e = 0; e < edgeCount; ++e)
        {
            const int h = mEdges.GetAt(e);
            bool stays = e == 0;
            if (h >= 0 && h < cornerCount)
            {
                const int a = corners[h];
                const int b = corners[next[size_t(h)]];
                if (a >= 0 && b >= 0 && a < survivors && b < survivors)
                    stays = firstEdge.FindOrInsert(OzmKeyIndexMap::UnorderedPair(a, b), e) == e || stays;
            }
            keepEdges[size_t(e)] = stays;
            if (stays) mEdges.SetAt(kept++, h);
        }
        mEdges.Resize(kept);
        // Edge-mapped data keeps the entries of the edges that stay.
        const OzmHookVector<uint8_t> none;
        OzmFollowRemoval(OzmCollectLayerElements(*this), none, none, keepEdges, false, true);
    }

    // Skin: the pairs of surviving points, renumbered.
    if (OzmSkin* skin = FirstSkin(*this))
    {
        for (int c = 0; c < skin->GetClusterCount(); ++c)
        {
            OzmCluster* cluster = skin->GetCluster(c);
            if (!cluster) continue;
            OzmArray<int> indices = cluster->GetControlPointIndices();
            OzmArray<double> weights = cluster->GetControlPointWeights();
            cluster->SetControlPointIWCount(0);
            for (int i = 0; i < indices.GetCount() && i < weights.GetCount(); ++i)
            {
                const int index = indices.GetAt(i);
                if (index >= 0 && index < n && keep[size_t(index)])
                    cluster->AddControlPointIndex(rank[size_t(index)], weights.GetAt(i));
            }
        }
    }

    CompactPoints(*this, keep.data(), n);
    CompactPointData(*this, keep.data(), n, nullptr);
    ForEachTargetShape(*this, [&](OzmShape& shape) {
        CompactPoints(shape, keep.data(), n);
        CompactPointData(shape, keep.data(), n, nullptr);
    });
}
