/*
 * Works out where the two eyes of a stereo camera stand and how far their film is shifted, from
 * the properties of the rig. The left and right getters pass a side of -1 or 1 to shared helpers,
 * which mirrors the eyes about the rig. The Stereo mode picks the terms that apply: converged
 * turns the eyes, off-axis shifts the film, and parallel just moves them apart. Results are
 * returned and not written to the eye cameras.
 */
#include "scenegraph/stereo_camera.h"

#include <cmath>

#include "objects/object_manager_link.h"
#include "scenegraph/node.h"
#include "scenegraph/property_define.h"

OzmClassId OzmCameraStereo::ClassId;

namespace {
OzmCamera* AsCamera(const OzmPropertyOzmReference& property)
{
    return OzmCast<OzmCamera>(property.Get().mObject);
}

// Catches what the tests for exactly zero let through: a tiny ZeroParallax can make a quotient
// overflow to infinity, and a NaN property value carries through the arithmetic. Both become 0.
double FiniteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}
}  // namespace

OzmCameraStereo* OzmCameraStereo::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmCameraStereo*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmCameraStereo* OzmCameraStereo::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmCameraStereo*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmCameraStereo::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmCameraStereo(manager, name), source);
}

void OzmCameraStereo::DefineProperties(bool force)
{
    OzmCamera::DefineProperties(force);
    const OzmProperty& root = RootProperty;
    // Passed for the numeric rig values; the stereo mode, the camera references and the file names
    // are defined without it.
    const int anim = OzmPropertyFlags::eAnimatable;
    OzmDefineProperty(Stereo, root, OzmEnumDT, "Stereo", int(eNone), eOzmEnum, force);
    // The property holds an EStereoType as a number, so the labels must stay in the order of that
    // enum.
    for (const char* label : {"None", "Converged", "Off-axis", "Parallel"}) Stereo.AddEnumValue(label);
    OzmDefineProperty(InteraxialSeparation, root, OzmDoubleDT, "InteraxialSeparation", 0.0, eOzmDouble, force, anim);
    OzmDefineProperty(ZeroParallax, root, OzmDoubleDT, "ZeroParallax", 0.0, eOzmDouble, force, anim);
    OzmDefineProperty(ToeInAdjust, root, OzmDoubleDT, "ToeInAdjust", 0.0, eOzmDouble, force, anim);
    OzmDefineProperty(FilmOffsetRightCam, root, OzmDoubleDT, "FilmOffsetRightCam", 0.0, eOzmDouble, force, anim);
    OzmDefineProperty(FilmOffsetLeftCam, root, OzmDoubleDT, "FilmOffsetLeftCam", 0.0, eOzmDouble, force, anim);
    DefineReference(RightCamera, root, "RightCamera", force);
    DefineReference(LeftCamera, root, "LeftCamera", force);
    OzmDefineProperty(PrecompFileName, root, OzmStringDT, "PrecompFileName", OzmString(), eOzmString, force);
    OzmDefineProperty(RelativePrecompFileName, root, OzmStringDT, "RelativePrecompFileName", OzmString(), eOzmString,
                      force);
}

OzmStringList OzmCameraStereo::GetTypeFlags() const
{
    OzmStringList flags;
    flags.Add("CameraStereo");
    return flags;
}

OzmCamera* OzmCameraStereo::GetLeftCamera() const
{
    return AsCamera(LeftCamera);
}

OzmCamera* OzmCameraStereo::GetRightCamera() const
{
    return AsCamera(RightCamera);
}

bool OzmCameraStereo::SetLeftCamera(OzmCamera* camera)
{
    return SetReference(LeftCamera, camera);
}

bool OzmCameraStereo::SetRightCamera(OzmCamera* camera)
{
    return SetReference(RightCamera, camera);
}

double OzmCameraStereo::ConvergenceAngle() const
{
    const double zeroParallax = ZeroParallax.Get();
    if (zeroParallax == 0.0) return 0.0;
    // Half the separation over the zero-parallax distance is the tangent of one eye's turn, and
    // the factor converts radians to degrees. A separation of 6 with a distance of 30 gives
    // atan(0.1), about 5.71 degrees.
    return FiniteOrZero(std::atan(InteraxialSeparation.Get() / (zeroParallax * 2.0)) * 57.29577951308232);
}

double OzmCameraStereo::OffAxisShift() const
{
    const double zeroParallax = ZeroParallax.Get();
    // Zero would be a division by zero below and is taken as no shift.
    if (zeroParallax == 0.0) return 0.0;
    // With a focal length of 50.8, a separation of 6 and a distance of 30, this is 304.8 / 1524 =
    // 0.2.
    return FiniteOrZero((FocalLength.Get() * InteraxialSeparation.Get()) / (zeroParallax * 50.8));
}

OzmAMatrix OzmCameraStereo::LocalMatrix(double side) const
{
    OzmVector4 t(0.0, 0.0, 0.0, 1.0);
    OzmVector4 r(0.0, 0.0, 0.0, 1.0);
    const OzmVector4 s(1.0, 1.0, 1.0, 1.0);
    const EStereoType type = Stereo.Get();
    // Each eye moves half the separation along X: 6 puts the left eye at -3 and the right one at
    // 3. With eNone the offset and the rotation both stay zero, whatever the other properties
    // hold.
    if (type != eNone) t[0] = InteraxialSeparation.Get() * 0.5 * side;
    if (type == eOffAxis) r[1] = ToeInAdjust.Get() * side;
    // Toe-in adds to the convergence angle before the side gives the sign. An angle of 5.71 with a
    // toe-in of 1 turns the eyes by -6.71 and 6.71 degrees about Y; off-axis uses the toe-in
    // alone.
    if (type == eConverged) r[1] = (ConvergenceAngle() + ToeInAdjust.Get()) * side;
    return OzmAMatrix(t, r, s);
}

OzmAMatrix OzmCameraStereo::GlobalMatrix(double side) const
{
    OzmNode* node = GetNode(0);
    // Without a node there is no place for the rig, so a default matrix is returned and the eye's
    // local offset is not applied.
    if (!node) return OzmAMatrix();
    // The node is evaluated at time 0, so the result does not follow its animation to other times.
    const OzmAMatrix global = node->EvaluateGlobalTransform(OzmTime(0), OzmNode::eSourcePivot, false, false);
    // The node's matrix stands on the left, so the eye offset is taken in the rig's own space and
    // moves and turns with the node.
    return global * LocalMatrix(side);
}

OzmAMatrix OzmCameraStereo::GetLeftCameraLocalMatrix() const
{
    return LocalMatrix(-1.0);
}

OzmAMatrix OzmCameraStereo::GetRightCameraLocalMatrix() const
{
    return LocalMatrix(1.0);
}

OzmAMatrix OzmCameraStereo::GetLeftCameraGlobalMatrix() const
{
    return GlobalMatrix(-1.0);
}

OzmAMatrix OzmCameraStereo::GetRightCameraGlobalMatrix() const
{
    return GlobalMatrix(1.0);
}

double OzmCameraStereo::FilmOffset(double side, const OzmCamera* eye, double ownOffset) const
{
    // A missing eye camera gives 0 in every mode, before the rig's own offset is considered.
    if (!eye) return 0.0;
    switch (Stereo.Get())
    {
    case eNone:
    case eParallel:
        return 0.0;
    case eConverged:
        return ownOffset;
    case eOffAxis:
        // The shift has opposite signs for the two eyes. With a shift of 0.2 and an own offset of
        // 0.05, the left eye gets 0.25 and the right one -0.15.
        return ownOffset - side * OffAxisShift();
    }
    // Reached when Stereo holds a value outside the four modes; the eye camera's present offset is
    // then returned as it is.
    return eye->FilmOffsetX.Get();
}

double OzmCameraStereo::ReevaluateLeftCameraFilmOffsetX() const
{
    return FilmOffset(-1.0, GetLeftCamera(), FilmOffsetLeftCam.Get());
}

double OzmCameraStereo::ReevaluateRightCameraFilmOffsetX() const
{
    return FilmOffset(1.0, GetRightCamera(), FilmOffsetRightCam.Get());
}
