#pragma once
// OzmNode: the element of the scene graph. A node's children, its node
// attributes and its look-at and up-vector targets are connections, not
// owned pointers: each child and each attribute is a source object of the
// node's root property, in connection order. The node carries its local
// transform as animatable properties together with the pivot, offset,
// limit and inheritance properties that shape it.

#include <typeinfo>

#include "base/ozm_array.h"
#include "base/time_span.h"
#include "base/transform.h"
#include "base/vector4.h"
#include "objects/object.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/node_pivot_data.h"

class OzmAnimEvaluator;
class OzmCamera;
class OzmCameraSwitcher;
class OzmLight;
class OzmLODGroup;
class OzmMarker;
class OzmNull;
class OzmScene;
class OzmSkeleton;
class OzmStatus;
// Classes of higher layers, for the thin methods whose bodies live there.
class OzmGeometry;          // bodies in geometry/node_geometry.cpp
class OzmMesh;              // bodies in geometry/node_geometry.cpp
class OzmNurbs;             // bodies in geometry/node_geometry.cpp
class OzmNurbsCurve;        // bodies in geometry/node_geometry.cpp
class OzmNurbsSurface;      // bodies in geometry/node_geometry.cpp
class OzmPatch;             // bodies in geometry/node_geometry.cpp
class OzmSubDiv;            // bodies in geometry/node_geometry.cpp
class OzmTrimNurbsSurface;  // bodies in geometry/node_geometry.cpp
class OzmSurfaceMaterial;   // bodies in geometry/node_materials.cpp
class OzmAnimStack;         // bodies in animation/node_animation_interval.cpp
class OzmOpticalReference;  // scenegraph/optical_reference.h

class OzmNode : public OzmObject
{
public:
    enum EShadingMode : int
    {
        eHardShading,
        eWireFrame,
        eFlatShading,
        eLightShading,
        eTextureShading,
        eFullShading
    };
    enum EPivotSet : int
    {
        eSourcePivot,
        eDestinationPivot
    };
    enum EPivotState : int
    {
        ePivotActive,
        ePivotReference
    };
    enum ECullingType : int
    {
        eCullingOff,
        eCullingOnCCW,
        eCullingOnCW
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmNode* Create(OzmManager* manager, const char* name);
    static OzmNode* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // ---- Overridden operations -------------------------------------------

    OzmObject& CopyFrom(const OzmObject& source) override;
    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;
    void TearDown(bool recursive) override;
    // The default attribute's, else "Null" and the one flag "Null".
    const char* GetTypeName() const override;
    OzmStringList GetTypeFlags() const override;
    // A value change makes the evaluator forget this node's cached result.
    bool OnPropertyEvent(EPropertyEvent kind, OzmProperty& property) override;

    // ---- Hierarchy -------------------------------------------------------

    // Moves node under this one (it leaves its old parent first). False for
    // null, for this node itself and for an ancestor of this node: the
    // graph stays a tree.
    bool AddChild(OzmNode* node);
    // Answers node in every case, also when it was not a child.
    OzmNode* RemoveChild(OzmNode* node);
    OzmNode* GetParent() const;
    int GetChildCount(bool recursive = false) const;
    // Null outside [0, count).
    OzmNode* GetChild(int index) const;
    // Depth first, each child before its subtree; names compare byte for byte.
    OzmNode* FindChild(const char* name, bool recursive = true, bool initialName = false) const;

    // ---- Node attributes -------------------------------------------------

    // Makes attribute the only one and the default; answers the previous
    // default, which is detached but not destroyed. The other detached
    // attributes are destroyed unless another node still uses them. An
    // attribute already on the node only becomes the default (answers null).
    OzmNodeAttribute* SetNodeAttribute(OzmNodeAttribute* attribute);
    // The attribute at "DefaultAttributeIndex", or null.
    OzmNodeAttribute* GetNodeAttribute() const;
    int GetNodeAttributeCount() const;
    OzmNodeAttribute* GetNodeAttributeByIndex(int index) const;
    // -1 (with eInvalidParameter or eFailure) when not attached.
    int GetNodeAttributeIndex(OzmNodeAttribute* attribute, OzmStatus* status = nullptr) const;
    // False for null or an attribute already on this node. The first
    // attribute added becomes the default.
    bool AddNodeAttribute(OzmNodeAttribute* attribute, OzmStatus* status = nullptr);
    // Detaches (never destroys); the default index follows its attribute.
    OzmNodeAttribute* RemoveNodeAttribute(OzmNodeAttribute* attribute);
    OzmNodeAttribute* RemoveNodeAttributeByIndex(int index);
    int GetDefaultNodeAttributeIndex() const;
    bool SetDefaultNodeAttributeIndex(int index, OzmStatus* status = nullptr);

    // The default attribute when it is of that kind and class, else null
    // (a stereo camera is not a camera here: its kind differs).
    OzmNull* GetNull() const;
    OzmMarker* GetMarker() const;
    OzmSkeleton* GetSkeleton() const;
    OzmCamera* GetCamera() const;
    OzmCameraSwitcher* GetCameraSwitcher() const;
    OzmLight* GetLight() const;
    OzmLODGroup* GetLodGroup() const;
    OzmOpticalReference* GetOpticalReference() const;

    // ---- Geometry attributes (bodies in geometry/node_geometry.cpp) ------

    // The default attribute when it is a geometry of one of the geometry
    // kinds (mesh, NURBS, patch, curve, trimmed or plain surface, boundary,
    // sub-division, line), else null.
    OzmGeometry* GetGeometry() const;
    // The default geometry when it is of the kind, else (when the default is
    // no geometry of that kind) the first attribute of the kind; either only
    // when it is of the kind's class.
    OzmMesh* GetMesh() const;
    OzmNurbs* GetNurbs() const;
    OzmPatch* GetPatch() const;
    OzmNurbsCurve* GetNurbsCurve() const;
    OzmTrimNurbsSurface* GetTrimNurbsSurface() const;
    OzmNurbsSurface* GetNurbsSurface() const;
    OzmSubDiv* GetSubDiv() const;

    // ---- Materials (bodies in geometry/node_materials.cpp) ---------------

    // Connects the material; answers the material count minus one whatever
    // the connection gave.
    int AddMaterial(OzmSurfaceMaterial* material);
    bool RemoveMaterial(OzmSurfaceMaterial* material);
    int GetMaterialCount() const;
    // Null outside [0, count).
    OzmSurfaceMaterial* GetMaterial(int index) const;
    void RemoveAllMaterials();
    // The first material whose current name equals name; -1 for none or a
    // null name.
    int GetMaterialIndex(const char* name) const;

    // ---- Targets ---------------------------------------------------------

    void SetTarget(OzmNode* node);
    OzmNode* GetTarget() const;
    void SetTargetUp(OzmNode* node);
    OzmNode* GetTargetUp() const;
    void SetPostTargetRotation(OzmVector4 rotation) { mPostTargetRotation = rotation; }
    OzmVector4 GetPostTargetRotation() const { return mPostTargetRotation; }
    void SetTargetUpVector(OzmVector4 vector) { mTargetUpVector = vector; }
    OzmVector4 GetTargetUpVector() const { return mTargetUpVector; }

    // ---- Visibility and display ------------------------------------------

    // "Visibility" as 1.0 or 0.0.
    void SetVisibility(bool visible);
    // "Visibility" differs from 0 (NaN counts as visible).
    bool GetVisibility() const;
    void SetShadingMode(EShadingMode mode) { mShadingMode = mode; }
    EShadingMode GetShadingMode() const { return mShadingMode; }

    // ---- Property-backed vectors (x, y, z of the X, Y, Z properties) -----

    void SetRotationStiffness(OzmVector4 value);
    OzmVector4 GetRotationStiffness() const;
    void SetMinDampRange(OzmVector4 value);
    OzmVector4 GetMinDampRange() const;
    void SetMaxDampRange(OzmVector4 value);
    OzmVector4 GetMaxDampRange() const;
    void SetMinDampStrength(OzmVector4 value);
    OzmVector4 GetMinDampStrength() const;
    void SetMaxDampStrength(OzmVector4 value);
    OzmVector4 GetMaxDampStrength() const;
    void SetPreferedAngle(OzmVector4 value);
    OzmVector4 GetPreferedAngle() const;

    // ---- Transform settings ----------------------------------------------

    bool GetRotationActive() const { return RotationActive.Get(); }
    // The rotation limits' active flag, then "RotationActive".
    void SetRotationActive(bool active);
    void SetTransformationInheritType(OzmTransform::EInheritType type);
    void GetTransformationInheritType(OzmTransform::EInheritType& type) const;
    OzmTransform::EInheritType GetTransformationInheritType() const;
    // Writable access counts as a change of what evaluation reads.
    OzmTransform& GetTransform()
    {
        mPivotData.Touch();
        return mTransform;
    }
    const OzmTransform& GetTransform() const { return mTransform; }
    OzmLimits& GetTranslationLimits()
    {
        mPivotData.Touch();
        return mTransform.GetTranslationLimits();
    }
    OzmLimits& GetRotationLimits()
    {
        mPivotData.Touch();
        return mTransform.GetRotationLimits();
    }
    OzmLimits& GetScalingLimits()
    {
        mPivotData.Touch();
        return mTransform.GetScalingLimits();
    }

    // ---- Pivot sets and evaluation (node_transform.cpp) ------------------
    //
    // The getters read the set's record, or the shared defaults while the
    // set has none. The vector setters store nothing on an untouched set
    // when x, y and z equal the default; writes to the source set are
    // mirrored into the transform record. None of them writes properties
    // except SetQuaternionInterpolation on the source set.

    typedef OzmNodePivot Pivot;
    // The set's record (created after the set's first effective write).
    OzmNodePivot* GetPivotSet(EPivotSet set);
    const OzmVector4& GetRotationOffset(EPivotSet set) const;
    const OzmVector4& GetRotationPivot(EPivotSet set) const;
    const OzmVector4& GetPreRotation(EPivotSet set) const;
    const OzmVector4& GetPostRotation(EPivotSet set) const;
    const OzmVector4& GetScalingOffset(EPivotSet set) const;
    const OzmVector4& GetScalingPivot(EPivotSet set) const;
    OzmVector4 GetGeometricTranslation(EPivotSet set) const;
    OzmVector4 GetGeometricRotation(EPivotSet set) const;
    OzmVector4 GetGeometricScaling(EPivotSet set) const;
    EOzmRotationOrder GetRotationOrder(EPivotSet set) const;
    void GetRotationOrder(EPivotSet set, EOzmRotationOrder& order) const;
    bool GetUseRotationSpaceForLimitOnly(EPivotSet set) const;
    EOzmQuatInterpMode GetQuaternionInterpolation(EPivotSet set) const;
    EPivotState GetPivotState(EPivotSet set) const;

    void SetRotationOffset(EPivotSet set, const OzmVector4& v);
    void SetRotationPivot(EPivotSet set, const OzmVector4& v);
    void SetPreRotation(EPivotSet set, const OzmVector4& v);
    void SetPostRotation(EPivotSet set, const OzmVector4& v);
    void SetScalingOffset(EPivotSet set, const OzmVector4& v);
    void SetScalingPivot(EPivotSet set, const OzmVector4& v);
    void SetGeometricTranslation(EPivotSet set, const OzmVector4& v);
    void SetGeometricRotation(EPivotSet set, const OzmVector4& v);
    void SetGeometricScaling(EPivotSet set, const OzmVector4& v);
    void SetRotationOrder(EPivotSet set, EOzmRotationOrder order);
    void SetUseRotationSpaceForLimitOnly(EPivotSet set, bool flag);
    void SetQuaternionInterpolation(EPivotSet set, EOzmQuatInterpMode mode);
    // ePivotReference is ignored: only ePivotActive is stored.
    void SetPivotState(EPivotSet set, EPivotState state);
    void SetPivotStateRecursive(EPivotSet set, EPivotState state);

    // Defaults written through the setters, on this node and its subtree.
    void ResetPivotSet(EPivotSet set);
    // Pivot data and limits from the properties (readers), and back.
    void SyncPivotDataFromProperties();
    void SyncPropertiesFromPivotData();
    // Told of each property SyncPropertiesFromPivotData is about to write,
    // with the value type it writes, before the write.
    using PivotPropertyWriteHook = void (*)(void* context, const OzmProperty& property, EOzmType type);
    void SyncPropertiesFromPivotData(PivotPropertyWriteHook beforeWrite, void* context);
    // The same two syncs for a reader that fills the properties, then the
    // pivot fields: the first keeps the values it gathers in memo, which
    // serve the second while the node's tables stay as they were.
    void SyncPivotDataFromProperties(OzmPivotSyncMemo* memo);
    void SyncPropertiesFromPivotData(PivotPropertyWriteHook beforeWrite, void* context, const OzmPivotSyncMemo* memo);
    // A read of this node's properties asks nothing of the node: a node of
    // exactly this class answers every read notification with yes and does
    // nothing else (OnPropertyEvent), so its values may be read straight
    // from the property tables. A derived class is asked as a read through
    // the property asks it.
    bool ReadsPropertiesDirectly() const { return typeid(*this) == typeid(OzmNode); }
    // The set's pivot data into the transform record.
    void UpdateTransformFromPivotSet(EPivotSet set);
    // Limits off and at their defaults, on this node and its subtree.
    void ResetLimitsRecursive();

    // GetParent and the node's scene, remembered until the node's
    // connections change (evaluation asks for them on every query).
    OzmNode* GetEvaluationParent()
    {
        if (!mPivotData.mLinksKnown) RefreshLinks();
        return mPivotData.mParent;
    }
    OzmScene* GetEvaluationScene()
    {
        if (!mPivotData.mLinksKnown) RefreshLinks();
        return mPivotData.mScene;
    }
    OzmNodePivotData& GetPivotData() { return mPivotData; }
    const OzmNodePivotData& GetPivotData() const { return mPivotData; }
    // Starts bringing in what an evaluation reads of the node (its pivot
    // data with the hint, links and packed inputs, the head of its
    // transform record, and what the packed inputs are checked against in
    // its property table, or else the table's first lines), so that those
    // reads wait for memory together rather than one after the other.
    void PrefetchForEvaluation() const;
    // The property values evaluation reads, packed (OzmNodeEvaluationInputs),
    // read again when the tables changed; null when they are read through
    // the properties instead: for a node whose reads ask it
    // (ReadsPropertiesDirectly) and for one whose table is not an instance
    // of its class root (a reference clone).
    const OzmNodeEvaluationInputs* GetEvaluationInputs();
    // The packed values as last read, unchecked (null when none were):
    // an evaluation reads them before it checks them with
    // EvaluationInputsHold, so that the check's memory arrives meanwhile.
    const OzmNodeEvaluationInputs* PeekEvaluationInputs() const
    {
        return mPivotData.mInputs.mTable ? &mPivotData.mInputs : nullptr;
    }
    bool EvaluationInputsHold() const;

    // The scene's evaluator when the node is in a scene, else the
    // manager's default one.
    OzmAnimEvaluator* GetAnimationEvaluator() const;
    // The evaluator's cached results for this node (identity or zero
    // without an evaluator).
    const OzmAMatrix& EvaluateGlobalTransform(OzmTime time = OZMSDK_TIME_INFINITE, EPivotSet set = eSourcePivot,
                                              bool applyTarget = false, bool forceEvaluation = false);
    const OzmAMatrix& EvaluateLocalTransform(OzmTime time = OZMSDK_TIME_INFINITE, EPivotSet set = eSourcePivot,
                                             bool applyTarget = false, bool forceEvaluation = false);
    const OzmVector4& EvaluateLocalTranslation(OzmTime time = OZMSDK_TIME_INFINITE, EPivotSet set = eSourcePivot,
                                               bool applyTarget = false, bool forceEvaluation = false);
    const OzmVector4& EvaluateLocalRotation(OzmTime time = OZMSDK_TIME_INFINITE, EPivotSet set = eSourcePivot,
                                            bool applyTarget = false, bool forceEvaluation = false);
    const OzmVector4& EvaluateLocalScaling(OzmTime time = OZMSDK_TIME_INFINITE, EPivotSet set = eSourcePivot,
                                           bool applyTarget = false, bool forceEvaluation = false);
    // The box of the node's meshes in global coordinates, geometric
    // transform included (bounding_box.cpp); at a finite time a mesh with
    // blend-shape targets or skins gives the box of its deformed points.
    // False when no mesh contributes (min and max then stay at their
    // extremes).
    bool EvaluateGlobalBoundingBoxMinMaxCenter(OzmVector4& min, OzmVector4& max, OzmVector4& center,
                                               OzmTime time = OZMSDK_TIME_INFINITE);
    // A new or lost connection (parent, child, target) changes what
    // evaluation reads.
    bool OnConnectionEvent(const OzmConnectionEvent& event) override;

    // ---- Animation (bodies in animation/) --------------------------------

    // Widens interval, first made empty (start infinite, stop minus
    // infinite), by every curve node of the layer at layerIndex of the
    // stack (the scene's first stack without one) that animates a property
    // of this node, of its default attribute or of its subtree. False
    // without a stack or layer, or when no curve gives keys.
    // Body in animation/node_animation_interval.cpp.
    bool GetAnimationInterval(OzmTimeSpan& interval, OzmAnimStack* stack = nullptr, int layerIndex = 0) const;
    // Bakes the difference between the other pivot set and conversionTarget
    // into the animation and static values of this node and its subtree (a
    // null stack means every stack of the scene), resampling at frameRate.
    // Nothing changes for a node in no scene or a frame rate that is not a
    // positive finite number (or too high to give a sampling period). Body
    // in animation/pivot_conversion.cpp.
    void ConvertPivotAnimationRecursive(OzmAnimStack* stack, EPivotSet conversionTarget, double frameRate,
                                        bool keyReduce = true);
    // Leaves the subtree with plain translation, rotation and scaling: the
    // source pivots (folded into offsets first unless toNodeCenter) are
    // baked into the animation, then both pivot sets are reset, and with
    // forceResetLimits the limits too. Refused like the conversion above.
    void ResetPivotsAndConvertAnimation(double frameRate, bool keyReduce, bool toNodeCenter, bool forceResetLimits);

    // ---- File bookkeeping ------------------------------------------------

    ECullingType GetCullingType() const { return mCullingType; }
    void SetCullingType(ECullingType type) { mCullingType = type; }
    // Set by the native readers on the nodes they build.
    bool GetLoadedFromFile() const { return mLoadedFromFile; }
    void SetLoadedFromFile(bool loaded) { mLoadedFromFile = loaded; }
    // Deferred parent links of the oldest native reader.
    void AddChildName(const char* name);
    int GetChildNameCount() const { return mChildNameStarts.GetCount(); }
    // Null outside [0, count).
    const char* GetChildName(int index) const;

    // ---- Character links -------------------------------------------------

    // Kinds: 0 character, 1 control set, 2 control-set effector, 3
    // control-set auxiliary effector. The character is not owned.
    struct CharacterLink
    {
        OzmObject* mCharacter;
        int mKind;
        int mNodeId;
        int mSubIndex;
    };
    int AddCharacterLink(OzmObject* character, int kind, int nodeId, int subIndex);
    int GetCharacterLinkCount() const { return mCharacterLinks.GetCount(); }
    bool GetCharacterLink(int index, OzmObject** character, int* kind, int* nodeId, int* subIndex) const;
    int FindCharacterLink(OzmObject* character, int kind, int nodeId, int subIndex) const;
    int RemoveCharacterLink(OzmObject* character, int kind, int nodeId, int subIndex);

    // ---- Properties, in member order -------------------------------------

    OzmPropertyDouble3 LclTranslation;
    OzmPropertyDouble3 LclRotation;
    OzmPropertyDouble3 LclScaling;
    OzmPropertyDouble1 Visibility;
    OzmPropertyBool1 VisibilityInheritance;
    OzmPropertyEOzmQuatInterpMode QuaternionInterpolate;
    OzmPropertyDouble3 RotationOffset;
    OzmPropertyDouble3 RotationPivot;
    OzmPropertyDouble3 ScalingOffset;
    OzmPropertyDouble3 ScalingPivot;
    OzmPropertyBool1 TranslationActive;
    OzmPropertyDouble3 TranslationMin;
    OzmPropertyDouble3 TranslationMax;
    OzmPropertyBool1 TranslationMinX;
    OzmPropertyBool1 TranslationMinY;
    OzmPropertyBool1 TranslationMinZ;
    OzmPropertyBool1 TranslationMaxX;
    OzmPropertyBool1 TranslationMaxY;
    OzmPropertyBool1 TranslationMaxZ;
    OzmPropertyEOzmRotationOrder RotationOrder;
    OzmPropertyBool1 RotationSpaceForLimitOnly;
    OzmPropertyDouble1 RotationStiffnessX;
    OzmPropertyDouble1 RotationStiffnessY;
    OzmPropertyDouble1 RotationStiffnessZ;
    OzmPropertyDouble1 AxisLen;
    OzmPropertyDouble3 PreRotation;
    OzmPropertyDouble3 PostRotation;
    OzmPropertyBool1 RotationActive;
    OzmPropertyDouble3 RotationMin;
    OzmPropertyDouble3 RotationMax;
    OzmPropertyBool1 RotationMinX;
    OzmPropertyBool1 RotationMinY;
    OzmPropertyBool1 RotationMinZ;
    OzmPropertyBool1 RotationMaxX;
    OzmPropertyBool1 RotationMaxY;
    OzmPropertyBool1 RotationMaxZ;
    OzmPropertyT<OzmTransform::EInheritType> InheritType;
    OzmPropertyBool1 ScalingActive;
    OzmPropertyDouble3 ScalingMin;
    OzmPropertyDouble3 ScalingMax;
    OzmPropertyBool1 ScalingMinX;
    OzmPropertyBool1 ScalingMinY;
    OzmPropertyBool1 ScalingMinZ;
    OzmPropertyBool1 ScalingMaxX;
    OzmPropertyBool1 ScalingMaxY;
    OzmPropertyBool1 ScalingMaxZ;
    OzmPropertyDouble3 GeometricTranslation;
    OzmPropertyDouble3 GeometricRotation;
    OzmPropertyDouble3 GeometricScaling;
    OzmPropertyDouble1 MinDampRangeX;
    OzmPropertyDouble1 MinDampRangeY;
    OzmPropertyDouble1 MinDampRangeZ;
    OzmPropertyDouble1 MaxDampRangeX;
    OzmPropertyDouble1 MaxDampRangeY;
    OzmPropertyDouble1 MaxDampRangeZ;
    OzmPropertyDouble1 MinDampStrengthX;
    OzmPropertyDouble1 MinDampStrengthY;
    OzmPropertyDouble1 MinDampStrengthZ;
    OzmPropertyDouble1 MaxDampStrengthX;
    OzmPropertyDouble1 MaxDampStrengthY;
    OzmPropertyDouble1 MaxDampStrengthZ;
    OzmPropertyDouble1 PreferedAngleX;
    OzmPropertyDouble1 PreferedAngleY;
    OzmPropertyDouble1 PreferedAngleZ;
    OzmPropertyOzmReference LookAtProperty;
    OzmPropertyOzmReference UpVectorProperty;
    OzmPropertyBool1 Show;
    OzmPropertyBool1 NegativePercentShapeSupport;
    OzmPropertyInteger1 DefaultAttributeIndex;
    OzmPropertyBool1 Freeze;
    OzmPropertyBool1 LODBox;

protected:
    OzmNode(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
    ~OzmNode() override;

private:
    // The first attribute among the sources, null when none.
    OzmNodeAttribute* FirstAttribute() const;
    // The typed getters: the default attribute when its kind and class match.
    OzmNodeAttribute* DefaultAttributeOf(OzmNodeAttribute::EType type, const OzmClassId& classId) const;
    void SetReferenceTarget(OzmProperty& property, OzmNode* node);
    OzmNode* GetReferenceTarget(const OzmProperty& property) const;
    void ClearChildNames();
    void SetPivotVector(EPivotSet set, int which, const OzmVector4& v);
    // The packed inputs read from the tables; false (and none kept) when
    // the node does not keep them.
    bool ReadEvaluationInputs();
    // Keep the packed inputs up to date through a write of a property:
    // told before the write and after it.
    void NoteInputWriteBegins();
    void NoteInputWrite(const OzmProperty& property);
    // Told after a node's teardown, which may have removed its class root
    // table: what was known of class root tables is looked up again.
    static void NoteNodeGone();
    // Both sets' vectors and interpolation through the setters (not the
    // states, rotation orders or rotation-space flags).
    void CopyPivotSetsFrom(const OzmNode& other);
    void RefreshLinks();
    // Keeps the parent and scene evaluation found up to date after a
    // connection from the root property to destination.
    void NoteNewDestination(const OzmProperty* destination);

    ECullingType mCullingType = eCullingOff;
    bool mLoadedFromFile = false;
    // The pivot data (with the evaluation hint and the packed inputs) and
    // the head of the transform record are what an evaluation reads of the
    // node: side by side.
    OzmNodePivotData mPivotData;
    OzmTransform mTransform;
    // The names end to end, each NUL terminated, and where each starts:
    // a record's names take no allocation each.
    OzmArray<char> mChildNameText;
    OzmArray<int> mChildNameStarts;
    OzmVector4 mPostTargetRotation;
    OzmVector4 mTargetUpVector;
    EShadingMode mShadingMode = eLightShading;
    OzmArray<CharacterLink> mCharacterLinks;
};

// Told, while a node is torn down, of each of its character links, so that
// the character forgets the node; the character class installs it. Null
// removes it.
using OzmNodeCharacterLinkHook = void (*)(OzmObject* character, OzmNode* node, int kind, int nodeId, int subIndex);
void OzmSetNodeCharacterLinkHook(OzmNodeCharacterLinkHook hook);
