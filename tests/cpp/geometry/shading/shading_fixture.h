#pragma once
// A manager for the shading tests, and the small steps they build
// implementations, operators and their entries with.

#include <gtest/gtest.h>

#include <string>

#include "geometry/shading/binding_operator.h"
#include "geometry/shading/binding_table.h"
#include "geometry/shading/entry_accessor.h"
#include "geometry/shading/implementation.h"
#include "objects/manager.h"
#include "support/param_names.h"

struct ShadingTest : ::testing::Test
{
    ShadingTest() : mManager(OzmManager::Create()) {}
    ~ShadingTest() override { mManager->Destroy(); }
    ShadingTest(const ShadingTest&) = delete;
    ShadingTest& operator=(const ShadingTest&) = delete;

    OzmManager* mManager;
};

// One input of an operator: destination input, source of the given kind.
template <class SourceKind>
OzmBindingTableEntry& AddInput(OzmBindingTableBase* table, const char* input, const char* source)
{
    OzmBindingTableEntry& entry = table->AddNewEntry();
    OzmSemanticEntry(&entry, false, true).SetSemantic(input);
    SourceKind(&entry, true, true).SetText(source);
    return entry;
}

// A user property of the object with a value.
template <class T>
OzmProperty AddProperty(OzmObject* object, const OzmDataType& dataType, const char* name, const T& value, EOzmType type)
{
    OzmProperty property = OzmProperty::Create(object, dataType, name);
    property.Set(&value, type);
    return property;
}

template <class T>
OzmProperty AddConstant(OzmImplementation* implementation, const OzmDataType& dataType, const char* name,
                        const T& value, EOzmType type)
{
    OzmProperty property = OzmProperty::Create(implementation->GetConstants(), dataType, name);
    property.Set(&value, type);
    return property;
}

inline std::string Text(const OzmPropertyString& property)
{
    return property.Get().Buffer();
}
