// OzmNode::ConvertPivotAnimationRecursive: pivot conversion works on the
// node's curve nodes through the matrix converter filter, so it belongs
// with the animation classes.

#include "animation/anim_stack.h"
#include "scenegraph/node.h"

void OzmNode::ConvertPivotAnimationRecursive(OzmAnimStack* stack, EPivotSet conversionTarget, double frameRate,
                                             bool keyReduce)
{
    // Seam(OzmNode): pivot conversion (ConvertPivotAnimationRecursive) of the subtree
    // (offsets, pivots and pre/post-rotation baked into the curves); until
    // then the node and its animation stay as they are.
    (void)stack;
    (void)conversionTarget;
    (void)frameRate;
    (void)keyReduce;
}
