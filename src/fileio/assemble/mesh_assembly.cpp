/*
 * Gathers points, polygons and per-corner attribute indices in flat arrays, then checks them and
 * moves them into a mesh. An attribute whose indices equal the corners' points keeps no list until
 * one differs; until then mCornerPoints serves as its index list. Values a reader holds itself can
 * be written to the mesh in the background while corners are still being added, and Build waits
 * for that before it checks anything. Build then hands over points, polygons and elements in that
 * order. Welding is a hash table beside all this, from rounded positions to point indices, used
 * only while points are added.
 */
#include "fileio/assemble/mesh_assembly.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "fileio/assemble/element_fill.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "objects/status.h"

namespace {
// Room for count more items without changing what the buffer holds.
template <class T>
void ReserveMore(OzmPodBuffer<T>& buffer, int count)
{
    // A count of zero or less asks for nothing, which ReservePoints relies on when it holds more
    // points than it is asked for.
    if (count > 0) buffer.Reserve(buffer.GetCount() + count);
}

// Where FillValues finds corner i's index: ints count apart, or ints
// stride bytes apart in the reader's own records.
struct IndexList
{
    const unsigned char* mBytes = nullptr;  // null: none, values in order
    size_t mStride = sizeof(int);
    int At(int i) const
    {
        int index;
        // Copied as bytes rather than read through an int pointer, since the reader's stride may
        // leave the int unaligned.
        std::memcpy(&index, mBytes + size_t(i) * mStride, sizeof(int));
        return index;
    }
};

IndexList Ints(const int* indices)
{
    return IndexList{reinterpret_cast<const unsigned char*>(indices), sizeof(int)};
}

// out[i] for i in [begin, end): make(values[index i]), or make(zero) where
// a corner names none, or make(values[i]) without indices.
template <class T, class V, class Make>
void FillRange(T* out, const V* values, IndexList indices, int begin, int end, Make make)
{
    if (!indices.mBytes)
    {
        for (int i = begin; i < end; ++i) out[i] = make(values[i]);
        return;
    }
    // Zeroed as bytes, whatever V's default constructor leaves in it, and passed through make
    // once: a colour without an index becomes the OzmColor of four zeros.
    V zero;
    std::memset(static_cast<void*>(&zero), 0, sizeof(V));
    const T none = make(zero);
    for (int i = begin; i < end; ++i)
    {
        // Only kUnmapped is tested for. The range of other indices must be settled before: by
        // Check for the assembly's own lists, by the reader for a source.
        const int index = indices.At(i);
        out[i] = index != OzmMeshAssembly::kUnmapped ? make(values[index]) : none;
    }
}

// The element's values as FillRange gives them, written in place on the
// task pool.
template <class T, class V, class Make>
void FillValues(OzmLayerElementArrayTemplate<T>& target, const V* values, IndexList indices, int count, Make make)
{
    T* out = OzmLockUnset(target, count);
    if (!out) return;
    // Each slice writes only out[begin] to out[end - 1], so the slices need no order among
    // themselves.
    OzmForSlices(count, [&](int, int begin, int end) { FillRange(out, values, indices, begin, end, make); });
    OzmUnlock(target, out);
}

// How a stored value becomes an element's value: normals and UVs go as they are, colours turn from
// four doubles into an OzmColor.
const auto kSame = [](const auto& value) { return value; };
const auto kColor = [](const OzmDouble4& value) { return OzmColor(value); };

// 0, 1, 2, ... count - 1.
void FillCornerOrder(OzmLayerElementArrayTemplate<int>& target, int count)
{
    int* out = OzmLockUnset(target, count);
    if (!out) return;
    OzmForSlices(count, [&](int, int begin, int end) {
        for (int i = begin; i < end; ++i) out[i] = i;
    });
    OzmUnlock(target, out);
}

// The element of one attribute: values one per corner when perCorner,
// else as listed with the corners' indices unless direct.
template <class T, class V, class Make>
void FillElement(OzmLayerElementTemplate<T>& element, const V* values, int valueCount, IndexList indices, int corners,
                 bool perCorner, bool direct, Make make)
{
    // Per corner, each value is fetched through its index and stored at the corner's own place, so
    // an index array has nothing left to say but the corner order. Indices 2, 2, 0 give the values
    // v2, v2, v0 and, unless direct, the index array 0, 1, 2.
    if (perCorner)
    {
        FillValues(element.GetDirectArray(), values, indices, corners, make);
        if (!direct) FillCornerOrder(element.GetIndexArray(), corners);
        return;
    }
    FillValues(element.GetDirectArray(), values, IndexList{}, valueCount, make);
    // The indices are packed ints here: a list with another stride comes only from a source, and
    // sources are used only per corner, which returned above.
    if (!direct) OzmFillCopy(element.GetIndexArray(), reinterpret_cast<const int*>(indices.mBytes), corners);
}

// In the order of EAttribute, whose values index it in Check's messages.
const char* const kAttributeNames[] = {"normal", "UV", "colour"};
}  // namespace

void OzmMeshAssembly::ReservePoints(int count)
{
    // count is a total, so the points already held are taken off: 100 asked for with 40 held makes
    // room for 60 more. ReservePolygons takes its counts as additions instead.
    ReserveMore(mPoints, count - mPoints.GetCount());
}

// Counts the assembly's own lists only; values given through SetCornerSource are not among them.
int OzmMeshAssembly::GetValueCount(EAttribute attribute) const
{
    switch (attribute)
    {
    case eNormal:
        return mNormals.GetCount();
    case eUV:
        return mUVs.GetCount();
    case eColor:
        return mColors.GetCount();
    default:
        return 0;
    }
}

void OzmMeshAssembly::ReservePolygons(int polygons, int corners)
{
    ReserveMore(mPolygonStarts, polygons);
    ReserveMore(mCornerPoints, corners);
}

void OzmMeshAssembly::StartIndices(EAttribute attribute, int index, int point)
{
    // Set even when no list is started: used but not listed is the state in which Indices answers
    // with the corners' points.
    mUsed[attribute] = true;
    if (mCornerPoints.GetCount() == 0 && index == point) return;
    OzmIntBuffer& indices = mCornerIndices[attribute];
    mListed[attribute] = true;
    // As much room as the corners have: the list grows beside them.
    indices.Reserve(std::max(mCornerPoints.GetCapacity(), mCornerPoints.GetCount() + 1));
    // AddCorner adds the point after the indices, so the count is that of the corners before this
    // one. A first index of 7 given by corner 3 makes the list -1, -1, -1, 7.
    for (int i = 0; i < mCornerPoints.GetCount(); ++i) indices.Add(kUnmapped);
    indices.Add(index);
}

void OzmMeshAssembly::StartMaterials(int material)
{
    mAnyMaterial = true;
    // The polygon just opened is the last one counted.
    const int before = mPolygonStarts.GetCount() - 1;
    mPolygonMaterials.Reserve(std::max(mPolygonStarts.GetCapacity(), before + 1));
    // BeginPolygon skips the list until the first material of 0 or more, so the earlier polygons
    // are made up for here. A first material 5 on polygon 2 gives -1, -1, 5.
    for (int p = 0; p < before; ++p) mPolygonMaterials.Add(-1);
    mPolygonMaterials.Add(material);
}

void OzmMeshAssembly::ListIndices(EAttribute attribute, int index)
{
    OzmIntBuffer& indices = mCornerIndices[attribute];
    mListed[attribute] = true;
    // Every corner so far had its point as its index, so the corner list is the index list up to
    // here. The current corner's point is not in it yet, which leaves index its proper place:
    // points 4, 5 and then index 9 give 4, 5, 9.
    indices = mCornerPoints;
    indices.Reserve(std::max(mCornerPoints.GetCapacity(), mCornerPoints.GetCount() + 1));
    indices.Add(index);
}

bool OzmMeshAssembly::AllInside() const
{
    // Whole arrays at once, without a branch per corner, in slices on the
    // task pool (the other threads are idle here); the pass of Check that
    // names the first fault runs only when one is found here.
    const int polygons = mPolygonStarts.GetCount();
    const int corners = mCornerPoints.GetCount();
    const int* starts = mPolygonStarts.GetArray();
    // One flag a slice, so that no two tasks write the same one; they are joined at the end.
    bool bad[kOzmMostFillSlices] = {};
    OzmForSlices(polygons, [&](int slice, int begin, int end) {
        bool found = false;
        // A polygon ends where the next one starts, and the last at the corner count: starts 0, 4
        // with 7 corners are polygons of 4 and 3 corners.
        for (int p = begin; p < end; ++p)
            found |= (p + 1 < polygons ? starts[p + 1] : corners) - starts[p] < mMinimumCorners;
        bad[slice] |= found;
    });
    const int* points = mCornerPoints.GetArray();
    const unsigned pointCount = unsigned(mPoints.GetCount());
    OzmForSlices(corners, [&](int slice, int begin, int end) {
        bool found = false;
        // As unsigned, a negative point turns into a huge one, so a single comparison covers both
        // ends of the range.
        for (int c = begin; c < end; ++c) found |= unsigned(points[c]) >= pointCount;
        for (int a = 0; a < eAttributeCount; ++a)
        {
            // For an unused attribute Indices would answer the corners' points, which would then
            // be measured against a value list they have nothing to do with.
            if (!mUsed[a]) continue;
            // kUnmapped (-1) becomes 0, every index outside the list lands
            // above the count.
            const int* indices = Indices(EAttribute(a));
            const unsigned count = unsigned(GetValueCount(EAttribute(a)));
            // With 5 values, index 4 becomes 5 and passes, 5 becomes 6 and is found, and -2
            // becomes the largest unsigned and is found too.
            for (int c = begin; c < end; ++c) found |= unsigned(indices[c]) + 1u > count;
        }
        bad[slice] |= found;
    });
    return std::none_of(bad, bad + kOzmMostFillSlices, [](bool b) { return b; });
}

bool OzmMeshAssembly::Check(OzmStatus& status) const
{
    if (AllInside()) return CheckElements(status);
    const int polygons = mPolygonStarts.GetCount();
    const int corners = mCornerPoints.GetCount();
    // Walks in the order the corners were added, so that status names the first fault: a polygon's
    // corner count before its corners, and a corner's point before its attributes.
    for (int p = 0; p < polygons; ++p)
    {
        const int begin = mPolygonStarts.GetAt(p);
        const int end = p + 1 < polygons ? mPolygonStarts.GetAt(p + 1) : corners;
        if (end - begin < mMinimumCorners)
        {
            status.SetCode(OzmStatus::eIndexOutOfRange, "polygon %d has %d corners, fewer than %d", p, end - begin,
                           mMinimumCorners);
            return false;
        }
        for (int c = begin; c < end; ++c)
        {
            const int point = mCornerPoints.GetAt(c);
            if (point < 0 || point >= mPoints.GetCount())
            {
                status.SetCode(OzmStatus::eIndexOutOfRange, "polygon %d corner %d: point index %d outside 0..%d", p,
                               c - begin, point, mPoints.GetCount() - 1);
                return false;
            }
            for (int a = 0; a < eAttributeCount; ++a)
            {
                if (!mUsed[a]) continue;
                const int index = Indices(EAttribute(a))[c];
                const int count = GetValueCount(EAttribute(a));
                if (index != kUnmapped && (index < 0 || index >= count))
                {
                    status.SetCode(OzmStatus::eIndexOutOfRange, "polygon %d corner %d: %s index %d outside 0..%d", p,
                                   c - begin, kAttributeNames[a], index, count - 1);
                    return false;
                }
            }
        }
    }
    return CheckElements(status);
}

bool OzmMeshAssembly::FollowsPoints(EAttribute attribute) const
{
    // Mapping by control point needs a value for each point, so a different count rules it out
    // however the indices run.
    if (GetValueCount(attribute) != mPoints.GetCount()) return false;
    // Build asks this only of used attributes, for which having no list means that no corner's
    // index has differed from its point.
    if (!mListed[attribute]) return true;
    const int* indices = mCornerIndices[attribute].GetArray();
    const int* points = mCornerPoints.GetArray();
    for (int c = 0; c < mCornerPoints.GetCount(); ++c)
        if (indices[c] != points[c]) return false;
    return true;
}

void OzmMeshAssembly::StartCornerSources(OzmMesh& mesh, int corners, const char* uvSetName)
{
    // Waits for the fill of an earlier call, whose tasks read the members changed below.
    FinishStarted();
    if (corners <= 0) return;
    bool any = false;
    for (int a = 0; a < eAttributeCount; ++a)
    {
        const bool perCorner = mLayouts[a] == eCornerValues || mLayouts[a] == eCornerValuesIndexed;
        // Only the per-corner layouts take a source. An element left from an earlier call is kept,
        // not made twice; its arrays were given back above, so the new fill passes over it.
        if (!mSources[a].mValues || !perCorner || mStarted[a].mElement) continue;
        // As Build would make it.
        Started& started = mStarted[a];
        const bool direct = mLayouts[a] == eCornerValues;
        if (a == eNormal)
        {
            OzmLayerElementNormal* element = mesh.CreateElementNormal();
            if (!element) continue;
            started.mElement = element;
            // The lock outlasts this call: the tasks write through the pointer until FinishStarted
            // releases the array.
            started.mValues = OzmLockUnset(element->GetDirectArray(), corners);
            if (!direct) started.mIndices = OzmLockUnset(element->GetIndexArray(), corners);
        }
        else if (a == eUV)
        {
            OzmLayerElementUV* element = mesh.CreateElementUV(uvSetName);
            if (!element) continue;
            started.mElement = element;
            started.mValues = OzmLockUnset(element->GetDirectArray(), corners);
            if (!direct) started.mIndices = OzmLockUnset(element->GetIndexArray(), corners);
        }
        else
        {
            OzmLayerElementVertexColor* element = mesh.CreateElementVertexColor();
            if (!element) continue;
            started.mElement = element;
            started.mValues = OzmLockUnset(element->GetDirectArray(), corners);
            if (!direct) started.mIndices = OzmLockUnset(element->GetIndexArray(), corners);
        }
        started.mElement->SetMappingMode(OzmLayerElement::eByPolygonVertex);
        started.mElement->SetReferenceMode(direct ? OzmLayerElement::eDirect : OzmLayerElement::eIndexToDirect);
        any = true;
    }
    // Build compares this with the corners it finds. When they differ, it keeps the started
    // elements but fills them again from their sources.
    mStartedCorners = corners;
    // Started last, once the elements and their arrays are all noted. The tasks read mStarted and
    // mSources, so neither may change until FinishStarted has waited.
    if (any) mStartedFill.Start(corners, &FillStarted, this);
}

void OzmMeshAssembly::FillStarted(const void* assembly, int begin, int end)
{
    // Runs on the pool while the reader adds points and corners, so it must keep to mStarted and
    // mSources and never read the growing lists.
    const OzmMeshAssembly& self = *static_cast<const OzmMeshAssembly*>(assembly);
    for (int a = 0; a < eAttributeCount; ++a)
    {
        const Started& started = self.mStarted[a];
        const Source& source = self.mSources[a];
        if (!started.mElement) continue;
        const IndexList indices{source.mIndices, source.mStride};
        // Null when the lock gave no array, or when the array was already given back by
        // FinishStarted.
        if (started.mValues)
        {
            if (a == eNormal)
                FillRange(static_cast<OzmVector4*>(started.mValues), static_cast<const OzmVector4*>(source.mValues),
                          indices, begin, end, kSame);
            else if (a == eUV)
                FillRange(static_cast<OzmVector2*>(started.mValues), static_cast<const OzmVector2*>(source.mValues),
                          indices, begin, end, kSame);
            else
                FillRange(static_cast<OzmColor*>(started.mValues), static_cast<const OzmDouble4*>(source.mValues),
                          indices, begin, end, kColor);
        }
        if (started.mIndices)
            for (int i = begin; i < end; ++i) started.mIndices[i] = i;
    }
}

void OzmMeshAssembly::FinishStarted()
{
    // Comes before any release, since the tasks write into these arrays until they are done.
    mStartedFill.Wait();
    for (int a = 0; a < eAttributeCount; ++a)
    {
        Started& started = mStarted[a];
        if (!started.mElement) continue;
        auto release = [&](OzmLayerElementArray& array, void*& items) {
            if (items) array.Release(&items);
        };
        // Release takes the address of a void pointer, so the int pointer goes through a local
        // one; the member itself is cleared below.
        void* indices = started.mIndices;
        if (a == eNormal)
        {
            auto* element = static_cast<OzmLayerElementNormal*>(started.mElement);
            release(element->GetDirectArray(), started.mValues);
            release(element->GetIndexArray(), indices);
        }
        else if (a == eUV)
        {
            auto* element = static_cast<OzmLayerElementUV*>(started.mElement);
            release(element->GetDirectArray(), started.mValues);
            release(element->GetIndexArray(), indices);
        }
        else
        {
            auto* element = static_cast<OzmLayerElementVertexColor*>(started.mElement);
            release(element->GetDirectArray(), started.mValues);
            release(element->GetIndexArray(), indices);
        }
        // Cleared so that a second call releases nothing. mElement stays, for Build to know that
        // the element is on the mesh already.
        started.mValues = nullptr;
        started.mIndices = nullptr;
    }
}

bool OzmMeshAssembly::Build(OzmMesh& mesh, OzmStatus& status, const char* uvSetName)
{
    // The started elements are whole before anything can fail.
    FinishStarted();
    if (!Check(status)) return false;
    // Before the corner list goes to the mesh.
    bool byPoint[eAttributeCount] = {false, false, false};
    for (int a = 0; a < eAttributeCount; ++a)
        byPoint[a] = mUsed[a] && mLayouts[a] == eFollowPointsWhenAble && FollowsPoints(EAttribute(a));
    // Noted now, because the corner list may have left the assembly by the time the elements are
    // filled.
    const int corners = mCornerPoints.GetCount();

    // Each list goes to the mesh, or is freed once copied there: an
    // assembly builds one mesh, and a large one need not be held twice.
    mesh.AdoptControlPoints(mPoints);

    if (mAnyMaterial) mesh.InitMaterialIndices(OzmLayerElement::eByPolygon);
    const int polygons = mPolygonStarts.GetCount();
    // Indices that follow the points are the corner list itself, wherever
    // it now is.
    const int* cornerPoints = mCornerPoints.GetArray();
    // A minimum below 1 lets empty polygons pass Check, so such an assembly is added corner by
    // corner in the other branch.
    if (mMinimumCorners >= 1 && polygons > 0)
    {
        // Every polygon holds a corner: the list goes over whole, then the
        // materials by polygon in one copy.
        const int* starts = mPolygonStarts.GetArray();
        // The records are fresh memory: slices fault it in side by side.
        if (OzmPolygonRecord* records = mesh.AdoptPolygonsUnset(mCornerPoints, polygons))
            OzmForSlices(polygons, [&](int, int begin, int end) {
                for (int p = begin; p < end; ++p)
                {
                    const int next = p + 1 < polygons ? starts[p + 1] : corners;
                    records[p] = OzmPolygonRecord{starts[p], next - starts[p], -1};
                }
            });
        else
            mesh.AdoptPolygons(mCornerPoints, starts, polygons);
        cornerPoints = mesh.GetPolygonVertices();
        OzmLayerElementMaterial* materials = mAnyMaterial ? mesh.GetElementMaterial(0) : nullptr;
        if (materials && materials->GetMappingMode() == OzmLayerElement::eByPolygon &&
            materials->GetReferenceMode() != OzmLayerElement::eDirect)
            OzmFillCopy(materials->GetIndexArray(), mPolygonMaterials.GetArray(), polygons);
        // Not before this point: the polygon records and the materials above are made from these
        // lists.
        mPolygonStarts.Clear();
        mPolygonMaterials.Clear();
    }
    else
    {
        // The corners are copied here and the list stays in the assembly, so cornerPoints remains
        // valid as first set.
        for (int p = 0; p < polygons; ++p)
        {
            const int material = mAnyMaterial ? mPolygonMaterials.GetAt(p) : -1;
            mesh.BeginPolygon(material);
            const int end = p + 1 < polygons ? mPolygonStarts.GetAt(p + 1) : corners;
            // Each AddPolygon call adds one corner to the polygon opened by BeginPolygon.
            for (int c = mPolygonStarts.GetAt(p); c < end; ++c) mesh.AddPolygon(mCornerPoints.GetAt(c));
            mesh.EndPolygon();
        }
    }

    // Each attribute's lists are freed once its element is in the mesh.
    auto freeLists = [this](EAttribute attribute) {
        if (attribute == eNormal)
            mNormals.Clear();
        else if (attribute == eUV)
            mUVs.Clear();
        else
            mColors.Clear();
        mCornerIndices[attribute].Clear();
        mSources[attribute] = Source{};
    };
    for (int a = 0; a < eAttributeCount; ++a)
    {
        const bool perCorner = mLayouts[a] == eCornerValues || mLayouts[a] == eCornerValuesIndexed;
        const Source& source = mSources[a];
        const bool sourced = source.mValues && perCorner && corners > 0;
        // An attribute that no corner indexed and that has no source gets no element, even when
        // values were added for it.
        if (!mUsed[a] && !sourced) continue;
        const EAttribute attribute = EAttribute(a);
        OzmLayerElement* element = mStarted[a].mElement;
        mStarted[a].mElement = nullptr;
        if (element && sourced && mStartedCorners == corners)
        {
            // Filled already.
            freeLists(attribute);
            continue;
        }
        if (!element)
        {
            if (attribute == eNormal)
                element = mesh.CreateElementNormal();
            else if (attribute == eUV)
                element = mesh.CreateElementUV(uvSetName);
            else
                element = mesh.CreateElementVertexColor();
        }
        if (!element) continue;
        // Two cases need no index array: values that lie in the order of the points, and values
        // written out one per corner.
        const bool direct = byPoint[a] || mLayouts[a] == eCornerValues;
        element->SetMappingMode(byPoint[a] ? OzmLayerElement::eByControlPoint : OzmLayerElement::eByPolygonVertex);
        element->SetReferenceMode(direct ? OzmLayerElement::eDirect : OzmLayerElement::eIndexToDirect);
        IndexList indices = Ints(mListed[a] ? mCornerIndices[a].GetArray() : cornerPoints);
        const void* values = nullptr;
        // A source replaces both the values and the indices, so whatever the corners gave for this
        // attribute is not used.
        if (sourced)
        {
            values = source.mValues;
            indices = IndexList{source.mIndices, source.mStride};
        }
        // The value count passed is that of the assembly's own list. It is read only when the
        // layout is not per corner, and there no source is in play.
        if (attribute == eNormal)
            FillElement(*static_cast<OzmLayerElementNormal*>(element),
                        values ? static_cast<const OzmVector4*>(values) : mNormals.GetArray(), mNormals.GetCount(),
                        indices, corners, perCorner, direct, kSame);
        else if (attribute == eUV)
            FillElement(*static_cast<OzmLayerElementUV*>(element),
                        values ? static_cast<const OzmVector2*>(values) : mUVs.GetArray(), mUVs.GetCount(), indices,
                        corners, perCorner, direct, kSame);
        else
            FillElement(*static_cast<OzmLayerElementVertexColor*>(element),
                        values ? static_cast<const OzmDouble4*>(values) : mColors.GetArray(), mColors.GetCount(),
                        indices, corners, perCorner, direct, kColor);
        freeLists(attribute);
    }
    BuildElements(mesh);
    mElements.Clear();
    return true;
}

void OzmMeshAssembly::SetWeldTolerance(double tolerance)
{
    // Kept as the inverse, so that WeldKey only multiplies. A tolerance of zero, below zero or NaN
    // fails the test and turns welding off. Positions noted earlier keep the keys of the old
    // scale, so the tolerance is to be set before the first welded point.
    mWeldScale = tolerance > 0.0 ? 1.0 / tolerance : 0.0;
}

bool OzmMeshAssembly::WeldKey(const OzmVector4& point, double key[3]) const
{
    for (int i = 0; i < 3; ++i)
    {
        // The key counts tolerances along x, y and z; w plays no part. With a tolerance of 0.01,
        // 1.232 and 1.234 both give 123 and weld. Closeness alone is not enough: 1.2349 gives 123
        // but 1.2351 gives 124, so those two stay apart.
        key[i] = std::nearbyint(point[i] * mWeldScale);
        // A NaN key would equal no held key, not even itself, so each such point would take up a
        // slot for nothing. Callers add the point unwelded instead.
        if (std::isnan(key[i])) return false;
        // The two compare equal but differ in their bits, which WeldHash reads, so without this
        // they could start their search at different slots.
        if (key[i] == 0.0) key[i] = 0.0;  // -0 and 0 alike
    }
    return true;
}

int OzmMeshAssembly::AddWeldedPoint(const OzmVector4& point)
{
    const int next = mPoints.GetCount();
    double key[3];
    if (mWeldScale > 0.0 && WeldKey(point, key))
    {
        // next is the index the point will get, and the table notes it before the point exists.
        // When -1 comes back, the point must therefore be added before any other.
        const int held = FindOrAddWeld(key, next);
        if (held >= 0) return held;
    }
    mPoints.Add(point);
    return next;
}

int OzmMeshAssembly::AddWeldTarget(const OzmVector4& point)
{
    const int next = mPoints.GetCount();
    double key[3];
    // The answer is dropped on purpose: a position already held keeps its first point, and this
    // one is added all the same. If point 3 holds it and this becomes point 8, later welded points
    // still take 3.
    if (mWeldScale > 0.0 && WeldKey(point, key)) FindOrAddWeld(key, next);
    mPoints.Add(point);
    return next;
}

namespace {
size_t WeldHash(const double key[3])
{
    OzmUInt64 h = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < 3; ++i)
    {
        OzmUInt64 bits;
        std::memcpy(&bits, &key[i], sizeof(bits));
        h = (h ^ bits) * 0xff51afd7ed558ccdull;
        // Brings the high bits down, as only the low bits of the hash choose the slot.
        h ^= h >> 32;
    }
    return size_t(h);
}
}  // namespace

int OzmMeshAssembly::FindOrAddWeld(const double key[3], int candidate)
{
    // Keeps at least half of the slots free, so the search below is sure to end. An empty table
    // grows on the first call, and one of 64 slots grows when a call finds 32 in use.
    if ((mWeldUsed + 1) * 2 > mWeldSlots.size()) GrowWeld();
    const size_t mask = mWeldSlots.size() - 1;
    for (size_t at = WeldHash(key) & mask;; at = (at + 1) & mask)
    {
        WeldSlot& held = mWeldSlots[at];
        // Entries are never removed, so a free slot proves that the key is not held further along
        // either.
        if (held.mPoint < 0)
        {
            for (int i = 0; i < 3; ++i) held.mKey[i] = key[i];
            held.mPoint = candidate;
            ++mWeldUsed;
            return -1;
        }
        if (held.mKey[0] == key[0] && held.mKey[1] == key[1] && held.mKey[2] == key[2]) return held.mPoint;
    }
}

void OzmMeshAssembly::GrowWeld()
{
    std::vector<WeldSlot> old;
    old.swap(mWeldSlots);
    // The size must stay a power of two, since size - 1 serves as the mask: 64, then 128, 256 and
    // so on.
    mWeldSlots.assign(old.empty() ? 64 : old.size() * 2, WeldSlot());
    const size_t mask = mWeldSlots.size() - 1;
    for (const WeldSlot& held : old)
    {
        if (held.mPoint < 0) continue;
        // An entry's slot depends on the mask, so each is placed anew. The keys held all differ,
        // so the first free slot will do without comparing, and mWeldUsed stays as it is.
        size_t at = WeldHash(held.mKey) & mask;
        while (mWeldSlots[at].mPoint >= 0) at = (at + 1) & mask;
        mWeldSlots[at] = held;
    }
}
