#pragma once
// OzmMaterialConverter: moves a scene's textures between the two forms a
// scene can hold them in. In the connection form each texture is connected
// to a channel property of a material ("DiffuseColor", "Bump", ...) and the
// material to the node; in the layer form texture layer elements say, per
// polygon or for the whole geometry, which texture applies in which
// channel, beside the material element that picks the node's material.
// Readers of formats that carry the layer form call
// ConvertToMaterialConnections after reading; writers call
// ConvertToLayerElements before writing.
//
// A plain object made for one import or export pass. Its tables outlive a
// node's conversion so that equal combinations of different nodes share
// one material and equal layered textures are merged.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class OzmGeometry;
class OzmLayeredTexture;
class OzmManager;
class OzmNode;
class OzmScene;
class OzmSurfaceMaterial;
class OzmTexture;

class OzmMaterialConverter
{
public:
    static constexpr int kChannelCount = 17;
    static constexpr int kTableBuckets = 30;
    // Blend mode of an empty channel slot (the layered texture's eNormal).
    static constexpr int32_t kNormalBlend = 5;

    // What one polygon shows: its material, one texture per channel (a
    // layered texture when several apply) with its blend mode, and the
    // material's index in the node's list. Hashed and compared as its raw
    // bytes, so a fresh record is zeroed before it is filled.
    struct Combination
    {
        OzmSurfaceMaterial* mMaterial;
        OzmTexture* mTextures[kChannelCount];
        int32_t mBlendModes[kChannelCount];
        int32_t mMaterialIndex;

        // Null handles, every blend mode kNormalBlend, index 0.
        void Reset();
    };

    // defaultMaterial stands for index -1; null makes "DefaultMaterial"
    // the first time one is needed.
    OzmMaterialConverter(OzmManager* manager, OzmSurfaceMaterial* defaultMaterial);
    ~OzmMaterialConverter();
    OzmMaterialConverter(const OzmMaterialConverter&) = delete;
    OzmMaterialConverter& operator=(const OzmMaterialConverter&) = delete;

    // Layer form into connection form for every node that carries a
    // geometry; false when any node could not be converted (it is left in
    // the layer form).
    bool ConvertToMaterialConnections(OzmScene& scene);
    // Connection form into layer form; false when any node could not be
    // converted.
    bool ConvertToLayerElements(OzmScene& scene);

    // The hash of the tables: over bytes taken as signed, unsigned 32-bit
    // arithmetic.
    static uint32_t HashBytes(const void* bytes, size_t count);
    static uint32_t HashCombination(const Combination& record);
    // Over the handles of the textures connected to it, in order.
    static uint32_t HashLayeredTexture(const OzmLayeredTexture& texture);
    // A texture element's blend mode as a layered texture's: 0..4 and
    // 6..30 keep their number, anything else is eNormal.
    static int32_t ToLayeredBlendMode(int mode);

    // For writers that must leave the scene as it is: per channel, the
    // first texture a texture layer element gives a polygon that shows
    // material, on the nodes that carry it (null where none does). The
    // scene is only read; connections are not looked at.
    static void GatherLayerTextures(const OzmSurfaceMaterial& material, OzmTexture* textures[kChannelCount]);
    // The channel of a material property name (any case), or -1.
    static int ChannelOfProperty(const char* name);

    // The material that stands for index -1 (made on first call when none
    // was given).
    OzmSurfaceMaterial* GetDefaultMaterial();

private:
    struct Tables;

    bool ConvertNodeToConnections(OzmNode& node);
    bool ConvertNodeToLayerElements(OzmNode& node);

    OzmManager* mManager;
    OzmSurfaceMaterial* mDefaultMaterial;
    std::unique_ptr<Tables> mTables;
};
