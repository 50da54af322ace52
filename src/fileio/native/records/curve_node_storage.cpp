// Native storage of legacy curve-node trees: the node field with its curve,
// "Channel" children, layer ids and types, the next layer and time warps.
#include <cstdint>
#include <cstring>

#include "animation/curve/vf_curve.h"
#include "animation/legacy/vf_curve_node.h"
#include "base/ptr_pair_set.h"
#include "fileio/native/codec/io_anim_fields.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/curve_storage.h"
#include "platform/text_case.h"

namespace {

constexpr const char* kCorrupted = "Corrupted animation data.";

const char* DataTypeName(const VFCurveNode* node)
{
    // A node without a type, or with an unnamed one, gives "", so callers can compare without a
    // null test.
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
    // Three attempts, the first hit winning: a single letter by data type, the whole name, then
    // the name without its parenthesised tail. Name comparisons ignore case.
    int count = parent->GetCount();
    if (name[0] && !name[1])
    {
        // "T" finds the child typed "Lcl Translation" whatever that child is called; with no such
        // child, the letter is still tried as a name below.
        const char* type = name[0] == 'R'   ? "Lcl Rotation"
                           : name[0] == 'S' ? "Lcl Scaling"
                           : name[0] == 'T' ? "Lcl Translation"
                                            : nullptr;
        if (type)
            for (int i = 0; i < count; ++i)
                if (HasDataType(parent->Get(i), type)) return parent->Get(i);
    }
    for (int i = 0; i < count; ++i)
        if (OzmPlatformCompareNoCase(parent->Get(i)->GetName(), name) == 0) return parent->Get(i);
    // The name cut at its first '(' and up to two blanks before it.
    const char* paren = std::strchr(name, '(');
    if (!paren) return nullptr;
    size_t length = size_t(paren - name);
    // "Gain  (x)" is cut to "Gain"; with three blanks before the parenthesis one would remain and
    // count as part of the name.
    for (int k = 0; k < 2 && length > 0 && name[length - 1] == ' '; ++k) --length;
    for (int i = 0; i < count; ++i)
    {
        const char* child = parent->Get(i)->GetName();
        // The lengths must agree too, since a comparison limited to length characters would also
        // accept a child whose name merely begins with the cut name.
        if (std::strlen(child) == length && OzmPlatformCompareNoCase(child, name, length) == 0) return parent->Get(i);
    }
    return nullptr;
}

// Maps stored ids to time-warp nodes, separately for each thread. While it is null, warps are
// neither written nor resolved on that thread.
thread_local OzmPtrPairSet* tTimeWarpSet = nullptr;

// The id of warp in the calling thread's time-warp set.
bool FindTimeWarpId(const VFCurveNode* warp, int& id)
{
    OzmPtrPairSet* set = tTimeWarpSet;
    if (!set || !warp) return false;
    // The set is keyed by id, so finding the id of a node means walking the entries.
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

VFCurveNode* FindTimeWarp(int id)
{
    OzmPtrPairSet* set = tTimeWarpSet;
    if (!set) return nullptr;
    // The key is the id itself widened to pointer size, not an address.
    return static_cast<VFCurveNode*>(set->Find(reinterpret_cast<void*>(intptr_t(id))));
}

constexpr int kMaxStoredDepth = VFCurveNode::kMaxStoredDepth;

// Declared ahead because content, channels and layers read one another recursively.
bool RetrieveContentAt(VFCurveNode* node, OzmIOAnimFields& fields, bool defaultsOnly, bool createMissing,
                       bool withColor, int depth);
VFCurveNode* RetrieveLayerChannelAt(OzmIOAnimFields& fields, VFCurveNode* node, bool defaultsOnly, int depth);

bool StoreAt(VFCurveNode& node, OzmIOAnimFields& fields, bool defaultsOnly, bool shortNames, bool suppressUserName,
             const char* fieldName, bool withColor, int version, int depth)
{
    // Trees built in memory are shallow; a deeper one would not read back.
    if (depth > kMaxStoredDepth) return true;
    OzmIO& file = fields.IO();
    const char* name = node.GetName();
    if (shortNames)
    {
        if (HasDataType(&node, "Lcl Translation"))
            name = "T";
        else if (HasDataType(&node, "Lcl Rotation"))
            name = "R";
        else if (HasDataType(&node, "Lcl Scaling"))
            name = "S";
    }
    file.BeginFieldWrite(fieldName ? fieldName : "Channel");
    file.WriteValueString(name);
    file.BeginBlockWrite();
    // A user name equal to the node's name is left out.
    if (!suppressUserName && std::strcmp(node.GetUserName(), node.GetName()) != 0)
        file.WriteFieldString("UserName", node.GetUserName());
    int warpId = 0;
    // A warp that the thread's set does not hold has no id, and the node is then written without
    // one.
    if (node.GetTimeWarp() && FindTimeWarpId(node.GetTimeWarp(), warpId)) file.WriteFieldInt("TimeWarpID", warpId);
    if (node.GetCurve()) OzmNativeStoreCurve(*node.GetCurve(), fields, defaultsOnly, withColor, version);
    for (int i = 0; i < node.GetCount(); ++i)
        StoreAt(*node.Get(i), fields, defaultsOnly, shortNames, suppressUserName, "Channel", withColor, version,
                depth + 1);
    // Zero ids and types are omitted; RetrieveContentAt falls back to 0 for them.
    if (node.GetLayerId() != 0) file.WriteFieldInt("LayerID", node.GetLayerId());
    if (node.GetLayerType() != 0) file.WriteFieldInt("LayerType", node.GetLayerType());
    // The next layer is nested inside this node's block, so a chain of layers adds depth just as
    // children do. Layers are written without curve colours.
    if (node.GetNextLayer() && !defaultsOnly)
        StoreAt(*node.GetNextLayer(), fields, defaultsOnly, shortNames, suppressUserName, "LayerChannel", false,
                version, depth + 1);
    file.EndBlockWrite();
    file.EndFieldWrite();
    return true;
}

VFCurveNode* RetrieveChannelAt(OzmIOAnimFields& fields, VFCurveNode* parent, bool defaultsOnly, bool createMissing,
                               bool withColor, int depth)
{
    OzmIO& file = fields.IO();
    // Occurrences that match nothing are skipped in a loop, not by recursion.
    for (;;)
    {
        // Null here tells the loop in RetrieveContentAt that no channel is left.
        if (!file.BeginFieldRead("Channel")) return nullptr;
        OzmString name(file.GetRemainingValueCount() > 0 ? file.ReadValueString() : "");
        if (name.IsEmpty()) fields.ReportFailure("Incomplete Animation data.");
        VFCurveNode* node = parent ? MatchChild(parent, name.Buffer()) : nullptr;
        // An unmatched channel is skipped when new nodes are not wanted, or when the parent has a
        // curve: a node carries either a curve or children here.
        if (!node && ((parent && parent->GetCurve()) || !createMissing))
        {
            file.EndFieldRead();
            withColor = false;
            continue;
        }
        // Tested before a node is created, so giving up leaves nothing to release; the opened
        // field still has to be closed.
        if (depth >= kMaxStoredDepth)
        {
            fields.ReportFailure(kCorrupted);
            file.EndFieldRead();
            return nullptr;
        }
        if (!node)
        {
            node = new VFCurveNode(name.Buffer(), name.Buffer(), nullptr, 0, 0);
            // Without a parent the new node is handed back unattached.
            if (parent) parent->Add(node);
        }
        RetrieveContentAt(node, fields, defaultsOnly, createMissing, withColor, depth);
        file.EndFieldRead();
        // Must follow the content read, which sets the layer id. A channel on an upper layer is
        // tied to the child of the same name under its parent's reference, and takes over that
        // child's name record.
        if (node->GetLayerId() > 0 && parent && parent->GetLayerReference())
        {
            VFCurveNode* reference = parent->GetLayerReference();
            for (int i = 0; i < reference->GetCount(); ++i)
            {
                VFCurveNode* child = reference->Get(i);
                if (OzmPlatformCompareNoCase(child->GetName(), node->GetName()) == 0)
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

bool RetrieveContentAt(VFCurveNode* node, OzmIOAnimFields& fields, bool defaultsOnly, bool createMissing,
                       bool withColor, int depth)
{
    OzmIO& file = fields.IO();
    if (!node || !file.BeginBlockRead()) return false;
    if (file.BeginFieldRead("UserName"))
    {
        const char* userName = file.GetRemainingValueCount() > 0 ? file.ReadValueString() : "";
        if (userName[0] && node->GetNameRecord()) node->GetNameRecord()->mUserName = OzmString(userName);
        file.EndFieldRead();
    }
    // An existing curve is refilled in place. Otherwise a curve found in the block is kept only if
    // the node has no children, and deleted if it has.
    if (node->GetCurve())
    {
        OzmNativeRetrieveCurve(fields, node->GetCurve(), defaultsOnly, withColor);
    }
    else if (VFCurve* curve = OzmNativeRetrieveCurve(fields, nullptr, defaultsOnly, withColor))
    {
        if (node->GetCount() == 0)
            node->SetCurve(curve, false);
        else
            delete curve;
    }
    node->SetLayerId(fields.ReadFieldInt("LayerID", 0));
    node->SetLayerType(fields.ReadFieldInt("LayerType", 0));
    // Each call consumes one channel and attaches or updates one child.
    while (RetrieveChannelAt(fields, node, defaultsOnly, createMissing, withColor, depth + 1))
    {}
    // Comes after the curve, layer ids and channels, because the layer starts as a copy of this
    // node.
    RetrieveLayerChannelAt(fields, node, defaultsOnly, depth + 1);
    int warpId = fields.ReadFieldInt("TimeWarpID", 0);
    if (warpId != 0)
    {
        if (VFCurveNode* warp = FindTimeWarp(warpId))
        {
            const char* name = node->GetName();
            // On the base layer a warp stored on an "X", "Y" or "Z" channel is set on its parent:
            // id 7 read under "X" of "T" ends up on "T". Other nodes take it themselves.
            bool component =
                (std::strcmp(name, "X") == 0 || std::strcmp(name, "Y") == 0 || std::strcmp(name, "Z") == 0) &&
                node->GetParent() && node->GetLayerId() == 0;
            (component ? node->GetParent() : node)->SetTimeWarp(warp);
        }
    }
    file.EndBlockRead();

    const char* name = node->GetName();
    if (HasDataType(node, "Lcl Rotation") || std::strcmp(name, "R") == 0)
    {
        // The rotation layer type is kept only for a node with exactly three children; any other
        // rotation node carrying it drops to 0.
        if (node->GetCount() == 3)
            node->SetLayerType(VFCurveNode::eLayerRotation);
        else if (node->GetLayerType() == VFCurveNode::eLayerRotation)
            node->SetLayerType(0);
    }
    // These tests run after the stored "LayerType" was applied, so for translation and scaling
    // nodes the name or data type overrides the stored value.
    if (HasDataType(node, "Lcl Translation") || std::strcmp(name, "T") == 0 || std::strstr(name, "Translation"))
        node->SetLayerType(1);
    if (HasDataType(node, "Lcl Scaling") || std::strcmp(name, "S") == 0 || std::strstr(name, "Scaling"))
        node->SetLayerType(VFCurveNode::eLayerMultiplicative);
    if (file.GetCurrentSectionVersion() == 4000 && node->GetLayerType() != 0)
    {
        // In section version 4000 a typed node keeps its layer type only under its one-letter name
        // or a name lacking that capital letter: an "Lcl Rotation" node named "R" keeps it, one
        // named "Rotation" goes back to 0.
        bool reset = (std::strchr(name, 'R') && std::strcmp(name, "R") != 0 && HasDataType(node, "Lcl Rotation")) ||
                     (std::strchr(name, 'T') && std::strcmp(name, "T") != 0 && HasDataType(node, "Lcl Translation")) ||
                     (std::strchr(name, 'S') && std::strcmp(name, "S") != 0 && HasDataType(node, "Lcl Scaling"));
        if (reset) node->SetLayerType(0);
    }
    return true;
}

VFCurveNode* RetrieveLayerChannelAt(OzmIOAnimFields& fields, VFCurveNode* node, bool defaultsOnly, int depth)
{
    OzmIO& file = fields.IO();
    if (!node || !file.BeginFieldRead("LayerChannel")) return nullptr;
    if (depth >= kMaxStoredDepth)
    {
        fields.ReportFailure(kCorrupted);
        file.EndFieldRead();
        return nullptr;
    }
    VFCurveNode* layer = new VFCurveNode(*node);
    // Linked before its content is read, so the node already holds the layer however that read
    // ends. A "LayerChannel" inside the content extends the chain from this layer.
    node->SetNextLayer(layer, false);
    layer->SetLayerReference(node->GetLayerReference());
    RetrieveContentAt(layer, fields, defaultsOnly, true, false, depth);
    file.EndFieldRead();
    return layer;
}

}  // namespace

void OzmIOAnimFields::SetTimeWarpSet(OzmPtrPairSet* set)
{
    // Only the pointer is kept: the set must outlive the reads and writes made on this thread, or
    // be replaced with null first.
    tTimeWarpSet = set;
}

OzmPtrPairSet* OzmIOAnimFields::GetTimeWarpSet()
{
    return tTimeWarpSet;
}

bool OzmNativeStoreCurveNode(VFCurveNode& node, OzmIOAnimFields& fields, bool defaultsOnly, bool shortNames,
                             bool suppressUserName, const char* fieldName, bool withColor, int version)
{
    // The public entries start at depth 0; the recursion counts from there.
    return StoreAt(node, fields, defaultsOnly, shortNames, suppressUserName, fieldName, withColor, version, 0);
}

VFCurveNode* OzmNativeRetrieveChannel(OzmIOAnimFields& fields, VFCurveNode* parent, bool defaultsOnly,
                                      bool createMissing, bool withColor)
{
    return RetrieveChannelAt(fields, parent, defaultsOnly, createMissing, withColor, 0);
}

bool OzmNativeRetrieveChannelContent(VFCurveNode* node, OzmIOAnimFields& fields, bool defaultsOnly, bool createMissing,
                                     bool withColor)
{
    // For a caller that has already entered the node's field: only the block is read here, and the
    // field is left for the caller to end.
    return RetrieveContentAt(node, fields, defaultsOnly, createMissing, withColor, 0);
}

VFCurveNode* OzmNativeRetrieveLayerChannel(OzmIOAnimFields& fields, VFCurveNode* node, bool defaultsOnly)
{
    // The layer returned is already linked as the node's next layer.
    return RetrieveLayerChannelAt(fields, node, defaultsOnly, 0);
}
