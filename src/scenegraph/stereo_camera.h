#pragma once
// OzmCameraStereo: a camera that drives a stereo rig. It names a left and
// a right camera and computes, from its interaxial separation, zero
// parallax and toe-in, where each eye sits relative to the rig and which
// horizontal film offset it needs. Nothing it computes is stored.

#include "scenegraph/camera.h"

class OzmCameraStereo : public OzmCamera
{
public:
    enum EStereoType : int
    {
        eNone,
        eConverged,
        eOffAxis,
        eParallel
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmCameraStereo* Create(OzmManager* manager, const char* name);
    static OzmCameraStereo* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;
    OzmStringList GetTypeFlags() const override;
    EType GetAttributeType() const override { return eCameraStereo; }

    // The first source of "LeftCamera" / "RightCamera" when it is a camera.
    OzmCamera* GetLeftCamera() const;
    OzmCamera* GetRightCamera() const;
    // Replaces the eye's camera (null only disconnects). False when the
    // owner refuses the write or a connection fails; the eye may then have
    // no camera.
    bool SetLeftCamera(OzmCamera* camera);
    bool SetRightCamera(OzmCamera* camera);

    // The eye's placement relative to the rig, and in the world (the
    // identity while the rig is on no node).
    OzmAMatrix GetLeftCameraLocalMatrix() const;
    OzmAMatrix GetRightCameraLocalMatrix() const;
    OzmAMatrix GetLeftCameraGlobalMatrix() const;
    OzmAMatrix GetRightCameraGlobalMatrix() const;
    // The horizontal film offset (inches) the eye's camera needs; 0 while
    // the eye has no camera.
    double ReevaluateLeftCameraFilmOffsetX() const;
    double ReevaluateRightCameraFilmOffsetX() const;

    OzmPropertyT<EStereoType> Stereo;
    OzmPropertyDouble1 InteraxialSeparation;
    OzmPropertyDouble1 ZeroParallax;
    OzmPropertyDouble1 ToeInAdjust;
    OzmPropertyDouble1 FilmOffsetRightCam;
    OzmPropertyDouble1 FilmOffsetLeftCam;
    OzmPropertyOzmReference RightCamera;
    OzmPropertyOzmReference LeftCamera;
    OzmPropertyString PrecompFileName;
    OzmPropertyString RelativePrecompFileName;

protected:
    OzmCameraStereo(OzmManager* manager, const char* name) : OzmCamera(manager, name) {}

private:
    // side -1 for the left eye, 1 for the right.
    OzmAMatrix LocalMatrix(double side) const;
    OzmAMatrix GlobalMatrix(double side) const;
    double FilmOffset(double side, const OzmCamera* eye, double ownOffset) const;
    // Half the convergence angle (degrees) and the off-axis film shift
    // (inches); 0 without a zero-parallax distance to converge at.
    double ConvergenceAngle() const;
    double OffAxisShift() const;
};
