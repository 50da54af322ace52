#include "scenegraph/node_limits_editor.h"

#include "base/ozm_limits.h"
#include "scenegraph/node.h"

namespace {
OzmVector4 Vector(const OzmDouble3& v)
{
    return OzmVector4(v[0], v[1], v[2], 0.0);
}

OzmDouble3 Triple(const OzmVector4& v)
{
    return OzmDouble3(v[0], v[1], v[2]);
}
}  // namespace

OzmLimits* OzmNodeLimitsEditor::Limits(int kind) const
{
    if (!mNode) return nullptr;
    switch (kind)
    {
    case eTranslation:
        return &mNode->GetTranslationLimits();
    case eRotation:
        return &mNode->GetRotationLimits();
    case eScaling:
        return &mNode->GetScalingLimits();
    default:
        return nullptr;
    }
}

const OzmLimits* OzmNodeLimitsEditor::ReadLimits(int kind) const
{
    if (!mNode) return nullptr;
    const OzmTransform& transform = static_cast<const OzmNode*>(mNode)->GetTransform();
    switch (kind)
    {
    case eTranslation:
        return &transform.GetTranslationLimits();
    case eRotation:
        return &transform.GetRotationLimits();
    case eScaling:
        return &transform.GetScalingLimits();
    default:
        return nullptr;
    }
}

bool OzmNodeLimitsEditor::GetAuto(int kind) const
{
    const OzmLimits* limits = ReadLimits(kind);
    return limits ? !limits->GetActive() : true;
}

void OzmNodeLimitsEditor::SetAuto(int kind, bool autoFlag)
{
    OzmLimits* limits = Limits(kind);
    if (!limits) return;
    limits->SetActive(!autoFlag);
    if (kind == eRotation && !autoFlag) mNode->SetUseRotationSpaceForLimitOnly(OzmNode::eSourcePivot, true);
}

bool OzmNodeLimitsEditor::GetEnable(int kind) const
{
    const OzmLimits* limits = ReadLimits(kind);
    return limits && limits->GetAnyMinMaxActive();
}

void OzmNodeLimitsEditor::SetEnable(int kind, bool enable)
{
    const OzmLimits* current = ReadLimits(kind);
    if (!current || current->GetAnyMinMaxActive() == enable) return;
    OzmLimits* limits = Limits(kind);
    limits->SetMinActive(enable, enable, enable);
    limits->SetMaxActive(enable, enable, enable);
}

OzmVector4 OzmNodeLimitsEditor::GetDefault(int kind) const
{
    if (kind == eRotation) return mNode ? mNode->GetPreRotation(OzmNode::eSourcePivot) : OzmVector4();
    return GetMin(kind);
}

void OzmNodeLimitsEditor::SetDefault(int kind, const OzmVector4& value)
{
    if (kind == eRotation)
    {
        if (mNode) mNode->SetPreRotation(OzmNode::eSourcePivot, value);
        return;
    }
    SetMin(kind, value);
    SetMax(kind, value);
}

OzmVector4 OzmNodeLimitsEditor::GetMin(int kind) const
{
    const OzmLimits* limits = ReadLimits(kind);
    return limits ? Vector(limits->GetMin()) : OzmVector4();
}

OzmVector4 OzmNodeLimitsEditor::GetMax(int kind) const
{
    const OzmLimits* limits = ReadLimits(kind);
    return limits ? Vector(limits->GetMax()) : OzmVector4();
}

void OzmNodeLimitsEditor::SetMin(int kind, const OzmVector4& value)
{
    if (OzmLimits* limits = Limits(kind)) limits->SetMin(Triple(value));
}

void OzmNodeLimitsEditor::SetMax(int kind, const OzmVector4& value)
{
    if (OzmLimits* limits = Limits(kind)) limits->SetMax(Triple(value));
}

OzmVector4 OzmNodeLimitsEditor::GetPostRotation() const
{
    return mNode ? mNode->GetPostRotation(OzmNode::eSourcePivot) : OzmVector4();
}

void OzmNodeLimitsEditor::SetPostRotation(const OzmVector4& value)
{
    if (mNode) mNode->SetPostRotation(OzmNode::eSourcePivot, value);
}

void OzmNodeLimitsEditor::SetEulerOrSpheric(bool euler)
{
    if (mNode) mNode->SetRotationOrder(OzmNode::eSourcePivot, euler ? eEulerXYZ : eSphericXYZ);
}

bool OzmNodeLimitsEditor::IsSpheric() const
{
    return mNode && mNode->GetRotationOrder(OzmNode::eSourcePivot) == eSphericXYZ;
}
