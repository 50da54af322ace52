// Native storage of legacy curve-node trees: the node field with its curve,
// "Channel" children, layer ids and types, the next layer and time warps.
#include <cstring>
#include <strings.h>

#include "animation/anim_field_io.h"
#include "animation/anim_utilities.h"
#include "animation/curve/vf_curve.h"
#include "animation/legacy/vf_curve_node.h"
#include "base/ptr_pair_set.h"

namespace
{

constexpr const char* kCorrupted = "Corrupted animation data.";

const char* DataTypeName(const VFCurveNode* node)
{
    VFCurveDataType* type = node->GetDataType();
    return type && type->GetName() ? type->GetName() : "";
}

bool HasDataType(const VFCurveNode* node, const char* name)
{
    return std::strcmp(DataTypeName(node), name) == 0;
}

// The child of parent a stored channel name stands for.
VFCurveNode* MatchChild(VFCurveNode* parent, const char* name)
{
    int count = parent->GetCount();
    if (name[0] && !name[1])
    {
        const char* type = name[0] == 'R'   ? "Lcl Rotation"
                           : name[0] == 'S' ? "Lcl Scaling"
                           : name[0] == 'T' ? "Lcl Translation"
                                            : nullptr;
        if (type)
            for (int i = 0; i < count; ++i)
                if (HasDataType(parent->Get(i), type)) return parent->Get(i);
    }
    for (int i = 0; i < count; ++i)
        if (strcasecmp(parent->Get(i)->GetName(), name) == 0) return parent->Get(i);
    // The name cut at its first '(' and up to two blanks before it.
    const char* paren = std::strchr(name, '(');
    if (!paren) return nullptr;
    size_t length = size_t(paren - name);
    for (int k = 0; k < 2 && length > 0 && name[length - 1] == ' '; ++k) --length;
    for (int i = 0; i < count; ++i)
    {
        const char* child = parent->Get(i)->GetName();
        if (std::strlen(child) == length && strncasecmp(child, name, length) == 0) return parent->Get(i);
    }
    return nullptr;
}

}  // namespace

bool VFCurveNode::FindTimeWarpId(const VFCurveNode* warp, int& id)
{
    OzmPtrPairSet* set = OzmAnimUtilities::GetTimeWarpSet();
    if (!set || !warp) return false;
    for (int i = 0; i < set->GetCount(); ++i)
    {
        void* key = nullptr;
        if (set->GetFromIndex(i, &key) == warp)
        {
            id = int(reinterpret_cast<intptr_t>(key));
            return true;
        }
    }
    return false;
}

VFCurveNode* VFCurveNode::FindTimeWarp(int id)
{
    OzmPtrPairSet* set = OzmAnimUtilities::GetTimeWarpSet();
    if (!set) return nullptr;
    return static_cast<VFCurveNode*>(set->Find(reinterpret_cast<void*>(intptr_t(id))));
}

bool VFCurveNode::Store(OzmAnimFieldIO& file, bool defaultsOnly, bool shortNames, bool suppressUserName,
                        const char* fieldName, bool withColor, int version)
{
    return StoreAt(file, defaultsOnly, shortNames, suppressUserName, fieldName, withColor, version, 0);
}

bool VFCurveNode::StoreAt(OzmAnimFieldIO& file, bool defaultsOnly, bool shortNames, bool suppressUserName,
                          const char* fieldName, bool withColor, int version, int depth)
{
    // Trees built in memory are shallow; a deeper one would not read back.
    if (depth > kMaxStoredDepth) return true;
    const char* name = GetName();
    if (shortNames)
    {
        if (HasDataType(this, "Lcl Translation"))
            name = "T";
        else if (HasDataType(this, "Lcl Rotation"))
            name = "R";
        else if (HasDataType(this, "Lcl Scaling"))
            name = "S";
    }
    file.BeginFieldWrite(fieldName ? fieldName : "Channel");
    file.WriteValueString(name);
    file.BeginBlockWrite();
    if (!suppressUserName && std::strcmp(GetUserName(), GetName()) != 0) file.WriteFieldString("UserName", GetUserName());
    int warpId = 0;
    if (mTimeWarp && FindTimeWarpId(mTimeWarp, warpId)) file.WriteFieldInt("TimeWarpID", warpId);
    if (mCurve) mCurve->Store(file, defaultsOnly, withColor, version);
    for (int i = 0; i < GetCount(); ++i)
        Get(i)->StoreAt(file, defaultsOnly, shortNames, suppressUserName, "Channel", withColor, version, depth + 1);
    if (mLayerId != 0) file.WriteFieldInt("LayerID", mLayerId);
    if (mLayerType != 0) file.WriteFieldInt("LayerType", mLayerType);
    if (mNextLayer && !defaultsOnly)
        mNextLayer->StoreAt(file, defaultsOnly, shortNames, suppressUserName, "LayerChannel", false, version,
                            depth + 1);
    file.EndBlockWrite();
    file.EndFieldWrite();
    return true;
}

VFCurveNode* VFCurveNode::RetrieveChannel(OzmAnimFieldIO& file, VFCurveNode* parent, bool defaultsOnly,
                                          bool createMissing, bool withColor)
{
    return RetrieveChannelAt(file, parent, defaultsOnly, createMissing, withColor, 0);
}

VFCurveNode* VFCurveNode::RetrieveChannelAt(OzmAnimFieldIO& file, VFCurveNode* parent, bool defaultsOnly,
                                            bool createMissing, bool withColor, int depth)
{
    // Occurrences that match nothing are skipped in a loop, not by recursion.
    for (;;)
    {
        if (!file.BeginFieldRead("Channel")) return nullptr;
        OzmString name(file.GetRemainingValueCount() > 0 ? file.ReadValueString() : "");
        if (name.IsEmpty()) file.ReportFailure("Incomplete Animation data.");
        VFCurveNode* node = parent ? MatchChild(parent, name.Buffer()) : nullptr;
        if (!node && ((parent && parent->GetCurve()) || !createMissing))
        {
            file.EndFieldRead();
            withColor = false;
            continue;
        }
        if (depth >= kMaxStoredDepth)
        {
            file.ReportFailure(kCorrupted);
            file.EndFieldRead();
            return nullptr;
        }
        if (!node)
        {
            node = new VFCurveNode(name.Buffer(), name.Buffer(), nullptr, 0, 0);
            if (parent) parent->Add(node);
        }
        RetrieveContentAt(node, file, defaultsOnly, createMissing, withColor, depth);
        file.EndFieldRead();
        if (node->mLayerId > 0 && parent && parent->GetLayerReference())
        {
            VFCurveNode* reference = parent->GetLayerReference();
            for (int i = 0; i < reference->GetCount(); ++i)
            {
                VFCurveNode* child = reference->Get(i);
                if (strcasecmp(child->GetName(), node->GetName()) == 0)
                {
                    node->SetLayerReference(child);
                    node->SetNameRecord(child->GetNameRecord());
                    break;
                }
            }
        }
        return node;
    }
}

bool VFCurveNode::RetrieveContent(VFCurveNode* node, OzmAnimFieldIO& file, bool defaultsOnly, bool createMissing,
                                  bool withColor)
{
    return RetrieveContentAt(node, file, defaultsOnly, createMissing, withColor, 0);
}

bool VFCurveNode::RetrieveContentAt(VFCurveNode* node, OzmAnimFieldIO& file, bool defaultsOnly, bool createMissing,
                                    bool withColor, int depth)
{
    if (!node || !file.BeginBlockRead()) return false;
    if (file.BeginFieldRead("UserName"))
    {
        const char* userName = file.GetRemainingValueCount() > 0 ? file.ReadValueString() : "";
        if (userName[0] && node->mNames) node->mNames->mUserName = OzmString(userName);
        file.EndFieldRead();
    }
    if (node->mCurve)
    {
        VFCurve::RetrieveOrCreate(file, node->mCurve, defaultsOnly, withColor);
    }
    else if (VFCurve* curve = VFCurve::RetrieveOrCreate(file, nullptr, defaultsOnly, withColor))
    {
        if (node->GetCount() == 0)
            node->mCurve = curve;
        else
            delete curve;
    }
    node->mLayerId = file.ReadFieldInt("LayerID", 0);
    node->SetLayerType(file.ReadFieldInt("LayerType", 0));
    while (RetrieveChannelAt(file, node, defaultsOnly, createMissing, withColor, depth + 1))
    {
    }
    RetrieveLayerChannelAt(file, node, defaultsOnly, depth + 1);
    int warpId = file.ReadFieldInt("TimeWarpID", 0);
    if (warpId != 0)
    {
        if (VFCurveNode* warp = FindTimeWarp(warpId))
        {
            const char* name = node->GetName();
            bool component = (std::strcmp(name, "X") == 0 || std::strcmp(name, "Y") == 0 ||
                              std::strcmp(name, "Z") == 0) &&
                             node->mParent && node->mLayerId == 0;
            (component ? node->mParent : node)->SetTimeWarp(warp);
        }
    }
    file.EndBlockRead();

    const char* name = node->GetName();
    if (HasDataType(node, "Lcl Rotation") || std::strcmp(name, "R") == 0)
    {
        if (node->GetCount() == 3)
            node->SetLayerType(eLayerRotation);
        else if (node->mLayerType == eLayerRotation)
            node->SetLayerType(0);
    }
    if (HasDataType(node, "Lcl Translation") || std::strcmp(name, "T") == 0 || std::strstr(name, "Translation"))
        node->SetLayerType(1);
    if (HasDataType(node, "Lcl Scaling") || std::strcmp(name, "S") == 0 || std::strstr(name, "Scaling"))
        node->SetLayerType(eLayerMultiplicative);
    if (file.GetCurrentSectionVersion() == 4000 && node->mLayerType != 0)
    {
        bool reset = (std::strchr(name, 'R') && std::strcmp(name, "R") != 0 && HasDataType(node, "Lcl Rotation")) ||
                     (std::strchr(name, 'T') && std::strcmp(name, "T") != 0 && HasDataType(node, "Lcl Translation")) ||
                     (std::strchr(name, 'S') && std::strcmp(name, "S") != 0 && HasDataType(node, "Lcl Scaling"));
        if (reset) node->SetLayerType(0);
    }
    return true;
}

VFCurveNode* VFCurveNode::RetrieveLayerChannel(OzmAnimFieldIO& file, VFCurveNode* node, bool defaultsOnly)
{
    return RetrieveLayerChannelAt(file, node, defaultsOnly, 0);
}

VFCurveNode* VFCurveNode::RetrieveLayerChannelAt(OzmAnimFieldIO& file, VFCurveNode* node, bool defaultsOnly,
                                                 int depth)
{
    if (!node || !file.BeginFieldRead("LayerChannel")) return nullptr;
    if (depth >= kMaxStoredDepth)
    {
        file.ReportFailure(kCorrupted);
        file.EndFieldRead();
        return nullptr;
    }
    VFCurveNode* layer = new VFCurveNode(*node);
    node->SetNextLayer(layer, false);
    layer->SetLayerReference(node->GetLayerReference());
    RetrieveContentAt(layer, file, defaultsOnly, true, false, depth);
    file.EndFieldRead();
    return layer;
}
