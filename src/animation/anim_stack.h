#pragma once
// OzmAnimStack: one take of a scene. Its members of class OzmAnimLayer are
// its layers, in member order, the first being the base layer; it carries a
// description and the local and reference time spans.

#include "base/time_span.h"
#include "objects/collection.h"

class OzmAnimEvaluator;
class OzmAnimLayer;
class OzmTakeInfo;

class OzmAnimStack : public OzmCollection
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmAnimStack* Create(OzmManager* manager, const char* name);
    // Null for a null container or one without manager.
    static OzmAnimStack* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;

    OzmTimeSpan GetLocalTimeSpan() const;
    void SetLocalTimeSpan(const OzmTimeSpan& span);
    OzmTimeSpan GetReferenceTimeSpan() const;
    void SetReferenceTimeSpan(const OzmTimeSpan& span);

    // Empty description and all four times 0; then, when given, the
    // description and spans of a take.
    void Reset(const char* description = nullptr, const OzmTimeSpan* localSpan = nullptr,
               const OzmTimeSpan* referenceSpan = nullptr);
    // The description and both spans of the take.
    void Reset(const OzmTakeInfo& take);

    // The layers, in member order.
    int GetLayerCount() const;
    OzmAnimLayer* GetLayer(int index) const;

    // Samples every property animated beyond the base layer at start,
    // start + period, ... up to the first sample at or past stop, writes
    // the samples as keys of a new base-layer curve node, then destroys the
    // old curve nodes and every layer but the base one. False, with the
    // stack unchanged, for a single layer, no evaluator, a stack outside a
    // scene, nothing animated, a period <= 0, an infinite time or more
    // samples than a curve can hold.
    bool BakeLayers(OzmAnimEvaluator* evaluator, OzmTime start, OzmTime stop, OzmTime period);

    OzmPropertyString Description;
    OzmPropertyOzmTime LocalStart;
    OzmPropertyOzmTime LocalStop;
    OzmPropertyOzmTime ReferenceStart;
    OzmPropertyOzmTime ReferenceStop;

protected:
    OzmAnimStack(OzmManager* manager, const char* name) : OzmCollection(manager, name) {}
    bool OnConnectionEvent(const OzmConnectionEvent& event) override;

private:
    void DefineAll(bool force);
};

// Documents reset their stacks from takes through this (start-up).
void OzmInstallTakeStackHooks();
void OzmRemoveTakeStackHooks();
