/*
 * Keeps the per-direction multiplicity vectors in step with the grid held by the base class.
 * Sizing, copying, resetting and exchanging each treat the grid and the vectors together, so a new
 * grid operation that changes a direction's count must update them too.
 */
#include "geometry/nurbs.h"

#include <utility>

#include "objects/object_manager_link.h"

OzmClassId OzmNurbs::ClassId;

namespace {
// A count of zero or less leaves the array empty.
void Ones(OzmArray<int>& values, int count)
{
    values.Clear();
    if (count <= 0) return;
    values.Resize(count);
    for (int i = 0; i < count; ++i) values.SetAt(i, 1);
}
}  // namespace

OzmNurbs* OzmNurbs::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmNurbs*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmNurbs* OzmNurbs::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmNurbs*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmNurbs::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmNurbs(manager, name), source);
}

void OzmNurbs::InitializeFrom(const OzmObject* source)
{
    OzmNurbsGrid::InitializeFrom(source);
    Reset();
}

// Own data goes first, while the base part is still whole.
void OzmNurbs::TearDown(bool recursive)
{
    Reset();
    OzmNurbsGrid::TearDown(recursive);
}

void OzmNurbs::Reset()
{
    ResetGrid();
    mUMultiplicity.Clear();
    mVMultiplicity.Clear();
}

// A 4 by 3 grid gets four ones for U and three for V; earlier multiplicities are discarded.
void OzmNurbs::InitControlPoints(int uCount, EType uType, int vCount, EType vType)
{
    InitGrid(uCount, uType, vCount, vType);
    Ones(mUMultiplicity, uCount);
    Ones(mVMultiplicity, vCount);
}

OzmObject& OzmNurbs::CopyFrom(const OzmObject& source)
{
    // Copying onto itself would let Reset wipe the source, and the cast below needs the same
    // class.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const auto& other = static_cast<const OzmNurbs&>(source);
    Reset();
    CopyGrid(other);
    mUMultiplicity = other.mUMultiplicity;
    mVMultiplicity = other.mVMultiplicity;
    OzmNurbsGrid::CopyFrom(source);
    return *this;
}

bool OzmNurbs::ExchangeDirections()
{
    // A refused grid exchange must leave the vectors alone, or they would describe the wrong
    // direction.
    if (!OzmNurbsGrid::ExchangeDirections()) return false;
    std::swap(mUMultiplicity, mVMultiplicity);
    return true;
}
