#pragma once
// The native storage of keyed curves and legacy curve-node trees, installed
// at start-up as the animation layer's storage hooks
// (animation/curve/vf_curve_storage.h, which describes each operation).
// Curves keep their keys as a key list below store version 4007 and as
// parallel key arrays from 4007 to 4009; both are read and written through
// the codec and the curve engine's bulk key access.

class OzmIOAnimFields;
class VFCurve;
class VFCurveNode;

void OzmInstallNativeCurveStorage();
void OzmRemoveNativeCurveStorage();
// Whether the animation layer stores and reads through these functions.
bool OzmNativeCurveStorageInstalled();

bool OzmNativeStoreCurve(const VFCurve& curve, OzmIOAnimFields& file, bool defaultsOnly, bool withColor, int version);
VFCurve* OzmNativeRetrieveCurve(OzmIOAnimFields& file, VFCurve* curve, bool defaultsOnly, bool withColor);

bool OzmNativeStoreCurveNode(VFCurveNode& node, OzmIOAnimFields& file, bool defaultsOnly, bool shortNames,
                             bool suppressUserName, const char* fieldName, bool withColor, int version);
VFCurveNode* OzmNativeRetrieveChannel(OzmIOAnimFields& file, VFCurveNode* parent, bool defaultsOnly, bool createMissing,
                                      bool withColor);
bool OzmNativeRetrieveChannelContent(VFCurveNode* node, OzmIOAnimFields& file, bool defaultsOnly, bool createMissing,
                                     bool withColor);
VFCurveNode* OzmNativeRetrieveLayerChannel(OzmIOAnimFields& file, VFCurveNode* node, bool defaultsOnly);
