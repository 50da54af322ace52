/*
 * Turns a request to filter a curve node, an object within a stack, or a whole stack into calls on
 * single curves. Each wider form gathers its curves into a local array and hands that array to the
 * curve-array form, which calls the single-curve virtual for every entry. NeedApply and Apply
 * follow the same route, so an override of the array or single-curve form also takes effect for
 * the wider ones. The time span held in mStart and mStop does not influence which curves are
 * gathered; subclasses turn it into key indices, curve by curve, through GetStartKey and
 * GetStopKey.
 */
#include "animation/filter/anim_curve_filter.h"

#include <cmath>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_stack.h"
#include "objects/class_registry.h"
#include "objects/criteria.h"
#include "objects/object.h"
#include "objects/property.h"

namespace {
// The implicit upcast needs the full definition of the stack class, and a null stack stays null,
// which the callers test for.
OzmObject* StackObject(OzmAnimStack* stack)
{
    return stack;
}

// Sources of object of the named class, in connection order; none while
// the class is not registered.
int SourceCount(const OzmObject* object, const OzmClassId& classId)
{
    return classId.IsValid() ? object->GetSrcObjectCount(OzmCriteria::ObjectType(classId)) : 0;
}
}  // namespace

OzmAnimCurveFilter::OzmAnimCurveFilter() : mStart(kMinusInfinity), mStop(kPlusInfinity) {}

OzmAnimCurveFilter::~OzmAnimCurveFilter() = default;

const char* OzmAnimCurveFilter::GetName() const
{
    return nullptr;
}

bool OzmAnimCurveFilter::NeedApply(OzmAnimCurve*, OzmStatus*)
{
    // The base answers yes without looking at the curve, so a subclass that can tell when there is
    // nothing to do has to override this.
    return true;
}

bool OzmAnimCurveFilter::NeedApply(OzmAnimCurve** curves, int count, OzmStatus* status)
{
    // Null entries are passed on, so the single-curve form must cope with them. Results are
    // dropped: the answer is true even for a null array or a count of zero.
    for (int i = 0; curves && i < count; ++i) NeedApply(curves[i], status);
    return true;
}

bool OzmAnimCurveFilter::Apply(OzmAnimCurve** curves, int count, OzmStatus* status)
{
    // A curve that fails does not stop the loop or change the result. All curves share one status
    // object, so what it holds at the end depends on how the single-curve form writes to it.
    for (int i = 0; curves && i < count; ++i) Apply(curves[i], status);
    return true;
}

bool OzmAnimCurveFilter::NeedApply(OzmAnimCurveNode* node, OzmStatus* status)
{
    // Refused before any curve is gathered, and status is left untouched.
    if (!node || !node->IsAnimated(false)) return false;
    OzmArray<OzmAnimCurve*> curves;
    CollectNodeCurves(node, curves);
    return NeedApply(curves.GetArray(), curves.GetCount(), status);
}

bool OzmAnimCurveFilter::Apply(OzmAnimCurveNode* node, OzmStatus* status)
{
    if (!node || !node->IsAnimated(false)) return false;
    OzmArray<OzmAnimCurve*> curves;
    CollectNodeCurves(node, curves);
    return Apply(curves.GetArray(), curves.GetCount(), status);
}

bool OzmAnimCurveFilter::ApplyCollected(OzmArray<OzmAnimCurve*>& curves, OzmStatus* status, bool need)
{
    // Both calls are virtual, so a subclass that replaces the array form sees the whole collected
    // set at once.
    return need ? NeedApply(curves.GetArray(), curves.GetCount(), status)
                : Apply(curves.GetArray(), curves.GetCount(), status);
}

bool OzmAnimCurveFilter::NeedApply(OzmObject* object, OzmAnimStack* stack, OzmStatus* status)
{
    OzmObject* stackObject = StackObject(stack);
    if (!object || !stackObject) return false;
    OzmArray<OzmAnimCurve*> curves;
    CollectObjectCurvesOf(object, stackObject, curves);
    return ApplyCollected(curves, status, true);
}

bool OzmAnimCurveFilter::Apply(OzmObject* object, OzmAnimStack* stack, OzmStatus* status)
{
    OzmObject* stackObject = StackObject(stack);
    if (!object || !stackObject) return false;
    OzmArray<OzmAnimCurve*> curves;
    CollectObjectCurvesOf(object, stackObject, curves);
    return ApplyCollected(curves, status, false);
}

bool OzmAnimCurveFilter::NeedApply(OzmAnimStack* stack, OzmStatus* status)
{
    OzmObject* stackObject = StackObject(stack);
    if (!stackObject) return false;
    OzmArray<OzmAnimCurve*> curves;
    CollectStackCurvesOf(stackObject, curves);
    return ApplyCollected(curves, status, true);
}

bool OzmAnimCurveFilter::Apply(OzmAnimStack* stack, OzmStatus* status)
{
    OzmObject* stackObject = StackObject(stack);
    if (!stackObject) return false;
    OzmArray<OzmAnimCurve*> curves;
    CollectStackCurvesOf(stackObject, curves);
    return ApplyCollected(curves, status, false);
}

void OzmAnimCurveFilter::Reset()
{
    // Restores the same unbounded span the constructor sets. Subclasses with settings of their own
    // extend this and call it for the span.
    mStart = OzmTime(kMinusInfinity);
    mStop = OzmTime(kPlusInfinity);
}

int OzmAnimCurveFilter::GetStartKey(OzmAnimCurve& curve) const
{
    const int count = curve.KeyGetCount();
    if (count <= 0) return -1;
    OzmTime first = curve.KeyGetTime(0);
    // A span that opens before the first key is pulled in to that key, so the unbounded default
    // searches at a real key time.
    OzmTime at = first.Get() > mStart.Get() ? first : mStart;
    // KeyFind yields a fractional index between keys, and rounding down includes the key before
    // the start: 2.4 gives key 2. The result is then held within 0 and count - 1.
    double index = std::floor(curve.KeyFind(at));
    return index < 0.0 ? 0 : (index > double(count - 1) ? count - 1 : int(index));
}

int OzmAnimCurveFilter::GetStopKey(OzmAnimCurve& curve) const
{
    const int count = curve.KeyGetCount();
    if (count <= 0) return -1;
    OzmTime last = curve.KeyGetTime(count - 1);
    OzmTime at = last.Get() < mStop.Get() ? last : mStop;
    // Mirror of the start: rounding up includes the key after the stop, so 2.4 gives key 3, and
    // with 5 keys anything above 4 becomes 4.
    double index = std::ceil(curve.KeyFind(at));
    return index > double(count - 1) ? count - 1 : (index < 0.0 ? 0 : int(index));
}

void OzmAnimCurveFilter::CollectNodeCurves(OzmAnimCurveNode* node, OzmArray<OzmAnimCurve*>& curves)
{
    const int channels = node->GetChannelsCount();
    for (int channel = 0; channel < channels; ++channel)
    {
        const int count = node->GetCurveCount(channel);
        for (int i = 0; i < count; ++i)
        {
            // Appends without clearing, because the stack and object walks call this once per node
            // to build up a single array.
            if (OzmAnimCurve* curve = node->GetCurve(channel, i)) curves.Add(curve);
        }
    }
}

void OzmAnimCurveFilter::CollectStackCurves(OzmAnimStack* stack, OzmArray<OzmAnimCurve*>& curves)
{
    // With a null stack the array keeps its former contents, since the clearing happens inside the
    // walk.
    if (OzmObject* stackObject = StackObject(stack)) CollectStackCurvesOf(stackObject, curves);
}

void OzmAnimCurveFilter::CollectObjectCurves(OzmObject* object, OzmAnimStack* stack, OzmArray<OzmAnimCurve*>& curves)
{
    OzmObject* stackObject = StackObject(stack);
    if (object && stackObject) CollectObjectCurvesOf(object, stackObject, curves);
}

void OzmAnimCurveFilter::CollectStackCurvesOf(OzmObject* stack, OzmArray<OzmAnimCurve*>& curves)
{
    if (!stack) return;
    curves.Clear();
    // The layer class is looked up by name on each call. While it is not registered the layer
    // count is 0, so the loop below does not run and the array comes back empty.
    const OzmClassId layerClass = OzmFindClass("OzmAnimLayer");
    const OzmCriteria nodes = OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId);
    const int layerCount = SourceCount(stack, layerClass);
    for (int l = 0; l < layerCount; ++l)
    {
        OzmObject* layer = stack->GetSrcObject(OzmCriteria::ObjectType(layerClass), l);
        const int nodeCount = layer ? layer->GetSrcObjectCount(nodes) : 0;
        for (int n = 0; n < nodeCount; ++n)
        {
            // The criteria restrict the sources to curve nodes, which is what the static downcast
            // relies on.
            auto* node = static_cast<OzmAnimCurveNode*>(layer->GetSrcObject(nodes, n));
            if (node) CollectNodeCurves(node, curves);
        }
    }
}

void OzmAnimCurveFilter::CollectObjectCurvesOf(OzmObject* object, OzmObject* stack, OzmArray<OzmAnimCurve*>& curves)
{
    if (!object || !stack) return;
    curves.Clear();
    const OzmClassId layerClass = OzmFindClass("OzmAnimLayer");
    const OzmCriteria nodes = OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId);
    OzmProperty& root = object->RootProperty;
    // Must be paired with the End call after the loops; the early return for null arguments
    // therefore comes before it.
    root.BeginCreateOrFindProperty();
    const int layerCount = SourceCount(stack, layerClass);
    for (int l = 0; l < layerCount; ++l)
    {
        OzmObject* layer = stack->GetSrcObject(OzmCriteria::ObjectType(layerClass), l);
        if (!layer) continue;
        // The walk covers the descendants at every depth and is repeated for each layer, so curves
        // come out grouped by layer, then in property order.
        for (OzmProperty property = root.GetFirstDescendent(); property.IsValid();
             property = root.GetNextDescendent(property))
        {
            // The property's curve node that is also a member of this layer.
            const int count = property.GetSrcObjectCount(nodes);
            for (int i = 0; i < count; ++i)
            {
                auto* node = static_cast<OzmAnimCurveNode*>(property.GetSrcObject(nodes, i));
                if (node && layer->IsConnectedSrcObject(node))
                {
                    CollectNodeCurves(node, curves);
                    // One node per property and layer is enough: further nodes of this property in
                    // the same layer are not collected, while other layers are still searched.
                    break;
                }
            }
        }
    }
    root.EndCreateOrFindProperty();
}
