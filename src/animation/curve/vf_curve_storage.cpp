// The storage entry points of keyed curves: thin calls into the hooks the
// file codec installs.
#include "animation/curve/vf_curve_storage.h"

#include "animation/curve/vf_curve.h"

namespace {
// Routes the storing and reading of curves through one process-wide table of function pointers
// that a codec installs. Only the pointer is kept, so the table must outlive its use. While it is
// null, storing returns false and reading returns false or null, with the curve untouched.
const VFCurveStorageHooks* sStorage = nullptr;
}  // namespace

void VFCurveSetStorageHooks(const VFCurveStorageHooks* hooks)
{
    sStorage = hooks;
}

const VFCurveStorageHooks* VFCurveGetStorageHooks()
{
    return sStorage;
}

bool VFCurve::Store(OzmAnimFieldIO& file, bool defaultsOnly, bool withColor, int version) const
{
    return sStorage && sStorage->mStoreCurve(*this, file, defaultsOnly, withColor, version);
}

bool VFCurve::Retrieve(OzmAnimFieldIO& file, bool defaultsOnly, bool withColor)
{
    return sStorage && sStorage->mRetrieveCurve(file, this, defaultsOnly, withColor) != nullptr;
}

VFCurve* VFCurve::RetrieveOrCreate(OzmAnimFieldIO& file, VFCurve* curve, bool defaultsOnly, bool withColor)
{
    return sStorage ? sStorage->mRetrieveCurve(file, curve, defaultsOnly, withColor) : nullptr;
}
