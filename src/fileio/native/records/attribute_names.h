#pragma once
// What the records of a layout that names node attributes by their own
// names keep from record to record: the reader's class of the last type
// word, and the writer's names that stand for one attribute each.

#include <string>
#include <unordered_map>

#include "base/alloc.h"
#include "base/ozm_string.h"
#include "objects/class_id.h"

class OzmManager;
class OzmNodeAttribute;
class OzmObject;
class OzmStatus;

// The attribute class of the type word asked about last: models mostly
// repeat one word.
struct OzmAttributeClassMemo
{
    // As OzmNodeAttributeClassForSubType.
    const OzmClassId& ClassOf(OzmManager& manager, const char* type);

    OzmString mType;
    OzmClassId mClass;
};

// The attribute each name written so far stands for: the reader shares an
// attribute between the records that name it.
class OzmAttributeNames
{
public:
    // The prefixed name of attribute, made its own (with a warning in
    // status) when another attribute of the write has it already.
    std::string Key(const OzmNodeAttribute& attribute, OzmStatus& status);
    void Clear() { mNames.clear(); }

private:
    std::unordered_map<std::string, const OzmObject*, std::hash<std::string>, std::equal_to<std::string>,
                       OzmHookAllocator<std::pair<const std::string, const OzmObject*>>>
        mNames;
};
