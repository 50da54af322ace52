/*
 * Finds nodes whose own name, or the name of a material, texture or video they use, is already
 * taken. Accept checks the node and, when it has a geometry and hooks are installed, walks its
 * layers for the other kinds. Each item goes to Judge, which compares it with the reference scene
 * and the items seen so far and then records it in the lists and the Index of its kind. These grow
 * from one Accept to the next, so the answers depend on the visiting order until Reset empties
 * them.
 */
#include "scenegraph/name_clash_visitor.h"

#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// The struct is not copied, so whoever installs it must keep it alive until it is replaced or
// removed.
const OzmNameClashHooks* sHooks = nullptr;

// Texture channels: the layer element kinds 14 to 30.
constexpr int kTextureChannels = 17;
}  // namespace

void OzmSetNameClashHooks(const OzmNameClashHooks* hooks)
{
    sHooks = hooks;
}

const OzmNameClashHooks* OzmGetNameClashHooks()
{
    return sHooks;
}

void OzmNameClashVisitor::Index::Clear()
{
    mSeen.Clear();
    mNames.Clear();
    mClashing.Clear();
    mReferenceNames.Clear();
    // Must be cleared together with the names, or the emptied set would pass for a reference scene
    // without any.
    mReferenceRead = false;
}

OzmNameClashVisitor::OzmNameClashVisitor(OzmScene* reference) : mReference(reference) {}

OzmNameClashVisitor::~OzmNameClashVisitor() = default;

void OzmNameClashVisitor::SetCheck(int kind, bool on)
{
    switch (kind)
    {
    case eNodes:
        mCheckNodes = on;
        break;
    case eMaterials:
        mCheckMaterials = on;
        break;
    case eTextures:
        mCheckTextures = on;
        break;
    case eVideos:
        mCheckVideos = on;
        break;
    // An unknown kind is ignored. A switch affects later items; what is already listed stays.
    default:
        break;
    }
}

void OzmNameClashVisitor::Reset()
{
    OzmNodeVisitor::Reset();
    for (OzmArray<OzmNode*>* list : {&mSeenNodes, &mClashingNodes}) list->Clear();
    for (OzmArray<OzmObject*>* list :
         {&mSeenMaterials, &mClashingMaterials, &mSeenTextures, &mClashingTextures, &mSeenVideos, &mClashingVideos})
        list->Clear();
    // The check switches and the reference scene are kept, so the visitor can walk again with the
    // same settings.
    for (Index& index : mIndex) index.Clear();
}

bool OzmNameClashVisitor::ReferenceHas(Index& index, int kind, const char* name)
{
    if (!mReference) return false;
    if (!index.mReferenceRead)
    {
        // Set before reading, so a scene without names is not read again either. Names changed
        // later go unnoticed until Reset.
        index.mReferenceRead = true;
        if (kind == eNodes)
        {
            // Every node below the root, at any depth.
            OzmArray<OzmNode*> pending;
            if (OzmNode* root = mReference->GetRootNode()) pending.Add(root);
            while (pending.GetCount() > 0)
            {
                // An explicit stack replaces recursion, so a deep hierarchy does not use up the
                // call stack. The order does not matter, as the names go into a set.
                OzmNode* node = pending.RemoveLast();
                for (int i = 0, count = node->GetChildCount(); i < count; ++i)
                    if (OzmNode* child = node->GetChild(i))
                    {
                        index.mReferenceNames.Insert(OzmString(child->GetName()));
                        pending.Add(child);
                    }
            }
        }
        else if (sHooks)
        {
            // ECheck and EItemKind share the numbers 1 to 3, so kind can be handed to the hooks as
            // it is.
            for (int i = 0, count = sHooks->mSceneItemCount(*mReference, kind); i < count; ++i)
                if (OzmObject* item = sHooks->mSceneItem(*mReference, kind, i))
                    index.mReferenceNames.Insert(OzmString(item->GetName()));
        }
    }
    return index.mReferenceNames.FindBy([name](const OzmString& key) { return -key.Compare(name); }) != nullptr;
}

template <class T>
bool OzmNameClashVisitor::Judge(T* item, const char* name, bool checking, OzmArray<T*>& seen, OzmArray<T*>& clashing,
                                Index& index, int kind, bool* clashedInCall)
{
    auto remember = [&]() {
        // Items are told apart by address, so mNames counts distinct items per name however often
        // one is met.
        if (!index.mSeen.Insert(item).mSecond) return;
        if (auto* named = index.mNames.FindBy([name](const OzmString& key) { return -key.Compare(name); }))
            ++named->GetValue();
        else
            index.mNames.Insert(OzmString(name), 1);
    };
    if (!checking)
    {
        // An unchecked kind is listed at each meeting, repeats included, and still counted, so a
        // check turned on later knows these names.
        seen.Add(item);
        remember();
        return false;
    }
    // Presence first: an item met again is no clash with itself.
    const bool met = index.mSeen.Find(item) != nullptr;
    // Asked even for an item met before, and even after an earlier clash in the same call.
    bool clash = ReferenceHas(index, kind, name);
    if (!clash && !(clashedInCall && *clashedInCall))
    {
        auto* named = index.mNames.FindBy([name](const OzmString& key) { return -key.Compare(name); });
        // The item's own entry is taken off. One seen item "Skin" met again gives 1 - 1 = 0, no
        // clash; a second item "Skin" gives 1 - 0 = 1, a clash.
        clash = (named ? named->GetValue() : 0) - (met ? 1 : 0) > 0;
    }
    if (clash)
    {
        // The set keeps the list free of repeats, while the answer is still true at each meeting.
        if (index.mClashing.Insert(item).mSecond) clashing.Add(item);
        if (clashedInCall) *clashedInCall = true;
    }
    if (!met)
    {
        seen.Add(item);
        remember();
    }
    return clash;
}

bool OzmNameClashVisitor::CheckNode(OzmNode* node)
{
    return Judge(node, node->GetName(), mCheckNodes, mSeenNodes, mClashingNodes, mIndex[eNodes], eNodes, nullptr);
}

bool OzmNameClashVisitor::CheckMaterials(const OzmNodeAttribute& attribute, const OzmNode& node)
{
    bool clashed = false;
    bool result = false;
    // Relies on Accept having tested sHooks. The node's materials are judged once per layer that
    // has a material element, all sharing one clashed flag.
    for (int layer = 0, layers = sHooks->mLayerCount(attribute); layer < layers; ++layer)
    {
        if (!sHooks->mHasMaterialElement(attribute, layer)) continue;
        for (int i = 0, count = sHooks->mMaterialCount(node); i < count; ++i)
        {
            OzmObject* material = sHooks->mMaterial(node, i);
            if (!material) continue;
            // The operator |= does not short-circuit, so Judge runs, and lists the item, even when
            // the result is already true.
            result |= Judge(material, material->GetName(), mCheckMaterials, mSeenMaterials, mClashingMaterials,
                            mIndex[eMaterials], eMaterials, &clashed);
        }
    }
    return result;
}

bool OzmNameClashVisitor::CheckTextureChannels(const OzmNodeAttribute& attribute, int kind)
{
    // The hook takes a plain function pointer, so the lambda cannot capture; what it needs travels
    // through the context pointer.
    struct Walk
    {
        OzmNameClashVisitor* mVisitor;
        int mKind;
        bool mClashed;
        bool mResult;
    } walk{this, kind, false, false};
    auto visit = [](void* context, OzmObject* texture) {
        Walk& w = *static_cast<Walk*>(context);
        OzmNameClashVisitor& v = *w.mVisitor;
        if (!texture) return;
        if (w.mKind == eTextures)
        {
            w.mResult |= v.Judge(texture, texture->GetName(), v.mCheckTextures, v.mSeenTextures, v.mClashingTextures,
                                 v.mIndex[eTextures], eTextures, &w.mClashed);
            return;
        }
        // In a video walk the texture only leads to its video, and a texture without one is
        // skipped.
        OzmObject* video = sHooks->mVideo(*texture);
        if (video)
            w.mResult |= v.Judge(video, video->GetName(), v.mCheckVideos, v.mSeenVideos, v.mClashingVideos,
                                 v.mIndex[eVideos], eVideos, &w.mClashed);
    };
    for (int layer = 0, layers = sHooks->mLayerCount(attribute); layer < layers; ++layer)
        for (int channel = 0; channel < kTextureChannels; ++channel)
        {
            // Each element is a check of its own.
            walk.mClashed = false;
            sHooks->mVisitTextures(attribute, layer, channel, &walk, visit);
        }
    return walk.mResult;
}

bool OzmNameClashVisitor::Accept(OzmNode* node)
{
    if (!node) return false;
    bool clash = CheckNode(node);
    const OzmNodeAttribute* attribute = node->GetNodeAttribute();
    if (attribute && sHooks && node->GetGeometry())
    {
        // Every check runs: each fills its lists.
        clash |= CheckMaterials(*attribute, *node);
        clash |= CheckTextureChannels(*attribute, eTextures);
        clash |= CheckTextureChannels(*attribute, eVideos);
    }
    return clash;
}
