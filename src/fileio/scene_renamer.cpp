/*
 * Renames a scene's objects for a chosen conversion and can put earlier names back. RenameFor
 * turns the mode into a row of settings, sets up one strategy from it and runs that over the
 * objects class by class, in two marking passes or in a single pass that takes marks off.
 * Name-space work on the node tree comes last, since it splits names at the target separator the
 * class passes put in. OzmKeptNames does not use the strategy: it notes the names of a scene's
 * sources when it is made, and Restore writes them back once.
 */
#include "fileio/scene_renamer.h"

#include <cstring>

#include "animation/audio.h"
#include "animation/character/constraint.h"
#include "fileio/name_marks.h"
#include "fileio/renaming_strategy.h"
#include "geometry/deformer.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "geometry/video.h"
#include "objects/criteria.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"

namespace {
// The rows in RowFor fill this by position, and two neighbouring bools could be swapped without a
// compile error. The direction picks the strategy's path, not the way the file goes: eOZM_TO_DAE
// uses eToOZM and so marks duplicates.
struct ModeRow
{
    OzmRenamingStrategy::EDirection direction;
    bool noCaseClash;
    bool replaceNonAlphaNum;
    bool firstNotDigit;
    const char* sourceSeparator;
    const char* targetSeparator;
    bool resolveNameSpaceClashes;
    bool removeNameSpaceMarks;
};

const ModeRow* RowFor(int mode)
{
    using S = OzmRenamingStrategy;
    static const ModeRow kToOzmResolve{S::eToOZM, false, true, false, ":", ":", true, false};
    static const ModeRow kToOzm{S::eToOZM, false, true, false, ":", ":", false, false};
    static const ModeRow kPw75ToPw70{S::eToOZM, true, false, false, ":", ":", true, false};
    static const ModeRow kToVasko{S::eFromOZM, false, true, false, ":", ":", false, true};
    static const ModeRow kKrtToOzm{S::eToOZM, true, true, false, ".", ":", false, true};
    static const ModeRow kOzmToKrt{S::eFromOZM, false, true, false, ":", ".", true, false};
    static const ModeRow kDexmoToOzm{S::eToOZM, true, false, false, ":", ":", false, false};
    static const ModeRow kOzmToDexmo{S::eFromOZM, true, false, false, ":", ":", false, true};
    static const ModeRow kOzmToDae{S::eToOZM, true, false, true, ":", "_", false, true};
    switch (mode)
    {
    case OzmSceneRenamer::eVASKO_TO_OZM5:
    case OzmSceneRenamer::eVASKO_TO_OZM_PW70:
        return &kToOzmResolve;
    case OzmSceneRenamer::eVASKO_TO_OZM_PW75:
    case OzmSceneRenamer::eVASKO_TO_OZM:
        return &kToOzm;
    case OzmSceneRenamer::eOZMPW75_TO_OZMPW70:
        return &kPw75ToPw70;
    case OzmSceneRenamer::eOZM_TO_VASKO:
        return &kToVasko;
    case OzmSceneRenamer::eKRT_TO_OZM:
        return &kKrtToOzm;
    case OzmSceneRenamer::eOZM_TO_KRT:
        return &kOzmToKrt;
    case OzmSceneRenamer::eDEXMO_TO_OZM:
    case OzmSceneRenamer::eDAE_TO_OZM:
        return &kDexmoToOzm;
    case OzmSceneRenamer::eOZM_TO_DEXMO:
        return &kOzmToDexmo;
    case OzmSceneRenamer::eOZM_TO_DAE:
        return &kOzmToDae;
    default:
        // For an unknown mode RenameFor gets null and leaves the scene untouched.
        return nullptr;
    }
}

// Mark text a name of the class holds already has its digit made '_'
// ("_ncl1_" gives "_ncl__"), so that taking the marks off again takes only
// those the renaming made.
void BreakMarkText(OzmScene* scene, const OzmClassId& classId)
{
    const OzmCriteria criteria = OzmCriteria::ObjectType(classId);
    for (int i = 0, count = scene->GetSrcObjectCount(criteria); i < count; ++i)
    {
        OzmObject* object = scene->GetSrcObject(criteria, i);
        if (!object || !std::strstr(object->GetName(), "_ncl")) continue;
        OzmString name(object->GetName());
        bool broken = false;
        for (const char* mark : {OzmNameMarks::kDuplicateMark, OzmNameMarks::kCaseMark})
            for (int at = name.Find(mark); at >= 0; at = name.Find(mark, size_t(at) + 1))
            {
                // Index 4 is the character right behind "_ncl", the digit that makes the text read
                // as a mark.
                name[at + 4] = '_';
                broken = true;
            }
        if (broken) object->SetName(name.Buffer());
    }
}

void RenameClass(OzmScene* scene, const OzmClassId& classId, OzmRenamingStrategy& strategy, bool nameFirst)
{
    const OzmCriteria criteria = OzmCriteria::ObjectType(classId);
    const int count = scene->GetSrcObjectCount(criteria);
    for (int i = 0; i < count; ++i)
    {
        OzmObject* object = scene->GetSrcObject(criteria, i);
        if (!object) continue;
        // The strategy carries its set of names from one object to the next, so when marking, the
        // first holder of a name in source order keeps it and later ones are changed.
        OzmNameHandler handler(object->GetNameWithoutNameSpacePrefix());
        strategy.Rename(handler);
        if (nameFirst) object->SetName(handler.GetCurrentName());
        object->SetNameSpace(handler.GetNameSpace());
        if (!nameFirst) object->SetName(handler.GetCurrentName());
    }
}
}  // namespace

void OzmSceneRenamer::RenameFor(int mode)
{
    const ModeRow* row = RowFor(mode);
    if (!row || !mScene) return;
    OzmRenamingStrategy strategy(row->direction);
    strategy.SetNoCaseClash(row->noCaseClash);
    strategy.SetReplaceNonAlphaNum(row->replaceNonAlphaNum);
    strategy.SetFirstNotDigit(row->firstNotDigit);
    strategy.SetSourceSeparator(row->sourceSeparator);
    strategy.SetTargetSeparator(row->targetSeparator);

    const OzmClassId classes[] = {OzmAudio::ClassId,       OzmNode::ClassId,           OzmNodeAttribute::ClassId,
                                  OzmPose::ClassId,        OzmGlobalSettings::ClassId, OzmSurfaceMaterial::ClassId,
                                  OzmTexture::ClassId,     OzmVideo::ClassId,          OzmDeformer::ClassId,
                                  OzmSubDeformer::ClassId, OzmConstraint::ClassId};
    for (const OzmClassId& classId : classes)
    {
        if (row->direction == OzmRenamingStrategy::eFromOZM)
        {
            // Taking marks off needs only the name itself, so one pass is enough and the pass
            // number plays no part.
            RenameClass(mScene, classId, strategy, false);
            continue;
        }
        // Case clashes are marked first, then duplicates; each pass sees
        // only the names of this class.
        BreakMarkText(mScene, classId);
        // Changing the pass, also from 1 back to 2 for the next class, is what empties the
        // strategy's names. The order matters where case clashes are marked: two objects "cube"
        // beside a "Cube" get the same case mark in pass 2, and pass 1 then numbers them apart.
        strategy.SetPass(2);
        RenameClass(mScene, classId, strategy, true);
        strategy.SetPass(1);
        RenameClass(mScene, classId, strategy, true);
    }
    if (row->resolveNameSpaceClashes) strategy.ResolveNameSpaceClashes(mScene->GetRootNode(), true);
    if (row->removeNameSpaceMarks) strategy.RemoveNameSpaceClashMarkers(mScene->GetRootNode());
}

OzmKeptNames::OzmKeptNames(OzmScene* scene) : mScene(scene)
{
    if (!mScene) return;
    OzmArray<OzmObject*> sources;
    OzmCollectSrcObjects(mScene->RootProperty, OzmCriteria(), sources);
    mKept.reserve(size_t(sources.GetCount()));
    for (int i = 0, count = sources.GetCount(); i < count; ++i)
        if (const OzmObject* object = sources.GetAt(i))
            mKept.push_back(Kept{object, object->GetUniqueID(), mNames.Keep(object->GetName()),
                                 mNames.Keep(object->GetNameSpaceOnly())});
}

void OzmKeptNames::GiveBack(OzmObject* object, Kept& kept)
{
    // The name space is compared after the name is set, so a change that SetName may make to it is
    // put right too. The null mObject marks the entry as done.
    if (std::strcmp(object->GetName(), kept.mName) != 0) object->SetName(kept.mName);
    if (std::strcmp(object->GetNameSpaceOnly(), kept.mNameSpace) != 0) object->SetNameSpace(OzmString(kept.mNameSpace));
    kept.mObject = nullptr;
}

void OzmKeptNames::Restore()
{
    if (!mScene) return;
    // Only objects found among the scene's sources now are touched: one
    // destroyed during the write is never reached through a stale pointer.
    OzmArray<OzmObject*> sources;
    OzmCollectSrcObjects(mScene->RootProperty, OzmCriteria(), sources);
    size_t left = mKept.size();
    for (int i = 0, count = sources.GetCount(); i < count && left > 0; ++i)
    {
        OzmObject* object = sources.GetAt(i);
        if (!object) continue;
        const size_t place = size_t(i);
        // In the quick case the object still has its old index. The id is compared as well as the
        // address, because a new object may have been given the memory of a destroyed one.
        if (place < mKept.size() && mKept[place].mObject == object && mKept[place].mId == object->GetUniqueID())
        {
            GiveBack(object, mKept[place]);
            --left;
            continue;
        }
        // The map is built only once an object is not at its old index. With A, B and C kept and A
        // gone, B now comes at 0, where A was kept, and the map finds it at 1. Filling from the
        // end lets the lowest index win for an object kept twice.
        if (mPlaces.empty())
            for (size_t k = mKept.size(); k-- > 0;)
                if (mKept[k].mObject) mPlaces.insert_or_assign(mKept[k].mObject, k);
        auto found = mPlaces.find(object);
        if (found == mPlaces.end()) continue;
        Kept& kept = mKept[found->second];
        mPlaces.erase(found);
        // An entry may have been given back through the quick case after the map was built; its
        // mObject is null by then.
        if (!kept.mObject || kept.mId != object->GetUniqueID()) continue;
        GiveBack(object, kept);
        --left;
    }
    mKept.clear();
    mPlaces.clear();
    mNames.Clear();
    // With the scene forgotten, a second Restore returns at once and cannot undo later renaming.
    mScene = nullptr;
}
