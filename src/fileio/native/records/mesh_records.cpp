// The mesh record: subdivision fields, control points, polygons and edges.
#include "fileio/native/records/geometry_records_impl.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/alloc.h"
#include "base/amatrix.h"
#include "base/color.h"
#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/vector2.h"
#include "base/vector4.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/record_fields.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/geometry.h"
#include "geometry/layer.h"
#include "geometry/layer_container.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/pod_buffer.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "objects/criteria.h"
#include "objects/data_type.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace OzmGeometryRecords {
// Bakes pivot into count points and writes them under field, three doubles a point, or four with
// withWeight. With no points nothing is written, not even an empty field.
void WriteControlPoints(OzmIO& io, const char* field, int count, const OzmVector4* points, const OzmAMatrix& pivot,
                        bool withWeight)
{
    if (count <= 0 || !points) return;
    const int width = withWeight ? 4 : 3;
    io.BeginFieldWrite(field);
    // A pivot within 1e-6 of identity needs no copy: the other branch hands over the caller's
    // points in place, with sizeof(OzmVector4) as the step between them, so at width 3 the fourth
    // component is stepped over.
    if (!pivot.IsIdentity(1e-6))
    {
        OzmPodBuffer<double> values;
        values.Resize(count * width);
        double* out = values.GetArray();
        for (int i = 0; i < count; ++i)
        {
            OzmVector4 moved = pivot.MultT(points[i]);
            // Packed without gaps: at width 3, point 2 fills out[6] to out[8].
            for (int k = 0; k < width; ++k) out[width * i + k] = moved[k];
        }
        OzmWriteFieldArray(io, count, out, width);
    }
    else
        OzmWriteFieldArray(io, count, &points[0][0], width, sizeof(OzmVector4));
    io.EndFieldWrite();
}

void WriteLayerSection(OzmIO& io, const OzmLayerContainer& geometry, int exportVersion, bool boolSmoothing)
{
    io.WriteFieldInt("GeometryVersion", 124);
    // One state serves both calls below, so elements and layers are written under the same export
    // version and smoothing flag.
    WriteState state(io, exportVersion);
    state.mBoolSmoothing = boolSmoothing;
    WriteLayerElements(state, &geometry);
    WriteLayers(state, &geometry);
}

// Writes the polygons as one flat list without sizes; the sign of an index marks where a polygon
// ends. Triangles 0 1 2 and 2 1 3 go out as 0 1 -3 2 1 -4.
void WritePolygonVertexIndex(OzmIO& io, const OzmMesh& mesh)
{
    const int polygons = mesh.GetPolygonCount();
    const int count = mesh.GetPolygonVertexCount();
    const int* vertices = mesh.GetPolygonVertices();
    if (polygons > 0 && count > 0 && vertices)
    {
        // Every polygon ends with a complemented index, an empty one too, so
        // that polygons never merge on reading.
        OzmPodBuffer<int> values;
        values.Resize(count + polygons);
        int* out = values.GetArray();
        int written = 0;
        const OzmPolygonRecord* records = mesh.GetPolygonRecords().GetArray();
        for (int p = 0; p < polygons; ++p)
        {
            const int start = records[p].mFirst;
            const int size = records[p].mSize;
            if (start < 0 || size <= 0 || start + size > count) continue;
            for (int k = 0; k < size; ++k) out[written++] = vertices[start + k];
            // The complement, not the negative, marks the end: ~0 is -1, while -0 would still read
            // as an ordinary index 0.
            out[written - 1] = ~out[written - 1];
        }
        if (written > 0)
        {
            io.BeginFieldWrite("PolygonVertexIndex");
            OzmWriteFieldArray(io, written, out);
            io.EndFieldWrite();
        }
    }
}

// Writes the body of a mesh record. A mesh without control points writes nothing at all, so its
// layer section is left out too.
void WriteMesh(OzmIO& io, const OzmMesh& mesh, int exportVersion, bool boolSmoothing)
{
    if (mesh.GetControlPointsCount() <= 0) return;
    // The eight subdivision fields go together: ReadMesh looks for the other seven only when it
    // finds "Smoothness".
    if (mesh.GetMeshSmoothness() >= OzmMesh::eMedium)
    {
        io.WriteFieldInt("Smoothness", int(mesh.GetMeshSmoothness()));
        io.WriteFieldInt("PreviewDivisionLevels", mesh.GetMeshPreviewDivisionLevels());
        io.WriteFieldInt("RenderDivisionLevels", mesh.GetMeshRenderDivisionLevels());
        io.WriteFieldInt("DisplaySubdivisions", mesh.GetDisplaySubdivisions() ? 1 : 0);
        io.WriteFieldInt("BoundaryRule", int(mesh.GetBoundaryRule()));
        io.WriteFieldInt("PreserveBorders", mesh.GetPreserveBorders() ? 1 : 0);
        io.WriteFieldInt("PreserveHardEdges", mesh.GetPreserveHardEdges() ? 1 : 0);
        io.WriteFieldInt("PropagateEdgeHardness", mesh.GetPropagateEdgeHardness() ? 1 : 0);
    }
    // The vertices go out with the pivot already applied, and ReadPointsAndPolygons takes them as
    // they stand.
    OzmAMatrix pivot;
    mesh.GetPivot(pivot);
    WriteControlPoints(io, "Vertices", mesh.GetControlPointsCount(), mesh.GetControlPoints(), pivot);

    WritePolygonVertexIndex(io, mesh);
    if (mesh.GetMeshEdgeCount() > 0)
    {
        // The entries are fetched one by one into a contiguous buffer for the array writer. Each
        // is a position in the polygon vertex list, which is the range ReadMesh checks them
        // against.
        OzmPodBuffer<int> edges;
        edges.Resize(mesh.GetMeshEdgeCount());
        for (int i = 0; i < edges.GetCount(); ++i) edges.SetAt(i, mesh.GetMeshEdgeArray().GetAt(i));
        io.BeginFieldWrite("Edges");
        OzmWriteFieldArray(io, edges.GetCount(), edges.GetArray());
        io.EndFieldWrite();
    }
    WriteLayerSection(io, mesh, exportVersion, boolSmoothing);
}

// Points come first because the strict check compares polygon indices with the number of control
// points. A missing field is no error; false comes back only when strict mode met a bad index, and
// ReadMesh then gives up the rest of the record.
bool ReadPointsAndPolygons(ReadState& state, OzmMesh& mesh)
{
    OzmIO& io = state.mIO;
    if (io.BeginFieldRead("Vertices"))
    {
        int n = 0;
        const double* values = OzmReadFieldArrayDouble(io, n);
        // Values that do not fill a whole point are dropped: 8 doubles make 2 points. An array
        // that cannot be read gives 0 points.
        const int count = values ? n / 3 : 0;
        mesh.InitControlPoints(count);
        OzmVector4* points = mesh.GetControlPoints();
        // The file holds three coordinates a point, so the fourth component is set to 0.
        for (int i = 0; points && i < count; ++i)
            points[i] = OzmVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 0.0);
        io.EndFieldRead();
    }
    if (io.BeginFieldRead("PolygonVertexIndex"))
    {
        int n = 0;
        const int* values = OzmReadFieldArrayInt(io, n);
        // With n at 0 the loop below never touches a null array.
        if (!values) n = 0;
        // Strict mode keeps the polygons before the first index that names
        // no control point.
        int kept = n;
        // With 4 control points, the list 0 1 -3 2 7 -4 stops at the 7, so kept is 4 and only the
        // first four entries are appended.
        if (state.mOptions.mStrict)
        {
            const int points = mesh.GetControlPointsCount();
            for (int i = 0; i < n; ++i)
            {
                // Undoes the end mark, so -4 is tested as 3. The result is never negative, which
                // is why only the upper bound is compared.
                const int d = values[i] >= 0 ? values[i] : ~values[i];
                if (d >= points)
                {
                    kept = i;
                    break;
                }
            }
        }
        mesh.AppendPolygonList(values, kept);
        // Outside strict mode kept equals n, so this branch is never taken. The field has to be
        // closed here as well, since the return skips the normal EndFieldRead.
        if (kept < n)
        {
            Report(state, OzmStatus::eIndexOutOfRange,
                   "[Mesh] Bad value in array (PolygonVertexIndex) would cause an out of bounds access");
            io.EndFieldRead();
            return false;
        }
        io.EndFieldRead();
    }
    return true;
}

// Fills the mesh in the order its parts depend on one another. Bad polygon indices in strict mode
// end the read with false, before edges and layer elements; bad edges are only reported.
bool ReadMesh(ReadState& state, OzmMesh& mesh)
{
    OzmIO& io = state.mIO;
    if (io.BeginFieldRead("Smoothness"))
    {
        mesh.SetMeshSmoothness(OzmMesh::ESmoothness(io.ReadValueInt()));
        // The field is closed before the next ones are looked up, because WriteMesh writes them
        // beside "Smoothness", not inside it. One that is absent leaves the mesh's setting
        // untouched.
        io.EndFieldRead();
        if (io.BeginFieldRead("PreviewDivisionLevels"))
        {
            mesh.SetMeshPreviewDivisionLevels(io.ReadValueInt());
            io.EndFieldRead();
        }
        if (io.BeginFieldRead("RenderDivisionLevels"))
        {
            mesh.SetMeshRenderDivisionLevels(io.ReadValueInt());
            io.EndFieldRead();
        }
        if (io.BeginFieldRead("DisplaySubdivisions"))
        {
            mesh.SetDisplaySubdivisions(io.ReadValueInt() != 0);
            io.EndFieldRead();
        }
        if (io.BeginFieldRead("BoundaryRule"))
        {
            mesh.SetBoundaryRule(OzmMesh::EBoundaryRule(io.ReadValueInt()));
            io.EndFieldRead();
        }
        if (io.BeginFieldRead("PreserveBorders"))
        {
            mesh.SetPreserveBorders(io.ReadValueInt() != 0);
            io.EndFieldRead();
        }
        if (io.BeginFieldRead("PreserveHardEdges"))
        {
            mesh.SetPreserveHardEdges(io.ReadValueInt() != 0);
            io.EndFieldRead();
        }
        if (io.BeginFieldRead("PropagateEdgeHardness"))
        {
            mesh.SetPropagateEdgeHardness(io.ReadValueInt() != 0);
            io.EndFieldRead();
        }
    }
    // Has to run before the edges, whose limit is the polygon vertex count it builds.
    if (!ReadPointsAndPolygons(state, mesh)) return false;
    if (io.BeginFieldRead("Edges"))
    {
        int n = 0;
        const int* values = OzmReadFieldArrayInt(io, n);
        if (!values) n = 0;
        // The count is set for all n entries up front, so a rejected entry is merely not assigned
        // and the later edges keep their indices.
        mesh.SetMeshEdgeCount(n);
        const int limit = mesh.GetPolygonVertexCount();
        bool bad = false;
        for (int i = 0; i < n; ++i)
        {
            // With 6 polygon vertices, entries 0 to 5 are accepted. This test applies with or
            // without strict mode.
            if (values[i] >= 0 && values[i] < limit)
                mesh.SetMeshEdge(i, values[i]);
            else
                bad = true;
        }
        io.EndFieldRead();
        // One report covers however many entries were bad, and reading goes on to the layer
        // elements.
        if (bad)
            Report(state, OzmStatus::eIndexOutOfRange,
                   "[Mesh] Bad value in array (Edges) would cause an out of bounds access");
    }
    ReadLayerElements(state);
    return true;
}

}  // namespace OzmGeometryRecords
