#pragma once
// OzmScenePreparation: the changes a native write makes to the scene right
// before its records are written, so that the scene fits the file's version
// (a version-6 file, or a version-7 file for an older export version), and
// their undoing right after. Objects and properties that the older version
// does not know are kept out of the file (objects lose eSavable,
// properties gain eNotSavable), some data takes the older form, and every
// change is recorded so that Restore gives the caller back the scene as it
// was, whatever the version.

#include <unordered_map>

#include "base/alloc.h"
#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "fileio/native/records/scene_change_log.h"
#include "objects/property.h"

class OzmAnimCurve;
class OzmCharacter;
class OzmAnimCurveNode;
class OzmAnimLayer;
class OzmIOSettings;
class OzmObject;
class OzmScene;

// The characters of a scene written for an older export version: Prepare
// converts each to a version (0 for export versions up to 201200, the
// older sense of the roll properties), Restore converts each back to the
// version it had, which gives back its values and animation.
class OzmCharacterVersionConversion : public OzmHookAllocated
{
public:
    OzmCharacterVersionConversion() = default;
    ~OzmCharacterVersionConversion() = default;
    OzmCharacterVersionConversion(const OzmCharacterVersionConversion&) = delete;
    OzmCharacterVersionConversion& operator=(const OzmCharacterVersionConversion&) = delete;

    // Every character among the scene's members goes to version.
    void Prepare(OzmScene& scene, int version);
    // Run right after the write, before anything else changes the scene.
    void Restore();

private:
    OzmArray<OzmCharacter*> mCharacters;
    OzmArray<int> mVersions;
};

// A constrained-object reference that files for export versions up to
// 201400 (and version-6 files) hold the other way round: the property as a source of the object,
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

// The reversed references of one write, found by constraint property and
// by constrained object without a scan of the list.
class OzmReversedReferenceIndex
{
public:
    void Index(const OzmArray<OzmReversedReference*>* list);
    // The reversed reference of property, or null.
    const OzmReversedReference* Of(const OzmProperty& property) const;
    // The references that constrain object, in the list's order: the first
    // index, then Next of each; -1 ends.
    int FirstOfObject(const OzmObject* object) const;
    int NextOfObject(int index) const { return mNextOfObject.GetAt(index); }
    const OzmReversedReference& At(int index) const { return *mList->GetAt(index); }

private:
    using ChainMap =
        std::unordered_map<const OzmObject*, int, std::hash<const OzmObject*>, std::equal_to<const OzmObject*>,
                           OzmHookAllocator<std::pair<const OzmObject* const, int>>>;
    const OzmArray<OzmReversedReference*>* mList = nullptr;
    ChainMap mByConstraint;
    ChainMap mByObject;
    // The next entry of the same constraint, and of the same object; -1 ends.
    OzmArray<int> mNextOfConstraint;
    OzmArray<int> mNextOfObject;
};

class OzmScenePreparation : public OzmHookAllocated
{
public:
    OzmScenePreparation() = default;
    ~OzmScenePreparation();
    OzmScenePreparation(const OzmScenePreparation&) = delete;
    OzmScenePreparation& operator=(const OzmScenePreparation&) = delete;

    // exportVersion is OzmIO::VersionFromName of the writer's export
    // version (201100 to 202000; not positive: no version-dependent
    // change). settings may be null (every option on).
    void Prepare(OzmScene& scene, int exportVersion, const OzmIOSettings* settings);
    // The rules of a version-6 write; exportVersionName is the writer's
    // export version name: the version-dependent hiding runs for the names
    // of version-6 files ("OZM201000" and older), not for the templates
    // form. The character properties are hidden whatever the name.
    void PrepareVersion6(OzmScene& scene, const char* exportVersionName);
    // Undoes everything Prepare did; the lists are empty afterwards.
    void Restore();
    // Between Prepare and Restore, in the order of the scene's constraints.
    const OzmArray<OzmReversedReference*>& GetReversedReferences() const { return mReversed; }

private:
    struct CurveBackup;
    struct SharedCurve;

    void HideProperty(OzmObject* object, const char* name);
    void HideObject(OzmObject* object);
    // Version 6: by data type for the version number, and the properties
    // every version-6 file leaves out.
    void HidePropertiesForVersion6(OzmScene& scene, int version);
    // Version 6: FK effectors whose nodes are leaf rolls, cached effects
    // and their caches.
    void HideVersion6Objects(OzmScene& scene);
    // Version 6: empty names of node attributes, deformers and clusters
    // filled in; given back by Restore.
    void NameUnnamed(OzmScene& scene);
    void Rename(OzmObject* object, const char* name);
    void ConvertBlendShapeChannels(OzmScene& scene);
    // The weight property takes a copy of the channel's curve in the layer
    // for the file; the channel's own curve and curve node are kept out of
    // it. Everything made or overwritten is given back by Restore.
    void MoveWeightCurve(OzmProperty& weight, OzmAnimCurve* curve, OzmAnimLayer* layer);
    // Characters take their older form: solver properties hidden, stored
    // version 0, the four roll properties inverted with their curves.
    void ConvertCharacters(OzmScene& scene, const char* const* solver, int count);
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
    // A stack made current while "ActiveAnimStackName" names none gives
    // the property its name for the file, so a load makes it current again.
    void NameCurrentStack(OzmScene& scene);
    void Clear();
    // The scene's members, in the scene's order, kept between the passes of
    // one preparation.
    const OzmArray<OzmObject*>& Objects(OzmScene& scene);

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
    // Objects given a name for the file, with the names they had.
    OzmArray<OzmObject*> mRenamed;
    OzmArray<OzmString*> mOldNames;
    OzmArray<OzmObject*> mObjects;
    // The scene NameCurrentStack named a stack of, with the name and value
    // inherit type its "ActiveAnimStackName" had.
    OzmScene* mNamedScene = nullptr;
    OzmString mStackName;
    OzmPropertyFlags::EInheritType mStackNameInherit = OzmPropertyFlags::eInherit;
};
