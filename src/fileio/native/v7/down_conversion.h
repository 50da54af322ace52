#pragma once
// OzmSceneDownConversion: the changes a version-7 write for an older export
// version makes to the scene right before its records are written, and
// their undoing right after. Objects and properties that the older version
// does not know are kept out of the file (objects lose eSavable,
// properties gain eNotSavable), some data takes the older form, and every
// change is recorded so that Restore gives the caller back the scene as it
// was, whatever the version.

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "fileio/native/scene_change_log.h"
#include "fileio/native/v7/character_records.h"
#include "objects/property.h"

class OzmAnimCurve;
class OzmAnimCurveNode;
class OzmAnimLayer;
class OzmIOSettings;
class OzmObject;
class OzmScene;

// A constrained-object reference that files for export versions up to
// 201400 hold the other way round: the property as a source of the object,
// which is then no source of the property, and the property without its
// other destinations. The scene keeps its own direction; the connection
// writer writes this one.
struct OzmReversedReference : public OzmHookAllocated
{
    OzmObject* mConstraint = nullptr;
    OzmProperty mProperty;
    // The property's first source.
    OzmObject* mObject = nullptr;
};

class OzmSceneDownConversion : public OzmHookAllocated
{
public:
    OzmSceneDownConversion() = default;
    ~OzmSceneDownConversion();
    OzmSceneDownConversion(const OzmSceneDownConversion&) = delete;
    OzmSceneDownConversion& operator=(const OzmSceneDownConversion&) = delete;

    // exportVersion is OzmIO::VersionFromName of the writer's export
    // version (201100 to 202000; not positive: no version-dependent
    // change). settings may be null (every option on).
    void Prepare(OzmScene& scene, int exportVersion, const OzmIOSettings* settings);
    // Undoes everything Prepare did; the lists are empty afterwards.
    void Restore();
    // Between Prepare and Restore, in the order of the scene's constraints.
    const OzmArray<OzmReversedReference*>& GetReversedReferences() const { return mReversed; }

private:
    struct CurveBackup;
    struct SharedCurve;

    void HideProperty(OzmObject* object, const char* name);
    void HideObject(OzmObject* object);
    void ConvertBlendShapeChannels(OzmScene& scene);
    // The weight property takes a copy of the channel's curve in the layer
    // for the file; the channel's own curve and curve node are kept out of
    // it. Everything made or overwritten is given back by Restore.
    void MoveWeightCurve(OzmProperty& weight, OzmAnimCurve* curve, OzmAnimLayer* layer);
    // Characters take their older form: solver properties hidden, stored
    // version 0, the four roll properties inverted with their curves.
    void ConvertCharacters(OzmScene& scene);
    void AddOlderLightAngles(OzmScene& scene);
    // The older angle is driven by the current one's curves in every layer
    // of the scene; the curve nodes made for it go, and curves added to a
    // node it already had leave, with Restore.
    void ShareAngleCurves(OzmScene& scene, OzmProperty& older, OzmProperty& current);
    void ReverseConstraintReferences(OzmScene& scene);
    void ReverseReference(OzmObject* constraint, const char* name);
    // Stacks hidden with animation come back when they carry audio; every
    // written stack gets a written first layer, a temporary "Base Layer"
    // when it has none.
    void KeepStacksWritable(OzmScene& scene, bool audio);
    void Clear();

    // Hidden objects and properties, and double properties made or
    // overwritten for the file.
    OzmSceneChangeLog mChanges;
    OzmArray<OzmObject*> mAreaLights;
    // Made for the file and destroyed after it.
    OzmArray<OzmObject*> mTemporaryObjects;
    // Characters at version 0 and back, animation included.
    OzmCharacterVersionConversion mCharacterConversion;
    OzmArray<OzmReversedReference*> mReversed;
    // Curves that a weight's file curve overwrote, with copies of their keys.
    OzmArray<CurveBackup*> mCurveBackups;
    OzmArray<SharedCurve*> mSharedCurves;
};
