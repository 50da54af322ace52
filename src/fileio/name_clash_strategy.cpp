#include "fileio/name_clash_strategy.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <cstring>
#include <vector>

#include "animation/character/constraint.h"
#include "base/ozm_array.h"
#include "fileio/name_marks.h"
#include "geometry/deformer.h"
#include "geometry/shape.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "geometry/video.h"
#include "objects/criteria.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/pose.h"

namespace {
// Shared by every version-6 write of the process and never reset; atomic
// so writes on several threads never hand out one number twice.
std::atomic<int> gSceneNameCounter{1};

std::vector<OzmClassId> RenamedClasses()
{
    return {OzmNode::ClassId,           OzmNodeAttribute::ClassId,   OzmPose::ClassId,
            OzmGlobalSettings::ClassId, OzmSurfaceMaterial::ClassId, OzmTexture::ClassId,
            OzmVideo::ClassId,          OzmDeformer::ClassId,        OzmSubDeformer::ClassId,
            OzmConstraint::ClassId};
}

// The renamed classes an object's class is of, as bits in the order of
// RenamedClasses(); shapes do not count as node attributes when keepShapes
// is set. Members mostly belong to a few classes: each is matched once.
class RenamedClassBits
{
public:
    explicit RenamedClassBits(bool keepShapes) : mKeepShapes(keepShapes) {}

    uint32_t Of(const OzmClassId& classId)
    {
        auto known =
            std::find_if(mSeen.begin(), mSeen.end(), [&](const auto& entry) { return entry.first == classId; });
        if (known != mSeen.end()) return known->second;
        uint32_t bits = 0;
        for (size_t c = 0; c < mClasses.size(); ++c)
        {
            const bool shape = mKeepShapes && mClasses[c] == OzmNodeAttribute::ClassId && classId.Is(OzmShape::ClassId);
            if (classId.Is(mClasses[c]) && !shape) bits |= 1u << c;
        }
        mSeen.emplace_back(classId, bits);
        return bits;
    }
    size_t ClassCount() const { return mClasses.size(); }

private:
    const std::vector<OzmClassId> mClasses = RenamedClasses();
    std::vector<std::pair<OzmClassId, uint32_t>> mSeen;
    bool mKeepShapes;
};

// The scene's members of each renamed class, each list in member order (as
// a filtered walk per class gives them), from one walk of the members. An
// object of several classes is in each of their lists.
std::vector<std::vector<OzmObject*>> MembersByRenamedClass(OzmObject* scene, bool keepShapes)
{
    RenamedClassBits renamed(keepShapes);
    std::vector<std::vector<OzmObject*>> lists(renamed.ClassCount());
    OzmArray<OzmObject*> members;
    OzmCollectSrcObjects(scene->RootProperty, OzmCriteria(), members);
    for (int i = 0, n = members.GetCount(); i < n; ++i)
    {
        OzmObject* object = members.GetAt(i);
        if (!object) continue;
        for (uint32_t bits = renamed.Of(object->GetInstanceClassId()); bits; bits &= bits - 1)
            lists[size_t(std::countr_zero(bits))].push_back(object);
    }
    return lists;
}

// Whether a decode would leave the object as it is: no name space to drop
// and none of the marks a decode reads in its name. Character codes count
// only for strategies that decode them.
bool DecodeKeeps(const OzmObject& object, bool characters)
{
    const char* name = object.GetName();
    if (*object.GetNameSpaceOnly() || std::strchr(name, ')') || std::strstr(name, "_ncl")) return false;
    return !characters ||
           (!std::strstr(name, OzmNameMarks::kByteEncoding) && !std::strstr(name, OzmNameMarks::kWideEncoding));
}

// "SCENE" in any case, as an upper-case copy would compare, without the copy.
bool IsSceneName(const char* name)
{
    static const char kScene[] = "SCENE";
    for (int i = 0; i < 5; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != kScene[i]) return false;
    return name[5] == 0;
}
}  // namespace

void OzmNameClashStrategy::Clear()
{
    mNames.Clear();
}

bool OzmNameClashStrategy::MarkClash(OzmNameHandler& name, const OzmString& key, bool recordKey)
{
    bool marked = false;
    if (int* found = mNames.Find(std::string_view(key.Buffer())))
    {
        OzmString current(name.GetCurrentName());
        AppendDuplicateMark(current, ++*found);
        name.SetCurrentName(current);
        marked = true;
    }
    const char* current = name.GetCurrentName();
    if (const char* last = std::strrchr(current, mSeparator))
        name.SetNameSpace(OzmString(current, size_t(last - current)));
    // The name recorded starts its own count, even over a name seen before.
    mNames.Set(std::string_view(recordKey ? key.Buffer() : current), 0);
    return marked;
}

bool OzmNameClashStrategy::EncodeName(OzmNameHandler& name, bool)
{
    return MarkClash(name, name.GetCurrentName(), false);
}

bool OzmNameClashStrategy::DecodeName(OzmNameHandler& name)
{
    OzmString current(name.GetCurrentName());
    const bool duplicate = RemoveDuplicateMark(current);
    const OzmString afterDuplicate = current;
    DecodeCaseMark(current);
    const bool changed = duplicate || current != afterDuplicate;
    if (changed) name.SetCurrentName(current);
    return changed;
}

bool OzmNameClashStrategy::Walk(OzmObject* const* objects, int count, bool encode, bool useFullName)
{
    bool changed = false;
    for (int i = 0; i < count; ++i)
    {
        OzmObject* object = objects[i];
        if (!object) continue;
        OzmNameHandler handler(useFullName ? object->GetName() : object->GetNameWithoutNameSpacePrefix());
        const bool renamed = encode ? EncodeName(handler, false) : DecodeName(handler);
        if (encode) object->SetName(handler.GetCurrentName());
        object->SetNameSpace(handler.GetNameSpace());
        if (!encode) object->SetName(handler.GetCurrentName());
        changed = renamed || changed;
    }
    return changed;
}

bool OzmNameClashStrategy::DecodeRenamedClasses(OzmObject* scene)
{
    if (!scene) return false;
    // One walk of the scene's members: an object is decoded once for each
    // renamed class it is of, as a walk per class would. Decoding keeps
    // no state, so the order of the objects does not matter.
    RenamedClassBits renamed(false);
    OzmArray<OzmObject*> members;
    OzmCollectSrcObjects(scene->RootProperty, OzmCriteria(), members);
    bool changed = false;
    for (int i = 0, n = members.GetCount(); i < n; ++i)
    {
        OzmObject* object = members.GetAt(i);
        if (!object) continue;
        const int matches = std::popcount(renamed.Of(object->GetInstanceClassId()));
        if (matches == 0) continue;
        if (DecodeKeeps(*object, false)) continue;
        for (int k = 0; k < matches; ++k) changed = Walk(&object, 1, false, false) || changed;
    }
    return changed;
}

bool OzmNameClashStrategyOzm5::DecodeScene(OzmObject* scene)
{
    return DecodeRenamedClasses(scene);
}

bool OzmNameClashStrategyOzm5::EncodeScene(OzmObject* scene)
{
    if (!scene) return false;
    bool changed = false;
    for (auto& objects : MembersByRenamedClass(scene, false))
        changed = Walk(objects.data(), int(objects.size()), true, false) || changed;
    return changed;
}

bool OzmNameClashStrategyOzm::DecodeScene(OzmObject* scene)
{
    return DecodeRenamedClasses(scene);
}

bool OzmNameClashStrategyOzm::EncodeScene(OzmObject* scene)
{
    if (!scene) return false;
    bool changed = false;
    // Shapes keep their names.
    for (auto& objects : MembersByRenamedClass(scene, true))
        changed = Walk(objects.data(), int(objects.size()), true, true) || changed;
    return changed;
}

bool OzmNameClashStrategyOzm::EncodeName(OzmNameHandler& name, bool keyByNameOnly)
{
    bool scene = false;
    if (!keyByNameOnly && IsSceneName(name.GetCurrentName()))
    {
        OzmString current(name.GetCurrentName());
        AppendDuplicateMark(current, gSceneNameCounter.fetch_add(1));
        name.SetCurrentName(current);
        scene = true;
    }
    return MarkClash(name, name.GetCurrentName(), false) || scene;
}

bool OzmNameClashStrategyCollada::DecodeScene(OzmObject* scene)
{
    if (!scene) return true;
    // Most members (unnamed curves, plain names) come out of a decode as
    // they went in: only the others are walked. Read once, the members need
    // no view kept on the scene.
    OzmArray<OzmObject*> members;
    OzmCollectSrcObjects(scene->RootProperty, OzmCriteria(), members);
    std::vector<OzmObject*> objects;
    for (int i = 0, n = members.GetCount(); i < n; ++i)
        if (OzmObject* object = members.GetAt(i); !DecodeKeeps(*object, true)) objects.push_back(object);
    Walk(objects.data(), int(objects.size()), false, false);
    return true;
}

bool OzmNameClashStrategyCollada::EncodeScene(OzmObject* scene)
{
    if (!scene) return true;
    std::vector<OzmObject*> objects;
    for (int i = 0, n = scene->GetSrcObjectCount(); i < n; ++i) objects.push_back(scene->GetSrcObject(i));
    Walk(objects.data(), int(objects.size()), true, false);
    return true;
}

bool OzmNameClashStrategyCollada::EncodeName(OzmNameHandler& name, bool keyByNameOnly)
{
    // Unnamed objects stay unnamed: the writer gives them ids of their own
    // from their nodes, and a mark alone would come back as no name.
    if (!*name.GetCurrentName()) return false;
    OzmString current(name.GetCurrentName());
    EncodeNameBytes(current, true, "-_.");
    name.SetCurrentName(current);
    OzmString key = keyByNameOnly ? OzmString() : OzmString(name.GetParentName());
    key += current;
    return MarkClash(name, key, true);
}

bool OzmNameClashStrategyCollada::DecodeName(OzmNameHandler& name)
{
    OzmString current(name.GetCurrentName());
    if (DecodeNameCharacters(current)) name.SetCurrentName(current);
    return OzmNameClashStrategy::DecodeName(name);
}
