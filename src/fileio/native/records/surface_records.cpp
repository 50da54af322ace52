// NURBS curve and surface, patch, trimmed surface and boundary content.
#include "fileio/native/records/surface_records.h"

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
#include "fileio/native/records/record_fields.h"
#include "fileio/read/read_limits.h"
#include "geometry/boundary.h"
#include "geometry/converter.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_curve.h"
#include "geometry/nurbs_surface.h"
#include "geometry/patch.h"
#include "geometry/pod_buffer.h"
#include "geometry/trim_nurbs_surface.h"
#include "objects/criteria.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

// Writes and reads the content of NURBS curves, NURBS surfaces of both kinds, patches, trimmed
// surfaces and boundaries as named fields of the current block. A dialect table, carried by the
// reading or writing context, picks the field forms, defaults and messages that differ between the
// file versions. The surface readers check orders and counts against the file first, then size the
// object, and only then read knots, layers, links and shapes, because the expected knot counts
// come from the sized object. Problems go to the status while reading continues where it can, and
// the boolean result tells whether the content was good.
const OzmSurfaceDialect kOzmSurfaceDialect6 = {
    .mNurbUnknownV = "[Nurbs] Unknown V Type",
    .mNurbPoints = "[Nurbs] Unknown ControlPoints Type",
    .mNurbVKnot = "[Nurbs] Bad number of elements in array (V Knot)",
    .mNurbKnotsAtLeast = true,
    .mSurfaceDefaultForm = OzmNurbsGrid::kPeriodic,
    .mOlderNurbClosedIsPeriodic = false,
    .mBoolFlags = true,
    .mEmbeddedShapes = true,
    .mTextureElements = true,
};

// Compared with the table above, knot arrays of "Nurbs" must match exactly, a NURBS surface
// without a "Form" field is open instead of periodic, "Closed" in older "Nurbs" records means
// periodic, flags are written as integers, and no shapes are embedded after the layers.
const OzmSurfaceDialect kOzmSurfaceDialect7 = {
    .mNurbUnknownV = "[Nurb] Unknown V Type",
    .mNurbPoints = "[Nurbs] Bad number of elements in array (ControlPoints)",
    .mNurbVKnot = "[Nurbs] Bad number of elements in array (V Knots)",
    .mNurbKnotsAtLeast = false,
    .mSurfaceDefaultForm = OzmNurbsGrid::kOpen,
    .mOlderNurbClosedIsPeriodic = true,
    .mBoolFlags = false,
    .mEmbeddedShapes = false,
    .mTextureElements = false,
};

namespace {
using namespace OzmGeometryRecords;

// Weights at or below this are invalid.
constexpr double kMinWeight = 1e-5;

void Fail(OzmSurfaceReading& reading, const char* text)
{
    // The text goes through "%s" so that a percent sign in a message is never taken as a format
    // directive.
    reading.mStatus.SetCode(OzmStatus::eFailure, "%s", text);
}

bool Same(const char* text, const char* name)
{
    // Case is ignored, so "periodic" and "Periodic" name the same form; the form and patch type
    // names are all compared this way.
    return strcasecmp(text, name) == 0;
}

void ReadProperties(OzmSurfaceReading& reading, OzmObject& object)
{
    // The callback is optional; a host that sets none simply gets no properties read.
    if (reading.mReadProperties) reading.mReadProperties(reading.mHost, object);
}

// The bytes of the file being read: the most points or knots it can hold
// (no bound when the size is not known).
OzmUInt64 FileBytes(OzmIO& io)
{
    // The unknown size becomes the largest 64-bit value, so the count checks built on it need no
    // special case.
    const OzmInt64 size = io.GetFileSize();
    return size > 0 ? OzmUInt64(size) : UINT64_MAX;
}

// An order for which the file could hold the knots.
bool OrderFits(OzmIO& io, int order)
{
    // Zero and negative orders pass, since they ask for no storage that the file would have to
    // back. In a file of 1000 bytes an order of 5000 is refused before it can size a knot vector.
    return order <= 0 || OzmReadCountFits(OzmUInt64(order), 1, FileBytes(io));
}

void WriteInts(OzmIO& io, const char* field, std::initializer_list<int> values)
{
    io.BeginFieldWrite(field);
    for (int value : values) io.WriteValueInt(value);
    io.EndFieldWrite();
}

void WriteFlag(OzmSurfaceWriting& writing, const char* field, bool value)
{
    // The dialect decides the value type of the field, so a flag that should follow the version
    // has to go through here and not through WriteFieldInt directly.
    if (writing.mDialect.mBoolFlags)
        writing.mIO.WriteFieldBool(field, value);
    else
        writing.mIO.WriteFieldInt(field, value ? 1 : 0);
}

// The layer section, then (where the version embeds them) the targets.
void WriteTail(OzmSurfaceWriting& writing, const OzmGeometry& geometry, bool shapes = true)
{
    // Layers come first in both dialects. Callers pass shapes as false for geometry that must not
    // embed targets, as the trimmed surface does, and geometry without control points embeds none
    // either.
    WriteLayerSection(writing.mIO, geometry, writing.mExportVersion);
    if (shapes && writing.mDialect.mEmbeddedShapes && geometry.GetControlPointsCount() > 0)
        WriteEmbeddedShapes(writing.mIO, geometry, &writing.mStatus);
}

// count knots from storage (which may hold fewer: those missing are 0).
void WriteKnots(OzmIO& io, const char* field, int count, const double* storage, int held)
{
    if (count <= 0) return;
    io.BeginFieldWrite(field);
    // The stored vector is written directly when it is long enough. Otherwise a padded copy is
    // built, because the array writer is given count values to read: with count 8 and held 5, the
    // last three written are 0.
    if (held >= count)
        OzmWriteFieldArray(io, count, storage);
    else
    {
        OzmPodBuffer<double> values;
        values.Resize(count);
        for (int i = 0; i < count; ++i) values.SetAt(i, i < held ? storage[i] : 0.0);
        OzmWriteFieldArray(io, count, values.GetArray());
    }
    io.EndFieldWrite();
}

void WritePoints(OzmIO& io, const OzmGeometry& geometry, bool withWeight)
{
    // The pivot travels with the points to WriteControlPoints. The NURBS writers ask for the
    // weight, giving the four values per point their readers expect; patches leave it out and are
    // read back with three.
    OzmAMatrix pivot;
    geometry.GetPivot(pivot);
    WriteControlPoints(io, "Points", geometry.GetControlPointsCount(), geometry.GetControlPoints(), pivot, withWeight);
}

// Points of 4 values with their weights; false (reported) for a weight at
// or below kMinWeight, every point copied all the same.
bool CopyWeightedPoints(OzmSurfaceReading& reading, OzmGeometryBase& geometry, const double* values, int count,
                        const char* weightMessage)
{
    OzmVector4* points = geometry.GetControlPoints();
    bool good = true;
    for (int i = 0; points && i < count; ++i)
    {
        points[i] = OzmVector4(values[4 * i], values[4 * i + 1], values[4 * i + 2], values[4 * i + 3]);
        // The comparison is negated so that a weight that is not a number fails as well; a plain
        // "at or below" test would let it through.
        if (!(values[4 * i + 3] > kMinWeight))
        {
            // Only the first bad weight is reported, which keeps a damaged array from setting the
            // status once per point.
            if (good) Fail(reading, weightMessage);
            good = false;
        }
    }
    return good;
}

// Reads a knot field into storage of count values; false when the file's
// count differs (or, with atLeast, falls short: the rest is ignored). An
// absent field leaves the knots as they are.
bool ReadKnots(OzmIO& io, const char* field, double* storage, int count, bool atLeast = false)
{
    if (!io.BeginFieldRead(field)) return true;
    int n = 0;
    const double* values = OzmReadFieldArrayDouble(io, n);
    // An array that could not be read counts as empty, so it fits only where no knots are
    // expected.
    if (!values) n = 0;
    // With 10 knots expected and 12 in the file, atLeast takes the first 10 while the exact test
    // refuses the field. With 9 in the file both refuse it, and storage stays untouched.
    const bool fits = atLeast ? n >= count : n == count;
    // The copy is made while the field is still open; values is not used after EndFieldRead.
    if (fits && storage && count > 0) std::memcpy(storage, values, size_t(count) * sizeof(double));
    io.EndFieldRead();
    return fits;
}

ReadState StateOf(OzmSurfaceReading& reading, OzmGeometryBase& geometry)
{
    // Gathers what the shared geometry readers need from a surface reading. The container and the
    // texture element choice are set afterwards, so a new caller should come through here to have
    // them follow the reading and its dialect.
    ReadState state{reading.mIO, reading.mStatus, reading.mOptions, &geometry};
    state.mContainer = reading.mContainer;
    state.mTextureElements = reading.mDialect.mTextureElements;
    return state;
}

void ReadLinksAndShapes(OzmSurfaceReading& reading, OzmGeometry& geometry)
{
    ReadState state = StateOf(reading, geometry);
    // Layer elements are read whatever the options say; link clusters and shapes only when the
    // import options ask for them. The object must already have its control points, which is why
    // the callers come here last.
    ReadLayerElements(state);
    if (state.mOptions.mLink) ReadLinkClusters(state, geometry);
    if (state.mOptions.mShape) ReadLegacyShapes(state, geometry);
}

// ---- NURBS surfaces of both kinds ----------------------------------------------

const char* FormName(int type)
{
    // Any value other than periodic or closed is written as "Open", so the "Form" field always
    // gets a name that FormFromName knows.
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

// The order field's name and the failure messages that differ between the two kinds of NURBS
// surface. With these passed in, ReadGrid and ReadGridKnots serve both kinds without knowing which
// one they read.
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

constexpr SurfaceNames kSurfaceNames = {"NurbsSurfaceOrder",
                                        "[NurbsSurface] Unknown U Type",
                                        "[NurbsSurface] Unknown V Type",
                                        "[NurbsSurface] Bad number of elements in array (ControlPoints)",
                                        "[NurbsSurface] Invalid ControlPoint Weight component value",
                                        "[NurbsSurface] Bad number of elements in array (U Knot)",
                                        "[NurbsSurface] Bad number of elements in array (V Knot)"};

// Part of the set depends on the dialect, so it is built for each read, unlike the constant set
// above.
SurfaceNames NurbNames(const OzmSurfaceDialect& dialect)
{
    return {"NurbOrder",
            "[Nurbs] Unknown U Type",
            dialect.mNurbUnknownV,
            dialect.mNurbPoints,
            "[Nurbs] Invalid ControlPoint Weight component value",
            "[Nurbs] Bad number of elements in array (U Knot)",
            dialect.mNurbVKnot};
}

// The form of a "Form" value; -1 for an unknown text. Older "Nurb"
// records called periodic forms closed.
int FormFromName(const char* text, bool closedIsPeriodic)
{
    // With closedIsPeriodic set, "Closed" and "Periodic" both give kPeriodic and kClosed is never
    // returned. The caller must test for -1 before using the result as a form.
    if (Same(text, "Periodic")) return OzmNurbsGrid::kPeriodic;
    if (Same(text, "Open")) return OzmNurbsGrid::kOpen;
    if (Same(text, "Closed")) return closedIsPeriodic ? OzmNurbsGrid::kPeriodic : OzmNurbsGrid::kClosed;
    return -1;
}

void WriteGrid(OzmIO& io, const OzmNurbsGrid& grid)
{
    // The steps are written here and again in "Step" by WriteGridShape. Both take them from the
    // same grid, so the two fields agree in files written by this code.
    WriteInts(io, "SurfaceDisplay", {int(grid.GetSurfaceMode()), grid.GetUStep(), grid.GetVStep()});
}

void WriteGridShape(OzmIO& io, const OzmNurbsGrid& grid)
{
    WriteInts(io, "Dimensions", {grid.GetUCount(), grid.GetVCount()});
    WriteInts(io, "Step", {grid.GetUStep(), grid.GetVStep()});
    io.BeginFieldWrite("Form");
    // Two values in one field, U then V; ReadGrid takes them in that order.
    io.WriteValueString(FormName(grid.GetUTypeValue()));
    io.WriteValueString(FormName(grid.GetVTypeValue()));
    io.EndFieldWrite();
    WritePoints(io, grid, true);
}

void WriteGridKnots(OzmIO& io, const OzmNurbsGrid& grid)
{
    // The count asked for and the size actually held are passed separately, which lets WriteKnots
    // fill up a vector that is shorter than the grid calls for.
    WriteKnots(io, "KnotVectorU", grid.GetUKnotCount(), grid.GetUKnotVector(), grid.GetUKnotVectorSize());
    WriteKnots(io, "KnotVectorV", grid.GetVKnotCount(), grid.GetVKnotVector(), grid.GetVKnotVectorSize());
}

// A surface whose directions are to be exchanged is written from a flipped
// copy made for the write and destroyed after it; body writes the content
// of whichever is written. A surface the flip refuses fails the write.
// "SurfaceDisplay" (mode and steps) then "Step", which has the last word.
template <class Surface>
void ReadDisplayAndStep(OzmIO& io, Surface& surface)
{
    if (io.BeginFieldRead("SurfaceDisplay"))
    {
        surface.SetSurfaceMode(OzmGeometry::ESurfaceMode(io.ReadValueInt()));
        const int u = io.ReadValueInt();
        const int v = io.ReadValueInt();
        surface.SetStep(u, v);
        io.EndFieldRead();
    }
    // If "SurfaceDisplay" gave steps 4 and 4 and "Step" holds 2 and 2, the surface ends with 2 and
    // 2. Without a "Step" field it keeps 4 and 4, and without either field its own steps stay.
    if (io.BeginFieldRead("Step"))
    {
        const int u = io.ReadValueInt();
        const int v = io.ReadValueInt();
        surface.SetStep(u, v);
        io.EndFieldRead();
    }
}

template <class Grid, class Flip, class Body>
void WriteFlippable(OzmSurfaceWriting& writing, const Grid& grid, const char* kind, Flip flip, Body body)
{
    // Without a flip the caller's grid goes to body as it is. In both cases body must write from
    // its parameter and not from the captured source, or a flipped surface would be written with
    // its directions unexchanged.
    if (!grid.GetApplyFlip())
    {
        body(grid);
        return;
    }
    OzmGeometryConverter converter(&writing.mManager);
    // The converter takes a non-const surface, hence the cast. The flip member decides which kind
    // of surface is copied, and kind only names it in the message.
    Grid* copy = (converter.*flip)(const_cast<Grid*>(&grid), grid.GetApplyFlipUV(), grid.GetApplyFlipLinks());
    if (!copy)
    {
        // A host that set mRefuse is told through it and the status is left alone here; otherwise
        // the failure goes into the status. Body is not run, so none of the surface's fields are
        // written.
        char text[160];
        std::snprintf(text, sizeof(text), "[%s] A surface to be flipped failed its data check", kind);
        if (writing.mRefuse)
            writing.mRefuse(writing.mHost, text);
        else
            writing.mStatus.SetCode(OzmStatus::eFailure, "%s", text);
        return;
    }
    body(*copy);
    copy->Destroy();
}

// What both surface readers share, up to and including the control points.
// init sizes the grid for counts and forms; sized tells whether it ran
// (false: counts or orders the file cannot hold, nothing sized).
template <class Grid, class Init>
bool ReadGrid(OzmSurfaceReading& reading, Grid& grid, const SurfaceNames& names, int defaultForm, bool closedIsPeriodic,
              Init init, bool& sized)
{
    // The caller must look at sized, not only at the result: false with sized true means a faulty
    // but sized grid whose remaining fields can still be read. The fields are asked for in another
    // order than the writers write them, so the reader counts on finding them by name.
    sized = false;
    OzmIO& io = reading.mIO;
    bool good = true;
    if (io.BeginFieldRead(names.mOrder))
    {
        const int u = io.ReadValueInt();
        const int v = io.ReadValueInt();
        io.EndFieldRead();
        // Orders are tested before SetOrder, so a huge value in a damaged file never reaches the
        // grid. The message names the direction at fault: V when U fits, otherwise U.
        if (!OrderFits(io, u) || !OrderFits(io, v))
        {
            Fail(reading, OrderFits(io, u) ? names.mVKnot : names.mUKnot);
            return false;
        }
        grid.SetOrder(unsigned(u), unsigned(v));
    }
    int forms[2] = {defaultForm, defaultForm};
    if (io.BeginFieldRead("Form"))
    {
        for (int d = 0; d < 2; ++d)
        {
            // The value is read for each direction even after an unknown one, which keeps the
            // second text paired with V. An unknown form leaves the default in place and spoils
            // only the result, so the points are still read.
            const int form = FormFromName(io.ReadValueString(), closedIsPeriodic);
            if (form < 0)
            {
                Fail(reading, d == 0 ? names.mUnknownU : names.mUnknownV);
                good = false;
            }
            else
                forms[d] = form;
        }
        io.EndFieldRead();
    }
    ReadDisplayAndStep(io, grid);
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
    // When "Points" is absent n stays 0, and only a grid of zero points passes the test below.
    int n = 0;
    const double* values = nullptr;
    const bool hasPoints = io.BeginFieldRead("Points");
    if (hasPoints) values = OzmReadFieldArrayDouble(io, n);
    if (!values) n = 0;
    // Each point takes four values, so dimensions 4 by 3 need exactly 48. The product is formed in
    // 64 bits because a large point count times four, such as 600000000 * 4, would overflow an
    // int. A negative count is refused first.
    if (points < 0 || (long long)points * 4 != n)
    {
        if (hasPoints) io.EndFieldRead();
        Fail(reading, names.mPoints);
        return false;
    }
    // The "Points" field stays open across the sizing because values is still to be copied into
    // the points this call creates.
    init(counts[0], forms[0], counts[1], forms[1]);
    sized = true;
    if (!CopyWeightedPoints(reading, grid, values, points, names.mWeight)) good = false;
    if (hasPoints) io.EndFieldRead();
    return good;
}

bool ReadGridKnots(OzmSurfaceReading& reading, OzmNurbsGrid& grid, const SurfaceNames& names, bool atLeast)
{
    OzmIO& io = reading.mIO;
    bool good = true;
    // The expected counts are asked of the grid itself, so this must run after ReadGrid has sized
    // it. A failure in U does not stop V from being read, and each direction reports its own
    // message.
    if (!ReadKnots(io, "KnotVectorU", grid.GetUKnotVector(), grid.GetUKnotVectorSize(), atLeast))
    {
        Fail(reading, names.mUKnot);
        good = false;
    }
    if (!ReadKnots(io, "KnotVectorV", grid.GetVKnotVector(), grid.GetVKnotVectorSize(), atLeast))
    {
        Fail(reading, names.mVKnot);
        good = false;
    }
    return good;
}

bool ReadMultiplicity(OzmSurfaceReading& reading, const char* field, int* storage, int count, const char* message)
{
    OzmIO& io = reading.mIO;
    if (!io.BeginFieldRead(field)) return true;
    int n = 0;
    const int* values = OzmReadFieldArrayInt(io, n);
    if (!values) n = 0;
    // The count must match exactly in both dialects; the looser rule of some knot vectors does not
    // apply to multiplicities. On a mismatch nothing is copied, and the field is closed before the
    // failure is reported.
    const bool fits = n == count;
    if (fits && storage) std::memcpy(storage, values, size_t(n) * sizeof(int));
    io.EndFieldRead();
    if (!fits) Fail(reading, message);
    return fits;
}

// The reader's own checks come first; a strict read then wants the object
// checks of the scene validator on the new object.
bool StrictVerdict(OzmSurfaceReading& reading, OzmObject& object, bool result)
{
    // An object that already failed is not validated again, and without the strict option the
    // reader's own result stands. The validator reports into the same status as the reader.
    if (!result || !reading.mOptions.mStrict) return result;
    OzmSceneValidator validator(nullptr, &reading.mStatus, nullptr);
    return validator.ValidateObjectArrays(&object, 0xF0000);
}

// ---- Patches -----------------------------------------------------------------

const char* PatchTypeName(int type)
{
    // A type outside the five gives null, which WritePatch uses to skip the value.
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
    // Walks the enumeration from eBezier to eLinear, so every value in that range needs a name in
    // PatchTypeName: a null name would reach strcasecmp. An unrecognized text gives eLinear
    // without an error.
    for (int type = OzmPatch::eBezier; type <= OzmPatch::eLinear; ++type)
        if (Same(text, PatchTypeName(type))) return OzmPatch::EType(type);
    return OzmPatch::eLinear;
}

void ReadBoolPair(OzmIO& io, const char* field, bool& a, bool& b)
{
    // An absent field leaves a and b untouched, so the caller sets the defaults beforehand.
    if (!io.BeginFieldRead(field)) return;
    a = io.ReadValueInt() != 0;
    b = io.ReadValueInt() != 0;
    io.EndFieldRead();
}
}  // namespace

namespace OzmSurfaceRecords {
// ---- NURBS curves ---------------------------------------------------------------

void WriteNurbsCurve(OzmSurfaceWriting& writing, const OzmNurbsCurve& curve)
{
    // A curve without control points writes nothing at all, not even its type. For the others the
    // layer section comes first here, whereas the surfaces write theirs after the knots.
    if (curve.GetControlPointsCount() <= 0) return;
    OzmIO& io = writing.mIO;
    WriteLayerSection(io, curve, writing.mExportVersion);
    io.WriteFieldString("Type", "NurbsCurve");
    io.WriteFieldInt("NurbsCurveVersion", 100);
    io.WriteFieldInt("Order", curve.GetOrder());
    io.WriteFieldInt("Dimension", int(curve.GetDimension()));
    const char* form = curve.GetType() == OzmNurbsCurve::ePeriodic ? "Periodic"
                       : curve.GetType() == OzmNurbsCurve::eClosed ? "Closed"
                                                                   : "Open";
    io.WriteFieldString("Form", form);
    WriteFlag(writing, "Rational", curve.IsRational());
    WritePoints(io, curve, true);
    WriteKnots(io, "KnotVector", curve.GetKnotCount(), curve.GetKnotVector(), curve.GetKnotVectorSize());
}

bool ReadNurbsCurve(OzmSurfaceReading& reading, OzmNurbsCurve& curve)
{
    OzmIO& io = reading.mIO;
    // The curve's current order is the default, so a file without the field keeps it. It is
    // checked like any other order, before it is set.
    const int order = io.ReadFieldInt("Order", curve.GetOrder());
    if (!OrderFits(io, order))
    {
        Fail(reading, "[NurbsCurve] Bad number of elements in array (KnotVector)");
        return false;
    }
    curve.SetOrder(order);
    curve.SetDimension(OzmNurbsCurve::EDimension(io.ReadFieldInt("Dimension", curve.GetDimension())));
    curve.SetStoredRational(io.ReadFieldInt("Rational", 1) != 0);
    OzmNurbsCurve::EType type = OzmNurbsCurve::eOpen;
    if (io.BeginFieldRead("Form"))
    {
        const char* text = io.ReadValueString();
        const bool known = Same(text, "Periodic") || Same(text, "Closed") || Same(text, "Open");
        type = Same(text, "Periodic") ? OzmNurbsCurve::ePeriodic
               : Same(text, "Closed") ? OzmNurbsCurve::eClosed
                                      : OzmNurbsCurve::eOpen;
        io.EndFieldRead();
        // An unknown form ends the read at once, with no points sized; the surface readers go on
        // with their default form instead.
        if (!known)
        {
            Fail(reading, "[NurbsCurve] Unknown Type");
            return false;
        }
    }
    bool good = true;
    if (io.BeginFieldRead("Points"))
    {
        int n = 0;
        const double* values = OzmReadFieldArrayDouble(io, n);
        if (!values) n = 0;
        // Unlike a surface, a curve has no separate count: 20 values give 5 points, while 22
        // cannot be split into points of four and are refused before anything is sized.
        if (n % 4 != 0)
        {
            io.EndFieldRead();
            Fail(reading, "[NurbsCurve] Bad number of elements in array (ControlPoints)");
            good = false;
        }
        else
        {
            curve.InitControlPoints(n / 4, type);
            good = CopyWeightedPoints(reading, curve, values, n / 4,
                                      "[NurbsCurve] Invalid ControlPoint Weight component value");
            io.EndFieldRead();
        }
    }
    else
        curve.InitControlPoints(0, type);
    // After bad points the knots are skipped, since the curve may not have been sized and would
    // give no meaningful count to compare with. The properties are still read.
    if (!good)
    {
        ReadProperties(reading, curve);
        return false;
    }
    // The expected size comes from the curve after InitControlPoints, so the order, the form and
    // the points must all be in place by now.
    if (!ReadKnots(io, "KnotVector", curve.GetKnotVector(), curve.GetKnotVectorSize()))
    {
        Fail(reading, "[NurbsCurve] Bad number of elements in array (KnotVector)");
        good = false;
    }
    ReadProperties(reading, curve);
    return StrictVerdict(reading, curve, good);
}

// ---- NURBS surfaces -------------------------------------------------------------

void WriteNurbsSurface(OzmSurfaceWriting& writing, const OzmNurbsSurface& source)
{
    if (source.GetControlPointsCount() <= 0) return;
    WriteFlippable(writing, source, "NurbsSurface", &OzmGeometryConverter::FlipNurbsSurface,
                   [&](const OzmNurbsSurface& surface) {
                       OzmIO& io = writing.mIO;
                       io.WriteFieldString("Type", "NurbsSurface");
                       io.WriteFieldInt("NurbsSurfaceVersion", 100);
                       WriteGrid(io, surface);
                       WriteInts(io, "NurbsSurfaceOrder", {surface.GetUOrder(), surface.GetVOrder()});
                       WriteGridShape(io, surface);
                       WriteGridKnots(io, surface);
                       WriteTail(writing, surface);
                       // Written as an integer in both dialects, not through WriteFlag, and read
                       // back as an integer by ReadNurbsSurface.
                       io.WriteFieldInt("FlipNormals", surface.GetFlipNormals() ? 1 : 0);
                   });
}

bool ReadNurbsSurface(OzmSurfaceReading& reading, OzmNurbsSurface& surface)
{
    bool sized = false;
    // The lambda turns the plain form numbers into this class's own type enumeration, the one step
    // ReadGrid cannot do for both kinds. "Closed" keeps its meaning here in every version.
    bool good = ReadGrid(
        reading, surface, kSurfaceNames, reading.mDialect.mSurfaceDefaultForm, false,
        [&](int u, int ut, int v, int vt) {
            surface.InitControlPoints(u, OzmNurbsSurface::EType(ut), v, OzmNurbsSurface::EType(vt));
        },
        sized);
    // An unsized surface has no storage to compare the knots with, so nothing more is read. A
    // sized one with errors goes on and still returns false at the end.
    if (!sized) return false;
    if (!ReadGridKnots(reading, surface, kSurfaceNames, false)) good = false;
    surface.SetFlipNormals(reading.mIO.ReadFieldInt("FlipNormals", 0) != 0);
    ReadLinksAndShapes(reading, surface);
    ReadProperties(reading, surface);
    return StrictVerdict(reading, surface, good);
}

void WriteNurbs(OzmSurfaceWriting& writing, const OzmNurbs& source)
{
    if (source.GetControlPointsCount() <= 0) return;
    WriteFlippable(writing, source, "Nurbs", &OzmGeometryConverter::FlipNurbs, [&](const OzmNurbs& nurbs) {
        OzmIO& io = writing.mIO;
        io.WriteFieldInt("NurbVersion", 200);
        WriteGrid(io, nurbs);
        WriteInts(io, "NurbOrder", {nurbs.GetUOrder(), nurbs.GetVOrder()});
        WriteGridShape(io, nurbs);
        // U then V. A direction without multiplicities writes no field, and ReadMultiplicity
        // accepts an absent field.
        for (int d = 0; d < 2; ++d)
        {
            const int count = d == 0 ? nurbs.GetUMultiplicityCount() : nurbs.GetVMultiplicityCount();
            if (count <= 0) continue;
            io.BeginFieldWrite(d == 0 ? "MultiplicityU" : "MultiplicityV");
            OzmWriteFieldArray(io, count, d == 0 ? nurbs.GetUMultiplicityVector() : nurbs.GetVMultiplicityVector());
            io.EndFieldWrite();
        }
        WriteGridKnots(io, nurbs);
        WriteTail(writing, nurbs);
    });
}

bool ReadNurbs(OzmSurfaceReading& reading, OzmNurbs& nurbs)
{
    OzmIO& io = reading.mIO;
    const int version = io.ReadFieldInt("NurbVersion", 0);
    const SurfaceNames names = NurbNames(reading.mDialect);
    bool sized = false;
    // The older meaning of "Closed" needs both the dialect's consent and a version up to 100. A
    // missing "NurbVersion" reads as 0 and counts as older, while records written by WriteNurbs
    // carry 200 and keep closed forms closed.
    bool good = ReadGrid(
        reading, nurbs, names, OzmNurbsGrid::kPeriodic, reading.mDialect.mOlderNurbClosedIsPeriodic && version <= 100,
        [&](int u, int ut, int v, int vt) { nurbs.InitControlPoints(u, OzmNurbs::EType(ut), v, OzmNurbs::EType(vt)); },
        sized);
    if (!sized) return false;
    // Like the knots, the multiplicities are checked against counts the sized object gives, so
    // they have to follow ReadGrid.
    if (!ReadMultiplicity(reading, "MultiplicityU", nurbs.GetUMultiplicityVector(), nurbs.GetUMultiplicityCount(),
                          "[Nurbs] Bad number of elements in array (Multiplicity U)"))
        good = false;
    if (!ReadMultiplicity(reading, "MultiplicityV", nurbs.GetVMultiplicityVector(), nurbs.GetVMultiplicityCount(),
                          "[Nurbs] Bad number of elements in array (Multiplicity V)"))
        good = false;
    if (!ReadGridKnots(reading, nurbs, names, reading.mDialect.mNurbKnotsAtLeast)) good = false;
    ReadLinksAndShapes(reading, nurbs);
    return StrictVerdict(reading, nurbs, good);
}

// ---- Patches --------------------------------------------------------------------

void WritePatch(OzmSurfaceWriting& writing, const OzmPatch& patch)
{
    if (patch.GetControlPointsCount() <= 0) return;
    OzmIO& io = writing.mIO;
    io.WriteFieldInt("PatchVersion", 100);
    WriteInts(io, "SurfaceDisplay", {int(patch.GetSurfaceMode()), patch.GetUStep(), patch.GetVStep()});
    io.BeginFieldWrite("PatchType");
    for (int type : {int(patch.GetPatchUType()), int(patch.GetPatchVType())})
        if (const char* name = PatchTypeName(type)) io.WriteValueString(name);
    io.EndFieldWrite();
    WriteInts(io, "Dimensions", {patch.GetUCount(), patch.GetVCount()});
    WriteInts(io, "Step", {patch.GetUStep(), patch.GetVStep()});
    WriteInts(io, "Closed", {patch.GetUClosed() ? 1 : 0, patch.GetVClosed() ? 1 : 0});
    WriteInts(io, "UCapped", {patch.GetUCappedBottom() ? 1 : 0, patch.GetUCappedTop() ? 1 : 0});
    WriteInts(io, "VCapped", {patch.GetVCappedBottom() ? 1 : 0, patch.GetVCappedTop() ? 1 : 0});
    // Patch points are written without their weights; ReadPatch sets each weight to 1.
    WritePoints(io, patch, false);
    WriteTail(writing, patch);
}

bool ReadPatch(OzmSurfaceReading& reading, OzmPatch& patch)
{
    OzmIO& io = reading.mIO;
    OzmPatch::EType types[2] = {OzmPatch::eLinear, OzmPatch::eLinear};
    if (io.BeginFieldRead("PatchType"))
    {
        // The remaining count is checked because the field may hold fewer than two names; a
        // direction without one stays linear.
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
    if (points < 0 || !OzmReadCountFits(OzmUInt64(points), 1, FileBytes(io)))
    {
        Fail(reading, "[Patch] Bad number of elements in array (ControlPoints)");
        return false;
    }
    // Sizing comes before the point array is fetched below, and the types read above must already
    // be known.
    patch.InitControlPoints(counts[0], types[0], counts[1], types[1]);
    ReadDisplayAndStep(io, patch);
    bool a = false;
    bool b = false;
    ReadBoolPair(io, "Closed", a, b);
    patch.SetClosed(a, b);
    // The pair is cleared before each field, otherwise an absent "UCapped" would take over the
    // values of "Closed".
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
        const double* values = OzmReadFieldArrayDouble(io, n);
        // Only whole points that the grid has room for are taken. A 4 by 4 patch has 16 points: 30
        // values fill 10 and leave 6 to be padded, while 60 values would fill all 16 and the rest
        // is ignored.
        taken = values ? std::min(n / 3, points) : 0;
        for (int i = 0; i < taken; ++i) out[i] = OzmVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 1.0);
        io.EndFieldRead();
    }
    // The padding sits at the origin with weight 1, so no point is left unset when the file holds
    // too few.
    for (int i = taken; i < points; ++i) out[i] = OzmVector4(0.0, 0.0, 0.0, 1.0);
    ReadLinksAndShapes(reading, patch);
    // A short point array is not an error for patches, hence the fixed true; only a strict read
    // can still turn it down here.
    return StrictVerdict(reading, patch, true);
}

// ---- Trimmed surfaces and boundaries ---------------------------------------------

bool WriteTrimNurbsSurface(OzmSurfaceWriting& writing, const OzmTrimNurbsSurface& trimmed)
{
    // The first curve boundary of region 0 is looked up only when that region has one. Without a
    // surface, or without a curve in that boundary, nothing is written and the caller learns it
    // from the false result.
    const OzmBoundary* first = trimmed.GetBoundaryCount(0) > 0 ? trimmed.GetBoundary(0, 0) : nullptr;
    if (!trimmed.GetNurbsSurface() || !first || first->GetCurveCount() <= 0) return false;
    OzmIO& io = writing.mIO;
    io.WriteFieldInt("TrimmedNurbVersion", 100);
    io.WriteFieldString("Type", "TrimNurbsSurface");
    WriteFlag(writing, "FlipNormals", trimmed.GetFlipNormals());
    WriteTail(writing, trimmed, false);
    return true;
}

bool ReadTrimNurbsSurface(OzmSurfaceReading& reading, OzmTrimNurbsSurface& trimmed)
{
    OzmIO& io = reading.mIO;
    const bool present = io.BeginFieldRead("FlipNormals");
    if (present)
    {
        trimmed.SetFlipNormals(io.ReadValueInt() != 0);
        io.EndFieldRead();
    }
    ReadState state = StateOf(reading, trimmed);
    ReadLayerElements(state);
    // The result tells only whether "FlipNormals" was there. The layer elements are read either
    // way, and the surface and boundaries themselves are not read here.
    return present;
}

bool WriteBoundary(OzmSurfaceWriting& writing, const OzmBoundary& boundary)
{
    // Tested before the first field, so a boundary without curves leaves the block untouched and
    // returns false.
    if (boundary.GetCurveCount() <= 0) return false;
    OzmIO& io = writing.mIO;
    WriteLayerSection(io, boundary, writing.mExportVersion);
    io.WriteFieldString("Type", "Boundary");
    io.WriteFieldInt("BoundaryVersion", 100);
    // The host's callback writes the properties last and is optional, as on the reading side.
    if (writing.mWriteProperties) writing.mWriteProperties(writing.mHost, boundary);
    return true;
}
}  // namespace OzmSurfaceRecords

void OzmRebuildTrimRegions(OzmScene* scene)
{
    if (!scene) return;
    const OzmCriteria trimmed = OzmCriteria::ObjectType(OzmTrimNurbsSurface::ClassId);
    // The count is taken once, so rebuilding must not add or remove trimmed surfaces in the scene.
    // The cast relies on the criteria, which selects by the class id of OzmTrimNurbsSurface.
    for (int i = 0, count = scene->GetSrcObjectCount(trimmed); i < count; ++i)
        static_cast<OzmTrimNurbsSurface*>(scene->GetSrcObject(trimmed, i))->RebuildTrimRegions();
}
