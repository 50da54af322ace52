#pragma once
// OzmGlobalLightSettings: a scene's ambient colour, fog, shadow switch and
// intensity, and its shadow planes. A plain class owned by its scene, not
// an object.

#include "base/color.h"
#include "base/hook_new.h"
#include "base/vector4.h"

class OzmStatus;

class OzmGlobalLightSettings : public OzmHookAllocated
{
public:
    enum EFogMode : int
    {
        eLinear,
        eExponential,
        eExponentialSquareRoot
    };

    struct ShadowPlane
    {
        ShadowPlane() : mEnable(true), mOrigin(0.0, 0.0, 0.0, 0.0), mNormal(0.0, 1.0, 0.0, 0.0) {}

        bool mEnable;
        OzmVector4 mOrigin;
        OzmVector4 mNormal;
    };

    enum EShare
    {
        eShare
    };

    OzmGlobalLightSettings();
    ~OzmGlobalLightSettings();
    // Copies hold their own record and planes.
    OzmGlobalLightSettings(const OzmGlobalLightSettings& other);
    // Shares the other's record: a change made through either is seen
    // through both. The record lives until the last settings sharing it go,
    // so a sharer outliving the scene stays usable.
    OzmGlobalLightSettings(const OzmGlobalLightSettings& other, EShare);
    // Every value, and copies of the other's shadow planes in place of these.
    OzmGlobalLightSettings& operator=(const OzmGlobalLightSettings& other);

    // Ambient (0.4, 0.4, 0.4, 0), fog off, white and linear from 0.3 to 1000
    // with density 0.002, shadows off at intensity 0, no shadow planes.
    void RestoreDefaultSettings();

    // Colour components are clamped to [0, 1].
    void SetAmbientColor(const OzmColor& color);
    OzmColor GetAmbientColor() const;

    void SetFogEnable(bool enable);
    bool GetFogEnable() const;
    void SetFogColor(const OzmColor& color);
    OzmColor GetFogColor() const;
    void SetFogMode(EFogMode mode);
    EFogMode GetFogMode() const;
    void SetFogDensity(double density);
    double GetFogDensity() const;
    // Kept within [0, fog end].
    void SetFogStart(double start);
    double GetFogStart() const;
    // Never below the fog start.
    void SetFogEnd(double end);
    double GetFogEnd() const;

    void SetShadowEnable(bool enable);
    bool GetShadowEnable() const;
    // Kept within [0, 300].
    void SetShadowIntensity(double intensity);
    double GetShadowIntensity() const;

    int GetShadowPlaneCount() const;
    // The stored plane, to read or change in place, valid until the planes
    // are removed or copied over; null (and eIndexOutOfRange) outside
    // [0, count).
    ShadowPlane* GetShadowPlane(int index, OzmStatus* status = nullptr);
    // A copy of plane is appended; answers its index.
    int AddShadowPlane(const ShadowPlane& plane);
    void RemoveAllShadowPlanes();

private:
    struct Private;
    Private* mPrivate;
};
