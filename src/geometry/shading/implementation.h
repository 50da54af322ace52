#pragma once
// OzmImplementation: how one material or texture is realised for one
// shading language and render API. Its binding tables and binding
// operators are separate objects, each a source object of the
// implementation; its named constants are the children of its "Constants"
// property. Scripts, file readers and the XML loader
// (implementation_loader.h) build them.

#include "base/ozm_string.h"
#include "objects/object.h"

class OzmBindingOperator;
class OzmBindingTable;

class OzmImplementation : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmImplementation* Create(OzmManager* manager, const char* name);
    static OzmImplementation* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;

    // Tables and operators are numbered by two process-wide counters that
    // start at 1, are never reset, and count every call, whether or not
    // the object is then made.
    //
    // A new table named after the target, a blank and the next table
    // number, made in this implementation's document when it has one;
    // its target name and type set, connected as a source. Null when it
    // cannot be made.
    OzmBindingTable* AddNewTable(const char* targetName, const char* targetType);
    // A new operator named after the target, a blank and the next operator
    // number, always made through the manager with no container; its
    // function and target names set, connected as a source. Null when it
    // cannot be made.
    OzmBindingOperator* AddNewBindingOperator(const char* targetName, const char* functionName);

    int GetTableCount() const;
    // Null outside [0, count).
    OzmBindingTable* GetTable(int index) const;
    // The first table, in connection order, whose "TargetName"
    // ("TargetType") equals name byte for byte; null compares as "".
    OzmBindingTable* GetTableByTargetName(const char* name) const;
    OzmBindingTable* GetTableByTargetType(const char* type) const;
    // The table whose "TargetName" is this implementation's
    // "RootBindingName".
    OzmBindingTable* GetRootTable() const;
    int GetBindingOperatorCount() const;
    OzmBindingOperator* GetOperatorByTargetName(const char* name) const;
    // The "Constants" child of the root property; invalid when missing.
    OzmProperty GetConstants() const;

    static const char* sLanguage;
    static const char* sLanguageVersion;
    static const char* sRenderAPI;
    static const char* sRenderAPIVersion;
    static const char* sRootBindingName;
    static const char* sConstants;
    static const char* sDefaultLanguage;
    static const char* sDefaultLanguageVersion;
    static const char* sDefaultRenderAPI;
    static const char* sDefaultRenderAPIVersion;
    static const char* sDefaultRootBindingName;

    OzmPropertyString Language;
    OzmPropertyString LanguageVersion;
    OzmPropertyString RenderAPI;
    OzmPropertyString RenderAPIVersion;
    OzmPropertyString RootBindingName;

    // The render of the file the loader read this implementation from.
    OzmString RenderName;

protected:
    OzmImplementation(OzmManager* manager, const char* name) : OzmObject(manager, name) {}

private:
    OzmBindingTable* FindTable(const OzmPropertyString OzmBindingTable::*property, const char* text) const;
};
