#include "animation/legacy/vf_curve_node.h"

namespace {

int AsciiLower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        int ca = AsciiLower(static_cast<unsigned char>(*a));
        int cb = AsciiLower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

}  // namespace

OzmTime VFCurveSettings::GetResamplingPeriod()
{
    // The legacy 1539538600 ticks of the older 46,186,158,000-per-second
    // base are 1/30 s.
    return OzmTime(OzmTime::kTicksPerSecond / 30);
}

// ---------------------------------------------------------------------------
// Construction

VFCurveNode::VFCurveNode(const char* name, const char* userName, VFCurveDataType* dataType, int layerType, int layerId)
    : mQuatMode(0), mNames(new VFCurveNodeNameRecord), mRefCount(0), mCurve(nullptr), mTimeWarp(nullptr),
      mNextLayer(nullptr), mLayerReference(this), mParent(nullptr), mLayerType(0), mLayerId(layerId), mRotationOrder(0),
      mCacheState(1), mCacheCount(0), mCache{0.0, 0.0, 0.0, 0.0}, mCacheTime(OzmTime::kInfinite), mRotationKeys(nullptr)
{
    mNames->mName = OzmString(name ? name : "");
    mNames->mUserName = OzmString(userName ? userName : "");
    mNames->mDataType = dataType;
    SetLayerType(layerType);
}

VFCurveNode::VFCurveNode(VFCurveNode& other)
    : mQuatMode(other.mQuatMode), mNames(other.mNames), mRefCount(0), mCurve(nullptr), mTimeWarp(nullptr),
      mNextLayer(nullptr), mLayerReference(this), mParent(nullptr), mLayerType(0), mLayerId(0),
      mRotationOrder(other.mRotationOrder), mCacheState(other.mCacheState),
      mCacheCount(other.mCacheCount), mCache{other.mCache[0], other.mCache[1], other.mCache[2], other.mCache[3]},
      mCacheTime(other.mCacheTime), mRotationKeys(nullptr)
{
    ++mNames->mRefCount;
    SetLayerType(other.mLayerType);
}

VFCurveNode::~VFCurveNode()
{
    Clear();
    if (mParent)
    {
        int index = mParent->mChildren.Find(this);
        if (index >= 0) mParent->mChildren.RemoveAt(index);
    }
    ReleaseNames();
    delete mRotationKeys;
}

VFCurveNode* VFCurveNode::Create(const char* name, VFCurveDataType* dataType, int layerType, int layerId)
{
    bool warp = dataType == VFCurveDataTypeTimeWarp;
    return new VFCurveNode(name, warp ? "" : name, dataType, layerType, layerId);
}

VFCurveNode* VFCurveNode::Create(const char* name, const char* userName, const char* dataTypeName, int layerType,
                                 int layerId)
{
    return new VFCurveNode(name, userName, dataTypeName ? VFCurveDataTypeRegistry::Find(dataTypeName) : nullptr,
                           layerType, layerId);
}

void VFCurveNode::Release(VFCurveNode* node)
{
    if (node && --node->mRefCount <= 0) delete node;
}

void VFCurveNode::ReleaseNames()
{
    if (mNames && --mNames->mRefCount <= 0) delete mNames;
    mNames = nullptr;
}

// ---------------------------------------------------------------------------
// Tree

void VFCurveNode::Clear()
{
    for (int i = mChildren.GetCount() - 1; i >= 0; --i)
    {
        VFCurveNode* child = mChildren.GetAt(i);
        child->mParent = nullptr;
        mChildren.RemoveAt(i);
        delete child;
    }
    mChildren.Clear();
    delete mCurve;
    mCurve = nullptr;
    VFCurveNode* next = mNextLayer;
    mNextLayer = nullptr;
    Release(next);
    mLayerReference = this;
    VFCurveNode* warp = mTimeWarp;
    mTimeWarp = nullptr;
    Release(warp);
}

int VFCurveNode::Add(VFCurveNode* child)
{
    if (!child) return -1;
    child->mParent = this;
    return mChildren.Add(child);
}

VFCurveNode* VFCurveNode::Remove(int index)
{
    if (index < 0 || index >= mChildren.GetCount()) return nullptr;
    VFCurveNode* child = mChildren.RemoveAt(index);
    child->mParent = nullptr;
    return child;
}

void VFCurveNode::Delete(int index)
{
    delete Remove(index);
}

VFCurveNode* VFCurveNode::Get(int index) const
{
    return index >= 0 && index < mChildren.GetCount() ? mChildren.GetAt(index) : nullptr;
}

bool VFCurveNode::IsChild(const VFCurveNode* node, bool recursive) const
{
    for (int i = 0; i < mChildren.GetCount(); ++i)
    {
        const VFCurveNode* child = mChildren.GetAt(i);
        if (child == node || (recursive && child->IsChild(node, true))) return true;
    }
    return false;
}

VFCurveNode* VFCurveNode::FindByDataType(const VFCurveDataType* dataType) const
{
    for (int i = 0; i < mChildren.GetCount(); ++i)
        if (mChildren.GetAt(i)->GetDataType() == dataType) return mChildren.GetAt(i);
    return nullptr;
}

int VFCurveNode::Find(const VFCurveNode* node) const
{
    for (int i = 0; i < mChildren.GetCount(); ++i)
        if (mChildren.GetAt(i) == node) return i;
    return -1;
}

int VFCurveNode::Find(const char* name) const
{
    if (!name) return -1;
    for (int i = 0; i < mChildren.GetCount(); ++i)
        if (CompareNoCase(mChildren.GetAt(i)->GetName(), name) == 0) return i;
    return -1;
}

int VFCurveNode::AddSorted(VFCurveNode* child)
{
    if (!child) return -1;
    child->mParent = this;
    int count = mChildren.GetCount();
    for (int i = 0; i < count; ++i)
        if (CompareNoCase(child->GetName(), mChildren.GetAt(i)->GetName()) <= 0) return mChildren.InsertAt(i, child);
    return mChildren.Add(child);
}

const char* VFCurveNode::GetName() const
{
    return mNames ? mNames->mName.Buffer() : "";
}

const char* VFCurveNode::GetUserName() const
{
    return mNames ? mNames->mUserName.Buffer() : "";
}

VFCurveDataType* VFCurveNode::GetDataType() const
{
    return mNames ? mNames->mDataType : nullptr;
}

void VFCurveNode::SetNameRecord(VFCurveNodeNameRecord* record)
{
    if (record) ++record->mRefCount;
    ReleaseNames();
    mNames = record;
}

// ---------------------------------------------------------------------------
// Curve and time warp

VFCurve* VFCurveNode::SetCurve(VFCurve* curve, bool deletePrevious)
{
    if (curve == mCurve) return nullptr;
    VFCurve* previous = mCurve;
    mCurve = curve;
    if (deletePrevious)
    {
        delete previous;
        return nullptr;
    }
    return previous;
}

void VFCurveNode::EnsureCurves()
{
    if (mChildren.GetCount() == 0)
    {
        if (!mCurve) mCurve = VFCurveCreate();
        return;
    }
    for (int i = 0; i < mChildren.GetCount(); ++i) mChildren.GetAt(i)->EnsureCurves();
}

bool VFCurveNode::SetTimeWarp(VFCurveNode* warp)
{
    if (warp == mTimeWarp) return true;
    // A warp that is this node or holds it, or whose chain of warps reaches
    // such a node, would make evaluation recurse without end.
    for (VFCurveNode* w = warp; w; w = w->mTimeWarp)
        if (w == this || w->IsChild(this, true)) return false;
    VFCurveNode* previous = mTimeWarp;
    mTimeWarp = warp;
    if (warp) ++warp->mRefCount;
    Release(previous);
    return true;
}

// ---------------------------------------------------------------------------
// Layers

void VFCurveNode::SetNextLayer(VFCurveNode* node, bool deletePrevious)
{
    if (node == mNextLayer) return;
    VFCurveNode* previous = mNextLayer;
    mNextLayer = node;
    if (deletePrevious) delete previous;
}

void VFCurveNode::SetLayerType(int type, VFCurveNode* layerReference)
{
    if (type == mLayerType) return;
    int count = mChildren.GetCount();
    int wanted = type == eLayerRotation ? 3 : type == eLayerQuaternion ? 4 : count;
    if (wanted != count)
    {
        if (count == 3 && type == eLayerQuaternion)
        {
            VFCurveNode* w = new VFCurveNode("W", "W", VFCurveDataTypeNumber, 0, mLayerId);
            w->mCurve = VFCurveCreate();
            if (layerReference) w->mLayerReference = layerReference;
            Add(w);
        }
        else if (count == 4 && mLayerType == eLayerQuaternion && type == eLayerRotation)
        {
            Delete(3);
        }
    }
    mLayerType = type;
}

void VFCurveNode::SetRotationOrder(int order)
{
    for (VFCurveNode* n = this; n; n = n->mNextLayer) n->mRotationOrder = order;
}

void VFCurveNode::SetQuaternionInterpolation(OzmUInt16 mode)
{
    for (VFCurveNode* n = this; n; n = n->mNextLayer) n->mQuatMode = mode;
    if (mLayerReference) mLayerReference->InvalidateCache(0, true);
}

VFCurveNode* VFCurveNode::FindLayer(int layerId)
{
    for (VFCurveNode* n = this; n; n = n->mNextLayer)
    {
        if (n->mLayerId == layerId) return n;
        if (n->mLayerId > layerId) return nullptr;
    }
    return nullptr;
}

VFCurveNode* VFCurveNode::AddLayer(int layerId, bool deletePrevious)
{
    VFCurveNode* layer = Clone(false, false, true, layerId);
    SetNextLayer(layer, deletePrevious);
    int type = mLayerType;
    auto neutralAt = [type](int i) {
        return type == eLayerMultiplicative ? 1.0 : (type == eLayerQuaternion && i == 3 ? 1.0 : 0.0);
    };
    if (mCurve && layer->mCurve)
    {
        layer->mCurve->SetDefaultValue(OzmFloat(neutralAt(0)));
        const OzmFloat* c = mCurve->GetColor();
        layer->mCurve->SetColor(c[0], c[1], c[2]);
    }
    for (int i = 0; i < mChildren.GetCount() && i < layer->mChildren.GetCount(); ++i)
    {
        VFCurve* source = mChildren.GetAt(i)->mCurve;
        VFCurve* target = layer->mChildren.GetAt(i)->mCurve;
        if (!source || !target) continue;
        target->SetDefaultValue(OzmFloat(neutralAt(i)));
        const OzmFloat* c = source->GetColor();
        target->SetColor(c[0], c[1], c[2]);
    }
    return layer;
}

void VFCurveNode::EnsureLayer(int layerId)
{
    if (layerId == mLayerId) return;
    if (!mNextLayer)
    {
        if (layerId != 0) AddLayer(layerId, true);
        return;
    }
    VFCurveNode* last = this;
    while (last->mNextLayer && last->mNextLayer->mLayerId < layerId) last = last->mNextLayer;
    VFCurveNode* following = last->mNextLayer;
    if (following && following->mLayerId == layerId) return;
    if (last->mLayerId >= layerId) return;
    if (!following)
    {
        last->AddLayer(layerId, true);
        return;
    }
    last->mNextLayer = nullptr;
    VFCurveNode* added = last->AddLayer(layerId, true);
    added->mNextLayer = following;
}

VFCurveNode* VFCurveNode::Clone(bool shareNameRecord, bool copyCurves, bool newEmptyCurves, int layerId)
{
    VFCurveNode* copy;
    if (shareNameRecord)
    {
        copy = new VFCurveNode(*this);
    }
    else
    {
        int id = layerId == -1 ? mLayerId : layerId;
        copy = new VFCurveNode(GetName(), GetUserName(), GetDataType(), mLayerType, id);
        copy->SetQuaternionInterpolation(mQuatMode);
        copy->SetRotationOrder(mRotationOrder);
        if (id != 0) copy->mLayerReference = mLayerReference;
    }
    if (mCurve)
    {
        if (copyCurves)
            copy->mCurve = mCurve->Clone();
        else if (newEmptyCurves)
            copy->mCurve = VFCurveCreate();
    }
    for (int i = 0; i < mChildren.GetCount(); ++i)
    {
        VFCurveNode* child = mChildren.GetAt(i)->Clone(shareNameRecord, copyCurves, newEmptyCurves, layerId);
        copy->Add(child);
    }
    return copy;
}

VFCurveNode* VFCurveNode::FindNode(const char* name)
{
    if (!name) return nullptr;
    VFCurveDataType* special = nullptr;
    if (name[0] == 'T' && name[1] == 0)
        special = VFCurveDataTypeLclTranslation;
    else if (name[0] == 'R' && name[1] == 0)
        special = VFCurveDataTypeLclRotation;
    else if (name[0] == 'S' && name[1] == 0)
        special = VFCurveDataTypeLclScaling;
    struct Walk
    {
        static VFCurveNode* Run(VFCurveNode* node, const char* name, VFCurveDataType* special)
        {
            for (int i = 0; i < node->GetCount(); ++i)
            {
                VFCurveNode* child = node->Get(i);
                if (CompareNoCase(child->GetName(), name) == 0) return child;
                if (special && child->GetDataType() == special) return child;
                if (VFCurveNode* found = Run(child, name, special)) return found;
            }
            return nullptr;
        }
    };
    return Walk::Run(this, name, special);
}

void VFCurveNode::InvalidateCache(int layerId, bool upperLayers)
{
    if (layerId == mLayerId)
    {
        if (mCurve) mCurve->ClearCandidate();
        mCacheState = 1;
        mCacheTime = OzmTime(OzmTime::kInfinite);
        for (int i = 0; i < mChildren.GetCount(); ++i) mChildren.GetAt(i)->InvalidateCache(layerId, false);
        if (upperLayers && mNextLayer)
        {
            mNextLayer->InvalidateCache(mNextLayer->mLayerId, true);
        }
        return;
    }
    if (mNextLayer && mNextLayer->mLayerId <= layerId) mNextLayer->InvalidateCache(layerId, upperLayers);
}
