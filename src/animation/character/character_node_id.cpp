// The class-level node-id, group and name lookups of OzmCharacter.
#include <array>
#include <cstring>

#include "animation/character/character.h"
#include "animation/character/character_tables.h"

namespace {
constexpr int kReferenceVersion = 4000;
constexpr const char* kReferenceName = "Reference";

// Where each node id stands in the groups, built once from the table.
struct ElementIndex
{
    ElementIndex()
    {
        // -1 marks an id that stands in no group; GetCharacterGroupIndexByElement tests for it.
        mGroup.fill(-1);
        mIndex.fill(-1);
        // Both loops run backwards so that the last write wins for the lowest group and, inside
        // it, the lowest index. An id listed in groups 2 and 5 is first stored as 5 and then
        // overwritten with 2, the same place a forward search would find first.
        for (int group = kOzmCharacterGroupCount - 1; group >= 0; --group)
        {
            int count = 0;
            const OzmCharacterGroupElement* elements = OzmCharacterGroup(group, &count);
            for (int index = count - 1; index >= 0; --index)
            {
                const int id = elements[index].mNodeId;
                // The table's id indexes both arrays, so one outside 0 to 240 must be skipped or
                // it would write past them.
                if (id < 0 || id >= OzmCharacter::eNodeIdCount) continue;
                mGroup[id] = group;
                mIndex[id] = index;
            }
        }
    }
    std::array<int, OzmCharacter::eNodeIdCount> mGroup;
    std::array<int, OzmCharacter::eNodeIdCount> mIndex;
};

const ElementIndex& Elements()
{
    // Built on the first call and then shared; the language makes this initialisation happen once
    // even when threads race for it.
    static const ElementIndex index;
    return index;
}

const OzmCharacterGroupElement* ElementAt(int group, int index)
{
    int count = 0;
    const OzmCharacterGroupElement* elements = OzmCharacterGroup(group, &count);
    // Bounds check shared by the three ByIndex lookups, which turn the null into -1 or a null
    // name.
    return elements && index >= 0 && index < count ? &elements[index] : nullptr;
}
}  // namespace

int OzmCharacter::GetCharacterGroupCount(int group)
{
    int count = 0;
    OzmCharacterGroup(group, &count);
    return count;
}

int OzmCharacter::GetCharacterGroupElementByIndex(int group, int index)
{
    const OzmCharacterGroupElement* element = ElementAt(group, index);
    return element ? element->mNodeId : -1;
}

const char* OzmCharacter::GetCharacterGroupNameByIndex(int group, int index)
{
    const OzmCharacterGroupElement* element = ElementAt(group, index);
    return element ? element->mName : nullptr;
}

int OzmCharacter::GetCharacterGroupVersionByIndex(int group, int index)
{
    const OzmCharacterGroupElement* element = ElementAt(group, index);
    return element ? element->mVersion : -1;
}

bool OzmCharacter::GetCharacterGroupIndexByElement(int nodeId, int& group, int& index)
{
    if (nodeId < 0 || nodeId >= eNodeIdCount) return false;
    const ElementIndex& elements = Elements();
    // Tested before the outputs are touched, so a caller's group and index survive a failed
    // search.
    if (elements.mGroup[nodeId] < 0) return false;
    group = elements.mGroup[nodeId];
    index = elements.mIndex[nodeId];
    return true;
}

bool OzmCharacter::GetCharacterGroupVersionByElement(int nodeId, int& version)
{
    int group = 0;
    int index = 0;
    if (GetCharacterGroupIndexByElement(nodeId, group, index))
    {
        version = GetCharacterGroupVersionByIndex(group, index);
        return true;
    }
    // Reached only for ids without a group. The reference is the one such id that still has a
    // version; the others fail and leave version unchanged.
    if (nodeId != eReference) return false;
    version = kReferenceVersion;
    return true;
}

bool OzmCharacter::FindCharacterGroupIndexByName(const char* name, bool forceGroup, int& group, int& index)
{
    if (!name) return false;
    int last = kOzmCharacterGroupCount - 1;
    if (forceGroup)
    {
        // With forceGroup, group is an input as well as an output: it is the last group to search,
        // not the only one. A value of 2 searches groups 0, 1 and 2, while 20 leaves last at 12.
        if (group < 0) return false;
        if (group < last) last = group;
    }
    for (int g = 0; g <= last; ++g)
    {
        int count = 0;
        const OzmCharacterGroupElement* elements = OzmCharacterGroup(g, &count);
        for (int i = 0; i < count; ++i)
        {
            if (std::strcmp(elements[i].mName, name) != 0) continue;
            // This can lower the caller's group: a search limited to 5 that matches in group 1
            // returns 1.
            group = g;
            index = i;
            return true;
        }
    }
    return false;
}

bool OzmCharacter::GetCharacterNodeNameFromNodeId(int nodeId, const char*& name)
{
    int group = 0;
    int index = 0;
    if (GetCharacterGroupIndexByElement(nodeId, group, index))
    {
        name = GetCharacterGroupNameByIndex(group, index);
        return true;
    }
    // Same fallback as in the version lookup: the reference has no table row to take a name from,
    // so a constant supplies it.
    if (nodeId != eReference) return false;
    name = kReferenceName;
    return true;
}

bool OzmCharacter::GetCharacterNodeIdFromNodeName(const char* name, int& nodeId)
{
    if (!name) return false;
    int group = 0;
    int index = 0;
    if (FindCharacterGroupIndexByName(name, false, group, index))
    {
        nodeId = GetCharacterGroupElementByIndex(group, index);
        return true;
    }
    // The groups are searched first, so the fixed name counts only when no row carries it. The
    // comparison is exact, including case.
    if (std::strcmp(name, kReferenceName) != 0) return false;
    nodeId = eReference;
    return true;
}
