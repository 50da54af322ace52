#pragma once
// OzmNameClashVisitor: accepts the nodes whose names are not unique and,
// when asked, the nodes whose materials, textures or texture videos have
// names met before: earlier in the walk, or in an optional reference
// scene. An item that the walk meets again (one material in two layers,
// one texture in two channels or on two nodes) is not a clash with
// itself: it is judged when first met, and later only against the
// reference scene and against other items.
//
// Materials, textures and videos live above the scene graph; their layer
// walk comes through hooks the geometry layer installs at start-up.
// Without them only node names are checked.

#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/red_black_tree.h"
#include "scenegraph/node_visitor.h"

class OzmNode;
class OzmNodeAttribute;
class OzmObject;
class OzmScene;

struct OzmNameClashHooks
{
    // Kinds of scene items for mSceneItemCount and mSceneItem.
    enum EItemKind : int
    {
        eMaterial = 1,
        eTexture = 2,
        eVideo = 3
    };

    // Layers of the attribute when it holds layers; 0 otherwise.
    int (*mLayerCount)(const OzmNodeAttribute& attribute);
    // Layer index has a material element not referenced by index alone.
    bool (*mHasMaterialElement)(const OzmNodeAttribute& attribute, int layer);
    // Hands each texture of the direct array of the layer's texture element
    // of channel (0 to 16) to visit, in order; false, visiting nothing, when
    // there is no such element or it is referenced by index alone.
    bool (*mVisitTextures)(const OzmNodeAttribute& attribute, int layer, int channel, void* context,
                           void (*visit)(void* context, OzmObject* texture));
    // The node's materials in connection order; null entries may occur.
    int (*mMaterialCount)(const OzmNode& node);
    OzmObject* (*mMaterial)(const OzmNode& node, int index);
    // The texture's first video source object, or null.
    OzmObject* (*mVideo)(const OzmObject& texture);
    // The scene's members of a kind.
    int (*mSceneItemCount)(const OzmScene& scene, int kind);
    OzmObject* (*mSceneItem)(const OzmScene& scene, int kind, int index);
};
// Null removes them. Process-wide.
void OzmSetNameClashHooks(const OzmNameClashHooks* hooks);
const OzmNameClashHooks* OzmGetNameClashHooks();

class OzmNameClashVisitor : public OzmNodeVisitor
{
public:
    // What SetCheck turns on or off.
    enum ECheck : int
    {
        eNodes = 0,
        eMaterials = 1,
        eTextures = 2,
        eVideos = 3
    };

    // reference (not owned, may be null) is the scene whose names count as
    // taken from the start. Its names are read when first needed and kept
    // until Reset.
    explicit OzmNameClashVisitor(OzmScene* reference = nullptr);
    ~OzmNameClashVisitor() override;

    // Nodes are checked from the start; the others are not.
    void SetCheck(int kind, bool on);

    // Empties every list and forgets the reference scene's names.
    void Reset() override;
    // True when the node's name clashes or, for a node with a geometry,
    // one of its materials, textures or videos does.
    bool Accept(OzmNode* node) override;

    bool mCheckNodes = true;
    bool mCheckMaterials = false;
    bool mCheckTextures = false;
    bool mCheckVideos = false;
    // Every item met (once each while its kind is checked) and the ones
    // that clashed (once each), in the order met.
    OzmArray<OzmNode*> mSeenNodes;
    OzmArray<OzmNode*> mClashingNodes;
    OzmArray<OzmObject*> mSeenMaterials;
    OzmArray<OzmObject*> mClashingMaterials;
    OzmArray<OzmObject*> mSeenTextures;
    OzmArray<OzmObject*> mClashingTextures;
    OzmArray<OzmObject*> mSeenVideos;
    OzmArray<OzmObject*> mClashingVideos;
    OzmScene* mReference;

private:
    // What the lists of one kind need to answer quickly: the items seen, how
    // many distinct seen items bear each name, and the items that clashed.
    struct Index
    {
        OzmSet<const void*> mSeen;
        OzmStringMap<int> mNames;
        OzmSet<const void*> mClashing;
        // The reference scene's names of this kind, read on first need.
        OzmSet<OzmString> mReferenceNames;
        bool mReferenceRead = false;
        void Clear();
    };

    // One item of a kind: judged and listed. clashedInCall stops the
    // comparison with seen items after the first clash of one check.
    template <class T>
    bool Judge(T* item, const char* name, bool checking, OzmArray<T*>& seen, OzmArray<T*>& clashing, Index& index,
               int kind, bool* clashedInCall);
    bool ReferenceHas(Index& index, int kind, const char* name);
    bool CheckNode(OzmNode* node);
    bool CheckMaterials(const OzmNodeAttribute& attribute, const OzmNode& node);
    // kind eTexture or eVideo.
    bool CheckTextureChannels(const OzmNodeAttribute& attribute, int kind);

    Index mIndex[4];
};
