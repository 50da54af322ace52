#pragma once
// OzmAnimLayer: a collection of animation curve nodes with the weight, mute
// and blend settings the evaluator uses to combine the layers of a stack.
// "BlendModeBypass" is a 64-bit set: bit t forces values of EOzmType t to
// blend as override in this layer.

#include <cstdint>

#include "objects/collection.h"

class OzmAnimCurveNode;

// A count that grows whenever a curve node, layer or stack gains or loses a
// connection: what evaluators found by walking connections (which layers a
// stack has, which curve node animates a property in a layer) stays true
// while it is unchanged.
uint64_t OzmAnimStructureEpoch();
void OzmTouchAnimStructure();

class OzmAnimLayer : public OzmCollection
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    enum EBlendMode
    {
        eBlendAdditive = 0,
        eBlendOverride = 1,
        eBlendOverridePassthrough = 2
    };
    enum ERotationAccumulationMode
    {
        eRotationByLayer = 0,
        eRotationByChannel = 1
    };
    enum EScaleAccumulationMode
    {
        eScaleMultiply = 0,
        eScaleAdditive = 1
    };

    static OzmAnimLayer* Create(OzmManager* manager, const char* name);
    // Null for a null container or one without manager.
    static OzmAnimLayer* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;

    // A new curve node for the property, member of this layer and source of
    // the property, which becomes eAnimated. Null for an invalid or
    // non-animatable property, or a layer outside a scene.
    OzmAnimCurveNode* CreateCurveNode(OzmProperty& property);

    // Bit `type` of "BlendModeBypass" for types 1 to 23; false otherwise.
    bool GetBlendModeBypass(EOzmType type) const;
    // Types 1 to 23 set or clear their bit; eOzmTypeCount sets bits 0 to 23
    // together or clears the whole set; other types are ignored.
    void SetBlendModeBypass(EOzmType type, bool state);

    // Every property back to its default.
    void Reset();

    OzmPropertyDouble1 Weight;
    OzmPropertyBool1 Mute;
    OzmPropertyBool1 Solo;
    OzmPropertyBool1 Lock;
    OzmPropertyDouble3 Color;
    OzmPropertyEnum BlendMode;
    OzmPropertyEnum RotationAccumulationMode;
    OzmPropertyEnum ScaleAccumulationMode;

    // The raw bypass set.
    OzmULongLong GetBlendModeBypassBits() const;

protected:
    OzmAnimLayer(OzmManager* manager, const char* name) : OzmCollection(manager, name) {}
    bool OnConnectionEvent(const OzmConnectionEvent& event) override;
    bool OnPropertyEvent(EPropertyEvent kind, OzmProperty& property) override;

private:
    void DefineAll(bool force);

    OzmProperty mBlendModeBypass;
};
