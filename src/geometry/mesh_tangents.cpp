// OzmMesh: tangent and binormal generation per UV set.
//
// Polygons are cut into fans; each polygon vertex takes the frame of the
// first fan triangle it ends (vertices 0 and 1: triangle 0). Corners of one
// control point with the same normal, UV and handedness are then averaged.
// A normal or UV that does not resolve enters as zero.

#include <cmath>

#include "geometry/mesh.h"
#include "geometry/mesh_algorithms.h"

namespace {
// One polygon vertex in its control point's list. The fourth component of mTangent carries the
// triangle's handedness, which the grouping compares.
struct TangentCorner
{
    int mPolygonVertex;
    // Position in the UV direct array, negative when unresolved. Corners are matched by this index
    // and not by coordinates, so equal UVs stored twice keep their corners apart.
    int mUVIndex;
    int mGroup;
    // Cleared once the corner's frame has been added to that of an earlier corner of its group.
    bool mActive;
    OzmVector4 mNormal;
    OzmVector4 mTangent;
    OzmVector4 mBinormal;
};

// Scales the first three components and leaves the fourth alone, since callers keep a handedness
// sign there.
inline void Normalize3(OzmVector4& v)
{
    const double length = std::sqrt(v.mData[0] * v.mData[0] + v.mData[1] * v.mData[1] + v.mData[2] * v.mData[2]);
    // Besides avoiding a division by zero, this clears components such as 1e-170, whose squares
    // underflow to 0 although they are not zero themselves.
    if (length == 0.0)
    {
        v.mData[0] = v.mData[1] = v.mData[2] = 0.0;
        return;
    }
    v.mData[0] /= length;
    v.mData[1] /= length;
    v.mData[2] /= length;
}

inline OzmVector4 Cross(const OzmVector4& a, const OzmVector4& b)
{
    return OzmVector4(a.mData[1] * b.mData[2] - a.mData[2] * b.mData[1],
                      a.mData[2] * b.mData[0] - a.mData[0] * b.mData[2],
                      a.mData[0] * b.mData[1] - a.mData[1] * b.mData[0], 1.0);
}

inline double Dot3(const OzmVector4& a, const OzmVector4& b)
{
    return a.mData[0] * b.mData[0] + a.mData[1] * b.mData[1] + a.mData[2] * b.mData[2];
}

// The frame of one triangle: per axis, the position's change along u (T)
// and v (B); each vertex's tangent is T made orthogonal to its normal, the
// handedness one sign for the whole triangle.
void ComputeTriangleTangents(OzmVector4 tangents[3], OzmVector4 binormals[3], const OzmVector4 positions[3],
                             const OzmVector4 normals[3], const OzmVector2 uvs[3])
{
    OzmVector4 t(0.0, 0.0, 0.0, 0.0);
    OzmVector4 b(0.0, 0.0, 0.0, 0.0);
    for (int axis = 0; axis < 3; ++axis)
    {
        // The two triangle edges as points in (position, u, v) space for one axis. Their cross
        // product c is the normal of the plane through the triangle there, so the position changes
        // by -c[1]/c[0] along u and -c[2]/c[0] along v. For x values 0, 2, 0 and UVs (0,0), (1,0),
        // (0,1), r is (2,1,0), s is (0,0,1) and c is (1,-2,0), giving a slope of 2 along u before
        // and after scaling.
        const OzmVector4 r(positions[1].mData[axis] - positions[0].mData[axis], uvs[1].mData[0] - uvs[0].mData[0],
                           uvs[1].mData[1] - uvs[0].mData[1], 0.0);
        const OzmVector4 s(positions[2].mData[axis] - positions[0].mData[axis], uvs[2].mData[0] - uvs[0].mData[0],
                           uvs[2].mData[1] - uvs[0].mData[1], 0.0);
        OzmVector4 c = Cross(r, s);
        Normalize3(c);
        // c[0] comes from the triangle's area in UV space and is near zero when the UVs collapse
        // to a line or point. Dividing by 1 instead keeps both slopes within -1 to 1, as c has
        // been normalized.
        if (std::fabs(c.mData[0]) <= 1e-6) c.mData[0] = 1.0;
        t.mData[axis] = -c.mData[1] / c.mData[0];
        b.mData[axis] = -c.mData[2] / c.mData[0];
    }
    double handedness = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        // Removes the part of T along the normal. The result is perpendicular to the normal when
        // the normal has unit length; it is not normalized here.
        const double along = Dot3(t, normals[i]);
        OzmVector4& ti = tangents[i];
        ti = OzmVector4(t.mData[0] - normals[i].mData[0] * along, t.mData[1] - normals[i].mData[1] * along,
                        t.mData[2] - normals[i].mData[2] * along, 0.0);
        Normalize3(ti);
        // The three vertices vote together, so one triangle cannot hand out mixed signs. A sum of
        // exactly zero, as with a zero T, counts as positive below.
        handedness += Dot3(Cross(ti, b), normals[i]);
    }
    const double sign = handedness >= 0.0 ? 1.0 : -1.0;
    for (int i = 0; i < 3; ++i)
    {
        tangents[i].mData[3] = sign;
        // The binormal is rebuilt from normal and tangent; B has served just to find the sign.
        // With normal (0,0,1) and tangent (1,0,0) it is (0,1,0), or (0,-1,0) when the triangle is
        // mirrored.
        OzmVector4 binormal = Cross(normals[i], tangents[i]);
        Normalize3(binormal);
        if (sign < 0.0)
        {
            binormal.mData[0] = -binormal.mData[0];
            binormal.mData[1] = -binormal.mData[1];
            binormal.mData[2] = -binormal.mData[2];
        }
        binormal.mData[3] = 1.0;
        binormals[i] = binormal;
    }
}

// Compares all four components with an absolute tolerance. The relation does not chain: x values
// 0, 0.8e-6 and 1.6e-6 match pairwise in order, but the first and last do not match.
bool SameNormal(const OzmVector4& a, const OzmVector4& b)
{
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a.mData[i] - b.mData[i]) > 1e-6) return false;
    return true;
}

// A resolver for the element; its index items are set once locked (a
// locked array answers no count).
template <class T>
OzmCornerResolver ResolverOf(const OzmLayerElementTemplate<T>& element)
{
    OzmCornerResolver resolver;
    resolver.mMapping = element.GetMappingMode();
    resolver.mIndexed = element.GetReferenceMode() != OzmLayerElement::eDirect;
    resolver.mIndexCount = resolver.mIndexed ? element.GetIndexArray().GetCount() : 0;
    resolver.mDirectCount = element.GetDirectArray().GetCount();
    return resolver;
}
}  // namespace

// Takes the first UV element with this name, searching layers in ascending order and texture types
// within each layer. A null name looks for an element with an empty name. The frames go to the
// layer where the UV set was found.
bool OzmMesh::GenerateTangentsData(const char* uvSetName, bool overwrite, bool ignoreTangentFlip)
{
    const char* name = uvSetName ? uvSetName : "";
    for (int l = 0; l < GetLayerCount(); ++l)
    {
        const OzmLayer* layer = GetLayer(l);
        if (!layer) continue;
        for (int t = OzmLayerElement::sTypeTextureStartIndex; t <= OzmLayerElement::sTypeTextureEndIndex; ++t)
        {
            OzmLayerElementUV* uvs = layer->GetUVs(OzmLayerElement::EType(t));
            if (uvs && std::strcmp(uvs->GetName(), name) == 0)
                return GenerateTangentsDataForUVElement(uvs, l, overwrite, ignoreTangentFlip);
        }
    }
    return false;
}

// Considers the layer's diffuse UV set alone; if there is none, the null passed on makes the call
// return false.
bool OzmMesh::GenerateTangentsData(int uvSetLayerIndex, bool overwrite, bool ignoreTangentFlip)
{
    const OzmLayer* layer = GetLayer(uvSetLayerIndex);
    if (!layer) return false;
    return GenerateTangentsDataForUVElement(layer->GetUVs(OzmLayerElement::eTextureDiffuse), uvSetLayerIndex, overwrite,
                                            ignoreTangentFlip);
}

bool OzmMesh::GenerateTangentsDataForAllUVSets(bool overwrite, bool ignoreTangentFlip)
{
    // A mesh without layers fails, while one whose layers hold no UV sets keeps this initial true.
    bool result = GetLayerCount() > 0;
    for (int l = 0; l < GetLayerCount(); ++l)
    {
        const OzmLayer* layer = GetLayer(l);
        if (!layer) continue;
        for (int t = OzmLayerElement::sTypeTextureStartIndex; t <= OzmLayerElement::sTypeTextureEndIndex; ++t)
        {
            OzmLayerElementUV* uvs = layer->GetUVs(OzmLayerElement::EType(t));
            if (!uvs) continue;
            result = GenerateTangentsDataForUVElement(uvs, l, overwrite, ignoreTangentFlip);
            if (!result) break;
        }
    }
    return result;
}

// Works in three stages: lay out a corner list per control point, compute triangle frames into
// those lists while the source arrays are locked, then group, average and write each list to the
// layer's tangent and binormal elements. The input checks come before the output elements are set
// up, so failing them leaves existing tangents alone.
bool OzmMesh::GenerateTangentsDataForUVElement(OzmLayerElementUV* uvs, int layerIndex, bool overwrite, bool ignoreFlip)
{
    OzmLayer* layer0 = GetLayer(0);
    if (!uvs || !layer0 || !uvs->HasArrays()) return false;
    OzmLayerElementNormal* normals = layer0->GetNormals();
    if (!normals || !normals->HasArrays()) return false;
    if (!overwrite && layer0->GetTangents()) return true;

    const int cornerCount = mPolygonVertices.GetCount();
    const int pointCount = GetControlPointsCount();
    const int* corners = mPolygonVertices.GetArray();
    // A negative corner would count into the wrong entry of offsets or index before it. Corners
    // past the last point are tolerated and get no slot.
    for (int i = 0; i < cornerCount; ++i)
        if (corners[i] < 0) return false;

    // Corner lists per control point, in polygon-vertex order, laid out one
    // after the other: slot[h] is where polygon vertex h's corner goes (-1
    // for none: a polygon below three corners, a point past the points).
    const bool triangles = IsTriangleMesh();
    // The count for point c goes to entry c + 1, so that the running sum turns offsets[c] into the
    // start of c's list and offsets[c + 1] into its end. Corners 0 1 2, 2 1 3 over 4 points count
    // as 0 1 2 2 1 and sum to 0 1 3 5 6.
    OzmHookVector<int> offsets(size_t(pointCount) + 1, 0);
    OzmHookVector<int> slot(size_t(cornerCount), -1);
    for (int p = 0; p < mPolygons.GetCount(); ++p)
    {
        const OzmPolygonRecord record = mPolygons.GetAt(p);
        if (record.mSize < 3) continue;
        for (int k = 0; k < record.mSize; ++k)
        {
            const int c = corners[record.mFirst + k];
            // The old count is this corner's rank within its point's list, which keeps the lists
            // in polygon order.
            if (c < pointCount) slot[size_t(record.mFirst + k)] = offsets[size_t(c) + 1]++;
        }
    }
    for (int i = 0; i < pointCount; ++i) offsets[size_t(i) + 1] += offsets[size_t(i)];
    // Rank plus list start gives the final place. In the example above polygon vertex 3, the
    // second use of point 2, has rank 1 and start 3, so slot 4.
    for (int h = 0; h < cornerCount; ++h)
        if (slot[size_t(h)] >= 0) slot[size_t(h)] += offsets[size_t(corners[h])];
    OzmHookVector<TangentCorner> made(static_cast<size_t>(offsets[size_t(pointCount)]));
    {
        OzmCornerResolver normalOf = ResolverOf(*normals);
        OzmCornerResolver uvOf = ResolverOf(*uvs);
        OzmLockedItems normalIndex(
            normals->GetReferenceMode() != OzmLayerElement::eDirect ? normals->GetIndexArrayPointer() : nullptr);
        OzmLockedItems normalValues(normals->GetDirectArrayPointer());
        OzmLockedItems uvIndex(uvs->GetReferenceMode() != OzmLayerElement::eDirect ? uvs->GetIndexArrayPointer()
                                                                                   : nullptr);
        OzmLockedItems uvValues(uvs->GetDirectArrayPointer());
        normalOf.mIndex = normalIndex.As<int>();
        uvOf.mIndex = uvIndex.As<int>();
        // A failed lock leaves no items to read, so the matching count drops to 0 before any
        // corner is resolved.
        if (!normalIndex.IsValid()) normalOf.mIndexCount = 0;
        if (!uvIndex.IsValid()) uvOf.mIndexCount = 0;
        if (!normalValues.IsValid()) normalOf.mDirectCount = 0;
        if (!uvValues.IsValid()) uvOf.mDirectCount = 0;
        const OzmVector4* normalItems = normalValues.As<OzmVector4>();
        const OzmVector2* uvItems = uvValues.As<OzmVector2>();
        const OzmVector4* points = GetControlPoints();

        for (int p = 0; p < mPolygons.GetCount(); ++p)
        {
            const OzmPolygonRecord record = mPolygons.GetAt(p);
            // Polygons below three corners give a count of zero or less and are skipped. A
            // pentagon gives 3 triangles: (0,1,2), (0,2,3) and (0,3,4).
            const int triangleCount = triangles ? 1 : record.mSize - 2;
            for (int m = 0; m < triangleCount; ++m)
            {
                const int at[3] = {0, m + 1, m + 2};
                OzmVector4 positions[3], vertexNormals[3], tangents[3], binormals[3];
                OzmVector2 uv[3];
                int uvIndices[3];
                for (int k = 0; k < 3; ++k)
                {
                    const int h = record.mFirst + at[k];
                    const int c = corners[h];
                    // A corner past the points sits at the origin and resolves with point -1. It
                    // gets no frame of its own but still shapes the frames of the other corners in
                    // its triangle.
                    positions[k] = c < pointCount ? points[c] : OzmVector4(0.0, 0.0, 0.0, 1.0);
                    const int n = normalOf.Resolve(p, h, c < pointCount ? c : -1);
                    vertexNormals[k] = n >= 0 ? normalItems[n] : OzmVector4(0.0, 0.0, 0.0, 0.0);
                    uvIndices[k] = uvOf.Resolve(p, h, c < pointCount ? c : -1);
                    uv[k] = uvIndices[k] >= 0 ? uvItems[uvIndices[k]] : OzmVector2(0.0, 0.0);
                }
                ComputeTriangleTangents(tangents, binormals, positions, vertexNormals, uv);
                for (int k = 0; k < 3; ++k)
                {
                    // In a quad, triangle 0 fills vertices 0, 1 and 2 and triangle 1 fills just
                    // vertex 3. Thus every slot is filled exactly once.
                    if (m > 0 && k < 2) continue;
                    const int h = record.mFirst + at[k];
                    if (slot[size_t(h)] < 0) continue;
                    TangentCorner& corner = made[size_t(slot[size_t(h)])];
                    corner.mPolygonVertex = h;
                    corner.mUVIndex = uvIndices[k];
                    corner.mGroup = -1;
                    corner.mActive = true;
                    corner.mNormal = vertexNormals[k];
                    corner.mTangent = tangents[k];
                    corner.mBinormal = binormals[k];
                }
            }
        }
    }

    const char* name = uvs->GetName();
    InitTangents(cornerCount, layerIndex, name);
    InitBinormals(cornerCount, layerIndex, name);
    // The elements are looked up after the two Init calls and checked here, because those calls'
    // results are not used.
    OzmLayer* target = GetLayer(layerIndex);
    OzmLayerElementTangent* tangentElement = target ? target->GetTangents() : nullptr;
    OzmLayerElementBinormal* binormalElement = target ? target->GetBinormals() : nullptr;
    if (!tangentElement || !binormalElement || !tangentElement->HasArrays() || !binormalElement->HasArrays())
        return false;
    // Values are stored by polygon vertex number under either mapping, so mapping by control point
    // is right only where polygon vertex h names point h.
    const OzmLayerElement::EMappingMode mapping =
        CornersNameOwnPoints() ? OzmLayerElement::eByControlPoint : OzmLayerElement::eByPolygonVertex;
    tangentElement->SetMappingMode(mapping);
    binormalElement->SetMappingMode(mapping);
    // Sizes are set before locking, so the pointers taken below refer to the full arrays.
    tangentElement->GetDirectArray().SetCount(cornerCount);
    binormalElement->GetDirectArray().SetCount(cornerCount);
    OzmLockedItems tangentOut(tangentElement->GetDirectArrayPointer());
    OzmLockedItems binormalOut(binormalElement->GetDirectArrayPointer());
    if (cornerCount > 0 && (!tangentOut.IsValid() || !binormalOut.IsValid())) return false;
    OzmVector4* tangentValues = tangentOut.As<OzmVector4>();
    OzmVector4* binormalValues = binormalOut.As<OzmVector4>();

    for (int i = 0; i < pointCount; ++i)
    {
        const int begin = offsets[size_t(i)];
        const int end = offsets[size_t(i) + 1];
        // Grouping: a later corner joins the group of the last earlier one
        // it matches; one that matches none opens its own.
        int g = 0;
        // The first pass gives every corner in the list a group; later passes may move one. If B
        // and C both differ from A but match each other, they start as groups 1 and 2, then B's
        // pass moves C to group 1. Group numbers can therefore have gaps and mean nothing outside
        // this list.
        for (int f = begin; f < end; ++f)
        {
            TangentCorner& first = made[size_t(f)];
            if (first.mGroup == -1) first.mGroup = g;
            for (int k = f + 1; k < end; ++k)
            {
                TangentCorner& later = made[size_t(k)];
                if (SameNormal(later.mNormal, first.mNormal) && later.mUVIndex == first.mUVIndex &&
                    (ignoreFlip || later.mTangent.mData[3] == first.mTangent.mData[3]))
                    later.mGroup = first.mGroup;
                if (later.mGroup == -1) later.mGroup = ++g;
            }
        }
        for (int f = begin; f < end; ++f)
        {
            TangentCorner& first = made[size_t(f)];
            // The first active corner of a group is its earliest member, so looking at later
            // corners finds all the others. Those it absorbs are skipped here, having received
            // their values already.
            if (!first.mActive) continue;
            OzmVector4 t = first.mTangent;
            OzmVector4 b = first.mBinormal;
            for (int k = f + 1; k < end; ++k)
            {
                TangentCorner& later = made[size_t(k)];
                if (!later.mActive || later.mGroup != first.mGroup) continue;
                later.mActive = false;
                // Each corner counts equally, whatever its triangle's size. The fourth component
                // is summed too: with ignoreFlip, signs 1, 1 and -1 add up to 1, and an even split
                // gives 0, which becomes positive below.
                for (int a = 0; a < 4; ++a)
                {
                    t.mData[a] += later.mTangent.mData[a];
                    b.mData[a] += later.mBinormal.mData[a];
                }
            }
            // Tangent and binormal are normalized separately, so after averaging they need not be
            // exactly perpendicular. Opposite vectors that cancel out stay zero.
            Normalize3(t);
            Normalize3(b);
            t.mData[3] = t.mData[3] >= 0.0 ? 1.0 : -1.0;
            b.mData[3] = b.mData[3] >= 0.0 ? 1.0 : -1.0;
            tangentValues[first.mPolygonVertex] = t;
            binormalValues[first.mPolygonVertex] = b;
            // The whole group receives the same frame, including the corners just made inactive.
            for (int k = f + 1; k < end; ++k)
            {
                const TangentCorner& later = made[size_t(k)];
                if (later.mGroup != first.mGroup) continue;
                tangentValues[later.mPolygonVertex] = t;
                binormalValues[later.mPolygonVertex] = b;
            }
        }
    }
    return true;
}
