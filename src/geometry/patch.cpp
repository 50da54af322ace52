/*
 * Creates and copies a patch, and streams it as a fixed header followed by the geometry base's
 * content. WriteContentTo and ReadContentFrom must handle the same fields in the same order and
 * widths, since nothing in the header labels them. The small Put and Take helpers build integers
 * byte by byte, so the layout does not depend on the host's byte order, and report a short
 * transfer as false. After reading, the grid counts are checked against the number of points that
 * came in.
 */
#include "geometry/patch.h"

#include <cstdint>

#include "base/user_stream.h"
#include "geometry/nurbs_grid.h"
#include "objects/object_manager_link.h"

OzmClassId OzmPatch::ClassId;

namespace {
bool PutInt(OzmUserStream& stream, int value)
{
    unsigned char bytes[4];
    // The unsigned cast gives negative values a defined bit pattern to shift. 258 goes out as the
    // bytes 2, 1, 0, 0, and -1 as four bytes of 255.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(uint32_t(value) >> (8 * i));
    return stream.Write(bytes, 4) == 4;
}

bool PutFlag(OzmUserStream& stream, bool value)
{
    const unsigned char byte = value ? 1 : 0;
    return stream.Write(&byte, 1) == 1;
}

bool TakeInt(OzmUserStream& stream, int& value)
{
    unsigned char bytes[4];
    if (stream.Read(bytes, 4) != 4) return false;
    uint32_t v = 0;
    // Each byte is widened to uint32_t before the shift, because a byte of 128 or more moved up by
    // 24 would not fit a signed int. The bytes 2, 1, 0, 0 give 2 + 256 = 258. A short read returns
    // earlier and leaves value alone.
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[i]) << (8 * i);
    value = int(v);
    return true;
}

bool TakeFlag(OzmUserStream& stream, bool& value)
{
    unsigned char byte = 0;
    if (stream.Read(&byte, 1) != 1) return false;
    // Any byte other than 0 reads as true, though PutFlag only writes 0 or 1.
    value = byte != 0;
    return true;
}
}  // namespace

OzmPatch* OzmPatch::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmPatch*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmPatch* OzmPatch::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmPatch*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmPatch::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmPatch(manager, name), source);
}

void OzmPatch::InitializeFrom(const OzmObject* source)
{
    OzmGeometry::InitializeFrom(source);
    // Runs after the base so that the patch's own fields start from the defaults, whatever the
    // source holds.
    Reset();
}

void OzmPatch::TearDown(bool recursive)
{
    Reset();
    OzmGeometry::TearDown(recursive);
}

void OzmPatch::Reset()
{
    mUType = mVType = eLinear;
    mUCount = mVCount = 0;
    mUStep = mVStep = 0;
    mUClosed = mVClosed = false;
    mUCappedBottom = mUCappedTop = mVCappedBottom = mVCappedTop = false;
    mSurfaceMode = eHigh;
}

void OzmPatch::InitControlPoints(int uCount, EType uType, int vCount, EType vType)
{
    mUCount = uCount;
    mVCount = vCount;
    mUType = uType;
    mVType = vType;
    const int points = OzmGridPointCount(uCount, vCount);
    // A count of -1 from OzmGridPointCount becomes no points: 4 by 3 makes 12, while -1 by 3 makes
    // none and mUCount still stays -1.
    OzmGeometryBase::InitControlPoints(points > 0 ? points : 0);
}

OzmObject& OzmPatch::CopyFrom(const OzmObject& source)
{
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const auto& other = static_cast<const OzmPatch&>(source);
    Reset();
    mSurfaceMode = other.mSurfaceMode;
    mUStep = other.mUStep;
    mVStep = other.mVStep;
    mUClosed = other.mUClosed;
    mVClosed = other.mVClosed;
    mUCappedBottom = other.mUCappedBottom;
    mUCappedTop = other.mUCappedTop;
    mVCappedBottom = other.mVCappedBottom;
    mVCappedTop = other.mVCappedTop;
    // Stores the counts and types as well as sizing the points, and so goes before the base's
    // copy, which would otherwise have its points resized afterwards.
    InitControlPoints(other.mUCount, other.mUType, other.mVCount, other.mVType);
    OzmGeometry::CopyFrom(source);
    return *this;
}

bool OzmPatch::WriteContentTo(OzmUserStream& stream) const
{
    // Seven ints and six flags make 7 * 4 + 6 = 34 bytes, which kContentHeaderSize must match. The
    // chain stops at the first failed write, and the base's content is then not written.
    const bool header = PutInt(stream, mUType) && PutInt(stream, mVType) && PutInt(stream, mUCount) &&
                        PutInt(stream, mVCount) && PutInt(stream, mUStep) && PutInt(stream, mVStep) &&
                        PutFlag(stream, mUClosed) && PutFlag(stream, mVClosed) && PutFlag(stream, mUCappedBottom) &&
                        PutFlag(stream, mUCappedTop) && PutFlag(stream, mVCappedBottom) &&
                        PutFlag(stream, mVCappedTop) && PutInt(stream, mSurfaceMode);
    return header && OzmGeometry::WriteContentTo(stream);
}

bool OzmPatch::ReadContentFrom(OzmUserStream& stream)
{
    int value = 0;
    // The enum fields cannot bind to the int reference TakeInt needs, so the types and the mode
    // pass through value.
    if (!TakeInt(stream, value)) return false;
    mUType = EType(value);
    if (!TakeInt(stream, value)) return false;
    mVType = EType(value);
    if (!TakeInt(stream, mUCount) || !TakeInt(stream, mVCount) || !TakeInt(stream, mUStep) ||
        !TakeInt(stream, mVStep) || !TakeFlag(stream, mUClosed) || !TakeFlag(stream, mVClosed) ||
        !TakeFlag(stream, mUCappedBottom) || !TakeFlag(stream, mUCappedTop) || !TakeFlag(stream, mVCappedBottom) ||
        !TakeFlag(stream, mVCappedTop) || !TakeInt(stream, value))
        return false;
    mSurfaceMode = ESurfaceMode(value);
    // The points come with their own count, read in pieces against the
    // bytes there are; the grid must then name exactly that many.
    const int points = OzmGridPointCount(mUCount, mVCount);
    // Refuses impossible counts before any point is read.
    if (points < 0) return false;
    if (!OzmGeometry::ReadContentFrom(stream)) return false;
    // A header of 4 by 3 followed by 11 points fails here; 0 by 5 passes when no points follow.
    return GetControlPointsCount() == points;
}
