#include "fileio/native/v7/anim_records.h"

#include "animation/anim_curve.h"
#include "fileio/native/io_anim_fields.h"
#include "fileio/native/ozm_io.h"

namespace
{

constexpr int kLegacyLayoutFileVersion = 7100;

bool HasClampProgressiveKeys(const OzmAnimCurve& curve)
{
    const OzmUInt32 bits = OzmAnimCurveDef::eTangentGenericClampProgressive;
    for (int i = 0; i < curve.KeyGetCount(); ++i)
        if ((OzmUInt32(curve.KeyGetTangentMode(i, true)) & bits) == bits) return true;
    return false;
}

// Destroys the temporary curve on every path.
struct CurveCopy
{
    OzmAnimCurve* mCurve = nullptr;
    ~CurveCopy()
    {
        if (mCurve) mCurve->Destroy();
    }
};

}  // namespace

bool OzmWriteAnimCurveContent(OzmIO& io, OzmStatus& status, OzmAnimCurve& curve)
{
    OzmIOAnimFields fields(io, status);
    bool legacy = io.GetFileVersion() == kLegacyLayoutFileVersion;
    if (!legacy || !HasClampProgressiveKeys(curve)) return curve.Store(&fields, legacy);

    CurveCopy copy;
    copy.mCurve = OzmAnimCurve::Create(curve.GetManager(), curve.GetName());
    if (!copy.mCurve) return curve.Store(&fields, legacy);
    copy.mCurve->CopyFrom(curve, true);
    const OzmUInt32 bits = OzmAnimCurveDef::eTangentGenericClampProgressive;
    for (int i = 0; i < curve.KeyGetCount(); ++i)
    {
        if ((OzmUInt32(curve.KeyGetTangentMode(i, true)) & bits) != bits) continue;
        OzmTime time = curve.KeyGetTime(i);
        copy.mCurve->KeySetTangentMode(i, OzmAnimCurveDef::eTangentUser);
        copy.mCurve->KeySetLeftDerivative(i, curve.EvaluateLeftDerivative(time));
        copy.mCurve->KeySetRightDerivative(i, curve.EvaluateRightDerivative(time));
    }
    return copy.mCurve->Store(&fields, true);
}

void OzmReadAnimCurveContent(OzmIO& io, OzmStatus& status, OzmAnimCurve& curve)
{
    OzmIOAnimFields fields(io, status);
    curve.Retrieve(&fields);
}
