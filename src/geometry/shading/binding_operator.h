#pragma once
// OzmBindingOperator: computes one derived value for a shader parameter
// from the properties of a shading object. It names a function
// ("FunctionName") of the process-wide function registry and lists the
// function's inputs as entries: an entry's destination is the input's name
// ("X", "predicate", ...), its source says where the value comes from - a
// property of the shading object, a constant of the implementation, or
// another operator of the same implementation.
//
// Values travel as (EOzmType, block from OzmTypeAllocate) pairs. Whoever
// receives one from Compute, ComputeEntry or a function releases it with
// OzmTypeDeallocate, also when the call answered false with a value set;
// the out value is set to null first, so releasing is always safe.
// OzmBindingValue does this for callers in C++.

#include <cstddef>

#include "base/hook_new.h"
#include "base/ozm_string.h"
#include "base/ozm_types.h"
#include "geometry/shading/binding_table.h"

class OzmBindingOperator;
class OzmDistance;
class OzmDouble3;
class OzmImplementation;

// One computed value, released when it goes.
class OzmBindingValue
{
public:
    OzmBindingValue() = default;
    ~OzmBindingValue() { Release(); }
    OzmBindingValue(const OzmBindingValue&) = delete;
    OzmBindingValue& operator=(const OzmBindingValue&) = delete;

    void Release();
    EOzmType mType = eOzmUndefined;
    void* mValue = nullptr;
};

// A binding function: stateless, made by its factory for each operator
// that names it.
class OzmBindingFunction : public OzmHookAllocated
{
public:
    virtual ~OzmBindingFunction() = default;
    // The function's result for object from op's entries. False when any
    // argument is null or an input cannot be read.
    virtual bool Compute(OzmBindingOperator* op, OzmObject* object, EOzmType* outType, void** outValue) const = 0;
    // The reverse computation of inValue, where the function has one; with
    // setProperties the value is also written back into the property
    // behind the input, and the answer says whether that property was
    // found. index chooses the form where there are several. False for a
    // function without one.
    virtual bool Invert(OzmBindingOperator* op, OzmObject* object, const void* inValue, void** outValue,
                        EOzmType* outType, bool setProperties, size_t index) const;
};

class OzmBindingFunctionFactory
{
public:
    virtual ~OzmBindingFunctionFactory() = default;
    virtual const char* GetFunctionName() const = 0;
    // A new instance from the allocation hooks.
    virtual OzmBindingFunction* NewFunction() const = 0;
};

// Function name (byte for byte) to factory, process-wide. The built-in
// functions come and go with the class registration of the first and the
// last manager.
class OzmBindingFunctionRegistry
{
public:
    // The first registration of a name wins.
    static void RegisterFactory(OzmBindingFunctionFactory* factory);
    // Removes the name of factory, whichever factory holds it.
    static void UnregisterFactory(OzmBindingFunctionFactory* factory);
    static OzmBindingFunctionFactory* FindFactory(const char* name);
};

class OzmBindingOperator : public OzmBindingTableBase
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmBindingOperator* Create(OzmManager* manager, const char* name);
    static OzmBindingOperator* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;
    void TearDown(bool recursive) override;

    // The function's result for object. The function is looked up by
    // "FunctionName" on the first computation that finds it and kept, so
    // a later change of the name changes nothing. An operator that is
    // already computing (its inputs lead back to it) or a chain of more
    // than kMaxDepth operators computing inside each other answers false.
    bool Compute(OzmObject* object, EOzmType* outType, void** outValue);
    static constexpr int kMaxDepth = 64;

    // The value of the input entry whose destination is entryName: the
    // source property of object, the implementation's constant, or the
    // named operator's result. False for a missing entry, property or
    // operator, a property holding object references, or an entry of
    // another kind.
    bool ComputeEntry(OzmObject* object, const char* entryName, EOzmType* outType, void** outValue);

    // ComputeEntry converted to one type; the answer is ComputeEntry's. A
    // value that does not convert leaves result as it was.
    bool ReadEntryAsInt(OzmObject* object, const char* entryName, int& result);
    bool ReadEntryAsFloat(OzmObject* object, const char* entryName, float& result);
    bool ReadEntryAsDouble3(OzmObject* object, const char* entryName, OzmDouble3& result);
    bool ReadEntryAsDistance(OzmObject* object, const char* entryName, OzmDistance& result);
    bool ReadEntryAsString(OzmObject* object, const char* entryName, OzmString& result);
    bool ReadEntryAsBool(OzmObject* object, const char* entryName, bool& result);

    // The property of object behind a property entry; false for every
    // other kind (constants included).
    bool FindEntryProperty(OzmObject* object, const char* entryName, OzmProperty& result) const;

    // The first destination object that is an implementation.
    OzmImplementation* GetOwnerImplementation() const;

    static const char* sFunctionName;
    static const char* sTargetName;
    static const char* sDefaultFunctionName;
    static const char* sDefaultTargetName;

    OzmPropertyString FunctionName;
    OzmPropertyString TargetName;

protected:
    OzmBindingOperator(OzmManager* manager, const char* name) : OzmBindingTableBase(manager, name) {}
    ~OzmBindingOperator() override;

private:
    OzmBindingFunction* mFunction = nullptr;
    bool mComputing = false;
};

// The 18 built-in functions (binding_functions.cpp): the class
// registration adds them right after the operator class, and the last
// manager removes them before any class.
void OzmRegisterBindingFunctions();
void OzmUnregisterBindingFunctions();
