// The storage entry points of legacy curve-node trees: thin calls into the
// hooks the file codec installs (animation/curve/vf_curve_storage.h).
#include "animation/curve/vf_curve_storage.h"
#include "animation/legacy/vf_curve_node.h"

// The result is false both when no hooks are installed and when the installed hook reports
// failure, so a caller cannot tell the two cases apart.
bool VFCurveNode::Store(OzmAnimFieldIO& file, bool defaultsOnly, bool shortNames, bool suppressUserName,
                        const char* fieldName, bool withColor, int version)
{
    const VFCurveStorageHooks* hooks = VFCurveGetStorageHooks();
    return hooks &&
           hooks->mStoreNode(*this, file, defaultsOnly, shortNames, suppressUserName, fieldName, withColor, version);
}

// Without installed hooks this gives nullptr and reads nothing from the file, so callers must be
// ready for a null channel.
VFCurveNode* VFCurveNode::RetrieveChannel(OzmAnimFieldIO& file, VFCurveNode* parent, bool defaultsOnly,
                                          bool createMissing, bool withColor)
{
    const VFCurveStorageHooks* hooks = VFCurveGetStorageHooks();
    return hooks ? hooks->mRetrieveChannel(file, parent, defaultsOnly, createMissing, withColor) : nullptr;
}

// The node is handed on as given, without a null check here. With no hooks installed the result is
// false and the node stays untouched.
bool VFCurveNode::RetrieveContent(VFCurveNode* node, OzmAnimFieldIO& file, bool defaultsOnly, bool createMissing,
                                  bool withColor)
{
    const VFCurveStorageHooks* hooks = VFCurveGetStorageHooks();
    return hooks && hooks->mRetrieveContent(node, file, defaultsOnly, createMissing, withColor);
}

VFCurveNode* VFCurveNode::RetrieveLayerChannel(OzmAnimFieldIO& file, VFCurveNode* node, bool defaultsOnly)
{
    const VFCurveStorageHooks* hooks = VFCurveGetStorageHooks();
    return hooks ? hooks->mRetrieveLayerChannel(file, node, defaultsOnly) : nullptr;
}
