// Characters beside generic objects with the same 561 properties (the 320
// solver properties and the 241 link properties) made through the object
// model: creating them, linking a node to each of the 241 ids, cloning and
// copying them. The character's cost per item should stay within 1.3x of
// the generic object's and flat from 100 to 10,000 items.
#include <cstdio>
#include <vector>

#include "animation/character/character.h"
#include "animation/character/character_tables.h"
#include "bench_timer.h"
#include "objects/data_type.h"
#include "objects/manager.h"
#include "scenegraph/node.h"

namespace {
// Measures four phases, create, link, clone and copy, once on plain objects given their properties
// one by one and once on characters, and prints them side by side with their total. Each run
// builds its own manager and skeletons outside the measurements and destroys the manager at the
// end. The phases must stay in this order: linking needs the created items, clones are taken from
// linked items, and copying writes into the clones. Times carries the results of a run to Report
// and Sum.
struct Times
{
    OzmBenchResult mCreate, mLink, mClone, mCopy;
};

OzmBenchRun PerItem(int items)
{
    // The number of repeats is left at its default. The create and clone bodies append to vectors
    // that later phases use, so a body that ran more than once would add a second set of items.
    return {.ops = double(items), .unit = "item"};
}

// Skeletons of 241 nodes, shared by every twentieth item so that a node
// carries few back-references.
std::vector<std::vector<OzmNode*>> MakeSkeletons(OzmManager* manager, int items)
{
    // Rounds up so that index i / 20 has a skeleton for the last items too: 100 items make 5, and
    // item 99 uses number 4.
    std::vector<std::vector<OzmNode*>> skeletons((items + 19) / 20);
    for (std::vector<OzmNode*>& skeleton : skeletons)
        for (int id = 0; id < OzmCharacter::eNodeIdCount; ++id) skeleton.push_back(OzmNode::Create(manager, "n"));
    return skeletons;
}

// The generic object: the same properties, defaults, flags and tags,
// defined one by one on a plain object.
OzmObject* MakeGeneric(OzmManager* manager, const char* const* linkNames, std::vector<OzmProperty>& links)
{
    OzmObject* object = OzmObject::Create(manager, "Generic");
    int count = 0;
    const OzmCharacterPropertyRow* rows = OzmCharacterPropertyRows(&count);
    object->RootProperty.BeginCreateOrFindProperty();
    for (int i = 0; i < count; ++i)
    {
        OzmProperty property =
            OzmProperty::Create(object->RootProperty, OzmCharacterPropertyDataType(rows[i].mKind), rows[i].mName, "");
        if (rows[i].mFlag) property.ModifyFlag(OzmPropertyFlags::EFlags(rows[i].mFlag), true);
        // Object rows are left without a value; the rest take their default from the table as a
        // double.
        if (rows[i].mKind != OzmCharacterPropertyKind::eObject) property.Set(rows[i].mDefault, eOzmDouble, false);
        property.ModifyFlag(OzmPropertyFlags::eStatic, true);
    }
    for (int id = 0; id < OzmCharacter::eNodeIdCount; ++id)
    {
        links.push_back(OzmProperty::Create(object->RootProperty, OzmReferenceObjectDT, linkNames[id], ""));
        // The links start at tag 1000, so id 0 gets 1000 and id 240 gets 1240. They are appended
        // in id order, which RunGeneric's indexing relies on.
        links.back().SetUserTag(id + 1000);
    }
    object->RootProperty.EndCreateOrFindProperty();
    return object;
}

Times RunGeneric(int items)
{
    OzmManager* manager = OzmManager::Create();
    std::vector<std::vector<OzmNode*>> skeletons = MakeSkeletons(manager, items);
    // linkNames points into names, so names must live at least as long. Being static also keeps
    // 241 * 256 = 61,696 bytes off the stack.
    static char names[OzmCharacter::eNodeIdCount][256];
    static const char* linkNames[OzmCharacter::eNodeIdCount];
    for (int id = 0; id < OzmCharacter::eNodeIdCount; ++id)
    {
        const char* name = nullptr;
        OzmCharacter::GetCharacterNodeNameFromNodeId(id, name);
        std::snprintf(names[id], sizeof(names[id]), "%sLink", name);
        linkNames[id] = names[id];
    }
    std::vector<OzmObject*> objects;
    std::vector<OzmProperty> links;
    Times times;
    const OzmBenchRun run = PerItem(items);
    times.mCreate = OzmBenchMeasure(run, [&] {
        for (int i = 0; i < items; ++i) objects.push_back(MakeGeneric(manager, linkNames, links));
    });
    times.mLink = OzmBenchMeasure(run, [&] {
        for (int i = 0; i < items; ++i)
        {
            const std::vector<OzmNode*>& skeleton = skeletons[i / 20];
            for (int id = 0; id < OzmCharacter::eNodeIdCount; ++id)
            {
                // The items share one flat vector with 241 entries each: item 2, id 5 is entry 2 *
                // 241 + 5 = 487.
                OzmProperty& link = links[size_t(i) * OzmCharacter::eNodeIdCount + size_t(id)];
                // Emptying the property first leaves the new node as its one source.
                link.DisconnectAllSrcObject();
                link.ConnectSrcObject(skeleton[id]);
            }
        }
    });
    std::vector<OzmObject*> clones;
    times.mClone = OzmBenchMeasure(run, [&] {
        for (OzmObject* object : objects) clones.push_back(object->Clone());
    });
    times.mCopy = OzmBenchMeasure(run, [&] {
        // Sources run backwards, so with an even number of items no clone is copied from the
        // object it was cloned from; of 100, clone 0 takes item 99.
        for (int i = 0; i < items; ++i) clones[i]->CopyFrom(*objects[items - 1 - i]);
    });
    manager->Destroy();
    return times;
}

Times RunCharacters(int items)
{
    OzmManager* manager = OzmManager::Create();
    std::vector<std::vector<OzmNode*>> skeletons = MakeSkeletons(manager, items);
    std::vector<OzmCharacter*> characters;
    Times times;
    const OzmBenchRun run = PerItem(items);
    times.mCreate = OzmBenchMeasure(run, [&] {
        for (int i = 0; i < items; ++i) characters.push_back(OzmCharacter::Create(manager, "Character"));
    });
    times.mLink = OzmBenchMeasure(run, [&] {
        OzmCharacterLink link;
        for (int i = 0; i < items; ++i)
        {
            const std::vector<OzmNode*>& skeleton = skeletons[i / 20];
            for (int id = 0; id < OzmCharacter::eNodeIdCount; ++id)
            {
                link.mNode = skeleton[id];
                characters[i]->SetCharacterLink(id, link);
            }
        }
    });
    std::vector<OzmObject*> clones;
    times.mClone = OzmBenchMeasure(run, [&] {
        for (OzmCharacter* character : characters) clones.push_back(character->Clone());
    });
    times.mCopy = OzmBenchMeasure(run, [&] {
        // The same reversed pairing as in RunGeneric keeps the two copy figures comparable.
        for (int i = 0; i < items; ++i) clones[i]->CopyFrom(*characters[items - 1 - i]);
    });
    manager->Destroy();
    return times;
}

void Report(const char* phase, int items, const OzmBenchResult& generic, const OzmBenchResult& character)
{
    OzmBenchPrint(OzmBenchLabel("  %s", phase), PerItem(items), character, "generic object", generic);
}

OzmBenchResult Sum(const Times& times)
{
    // Starting from the create result keeps its other fields; only seconds and allocations are
    // added up.
    OzmBenchResult all = times.mCreate;
    for (const OzmBenchResult* phase : {&times.mLink, &times.mClone, &times.mCopy})
    {
        all.seconds += phase->seconds;
        all.allocations += phase->allocations;
    }
    return all;
}
}  // namespace

int main()
{
    for (int items : {100, 1000, 10000})
    {
        const Times generic = RunGeneric(items);
        // The generic run has destroyed its manager by now, so its objects are not alive beside
        // the characters.
        const Times character = RunCharacters(items);
        std::printf("%d items, character beside the generic object\n", items);
        Report("create", items, generic.mCreate, character.mCreate);
        Report("link", items, generic.mLink, character.mLink);
        Report("clone", items, generic.mClone, character.mClone);
        Report("copy", items, generic.mCopy, character.mCopy);
        Report("all", items, Sum(generic), Sum(character));
    }
    return 0;
}
