// Characters beside generic objects with the same 561 properties (the 320
// solver properties and the 241 link properties) made through the object
// model: creating them, linking a node to each of the 241 ids, cloning and
// copying them. The character's cost per item should stay within 1.3x of
// the generic object's and flat from 100 to 10,000 items.
#include <chrono>
#include <cstdio>
#include <vector>

#include "animation/character/character.h"
#include "animation/character/character_tables.h"
#include "objects/data_type.h"
#include "objects/manager.h"
#include "scenegraph/node.h"

namespace {
double Now()
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Times
{
    double mCreate = 0;
    double mLink = 0;
    double mClone = 0;
    double mCopy = 0;
};

// Skeletons of 241 nodes, shared by every twentieth item so that a node
// carries few back-references.
std::vector<std::vector<OzmNode*>> MakeSkeletons(OzmManager* manager, int items)
{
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
        if (rows[i].mKind != OzmCharacterPropertyKind::eObject) property.Set(rows[i].mDefault, eOzmDouble, false);
        property.ModifyFlag(OzmPropertyFlags::eStatic, true);
    }
    for (int id = 0; id < OzmCharacter::eNodeIdCount; ++id)
    {
        links.push_back(OzmProperty::Create(object->RootProperty, OzmReferenceObjectDT, linkNames[id], ""));
        links.back().SetUserTag(id + 1000);
    }
    object->RootProperty.EndCreateOrFindProperty();
    return object;
}

Times RunGeneric(int items)
{
    OzmManager* manager = OzmManager::Create();
    std::vector<std::vector<OzmNode*>> skeletons = MakeSkeletons(manager, items);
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
    double start = Now();
    for (int i = 0; i < items; ++i) objects.push_back(MakeGeneric(manager, linkNames, links));
    times.mCreate = Now() - start;
    start = Now();
    for (int i = 0; i < items; ++i)
    {
        const std::vector<OzmNode*>& skeleton = skeletons[i / 20];
        for (int id = 0; id < OzmCharacter::eNodeIdCount; ++id)
        {
            OzmProperty& link = links[size_t(i) * OzmCharacter::eNodeIdCount + size_t(id)];
            link.DisconnectAllSrcObject();
            link.ConnectSrcObject(skeleton[id]);
        }
    }
    times.mLink = Now() - start;
    start = Now();
    std::vector<OzmObject*> clones;
    for (OzmObject* object : objects) clones.push_back(object->Clone());
    times.mClone = Now() - start;
    start = Now();
    for (int i = 0; i < items; ++i) clones[i]->CopyFrom(*objects[items - 1 - i]);
    times.mCopy = Now() - start;
    manager->Destroy();
    return times;
}

Times RunCharacters(int items)
{
    OzmManager* manager = OzmManager::Create();
    std::vector<std::vector<OzmNode*>> skeletons = MakeSkeletons(manager, items);
    std::vector<OzmCharacter*> characters;
    Times times;
    double start = Now();
    for (int i = 0; i < items; ++i) characters.push_back(OzmCharacter::Create(manager, "Character"));
    times.mCreate = Now() - start;
    start = Now();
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
    times.mLink = Now() - start;
    start = Now();
    std::vector<OzmObject*> clones;
    for (OzmCharacter* character : characters) clones.push_back(character->Clone());
    times.mClone = Now() - start;
    start = Now();
    for (int i = 0; i < items; ++i) clones[i]->CopyFrom(*characters[items - 1 - i]);
    times.mCopy = Now() - start;
    manager->Destroy();
    return times;
}

void Report(const char* phase, int items, double generic, double character)
{
    std::printf("  %-8s %10.1f us/item generic %10.1f us/item character %6.2fx\n", phase, generic / items / 1000,
                character / items / 1000, character / generic);
    std::fflush(stdout);
}
}  // namespace

int main()
{
    for (int items : {100, 1000, 10000})
    {
        const Times generic = RunGeneric(items);
        const Times character = RunCharacters(items);
        std::printf("%d items\n", items);
        Report("create", items, generic.mCreate, character.mCreate);
        Report("link", items, generic.mLink, character.mLink);
        Report("clone", items, generic.mClone, character.mClone);
        Report("copy", items, generic.mCopy, character.mCopy);
        const double g = generic.mCreate + generic.mLink + generic.mClone + generic.mCopy;
        const double c = character.mCreate + character.mLink + character.mClone + character.mCopy;
        Report("all", items, g, c);
    }
    return 0;
}
