#pragma once
// OzmGeometry: the base of every deformable geometry. On top of control
// points and layers it manages its deformers (source objects), reaches the
// blend shapes' channels and target shapes, keeps an optional pivot that
// can be baked into the points, and renames target shapes for the oldest
// native file version.

#include "base/amatrix.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "geometry/deformer.h"
#include "geometry/geometry_base.h"
#include "objects/status.h"

class OzmAnimCurve;      // bodies in animation/property_animation.cpp
class OzmAnimCurveNode;  // bodies in animation/property_animation.cpp
class OzmAnimLayer;      // bodies in animation/property_animation.cpp
class OzmBlendShapeChannel;
class OzmShape;

class OzmGeometryWeightedMap;

class OzmGeometry : public OzmGeometryBase
{
public:
    // How parametric surfaces (NURBS, patches) are displayed.
    enum ESurfaceMode : int
    {
        eRaw,
        eLowNoNormals,
        eLow,
        eHighNoNormals,
        eHigh
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmGeometry* Create(OzmManager* manager, const char* name);
    static OzmGeometry* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The geometry-base copy, the pivot, then (unless copied for a clone)
    // deep clones of the source's deformers in place of this one's.
    OzmObject& CopyFrom(const OzmObject& source) override;
    // A deep clone carries deep clones of the deformers.
    OzmObject* Clone(ECloneType cloneType = eDeepClone, OzmObject* container = nullptr,
                     OzmCloneSet* cloneSet = nullptr) const override;
    void InitializeFrom(const OzmObject* source) override;
    void TearDown(bool recursive) override;

    // ---- Deformers -----------------------------------------------------------------
    // Its index, or -1 (null or refused).
    int AddDeformer(OzmDeformer* deformer);
    // Disconnected, not destroyed.
    OzmDeformer* RemoveDeformer(int index, OzmStatus* status = nullptr);
    int GetDeformerCount() const;
    // eUnknown counts every deformer.
    int GetDeformerCount(OzmDeformer::EDeformerType type) const;
    OzmDeformer* GetDeformer(int index, OzmStatus* status = nullptr) const;
    OzmDeformer* GetDeformer(int index, OzmDeformer::EDeformerType type, OzmStatus* status = nullptr) const;

    // ---- Weighted maps linking the points of this geometry and another ----------------
    // The first source map, or null.
    OzmGeometryWeightedMap* GetSourceGeometryWeightedMap() const;
    int GetDestinationGeometryWeightedMapCount() const;
    // Null for an index out of range.
    OzmGeometryWeightedMap* GetDestinationGeometryWeightedMap(int index) const;

    // ---- Shapes (b: blend shape, c: channel, t: target) -------------------------------
    bool AddShape(int b, int c, OzmShape* shape, double percent = 100.0, OzmStatus* status = nullptr);
    // Every blend shape leaves the geometry (not destroyed).
    void ClearShape();
    int GetShapeCount() const;
    int GetShapeCount(int b, int c, OzmStatus* status = nullptr) const;
    OzmShape* GetShape(int b, int c, int t, OzmStatus* status = nullptr) const;
    // The channel's "DeformPercent" curve in an animation layer, made with
    // its curve node when create is true. Null with eFailure for a null
    // layer, eIndexOutOfRange for a bad index; null with a cleared status
    // when the channel has no curve there.
    OzmAnimCurve* GetShapeChannel(int b, int c, OzmAnimLayer* animLayer, bool create = false,
                                  OzmStatus* status = nullptr) const;
    // 0 and nothing changed for a bad index or a null channel.
    double GetDefaultShape(int b, int c) const;
    double GetDefaultShape(OzmBlendShapeChannel* channel) const;
    void SetDefaultShape(int b, int c, double percent);
    void SetDefaultShape(OzmBlendShapeChannel* channel, double percent);
    // The c-th channel of the b-th blend shape, or null.
    OzmBlendShapeChannel* GetChannel(int b, int c) const;

    // ---- Pivot ---------------------------------------------------------------------------
    // The identity when there is none.
    OzmAMatrix& GetPivot(OzmAMatrix& pivot) const;
    void SetPivot(const OzmAMatrix& pivot);
    // Bakes the pivot into the points, the matching targets' points and
    // (its rotation only) layer 0's normals; the pivot stays.
    void ApplyPivot();

    // ---- Legacy shape names ------------------------------------------------------------
    // For the oldest native file version, whose take is an animation stack
    // of the node's scene: Begin gives the target shapes their legacy names
    // (kept on meshes, "Shape %02d" elsewhere), records the names and gives
    // each shape's curve node in the take's first layer the shape's own
    // name; End gives the shapes their recorded names back and those curve
    // nodes the legacy channel names. Nothing without a node or a take name.
    void BeginLegacyShapeNames(const char* takeName);
    void EndLegacyShapeNames(const char* takeName);
    void ClearLegacyShapeNames();
    // Moves the curves of each legacy channel property ("<shape> (Shape)" or
    // "Shape %02d (Shape)") onto the curve node of the property named after
    // the shape, in the layer, and destroys the legacy channel's curve node.
    // Not for meshes.
    void ImportLegacyShapeAnimation(OzmAnimLayer* animLayer);
    // The weights of files that animate a target through a property of the
    // geometry named after the shape: the value and the curves that
    // property has in the layer go to the "DeformPercent" of the shape's
    // channel, whose curve node is made when missing; the property's curve
    // node is destroyed, the property stays. Nothing without a node.
    void TransferLegacyShapeAnimation(OzmAnimLayer* animLayer);
    // True when it existed, else whether the new one took the value 0.
    bool EnsureAnimatableDoubleProperty(const char* name);
    // The names recorded by BeginLegacyShapeNames; null past the end.
    const char* GetLegacyShapeName(int index) const;
    const char* GetLegacyChannelName(int index) const;

protected:
    OzmGeometry(OzmManager* manager, const char* name) : OzmGeometryBase(manager, name) {}
    ~OzmGeometry() override;

private:
    // Every target shape in flattened order, with its channel.
    template <class Visit>
    void ForEachShape(Visit visit) const;
    OzmDeformer* BlendShapeAt(int b) const;
    // The legacy weight property named name, else the channel's percentage.
    OzmProperty LegacyShapeProperty(const char* name, OzmBlendShapeChannel* channel) const;
    // The curve node of property in the first layer of the stack named
    // takeName in the scene of the first node; null when any is missing.
    OzmAnimCurveNode* TakeCurveNode(OzmProperty& property, const char* takeName) const;
    void FreePivot();

    OzmArray<OzmString*> mSavedShapeNames;
    OzmArray<OzmString*> mLegacyShapeNames;
    OzmArray<OzmString*> mLegacyChannelNames;
    OzmAMatrix* mPivot = nullptr;
};
