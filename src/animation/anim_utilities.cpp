#include "animation/anim_utilities.h"

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "objects/object.h"

namespace
{
thread_local OzmPtrPairSet* tTimeWarpSet = nullptr;

// The property's first source curve node when the property is animatable.
OzmAnimCurveNode* FirstCurveNode(const OzmProperty& property)
{
    if (!property.IsValid() || !property.GetFlag(OzmPropertyFlags::eAnimatable)) return nullptr;
    OzmObject* node = property.GetSrcObject(OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId), 0);
    return static_cast<OzmAnimCurveNode*>(node);
}

bool ChannelHasKeys(const OzmAnimCurveNode* node, int channel)
{
    const OzmAnimCurve* curve = node->GetCurve(channel, 0);
    return curve && curve->KeyGetCount() > 0;
}
}  // namespace

bool OzmAnimUtilities::IsAnimated(OzmObject* object)
{
    if (!object || !OzmAnimCurveNode::ClassId.IsValid()) return false;
    const OzmProperty& root = object->RootProperty;
    for (OzmProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p))
    {
        const OzmAnimCurveNode* node = FirstCurveNode(p);
        if (!node) continue;
        for (int c = 0, n = node->GetChannelsCount(); c < n; ++c)
            if (ChannelHasKeys(node, c)) return true;
    }
    return false;
}

bool OzmAnimUtilities::IsChannelAnimated(OzmObject* object, const char* propertyName, const char* channelName)
{
    if (!object || !propertyName || !OzmAnimCurveNode::ClassId.IsValid()) return false;
    const OzmAnimCurveNode* node = FirstCurveNode(object->RootProperty.Find(propertyName, true));
    if (!node) return false;
    const int channel = node->GetChannelIndex(channelName);
    return channel >= 0 && channel < node->GetChannelsCount() && ChannelHasKeys(node, channel);
}

void OzmAnimUtilities::SetTimeWarpSet(OzmPtrPairSet* set)
{
    tTimeWarpSet = set;
}

OzmPtrPairSet* OzmAnimUtilities::GetTimeWarpSet()
{
    return tTimeWarpSet;
}
