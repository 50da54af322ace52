#pragma once
// OzmAnimCurveNode: ties animation curves to one animated value. Its
// channels are the children of its compound property "d", one per
// component, each holding the component's static value; curves connect as
// sources of the channels, the first one being the curve that evaluation
// uses. Curve nodes connected as sources of the root make it a composite.
//
// For the older code that works on VFCurveNode trees, the node builds a
// mirror whose leaves hold its channel curves' engine curves (borrowed) or
// engine curves of its own for channels without a curve. Any connection
// change on a channel, or a change of the channels, drops the mirror, so it
// never holds a curve that is gone; the next use builds it again.

#include "animation/anim_curve.h"
#include "animation/legacy/vf_curve_node.h"
#include "base/time_span.h"
#include "objects/object.h"

class OzmScene;

class OzmAnimCurveNode : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmAnimCurveNode* Create(OzmManager* manager, const char* name);
    // Null for a null container or one without manager.
    static OzmAnimCurveNode* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);
    // A node in the scene with one channel per component of the property's
    // value ("X", "Y", "Z", "W" or "0" to "F"), or one channel named after
    // the property for other types, holding the property's value. It is
    // connected to neither the property nor a layer. Null for a null scene
    // or an invalid property.
    static OzmAnimCurveNode* CreateTypedCurveNode(const OzmProperty& property, OzmScene* scene);
    // The curve of the property's first channel in an animation layer: on
    // the property's curve node that is also a source of the layer. With
    // create, the node (typed, in the layer's scene) and the curve are made
    // when missing. Null for an invalid property or a null layer.
    static OzmAnimCurve* GetPropertyCurve(OzmProperty& property, OzmObject* layer, bool create);
    // What the object graph cloner asks of curve nodes and characters.
    static void RegisterHooks();
    static void UnregisterHooks();
    // Whether anything connects to the property itself as a source (what
    // the typed queries of its sources read): without, it has neither
    // curve nor curve node, and no filtered view need be built to say so.
    static bool HasSourceConnections(const OzmProperty& property);
    // "Lcl Translation", "Lcl Rotation", "Lcl Scaling" give "T", "R", "S";
    // other names are kept; null gives "".
    static const char* MapTransformName(const char* name);

    OzmObject& CopyFrom(const OzmObject& source) override;

    // ---- Channels --------------------------------------------------------
    int GetChannelsCount() const;
    // A negative index gives the first channel; past the last, invalid.
    OzmProperty GetChannel(int index) const;
    // Null gives the first channel, "" an invalid property.
    OzmProperty GetChannel(const char* name) const;
    // 0 for a null or empty name, -1 when no channel has the name.
    int GetChannelIndex(const char* name) const;
    OzmString GetChannelName(int index) const;
    bool AddChannel(const char* name, double value);
    bool AddChannel(const char* name, const OzmString& value);
    void SetChannelValue(const char* name, double value);
    void SetChannelValue(int index, double value);
    void SetChannelValue(const char* name, const OzmString& value);
    void SetChannelValue(int index, const OzmString& value);
    double GetChannelValue(const char* name, double initial) const;
    double GetChannelValue(int index, double initial) const;
    OzmString GetChannelValue(const char* name, const OzmString& initial) const;
    OzmString GetChannelValue(int index, const OzmString& initial) const;
    // Keeps the channels CreateTypedCurveNode made and destroys the rest.
    void ResetChannels();
    int GetChannelLayout() const { return mChannelLayout; }

    // ---- Curves ----------------------------------------------------------
    // In front, the curve becomes the channel's first source.
    bool ConnectToChannel(OzmAnimCurve* curve, int channel, bool inFront = false);
    bool ConnectToChannel(OzmAnimCurve* curve, const char* channel, bool inFront = false);
    bool DisconnectFromChannel(OzmAnimCurve* curve, unsigned channel);
    // The node is Find(nodeName), this node when that finds none.
    int GetCurveCount(int channel, const char* nodeName = nullptr) const;
    OzmAnimCurve* GetCurve(int channel, int index = 0, const char* nodeName = nullptr) const;
    // SetChannelValue(channel, value), then GetCurve(channel), in one walk
    // to the channel.
    OzmAnimCurve* SetChannelValueAndGetCurve(int channel, double value);
    // A new curve in this node's scene on that channel of the named node;
    // null when the name finds no node, the channel is missing or this node
    // belongs to no scene.
    OzmAnimCurve* CreateCurve(const char* nodeName, int channel = 0);
    OzmAnimCurve* CreateCurve(const char* nodeName, const char* channel);
    // CreateCurve(GetName(), channel), the channel walked to once.
    OzmAnimCurve* CreateOwnCurve(int channel);
    // The same two, given also the channel at that index (GetChannel(index)),
    // for a caller that walks the channels itself.
    OzmAnimCurve* SetChannelValueAndGetCurve(int index, const OzmProperty& channel, double value);
    OzmAnimCurve* CreateOwnCurve(int index, const OzmProperty& channel);
    // This node when the (mapped) name begins with its name, else the first
    // node of that exact name among this node and its children, depth first.
    OzmAnimCurveNode* Find(const char* name);

    // ---- State -----------------------------------------------------------
    bool IsAnimated(bool recursive = false) const;
    bool IsComposite() const;
    // Widens span by the key intervals of the first curve of every channel,
    // here and in the children; true when any curve gave one.
    bool GetAnimationInterval(OzmTimeSpan& span) const;

    // ---- Evaluation ------------------------------------------------------
    // One double per channel; nothing for a null array.
    void EvaluateChannels(double* values, OzmTime time);
    // False for a null node or array or fewer values than channels.
    static bool EvaluateChannels(OzmAnimCurveNode* node, double* values, unsigned count, OzmTime time);
    // The channel count; the values are written only when capacity holds
    // them all.
    int EvaluateChannels(double* values, int capacity, OzmTime time);
    // A channel's place in its curve for times sampled forward.
    struct ChannelCursor
    {
        VFCurve* mEngine = nullptr;
        VFCurveCursor mCursor;
    };
    // EvaluateChannels(values, capacity, time), the same values and hints,
    // channel i below count going through cursors[i].
    int EvaluateChannels(double* values, int capacity, OzmTime time, ChannelCursor* cursors, int count);

    // ---- Legacy mirror ---------------------------------------------------
    // Builds the mirror from the current channels and curves (again on
    // every call); with existingOnly, nothing is built when there is none.
    VFCurveNode* GetVFCurveNode(bool existingOnly = false);
    void ReleaseVFCurveNode();
    // The mirror as it stands, neither built nor rebuilt; null when none.
    VFCurveNode* PeekVFCurveNode() const { return mMirror; }
    // The caller takes over the engine curve the mirror made for the
    // channel; nothing for a channel the mirror was not built with.
    void DisownMirrorCurve(int channel);
    // What the mirror's leaves would hold, without building it: for up to
    // capacity channels in order, the channel's name and engine curve (its
    // first curve's, or for a channel without one a keyless engine made
    // here, which the caller deletes: owned[i]), each engine taking the
    // channel's value as its default value as the mirror gives it. Nothing
    // is made when the channels are more than capacity. Returns the
    // channel count.
    int GetMirrorEngines(VFCurve** engines, bool* owned, OzmString* names, int capacity);
    // The data type name of the mirror's root (by the transform kind).
    const char* GetMirrorTypeName() const;
    // False above 4.
    bool SetQuaternionInterpolate(OzmUInt16 kind);
    OzmUInt16 GetQuaternionInterpolate() const { return mQuatInterpolation; }
    void SetTransformKindFromProperty(const OzmProperty& property);
    int GetTransformKind() const { return mTransformKind; }

    // The channels' compound property.
    OzmProperty Channels;

    void DefineProperties(bool force) override;

protected:
    OzmAnimCurveNode(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
    void InitializeFrom(const OzmObject* source) override;
    void TearDown(bool recursive) override;
    bool OnConnectionEvent(const OzmConnectionEvent& event) override;
    bool OnPropertyEvent(EPropertyEvent kind, OzmProperty& property) override;

private:
    static bool ConnectCurveToProperty(OzmProperty& property, OzmAnimCurve* curve, bool inFront);
    OzmAnimCurveNode* FindInChildren(const char* name);
    OzmScene* GetScene() const;
    // The first OzmAnimCurve source of the channel, or null.
    OzmAnimCurve* FirstCurve(const OzmProperty& channel) const;
    void ClearVFCurveNode();
    OzmAnimCurve* MakeCurveOn(OzmAnimCurveNode* node, const OzmProperty& channel, const OzmProperty& valueChannel);
    // Whether the property is one of this node's channels.
    bool IsChannel(const OzmProperty* property) const;

    VFCurveNode* mMirror = nullptr;
    // One byte per channel the mirror was built with: 1 when the mirror
    // made that channel's engine curve.
    OzmUChar* mMirrorOwnership = nullptr;
    int mMirrorChannelCount = 0;
    // What evaluation needs of each channel, found once rather than
    // through the connections at every evaluation: the channel's property
    // id, its first curve and the curve's key hint. Connection changes make
    // it unknown; so does a property made or removed in the node's table
    // (its change count), whatever made or removed it.
    struct ChannelCache
    {
        int mId;
        int mHint;
        OzmAnimCurve* mCurve;
    };
    void CacheChannels();
    bool ChannelCacheIsCurrent() const;
    // The values of the cached channels, the cache being current.
    void EvaluateKnownChannels(double* values, OzmTime time);
    void EvaluateKnownChannels(double* values, OzmTime time, ChannelCursor* cursors, int count);
    ChannelCache* mChannelCache = nullptr;
    int mChannelCacheCount = 0;
    int mChannelCacheCapacity = 0;
    uint64_t mKnownTableChanges = 0;
    bool mChannelsKnown = false;
    // The channel count alone, known (at or above 0) while the table it was
    // counted in has made or removed no property since; with it the ids of
    // the first kCountedIds channels, in order.
    static constexpr int kCountedIds = 16;
    // The current count (counted again when stale), the table counted in.
    int CountChannels(const OzmPropertyTable*& table) const;
    // Takes the count as the ids of the channels just made, when a count
    // would find them so.
    void KnowChannels(const int* ids, int count) const;
    // The index of the first channel, in order, that test(channel) accepts;
    // -1 when none does.
    template <class F>
    int FindChannel(F&& test) const;
    mutable int mCountedChannels = -1;
    mutable int mCountedIds[kCountedIds] = {};
    mutable uint64_t mCountedTableChanges = 0;
    mutable const OzmPropertyTable* mCountedTable = nullptr;
    int mTransformKind = 0;
    OzmUInt16 mQuatInterpolation = 0;
    OzmUChar mChannelLayout = 0;
};
