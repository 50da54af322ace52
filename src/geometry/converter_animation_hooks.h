#pragma once
// What the geometry converter asks of the animation classes, which sit in a
// higher layer: the animation layers of a scene, and the removal of the
// curve nodes that animate a property. Installed at start-up; without them
// a scene has no animation to hand over or release.

#include "base/ozm_array.h"

class OzmAnimCurve;      // bodies in animation/converter_animation.cpp
class OzmAnimCurveNode;  // bodies in animation/converter_animation.cpp
class OzmAnimLayer;      // bodies in animation/converter_animation.cpp
class OzmProperty;
class OzmScene;

struct OzmConverterAnimationHooks
{
    // Appends the layers of every animation stack of scene, stacks and
    // layers in connection order.
    void (*mCollectLayers)(const OzmScene* scene, OzmArray<OzmAnimLayer*>& layers);
    // Copies the curve source into the curve target, keys included.
    void (*mCopyCurve)(OzmAnimCurve* target, const OzmAnimCurve* source);
    // Destroys every curve node connected to property. Each node's curves
    // leave its channels first; with destroyCurves, a curve that has no
    // source and no other destination is destroyed too.
    void (*mDestroyCurveNodes)(OzmProperty& property, bool destroyCurves);
    // Copies the curve node source into target and, when source is
    // animated, connects each of its channels' curves to the same channel of
    // target: the two nodes then share the curves.
    void (*mShareCurveNode)(OzmAnimCurveNode* target, OzmAnimCurveNode* source);
};

// Null removes them. Process-wide; install before converting.
void OzmSetConverterAnimationHooks(const OzmConverterAnimationHooks* hooks);
const OzmConverterAnimationHooks* OzmGetConverterAnimationHooks();
