// NURBS curve and surface, patch, trimmed surface, boundary, line and
// weighted-map records.
#include "fileio/native/v7/surface_records.h"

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
#include "fileio/native/geometry_records_impl.h"
#include "fileio/native/ozm_io.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/record_families.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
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
using Reader = OzmReaderOzm7Impl;
using Writer = OzmWriterOzm7Impl;

// Weights at or below this are invalid.
constexpr double kMinWeight = 1e-5;

// The text goes in as an argument to "%s" rather than as the format itself, so a percent sign in a
// message can't be taken for a conversion.
void Fail(Reader& reader, const char* text)
{
    reader.GetStatus().SetCode(OzmStatus::eFailure, "%s", text);
}

// Case is ignored, so "PERIODIC" in a file matches "Periodic". Neither argument may be null, since
// strcasecmp reads both.
bool Same(const char* text, const char* name)
{
    return strcasecmp(text, name) == 0;
}

// The bytes of the file being read: the most points or knots it can hold
// (no bound when the size is not known).
OzmUInt64 FileBytes(OzmIO& io)
{
    // A size of zero or less counts as unknown and gives the largest 64-bit value, so the count
    // checks built on it then refuse nothing that fits in 64 bits.
    const OzmInt64 size = io.GetFileSize();
    return size > 0 ? OzmUInt64(size) : UINT64_MAX;
}

// An order for which the file could hold the knots.
bool OrderFits(OzmIO& io, int order)
{
    // Orders of zero or less pass, because this only guards against sizing storage from a huge
    // number. What such an order means is left to SetOrder.
    return order <= 0 || OzmReadCountFits(OzmUInt64(order), 1, FileBytes(io));
}

// Writes one field holding the values in list order. The readers take them back by position with
// ReadValueInt, so changing the order in a caller changes the file format.
void WriteInts(OzmIO& io, const char* field, std::initializer_list<int> values)
{
    io.BeginFieldWrite(field);
    for (int value : values) io.WriteValueInt(value);
    io.EndFieldWrite();
}

// count knots from storage (which may hold fewer: those missing are 0).
void WriteKnots(OzmIO& io, const char* field, int count, const double* storage, int held)
{
    // With nothing to write the field is left out altogether, not written empty. ReadKnots accepts
    // an absent field and keeps the knots the object already has.
    if (count <= 0) return;
    io.BeginFieldWrite(field);
    // storage is passed on directly only when it holds at least count values, so the write can't
    // run past its end.
    if (held >= count)
        io.WriteArrayDouble(count, storage);
    else
    {
        // A short vector is written from a padded copy. With count 8 and held 6, values 0 to 5
        // come from storage and values 6 and 7 are 0.0, so the field still has the full 8.
        OzmPodBuffer<double> values;
        values.Resize(count);
        for (int i = 0; i < count; ++i) values.SetAt(i, i < held ? storage[i] : 0.0);
        io.WriteArrayDouble(count, values.GetArray());
    }
    io.EndFieldWrite();
}

// withWeight has to agree with the reader of the same record: curves and NURBS surfaces pass true
// and are read back four values to a point, patches and lines pass false and are read back three
// to a point.
void WritePoints(OzmIO& io, const OzmGeometry& geometry, bool withWeight)
{
    OzmAMatrix pivot;
    geometry.GetPivot(pivot);
    WriteControlPoints(io, "Points", geometry.GetControlPointsCount(), geometry.GetControlPoints(), pivot, withWeight);
}

// Points of 4 values with their weights; false (reported) for a weight at
// or below kMinWeight, every point copied all the same.
bool CopyWeightedPoints(Reader& reader, OzmGeometryBase& geometry, const double* values, int count,
                        const char* weightMessage)
{
    // A null point array skips the loop, and the result is then true. The caller must have sized
    // the geometry for count points and must supply 4 * count values.
    OzmVector4* points = geometry.GetControlPoints();
    bool good = true;
    for (int i = 0; points && i < count; ++i)
    {
        // Point i takes values 4i to 4i + 3, so point 2 is built from values 8 to 11, the last
        // being its weight.
        points[i] = OzmVector4(values[4 * i], values[4 * i + 1], values[4 * i + 2], values[4 * i + 3]);
        // The test is written as "not greater" so that a NaN weight is refused too; a plain "less
        // or equal" comparison is false for NaN and would let it through.
        if (!(values[4 * i + 3] > kMinWeight))
        {
            // Only the first bad weight is reported, so a file full of them sets the status once.
            if (good) Fail(reader, weightMessage);
            good = false;
        }
    }
    return good;
}

// Reads a knot field into storage of count values; false when the file's
// count differs. An absent field leaves the knots as they are.
bool ReadKnots(OzmIO& io, const char* field, double* storage, int count)
{
    if (!io.BeginFieldRead(field)) return true;
    int n = 0;
    const double* values = io.ReadArrayDouble(n);
    // An exact match is required, so a field with too few knots is refused just like one with too
    // many. With storage for 8, a field of 7 returns false and leaves the storage untouched. A
    // field without an array fits only where no knots are expected.
    const bool fits = values ? n == count : count == 0;
    if (fits && storage) std::memcpy(storage, values, size_t(n) * sizeof(double));
    // The field is closed on the refusing path as well, so the caller can go on to the next field.
    io.EndFieldRead();
    return fits;
}

// The layer elements are read in every case, links and shapes only when the read options ask for
// them. The callers run this after the control points are sized and after mContainer is set in the
// state.
void ReadLinksAndShapes(Reader& reader, ReadState& state, OzmGeometry& geometry)
{
    ReadLayerElements(state);
    if (state.mOptions.mLink) ReadLinkClusters(state, geometry);
    if (state.mOptions.mShape) ReadLegacyShapes(state, geometry);
    (void)reader;
}

// ---- NURBS surfaces of both kinds ----------------------------------------------

const char* FormName(int type)
{
    // Any value other than periodic or closed is written as "Open", so the field always gets a
    // name that FormFromName knows.
    switch (type)
    {
    case OzmNurbsGrid::kPeriodic:
        return "Periodic";
    case OzmNurbsGrid::kClosed:
        return "Closed";
    default:
        return "Open";
    }
}

// Holds what differs between the two surface records: the name of the order field and the error
// texts. ReadGrid and ReadGridKnots take it as a parameter and so serve both kinds with one body.
struct SurfaceNames
{
    const char* mOrder;
    const char* mUnknownU;
    const char* mUnknownV;
    const char* mPoints;
    const char* mWeight;
    const char* mUKnot;
    const char* mVKnot;
};

// The initializers are matched to the members by position, so a member added to or moved in
// SurfaceNames needs the same change in both tables.
constexpr SurfaceNames kSurfaceNames = {"NurbsSurfaceOrder",
                                        "[NurbsSurface] Unknown U Type",
                                        "[NurbsSurface] Unknown V Type",
                                        "[NurbsSurface] Bad number of elements in array (ControlPoints)",
                                        "[NurbsSurface] Invalid ControlPoint Weight component value",
                                        "[NurbsSurface] Bad number of elements in array (U Knot)",
                                        "[NurbsSurface] Bad number of elements in array (V Knot)"};
constexpr SurfaceNames kNurbNames = {"NurbOrder",
                                     "[Nurbs] Unknown U Type",
                                     "[Nurb] Unknown V Type",
                                     "[Nurbs] Bad number of elements in array (ControlPoints)",
                                     "[Nurbs] Invalid ControlPoint Weight component value",
                                     "[Nurbs] Bad number of elements in array (U Knot)",
                                     "[Nurbs] Bad number of elements in array (V Knots)"};

// The form of a "Form" value; -1 for an unknown text. Older "Nurb"
// records called periodic forms closed.
int FormFromName(const char* text, bool closedIsPeriodic)
{
    // With closedIsPeriodic set, "Closed" gives kPeriodic; without it, kClosed. OzmReadNurbContent
    // sets it for a NurbVersion of 100 or less, so the same text reads differently in a version
    // 100 and a version 200 record.
    if (Same(text, "Periodic")) return OzmNurbsGrid::kPeriodic;
    if (Same(text, "Open")) return OzmNurbsGrid::kOpen;
    if (Same(text, "Closed")) return closedIsPeriodic ? OzmNurbsGrid::kPeriodic : OzmNurbsGrid::kClosed;
    // ReadGrid tests for a negative result to tell an unknown text from a form.
    return -1;
}

// The steps written here appear again in the "Step" field of WriteGridShape. ReadGrid applies
// "Step" second, so its values are the ones that last.
void WriteGrid(OzmIO& io, const OzmNurbsGrid& grid)
{
    WriteInts(io, "SurfaceDisplay", {int(grid.GetSurfaceMode()), grid.GetUStep(), grid.GetVStep()});
}

void WriteGridShape(OzmIO& io, const OzmNurbsGrid& grid)
{
    // ReadGrid refuses the record unless these two counts agree with the number of values in
    // "Points". A 4 by 5 grid needs 20 points, hence 80 values.
    WriteInts(io, "Dimensions", {grid.GetUCount(), grid.GetVCount()});
    WriteInts(io, "Step", {grid.GetUStep(), grid.GetVStep()});
    io.BeginFieldWrite("Form");
    io.WriteValueString(FormName(grid.GetUTypeValue()));
    io.WriteValueString(FormName(grid.GetVTypeValue()));
    io.EndFieldWrite();
    WritePoints(io, grid, true);
}

// The knot count and the size of the stored vector are passed separately, which lets WriteKnots
// pad a vector that is shorter than its count.
void WriteGridKnots(OzmIO& io, const OzmNurbsGrid& grid)
{
    WriteKnots(io, "KnotVectorU", grid.GetUKnotCount(), grid.GetUKnotVector(), grid.GetUKnotVectorSize());
    WriteKnots(io, "KnotVectorV", grid.GetVKnotCount(), grid.GetVKnotVector(), grid.GetVKnotVectorSize());
}

// A surface whose directions are to be exchanged is written from a flipped
// copy made for the write and destroyed after it; body writes the content
// of whichever is written. A surface the flip refuses fails the write.
template <class Grid, class Flip, class Body>
void WriteFlippable(Writer& writer, const Grid& grid, const char* kind, Flip flip, Body body)
{
    // Without a pending flip the grid itself is written and no copy is made.
    if (!grid.GetApplyFlip())
    {
        body(grid);
        return;
    }
    OzmGeometryConverter converter(&writer.GetManager());
    // The converter takes a non-const pointer, hence the cast. flip is a pointer to one of its
    // member functions, chosen by the caller to match Grid, and returns the copy to write or null.
    Grid* copy = (converter.*flip)(const_cast<Grid*>(&grid), grid.GetApplyFlipUV(), grid.GetApplyFlipLinks());
    if (!copy)
    {
        // snprintf cuts the message to the buffer, so a long kind can't overrun it.
        char text[160];
        std::snprintf(text, sizeof(text), "[%s] A surface to be flipped failed its data check", kind);
        // body has not run at this point, so none of the record's content has been written when it
        // is refused.
        writer.RefuseRecord(text);
        return;
    }
    // body receives the copy by reference and must be finished with it before Destroy.
    body(*copy);
    copy->Destroy();
}

// What both surface readers share, up to and including the control points.
// init sizes the grid for counts and forms; sized tells whether it ran
// (false: counts or orders the file cannot hold, nothing sized).
template <class Grid, class Init>
bool ReadGrid(Reader& reader, Grid& grid, const SurfaceNames& names, int defaultForm, bool closedIsPeriodic, Init init,
              bool& sized)
{
    // Cleared first so that each early return before init leaves it false. Both callers give up on
    // the record in that case, because the knot fields are checked against the grid's sizes.
    sized = false;
    OzmIO& io = reader.GetIO();
    bool good = true;
    if (io.BeginFieldRead(names.mOrder))
    {
        const int u = io.ReadValueInt();
        const int v = io.ReadValueInt();
        io.EndFieldRead();
        if (!OrderFits(io, u) || !OrderFits(io, v))
        {
            // Tells which direction is at fault: if the U order fits, it must be V that failed.
            // The knot message is used because the order is what the knots are sized by.
            Fail(reader, OrderFits(io, u) ? names.mVKnot : names.mUKnot);
            return false;
        }
        // The order is in place before init sizes the grid. A record without an order field keeps
        // the order the grid already has.
        grid.SetOrder(unsigned(u), unsigned(v));
    }
    // The default stands in for an absent field and also for a direction whose text is unknown:
    // open for a NurbsSurface record, periodic for a Nurb record.
    int forms[2] = {defaultForm, defaultForm};
    if (io.BeginFieldRead("Form"))
    {
        for (int d = 0; d < 2; ++d)
        {
            const int form = FormFromName(io.ReadValueString(), closedIsPeriodic);
            if (form < 0)
            {
                // An unknown form makes the result false but reading continues with the default,
                // so the object still gets its points and the second direction is still examined.
                Fail(reader, d == 0 ? names.mUnknownU : names.mUnknownV);
                good = false;
            }
            else
                forms[d] = form;
        }
        io.EndFieldRead();
    }
    if (io.BeginFieldRead("SurfaceDisplay"))
    {
        grid.SetSurfaceMode(OzmGeometry::ESurfaceMode(io.ReadValueInt()));
        const int u = io.ReadValueInt();
        const int v = io.ReadValueInt();
        grid.SetStep(u, v);
        io.EndFieldRead();
    }
    // Read after "SurfaceDisplay" on purpose: both set the steps, and where a record has both
    // fields this one decides.
    if (io.BeginFieldRead("Step"))
    {
        const int u = io.ReadValueInt();
        const int v = io.ReadValueInt();
        grid.SetStep(u, v);
        io.EndFieldRead();
    }
    int counts[2] = {0, 0};
    if (io.BeginFieldRead("Dimensions"))
    {
        counts[0] = io.ReadValueInt();
        counts[1] = io.ReadValueInt();
        io.EndFieldRead();
    }
    // The counts must name exactly the points the file holds, checked
    // before anything is sized from them.
    const int points = OzmGridPointCount(counts[0], counts[1]);
    // An absent "Points" field and one without an array both end up as n = 0, so a single
    // comparison below covers them.
    int n = 0;
    const double* values = nullptr;
    const bool hasPoints = io.BeginFieldRead("Points");
    if (hasPoints) values = io.ReadArrayDouble(n);
    if (!values) n = 0;
    // A negative point count means the dimensions were refused by OzmGridPointCount. The product
    // is taken in long long because it can exceed int: 600,000,000 points would need 2,400,000,000
    // values.
    if (points < 0 || (long long)points * 4 != n)
    {
        // The field has to be closed here too, since this return skips the close at the end.
        if (hasPoints) io.EndFieldRead();
        Fail(reader, names.mPoints);
        return false;
    }
    // The arguments alternate count and form, U before V. The callers' lambdas turn the plain ints
    // into the form type of their own class.
    init(counts[0], forms[0], counts[1], forms[1]);
    sized = true;
    // The copy happens while "Points" is still open, and points has already been matched to n, so
    // no read goes past the array. A bad weight only clears the result.
    if (!CopyWeightedPoints(reader, grid, values, points, names.mWeight)) good = false;
    if (hasPoints) io.EndFieldRead();
    return good;
}

// Needs a grid that init has already sized, since the vector sizes to compare with come from the
// grid. V is read even when U fails, so both directions are examined.
bool ReadGridKnots(Reader& reader, OzmNurbsGrid& grid, const SurfaceNames& names)
{
    OzmIO& io = reader.GetIO();
    bool good = true;
    if (!ReadKnots(io, "KnotVectorU", grid.GetUKnotVector(), grid.GetUKnotVectorSize()))
    {
        Fail(reader, names.mUKnot);
        good = false;
    }
    if (!ReadKnots(io, "KnotVectorV", grid.GetVKnotVector(), grid.GetVKnotVectorSize()))
    {
        Fail(reader, names.mVKnot);
        good = false;
    }
    return good;
}

// Works like ReadKnots, but reports a mismatch itself. An absent field is no error and leaves the
// stored multiplicities alone.
bool ReadMultiplicity(Reader& reader, const char* field, int* storage, int count, const char* message)
{
    OzmIO& io = reader.GetIO();
    if (!io.BeginFieldRead(field)) return true;
    int n = 0;
    const int* values = io.ReadArrayInt(n);
    if (!values) n = 0;
    // The count must match exactly before memcpy runs, so it can't write past storage; a missing
    // array counts as zero entries.
    const bool fits = n == count;
    if (fits && storage) std::memcpy(storage, values, size_t(n) * sizeof(int));
    io.EndFieldRead();
    if (!fits) Fail(reader, message);
    return fits;
}

// The reader's own checks come first; a strict read then wants the object
// checks of the scene validator on the new object.
bool StrictVerdict(Reader& reader, OzmObject& object, bool result)
{
    // A failed read is returned as it is, without running the validator, and a read that isn't
    // strict ends here as well.
    if (!result || !reader.GetGeometryOptions().mStrict) return result;
    // The validator is given the reader's own status object, so its findings and the reader's
    // messages share one place.
    OzmSceneValidator validator(nullptr, &reader.GetStatus(), nullptr);
    return validator.ValidateObjectArrays(&object, 0xF0000);
}

// ---- Patches -----------------------------------------------------------------

const char* PatchTypeName(int type)
{
    // Null marks a type without a name. OzmWritePatchContent tests for it and leaves the string
    // out.
    switch (type)
    {
    case OzmPatch::eBezier:
        return "Bezier";
    case OzmPatch::eBezierQuadric:
        return "BezierQuadric";
    case OzmPatch::eCardinal:
        return "Cardinal";
    case OzmPatch::eBSpline:
        return "BSpline";
    case OzmPatch::eLinear:
        return "Linear";
    default:
        return nullptr;
    }
}

OzmPatch::EType PatchTypeFromName(const char* text)
{
    // Relies on the enumerators from eBezier to eLinear being consecutive and each having a name
    // in PatchTypeName. A type added between them without a name would pass null to strcasecmp.
    for (int type = OzmPatch::eBezier; type <= OzmPatch::eLinear; ++type)
        if (Same(text, PatchTypeName(type))) return OzmPatch::EType(type);
    // An unknown text is not an error: the direction becomes linear and nothing is reported.
    return OzmPatch::eLinear;
}

// If the field is absent, a and b keep what the caller put in them, so the caller has to set the
// defaults before each call.
void ReadBoolPair(OzmIO& io, const char* field, bool& a, bool& b)
{
    if (!io.BeginFieldRead(field)) return;
    a = io.ReadValueInt() != 0;
    b = io.ReadValueInt() != 0;
    io.EndFieldRead();
}
}  // namespace

// ---- NURBS curves ---------------------------------------------------------------

void OzmWriteNurbsCurveContent(OzmRecordWriter& base, OzmObject& object)
{
    Writer& writer = static_cast<Writer&>(base);
    // The cast is unchecked, so whoever calls this must pass a curve. The same holds for the other
    // content functions and their classes.
    const auto& curve = static_cast<const OzmNurbsCurve&>(object);
    // A curve without points writes nothing at all, not even its type and version fields.
    if (curve.GetControlPointsCount() <= 0) return;
    OzmIO& io = writer.GetIO();
    WriteLayerSection(io, curve, writer.GetOptions().mExportVersion);
    io.WriteFieldString("Type", "NurbsCurve");
    io.WriteFieldInt("NurbsCurveVersion", 100);
    io.WriteFieldInt("Order", curve.GetOrder());
    io.WriteFieldInt("Dimension", int(curve.GetDimension()));
    const char* form = curve.GetType() == OzmNurbsCurve::ePeriodic ? "Periodic"
                       : curve.GetType() == OzmNurbsCurve::eClosed ? "Closed"
                                                                   : "Open";
    io.WriteFieldString("Form", form);
    io.WriteFieldInt("Rational", curve.IsRational() ? 1 : 0);
    WritePoints(io, curve, true);
    WriteKnots(io, "KnotVector", curve.GetKnotCount(), curve.GetKnotVector(), curve.GetKnotVectorSize());
}

bool OzmReadNurbsCurveContent(OzmRecordReader& base, OzmObject& object, const OzmRecordHead&)
{
    Reader& reader = static_cast<Reader&>(base);
    auto& curve = static_cast<OzmNurbsCurve&>(object);
    OzmIO& io = reader.GetIO();
    const int order = io.ReadFieldInt("Order", curve.GetOrder());
    // Checked before SetOrder, so an order larger than the file could support never reaches the
    // curve.
    if (!OrderFits(io, order))
    {
        Fail(reader, "[NurbsCurve] Bad number of elements in array (KnotVector)");
        return false;
    }
    curve.SetOrder(order);
    curve.SetDimension(OzmNurbsCurve::EDimension(io.ReadFieldInt("Dimension", curve.GetDimension())));
    // A record without "Rational" is taken as rational.
    curve.SetStoredRational(io.ReadFieldInt("Rational", 1) != 0);
    OzmNurbsCurve::EType type = OzmNurbsCurve::eOpen;
    if (io.BeginFieldRead("Form"))
    {
        const char* text = io.ReadValueString();
        // type falls back to open for an unknown text, so this separate flag is what tells a real
        // "Open" from a bad value. The failure is raised only after the field is closed.
        const bool known = Same(text, "Periodic") || Same(text, "Closed") || Same(text, "Open");
        type = Same(text, "Periodic") ? OzmNurbsCurve::ePeriodic
               : Same(text, "Closed") ? OzmNurbsCurve::eClosed
                                      : OzmNurbsCurve::eOpen;
        io.EndFieldRead();
        if (!known)
        {
            Fail(reader, "[NurbsCurve] Unknown Type");
            return false;
        }
    }
    bool good = true;
    if (io.BeginFieldRead("Points"))
    {
        int n = 0;
        const double* values = io.ReadArrayDouble(n);
        if (!values) n = 0;
        // Points come in groups of four, so 12 values give 3 points while 10 are refused before
        // the curve is sized.
        if (n % 4 != 0)
        {
            io.EndFieldRead();
            Fail(reader, "[NurbsCurve] Bad number of elements in array (ControlPoints)");
            good = false;
        }
        else
        {
            // Sizes the curve, which must come before the weighted copy and before the knots are
            // compared with GetKnotVectorSize.
            curve.InitControlPoints(n / 4, type);
            good = CopyWeightedPoints(reader, curve, values, n / 4,
                                      "[NurbsCurve] Invalid ControlPoint Weight component value");
            io.EndFieldRead();
        }
    }
    else
        curve.InitControlPoints(0, type);
    // After bad points the knots are skipped, but the object's properties are still read before
    // failure is returned.
    if (!good)
    {
        reader.ReadObjectProperties(&curve);
        return false;
    }
    if (!ReadKnots(io, "KnotVector", curve.GetKnotVector(), curve.GetKnotVectorSize()))
    {
        Fail(reader, "[NurbsCurve] Bad number of elements in array (KnotVector)");
        good = false;
    }
    // The properties are read even when the knots were refused, and before StrictVerdict, so the
    // validator sees the object with everything this function fills in.
    reader.ReadObjectProperties(&curve);
    return StrictVerdict(reader, object, good);
}

// ---- NURBS surfaces -------------------------------------------------------------

void OzmWriteNurbsSurfaceContent(OzmRecordWriter& base, OzmObject& object)
{
    Writer& writer = static_cast<Writer&>(base);
    const auto& source = static_cast<const OzmNurbsSurface&>(object);
    if (source.GetControlPointsCount() <= 0) return;
    // The lambda may be handed a flipped copy, so it must write from its own parameter and never
    // from source.
    WriteFlippable(writer, source, "NurbsSurface", &OzmGeometryConverter::FlipNurbsSurface,
                   [&](const OzmNurbsSurface& surface) {
                       OzmIO& io = writer.GetIO();
                       io.WriteFieldString("Type", "NurbsSurface");
                       io.WriteFieldInt("NurbsSurfaceVersion", 100);
                       WriteGrid(io, surface);
                       WriteInts(io, "NurbsSurfaceOrder", {surface.GetUOrder(), surface.GetVOrder()});
                       WriteGridShape(io, surface);
                       WriteGridKnots(io, surface);
                       WriteLayerSection(io, surface, writer.GetOptions().mExportVersion);
                       io.WriteFieldInt("FlipNormals", surface.GetFlipNormals() ? 1 : 0);
                   });
}

bool OzmReadNurbsSurfaceContent(OzmRecordReader& base, OzmObject& object, const OzmRecordHead& head)
{
    Reader& reader = static_cast<Reader&>(base);
    auto& surface = static_cast<OzmNurbsSurface&>(object);
    bool sized = false;
    // The default form is open here, and "Closed" keeps its own meaning whatever the version of
    // the record.
    bool good = ReadGrid(
        reader, surface, kSurfaceNames, OzmNurbsGrid::kOpen, false,
        [&](int u, int ut, int v, int vt) {
            surface.InitControlPoints(u, OzmNurbsSurface::EType(ut), v, OzmNurbsSurface::EType(vt));
        },
        sized);
    if (!sized) return false;
    // A knot mismatch clears the result but doesn't stop the read; the normals flag, layers,
    // links, shapes and properties still follow.
    if (!ReadGridKnots(reader, surface, kSurfaceNames)) good = false;
    OzmIO& io = reader.GetIO();
    // Without the field the flag is set to false, overriding what the surface had before.
    surface.SetFlipNormals(io.ReadFieldInt("FlipNormals", 0) != 0);
    ReadState state{io, reader.GetStatus(), reader.GetGeometryOptions(), &surface};
    state.mContainer = head.mContainer;
    ReadLinksAndShapes(reader, state, surface);
    reader.ReadObjectProperties(&surface);
    return StrictVerdict(reader, object, good);
}

void OzmWriteNurbContent(OzmRecordWriter& base, OzmObject& object)
{
    Writer& writer = static_cast<Writer&>(base);
    const auto& source = static_cast<const OzmNurbs&>(object);
    if (source.GetControlPointsCount() <= 0) return;
    WriteFlippable(writer, source, "Nurbs", &OzmGeometryConverter::FlipNurbs, [&](const OzmNurbs& nurbs) {
        OzmIO& io = writer.GetIO();
        // Must stay above 100: OzmReadNurbContent reads "Closed" as periodic up to that version,
        // so a lower number would change closed surfaces on the way back.
        io.WriteFieldInt("NurbVersion", 200);
        WriteGrid(io, nurbs);
        WriteInts(io, "NurbOrder", {nurbs.GetUOrder(), nurbs.GetVOrder()});
        WriteGridShape(io, nurbs);
        for (int d = 0; d < 2; ++d)
        {
            const int count = d == 0 ? nurbs.GetUMultiplicityCount() : nurbs.GetVMultiplicityCount();
            // A direction without multiplicities gets no field, which ReadMultiplicity accepts as
            // valid.
            if (count <= 0) continue;
            io.BeginFieldWrite(d == 0 ? "MultiplicityU" : "MultiplicityV");
            io.WriteArrayInt(count, d == 0 ? nurbs.GetUMultiplicityVector() : nurbs.GetVMultiplicityVector());
            io.EndFieldWrite();
        }
        WriteGridKnots(io, nurbs);
        WriteLayerSection(io, nurbs, writer.GetOptions().mExportVersion);
    });
}

bool OzmReadNurbContent(OzmRecordReader& base, OzmObject& object, const OzmRecordHead& head)
{
    Reader& reader = static_cast<Reader&>(base);
    auto& nurbs = static_cast<OzmNurbs&>(object);
    OzmIO& io = reader.GetIO();
    // Read before the grid because it decides what "Closed" means. A record without a version
    // gives 0 and is treated like the older ones.
    const int version = io.ReadFieldInt("NurbVersion", 0);
    bool sized = false;
    bool good = ReadGrid(
        reader, nurbs, kNurbNames, OzmNurbsGrid::kPeriodic, version <= 100,
        [&](int u, int ut, int v, int vt) { nurbs.InitControlPoints(u, OzmNurbs::EType(ut), v, OzmNurbs::EType(vt)); },
        sized);
    if (!sized) return false;
    // The multiplicity vectors are compared at the sizes the grid has after InitControlPoints, so
    // this can't move above ReadGrid. A mismatch makes the result false and reading goes on.
    if (!ReadMultiplicity(reader, "MultiplicityU", nurbs.GetUMultiplicityVector(), nurbs.GetUMultiplicityCount(),
                          "[Nurbs] Bad number of elements in array (Multiplicity U)"))
        good = false;
    if (!ReadMultiplicity(reader, "MultiplicityV", nurbs.GetVMultiplicityVector(), nurbs.GetVMultiplicityCount(),
                          "[Nurbs] Bad number of elements in array (Multiplicity V)"))
        good = false;
    if (!ReadGridKnots(reader, nurbs, kNurbNames)) good = false;
    ReadState state{io, reader.GetStatus(), reader.GetGeometryOptions(), &nurbs};
    state.mContainer = head.mContainer;
    ReadLinksAndShapes(reader, state, nurbs);
    return StrictVerdict(reader, object, good);
}

// ---- Patches --------------------------------------------------------------------

void OzmWritePatchContent(OzmRecordWriter& base, OzmObject& object)
{
    Writer& writer = static_cast<Writer&>(base);
    const auto& patch = static_cast<const OzmPatch&>(object);
    if (patch.GetControlPointsCount() <= 0) return;
    OzmIO& io = writer.GetIO();
    io.WriteFieldInt("PatchVersion", 100);
    WriteInts(io, "SurfaceDisplay", {int(patch.GetSurfaceMode()), patch.GetUStep(), patch.GetVStep()});
    io.BeginFieldWrite("PatchType");
    // A type without a name adds no string, so the field may hold fewer than two; the reader
    // checks the remaining values before taking each one.
    for (int type : {int(patch.GetPatchUType()), int(patch.GetPatchVType())})
        if (const char* name = PatchTypeName(type)) io.WriteValueString(name);
    io.EndFieldWrite();
    WriteInts(io, "Dimensions", {patch.GetUCount(), patch.GetVCount()});
    WriteInts(io, "Step", {patch.GetUStep(), patch.GetVStep()});
    WriteInts(io, "Closed", {patch.GetUClosed() ? 1 : 0, patch.GetVClosed() ? 1 : 0});
    WriteInts(io, "UCapped", {patch.GetUCappedBottom() ? 1 : 0, patch.GetUCappedTop() ? 1 : 0});
    WriteInts(io, "VCapped", {patch.GetVCappedBottom() ? 1 : 0, patch.GetVCappedTop() ? 1 : 0});
    WritePoints(io, patch, false);
    WriteLayerSection(io, patch, writer.GetOptions().mExportVersion);
}

bool OzmReadPatchContent(OzmRecordReader& base, OzmObject& object, const OzmRecordHead& head)
{
    Reader& reader = static_cast<Reader&>(base);
    auto& patch = static_cast<OzmPatch&>(object);
    OzmIO& io = reader.GetIO();
    // Linear applies to a direction the record doesn't name.
    OzmPatch::EType types[2] = {OzmPatch::eLinear, OzmPatch::eLinear};
    if (io.BeginFieldRead("PatchType"))
    {
        for (int d = 0; d < 2 && io.GetRemainingValueCount() > 0; ++d)
            types[d] = PatchTypeFromName(io.ReadValueString());
        io.EndFieldRead();
    }
    int counts[2] = {0, 0};
    if (io.BeginFieldRead("Dimensions"))
    {
        counts[0] = io.ReadValueInt();
        counts[1] = io.ReadValueInt();
        io.EndFieldRead();
    }
    // Missing points are padded, so the grid may not claim more points
    // than the file has bytes.
    const int points = OzmGridPointCount(counts[0], counts[1]);
    // A negative result stands for refused dimensions and must be caught before the cast to
    // unsigned. The check comes before InitControlPoints, so nothing is sized from a refused
    // count.
    if (points < 0 || !OzmReadCountFits(OzmUInt64(points), 1, FileBytes(io)))
    {
        Fail(reader, "[Patch] Bad number of elements in array (ControlPoints)");
        return false;
    }
    // The grid is sized before the remaining fields are applied to it, and out below points into
    // the array this call prepares.
    patch.InitControlPoints(counts[0], types[0], counts[1], types[1]);
    if (io.BeginFieldRead("SurfaceDisplay"))
    {
        patch.SetSurfaceMode(OzmGeometry::ESurfaceMode(io.ReadValueInt()));
        const int u = io.ReadValueInt();
        const int v = io.ReadValueInt();
        patch.SetStep(u, v);
        io.EndFieldRead();
    }
    if (io.BeginFieldRead("Step"))
    {
        const int u = io.ReadValueInt();
        const int v = io.ReadValueInt();
        patch.SetStep(u, v);
        io.EndFieldRead();
    }
    bool a = false;
    bool b = false;
    ReadBoolPair(io, "Closed", a, b);
    patch.SetClosed(a, b);
    // Reset because ReadBoolPair leaves the values alone when its field is absent. Otherwise a
    // patch closed in both directions and lacking "UCapped" would come out capped.
    a = b = false;
    ReadBoolPair(io, "UCapped", a, b);
    patch.SetUCapped(a, b);
    a = b = false;
    ReadBoolPair(io, "VCapped", a, b);
    patch.SetVCapped(a, b);
    OzmVector4* out = patch.GetControlPoints();
    int taken = 0;
    if (io.BeginFieldRead("Points"))
    {
        int n = 0;
        const double* values = io.ReadArrayDouble(n);
        // Takes as many whole points as both the file and the grid have. For 12 points and 30
        // values that is 10; any values beyond the grid's size are ignored.
        taken = values ? std::min(n / 3, points) : 0;
        for (int i = 0; i < taken; ++i) out[i] = OzmVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 1.0);
        io.EndFieldRead();
    }
    // The points the file didn't supply are placed at the origin with weight 1; in the case of 10
    // out of 12, these are points 10 and 11.
    for (int i = taken; i < points; ++i) out[i] = OzmVector4(0.0, 0.0, 0.0, 1.0);
    ReadState state{io, reader.GetStatus(), reader.GetGeometryOptions(), &patch};
    state.mContainer = head.mContainer;
    ReadLinksAndShapes(reader, state, patch);
    // Missing points don't count as failure, so past the dimension check only the strict
    // validation can make the result false.
    return StrictVerdict(reader, object, true);
}

// ---- Trimmed surfaces and boundaries ---------------------------------------------

void OzmWriteTrimNurbsSurfaceContent(OzmRecordWriter& base, OzmObject& object)
{
    Writer& writer = static_cast<Writer&>(base);
    const auto& trimmed = static_cast<const OzmTrimNurbsSurface&>(object);
    // The boundary count is tested first so that GetBoundary is asked for the first entry only
    // when there is one.
    const OzmBoundary* first = trimmed.GetBoundaryCount(0) > 0 ? trimmed.GetBoundary(0, 0) : nullptr;
    // Nothing is written without a surface and a first boundary that has curves, so a half-built
    // object leaves no content in the record.
    if (!trimmed.GetNurbsSurface() || !first || first->GetCurveCount() <= 0) return;
    OzmIO& io = writer.GetIO();
    io.WriteFieldInt("TrimmedNurbVersion", 100);
    io.WriteFieldString("Type", "TrimNurbsSurface");
    io.WriteFieldInt("FlipNormals", trimmed.GetFlipNormals() ? 1 : 0);
    WriteLayerSection(io, trimmed, writer.GetOptions().mExportVersion);
}

bool OzmReadTrimNurbsSurfaceContent(OzmRecordReader& base, OzmObject& object, const OzmRecordHead& head)
{
    Reader& reader = static_cast<Reader&>(base);
    auto& trimmed = static_cast<OzmTrimNurbsSurface&>(object);
    OzmIO& io = reader.GetIO();
    // This field is required: its absence makes the result false, though the layer elements are
    // read either way.
    const bool present = io.BeginFieldRead("FlipNormals");
    if (present)
    {
        trimmed.SetFlipNormals(io.ReadValueInt() != 0);
        io.EndFieldRead();
    }
    ReadState state{io, reader.GetStatus(), reader.GetGeometryOptions(), &trimmed};
    state.mContainer = head.mContainer;
    ReadLayerElements(state);
    return present;
}

void OzmWriteBoundaryContent(OzmRecordWriter& base, OzmObject& object)
{
    Writer& writer = static_cast<Writer&>(base);
    const auto& boundary = static_cast<const OzmBoundary&>(object);
    // A boundary without curves writes neither its fields nor its properties.
    if (boundary.GetCurveCount() <= 0) return;
    OzmIO& io = writer.GetIO();
    WriteLayerSection(io, boundary, writer.GetOptions().mExportVersion);
    io.WriteFieldString("Type", "Boundary");
    io.WriteFieldInt("BoundaryVersion", 100);
    writer.WriteObjectProperties(&boundary);
}

bool OzmReadBoundaryContent(OzmRecordReader&, OzmObject&, const OzmRecordHead&)
{
    // Succeeds for any boundary record without reading a field or changing the object.
    return true;
}

// ---- Lines ------------------------------------------------------------------------

void OzmWriteLineContent(OzmRecordWriter& base, OzmObject& object)
{
    Writer& writer = static_cast<Writer&>(base);
    auto& line = static_cast<OzmLine&>(object);
    if (line.GetControlPointsCount() <= 0) return;
    OzmIO& io = writer.GetIO();
    WriteLayerSection(io, line, writer.GetOptions().mExportVersion);
    io.WriteFieldString("Type", "Line");
    io.WriteFieldInt("LineVersion", 100);
    WritePoints(io, line, false);
    // A line without indices gets no "PointsIndex" field, and the reader then leaves its index
    // array alone.
    const int count = line.GetIndexArraySize();
    if (count > 0)
    {
        // End points ascend, so one walk pairs them with the positions.
        OzmPodBuffer<int> values;
        values.Resize(count);
        const OzmArray<int>& indices = line.GetIndexArray();
        const int ends = line.GetEndPointCount();
        int next = 0;
        // Both i and next only move forward, so the cost is the sum of the two lengths. With
        // indices 0 1 2 3 and end points at positions 1 and 3, the values written are 0 -2 2 -4.
        for (int i = 0; i < count; ++i)
        {
            int value = indices.GetAt(i);
            while (next < ends && line.GetEndPointAt(next) < i) ++next;
            // An end point is marked by the complement, since plain negation couldn't mark index
            // 0: ~0 is -1 and ~5 is -6. A value that is already negative is left alone, as
            // complementing it would remove the mark.
            if (next < ends && line.GetEndPointAt(next) == i && value >= 0) value = ~value;
            values.SetAt(i, value);
        }
        io.BeginFieldWrite("PointsIndex");
        io.WriteArrayInt(count, values.GetArray());
        io.EndFieldWrite();
    }
    writer.WriteObjectProperties(&line);
}

bool OzmReadLineContent(OzmRecordReader& base, OzmObject& object, const OzmRecordHead&)
{
    Reader& reader = static_cast<Reader&>(base);
    auto& line = static_cast<OzmLine&>(object);
    OzmIO& io = reader.GetIO();
    if (io.BeginFieldRead("Points"))
    {
        int n = 0;
        const double* values = io.ReadArrayDouble(n);
        if (!values) n = 0;
        // Three values make a point, so 9 values give 3 points and 10 are refused. The properties
        // are still read before the failure is returned.
        if (n % 3 != 0)
        {
            io.EndFieldRead();
            Fail(reader, "[Line] Bad number of elements in array (ControlPoints)");
            reader.ReadObjectProperties(&line);
            return false;
        }
        line.InitControlPoints(n / 3);
        // The fourth component is set to 0 for line points, whereas patch points get 1.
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
        // The old indices are dropped first, so an empty field leaves the line with no indices.
        line.GetIndexArray().Clear();
        if (n > 0) line.SetIndexArraySize(n);
        // Taken after "Points" has been read, since the strict check below measures the indices
        // against this count.
        const int points = line.GetControlPointsCount();
        const bool strict = reader.GetGeometryOptions().mStrict;
        for (int i = 0; i < n; ++i)
        {
            const int v = values[i];
            // Undoes the writer's mark: -6 becomes 5 and -1 becomes 0. The complement is defined
            // for each int, even the smallest, where negation would overflow.
            const int d = v >= 0 ? v : ~v;
            if (strict && (d < 0 || d >= points))
            {
                // Only the first bad index is reported. The loop goes on with the rest, and a
                // refused position gets neither an index nor an end point.
                if (good)
                    reader.GetStatus().SetCode(OzmStatus::eIndexOutOfRange, "%s",
                                               "[Line] Bad value in array (IndexArray) would cause an out of "
                                               "bounds access");
                good = false;
                continue;
            }
            // i rises through the loop, so end points are added in ascending order, which the
            // pairing walk in OzmWriteLineContent depends on.
            if (v < 0) line.AddEndPoint(i);
            line.SetPointIndexAt(d, i, false);
        }
        io.EndFieldRead();
    }
    reader.ReadObjectProperties(&line);
    return good;
}

// ---- Weighted maps ------------------------------------------------------------------

void OzmWriteWeightedMapRecord(OzmRecordWriter& base, OzmObject& object)
{
    Writer& writer = static_cast<Writer&>(base);
    const auto& map = static_cast<const OzmGeometryWeightedMap&>(object);
    OzmIO& io = writer.GetIO();
    // The header leaves a field open, which the EndFieldWrite at the end closes after the block.
    // The closing calls must stay in that order.
    writer.WriteObjectHeaderWithType(&map, "GeometryWeightedMap");
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", 100);
    OzmGeometryRecords::WriteWeightedMap(io, map);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

bool OzmReadWeightedMapContent(OzmRecordReader& base, OzmObject& object, const OzmRecordHead&)
{
    Reader& reader = static_cast<Reader&>(base);
    auto& map = static_cast<OzmGeometryWeightedMap&>(object);
    OzmIO& io = reader.GetIO();
    const int sources = io.ReadFieldInt("SourceCount", 0);
    const int destinations = io.ReadFieldInt("DestinationCount", 0);
    // Every element is a control point the file holds elsewhere.
    const OzmUInt64 bytes = FileBytes(io);
    // The signs are tested before the casts, because a negative int turned unsigned becomes a huge
    // count. Both totals are checked before the mapping is sized from them.
    if (sources < 0 || destinations < 0 || !OzmReadCountFits(OzmUInt64(sources), 1, bytes) ||
        !OzmReadCountFits(OzmUInt64(destinations), 1, bytes))
    {
        Fail(reader, "[GeometryWeightedMap] Bad number of elements (SourceCount, DestinationCount)");
        return false;
    }
    // An empty map is valid and returns without a call to SetValues.
    if (sources == 0 && destinations == 0) return true;
    OzmWeightedMapping mapping(sources, destinations);
    bool refused = false;
    // The record may hold many fields of this name; each pass takes the next one, and the loop
    // ends when none is left.
    while (io.BeginFieldRead("IndexMapping"))
    {
        const int values = io.GetValueCount();
        // An entry needs at least its source and its relation count. The -1 used for a shorter one
        // fails the range check below.
        const int source = values >= 2 ? io.ReadValueInt() : -1;
        const int relations = values >= 2 ? io.ReadValueInt() : -1;
        // After the first two values each relation takes two more, so an entry of 8 values has
        // room for 3. If it claims 4, the whole entry is dropped instead of reading past its end.
        if (source < 0 || source >= sources || relations < 0 || relations > (values - 2) / 2)
            refused = true;
        else
            for (int r = 0; r < relations; ++r)
            {
                // Destination and weight are both read before the range check, so a refused
                // relation still uses up its pair and the next one starts in the right place.
                const int destination = io.ReadValueInt();
                const double weight = io.ReadValueDouble();
                if (destination < 0 || destination >= destinations)
                    refused = true;
                else
                    mapping.Add(source, destination, weight);
            }
        io.EndFieldRead();
    }
    // Bad entries are reported once, after all fields are read. The relations that passed are kept
    // and the function still returns true, so a caller learns of the refusal from the status
    // alone.
    if (refused)
        reader.GetStatus().SetCode(OzmStatus::eIndexOutOfRange, "%s",
                                   "[GeometryWeightedMap] Bad value in array (IndexMapping) would cause an out of "
                                   "bounds access");
    map.SetValues(&mapping);
    return true;
}

void OzmRebuildTrimRegions(OzmScene* scene)
{
    // Without a scene there is nothing to rebuild.
    if (!scene) return;
    // The criteria admit objects by the class id of trimmed surfaces, which is what the
    // static_cast in the loop relies on.
    const OzmCriteria trimmed = OzmCriteria::ObjectType(OzmTrimNurbsSurface::ClassId);
    // The trimmed surface reader above doesn't build the regions itself; this separate pass does
    // it for each trimmed surface the scene holds. The count is taken once, before the first
    // rebuild.
    for (int i = 0, count = scene->GetSrcObjectCount(trimmed); i < count; ++i)
        static_cast<OzmTrimNurbsSurface*>(scene->GetSrcObject(trimmed, i))->RebuildTrimRegions();
}
