// The converter's control-point mapping: a destination mesh's points
// related to a source mesh's by casting each along its normal onto the
// source's triangles, or to a NURBS surface's control points through the
// surface's B-spline basis at the point's UV.
#include <vector>

#include "base/geometric_tests.h"
#include "geometry/converter.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_surface.h"
#include "geometry/patch.h"
#include "geometry/tessellation/tess_geometry.h"
#include "scenegraph/weighted_mapping.h"

namespace {
OzmTessPoint TessPoint(const OzmVector4& p)
{
    // The fourth component is dropped, because the ray test takes points and directions of three
    // coordinates.
    return OzmTessPoint{p[0], p[1], p[2]};
}

// The knot interval holding x: the last one for x at the range's end,
// else the largest i <= last + order with knots[i] <= x (0 at least).
int FindKnotSpan(double x, const double* knots, int last, int order)
{
    // With order 4, last 3 and knots 0 0 0 0 1 1 1 1, x = 1 equals knots[4] and gives 3, the last
    // interval with any width. The scan below would give 7 instead, which the caller rejects, so
    // points on the closing edge of the surface would lose their relations.
    if (x == knots[last + 1]) return last;
    // The scan starts at the highest knot index, so repeated knots resolve to the last of them:
    // with the same knots, x = 0 gives 3, not 0. A value outside the range still returns an index,
    // 7 for x = 1.5 and 0 for x = -1, and the caller has to test it before using it.
    int i = last + order;
    while (i > 0 && knots[i] > x) --i;
    return i;
}

// The order basis functions not zero on knot interval span (those of
// control points span - order + 1 .. span) at x; a fraction whose
// denominator is 0 counts as 0.
void ComputeBasisFunctions(double x, int span, const double* knots, int order, double* values)
{
    // Entry 0 of both arrays stays unused and the highest index is order - 1, so 24 entries serve
    // orders up to 24. The caller refuses larger ones.
    double left[24];
    double right[24];
    values[0] = 1.0;
    // Each pass raises the degree by one in place: values[r] splits into a part that stays at r
    // and a part carried in saved to r + 1. For order 2, knots 0 0 1 1, span 1 and x = 0.25,
    // left[1] is 0.25 and right[1] is 0.75, which gives the values 0.75 and 0.25.
    for (int j = 1; j < order; ++j)
    {
        left[j] = x - knots[span + 1 - j];
        right[j] = knots[span + j] - x;
        double saved = 0.0;
        for (int r = 0; r < j; ++r)
        {
            const double denominator = right[r + 1] + left[j - r];
            const double temp = denominator != 0 ? values[r] / denominator : 0.0;
            values[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        values[j] = saved;
    }
}

bool SourceHasDeformers(const OzmGeometry* source)
{
    return source->GetDeformerCount(OzmDeformer::eSkin) > 0 || source->GetDeformerCount(OzmDeformer::eBlendShape) > 0;
}
}  // namespace

// Picks the mapping by the source's attribute type, then carries skin and blend shapes over with
// the relations found. The relations are added to the caller's mapping as they are computed, so a
// false result can leave it partly filled.
bool OzmGeometryConverter::ComputeGeometryControlPointsWeightedMapping(OzmGeometry* source, OzmGeometry* destination,
                                                                       OzmWeightedMapping* mapping, bool rescale)
{
    if (!source || !destination || !mapping) return false;
    // Only a mesh can be the destination, and the cast below relies on this test.
    if (destination->GetAttributeType() != OzmNodeAttribute::eMesh) return false;
    auto* mesh = static_cast<OzmMesh*>(destination);
    bool mapped = false;
    switch (source->GetAttributeType())
    {
    case OzmNodeAttribute::eMesh:
        mapped = MeshToMeshWeightedMapping(static_cast<OzmMesh*>(source), mesh, mapping);
        break;
    case OzmNodeAttribute::eNurbsSurface:
        mapped = NurbsSurfaceToMeshWeightedMapping(static_cast<OzmNurbsSurface*>(source), mesh, mapping, rescale);
        break;
    case OzmNodeAttribute::eNurbs:
    {
        // Related (and its deformers carried) as the NURBS surface it
        // converts to, which only passes through.
        OzmNurbsSurface* surface = ConvertNurbsToNurbsSurface(static_cast<OzmNurbs*>(source));
        if (!surface) return false;
        // The converted surface comes back through the eNurbsSurface case, including the deformer
        // transfer at the end. That is why this case returns directly instead of breaking: falling
        // through would run the transfer again with the original source.
        const bool done = ComputeGeometryControlPointsWeightedMapping(surface, destination, mapping, rescale);
        surface->Destroy();
        return done;
    }
    case OzmNodeAttribute::ePatch:
        // Unlike the eNurbs case, deformers are later read from the patch itself. The relations
        // hold point indices of a converted surface, so they fit only if the patch numbers its
        // points the same way; the count check after the switch compares against the patch.
        mapped = PatchToMeshWeightedMapping(static_cast<OzmPatch*>(source), mesh, mapping, rescale);
        break;
    default:
        return false;
    }
    if (!mapped) return false;
    // The source's skin and blend shapes follow through the mapping; one
    // that does not relate the two geometries' points exactly is refused
    // before anything is rebuilt.
    if (mapping->GetElementCount(OzmWeightedMapping::eSource) != source->GetControlPointsCount() ||
        mapping->GetElementCount(OzmWeightedMapping::eDestination) != destination->GetControlPointsCount())
        return false;
    if (SourceHasDeformers(source))
    {
        TransferSkin(source, destination, *mapping);
        TransferBlendShapes(source, destination, *mapping);
    }
    return true;
}

bool OzmGeometryConverter::PatchToMeshWeightedMapping(OzmPatch* source, OzmMesh* destination,
                                                      OzmWeightedMapping* mapping, bool rescale)
{
    if (!source || !destination || !mapping) return false;
    if (source->GetControlPointsCount() <= 0 || destination->GetControlPointsCount() <= 0) return false;
    OzmNurbsSurface* surface = ConvertPatchToNurbsSurface(source);
    if (!surface) return false;
    // The surface is needed only while the relations are computed. It belongs to this method and
    // is destroyed whether or not the mapping succeeds.
    const bool done = NurbsSurfaceToMeshWeightedMapping(surface, destination, mapping, rescale);
    surface->Destroy();
    return done;
}

// ---- Mesh to mesh ------------------------------------------------------------------------------

bool OzmGeometryConverter::MeshToMeshWeightedMapping(OzmMesh* source, OzmMesh* destination, OzmWeightedMapping* mapping)
{
    // Works in two passes. The first casts each destination point along its normal and weights the
    // corners of the triangle it meets; the second fills the points left over from their
    // neighbours, so it must run after all rays are done.
    if (!source || !destination || !mapping) return false;
    const int sourceCount = source->GetControlPointsCount();
    const int count = destination->GetControlPointsCount();
    if (sourceCount <= 0 || count <= 0) return false;
    OzmLayerElementArrayTemplate<OzmVector4>* normals = nullptr;
    if (!destination->GetNormals(&normals) || !normals) return false;
    OzmLayerElementArrayTemplate<int>* normalIndices = nullptr;
    // Indices are used only when there is exactly one per control point. Otherwise they are
    // ignored and normal f is taken for point f.
    if (!destination->GetNormalsIndices(&normalIndices) || (normalIndices && normalIndices->GetCount() != count))
        normalIndices = nullptr;
    const int normalCount = normals->GetCount();

    // Every source polygon must be a triangle naming points of the source.
    const int triangles = source->GetPolygonCount();
    // Corner positions and their point indices run in parallel, with triangle t at entries 3t to
    // 3t + 2, so the ray loop need not go back to the mesh for each test.
    std::vector<OzmTessPoint> corners;
    std::vector<int> cornerPoints;
    corners.reserve(size_t(triangles) * 3);
    cornerPoints.reserve(size_t(triangles) * 3);
    for (int p = 0; p < triangles; ++p)
    {
        // One polygon of another size refuses the whole source, at a stage where nothing has yet
        // been added to the mapping.
        if (source->GetPolygonSize(p) != 3) return false;
        for (int k = 0; k < 3; ++k)
        {
            const int c = source->GetPolygonVertex(p, k);
            if (c < 0 || c >= sourceCount) return false;
            cornerPoints.push_back(c);
            corners.push_back(TessPoint(source->GetControlPointAt(c)));
        }
    }

    std::vector<bool> unmapped(size_t(count), false);
    for (int f = 0; f < count; ++f)
    {
        int normalIndex = normalIndices ? normalIndices->GetAt(f) : f;
        // A point without a usable normal cannot cast a ray, so it waits for the neighbour pass.
        if (normalIndex < 0 || normalIndex >= normalCount)
        {
            unmapped[size_t(f)] = true;
            continue;
        }
        const OzmTessPoint origin = TessPoint(destination->GetControlPointAt(f));
        const OzmTessPoint direction = TessPoint(normals->GetAt(normalIndex));
        bool hit = false;
        // The first triangle in polygon order that passes the test settles the point, and the
        // search stops there.
        for (int t = 0; t < triangles && !hit; ++t)
        {
            double along = 0, u = 0, v = 0;
            const size_t first = size_t(t) * 3;
            if (!OzmRayTriangleIntersect(origin, direction, corners[first], corners[first + 1], corners[first + 2],
                                         along, u, v))
                continue;
            hit = true;
            // Barycentric weights, with u belonging to the second corner and v to the third. For u
            // = 0.25 and v = 0.5 the corners get 0.25, 0.25 and 0.5.
            const double weights[3] = {1 - (u + v), u, v};
            // Tiny or negative weights make no relation, and one within a millionth of 1 becomes
            // exactly 1. A ray through a corner thus gives a single full relation instead of three
            // with rounding noise.
            for (int k = 0; k < 3; ++k)
                if (weights[k] > 1e-6)
                    mapping->Add(cornerPoints[first + size_t(k)], f, weights[k] > 0.999999 ? 1.0 : weights[k]);
        }
        if (!hit) unmapped[size_t(f)] = true;
    }

    // A point no line reached borrows its polygon neighbours' relations,
    // each scaled by 1 - (T - d) / T (T the summed distances).
    std::vector<int> firstPolygon;  // per point, its polygons in order (offsets into polygonsOf)
    std::vector<int> polygonsOf;
    const int polygons = destination->GetPolygonCount();
    // The extra entry lets the polygons of point c be read as the range from firstPolygon[c] up to
    // firstPolygon[c + 1], even for the last point.
    firstPolygon.assign(size_t(count) + 1, 0);
    // Counting and filling share this walk, so both skip the same vertices and the filled entries
    // match the counted space exactly.
    auto forEachPolygonPoint = [&](auto visit) {
        for (int p = 0; p < polygons; ++p)
        {
            const int size = destination->GetPolygonSize(p);
            for (int k = 0; k < size; ++k)
            {
                const int c = destination->GetPolygonVertex(p, k);
                bool earlier = false;  // a polygon counts once per point
                for (int e = 0; e < k && !earlier; ++e) earlier = destination->GetPolygonVertex(p, e) == c;
                if (c >= 0 && c < count && !earlier) visit(p, c);
            }
        }
    };
    forEachPolygonPoint([&](int, int c) { ++firstPolygon[size_t(c) + 1]; });
    // Turns counts into offsets: points with 2, 1 and 3 polygons give 0, 2, 3, 6, so the only
    // polygon of point 1 sits at entry 2.
    for (int c = 0; c < count; ++c) firstPolygon[size_t(c) + 1] += firstPolygon[size_t(c)];
    polygonsOf.resize(size_t(firstPolygon[size_t(count)]));
    // A separate copy serves as write positions, because filling advances them while firstPolygon
    // must keep the range starts.
    std::vector<int> fill(firstPolygon.begin(), firstPolygon.end() - 1);
    forEachPolygonPoint([&](int p, int c) { polygonsOf[size_t(fill[size_t(c)]++)] = p; });

    std::vector<int> neighbours;
    std::vector<double> distances;
    std::vector<OzmWeightedMapping::Element> borrowed;
    // Points are filled in index order. Relations borrowed by an earlier point can be borrowed
    // again by a later one, while a neighbour that has none yet contributes nothing.
    for (int f = 0; f < count; ++f)
    {
        if (!unmapped[size_t(f)]) continue;
        neighbours.clear();
        distances.clear();
        const OzmVector4 position = destination->GetControlPointAt(f);
        double total = 0;
        for (int i = firstPolygon[size_t(f)]; i < firstPolygon[size_t(f) + 1]; ++i)
        {
            const int p = polygonsOf[size_t(i)];
            for (int k = 0; k < destination->GetPolygonSize(p); ++k)
            {
                const int c = destination->GetPolygonVertex(p, k);
                if (c < 0 || c >= count || c == f) continue;
                bool known = false;
                // A neighbour across a shared edge turns up in both polygons. Counting it twice
                // would add its distance to the total twice and lend its relations twice.
                for (int n : neighbours) known = known || n == c;
                if (known) continue;
                neighbours.push_back(c);
                distances.push_back(position.Distance(destination->GetControlPointAt(c)));
                total += distances.back();
            }
        }
        for (size_t i = 0; i < neighbours.size(); ++i)
        {
            // Neighbours all at the point's own place share equally.
            const double factor = total > 0 ? 1 - (total - distances[i]) / total : 1.0 / double(neighbours.size());
            const int n = neighbours[i];
            // The relations are copied out first, so no pointer into the mapping is held while Add
            // changes it.
            borrowed.clear();
            for (int r = 0; r < mapping->GetRelationCount(OzmWeightedMapping::eDestination, n); ++r)
                borrowed.push_back(*mapping->GetRelation(OzmWeightedMapping::eDestination, n, r));
            for (const OzmWeightedMapping::Element& relation : borrowed)
                mapping->Add(relation.mIndex, f, relation.mWeight * factor);
        }
    }
    return mapping->GetElementCount(OzmWeightedMapping::eDestination) == count;
}

// ---- NURBS surface to mesh -----------------------------------------------------------------------

bool OzmGeometryConverter::NurbsSurfaceToMeshWeightedMapping(OzmNurbsSurface* source, OzmMesh* destination,
                                                             OzmWeightedMapping* mapping, bool rescale)
{
    // Each mesh point gets its weights from the surface's basis at the point's UV: the basis
    // values in U and V are computed separately, and their products weight a block of kU by kV
    // control points.
    if (!source || !destination || !mapping) return false;
    if (source->GetControlPointsCount() <= 0 || destination->GetControlPointsCount() <= 0) return false;
    OzmLayerElementArrayTemplate<OzmVector2>* uvs = nullptr;
    if (!destination->GetTextureUV(&uvs, OzmLayerElement::eTextureDiffuse) || !uvs) return false;
    const int kU = source->GetUOrder();
    const int kV = source->GetVOrder();
    const int nU = source->GetUCount();
    const int nV = source->GetVCount();
    const int mU = source->GetUKnotCount();
    const int mV = source->GetVKnotCount();
    const double* tU = source->GetUKnotVector();
    const double* tV = source->GetVKnotVector();
    // The basis needs the whole knot vectors in order, orders a span can hold.
    if (!tU || !tV || kU < 1 || kV < 1 || kU > 24 || kV > 24 || nU < kU || nV < kV ||
        source->GetUKnotVectorSize() < mU || source->GetVKnotVectorSize() < mV || !source->IsKnotVectorValid())
        return false;
    // The usable range runs from knot order - 1 to knot count - order. With order 4 and the eight
    // knots 0 0 0 0 1 1 1 1 these are entries 3 and 4, so 0 to 1.
    const double uStart = tU[kU - 1], uEnd = tU[mU - kU];
    const double vStart = tV[kV - 1], vEnd = tV[mV - kV];
    // Decides what happens to control point indices past the end of a direction: an open one drops
    // them, the other types wrap them round to the start.
    const bool uOpen = source->GetNurbsUType() == OzmNurbsSurface::eOpen;
    const bool vOpen = source->GetNurbsVType() == OzmNurbsSurface::eOpen;

    const int uvCount = uvs->GetCount();
    const int count = destination->GetControlPointsCount();
    // Each UV index and each point is taken once, when first met. A point on a UV seam keeps the
    // first UV accepted for it, since a second would add another full set of weights.
    std::vector<bool> seenUV(size_t(uvCount), false);
    std::vector<bool> seenPoint(size_t(count), false);
    double basisU[24];
    double basisV[24];
    for (int p = 0; p < destination->GetPolygonCount(); ++p)
        for (int k = 0; k < destination->GetPolygonSize(p); ++k)
        {
            // A polygon vertex without a UV index has nothing to map.
            const int q = destination->GetTextureUVIndex(p, k, OzmLayerElement::eTextureDiffuse);
            if (q < 0 || q >= uvCount || seenUV[size_t(q)]) continue;
            seenUV[size_t(q)] = true;
            const int c = destination->GetPolygonVertex(p, k);
            if (c < 0 || c >= count || seenPoint[size_t(c)]) continue;
            seenPoint[size_t(c)] = true;
            const OzmVector2 uv = uvs->GetAt(q);
            double u = uv[0];
            double v = uv[1];
            if (rescale)
            {
                // Maps 0 to 1 onto the knot range: with a range of 2 to 6, 0.25 becomes 3. Without
                // rescale the UVs must already be in knot units.
                u = u * (uEnd - uStart) + uStart;
                v = v * (vEnd - vStart) + vStart;
            }
            const int spanU = FindKnotSpan(u, tU, nU - 1, kU);
            const int spanV = FindKnotSpan(v, tV, nV - 1, kV);
            // Outside the parameter range the basis would read past the knots.
            if (spanU < kU - 1 || spanU > mU - kU || spanV < kV - 1 || spanV > mV - kV) continue;
            // With the span between order - 1 and knot count - order, the basis reads no knot
            // below entry 1 and none beyond the last.
            ComputeBasisFunctions(u, spanU, tU, kU, basisU);
            ComputeBasisFunctions(v, spanV, tV, kV, basisV);
            // The first control point with influence: span 3 with order 4 starts at 0 and covers
            // points 0 to 3.
            const int sU = spanU - kU + 1;
            const int sV = spanV - kV + 1;
            for (int r = 0; r < kV; ++r)
            {
                int row = sV + r;
                if (row >= nV)
                {
                    if (vOpen) continue;
                    // With 6 rows and a start at 5, the rows used are 5, 0, 1 and so on.
                    row %= nV;
                }
                for (int s = 0; s < kU; ++s)
                {
                    int column = sU + s;
                    if (column >= nU)
                    {
                        if (uOpen) continue;
                        column %= nU;
                    }
                    const double weight = basisU[s] * basisV[r];
                    // Points are numbered with U running fastest, so column 1 of row 2 is point 9
                    // when nU is 4. Zero products are left out: at a corner where the end knots
                    // are fully repeated, a single relation of weight 1 remains.
                    if (weight != 0) mapping->Add(column + nU * row, c, weight);
                }
            }
        }
    // Points skipped above get no relation here and no neighbour pass follows, so success rests on
    // this comparison.
    return mapping->GetElementCount(OzmWeightedMapping::eDestination) == count;
}
