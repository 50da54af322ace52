#pragma once
// OzmCamera: the node attribute that makes a node a camera. Its film back,
// lens, render resolution, clip planes and viewer options are properties;
// the setters of the film and resolution keep the related properties in
// step, and the lens and view computations read them without changing
// anything. Film sizes and offsets are in inches, the focal length in
// millimetres, angles in degrees, distances in scene units.

#include "base/amatrix.h"
#include "base/matrix.h"
#include "base/ozm_string.h"
#include "base/vector4.h"
#include "scenegraph/node_attribute.h"

class OzmTexture;  // bodies in geometry/texture_references.cpp

class OzmCamera : public OzmNodeAttribute
{
public:
    enum EProjectionType : int
    {
        ePerspective,
        eOrthogonal
    };
    enum EFormat : int
    {
        eCustomFormat,
        eD1NTSC,
        eNTSC,
        ePAL,
        eD1PAL,
        eHD,
        e640x480,
        e320x200,
        e320x240,
        e128x128,
        eFullscreen
    };
    enum EAspectRatioMode : int
    {
        eWindowSize,
        eFixedRatio,
        eFixedResolution,
        eFixedWidth,
        eFixedHeight
    };
    enum EApertureFormat : int
    {
        eCustomAperture,
        e16mmTheatrical,
        eSuper16mm,
        e35mmAcademy,
        e35mmTVProjection,
        e35mmFullAperture,
        e35mm185Projection,
        e35mmAnamorphic,
        e70mmProjection,
        eVistaVision,
        eDynaVision,
        eIMAX
    };
    enum EApertureMode : int
    {
        eHorizAndVert,
        eHorizontal,
        eVertical,
        eFocalLength
    };
    enum EGateFit : int
    {
        eFitNone,
        eFitVertical,
        eFitHorizontal,
        eFitFill,
        eFitOverscan,
        eFitStretch
    };
    enum EFilmRollOrder : int
    {
        eRotateFirst,
        eTranslateFirst
    };
    enum EFrontBackPlaneDisplayMode : int
    {
        ePlanesDisabled,
        ePlanesAlways,
        ePlanesWhenMedia
    };
    enum EFrontBackPlaneDistanceMode : int
    {
        eRelativeToInterest,
        eRelativeToCamera
    };
    enum ESafeAreaStyle : int
    {
        eSafeAreaRound,
        eSafeAreaSquare
    };
    enum EFocusDistanceSource : int
    {
        eFocusSrcCameraInterest,
        eFocusSpecificDistance
    };
    enum EAntialiasingMethod : int
    {
        eAAOversampling,
        eAAHardware
    };
    enum ESamplingType : int
    {
        eSamplingUniform,
        eSamplingStochastic
    };
    enum EPlateDrawingMode : int
    {
        ePlateBackground,
        ePlateForeground,
        ePlateBackAndFront
    };
    enum ERenderOptionsUsageTime : int
    {
        eInteractive,
        eOnDemand
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmCamera* Create(OzmManager* manager, const char* name);
    static OzmCamera* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // From another camera: its properties and its background media names.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void DefineProperties(bool force) override;
    OzmStringList GetTypeFlags() const override;
    EType GetAttributeType() const override { return eCamera; }

    // Every property back to the class's value; media names and
    // connections stay.
    void Reset();

    // ---- Film and resolution (each keeps the related properties in step) --

    EFormat GetFormat() const { return CameraFormat.Get(); }
    void SetFormat(EFormat format);
    EAspectRatioMode GetAspectRatioMode() const { return AspectRatioMode.Get(); }
    void SetAspect(EAspectRatioMode mode, double width, double height);
    double GetPixelRatio() const { return PixelAspectRatio.Get(); }
    void SetPixelRatio(double ratio);
    double GetNearPlane() const { return NearPlane.Get(); }
    void SetNearPlane(double distance);
    double GetFarPlane() const { return FarPlane.Get(); }
    void SetFarPlane(double distance);
    EApertureFormat GetApertureFormat() const { return FilmFormat.Get(); }
    void SetApertureFormat(EApertureFormat format);
    double GetApertureWidth() const { return FilmWidth.Get(); }
    void SetApertureWidth(double width);
    double GetApertureHeight() const { return FilmHeight.Get(); }
    void SetApertureHeight(double height);
    double GetSqueezeRatio() const { return FilmSqueezeRatio.Get(); }
    void SetSqueezeRatio(double ratio);
    // screenRatio / (width / height), each side 0 or 1 counting as 1.
    static double PixelRatioFromResolution(unsigned width, unsigned height, double screenRatio);

    // ---- Plain accessors -------------------------------------------------

    EApertureMode GetApertureMode() const { return ApertureMode.Get(); }
    void SetApertureMode(EApertureMode mode);
    double GetBackgroundAlphaTreshold() const { return BackgroundAlphaTreshold.Get(); }
    void SetBackgroundAlphaTreshold(double value);
    bool GetBackPlateFitImage() const { return BackPlateFitImage.Get(); }
    void SetBackPlateFitImage(bool value);
    bool GetBackPlateCrop() const { return BackPlateCrop.Get(); }
    void SetBackPlateCrop(bool value);
    bool GetBackPlateCenter() const { return BackPlateCenter.Get(); }
    void SetBackPlateCenter(bool value);
    bool GetBackPlateKeepRatio() const { return BackPlateKeepRatio.Get(); }
    void SetBackPlateKeepRatio(bool value);
    bool GetShowFrontPlate() const { return ShowFrontplate.Get(); }
    void SetShowFrontPlate(bool value);
    bool GetFrontPlateFitImage() const { return FrontPlateFitImage.Get(); }
    void SetFrontPlateFitImage(bool value);
    bool GetFrontPlateCrop() const { return FrontPlateCrop.Get(); }
    void SetFrontPlateCrop(bool value);
    bool GetFrontPlateCenter() const { return FrontPlateCenter.Get(); }
    void SetFrontPlateCenter(bool value);
    bool GetFrontPlateKeepRatio() const { return FrontPlateKeepRatio.Get(); }
    void SetFrontPlateKeepRatio(bool value);
    double GetForegroundOpacity() const { return ForegroundOpacity.Get(); }
    void SetForegroundOpacity(double value);
    EFrontBackPlaneDistanceMode GetBackPlaneDistanceMode() const { return BackPlaneDistanceMode.Get(); }
    void SetBackPlaneDistanceMode(EFrontBackPlaneDistanceMode mode);
    double GetFrontPlaneDistance() const { return FrontPlaneDistance.Get(); }
    void SetFrontPlaneDistance(double distance);
    EFrontBackPlaneDistanceMode GetFrontPlaneDistanceMode() const { return FrontPlaneDistanceMode.Get(); }
    void SetFrontPlaneDistanceMode(EFrontBackPlaneDistanceMode mode);
    EFrontBackPlaneDisplayMode GetViewFrustumFrontPlaneMode() const { return ViewFrustumFrontPlaneMode.Get(); }
    void SetViewFrustumFrontPlaneMode(EFrontBackPlaneDisplayMode mode);
    EFrontBackPlaneDisplayMode GetViewFrustumBackPlaneMode() const { return ViewFrustumBackPlaneMode.Get(); }
    void SetViewFrustumBackPlaneMode(EFrontBackPlaneDisplayMode mode);
    bool GetViewCameraInterest() const { return ViewCameraToLookAt.Get(); }
    void SetViewCameraInterest(bool value);
    bool GetViewNearFarPlanes() const { return ViewFrustumNearFarPlane.Get(); }
    void SetViewNearFarPlanes(bool value);

    // Plate media names; null gives "" on the way in, "" gives null on the
    // way out.
    void SetBackgroundMediaName(const char* name);
    const char* GetBackgroundMediaName() const;
    void SetBackgroundFileName(const char* name);
    const char* GetBackgroundFileName() const;
    void SetForegroundFileName(const char* name);
    const char* GetForegroundFileName() const;
    const char* GetForegroundMediaName() const;

    // The first source of "Foreground Texture" when it is a texture; null
    // otherwise. Defined in geometry/texture_references.cpp.
    OzmTexture* GetForegroundTexture() const;
    // Makes texture the only source of "Foreground Texture"; null only
    // disconnects. False for a write the owner refuses or a failed
    // connection. Defined in geometry/texture_references.cpp.
    bool SetForegroundTexture(OzmTexture* texture);

    // ---- Lens and view ---------------------------------------------------

    // Angle of view (degrees) of a focal length (mm) over the film extent
    // of the aperture mode, and back; 0 for a zero argument.
    double ComputeFieldOfView(double focalLength) const;
    double ComputeFocalLength(double angle) const;
    // The projection for a picture of width x height pixels; the identity
    // when the film, planes, focal length or zoom cannot give a finite one.
    OzmMatrix BuildProjectionMatrix(int width, int height, bool useHeight) const;
    // Projection, camera-axis turn and worldToCamera; the identity when
    // the projection could not be built.
    OzmMatrix ComputeWorldToScreen(int width, int height, const OzmAMatrix& worldToCamera) const;
    // Between the clip planes (along the camera's x axis) and inside the
    // screen square, bounds included.
    bool IsPointInView(const OzmMatrix& worldToScreen, const OzmMatrix& worldToCamera, const OzmVector4& point) const;
    // Conservative: false only when all eight corners lie beyond one and
    // the same bound. The pointer form is false for fewer than eight
    // corners and reads the first eight.
    bool IsBoundingBoxInView(const OzmMatrix& worldToScreen, const OzmMatrix& worldToCamera,
                             const OzmVector4 (&corners)[8]) const;
    bool IsBoundingBoxInView(const OzmMatrix& worldToScreen, const OzmMatrix& worldToCamera, const OzmVector4* corners,
                             int count) const;

    OzmPropertyDouble3 Position;
    OzmPropertyDouble3 UpVector;
    OzmPropertyDouble3 InterestPosition;
    OzmPropertyDouble1 Roll;
    OzmPropertyDouble1 OpticalCenterX;
    OzmPropertyDouble1 OpticalCenterY;
    OzmPropertyDouble3 BackgroundColor;
    OzmPropertyDouble1 TurnTable;
    OzmPropertyBool1 DisplayTurnTableIcon;
    OzmPropertyBool1 UseMotionBlur;
    OzmPropertyBool1 UseRealTimeMotionBlur;
    OzmPropertyDouble1 MotionBlurIntensity;
    OzmPropertyT<EAspectRatioMode> AspectRatioMode;
    OzmPropertyDouble1 AspectWidth;
    OzmPropertyDouble1 AspectHeight;
    OzmPropertyDouble1 PixelAspectRatio;
    OzmPropertyDouble1 FilmOffsetX;
    OzmPropertyDouble1 FilmOffsetY;
    OzmPropertyDouble1 FilmWidth;
    OzmPropertyDouble1 FilmHeight;
    OzmPropertyDouble1 FilmAspectRatio;
    OzmPropertyDouble1 FilmSqueezeRatio;
    OzmPropertyT<EApertureFormat> FilmFormat;
    OzmPropertyDouble1 PreScale;
    OzmPropertyDouble1 FilmTranslateX;
    OzmPropertyDouble1 FilmTranslateY;
    OzmPropertyDouble1 FilmRollPivotX;
    OzmPropertyDouble1 FilmRollPivotY;
    OzmPropertyDouble1 FilmRollValue;
    OzmPropertyT<EFilmRollOrder> FilmRollOrder;
    OzmPropertyT<EApertureMode> ApertureMode;
    OzmPropertyT<EGateFit> GateFit;
    OzmPropertyDouble1 FieldOfView;
    OzmPropertyDouble1 FieldOfViewX;
    OzmPropertyDouble1 FieldOfViewY;
    OzmPropertyDouble1 FocalLength;
    OzmPropertyT<EFormat> CameraFormat;
    OzmPropertyBool1 UseFrameColor;
    OzmPropertyDouble3 FrameColor;
    OzmPropertyBool1 ShowName;
    OzmPropertyBool1 ShowInfoOnMoving;
    OzmPropertyBool1 ShowGrid;
    OzmPropertyBool1 ShowOpticalCenter;
    OzmPropertyBool1 ShowAzimut;
    OzmPropertyBool1 ShowTimeCode;
    OzmPropertyBool1 ShowAudio;
    OzmPropertyDouble3 AudioColor;
    OzmPropertyDouble1 NearPlane;
    OzmPropertyDouble1 FarPlane;
    OzmPropertyBool1 AutoComputeClipPlanes;
    OzmPropertyBool1 ViewCameraToLookAt;
    OzmPropertyBool1 ViewFrustumNearFarPlane;
    OzmPropertyT<EFrontBackPlaneDisplayMode> ViewFrustumBackPlaneMode;
    OzmPropertyDouble1 BackPlaneDistance;
    OzmPropertyT<EFrontBackPlaneDistanceMode> BackPlaneDistanceMode;
    OzmPropertyT<EFrontBackPlaneDisplayMode> ViewFrustumFrontPlaneMode;
    OzmPropertyDouble1 FrontPlaneDistance;
    OzmPropertyT<EFrontBackPlaneDistanceMode> FrontPlaneDistanceMode;
    OzmPropertyBool1 LockMode;
    OzmPropertyBool1 LockInterestNavigation;
    OzmPropertyBool1 BackPlateFitImage;
    OzmPropertyBool1 BackPlateCrop;
    OzmPropertyBool1 BackPlateCenter;
    OzmPropertyBool1 BackPlateKeepRatio;
    OzmPropertyDouble1 BackgroundAlphaTreshold;
    OzmPropertyBool1 ShowBackplate;
    OzmPropertyDouble1 BackPlaneOffsetX;
    OzmPropertyDouble1 BackPlaneOffsetY;
    OzmPropertyDouble1 BackPlaneRotation;
    OzmPropertyDouble1 BackPlaneScaleX;
    OzmPropertyDouble1 BackPlaneScaleY;
    OzmPropertyOzmReference BackgroundTexture;
    OzmPropertyBool1 FrontPlateFitImage;
    OzmPropertyBool1 FrontPlateCrop;
    OzmPropertyBool1 FrontPlateCenter;
    OzmPropertyBool1 FrontPlateKeepRatio;
    OzmPropertyDouble1 ForegroundOpacity;
    OzmPropertyBool1 ShowFrontplate;
    OzmPropertyDouble1 FrontPlaneOffsetX;
    OzmPropertyDouble1 FrontPlaneOffsetY;
    OzmPropertyDouble1 FrontPlaneRotation;
    OzmPropertyDouble1 FrontPlaneScaleX;
    OzmPropertyDouble1 FrontPlaneScaleY;
    OzmPropertyOzmReference ForegroundTexture;
    OzmPropertyBool1 DisplaySafeArea;
    OzmPropertyBool1 DisplaySafeAreaOnRender;
    OzmPropertyT<ESafeAreaStyle> SafeAreaDisplayStyle;
    OzmPropertyDouble1 SafeAreaAspectRatio;
    OzmPropertyBool1 Use2DMagnifierZoom;
    OzmPropertyDouble1 _2DMagnifierZoom;
    OzmPropertyDouble1 _2DMagnifierX;
    OzmPropertyDouble1 _2DMagnifierY;
    OzmPropertyT<EProjectionType> ProjectionType;
    OzmPropertyDouble1 OrthoZoom;
    OzmPropertyBool1 UseRealTimeDOFAndAA;
    OzmPropertyBool1 UseDepthOfField;
    OzmPropertyT<EFocusDistanceSource> FocusSource;
    OzmPropertyDouble1 FocusAngle;
    OzmPropertyDouble1 FocusDistance;
    OzmPropertyBool1 UseAntialiasing;
    OzmPropertyDouble1 AntialiasingIntensity;
    OzmPropertyT<EAntialiasingMethod> AntialiasingMethod;
    OzmPropertyBool1 UseAccumulationBuffer;
    OzmPropertyInteger1 FrameSamplingCount;
    OzmPropertyT<ESamplingType> FrameSamplingType;

protected:
    OzmCamera(OzmManager* manager, const char* name) : OzmNodeAttribute(manager, name) {}

    // Film extent (mm) the lens conversions use.
    double FilmExtent() const;
    // Declares a reference property; it is emptied where another property
    // would get its default (forced, or new).
    static void DefineReference(OzmProperty& property, const OzmProperty& root, const char* name, bool force);
    // Clears a reference property the way a null assignment does: unless
    // the owner refuses, every source is disconnected. False when refused
    // or a source stays.
    static bool ClearReference(OzmProperty& property);
    // Points a reference property at object (null only clears it); false
    // when the owner refuses or a connection fails.
    static bool SetReference(OzmProperty& property, OzmObject* object);

private:
    OzmString mBackgroundMediaName;
    OzmString mBackgroundFileName;
    OzmString mForegroundMediaName;
    OzmString mForegroundFileName;
};

// The standard cameras a scene keeps for its viewers. Reset: the class's
// values, then field of view 40 with its focal length, planes 0.1 and
// 10000, the projection, up vector and position; the camera's node (if
// any) is hidden and moved to the position. Create: a camera named "" on
// a new node named nodeName (not placed in any scene), reset as above;
// null without a manager.
void OzmResetProducerCamera(OzmCamera* camera, OzmCamera::EProjectionType projection, const OzmDouble3& position,
                            const OzmDouble3& upVector);
OzmCamera* OzmCreateProducerCamera(OzmManager* manager, const char* nodeName, OzmCamera::EProjectionType projection,
                                   const OzmDouble3& position, const OzmDouble3& upVector);
