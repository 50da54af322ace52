/*
 * Makes new meshes for export through OzmGeometryConverter: a polygon mesh is triangulated, a
 * NURBS or patch is sampled directly, and a NURBS surface first becomes a NURBS. The two functions
 * share no state, and the source's own type and polygons decide what happens.
 */
#include "fileio/assemble/export_mesh.h"

#include "geometry/converter.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_surface.h"
#include "geometry/patch.h"

OzmMesh* OzmTriangulateForExport(OzmManager& manager, OzmMesh& source, bool* failed)
{
    // Cleared first, so that the null returned below for a mesh with nothing to triangulate does
    // not read as a failure.
    if (failed) *failed = false;
    if (source.GetPolygonCount() == 0 || source.IsTriangleMesh()) return nullptr;
    OzmGeometryConverter converter(&manager);
    OzmMesh* triangles = converter.TriangulateMeshPlanar(&source);
    if (!triangles && failed) *failed = true;
    return triangles;
}

OzmMesh* OzmSurfaceMeshForExport(OzmManager& manager, OzmNodeAttribute& attribute)
{
    OzmGeometryConverter converter(&manager);
    switch (attribute.GetAttributeType())
    {
    case OzmNodeAttribute::eNurbs:
        return converter.TriangulateNurbs(static_cast<OzmNurbs*>(&attribute));
    case OzmNodeAttribute::ePatch:
        return converter.TriangulatePatch(static_cast<OzmPatch*>(&attribute));
    case OzmNodeAttribute::eNurbsSurface:
        if (OzmNurbs* nurbs = converter.ConvertNurbsSurfaceToNurbs(static_cast<OzmNurbsSurface*>(&attribute)))
        {
            OzmMesh* mesh = converter.TriangulateNurbs(nurbs);
            // The NURBS is only a step on the way and belongs to this function, so it goes whether
            // or not the sampling gave a mesh.
            nurbs->Destroy();
            return mesh;
        }
        return nullptr;
    default:
        return nullptr;
    }
}
