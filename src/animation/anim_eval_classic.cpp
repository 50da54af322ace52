#include "animation/anim_eval_classic.h"

#include "objects/object_manager_link.h"
#include "objects/property_value.h"
#include "objects/type_conversion.h"
#include "objects/type_helpers.h"

OzmClassId OzmAnimEvalClassic::ClassId;

OzmAnimEvalClassic* OzmAnimEvalClassic::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmAnimEvalClassic*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmAnimEvalClassic* OzmAnimEvalClassic::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmAnimEvalClassic*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmAnimEvalClassic::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmAnimEvalClassic(manager, name), source);
}

void OzmAnimEvalClassic::InitializeFrom(const OzmObject* source)
{
    OzmAnimEvaluator::InitializeFrom(source);
    SetObjectFlags(eSavable, false);
}

void OzmAnimEvalClassic::TearDown(bool recursive)
{
    OzmMemFreeIfSet(mValues);
    OzmMemFreeIfSet(mChannels);
    mValues = mChannels = nullptr;
    mValueCapacity = mChannelCapacity = 0;
    OzmAnimEvaluator::TearDown(recursive);
}

void OzmAnimEvalClassic::EvaluateNodeTransform(OzmNodeEvaluationRecord& record, OzmNode* node, OzmTime time,
                                               OzmNode::EPivotSet set, bool applyTarget)
{
    OzmVector4 t, r, s;
    ReadStaticTRS(node, t, r, s);
    ComposeNodeTransform(record, node, time, set, applyTarget, t, r, s);
}

void OzmAnimEvalClassic::EvaluatePropertyValue(OzmPropertyEvaluationRecord& record, OzmProperty& property, OzmTime)
{
    // Numbers are evaluated as doubles, tuples and matrices as they are;
    // strings, times, references and blobs have no numeric components.
    EOzmType type = property.GetPropertyDataType().GetType();
    if (OzmTypeIsNumeric(type))
        type = eOzmDouble;
    else if (type != eOzmDouble2 && type != eOzmDouble3 && type != eOzmDouble4 && type != eOzmDouble4x4)
        return;
    const int count = int(OzmTypeComponentCount(type));
    if (count > mValueCapacity)
    {
        mValues = static_cast<double*>(OzmMemRealloc(mValues, OzmMemCheckedSize(size_t(count), sizeof(double))));
        mValueCapacity = count;
    }
    if (!property.Get(mValues, type)) return;
    // Blending the current stack's layers into the value comes with the
    // animation curve classes; the static value is the answer until then.
    record.mStaticOnly = true;
    if (record.mValue->Set(mValues, type)) GetEvaluationState()->MarkUpToDate(record);
}
