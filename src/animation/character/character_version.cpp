// Moving a character between the older and the current sense of its roll
// properties, animation included.

#include <cmath>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/character/character.h"
#include "objects/criteria.h"
#include "objects/data_type.h"
#include "objects/manager.h"
#include "scenegraph/scene.h"

namespace {
// The properties whose sense differs between the two kinds of version. UpgradeVersion and
// ConvertToVersion both walk this list, so a name added here is inverted by both.
const char* const kInvertedProperties[] = {"LeftLegRoll", "RightLegRoll", "LeftForeArmRoll", "RightForeArmRoll"};

// The property's curve node that is also a member of layer; null when none.
OzmAnimCurveNode* CurveNodeInLayer(const OzmProperty& property, const OzmObject& layer)
{
    const OzmCriteria nodes = OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId);
    const int count = property.GetSrcObjectCount(nodes);
    for (int i = 0; i < count; ++i)
    {
        OzmObject* candidate = property.GetSrcObject(nodes, i);
        // A property can hold several curve nodes, for instance one for each layer; the first that
        // is also a source of layer is taken. The cast relies on the class criterion used for the
        // query.
        if (candidate && layer.IsConnectedSrcObject(candidate)) return static_cast<OzmAnimCurveNode*>(candidate);
    }
    return nullptr;
}

// Mirrors the value of channel 0 and the keys of its curves. InvertProperty passes only eOzmDouble
// or eOzmBool, which is why the else branches may take the type to be bool.
void InvertCurveNode(OzmAnimCurveNode& node, EOzmType type)
{
    OzmProperty channel = node.GetChannel(0);
    // Guards the channel's own value only; the curve loop further down has its own count and null
    // checks.
    const bool valid = channel.IsValid() && node.GetChannelsCount() > 0;
    if (type == eOzmDouble)
    {
        double value = 0.0;
        if (valid && channel.Get(&value, eOzmDouble))
        {
            value = 100.0 - value;
            channel.Set(&value, eOzmDouble);
        }
    }
    else
    {
        bool value = false;
        if (valid && channel.Get(&value, eOzmBool))
        {
            value = !value;
            channel.Set(&value, eOzmBool);
        }
    }
    const int curves = node.GetCurveCount(0);
    for (int k = 0; k < curves; ++k)
    {
        OzmAnimCurve* curve = node.GetCurve(0, k);
        if (!curve) continue;
        for (int i = 0; i < curve->KeyGetCount(); ++i)
        {
            // Only key values change, not key times. With a double, 30 becomes 70. With a bool,
            // each nonzero key counts as on, so 0 becomes 1 while 1 and 0.25 both become 0.
            const OzmFloat key = curve->KeyGetValue(i);
            // Keys are single precision, and so is the subtraction.
            const OzmFloat inverted = type == eOzmDouble ? OzmFloat(100.0f - key) : (key == 0.0f ? 1.0f : 0.0f);
            curve->KeySetValue(i, inverted);
        }
    }
}
}  // namespace

void OzmCharacter::UpgradeVersion()
{
    if (IsLegacyVersion())
        for (const char* name : kInvertedProperties)
        {
            OzmProperty property = RootProperty.Find(name);
            InvertProperty(property);
        }
    // Stamped whether or not anything had to be inverted.
    mVersion = kInitialVersion;
}

void OzmCharacter::ConvertToVersion(int version)
{
    // True when the old and the new version lie on opposite sides of kLegacyVersionLimit. It must
    // be worked out before mVersion is overwritten, because it needs the version the character
    // comes from.
    const bool crosses = IsLegacyVersion() != (version < kLegacyVersionLimit);
    mVersion = version;
    if (!crosses) return;
    // The same inversion serves both directions, since doing it twice gives the value back: 30
    // becomes 70, and 70 becomes 30.
    for (const char* name : kInvertedProperties)
    {
        OzmProperty property = RootProperty.Find(name);
        InvertProperty(property);
    }
}

// Inverts the property's own value first, then its curve node in each layer of each animation
// stack. Returns false only for an invalid property, such as a name that was not found; a type
// other than double or bool is left untouched and still gives true.
bool OzmCharacter::InvertProperty(OzmProperty& property)
{
    if (!property.IsValid()) return false;
    const EOzmType type = property.GetPropertyDataType().GetType();
    if (type == eOzmDouble)
    {
        double value = 0.0;
        if (property.Get(&value, eOzmDouble))
        {
            value = 100.0 - value;
            property.Set(&value, eOzmDouble);
        }
    }
    else if (type == eOzmBool)
    {
        bool value = false;
        if (property.Get(&value, eOzmBool))
        {
            value = !value;
            property.Set(&value, eOzmBool);
        }
    }
    else
        return true;

    OzmDocument* document = GetDocument();
    OzmManager* manager = GetManager();
    // Without a scene, a manager or the animation classes there are no curves to look for, so
    // inverting the value alone counts as success.
    if (!document || !document->Is(OzmScene::ClassId) || !manager || !OzmAnimCurveNode::ClassId.IsValid()) return true;
    const OzmClassId stackClass = manager->FindClass("OzmAnimStack");
    const OzmClassId layerClass = manager->FindClass("OzmAnimLayer");
    if (!stackClass.IsValid() || !layerClass.IsValid()) return true;
    const OzmCriteria stacks = OzmCriteria::ObjectType(stackClass);
    const OzmCriteria layers = OzmCriteria::ObjectType(layerClass);
    const int stackCount = document->GetSrcObjectCount(stacks);
    for (int s = 0; s < stackCount; ++s)
    {
        OzmObject* stack = document->GetSrcObject(stacks, s);
        if (!stack) continue;
        const int layerCount = stack->GetSrcObjectCount(layers);
        for (int l = 0; l < layerCount; ++l)
        {
            OzmObject* layer = stack->GetSrcObject(layers, l);
            if (!layer) continue;
            if (OzmAnimCurveNode* node = CurveNodeInLayer(property, *layer)) InvertCurveNode(*node, type);
        }
    }
    return true;
}
