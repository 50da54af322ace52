/*
 * Adapts a scene to the version and options of one write and puts it back afterwards. Prepare or
 * PrepareVersion6 drops old records, then runs passes that hide objects and properties, add older
 * counterparts of newer data and note constraint references to reverse. Changes are recorded by
 * kind: flags and double properties in mChanges, made objects in mTemporaryObjects, overwritten
 * curves, old names and lights in lists of their own. The write belongs between the preparation
 * and Restore, which undoes the records and empties them; one instance handles one write at a
 * time.
 */
#include "fileio/native/records/scene_preparation.h"

#include <cstdio>
#include <cstring>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/anim_utilities.h"
#include "animation/audio.h"
#include "animation/character/character.h"
#include "animation/character/constraint.h"
#include "animation/character/scene_characters.h"
#include "fileio/export_anim_stack.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "geometry/blend_shape.h"
#include "geometry/cache.h"
#include "geometry/cached_effect.h"
#include "geometry/deformer.h"
#include "geometry/geometry.h"
#include "geometry/shape.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/property.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/light.h"
#include "scenegraph/marker.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

// A curve overwritten for the file and the copy that gives it back its keys
// (made outside the scene, so no writer sees it).
struct OzmScenePreparation::CurveBackup : public OzmHookAllocated
{
    // Belongs to the scene; the backup owns the copy alone. The copy is null when it could not be
    // made, which Restore and Clear both test for.
    OzmAnimCurve* mCurve = nullptr;
    OzmAnimCurve* mCopy = nullptr;
};

// A curve connected for the file to a channel of a curve node that was there
// before.
struct OzmScenePreparation::SharedCurve : public OzmHookAllocated
{
    OzmAnimCurveNode* mNode = nullptr;
    int mChannel = 0;
    OzmAnimCurve* mCurve = nullptr;
};

namespace {
constexpr int kLightTypeArea = 3;
constexpr int kLightTypePoint = 0;

bool IsOf(OzmObject* object, const OzmClassId& classId)
{
    return object && classId.IsValid() && object->Is(classId);
}

// IsOf for one class, asked of the class once per run of objects of the
// same class: a scene holds thousands of objects of a few classes, and
// each answer walks the class's parents.
class ClassTest
{
public:
    explicit ClassTest(const OzmClassId& target) : mTarget(target) {}
    bool operator()(OzmObject* object)
    {
        if (!object || !mTarget.IsValid()) return false;
        const OzmClassId id = object->GetClassId();
        // For a node, a node and a light in a row the class is asked twice, for the first node and
        // for the light. mKnown makes the first object ask even if its id equals the default
        // mLast.
        if (!mKnown || !(id == mLast))
        {
            mLast = id;
            mAnswer = id.Is(mTarget);
            mKnown = true;
        }
        return mAnswer;
    }

private:
    OzmClassId mTarget;
    OzmClassId mLast;
    bool mAnswer = false;
    bool mKnown = false;
};

bool IsSavable(const OzmObject* object)
{
    return object->GetObjectFlags(OzmObject::eSavable);
}

// The solver properties that version-7 files for export versions up to
// 201200 leave out of a character.
const char* const kVersion7Solver[] = {"LeftUpLegRollEx",
                                       "\"LeftUpLegRollEx\"Link",
                                       "LeftUpLegRollExMode",
                                       "LeftLegRollEx",
                                       "\"LeftLegRollEx\"Link",
                                       "LeftLegRollExMode",
                                       "RightUpLegRollEx",
                                       "\"RightUpLegRollEx\"Link",
                                       "RightUpLegRollExMode",
                                       "RightLegRollEx",
                                       "\"RightLegRollEx\"Link",
                                       "RightLegRollExMode",
                                       "LeftArmRollEx",
                                       "\"LeftArmRollEx\"Link",
                                       "LeftArmRollExMode",
                                       "LeftForeArmRollEx",
                                       "\"LeftForeArmRollEx\"Link",
                                       "LeftForeArmRollExMode",
                                       "RightArmRollEx",
                                       "\"RightArmRollEx\"Link",
                                       "RightArmRollExMode",
                                       "RightForeArmRollEx",
                                       "\"RightForeArmRollEx\"Link",
                                       "RightForeArmRollExMode",
                                       "RealisticShoulder",
                                       "CollarStiffnessX",
                                       "CollarStiffnessY",
                                       "CollarStiffnessZ",
                                       "ExtraCollarRatio",
                                       "LeftLegMaxExtensionAngle",
                                       "RightLegMaxExtensionAngle",
                                       "LeftArmMaxExtensionAngle",
                                       "RightArmMaxExtensionAngle",
                                       "StretchStartArmsAndLegs",
                                       "StretchStopArmsAndLegs",
                                       "SnSScaleArmsAndLegs",
                                       "SnSReachLeftWrist",
                                       "SnSReachRightWrist",
                                       "SnSReachLeftAnkle",
                                       "SnSReachRightAnkle",
                                       "SnSScaleSpine",
                                       "SnSScaleSpineChildren",
                                       "SnSSpineFreedom",
                                       "SnSReachChestEnd",
                                       "SnSScaleNeck",
                                       "SnSNeckFreedom",
                                       "SnSReachHead"};

// ---- Version 6 ------------------------------------------------------------------

const char* const kLimbs[] = {"LeftUpLeg", "LeftLeg",     "RightUpLeg", "RightLeg",
                              "LeftArm",   "LeftForeArm", "RightArm",   "RightForeArm"};
// 8 limbs times 5 rolls; it has to change together with kLimbs and the loop that fills mLeafRolls,
// which counts up without looking at the size.
constexpr int kLeafRollCount = 40;
// 24 roll-extraction names (8 bases with 3 suffixes), the 23 singles at the end of
// kVersion7Solver, 120 leaf-roll names (40 bases with 3 suffixes) and 4 full-extraction names make
// 171. A name added to any of these lists, the version-7 singles included, needs a higher number
// here, since add stores without comparing count to it.
constexpr int kVersion6SolverCount = 171;

// The leaf-roll bases ("Leaf" limb "Roll" n, limbs inner) and the solver
// properties version-6 files leave out of a character, made once.
struct Version6Names
{
    Version6Names()
    {
        // i runs on across both loops: 0 is LeafLeftUpLegRoll1, 8 is LeafLeftUpLegRoll2 and 39 is
        // LeafRightForeArmRoll5.
        for (int n = 1, i = 0; n <= 5; ++n)
            for (const char* limb : kLimbs)
                std::snprintf(mLeafRolls[i++], sizeof(mLeafRolls[0]), "Leaf%sRoll%d", limb, n);
        int count = 0;
        // Prints the name into its own row and stores a pointer to that row. The pointers lead
        // into this very object, so a copy of it would still refer to the rows of the first one;
        // work with the reference that Version6 returns.
        auto add = [&](const char* base, const char* suffix) {
            std::snprintf(mSolver[count], sizeof(mSolver[0]), "%s%s", base, suffix);
            mSolverNames[count] = mSolver[count];
            ++count;
        };
        // The bases are listed again instead of taken from kVersion7Solver, because the version-7
        // Link names have quotes around the base and these do not: "LeftArmRollEx"Link there,
        // LeftArmRollExLink here.
        static const char* const kRollExtraction[] = {"LeftUpLegRollEx", "LeftLegRollEx",     "RightUpLegRollEx",
                                                      "RightLegRollEx",  "LeftArmRollEx",     "LeftForeArmRollEx",
                                                      "RightArmRollEx",  "RightForeArmRollEx"};
        for (const char* base : kRollExtraction)
            for (const char* suffix : {"", "Link", "Mode"}) add(base, suffix);
        // The singles of the version-7 list follow its 24 roll-extraction names.
        for (int i = 24; i < int(sizeof(kVersion7Solver) / sizeof(kVersion7Solver[0])); ++i)
            add(kVersion7Solver[i], "");
        for (const char* base : mLeafRolls)
            for (const char* suffix : {"", "Link", "Mode"}) add(base, suffix);
        for (const char* base : {"LeftLegFullRollExtraction", "RightLegFullRollExtraction", "LeftArmFullRollExtraction",
                                 "RightArmFullRollExtraction"})
            add(base, "");
        mSolverCount = count;
    }
    char mLeafRolls[kLeafRollCount][32];
    char mSolver[kVersion6SolverCount][40];
    const char* mSolverNames[kVersion6SolverCount] = {};
    int mSolverCount = 0;
};

const Version6Names& Version6()
{
    static const Version6Names names;
    return names;
}

// A name holding ":" followed by a leaf-roll base.
bool IsLeafRollEffectorName(const char* name)
{
    // Looks at further places where the base occurs when the first one has no colon in front.
    // Ctrl:LeafLeftArmRoll1 matches, with the base at 5 and the colon at 4; LeafLeftArmRoll1 alone
    // does not, and at > name keeps the test from reading in front of the string. Text after the
    // base does not matter.
    for (const char* base : Version6().mLeafRolls)
        for (const char* at = std::strstr(name, base); at; at = std::strstr(at + 1, base))
            if (at > name && at[-1] == ':') return true;
    return false;
}

// The export version names of version-6 files whose properties follow the
// version rule.
bool FollowsVersionRule(const char* name)
{
    // The whole name has to match, case included. For any other name, the empty one included,
    // PrepareVersion6 leaves out HidePropertiesForVersion6.
    for (const char* known :
         {"OZM200508_PW70", "OZM60_PW60", "OZM200602_PW75", "OZM200608", "OZM200611", "OZM200900", "OZM201000"})
        if (std::strcmp(name, known) == 0) return true;
    return false;
}

bool HiddenForVersion(const OzmProperty& property, int version)
{
    const OzmDataType type = property.GetPropertyDataType();
    // Two limits, 201000 and 200900. At 200900 a property of type eOzmShort is hidden while one of
    // type eOzmDistance stays; below 200900 both go; from 201000 on no type is hidden.
    switch (type.GetType())
    {
    case eOzmChar:
    case eOzmUChar:
    case eOzmShort:
    case eOzmUShort:
    case eOzmUInt:
    case eOzmLongLong:
    case eOzmULongLong:
    case eOzmHalfFloat:
        return version < 201000;
    case eOzmDouble2:
    case eOzmBlob:
    case eOzmDistance:
    case eOzmDateTime:
        return version < 200900;
    default:
        return version < 200900 && std::strcmp(type.GetName(), "Compound") == 0;
    }
}
}  // namespace

// ---- Reversed references ---------------------------------------------------------

void OzmReversedReferenceIndex::Index(const OzmArray<OzmReversedReference*>* list)
{
    // The list is kept by pointer, not copied, so it has to outlive the index, and a change to it
    // calls for indexing anew. The maps give the first entry of a constraint or object, the two
    // arrays the next entry with the same key, or -1 at the end.
    mList = list;
    mByConstraint.clear();
    mByObject.clear();
    mNextOfConstraint.Clear();
    mNextOfObject.Clear();
    const int count = list ? list->GetCount() : 0;
    for (int i = 0; i < count; ++i)
    {
        mNextOfConstraint.Add(-1);
        mNextOfObject.Add(-1);
    }
    // Walked backwards so that each chain runs in the list's order.
    for (int i = count - 1; i >= 0; --i)
    {
        // If entries 0 and 2 belong to one constraint, entry 2 enters the map first. At entry 0
        // the key is taken, so 2 becomes the successor of 0 and the map then points to 0, giving
        // the chain 0, 2, -1.
        const OzmReversedReference* entry = list->GetAt(i);
        auto byConstraint = mByConstraint.try_emplace(entry->mConstraint, i);
        if (!byConstraint.second)
        {
            mNextOfConstraint.SetAt(i, byConstraint.first->second);
            byConstraint.first->second = i;
        }
        auto byObject = mByObject.try_emplace(entry->mObject, i);
        if (!byObject.second)
        {
            mNextOfObject.SetAt(i, byObject.first->second);
            byObject.first->second = i;
        }
    }
}

const OzmReversedReference* OzmReversedReferenceIndex::Of(const OzmProperty& property) const
{
    // The constraint that owns the property picks the chain; comparing the property itself is
    // still needed, as an IK constraint can have two entries, one for each joint.
    if (mByConstraint.empty()) return nullptr;
    auto found = mByConstraint.find(property.GetOzmObject());
    for (int i = found == mByConstraint.end() ? -1 : found->second; i >= 0; i = mNextOfConstraint.GetAt(i))
        if (mList->GetAt(i)->mProperty == property) return mList->GetAt(i);
    return nullptr;
}

int OzmReversedReferenceIndex::FirstOfObject(const OzmObject* object) const
{
    if (mByObject.empty()) return -1;
    // Returns a position in the list, not an entry; the further ones of the object follow through
    // mNextOfObject.
    auto found = mByObject.find(object);
    return found == mByObject.end() ? -1 : found->second;
}

OzmScenePreparation::~OzmScenePreparation()
{
    // Drops the records without undoing them, so Restore has to come first if the scene is to be
    // as before.
    Clear();
}

void OzmScenePreparation::Clear()
{
    // Nothing in the scene goes back here. The copies of curves are destroyed, as they are the
    // preparation's own, so their keys have to be given back earlier; Restore calls this last.
    mChanges.Clear();
    for (int i = 0; i < mReversed.GetCount(); ++i) delete mReversed.GetAt(i);
    mReversed.Clear();
    for (int i = 0; i < mCurveBackups.GetCount(); ++i)
    {
        if (mCurveBackups.GetAt(i)->mCopy) mCurveBackups.GetAt(i)->mCopy->Destroy();
        delete mCurveBackups.GetAt(i);
    }
    mCurveBackups.Clear();
    for (int i = 0; i < mSharedCurves.GetCount(); ++i) delete mSharedCurves.GetAt(i);
    mSharedCurves.Clear();
    mAreaLights.Clear();
    for (int i = 0; i < mOldNames.GetCount(); ++i) delete mOldNames.GetAt(i);
    mOldNames.Clear();
    mRenamed.Clear();
    mObjects.Clear();
    mNamedScene = nullptr;
}

const OzmArray<OzmObject*>& OzmScenePreparation::Objects(OzmScene& scene)
{
    // Read once for all the passes: the scene's list costs a view lookup per
    // index. The passes only add objects (curves, curve nodes and layers
    // made for the file) and never take any away, so a list of the scene's
    // length is still the scene's.
    const int count = scene.GetSrcObjectCount();
    // The result refers to the member: a caller that keeps it across another pass sees the
    // refilled list, while the count it took before keeps its loop to that many objects.
    if (count == mObjects.GetCount()) return mObjects;
    mObjects.Clear();
    mObjects.Reserve(count);
    for (int i = 0; i < count; ++i) mObjects.Add(scene.GetSrcObject(i));
    return mObjects;
}

void OzmScenePreparation::HideProperty(OzmObject* object, const char* name)
{
    mChanges.HideProperty(object, name);
}

void OzmScenePreparation::HideObject(OzmObject* object)
{
    mChanges.HideObject(object);
}

// Each conversion has an upper limit, and an older version passes several: 201100 or less gets all
// five blocks, 201200 all but the first, 201700 just the hidden shape properties. A v of 0 or less
// skips them and leaves the passes that depend on the options and stacks.
void OzmScenePreparation::Prepare(OzmScene& scene, int v, const OzmIOSettings* settings)
{
    Clear();
    OzmManager* manager = scene.GetManager();
    if (!manager) return;
    auto find = [manager](const char* name) { return manager->FindClass(name); };
    // Without settings an option counts as on, so nothing is left out on its account.
    auto option = [settings](const char* path) { return !settings || settings->GetBoolProp(path, true); };
    const OzmArray<OzmObject*>& objects = Objects(scene);
    const int count = objects.GetCount();

    if (v > 0 && v <= 201100)
    {
        ConvertBlendShapeChannels(scene);
        const OzmClassId unknown[] = {find("OzmBlendShape"), find("OzmBlendShapeChannel"), find("OzmShape"),
                                      find("OzmLine"), find("OzmProceduralTexture")};
        const OzmClassId video = find("OzmVideo");
        for (int i = 0; i < count; ++i)
        {
            OzmObject* object = objects.GetAt(i);
            for (const OzmClassId& classId : unknown)
                if (IsOf(object, classId)) HideObject(object);
            if (IsOf(object, OzmNode::ClassId))
                mChanges.HideKeptProperty(static_cast<OzmNode*>(object)->VisibilityInheritance);
            if (IsOf(object, video))
            {
                HideProperty(object, "ImageSequence");
                HideProperty(object, "ImageSequenceOffset");
            }
            if (IsOf(object, OzmLight::ClassId))
            {
                OzmLight* light = static_cast<OzmLight*>(object);
                // Versions up to this limit get an area light as a point light. It goes to
                // mAreaLights so that Restore can set 3 again; lights of other types keep their
                // type and need no record.
                if (int(light->LightType.Get()) == kLightTypeArea)
                {
                    const int point = kLightTypePoint;
                    light->LightType.Set(&point, eOzmEnum);
                    mAreaLights.Add(light);
                }
                for (const char* name : {"AreaLightShape", "LeftBarnDoor", "RightBarnDoor", "TopBarnDoor",
                                         "BottomBarnDoor", "EnableBarnDoor"})
                    HideProperty(light, name);
            }
        }
    }
    if (v > 0 && v <= 201200)
    {
        AddOlderLightAngles(scene);
        ConvertCharacters(scene, kVersion7Solver, int(sizeof(kVersion7Solver) / sizeof(kVersion7Solver[0])));
    }
    if (v > 0 && v <= 201400) ReverseConstraintReferences(scene);
    if (v > 0 && v <= 201600)
    {
        const OzmClassId audio[] = {find("OzmAudio"), find("OzmAudioLayer")};
        for (int i = 0; i < count; ++i)
            for (const OzmClassId& classId : audio)
                if (IsOf(objects.GetAt(i), classId)) HideObject(objects.GetAt(i));
    }
    if (v > 0 && v <= 201800)
        for (int i = 0; i < count; ++i)
        {
            OzmObject* object = objects.GetAt(i);
            if (!IsOf(object, OzmShape::ClassId)) continue;
            HideProperty(object, "AbsoluteMode");
            HideProperty(object, "LegacyStyle");
        }

    const bool audio = option("Export|AdvOptGrp|Ozm|Audio");
    const bool animation = option("Export|AdvOptGrp|Ozm|Animation");
    OzmArray<OzmClassId> hidden;
    if (!audio)
        for (const char* name : {"OzmAudioLayer", "OzmAudio"}) hidden.Add(find(name));
    if (!animation)
        for (const char* name : {"OzmAnimStack", "OzmAnimLayer", "OzmAnimCurveNode", "OzmAnimCurve"})
            hidden.Add(find(name));
    // Runs after the version passes, and HideObject logs an object once at most, so an audio
    // object hidden for 201600 is not logged again here.
    for (int i = 0; i < count && hidden.GetCount() > 0; ++i)
        for (int c = 0; c < hidden.GetCount(); ++c)
            if (IsOf(objects.GetAt(i), hidden.GetAt(c))) HideObject(objects.GetAt(i));
    // Has to follow the hiding above, because it takes stacks and first layers back out of the
    // hidden objects.
    KeepStacksWritable(scene, audio);
    NameCurrentStack(scene);
}

// Unlike Prepare it has no limits to compare: the conversions run for any name, and the name
// decides only about HidePropertiesForVersion6. Export options play no part here.
void OzmScenePreparation::PrepareVersion6(OzmScene& scene, const char* exportVersionName)
{
    Clear();
    OzmManager* manager = scene.GetManager();
    if (!manager) return;
    auto find = [manager](const char* name) { return manager->FindClass(name); };
    const OzmArray<OzmObject*>& objects = Objects(scene);
    const int count = objects.GetCount();
    ConvertBlendShapeChannels(scene);
    ClassTest unknown[] = {ClassTest(find("OzmBlendShape")), ClassTest(find("OzmBlendShapeChannel")),
                           ClassTest(find("OzmShape")), ClassTest(find("OzmLine")),
                           ClassTest(find("OzmProceduralTexture"))};
    for (int i = 0; i < count; ++i)
    {
        OzmObject* object = objects.GetAt(i);
        // By reference, since a ClassTest remembers its last answer and a copy would lose it after
        // one object.
        for (ClassTest& isOf : unknown)
            if (isOf(object)) HideObject(object);
    }
    HideVersion6Objects(scene);
    NameUnnamed(scene);
    ClassTest isLight(OzmLight::ClassId);
    for (int i = 0; i < count; ++i)
    {
        OzmLight* light = isLight(objects.GetAt(i)) ? static_cast<OzmLight*>(objects.GetAt(i)) : nullptr;
        if (!light || int(light->LightType.Get()) != kLightTypeArea) continue;
        const int point = kLightTypePoint;
        light->LightType.Set(&point, eOzmEnum);
        mAreaLights.Add(light);
    }
    AddOlderLightAngles(scene);
    ReverseConstraintReferences(scene);
    const char* name = exportVersionName ? exportVersionName : "";
    // Material textures stay connections for these names too: the file
    // holds them as such, and turning them into layer elements would clone
    // the caller's materials, which the undo cannot give back as they were.
    if (FollowsVersionRule(name)) HidePropertiesForVersion6(scene, OzmIO::VersionFromName(name));
    const Version6Names& names = Version6();
    ConvertCharacters(scene, names.mSolverNames, names.mSolverCount);
    ClassTest isPlug(find("OzmControlSetPlug"));
    for (int i = 0; i < count; ++i)
    {
        OzmObject* object = objects.GetAt(i);
        if (!isPlug(object)) continue;
        // Of a plug the bare bases are hidden, such as LeafLeftArmRoll1, without the Link and Mode
        // names that a character loses too.
        for (const char* base : names.mLeafRolls) HideProperty(object, base);
    }
    NameCurrentStack(scene);
    // Names are encoded for the file by the writer's name-clash strategy,
    // right after this preparation.
}

void OzmScenePreparation::NameCurrentStack(OzmScene& scene)
{
    const OzmString name = OzmSavedCurrentStackName(scene);
    // With the right name in place nothing is recorded and mNamedScene stays null, which tells
    // Restore to leave the property alone. Otherwise value and inherit type are saved before Set
    // replaces them.
    if (name == scene.ActiveAnimStackName.Get()) return;
    mNamedScene = &scene;
    mStackName = scene.ActiveAnimStackName.Get();
    mStackNameInherit = scene.ActiveAnimStackName.GetValueInheritType();
    scene.ActiveAnimStackName.Set(&name, eOzmString);
}

void OzmScenePreparation::HidePropertiesForVersion6(OzmScene& scene, int version)
{
    ClassTest isNode(OzmNode::ClassId), isVideo(scene.GetManager()->FindClass("OzmVideo")), isLight(OzmLight::ClassId);
    const OzmArray<OzmObject*>& objects = Objects(scene);
    const int count = objects.GetCount();
    for (int i = 0; i < count; ++i)
    {
        OzmObject* object = objects.GetAt(i);
        // From 201000 on HiddenForVersion is false for every type, so the walk over all properties
        // is spared. The walk itself stays valid while it hides, as hiding changes a flag and
        // removes nothing from the tree.
        if (version < 201000)
            for (OzmProperty property = object->RootProperty.GetFirstDescendent(); property.IsValid();
                 property = object->RootProperty.GetNextDescendent(property))
                if (HiddenForVersion(property, version)) mChanges.HideProperty(property);
        if (isNode(object)) mChanges.HideKeptProperty(static_cast<OzmNode*>(object)->VisibilityInheritance);
        if (isVideo(object))
        {
            HideProperty(object, "ImageSequence");
            HideProperty(object, "ImageSequenceOffset");
        }
        // InnerAngle and OuterAngle can be hidden already by AddOlderLightAngles; the log ignores
        // a second call, so there is one entry to undo.
        if (isLight(object))
            for (const char* name : {"InnerAngle", "OuterAngle", "AreaLightShape", "LeftBarnDoor", "RightBarnDoor",
                                     "TopBarnDoor", "BottomBarnDoor", "EnableBarnDoor"})
                HideProperty(object, name);
    }
    if (OzmObject* settings = scene.GetGlobalSettings())
    {
        HideProperty(settings, "CurrentTimeMarker");
        OzmProperty markers = settings->RootProperty.Find("TimeMarker");
        if (markers.IsValid())
        {
            mChanges.HideProperty(markers);
            for (OzmProperty child = markers.GetFirstDescendent(); child.IsValid();
                 child = markers.GetNextDescendent(child))
                mChanges.HideProperty(child);
        }
    }
}

void OzmScenePreparation::HideVersion6Objects(OzmScene& scene)
{
    ClassTest isMarker(OzmMarker::ClassId);
    const OzmArray<OzmObject*>& objects = Objects(scene);
    const int count = objects.GetCount();
    for (int i = 0; i < count; ++i)
    {
        OzmMarker* marker = isMarker(objects.GetAt(i)) ? static_cast<OzmMarker*>(objects.GetAt(i)) : nullptr;
        if (!marker || marker->GetType() != OzmMarker::eEffectorFK) continue;
        // A marker goes when all its nodes go; one without nodes goes too, as nothing clears the
        // flag. With Ctrl:LeafLeftArmRoll1 on one node and Ctrl:LeftHand on the other, the first
        // node is hidden and the marker stays. A null node also keeps the marker.
        bool every = true;
        for (int n = 0; n < marker->GetNodeCount(); ++n)
        {
            OzmNode* node = marker->GetNode(n);
            if (node && IsLeafRollEffectorName(node->GetNameWithoutNameSpacePrefix()))
                HideObject(node);
            else
                every = false;
        }
        if (every) HideObject(marker);
    }
    // Version 6 knows no cached effects: they stay out, and so does every
    // cache that only they (and the scene) use.
    const OzmCriteria effects = OzmCriteria::ObjectType(OzmCachedEffect::ClassId);
    for (int i = 0, effectCount = scene.GetSrcObjectCount(effects); i < effectCount; ++i)
        HideObject(scene.GetSrcObject(effects, i));
    const OzmCriteria caches = OzmCriteria::ObjectType(OzmCache::ClassId);
    for (int i = 0, cacheCount = scene.GetSrcObjectCount(caches); i < cacheCount; ++i)
    {
        OzmObject* cache = scene.GetSrcObject(caches, i);
        // The 1 stands for the scene. A cache used by two effects and the scene has 3
        // destinations, 2 of them effects, and 3 == 2 + 1 hides it; a deformer using it as well
        // makes 4 and it stays. A cache that nothing but the scene uses gives 1 == 0 + 1 and is
        // hidden too.
        if (cache->GetDstObjectCount() == cache->GetDstObjectCount(effects) + 1) HideObject(cache);
    }
}

void OzmScenePreparation::Rename(OzmObject* object, const char* name)
{
    // The two lists run in step: the old name at an index belongs to the object at the same index.
    // The old name is copied before the object gets the new one, and Clear deletes the copy.
    mRenamed.Add(object);
    mOldNames.Add(new OzmString(object->GetName()));
    object->SetInitialName(name);
    object->SetName(name);
}

void OzmScenePreparation::NameUnnamed(OzmScene& scene)
{
    const OzmCriteria geometries = OzmCriteria::ObjectType(OzmGeometry::ClassId);
    const OzmCriteria nodes = OzmCriteria::ObjectType(OzmNode::ClassId);
    ClassTest isAttribute(OzmNodeAttribute::ClassId), isDeformer(OzmDeformer::ClassId),
        isSubDeformer(OzmSubDeformer::ClassId);
    const OzmArray<OzmObject*>& objects = Objects(scene);
    const int count = objects.GetCount();
    int attributes = 0;
    char name[64];
    for (int i = 0; i < count; ++i)
    {
        OzmObject* object = objects.GetAt(i);
        if (OzmNodeAttribute* attribute = isAttribute(object) ? static_cast<OzmNodeAttribute*>(object) : nullptr)
        {
            // Counted for named attributes too, so the number in a made-up name is the attribute's
            // place among all attributes: an unnamed third one without a node becomes
            // NodeAttribute 2.
            const int index = attributes++;
            if (*attribute->GetName()) continue;
            if (OzmNode* node = attribute->GetNode())
                Rename(attribute, node->GetName());
            else
            {
                std::snprintf(name, sizeof(name), "NodeAttribute %d", index);
                Rename(attribute, name);
            }
        }
        else if (OzmDeformer* deformer = isDeformer(object) ? static_cast<OzmDeformer*>(object) : nullptr)
        {
            if (*deformer->GetName()) continue;
            const auto* geometry = static_cast<const OzmGeometry*>(deformer->GetDstObject(geometries, 0));
            const OzmNode* node = geometry ? geometry->GetNode() : nullptr;
            if (!node) continue;
            const OzmDeformer::EDeformerType type = deformer->GetDeformerType();
            // On a node called Arm a skin becomes Skin Arm and a vertex cache VertexCache Arm; for
            // other types the name is the node's with one space in front.
            OzmString named(type == OzmDeformer::eSkin          ? "Skin "
                            : type == OzmDeformer::eVertexCache ? "VertexCache "
                                                                : " ");
            named += node->GetName();
            Rename(deformer, named.Buffer());
        }
        else if (OzmSubDeformer* sub = isSubDeformer(object) ? static_cast<OzmSubDeformer*>(object) : nullptr)
        {
            if (*sub->GetName()) continue;
            // The first node the sub-deformer is connected to gives the name, so one linked to
            // Elbow becomes Cluster Elbow; without such a node it stays unnamed.
            const OzmObject* link = sub->GetSrcObject(nodes, 0);
            if (!link) continue;
            OzmString named("Cluster ");
            named += link->GetName();
            Rename(sub, named.Buffer());
        }
    }
}

void OzmScenePreparation::KeepStacksWritable(OzmScene& scene, bool audio)
{
    auto unhide = [this](OzmObject* object) { return mChanges.UnhideObject(object); };
    const OzmArray<OzmObject*>& objects = Objects(scene);
    const int count = objects.GetCount();
    for (int i = 0; i < count; ++i)
    {
        OzmObject* object = objects.GetAt(i);
        if (!IsOf(object, OzmAnimStack::ClassId)) continue;
        // UnhideObject gives back just what this log hid. A stack that was not savable before the
        // write therefore stays out and is passed over by the test below.
        OzmAnimStack* stack = static_cast<OzmAnimStack*>(object);
        // A stack that carries audio is written even when animation is not.
        if (audio && mChanges.IsHidden(stack) && stack->GetMemberCount(OzmAudioLayer::ClassId) > 0) unhide(stack);
        if (!IsSavable(stack)) continue;
        // A written stack has a written first layer.
        OzmObject* first = stack->GetMember(OzmAnimLayer::ClassId, 0);
        // Three cases: a first layer hidden by this log is given back, one that is savable already
        // needs nothing, and a stack with no layer or with a first layer the scene itself keeps
        // out gets a temporary one.
        if (first && unhide(first)) continue;
        if (first && IsSavable(first)) continue;
        OzmAnimLayer* base = OzmAnimLayer::Create(&scene, "Base Layer");
        if (!base) continue;
        mTemporaryObjects.Add(base);
        // Collected first, because removing members while counting through them would shift the
        // positions. Taking the layers off and adding them again behind the new one turns A, B
        // into Base Layer, A, B; when Restore destroys the base, A, B is left.
        OzmArray<OzmObject*> layers;
        for (int l = 0; l < stack->GetMemberCount(OzmAnimLayer::ClassId); ++l)
            layers.Add(stack->GetMember(OzmAnimLayer::ClassId, l));
        for (int l = 0; l < layers.GetCount(); ++l) stack->RemoveMember(layers.GetAt(l));
        stack->AddMember(base);
        for (int l = 0; l < layers.GetCount(); ++l) stack->AddMember(layers.GetAt(l));
    }
}

void OzmScenePreparation::ConvertBlendShapeChannels(OzmScene& scene)
{
    // The channels' weights go to properties of the geometry named after
    // each channel's first target shape, and their curves in the first
    // layer of the first stack go with them. The channels themselves are not
    // written for these versions, so they stay as they are; their curves and
    // curve nodes are only kept out of the file, and the geometry properties
    // are undone afterwards.
    OzmObject* stack = scene.GetSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), 0);
    // Without a stack or layer only the values move, as there is no place to look for curves.
    OzmAnimLayer* layer = stack ? static_cast<OzmAnimStack*>(stack)->GetLayer(0) : nullptr;
    ClassTest isOf(OzmGeometry::ClassId);
    const OzmArray<OzmObject*>& objects = Objects(scene);
    const int count = objects.GetCount();
    for (int i = 0; i < count; ++i)
    {
        OzmObject* object = objects.GetAt(i);
        if (!isOf(object)) continue;
        OzmGeometry* geometry = static_cast<OzmGeometry*>(object);
        const int deformers = geometry->GetDeformerCount(OzmDeformer::eBlendShape);
        for (int d = 0; d < deformers; ++d)
        {
            auto* blendShape = static_cast<OzmBlendShape*>(geometry->GetDeformer(d, OzmDeformer::eBlendShape));
            if (!blendShape) continue;
            for (int c = 0; c < blendShape->GetBlendShapeChannelCount(); ++c)
            {
                OzmBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
                OzmShape* target = channel ? channel->GetTargetShape(0) : nullptr;
                if (!target) continue;
                OzmProperty& percent = channel->DeformPercent;
                OzmAnimCurveNode* node = layer ? percent.GetCurveNode(layer) : nullptr;
                OzmAnimCurve* curve = layer ? percent.GetCurve(layer) : nullptr;
                const char* name = target->GetName();
                bool existed = false;
                // Comes before anything else touches the property, so that the log sees whether it
                // was there and with which value. Two channels whose first shapes share a name
                // prepare the same property twice; the log undoes that from the last to the first.
                if (!mChanges.PrepareDoubleProperty(geometry, name, &existed)) continue;
                geometry->EnsureAnimatableDoubleProperty(name);
                OzmProperty weight = geometry->RootProperty.Find(name);
                // Made here rather than by the geometry, it still has to be
                // animatable to take the curve.
                if (!existed) weight.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
                if (weight.IsValid()) weight.CopyValue(percent);
                if (weight.IsValid() && curve) MoveWeightCurve(weight, curve, layer);
                // The channel's own curve and node are hidden even if the geometry took over no
                // curve; the log ignores null, which a channel without animation gives.
                HideObject(curve);
                HideObject(node);
            }
        }
    }
}

void OzmScenePreparation::MoveWeightCurve(OzmProperty& weight, OzmAnimCurve* curve, OzmAnimLayer* layer)
{
    // The state before is read first, since GetCurve with true makes a missing curve, and after
    // that what was there can no longer be told from what was made.
    const bool animated = weight.GetFlag(OzmPropertyFlags::eAnimated);
    OzmAnimCurveNode* nodeBefore = weight.GetCurveNode(layer);
    OzmAnimCurve* curveBefore = weight.GetCurve(layer);
    OzmAnimCurve* target = weight.GetCurve(layer, true);
    if (!target || target == curve) return;
    // A curve that was there is overwritten below, so its keys are copied first; a made one needs
    // no copy and is destroyed by Restore.
    if (curveBefore)
    {
        CurveBackup* backup = new CurveBackup;
        backup->mCurve = curveBefore;
        backup->mCopy = OzmAnimCurve::Create(curveBefore->GetManager(), "");
        if (backup->mCopy) backup->mCopy->CopyFrom(*curveBefore, true);
        mCurveBackups.Add(backup);
    }
    else
        mTemporaryObjects.Add(target);
    if (!nodeBefore)
    {
        if (OzmAnimCurveNode* node = weight.GetCurveNode(layer)) mTemporaryObjects.Add(node);
        // A property that outlives the file gets back the flag the new
        // node set; a made one goes anyway.
        if (!animated) mChanges.ClearAnimatedOnRestore();
    }
    target->CopyFrom(*curve, true);
}

void OzmScenePreparation::AddOlderLightAngles(OzmScene& scene)
{
    ClassTest isOf(OzmLight::ClassId);
    const OzmArray<OzmObject*>& objects = Objects(scene);
    const int count = objects.GetCount();
    for (int i = 0; i < count; ++i)
    {
        OzmObject* object = objects.GetAt(i);
        if (!isOf(object)) continue;
        OzmLight* light = static_cast<OzmLight*>(object);
        const struct
        {
            const char* mOlder;
            OzmProperty& mCurrent;
        } pairs[] = {{"HotSpot", light->InnerAngle}, {"Cone angle", light->OuterAngle}};
        // An InnerAngle of 30 is copied to HotSpot and an OuterAngle of 45 to Cone angle, their
        // curves are shared, and the current property is then hidden. If the older property cannot
        // be made, the current one stays in the file.
        for (const auto& pair : pairs)
        {
            bool existed = false;
            if (!mChanges.PrepareDoubleProperty(light, pair.mOlder, &existed)) continue;
            OzmProperty older = light->RootProperty.Find(pair.mOlder);
            if (!existed) older.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
            older.CopyValue(pair.mCurrent);
            ShareAngleCurves(scene, older, pair.mCurrent);
            HideProperty(light, pair.mCurrent.GetName().Buffer());
        }
    }
}

void OzmScenePreparation::ShareAngleCurves(OzmScene& scene, OzmProperty& older, OzmProperty& current)
{
    const bool animated = older.GetFlag(OzmPropertyFlags::eAnimated);
    const OzmCriteria stacks = OzmCriteria::ObjectType(OzmAnimStack::ClassId);
    const int stackCount = scene.GetSrcObjectCount(stacks);
    for (int s = 0; s < stackCount; ++s)
    {
        auto* stack = static_cast<OzmAnimStack*>(scene.GetSrcObject(stacks, s));
        // What the sharing will add: nodes made in a layer, or curves added
        // to the channels of a node the older angle already had there.
        OzmArray<OzmAnimLayer*> madeIn;
        // A survey before the sharing, as afterwards added nodes and curves look like the ones
        // that were there. Nothing in the scene is changed by this loop.
        for (int l = 0; l < stack->GetLayerCount(); ++l)
        {
            OzmAnimLayer* layer = stack->GetLayer(l);
            OzmAnimCurveNode* from = layer ? current.GetCurveNode(layer) : nullptr;
            if (!from) continue;
            OzmAnimCurveNode* to = older.GetCurveNode(layer);
            if (!to)
            {
                madeIn.Add(layer);
                continue;
            }
            for (int j = 0; j < from->GetChannelsCount() && j < to->GetChannelsCount(); ++j)
                for (int k = 0; k < from->GetCurveCount(j); ++k)
                {
                    OzmAnimCurve* curve = from->GetCurve(j, k);
                    // A curve that is on the channel already is left out of the record, or Restore
                    // would cut a connection the scene had before.
                    if (!curve || curve->IsConnectedDstProperty(to->GetChannel(j))) continue;
                    SharedCurve* shared = new SharedCurve;
                    shared->mNode = to;
                    shared->mChannel = j;
                    shared->mCurve = curve;
                    mSharedCurves.Add(shared);
                }
        }
        OzmAnimUtilities::ShareLayerCurves(older, current, stack);
        // A node made by the sharing is destroyed by Restore, so the curves it got need no record
        // of their own.
        for (int l = 0; l < madeIn.GetCount(); ++l)
            if (OzmAnimCurveNode* made = older.GetCurveNode(madeIn.GetAt(l))) mTemporaryObjects.Add(made);
    }
    if (!animated && older.GetFlag(OzmPropertyFlags::eAnimated)) mChanges.ClearAnimatedOnRestore();
}

void OzmScenePreparation::ConvertCharacters(OzmScene& scene, const char* const* solver, int solverCount)
{
    ClassTest isOf(OzmCharacter::ClassId);
    const OzmArray<OzmObject*>& objects = Objects(scene);
    const int count = objects.GetCount();
    for (int i = 0; i < count; ++i)
    {
        OzmObject* object = objects.GetAt(i);
        if (!isOf(object)) continue;
        OzmCharacter* character = static_cast<OzmCharacter*>(object);
        for (int n = 0; n < solverCount; ++n) HideProperty(character, solver[n]);
    }
    // The solver properties are hidden for the characters found in the object list; the conversion
    // asks the scene for its characters again and notes their versions to convert back.
    mCharacterConversion.Prepare(scene, 0);
}

void OzmScenePreparation::ReverseConstraintReferences(OzmScene& scene)
{
    ClassTest isOf(OzmConstraint::ClassId);
    const OzmArray<OzmObject*>& objects = Objects(scene);
    const int count = objects.GetCount();
    for (int i = 0; i < count; ++i)
    {
        OzmObject* object = objects.GetAt(i);
        if (!isOf(object)) continue;
        switch (static_cast<OzmConstraint*>(object)->GetConstraintType())
        {
        // The name of the property depends on the type, and the parent constraint spells object
        // with a small letter; the search is by name, so the spelling has to stay as it is.
        case OzmConstraint::ePosition:
        case OzmConstraint::eRotation:
        case OzmConstraint::eScale:
        case OzmConstraint::eAim:
            ReverseReference(object, "Constrained Object");
            break;
        case OzmConstraint::eParent:
            ReverseReference(object, "Constrained object (Child)");
            break;
        case OzmConstraint::eSingleChainIK:
            // Two references of one constraint, hence up to two entries, which the index chains
            // under the same constraint.
            ReverseReference(object, "First Joint");
            ReverseReference(object, "End Joint");
            break;
        default:
            break;
        }
    }
}

void OzmScenePreparation::ReverseReference(OzmObject* constraint, const char* name)
{
    // Only recorded: the connection writer writes the older direction, so
    // that the scene's connections keep their order.
    OzmProperty property = constraint->RootProperty.Find(name);
    // A missing or unconnected property gives no entry. If several objects are connected, the
    // entry holds the first.
    if (!property.IsValid() || property.GetSrcObjectCount() == 0) return;
    OzmReversedReference* entry = new OzmReversedReference;
    entry->mConstraint = constraint;
    entry->mProperty = property;
    entry->mObject = property.GetSrcObject(0);
    mReversed.Add(entry);
}

// The order matters in places: connections are cut while the recorded nodes still exist, keys come
// back before Clear destroys their copies, and Clear comes last because it drops the records used
// above it. Without a preparation, or on a second call, the lists are empty and nothing happens.
void OzmScenePreparation::Restore()
{
    mChanges.RestoreProperties();
    mCharacterConversion.Restore();
    for (int i = 0; i < mAreaLights.GetCount(); ++i)
    {
        const int area = kLightTypeArea;
        static_cast<OzmLight*>(mAreaLights.GetAt(i))->LightType.Set(&area, eOzmEnum);
    }
    mChanges.RestoreObjects();
    for (int i = mSharedCurves.GetCount() - 1; i >= 0; --i)
    {
        const SharedCurve* shared = mSharedCurves.GetAt(i);
        shared->mNode->DisconnectFromChannel(shared->mCurve, unsigned(shared->mChannel));
    }
    for (int i = 0; i < mCurveBackups.GetCount(); ++i)
    {
        const CurveBackup* backup = mCurveBackups.GetAt(i);
        if (backup->mCopy) backup->mCurve->CopyFrom(*backup->mCopy, true);
    }
    for (int i = 0; i < mTemporaryObjects.GetCount(); ++i) mTemporaryObjects.GetAt(i)->Destroy();
    mTemporaryObjects.Clear();
    // Backwards, so that an object renamed more than once would end with its first name.
    for (int i = mRenamed.GetCount() - 1; i >= 0; --i)
    {
        mRenamed.GetAt(i)->SetInitialName(mOldNames.GetAt(i)->Buffer());
        mRenamed.GetAt(i)->SetName(mOldNames.GetAt(i)->Buffer());
    }
    if (mNamedScene)
    {
        mNamedScene->ActiveAnimStackName.Set(&mStackName, eOzmString);
        mNamedScene->ActiveAnimStackName.SetValueInheritType(mStackNameInherit);
    }
    Clear();
}

void OzmCharacterVersionConversion::Prepare(OzmScene& scene, int version)
{
    mCharacters.Clear();
    mVersions.Clear();
    const int count = OzmGetCharacterCount(&scene);
    for (int i = 0; i < count; ++i)
    {
        OzmCharacter* character = OzmGetCharacter(&scene, i);
        if (!character) continue;
        mCharacters.Add(character);
        // Read before the conversion, because afterwards the version to go back to is no longer
        // known. Both lists grow together, so a version has the index of its character.
        mVersions.Add(character->GetVersion());
        character->ConvertToVersion(version);
    }
}

void OzmCharacterVersionConversion::Restore()
{
    // Converts to the noted versions, not to a fixed one, as characters of one scene can differ.
    // The lists are emptied so that a second call changes nothing.
    for (int i = 0; i < mCharacters.GetCount(); ++i) mCharacters.GetAt(i)->ConvertToVersion(mVersions.GetAt(i));
    mCharacters.Clear();
    mVersions.Clear();
}
