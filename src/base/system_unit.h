#pragma once
// OzmSystemUnit: the length unit of a scene, as the length of one unit in
// centimetres plus a multiplier. The multiplier only scales the top-level
// nodes when a scene is converted; conversion factors ignore it.

#include "base/ozm_string.h"

class OzmSystemUnit
{
public:
    // Which parts of a scene a unit conversion may rescale.
    struct ConversionOptions
    {
        bool mConvertRrsNodes = false;
        bool mConvertLimits = false;
        bool mConvertClusters = false;
        bool mConvertLightIntensity = false;
        bool mConvertPhotometricLProperties = false;
        bool mConvertCameraClipPlanes = false;
    };

    // A copy of cm. Every construction (not copying) also points
    // sPredefinedUnits back at the table of presets.
    OzmSystemUnit();
    OzmSystemUnit(double scaleFactor, double multiplier = 1.0);
    OzmSystemUnit(const OzmSystemUnit& other) = default;
    OzmSystemUnit& operator=(const OzmSystemUnit& other) = default;

    double GetScaleFactor() const { return mScaleFactor; }
    double GetMultiplier() const { return mMultiplier; }

    // this scale / target scale, and source scale / this scale; a numerator
    // of magnitude at most 2^-52 is replaced by +-2^-52 first.
    double GetConversionFactorTo(const OzmSystemUnit& target) const;
    double GetConversionFactorFrom(const OzmSystemUnit& source) const;

    // The preset's name ("cm", "centimeter", "Centimeters"), or "custom unit"
    // ("Custom unit") when the unit equals no preset.
    OzmString GetScaleFactorAsString(bool abbreviated = true) const;
    OzmString GetScaleFactorAsString_Plurial() const;

    // ---- Converting scenes (bodies in src/animation/unit_conversion.cpp) --
    // Scenes and nodes belong to higher layers: these are declared here
    // with elaborated type names only and never called from this layer.

    // From the unit of the scene's global settings to this one: the
    // top-level nodes (scaled, so that the subtrees below follow), their
    // curves and limits, and what the options select; then the settings
    // record the previous unit as the original one and this one as current
    // (also when the units are equal). Nothing for a null scene.
    void ConvertScene(class OzmScene* scene, const ConversionOptions& options = DefaultConversionOptions) const;
    // The whole factor put on root (a node named like "Ozm_Root") as a
    // uniform scaling; the settings get this unit. Nothing unless root
    // carries that name or when the units are equal.
    void ConvertScene(class OzmScene* scene, class OzmNode* root,
                      const ConversionOptions& options = DefaultConversionOptions) const;
    // The nodes below root, from sourceUnit to this one; poses and settings
    // are left alone.
    void ConvertChildren(class OzmNode* root, const OzmSystemUnit& sourceUnit,
                         const ConversionOptions& options = DefaultConversionOptions) const;

    // Scale factors and multipliers each within 1e-6.
    bool operator==(const OzmSystemUnit& other) const;
    bool operator!=(const OzmSystemUnit& other) const { return !(*this == other); }

    static const OzmSystemUnit mm;
    static const OzmSystemUnit cm;
    static const OzmSystemUnit dm;
    static const OzmSystemUnit m;
    static const OzmSystemUnit km;
    static const OzmSystemUnit Inch;
    static const OzmSystemUnit Foot;
    static const OzmSystemUnit Yard;
    static const OzmSystemUnit Mile;

    // Copies of the nine presets in the order mm, cm, dm, m, km, Inch, Foot,
    // Yard, Mile (unless a caller pointed it elsewhere).
    static const OzmSystemUnit* sPredefinedUnits;
    static constexpr int kPredefinedUnitCount = 9;

    // Every flag set.
    static const ConversionOptions DefaultConversionOptions;

private:
    struct PresetTag
    {};
    // Constant-initialised presets, safe to read during static initialisation.
    constexpr OzmSystemUnit(double scaleFactor, double multiplier, PresetTag)
        : mScaleFactor(scaleFactor), mMultiplier(multiplier)
    {}

    int PresetIndex() const;

    static const OzmSystemUnit sPresetTable[kPredefinedUnitCount];

    double mScaleFactor;
    double mMultiplier;
};
