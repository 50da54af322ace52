#pragma once
// How keyed curves and curve-node trees reach a file. The animation layer
// knows no file format: the native codec, a layer above, installs these
// hooks at start-up and reads and writes the keys through the engine's bulk
// key access. Without them nothing is stored or read (false, null).
//
// OzmAnimFieldIO is a file as this layer sees it: a handle that only the
// codec that installed the hooks makes, and that it turns back into its own
// file in every call.

class VFCurve;
class VFCurveNode;

class OzmAnimFieldIO
{
protected:
    OzmAnimFieldIO() = default;
    ~OzmAnimFieldIO() = default;
    OzmAnimFieldIO(const OzmAnimFieldIO&) = default;
    OzmAnimFieldIO& operator=(const OzmAnimFieldIO&) = default;
};

// The operations behind VFCurve::Store, Retrieve and RetrieveOrCreate and
// VFCurveNode's Store, RetrieveChannel, RetrieveContent and
// RetrieveLayerChannel; each takes the arguments of its entry point.
struct VFCurveStorageHooks
{
    bool (*mStoreCurve)(const VFCurve& curve, OzmAnimFieldIO& file, bool defaultsOnly, bool withColor, int version);
    // Null when the current block holds no curve (curve untouched); else
    // curve, or a new one when curve is null, read from the file.
    VFCurve* (*mRetrieveCurve)(OzmAnimFieldIO& file, VFCurve* curve, bool defaultsOnly, bool withColor);
    bool (*mStoreNode)(VFCurveNode& node, OzmAnimFieldIO& file, bool defaultsOnly, bool shortNames,
                       bool suppressUserName, const char* fieldName, bool withColor, int version);
    VFCurveNode* (*mRetrieveChannel)(OzmAnimFieldIO& file, VFCurveNode* parent, bool defaultsOnly, bool createMissing,
                                     bool withColor);
    bool (*mRetrieveContent)(VFCurveNode* node, OzmAnimFieldIO& file, bool defaultsOnly, bool createMissing,
                             bool withColor);
    VFCurveNode* (*mRetrieveLayerChannel)(OzmAnimFieldIO& file, VFCurveNode* node, bool defaultsOnly);
};

// Null removes them. Process-wide.
void VFCurveSetStorageHooks(const VFCurveStorageHooks* hooks);
const VFCurveStorageHooks* VFCurveGetStorageHooks();
