// Version-5 NURBS and patch records: the surface's fields inline in its
// model record, its "Link" clusters and "Shape" targets nested as a mesh's.

#include <cstring>

#include "base/amatrix.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/legacy_fields.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v5/geometry_fields.h"
#include "fileio/native/v5/reader_ozm5_impl.h"
#include "fileio/read/read_limits.h"
#include "geometry/converter.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/nurbs.h"
#include "geometry/patch.h"
#include "geometry/pod_buffer.h"
#include "objects/status.h"
#include "platform/text_case.h"
#include "scenegraph/node.h"

namespace {
// Forms by OzmNurbs::EType (periodic, closed, open).
const char* const kForms[] = {"Periodic", "Closed", "Open"};
// The position of a text is the patch type's value, as WritePatch indexes the table with it; its
// bound of 5 there has to follow the table's length.
const char* const kPatchTypes[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline", "Linear"};

// Used for pairs in U, V order and for the bottom and top flags of the caps; ReadTwo is its
// counterpart.
void WriteTwo(OzmIO& io, const char* field, int first, int second)
{
    io.BeginFieldWrite(field);
    io.WriteValueInt(first);
    io.WriteValueInt(second);
    io.EndFieldWrite();
}

// Whether a grid of these dimensions could come with its points: each
// point's values take some bytes of the file, so a grid larger than the
// file is refused before its points are allocated.
bool GridFits(OzmIO& io, const int* dimensions)
{
    // Negative counts must go before the casts: -1 would turn into a huge unsigned number.
    if (dimensions[0] < 0 || dimensions[1] < 0) return false;
    // The product is taken in 64 bits. In 32 bits a grid of 65536 by 65536 would wrap to 0 and
    // pass.
    const OzmUInt64 points = OzmUInt64(dimensions[0]) * OzmUInt64(dimensions[1]);
    const OzmInt64 size = io.GetFileSize();
    // The fixed limit is 2^28, or 268435456 points. When the file size isn't known to be positive,
    // the largest 64-bit number takes its place and the fixed limit alone bounds the grid.
    return points <= (OzmUInt64(1) << 28) && OzmReadCountFits(points, 1, size > 0 ? OzmUInt64(size) : UINT64_MAX);
}

// Up to two ints of field into values; false (values untouched) without it.
bool ReadTwo(OzmIO& io, const char* field, int* values, int count = 2)
{
    if (!io.BeginFieldRead(field)) return false;
    // Values the field lacks keep what the caller put there, so callers preset their defaults. A
    // "Step" field with a single 8 changes U and leaves V.
    for (int i = 0; i < count && io.GetRemainingValueCount() > 0; ++i) values[i] = io.ReadValueInt();
    io.EndFieldRead();
    return true;
}

// The points moved by the pivot, x, y, z and, with weights, the point's own weight.
void WritePoints(OzmIO& io, const OzmGeometry& geometry, bool withWeight)
{
    OzmAMatrix pivot;
    geometry.GetPivot(pivot);
    const int count = geometry.GetControlPointsCount();
    const OzmVector4* points = geometry.GetControlPoints();
    const int width = withWeight ? 4 : 3;
    OzmPodBuffer<double> values;
    values.Resize(count * width);
    // A geometry without a point array skips the loop.
    for (int i = 0; points && i < count; ++i)
    {
        const OzmVector4 moved = pivot.MultT(points[i]);
        for (int k = 0; k < 3; ++k) values.SetAt(width * i + k, moved[k]);
        // The weight comes from the original point, since the pivot is meant to move positions
        // only.
        if (withWeight) values.SetAt(width * i + 3, points[i][3]);
    }
    io.BeginFieldWrite("Points");
    // The count is in points, not numbers: 12 points with weights are 12 tuples of width 4, so 48
    // values.
    OzmWriteFieldArray(io, count, values.GetArray(), width);
    io.EndFieldWrite();
}

// The field is written even when there is no data, so it then stands empty in the record.
template <class T>
void WriteArray(OzmIO& io, const char* field, const T* values, int count)
{
    io.BeginFieldWrite(field);
    if (values && count > 0) OzmWriteFieldArray(io, count, values);
    io.EndFieldWrite();
}

// One more, empty layer; layer 0's material and diffuse texture elements
// become one for the whole surface.
void ResetSurfaceLayers(OzmGeometry& geometry)
{
    geometry.CreateLayer();
    // Fetched after CreateLayer, so a geometry that had no layer finds the new one here.
    OzmLayer* layer = geometry.GetLayer(0);
    if (!layer) return;
    // Either element may be missing; the loop skips nulls.
    OzmLayerElement* elements[2] = {layer->GetMaterials(), layer->GetTextures(OzmLayerElement::eTextureDiffuse)};
    for (OzmLayerElement* element : elements)
        if (element)
        {
            element->SetMappingMode(OzmLayerElement::eAllSame);
            element->SetReferenceMode(OzmLayerElement::eDirect);
        }
}
}  // namespace

// ---- Writing ----------------------------------------------------------------------

void OzmVersion5Records::WriteNurbs(OzmRecordWriter& writer, OzmNurbs& source, OzmNode& node)
{
    // The flip is done on a copy so that writing leaves the scene's surface as it was. From here
    // on nurbs is whichever of the two gets written.
    OzmIO& io = writer.GetIO();
    // A surface that asks for flipping is written through a flipped copy.
    OzmNurbs* flipped = nullptr;
    if (source.GetApplyFlip())
    {
        OzmGeometryConverter converter(source.GetManager());
        flipped = converter.FlipNurbs(&source, source.GetApplyFlipUV(), source.GetApplyFlipLinks());
    }
    OzmNurbs& nurbs = flipped ? *flipped : source;
    // A surface without points writes no field at all, not even its type, but a flipped copy still
    // has to be destroyed below.
    if (nurbs.GetControlPointsCount() > 0)
    {
        io.WriteFieldString("Type", "Nurb");
        // The node is passed along because a flipped copy has none of its own to ask.
        WriteGeometryObjects(writer, nurbs, &node);
        // 101 tells readers that "Closed" means closed; older files said
        // "Closed" for periodic surfaces.
        io.WriteFieldInt("NurbVersion", 101);
        io.BeginFieldWrite("SurfaceDisplay");
        io.WriteValueInt(int(nurbs.GetSurfaceMode()));
        io.WriteValueInt(nurbs.GetUStep());
        io.WriteValueInt(nurbs.GetVStep());
        io.EndFieldWrite();
        WriteTwo(io, "NurbOrder", nurbs.GetUOrder(), nurbs.GetVOrder());
        WriteTwo(io, "Dimensions", nurbs.GetUCount(), nurbs.GetVCount());
        WriteTwo(io, "Step", nurbs.GetUStep(), nurbs.GetVStep());
        io.BeginFieldWrite("Form");
        // A type that is neither periodic nor closed is written as "Open".
        for (int form : {int(nurbs.GetNurbsUType()), int(nurbs.GetNurbsVType())})
            io.WriteValueString(form == OzmNurbs::ePeriodic ? kForms[0]
                                : form == OzmNurbs::eClosed ? kForms[1]
                                                            : kForms[2]);
        io.EndFieldWrite();
        WritePoints(io, nurbs, true);
        // There is one multiplicity for each row of control points in its direction, while the
        // knot vectors below have counts of their own. ReadNurbs demands exactly these counts.
        WriteArray(io, "MultiplicityU", nurbs.GetUMultiplicityVector(), nurbs.GetUCount());
        WriteArray(io, "MultiplicityV", nurbs.GetVMultiplicityVector(), nurbs.GetVCount());
        WriteArray(io, "KnotVectorU", nurbs.GetUKnotVector(), nurbs.GetUKnotCount());
        WriteArray(io, "KnotVectorV", nurbs.GetVKnotVector(), nurbs.GetVKnotCount());
        // The copy belongs to no node: the materials are the surface's node's.
        io.WriteFieldInt("Materials", node.GetMaterialCount());
    }
    // The copy is owned here, and nurbs may refer to it, so it goes only after the last field is
    // written.
    if (flipped) flipped->Destroy();
}

void OzmVersion5Records::WritePatch(OzmRecordWriter& writer, OzmPatch& patch)
{
    OzmIO& io = writer.GetIO();
    // As with NURBS, a patch without points leaves no trace in the record.
    if (patch.GetControlPointsCount() <= 0) return;
    io.WriteFieldString("Type", "Patch");
    // The first node that uses the patch stands for it, here and for the material count at the
    // end.
    WriteGeometryObjects(writer, patch, patch.GetNode(0));
    io.WriteFieldInt("PatchVersion", 100);
    io.BeginFieldWrite("SurfaceDisplay");
    io.WriteValueInt(int(patch.GetSurfaceMode()));
    io.WriteValueInt(patch.GetUStep());
    io.WriteValueInt(patch.GetVStep());
    io.EndFieldWrite();
    io.BeginFieldWrite("PatchType");
    for (int type : {int(patch.GetPatchUType()), int(patch.GetPatchVType())})
        if (type >= 0 && type < 5) io.WriteValueString(kPatchTypes[type]);
    io.EndFieldWrite();
    WriteTwo(io, "Dimensions", patch.GetUCount(), patch.GetVCount());
    WriteTwo(io, "Step", patch.GetUStep(), patch.GetVStep());
    // Flags are stored as the integers 0 and 1; ReadPatch takes any value but 0 as true.
    WriteTwo(io, "Closed", patch.GetUClosed() ? 1 : 0, patch.GetVClosed() ? 1 : 0);
    WriteTwo(io, "UCapped", patch.GetUCappedBottom() ? 1 : 0, patch.GetUCappedTop() ? 1 : 0);
    WriteTwo(io, "VCapped", patch.GetVCappedBottom() ? 1 : 0, patch.GetVCappedTop() ? 1 : 0);
    // Weights are left out, so each point has three numbers, and ReadPatch gives the points a
    // weight of 1.
    WritePoints(io, patch, false);
    io.WriteFieldInt("Materials", patch.GetNode(0) ? patch.GetNode(0)->GetMaterialCount() : 0);
}

// ---- Reading ----------------------------------------------------------------------

bool OzmVersion5Records::ReadNurbs(OzmRecordReader& reader, OzmNurbs& nurbs)
{
    // A failure is noted through fail and reading goes on, so opened fields are still closed and
    // the nested objects are still read. The result is false if anything failed, though the
    // surface may be partly filled.
    OzmIO& io = reader.GetIO();
    OzmStatus& status = reader.GetStatus();
    bool fits = true;
    auto fail = [&](OzmStatus::EStatusCode code, const char* text) {
        status.SetCode(code, "%s", text);
        fits = false;
    };
    // A record without the field gives 0 and is treated like the older files, whose "Closed" means
    // periodic.
    const int version = io.ReadFieldInt("NurbVersion", 0);
    int order[2] = {0, 0};
    if (ReadTwo(io, "NurbOrder", order)) nurbs.SetOrder(unsigned(order[0]), unsigned(order[1]));
    OzmNurbs::EType forms[2] = {OzmNurbs::ePeriodic, OzmNurbs::ePeriodic};
    if (io.BeginFieldRead("Form"))
    {
        for (OzmNurbs::EType& form : forms)
        {
            // A form that isn't given stays periodic, the preset for both directions.
            if (io.GetRemainingValueCount() <= 0) break;
            const char* text = io.ReadValueString();
            // Case is ignored here. "Closed" depends on the version: 100 reads as periodic, 101 as
            // closed.
            if (OzmPlatformCompareNoCase(text, "Periodic") == 0)
                form = OzmNurbs::ePeriodic;
            else if (OzmPlatformCompareNoCase(text, "Open") == 0)
                form = OzmNurbs::eOpen;
            else if (OzmPlatformCompareNoCase(text, "Closed") == 0)
                form = version > 100 ? OzmNurbs::eClosed : OzmNurbs::ePeriodic;
            else
                fail(OzmStatus::eInvalidParameter, "Type of nurb unknown");
        }
        io.EndFieldRead();
    }
    // The surface's current values are the presets, so a short field changes only what it holds.
    int display[3] = {int(nurbs.GetSurfaceMode()), nurbs.GetUStep(), nurbs.GetVStep()};
    if (ReadTwo(io, "SurfaceDisplay", display, 3))
    {
        nurbs.SetSurfaceMode(OzmGeometry::ESurfaceMode(display[0]));
        nurbs.SetStep(display[1], display[2]);
    }
    // "Step" is applied after "SurfaceDisplay", so it wins when the two disagree, and the
    // display's steps remain when it is missing.
    int step[2] = {nurbs.GetUStep(), nurbs.GetVStep()};
    if (ReadTwo(io, "Step", step)) nurbs.SetStep(step[0], step[1]);
    int dimensions[2] = {0, 0};
    if (ReadTwo(io, "Dimensions", dimensions))
    {
        // The points are allocated only once the grid is accepted. The forms are passed in with
        // the dimensions, which is why "Form" has to be read before this.
        if (!GridFits(io, dimensions))
            fail(OzmStatus::eFailure, "Control point definition error (wrong number of data)");
        else
            nurbs.InitControlPoints(dimensions[0], forms[0], dimensions[1], forms[1]);
    }
    // Asked after InitControlPoints, so it is the number of points the surface really has,
    // whatever the dimensions field said.
    const int count = nurbs.GetControlPointsCount();
    if (io.BeginFieldRead("Points"))
    {
        int n = 0;
        const double* values = OzmReadFieldArrayDouble(io, n);
        // The number must match exactly, four values a point: a grid of 3 by 4 has 12 points and
        // needs 48 values. Otherwise no point is set.
        if (!values || n != count * 4)
            fail(OzmStatus::eFailure, "Control point definition error (wrong number of data)");
        else
        {
            OzmVector4* points = nurbs.GetControlPoints();
            for (int i = 0; points && i < count; ++i)
            {
                // A point is stored before its weight is tested, so one with a bad weight stays in
                // the surface while the read as a whole reports failure.
                points[i] = OzmVector4(values[4 * i], values[4 * i + 1], values[4 * i + 2], values[4 * i + 3]);
                if (values[4 * i + 3] <= 0.00001)
                    fail(OzmStatus::eFailure, "Weight must be greater than 0 (invalid data)");
            }
        }
        io.EndFieldRead();
    }
    // One row for each array field; either ints or reals names the destination, and a null ints
    // marks the field as one of doubles.
    struct Vector
    {
        const char* field;
        int expected;
        int* ints;
        double* reals;
        const char* error;
    };
    // The counts and destination pointers are taken only now, after InitControlPoints, which sizes
    // the surface; taken earlier they could describe the surface before its grid was set.
    const Vector vectors[] = {
        {"MultiplicityU", nurbs.GetUCount(), nurbs.GetUMultiplicityVector(), nullptr,
         "Multiplicity U definition error (wrong number of data)"},
        {"MultiplicityV", nurbs.GetVCount(), nurbs.GetVMultiplicityVector(), nullptr,
         "Multiplicity V definition error (wrong number of data)"},
        {"KnotVectorU", nurbs.GetUKnotCount(), nullptr, nurbs.GetUKnotVector(),
         "U knot vector definition error (wrong number of data)"},
        {"KnotVectorV", nurbs.GetVKnotCount(), nullptr, nurbs.GetVKnotVector(),
         "V knot vector definition error (wrong number of data)"},
    };
    for (const Vector& vector : vectors)
    {
        // A missing field is no failure: the surface keeps the values it has.
        if (!io.BeginFieldRead(vector.field)) continue;
        int n = 0;
        if (vector.ints)
        {
            const int* values = OzmReadFieldArrayInt(io, n);
            // Only an exact count is copied, so the copy can't run past the surface's array.
            if (values && n == vector.expected)
                std::memcpy(vector.ints, values, sizeof(int) * size_t(n));
            else
                fail(OzmStatus::eFailure, vector.error);
        }
        else
        {
            // An empty field is accepted where no knots are expected. With any other mismatch,
            // such as 7 values for 8 knots, nothing is copied and the read fails.
            const double* values = OzmReadFieldArrayDouble(io, n);
            if (values && n == vector.expected && vector.reals)
                std::memcpy(vector.reals, values, sizeof(double) * size_t(n));
            else if (n != 0 || vector.expected != 0)
                fail(OzmStatus::eFailure, vector.error);
        }
        io.EndFieldRead();
    }
    // Kept in a variable of its own so that the nested objects are read even after a failure;
    // called behind fits && they would be skipped.
    const bool objects = ReadGeometryObjects(reader, nurbs);
    // Runs after the nested objects are read, so that the material and texture elements it adjusts
    // are in their final place.
    if (io.IsLegacyLayout()) ResetSurfaceLayers(nurbs);
    return fits && objects;
}

void OzmVersion5Records::ReadPatch(OzmRecordReader& reader, OzmPatch& patch)
{
    // Unlike ReadNurbs, this reports no failure: data that doesn't fit is ignored, and the patch
    // keeps what it had.
    OzmIO& io = reader.GetIO();
    io.ReadFieldInt("PatchVersion", 100);
    // A direction whose type isn't given counts as linear.
    OzmPatch::EType types[2] = {OzmPatch::eLinear, OzmPatch::eLinear};
    if (io.BeginFieldRead("PatchType"))
    {
        for (OzmPatch::EType& type : types)
            if (io.GetRemainingValueCount() > 0) type = OzmPatch::EType(OzmPatchTypeFromName(io.ReadValueString()));
        io.EndFieldRead();
    }
    int dimensions[2] = {0, 0};
    // The dimensions are preset to 0 and the grid is checked before anything is allocated; a
    // refused grid leaves the patch's points as they are.
    if (ReadTwo(io, "Dimensions", dimensions) && GridFits(io, dimensions))
        patch.InitControlPoints(dimensions[0], types[0], dimensions[1], types[1]);
    int display[3] = {int(patch.GetSurfaceMode()), patch.GetUStep(), patch.GetVStep()};
    if (ReadTwo(io, "SurfaceDisplay", display, 3))
    {
        patch.SetSurfaceMode(OzmGeometry::ESurfaceMode(display[0]));
        patch.SetStep(display[1], display[2]);
    }
    // Preset with the current steps, which may just have come from "SurfaceDisplay"; this field
    // overrides them.
    int pair[2] = {patch.GetUStep(), patch.GetVStep()};
    if (ReadTwo(io, "Step", pair)) patch.SetStep(pair[0], pair[1]);
    // The pair is cleared before each flag field, as a short one leaves the rest untouched. After
    // a step of 4 and 4, a "Closed" field with a single 1 would otherwise close V as well.
    pair[0] = pair[1] = 0;
    if (ReadTwo(io, "Closed", pair)) patch.SetClosed(pair[0] != 0, pair[1] != 0);
    pair[0] = pair[1] = 0;
    if (ReadTwo(io, "UCapped", pair)) patch.SetUCapped(pair[0] != 0, pair[1] != 0);
    pair[0] = pair[1] = 0;
    if (ReadTwo(io, "VCapped", pair)) patch.SetVCapped(pair[0] != 0, pair[1] != 0);
    if (io.BeginFieldRead("Points"))
    {
        int n = 0;
        const double* values = OzmReadFieldArrayDouble(io, n);
        // The loop takes whole triples only: with 10 values it sets points 0, 1 and 2, as point 3
        // would need index 11. Points beyond that keep what they had.
        OzmVector4* points = patch.GetControlPoints();
        // Only the points the patch has and the field holds; weights are 1.
        for (int i = 0; values && points && i < patch.GetControlPointsCount() && 3 * i + 2 < n; ++i)
            points[i] = OzmVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 1.0);
        io.EndFieldRead();
    }
    ReadGeometryObjects(reader, patch);
    // As for NURBS, this follows the nested objects, whose layer elements it changes.
    if (io.IsLegacyLayout()) ResetSurfaceLayers(patch);
}
