/*
 * Picks, by the class of an object, the routine that reads or writes the fields of its geometry or
 * deformer record, and gives the version number for that record. Reader and writer test the
 * classes separately and share no state, so a new kind with a body needs a branch in both. Only a
 * mesh or a shape can make the read answer false.
 */
#include "fileio/native/v7/geometry_records.h"

#include "fileio/native/v7/geometry_records_impl.h"

#include "fileio/native/ozm_io.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/mesh.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "objects/status.h"

using namespace OzmGeometryRecords;

bool OzmReadGeometryRecordBody(OzmIO& io, OzmStatus& status, const OzmGeometryReadOptions& options, OzmObject* object,
                               OzmObject* container)
{
    if (!object) return true;
    if (object->Is(OzmMesh::ClassId))
    {
        ReadState state{io, status, options, static_cast<OzmGeometry*>(object)};
        state.mContainer = container;
        if (!ReadMesh(state, *static_cast<OzmMesh*>(object))) return false;
        // Clusters and older shapes work on the state ReadMesh has used; a mesh that fails gets
        // neither.
        if (options.mLink) ReadLinkClusters(state, *static_cast<OzmMesh*>(object));
        if (options.mShape) ReadLegacyShapes(state, *static_cast<OzmMesh*>(object));
        return true;
    }
    if (object->Is(OzmShape::ClassId))
    {
        ReadState state{io, status, options, static_cast<OzmShape*>(object)};
        return ReadShape(state, *static_cast<OzmShape*>(object));
    }
    // Without a "Version" field a skin is read as 100, one below the 101 that
    // OzmGeometryRecordVersion gives.
    if (object->Is(OzmSkin::ClassId))
        ReadSkin(io, *static_cast<OzmSkin*>(object), io.ReadFieldInt("Version", 100));
    else if (object->Is(OzmCluster::ClassId))
        ReadCluster(io, *static_cast<OzmCluster*>(object));
    else if (object->Is(OzmBlendShapeChannel::ClassId))
        ReadChannel(io, *static_cast<OzmBlendShapeChannel*>(object));
    return true;
}

void OzmWriteGeometryRecordBody(OzmIO& io, OzmObject* object, int exportVersion)
{
    if (!object) return;
    if (object->Is(OzmMesh::ClassId))
    {
        auto* mesh = static_cast<OzmMesh*>(object);
        WriteMesh(io, *mesh, exportVersion);
        // An exact match, not a range: 2012 writes no embedded shapes, nor does a mesh without
        // control points.
        if (exportVersion == 2011 && mesh->GetControlPointsCount() > 0) WriteEmbeddedShapes(io, *mesh);
    }
    else if (object->Is(OzmShape::ClassId))
    {
        WriteState state(io, exportVersion);
        WriteShapeRecord(state, *static_cast<OzmShape*>(object));
    }
    else if (object->Is(OzmSkin::ClassId))
        WriteSkin(io, *static_cast<OzmSkin*>(object), exportVersion);
    else if (object->Is(OzmCluster::ClassId))
        WriteCluster(io, *static_cast<OzmCluster*>(object));
    else if (object->Is(OzmBlendShapeChannel::ClassId))
        WriteChannel(io, *static_cast<OzmBlendShapeChannel*>(object));
}

int OzmGeometryRecordVersion(const OzmObject* object)
{
    if (!object) return 0;
    if (object->Is(OzmSkin::ClassId)) return 101;
    // Blend shapes have a version although they have no body here; meshes and shapes fall through
    // to 0.
    if (object->Is(OzmCluster::ClassId) || object->Is(OzmBlendShapeChannel::ClassId) ||
        object->Is(OzmBlendShape::ClassId))
        return 100;
    return 0;
}
