/*
 * Puts a camera under the manipulator and releases it again by writing the local transform of the
 * camera's node. Both ways a camera can change, SetCamera and a plain connection, end in the same
 * pair of calls: BeforeCameraChange while the old camera is still connected, then
 * AfterCameraChange. The first may put remembered values back; the second records position,
 * rotation and target, then turns the camera through AimAtTarget. mSetting keeps a change made by
 * SetCamera from being handled again through its connection events. Curve channels are written
 * through sHooks, which may be null.
 */
#include "scenegraph/camera_manipulator.h"

#include <cmath>

#include "base/amatrix.h"
#include "objects/object_manager_link.h"
#include "scenegraph/camera.h"
#include "scenegraph/node.h"
#include "scenegraph/property_define.h"

OzmClassId OzmCameraManipulator::ClassId;

namespace {
const OzmCameraManipulatorHooks* sHooks = nullptr;

// Tells a property's owner before and after a change made by hand.
class PropertyNotifier : public OzmProperty
{
public:
    explicit PropertyNotifier(const OzmProperty& property) : OzmProperty(property) {}
    bool Tell(OzmObject::EPropertyEvent kind) const { return Notify(kind); }
};

// Three doubles made a point (w 1).
OzmVector4 Point(const OzmPropertyDouble3& property)
{
    return OzmVector4(property.Get());
}

// All four components count, w included, each within 1e-6 of zero.
bool NearZero(const OzmVector4& v)
{
    for (int i = 0; i < 4; ++i)
        if (std::fabs(v[i]) > 1e-6) return false;
    return true;
}

// Writes the value and, when the property is animated in the current
// stack, the first three channels of its curve node.
void WritePlacement(OzmPropertyDouble3& property, const OzmVector4& value)
{
    const OzmDouble3 triple(value[0], value[1], value[2]);
    property.Set(&triple, eOzmDouble3);
    if (!sHooks) return;
    // A property without a curve node in the current stack has been fully written by Set alone.
    if (OzmAnimCurveNode* node = property.GetCurveNode()) sHooks->mSetChannels(node, value);
}

// The camera's placement is animated: its roll, or the translation,
// rotation or scaling of its node or a node above it.
bool IsAnimated(OzmCamera& camera)
{
    if (camera.Roll.IsAnimated()) return true;
    // Walks from the camera's first node up to the root, since an animated parent moves the camera
    // too. A camera without a node is judged by its roll alone.
    for (OzmNode* node = camera.GetNode(0); node; node = node->GetParent())
        if (node->LclTranslation.IsAnimated() || node->LclRotation.IsAnimated() || node->LclScaling.IsAnimated())
            return true;
    return false;
}

OzmCamera* AsCamera(OzmObject* object)
{
    return object && object->Is(OzmCamera::ClassId) ? static_cast<OzmCamera*>(object) : nullptr;
}

// The unit direction across x that lies least along it.
OzmVector4 Across(const OzmVector4& x)
{
    const double ax = std::fabs(x[0]), ay = std::fabs(x[1]), az = std::fabs(x[2]);
    // The smallest component marks the axis furthest from x, so a cross product with it cannot
    // vanish. For x (0, 1, 0) the test on ay fails and the next line gives (0, 0, 1); ties go to Y
    // first, then Z.
    if (ay <= ax && ay <= az) return OzmVector4(0, 1, 0);
    return az <= ax ? OzmVector4(0, 0, 1) : OzmVector4(1, 0, 0);
}
}  // namespace

void OzmSetCameraManipulatorHooks(const OzmCameraManipulatorHooks* hooks)
{
    // Keeps the pointer, not a copy, so the hooks must outlive their use here.
    sHooks = hooks;
}

OzmCameraManipulator* OzmCameraManipulator::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmCameraManipulator*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmCameraManipulator* OzmCameraManipulator::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmCameraManipulator*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmCameraManipulator::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmCameraManipulator(manager, name), source);
}

void OzmCameraManipulator::InitializeFrom(const OzmObject* source)
{
    OzmObject::InitializeFrom(source);
    // Done after the base has run, so the flag ends up cleared whatever the base sets.
    SetObjectFlags(eSavable, false);
}

void OzmCameraManipulator::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    bool found = false;
    Camera = OzmProperty::Create(RootProperty, OzmReferenceObjectDT, "Camera", "", true, &found);
    // A property that already existed keeps its camera unless force is set; a new or forced one
    // starts without sources.
    if (force || !found) Camera.DisconnectAllSrcObject();
    Camera.ModifyFlag(OzmPropertyFlags::eStatic, true);
    const float zero = 0.0f;
    const bool yes = true;
    const bool no = false;
    const double speed = 10.0;
    OzmDefineProperty(ViewportWidth, RootProperty, OzmFloatDT, "ViewportWidth", zero, eOzmFloat, force);
    OzmDefineProperty(ViewportHeight, RootProperty, OzmFloatDT, "ViewportHeight", zero, eOzmFloat, force);
    OzmDefineProperty(Smooth, RootProperty, OzmBoolDT, "Smooth", yes, eOzmBool, force);
    OzmDefineProperty(SmoothSpeed, RootProperty, OzmDoubleDT, "SmoothSpeed", speed, eOzmDouble, force);
    OzmDefineProperty(InvertX, RootProperty, OzmBoolDT, "InvertX", no, eOzmBool, force);
    OzmDefineProperty(InvertY, RootProperty, OzmBoolDT, "InvertY", no, eOzmBool, force);
    OzmDefineProperty(Restore, RootProperty, OzmBoolDT, "Restore", no, eOzmBool, force);
}

void OzmCameraManipulator::TearDown(bool recursive)
{
    // Must come before the base tears down: GetCamera finds the camera through the connection,
    // which has to be there still for values to be put back.
    BeforeCameraChange();
    // The disconnections that follow put nothing back a second time.
    mSetting = true;
    OzmObject::TearDown(recursive);
}

// ---- The camera in charge -------------------------------------------------------

OzmCamera* OzmCameraManipulator::GetCamera() const
{
    return Camera.IsValid() ? AsCamera(Camera.GetSrcObject(0)) : nullptr;
}

bool OzmCameraManipulator::SetCamera(OzmCamera* camera)
{
    if (!Camera.IsValid()) return false;
    // Refused before any notice is sent, so the current camera stays connected and untouched.
    if (camera && IsAnimated(*camera)) return false;
    const PropertyNotifier notifier(Camera);
    mSetting = true;
    // The notice before the change lets OnPropertyEvent restore the old camera while it is still
    // connected. If it is refused, nothing is disconnected and the result is false.
    bool done = notifier.Tell(eBeforeSetValue);
    if (done)
    {
        Camera.DisconnectAllSrcObject();
        done = !camera || Camera.ConnectSrcObject(camera);
        // Sent even when the connection failed; AfterCameraChange then finds no camera and
        // returns.
        notifier.Tell(eAfterSetValue);
    }
    mSetting = false;
    return done;
}

bool OzmCameraManipulator::OnConnectionEvent(const OzmConnectionEvent& event)
{
    const OzmProperty* destination = event.GetDst();
    const OzmProperty* source = event.GetSrc();
    if (!destination || !Camera.IsValid() || *destination != Camera || !source)
        return OzmObject::OnConnectionEvent(event);
    OzmObject* other = source->GetOzmObject();
    // Only a connection made from an object's root property stands for the object itself; one from
    // another of its properties is not taken as a camera.
    OzmCamera* camera = other && *source == other->RootProperty ? AsCamera(other) : nullptr;
    switch (event.GetType())
    {
    case OzmConnectionEvent::eAskConnect:
        if (camera && IsAnimated(*camera)) return false;
        break;
    case OzmConnectionEvent::eBeforeConnect:
    case OzmConnectionEvent::eBeforeDisconnect:
        // The old camera must be restored while it is still the first source. During SetCamera the
        // property notices do this instead.
        if (!mSetting) BeforeCameraChange();
        break;
    case OzmConnectionEvent::eAfterConnect:
    case OzmConnectionEvent::eAfterDisconnect:
        // Takes whichever camera is the first source by now, which need not be the one named in
        // the event.
        if (!mSetting) AfterCameraChange();
        break;
    default:
        break;
    }
    return OzmObject::OnConnectionEvent(event);
}

bool OzmCameraManipulator::OnPropertyEvent(EPropertyEvent kind, OzmProperty& property)
{
    if (Camera.IsValid() && property == Camera)
    {
        // mSetting is not looked at here: during SetCamera these two calls are the ones that do
        // the work.
        if (kind == eBeforeSetValue) BeforeCameraChange();
        if (kind == eAfterSetValue) AfterCameraChange();
    }
    return OzmObject::OnPropertyEvent(kind, property);
}

void OzmCameraManipulator::BeforeCameraChange()
{
    OzmCamera* camera = GetCamera();
    // Only the camera the values came from gets them back.
    if (camera && camera == mRemembered && Restore.Get())
    {
        WriteEyePosition(mCameraPosition);
        WriteEyeRotation(mCameraRotation);
        WriteTargetPosition(mTargetPosition);
    }
    // Cleared with or without Restore, so a second call before another camera is taken writes
    // nothing.
    mRemembered = nullptr;
}

void OzmCameraManipulator::AfterCameraChange()
{
    OzmCamera* camera = GetCamera();
    if (!camera) return;
    // All three values are read before AimAtTarget, which overwrites the rotation. Without a
    // camera the earlier values stay readable through the getters.
    mCameraPosition = CameraPosition();
    mCameraRotation = CameraRotation();
    mTargetPosition = TargetPosition();
    mRemembered = camera;
    AimAtTarget();
}

// ---- Placement ------------------------------------------------------------------

OzmNode* OzmCameraManipulator::CameraNode() const
{
    OzmCamera* camera = GetCamera();
    return camera ? camera->GetNode(0) : nullptr;
}

OzmNode* OzmCameraManipulator::TargetNode() const
{
    OzmNode* node = CameraNode();
    if (!node) return nullptr;
    // The criteria admit only nodes, which is what makes the cast below valid.
    OzmObject* target = node->LookAtProperty.GetSrcObject(OzmCriteria::ObjectType(OzmNode::ClassId), 0);
    return static_cast<OzmNode*>(target);
}

OzmVector4 OzmCameraManipulator::CameraPosition() const
{
    OzmNode* node = CameraNode();
    // This is the local translation; transforms of parent nodes are not applied.
    return node ? Point(node->LclTranslation) : OzmVector4();
}

OzmVector4 OzmCameraManipulator::CameraRotation() const
{
    OzmNode* node = CameraNode();
    return node ? Point(node->LclRotation) : OzmVector4();
}

OzmVector4 OzmCameraManipulator::TargetPosition() const
{
    // A look-at node takes precedence over the camera's own interest point. WriteTargetPosition
    // makes the same choice, so a restored value returns to the place it was read from as long as
    // the look-at connection is unchanged.
    if (OzmNode* target = TargetNode()) return Point(target->LclTranslation);
    OzmCamera* camera = GetCamera();
    return camera ? Point(camera->InterestPosition) : OzmVector4();
}

OzmVector4 OzmCameraManipulator::UpVector() const
{
    OzmCamera* camera = GetCamera();
    return camera ? Point(camera->UpVector) : OzmVector4();
}

void OzmCameraManipulator::WriteEyePosition(const OzmVector4& value)
{
    if (OzmNode* node = CameraNode()) WritePlacement(node->LclTranslation, value);
}

void OzmCameraManipulator::WriteEyeRotation(const OzmVector4& value)
{
    if (OzmNode* node = CameraNode()) WritePlacement(node->LclRotation, value);
}

void OzmCameraManipulator::WriteTargetPosition(const OzmVector4& value)
{
    if (OzmNode* target = TargetNode())
    {
        WritePlacement(target->LclTranslation, value);
        return;
    }
    if (OzmCamera* camera = GetCamera())
    {
        const OzmDouble3 triple(value[0], value[1], value[2]);
        camera->InterestPosition.Set(&triple, eOzmDouble3);
    }
}

// Builds three perpendicular axes from the eye, the target and the up vector, and writes them as
// Euler angles. With the eye at (0, 0, 10), the target at the origin and up (0, 1, 0), x is (0, 0,
// 1), z is (-1, 0, 0) and y is (0, 1, 0).
void OzmCameraManipulator::AimAtTarget()
{
    if (!GetCamera()) return;
    const OzmVector4 eye = CameraPosition();
    const OzmVector4 target = TargetPosition();
    OzmVector4 x = eye - target;
    // With eye and target in the same place there is no direction to normalize, so the X axis
    // stands in.
    if (NearZero(x))
        x[0] = 1.0;
    else
        x.Normalize();
    OzmVector4 y = UpVector();
    if (NearZero(y)) y[1] = 1.0;
    OzmVector4 z = x.CrossProduct(y);
    // An up vector along the view (or none at all) gives no plane: another
    // axis across the view keeps the frame a rotation.
    if (std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]) < 1e-9) z = x.CrossProduct(Across(x));
    z.Normalize();
    // The up vector only picks the plane; y is rebuilt to be perpendicular to the view. With x
    // (0.6, 0.8, 0) and up (0, 1, 0), z becomes (0, 0, 1) and y (-0.8, 0.6, 0).
    y = z.CrossProduct(x);
    y.Normalize();
    OzmAMatrix frame;
    for (int row = 0; row < 3; ++row)
    {
        const OzmVector4& axis = row == 0 ? x : row == 1 ? y : z;
        frame[row] = OzmDouble4(axis[0], axis[1], axis[2], 0.0);
    }
    if (OzmNode* node = CameraNode())
    {
        OzmAMatrix post;
        post.SetR(Point(node->PostRotation));
        // Takes the node's post rotation out of the frame, because LclRotation holds only the part
        // without it.
        frame = frame * post.Inverse();
    }
    WriteEyeRotation(frame.GetREulerXYZ());
}
