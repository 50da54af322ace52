// Version-6 geometry records: the content of a mesh, NURBS or patch inside
// its model's record (or a "Geometry" record of its own when it has no
// node), and of the other geometries in records of their own, through the
// geometry records every version shares: control points, polygons, edges,
// layer elements and layers, "Link" clusters and embedded "Shape" targets,
// and the NURBS family's fields.

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/geometry_records_impl.h"
#include "fileio/native/records/surface_records.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "fileio/native/v6/writer_ozm6_impl.h"
#include "geometry/boundary.h"
#include "geometry/converter.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_curve.h"
#include "geometry/nurbs_surface.h"
#include "geometry/patch.h"
#include "geometry/subdiv.h"
#include "geometry/trim_nurbs_surface.h"
#include "objects/document.h"

namespace {
constexpr int kSubDivGeometryVersion = 100;

// A subdivision's record holds its level count and display state; its
// level meshes are their own records, linked once the scene is read.
void ReadSubDivContent(OzmIO& io, OzmSubDiv& subdiv)
{
    int levels = 0;
    if (io.BeginFieldRead("LevelCount"))
    {
        levels = io.ReadValueInt();
        io.EndFieldRead();
    }
    subdiv.InitLevels(levels < 0 ? 0 : levels, 0, 3);
    int current = 0;
    if (io.BeginFieldRead("CurrentLevel"))
    {
        current = io.ReadValueInt();
        io.EndFieldRead();
    }
    subdiv.SetCurrentLevel(current);
    int smoothness = 0;
    if (io.BeginFieldRead("Smoothness"))
    {
        smoothness = io.ReadValueInt();
        io.EndFieldRead();
    }
    subdiv.SetSmoothness(smoothness);
}

void WriteSubDivContent(OzmIO& io, const OzmSubDiv& subdiv)
{
    io.WriteFieldInt("GeometryVersion", kSubDivGeometryVersion);
    io.WriteFieldInt("LevelCount", subdiv.GetLevelCount());
    io.WriteFieldInt("CurrentLevel", subdiv.GetCurrentLevel());
    io.WriteFieldInt("Smoothness", subdiv.GetSmoothness());
}
}  // namespace

bool OzmReaderOzm6Impl::ReadGeometryContent(OzmNodeAttribute& attribute)
{
    using namespace OzmGeometryRecords;
    OzmMesh* mesh = OzmCast<OzmMesh>(&attribute);
    if (!mesh)
    {
        // The record's properties came before its content.
        OzmSurfaceReading reading{mIO, mStatus, mGeometryOptions, mDocument, kOzmSurfaceDialect6};
        if (OzmNurbs* nurbs = OzmCast<OzmNurbs>(&attribute)) return OzmSurfaceRecords::ReadNurbs(reading, *nurbs);
        if (OzmNurbsSurface* surface = OzmCast<OzmNurbsSurface>(&attribute))
            return OzmSurfaceRecords::ReadNurbsSurface(reading, *surface);
        if (OzmNurbsCurve* curve = OzmCast<OzmNurbsCurve>(&attribute))
            return OzmSurfaceRecords::ReadNurbsCurve(reading, *curve);
        if (OzmPatch* patch = OzmCast<OzmPatch>(&attribute)) return OzmSurfaceRecords::ReadPatch(reading, *patch);
        if (OzmTrimNurbsSurface* trimmed = OzmCast<OzmTrimNurbsSurface>(&attribute))
            return OzmSurfaceRecords::ReadTrimNurbsSurface(reading, *trimmed);
        if (OzmSubDiv* subdiv = OzmCast<OzmSubDiv>(&attribute))
        {
            ReadSubDivContent(mIO, *subdiv);
            return true;
        }
        // Boundaries and lines carry only their properties.
        return true;
    }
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
    if (!mesh)
    {
        OzmSurfaceWriting writing{mIO, mManager, mStatus, kOzmSurfaceDialect6, GetExportYear()};
        writing.mHost = this;
        writing.mWriteProperties = [](void* host, const OzmObject& object) {
            static_cast<OzmWriterOzm6Impl*>(host)->WriteObjectProperties(object);
        };
        if (OzmNurbs* nurbs = OzmCast<OzmNurbs>(&attribute))
            OzmSurfaceRecords::WriteNurbs(writing, *nurbs);
        else if (OzmNurbsSurface* surface = OzmCast<OzmNurbsSurface>(&attribute))
            OzmSurfaceRecords::WriteNurbsSurface(writing, *surface);
        else if (OzmNurbsCurve* curve = OzmCast<OzmNurbsCurve>(&attribute))
            OzmSurfaceRecords::WriteNurbsCurve(writing, *curve);
        else if (OzmPatch* patch = OzmCast<OzmPatch>(&attribute))
            OzmSurfaceRecords::WritePatch(writing, *patch);
        else if (OzmTrimNurbsSurface* trimmed = OzmCast<OzmTrimNurbsSurface>(&attribute))
            OzmSurfaceRecords::WriteTrimNurbsSurface(writing, *trimmed);
        else if (OzmBoundary* boundary = OzmCast<OzmBoundary>(&attribute))
            OzmSurfaceRecords::WriteBoundary(writing, *boundary);
        else if (OzmSubDiv* subdiv = OzmCast<OzmSubDiv>(&attribute))
            WriteSubDivContent(mIO, *subdiv);
        return;
    }
    if (mOptions.mBoolSmoothing)
    {
        // Those files know only smoothing by edge: by-polygon groups are
        // turned into edge values on the mesh itself before it is written.
        OzmGeometryConverter converter(&mManager);
        for (int s = 0; mesh->GetLayer(s, OzmLayerElement::eSmoothing); ++s)
            converter.ComputeEdgeSmoothingFromPolygonSmoothing(mesh, s);
    }
    OzmGeometryRecords::WriteMesh(mIO, *mesh, GetExportYear(), mOptions.mBoolSmoothing);
    if (mesh->GetControlPointsCount() > 0) OzmGeometryRecords::WriteEmbeddedShapes(mIO, *mesh, &mStatus);
}
