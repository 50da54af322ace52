// NURBS curve and surface, patch, trimmed surface, boundary, line and
// weighted-map records.
#include "fileio/native/v7/surface_contents.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "animation/scene_validator.h"
#include "base/amatrix.h"
#include "base/vector4.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/geometry_records_impl.h"
#include "fileio/native/records/surface_records.h"
#include "fileio/native/v7/ozm7_families.h"
#include "fileio/read/read_limits.h"
#include "geometry/boundary.h"
#include "geometry/converter.h"
#include "geometry/geometry_weighted_map.h"
#include "geometry/line.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_curve.h"
#include "geometry/nurbs_surface.h"
#include "geometry/patch.h"
#include "geometry/pod_buffer.h"
#include "geometry/trim_nurbs_surface.h"
#include "objects/criteria.h"
#include "objects/status.h"
#include "scenegraph/scene.h"
#include "scenegraph/weighted_mapping.h"

namespace {
using namespace OzmGeometryRecords;
// Only sets the status. The caller must still close any open field and return false itself.
void Fail(OzmRecordReader& reader, const char* text)
{
    reader.GetStatus().SetCode(OzmStatus::eFailure, "%s", text);
}

// The bytes of the file being read: the most elements it can hold (no
// bound when the size is not known).
OzmUInt64 FileBytes(OzmIO& io)
{
    // A size of zero counts as unknown, just as a negative one does. The largest value then lets
    // the count checks in OzmReadWeightedMapContent run without a special case.
    const OzmInt64 size = io.GetFileSize();
    return size > 0 ? OzmUInt64(size) : UINT64_MAX;
}

// Version-7 records carry their properties once more after the content.
void ReadProperties(void* host, OzmObject& object)
{
    // The host is the reader that ReadingOf stored as the last member; any other pointer there
    // would make this cast invalid.
    static_cast<OzmRecordReader*>(host)->ReadRecordProperties(object);
}

// Counterpart of ReadProperties: here the host is the writer stored by WritingOf.
void WriteProperties(void* host, const OzmObject& object)
{
    static_cast<OzmRecordWriter*>(host)->WriteRecordProperties(object);
}

// Lets the shared surface code refuse a record without knowing the version-7 writer.
void Refuse(void* host, const char* text)
{
    static_cast<OzmRecordWriter*>(host)->RefuseRecord(text);
}

// Binds the shared OzmSurfaceRecords code to this reader: the version-7 dialect plus a callback
// with its host. The initializers go by position, so their order must follow the struct's members.
// The result points at the reader and must not outlive it.
OzmSurfaceReading ReadingOf(OzmRecordReader& reader, const OzmRecordHead& head)
{
    return {reader.GetIO(),  reader.GetStatus(),  reader.GetGeometryOptions(),
            head.mContainer, kOzmSurfaceDialect7, ReadProperties,
            &reader};
}

// The writing side of ReadingOf. It adds the manager, the export year and the Refuse callback,
// with the writer as the host of both callbacks.
OzmSurfaceWriting WritingOf(OzmRecordWriter& writer)
{
    return {writer.GetIO(),
            writer.GetManager(),
            writer.GetStatus(),
            kOzmSurfaceDialect7,
            writer.GetExportYear(),
            WriteProperties,
            Refuse,
            &writer};
}
}  // namespace

// ---- NURBS curves and surfaces, patches, trimmed surfaces, boundaries -------------

void OzmWriteNurbsCurveContent(OzmRecordWriter& base, OzmObject& object)
{
    // This and the functions below up to the boundaries only adapt arguments. The cast is
    // unchecked, so the caller must pass an object of the class that the record family stands for.
    OzmSurfaceWriting writing = WritingOf(base);
    OzmSurfaceRecords::WriteNurbsCurve(writing, static_cast<const OzmNurbsCurve&>(object));
}

bool OzmReadNurbsCurveContent(OzmRecordReader& base, OzmObject& object, const OzmRecordHead& head)
{
    OzmSurfaceReading reading = ReadingOf(base, head);
    return OzmSurfaceRecords::ReadNurbsCurve(reading, static_cast<OzmNurbsCurve&>(object));
}

void OzmWriteNurbsSurfaceContent(OzmRecordWriter& base, OzmObject& object)
{
    OzmSurfaceWriting writing = WritingOf(base);
    OzmSurfaceRecords::WriteNurbsSurface(writing, static_cast<const OzmNurbsSurface&>(object));
}

bool OzmReadNurbsSurfaceContent(OzmRecordReader& base, OzmObject& object, const OzmRecordHead& head)
{
    OzmSurfaceReading reading = ReadingOf(base, head);
    return OzmSurfaceRecords::ReadNurbsSurface(reading, static_cast<OzmNurbsSurface&>(object));
}

void OzmWriteNurbContent(OzmRecordWriter& base, OzmObject& object)
{
    OzmSurfaceWriting writing = WritingOf(base);
    OzmSurfaceRecords::WriteNurbs(writing, static_cast<const OzmNurbs&>(object));
}

bool OzmReadNurbContent(OzmRecordReader& base, OzmObject& object, const OzmRecordHead& head)
{
    OzmSurfaceReading reading = ReadingOf(base, head);
    return OzmSurfaceRecords::ReadNurbs(reading, static_cast<OzmNurbs&>(object));
}

void OzmWritePatchContent(OzmRecordWriter& base, OzmObject& object)
{
    OzmSurfaceWriting writing = WritingOf(base);
    OzmSurfaceRecords::WritePatch(writing, static_cast<const OzmPatch&>(object));
}

bool OzmReadPatchContent(OzmRecordReader& base, OzmObject& object, const OzmRecordHead& head)
{
    OzmSurfaceReading reading = ReadingOf(base, head);
    return OzmSurfaceRecords::ReadPatch(reading, static_cast<OzmPatch&>(object));
}

void OzmWriteTrimNurbsSurfaceContent(OzmRecordWriter& base, OzmObject& object)
{
    OzmSurfaceWriting writing = WritingOf(base);
    OzmSurfaceRecords::WriteTrimNurbsSurface(writing, static_cast<const OzmTrimNurbsSurface&>(object));
}

bool OzmReadTrimNurbsSurfaceContent(OzmRecordReader& base, OzmObject& object, const OzmRecordHead& head)
{
    OzmSurfaceReading reading = ReadingOf(base, head);
    return OzmSurfaceRecords::ReadTrimNurbsSurface(reading, static_cast<OzmTrimNurbsSurface&>(object));
}

void OzmWriteBoundaryContent(OzmRecordWriter& base, OzmObject& object)
{
    OzmSurfaceWriting writing = WritingOf(base);
    OzmSurfaceRecords::WriteBoundary(writing, static_cast<const OzmBoundary&>(object));
}

// Reports success without touching the stream or the object, so what OzmWriteBoundaryContent wrote
// is not taken over here.
bool OzmReadBoundaryContent(OzmRecordReader&, OzmObject&, const OzmRecordHead&)
{
    return true;
}

// ---- Lines ------------------------------------------------------------------------

void OzmWriteLineContent(OzmRecordWriter& writer, OzmObject& object)
{
    auto& line = static_cast<OzmLine&>(object);
    // A line without control points writes no content at all, not even the properties at the end.
    if (line.GetControlPointsCount() <= 0) return;
    OzmIO& io = writer.GetIO();
    WriteLayerSection(io, line, writer.GetExportYear());
    io.WriteFieldString("Type", "Line");
    io.WriteFieldInt("LineVersion", 100);
    OzmAMatrix pivot;
    line.GetPivot(pivot);
    OzmGeometryRecords::WriteControlPoints(io, "Points", line.GetControlPointsCount(), line.GetControlPoints(), pivot,
                                           false);
    const int count = line.GetIndexArraySize();
    if (count > 0)
    {
        // End points ascend, so one walk pairs them with the positions.
        OzmPodBuffer<int> values;
        values.Resize(count);
        const OzmArray<int>& indices = line.GetIndexArray();
        const int ends = line.GetEndPointCount();
        int next = 0;
        for (int i = 0; i < count; ++i)
        {
            // The last index of each segment is stored as its bitwise complement. Indices {0, 1,
            // 2, 3} with end points at positions 1 and 3 become {0, -2, 2, -4}. The complement
            // also marks index 0, as -1, which a change of sign could not. An index that is
            // already negative is kept, since flipping it would make it look like an ordinary one.
            int value = indices.GetAt(i);
            while (next < ends && line.GetEndPointAt(next) < i) ++next;
            if (next < ends && line.GetEndPointAt(next) == i && value >= 0) value = ~value;
            values.SetAt(i, value);
        }
        io.BeginFieldWrite("PointsIndex");
        io.WriteArrayInt(count, values.GetArray());
        io.EndFieldWrite();
    }
    // The properties follow the content, and OzmReadLineContent reads them in the same place.
    writer.WriteRecordProperties(line);
}

bool OzmReadLineContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead&)
{
    auto& line = static_cast<OzmLine&>(object);
    OzmIO& io = reader.GetIO();
    if (io.BeginFieldRead("Points"))
    {
        int n = 0;
        // A null array counts as empty, so the line ends up with zero control points.
        const double* values = io.ReadArrayDouble(n);
        if (!values) n = 0;
        // Three numbers make a point. Any other length fails the record, but the field is closed
        // first and the properties are still read.
        if (n % 3 != 0)
        {
            io.EndFieldRead();
            Fail(reader, "[Line] Bad number of elements in array (ControlPoints)");
            reader.ReadRecordProperties(line);
            return false;
        }
        line.InitControlPoints(n / 3);
        OzmVector4* points = line.GetControlPoints();
        for (int i = 0; points && i < n / 3; ++i)
            points[i] = OzmVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 0.0);
        io.EndFieldRead();
    }
    bool good = true;
    if (io.BeginFieldRead("PointsIndex"))
    {
        int n = 0;
        const int* values = io.ReadArrayInt(n);
        if (!values) n = 0;
        line.GetIndexArray().Clear();
        if (n > 0) line.SetIndexArraySize(n);
        // This is the limit for the indices below, so "Points" has to be read before
        // "PointsIndex".
        const int points = line.GetControlPointsCount();
        const bool strict = reader.GetGeometryOptions().mStrict;
        for (int i = 0; i < n; ++i)
        {
            const int v = values[i];
            // Undoes the writer's marking: -4 becomes 3 and -1 becomes 0. The complement of a
            // negative int is never negative and cannot overflow.
            const int d = v >= 0 ? v : ~v;
            // The range is checked only under the strict option. A bad entry is then skipped, the
            // first one sets the status, and the result is false although the remaining indices
            // and the properties are still read.
            if (strict && (d < 0 || d >= points))
            {
                if (good)
                    reader.GetStatus().SetCode(OzmStatus::eIndexOutOfRange, "%s",
                                               "[Line] Bad value in array (IndexArray) would cause an out of "
                                               "bounds access");
                good = false;
                continue;
            }
            // The end point is the position in the index array, not the control point. Going up
            // through i adds them in ascending order, which the walk in OzmWriteLineContent relies
            // on.
            if (v < 0) line.AddEndPoint(i);
            line.SetPointIndexAt(d, i, false);
        }
        io.EndFieldRead();
    }
    reader.ReadRecordProperties(line);
    return good;
}

// ---- Weighted maps ------------------------------------------------------------------

void OzmWriteWeightedMapRecord(OzmRecordWriter& writer, OzmObject& object)
{
    // Unlike the content writers above, this one writes the whole record: head, block and version
    // as well as the table. The block is closed before the field around it.
    const auto& map = static_cast<const OzmGeometryWeightedMap&>(object);
    OzmIO& io = writer.GetIO();
    writer.WriteRecordHead(map, "GeometryWeightedMap", map.GetTypeName());
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", 100);
    OzmGeometryRecords::WriteWeightedMap(io, map);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

bool OzmReadWeightedMapContent(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead&)
{
    auto& map = static_cast<OzmGeometryWeightedMap&>(object);
    OzmIO& io = reader.GetIO();
    // A missing count reads as 0.
    const int sources = io.ReadFieldInt("SourceCount", 0);
    const int destinations = io.ReadFieldInt("DestinationCount", 0);
    // Every element is a control point the file holds elsewhere.
    const OzmUInt64 bytes = FileBytes(io);
    // Both counts size the mapping, so they are checked against the file's size before it is
    // built. The negative test must come first, because the cast to unsigned would turn -1 into a
    // huge number.
    if (sources < 0 || destinations < 0 || !OzmReadCountFits(OzmUInt64(sources), 1, bytes) ||
        !OzmReadCountFits(OzmUInt64(destinations), 1, bytes))
    {
        Fail(reader, "[GeometryWeightedMap] Bad number of elements (SourceCount, DestinationCount)");
        return false;
    }
    // An empty table leaves the map's values as they were and is not an error.
    if (sources == 0 && destinations == 0) return true;
    OzmWeightedMapping mapping(sources, destinations);
    bool refused = false;
    while (io.BeginFieldRead("IndexMapping"))
    {
        // Each field holds a source, a relation count and then pairs of destination and weight.
        // Six values therefore allow at most (6 - 2) / 2 = 2 relations. With fewer than two values
        // nothing is read, and the -1 defaults refuse the field.
        const int values = io.GetValueCount();
        const int source = values >= 2 ? io.ReadValueInt() : -1;
        const int relations = values >= 2 ? io.ReadValueInt() : -1;
        if (source < 0 || source >= sources || relations < 0 || relations > (values - 2) / 2)
            refused = true;
        else
            for (int r = 0; r < relations; ++r)
            {
                const int destination = io.ReadValueInt();
                // The weight is read before the destination is checked, so a refused pair is still
                // consumed and the next one starts at the right value.
                const double weight = io.ReadValueDouble();
                if (destination < 0 || destination >= destinations)
                    refused = true;
                else
                    mapping.Add(source, destination, weight);
            }
        io.EndFieldRead();
    }
    // Bad entries are reported once, after all fields are read. The valid relations are still set
    // and the function returns true, so a caller sees the problem only in the status.
    if (refused)
        reader.GetStatus().SetCode(OzmStatus::eIndexOutOfRange, "%s",
                                   "[GeometryWeightedMap] Bad value in array (IndexMapping) would cause an out of "
                                   "bounds access");
    map.SetValues(&mapping);
    return true;
}
