#pragma once
// OzmLayeredTexture: a texture made of the textures connected to it as
// sources, in connection order. It keeps a blend mode and an alpha per
// layer, in step with the connections: connecting a texture appends a
// layer record, disconnecting one removes that texture's record.

#include "base/ozm_array.h"
#include "geometry/texture.h"

class OzmLayeredTexture : public OzmTexture
{
public:
    enum EBlendMode : int
    {
        eTranslucent,
        eAdditive,
        eModulate,
        eModulate2,
        eOver,
        eNormal,
        eDissolve,
        eDarken,
        eColorBurn,
        eLinearBurn,
        eDarkerColor,
        eLighten,
        eScreen,
        eColorDodge,
        eLinearDodge,
        eLighterColor,
        eSoftLight,
        eHardLight,
        eVividLight,
        eLinearLight,
        ePinLight,
        eHardMix,
        eDifference,
        eExclusion,
        eSubtract,
        eDivide,
        eHue,
        eSaturation,
        eColor,
        eLuminosity,
        eOverlay,
        eBlendModeCount
    };

    // One layer: how it blends with the layers below it, and its opacity.
    struct Layer
    {
        int mBlendMode;
        double mAlpha;
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmLayeredTexture* Create(OzmManager* manager, const char* name);
    static OzmLayeredTexture* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The texture copy and the layer records; no texture is connected.
    OzmObject& CopyFrom(const OzmObject& source) override;
    bool OnConnectionEvent(const OzmConnectionEvent& event) override;

    // False for an index outside the records or a negative mode.
    bool SetTextureBlendMode(int index, EBlendMode mode);
    bool GetTextureBlendMode(int index, EBlendMode& mode) const;
    // False for an index outside the records or an alpha outside [0, 1].
    bool SetTextureAlpha(int index, double alpha);

    // The layer records, for the file readers and writers.
    int GetLayerCount() const { return mLayers.GetCount(); }
    const Layer& GetLayer(int index) const { return mLayers.GetArray()[index]; }
    Layer& GetLayer(int index) { return mLayers.GetArray()[index]; }
    // count records, the new ones zeroed; 0 frees the storage.
    void ResizeLayers(int count);

    // The same textures in the same order with equal blend modes, and
    // texture equality; alphas are not compared.
    bool operator==(const OzmLayeredTexture& other) const;
    bool operator!=(const OzmLayeredTexture& other) const { return !(*this == other); }

protected:
    OzmLayeredTexture(OzmManager* manager, const char* name) : OzmTexture(manager, name) {}

private:
    OzmArray<Layer> mLayers;
};
