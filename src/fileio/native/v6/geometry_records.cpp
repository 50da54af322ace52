// Version-6 geometry records: a mesh's content inside its model's record
// (or a "Geometry" record of its own when it has no node), through the
// geometry records every version shares: control points, polygons, edges,
// layer elements and layers, "Link" clusters and embedded "Shape" targets.

#include "fileio/native/geometry_records_impl.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "fileio/native/v6/writer_ozm6_impl.h"
#include "geometry/converter.h"
#include "geometry/mesh.h"
#include "objects/document.h"

namespace {
// The export version the shared writers take for version-6 files: no
// fourth normal component, the embedded shape layout.
constexpr int kExportVersion = 2006;
}  // namespace

bool OzmReaderOzm6Impl::ReadGeometryContent(OzmNodeAttribute& attribute)
{
    using namespace OzmGeometryRecords;
    OzmMesh* mesh = OzmCast<OzmMesh>(&attribute);
    // Seam(OzmReaderOzm6::GeometryRecords): NURBS, patch, curve, surface, trim and boundary content
    if (!mesh) return true;
    ReadState state{mIO, mStatus, mGeometryOptions, mesh};
    state.mContainer = mDocument;
    state.mTextureElements = true;
    if (!ReadMesh(state, *mesh)) return false;
    if (mGeometryOptions.mLink) ReadLinkClusters(state, *mesh);
    if (mGeometryOptions.mShape) ReadLegacyShapes(state, *mesh);
    return true;
}

void OzmWriterOzm6Impl::WriteGeometryContent(OzmNodeAttribute& attribute)
{
    OzmMesh* mesh = OzmCast<OzmMesh>(&attribute);
    if (!mesh) return;
    if (mOptions.mBoolSmoothing)
    {
        // Those files know only smoothing by edge: by-polygon groups are
        // turned into edge values on the mesh itself before it is written.
        OzmGeometryConverter converter(&mManager);
        for (int s = 0; mesh->GetLayer(s, OzmLayerElement::eSmoothing); ++s)
            converter.ComputeEdgeSmoothingFromPolygonSmoothing(mesh, s);
    }
    OzmGeometryRecords::WriteMesh(mIO, *mesh, kExportVersion, mOptions.mBoolSmoothing);
    if (mesh->GetControlPointsCount() > 0) OzmGeometryRecords::WriteEmbeddedShapes(mIO, *mesh, &mStatus);
}
