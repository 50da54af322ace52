// Version-6 geometry records: the content of a mesh, NURBS or patch inside
// its model's record (or a "Geometry" record of its own when it has no
// node), and of the other geometries in records of their own, through the
// geometry records every version shares: control points, polygons, edges,
// layer elements and layers, "Link" clusters and embedded "Shape" targets,
// and the NURBS family's fields.

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/geometry_records_impl.h"
#include "fileio/native/records/surface_records.h"
#include "fileio/native/v6/model_records.h"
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

bool OzmVersion6Records::ReadGeometryContent(OzmRecordReader& reader, OzmNodeAttribute& attribute, OzmObject* container)
{
    using namespace OzmGeometryRecords;
    OzmIO& io = reader.GetIO();
    OzmStatus& status = reader.GetStatus();
    const OzmGeometryReadOptions& options = reader.GetGeometryOptions();
    OzmMesh* mesh = OzmCast<OzmMesh>(&attribute);
    if (!mesh)
    {
        // The record's properties came before its content.
        OzmSurfaceReading reading{io, status, options, container, kOzmSurfaceDialect6};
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
            ReadSubDivContent(io, *subdiv);
            return true;
        }
        // Boundaries and lines carry only their properties.
        return true;
    }
    ReadState state{io, status, options, mesh};
    state.mContainer = container;
    state.mTextureElements = true;
    if (!ReadMesh(state, *mesh)) return false;
    if (options.mLink) ReadLinkClusters(state, *mesh);
    if (options.mShape) ReadLegacyShapes(state, *mesh);
    return true;
}

void OzmVersion6Records::WriteGeometryContent(OzmRecordWriter& writer, OzmNodeAttribute& attribute)
{
    OzmIO& io = writer.GetIO();
    OzmMesh* mesh = OzmCast<OzmMesh>(&attribute);
    if (!mesh)
    {
        OzmSurfaceWriting writing{io, writer.GetManager(), writer.GetStatus(), kOzmSurfaceDialect6,
                                  writer.GetExportYear()};
        writing.mHost = &writer;
        writing.mWriteProperties = [](void* host, const OzmObject& object) {
            static_cast<OzmRecordWriter*>(host)->WriteRecordProperties(object);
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
            WriteSubDivContent(io, *subdiv);
        return;
    }
    const bool edgeSmoothing = writer.WritesEdgeSmoothingOnly();
    if (edgeSmoothing)
    {
        // Those files know only smoothing by edge: by-polygon groups are
        // turned into edge values on the mesh itself before it is written.
        OzmGeometryConverter converter(&writer.GetManager());
        for (int s = 0; mesh->GetLayer(s, OzmLayerElement::eSmoothing); ++s)
            converter.ComputeEdgeSmoothingFromPolygonSmoothing(mesh, s);
    }
    OzmGeometryRecords::WriteMesh(io, *mesh, writer.GetExportYear(), edgeSmoothing);
    if (mesh->GetControlPointsCount() > 0) OzmGeometryRecords::WriteEmbeddedShapes(io, *mesh, &writer.GetStatus());
}
