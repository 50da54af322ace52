#pragma once
// OzmCameraManipulator: takes charge of one camera. When a camera is
// assigned (SetCamera, or a connection to "Camera"), the manipulator
// remembers the camera's position, rotation and interest point and turns
// the camera to look at its interest point; when the camera is replaced or
// the manipulator goes, "Restore" puts the remembered values back. Cameras
// whose placement is animated are refused. The viewport settings are kept
// for an interactive manipulator and read by nobody here. The manipulator
// is never written to files.

#include "base/vector4.h"
#include "objects/object.h"

class OzmCamera;
class OzmNode;

// What the manipulator asks of the animation layer, which sits above the
// scene graph; installed at start-up. Without it curve nodes keep their
// channel values when the manipulator writes a property.
struct OzmCameraManipulatorHooks
{
    // Channels 0, 1 and 2 of node take x, y and z of value.
    void (*mSetChannels)(OzmAnimCurveNode* node, const OzmVector4& value);
};
// Null removes them. Process-wide.
void OzmSetCameraManipulatorHooks(const OzmCameraManipulatorHooks* hooks);

class OzmCameraManipulator : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmCameraManipulator* Create(OzmManager* manager, const char* name);
    static OzmCameraManipulator* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // Clears eSavable: writers skip the manipulator.
    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;
    // With "Restore", the remembered values go back to the camera first.
    void TearDown(bool recursive) override;
    // Refuses an animated camera on "Camera" and follows cameras connected
    // to or disconnected from it.
    bool OnConnectionEvent(const OzmConnectionEvent& event) override;
    bool OnPropertyEvent(EPropertyEvent kind, OzmProperty& property) override;

    // Makes camera (null: none) the only source of "Camera", telling the
    // manipulator before and after. False when the camera is refused.
    bool SetCamera(OzmCamera* camera);
    // The first source of "Camera" when it is a camera; else null.
    OzmCamera* GetCamera() const;

    // Turns the camera so that it looks from its position at its target,
    // its up vector keeping it upright; a no-op without a camera.
    void AimAtTarget();

    // The values remembered when the camera was assigned.
    const OzmVector4& GetRememberedPosition() const { return mCameraPosition; }
    const OzmVector4& GetRememberedRotation() const { return mCameraRotation; }
    const OzmVector4& GetRememberedTarget() const { return mTargetPosition; }

    OzmPropertyOzmReference Camera;
    OzmPropertyFloat1 ViewportWidth;
    OzmPropertyFloat1 ViewportHeight;
    OzmPropertyBool1 Smooth;
    OzmPropertyDouble1 SmoothSpeed;
    OzmPropertyBool1 InvertX;
    OzmPropertyBool1 InvertY;
    OzmPropertyBool1 Restore;

protected:
    OzmCameraManipulator(OzmManager* manager, const char* name) : OzmObject(manager, name) {}

private:
    OzmNode* CameraNode() const;
    OzmNode* TargetNode() const;
    OzmVector4 CameraPosition() const;
    OzmVector4 CameraRotation() const;
    OzmVector4 TargetPosition() const;
    OzmVector4 UpVector() const;
    void WriteEyePosition(const OzmVector4& value);
    void WriteEyeRotation(const OzmVector4& value);
    void WriteTargetPosition(const OzmVector4& value);
    // The camera is about to change: with "Restore", the remembered values
    // go back to the camera they came from.
    void BeforeCameraChange();
    // The camera changed: the new one is remembered and aimed.
    void AfterCameraChange();

    OzmVector4 mCameraPosition;
    OzmVector4 mCameraRotation;
    OzmVector4 mTargetPosition;
    // The camera the values were taken from; compared, never followed.
    const OzmObject* mRemembered = nullptr;
    // SetCamera tells the changes itself.
    bool mSetting = false;
};
