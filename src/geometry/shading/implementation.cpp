/*
 * Builds a shading implementation together with its binding tables and operators, and answers
 * queries about them. No list is kept here: adding an object connects it as a source, and counts,
 * indexes and name searches filter those same connections by class. Connection order therefore
 * decides which of two equally named objects is found. Searches go by the target properties, not
 * by the numbered object names, and the root table is looked up by name on each call.
 */
#include "geometry/shading/implementation.h"

#include <atomic>
#include <cstring>

#include "geometry/shading/binding_operator.h"
#include "geometry/shading/binding_table.h"
#include "objects/document.h"
#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

OzmClassId OzmImplementation::ClassId;

const char* OzmImplementation::sLanguage = "ShaderLanguage";
const char* OzmImplementation::sLanguageVersion = "ShaderLanguageVersion";
const char* OzmImplementation::sRenderAPI = "RenderAPI";
const char* OzmImplementation::sRenderAPIVersion = "RenderAPIVersion";
const char* OzmImplementation::sRootBindingName = "RootBindingName";
const char* OzmImplementation::sConstants = "Constants";
const char* OzmImplementation::sDefaultLanguage = "MentalRaySL";
const char* OzmImplementation::sDefaultLanguageVersion = "";
const char* OzmImplementation::sDefaultRenderAPI = "MentalRay";
const char* OzmImplementation::sDefaultRenderAPIVersion = "";
const char* OzmImplementation::sDefaultRootBindingName = "";

namespace {
// Shared by every manager and thread.
std::atomic<int> sTableCounter{1};
// Separate from the table counter, so a table and an operator may carry the same number. The
// atomic increment keeps two threads from drawing the same one.
std::atomic<int> sOperatorCounter{1};

template <class C>
C* CreateIn(OzmManager* manager, const OzmClassId& classId, const char* name, OzmObject* container)
{
    // Covers a container whose GetManager answers null as well as a null manager passed in
    // directly.
    if (!manager) return nullptr;
    return static_cast<C*>(OzmManagerCreateObject(manager, classId, name, container, nullptr));
}

// Joins target and number with one blank: "Phong" and 3 give "Phong 3", and an empty target gives
// " 3".
OzmString NumberedName(const char* target, int number)
{
    return OzmString(target) + " " + number;
}

void SetText(OzmProperty& property, const char* text)
{
    // Set takes an untyped address that eOzmString describes, so it must point at an OzmString and
    // not at the characters themselves.
    const OzmString value(text);
    property.Set(&value, eOzmString);
}
}  // namespace

OzmImplementation* OzmImplementation::Create(OzmManager* manager, const char* name)
{
    return CreateIn<OzmImplementation>(manager, ClassId, name, nullptr);
}

OzmImplementation* OzmImplementation::Create(OzmObject* container, const char* name)
{
    // Must precede the next line, which reads the manager from the container.
    if (!container) return nullptr;
    return CreateIn<OzmImplementation>(container->GetManager(), ClassId, name, container);
}

OzmObject* OzmImplementation::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmImplementation(manager, name), source);
}

void OzmImplementation::DefineProperties(bool force)
{
    // The base class comes first; everything defined below is placed under RootProperty.
    OzmObject::DefineProperties(force);
    // The force argument reaches the five text properties but not the "Constants" compound, which
    // is created without it.
    OzmDefineProperty(Language, RootProperty, OzmStringDT, sLanguage, OzmString(sDefaultLanguage), eOzmString, force);
    OzmDefineProperty(LanguageVersion, RootProperty, OzmStringDT, sLanguageVersion, OzmString(sDefaultLanguageVersion),
                      eOzmString, force);
    OzmDefineProperty(RenderAPI, RootProperty, OzmStringDT, sRenderAPI, OzmString(sDefaultRenderAPI), eOzmString,
                      force);
    OzmDefineProperty(RenderAPIVersion, RootProperty, OzmStringDT, sRenderAPIVersion,
                      OzmString(sDefaultRenderAPIVersion), eOzmString, force);
    OzmDefineProperty(RootBindingName, RootProperty, OzmStringDT, sRootBindingName, OzmString(sDefaultRootBindingName),
                      eOzmString, force);
    // Only its children carry values.
    OzmProperty::Create(RootProperty, OzmCompoundDT, sConstants, "");
}

OzmBindingTable* OzmImplementation::AddNewTable(const char* targetName, const char* targetType)
{
    // The number is drawn before creation, so a failure leaves a gap: if the call that drew 4
    // fails, the next table is numbered 5, even on another implementation.
    const OzmString name = NumberedName(targetName, sTableCounter.fetch_add(1));
    OzmDocument* document = GetDocument();
    OzmBindingTable* table = document ? OzmBindingTable::Create(document, name.Buffer())
                                      : OzmBindingTable::Create(GetManager(), name.Buffer());
    if (!table) return nullptr;
    SetText(table->TargetName, targetName);
    SetText(table->TargetType, targetType);
    // Connecting comes last, so a table reached through the connections already has its target
    // name and type. Until this step the getters below cannot see it.
    ConnectSrcObject(table);
    return table;
}

OzmBindingOperator* OzmImplementation::AddNewBindingOperator(const char* targetName, const char* functionName)
{
    // The object is named after the target, not the function; GetOperatorByTargetName later
    // compares the "TargetName" set below, without the number.
    const OzmString name = NumberedName(targetName, sOperatorCounter.fetch_add(1));
    OzmBindingOperator* op = OzmBindingOperator::Create(GetManager(), name.Buffer());
    if (!op) return nullptr;
    SetText(op->FunctionName, functionName);
    SetText(op->TargetName, targetName);
    ConnectSrcObject(op);
    return op;
}

int OzmImplementation::GetTableCount() const
{
    return GetSrcObjectCount(OzmCriteria::ObjectType(OzmBindingTable::ClassId));
}

OzmBindingTable* OzmImplementation::GetTable(int index) const
{
    // Only negative values are caught here; an index past the end is left to GetSrcObject.
    if (index < 0) return nullptr;
    return static_cast<OzmBindingTable*>(GetSrcObject(OzmCriteria::ObjectType(OzmBindingTable::ClassId), index));
}

// The member pointer selects which text is compared, so one loop serves both target name and
// target type. It is a linear search in which the first match wins: with tables "a", "b", "b",
// asking for "b" answers the second.
OzmBindingTable* OzmImplementation::FindTable(const OzmPropertyString OzmBindingTable::*property,
                                              const char* text) const
{
    const char* wanted = text ? text : "";
    // Restricting the search to this class is what makes the static_cast in the loop valid.
    const OzmCriteria tables = OzmCriteria::ObjectType(OzmBindingTable::ClassId);
    for (int i = 0, count = GetSrcObjectCount(tables); i < count; ++i)
    {
        auto* table = static_cast<OzmBindingTable*>(GetSrcObject(tables, i));
        if (std::strcmp((table->*property).Get().Buffer(), wanted) == 0) return table;
    }
    return nullptr;
}

OzmBindingTable* OzmImplementation::GetTableByTargetName(const char* name) const
{
    return FindTable(&OzmBindingTable::TargetName, name);
}

OzmBindingTable* OzmImplementation::GetTableByTargetType(const char* type) const
{
    return FindTable(&OzmBindingTable::TargetType, type);
}

// With the default root name "", this finds the first table whose "TargetName" is empty, or null
// when there is none.
OzmBindingTable* OzmImplementation::GetRootTable() const
{
    return GetTableByTargetName(RootBindingName.Get().Buffer());
}

int OzmImplementation::GetBindingOperatorCount() const
{
    return GetSrcObjectCount(OzmCriteria::ObjectType(OzmBindingOperator::ClassId));
}

// The operator counterpart of FindTable, with the same rules: exact comparison, null taken as "",
// first match in connection order.
OzmBindingOperator* OzmImplementation::GetOperatorByTargetName(const char* name) const
{
    const char* wanted = name ? name : "";
    const OzmCriteria operators = OzmCriteria::ObjectType(OzmBindingOperator::ClassId);
    for (int i = 0, count = GetSrcObjectCount(operators); i < count; ++i)
    {
        auto* op = static_cast<OzmBindingOperator*>(GetSrcObject(operators, i));
        if (std::strcmp(op->TargetName.Get().Buffer(), wanted) == 0) return op;
    }
    return nullptr;
}

// The loader creates each constant as a child of the property answered here.
OzmProperty OzmImplementation::GetConstants() const
{
    return RootProperty.Find(sConstants);
}
