/*
 * Computes a value from a table that binds named inputs to properties, constants or other
 * operators. The first successful lookup in OzmBindingOperator::Compute finds a function by name
 * in a registry shared between threads, and the operator keeps it. The function calls back into
 * the operator through the typed readers, which use ComputeEntry to follow one table entry to its
 * value; that may run a further operator, so calls can nest. Each value travels as a type and an
 * allocated block that its receiver releases. Factories have to be registered before an operator
 * asks for them.
 */
#include "geometry/shading/binding_operator.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include "base/double_tuples.h"
#include "base/ozm_time.h"
#include "base/red_black_tree.h"
#include "geometry/shading/entry_accessor.h"
#include "geometry/shading/implementation.h"
#include "objects/date_time.h"
#include "objects/distance.h"
#include "objects/half_float.h"
#include "objects/object_manager_link.h"
#include "objects/type_helpers.h"
#include "scenegraph/property_define.h"

OzmClassId OzmBindingOperator::ClassId;

const char* OzmBindingOperator::sFunctionName = "FunctionName";
const char* OzmBindingOperator::sTargetName = "TargetName";
const char* OzmBindingOperator::sDefaultFunctionName = "";
const char* OzmBindingOperator::sDefaultTargetName = "";

// The type has to be still set when the block goes, as it tells how to free it. Both are cleared
// afterwards, so a second call does nothing.
void OzmBindingValue::Release()
{
    if (mValue) OzmTypeDeallocate(mType, mValue);
    mValue = nullptr;
    mType = eOzmUndefined;
}

// The answer for functions that cannot be run backwards, such as AddOp: false, with the outputs
// untouched.
bool OzmBindingFunction::Invert(OzmBindingOperator*, OzmObject*, const void*, void**, EOzmType*, bool, size_t) const
{
    return false;
}

// ---- Registry ---------------------------------------------------------------------------

namespace {
using FactoryMap = OzmMap<OzmString, OzmBindingFunctionFactory*>;

// Registration runs while a manager is made or ended; lookups may come
// from any thread that uses a manager.
std::mutex& RegistryLock()
{
    // Made on first use, which C++ guards against two threads arriving at once, so no order of
    // static initialisation has to be kept.
    static std::mutex sLock;
    return sLock;
}

FactoryMap& Registry()
{
    // Reached only with RegistryLock held: each of the three methods below takes the lock before
    // it calls this.
    static FactoryMap sFactories;
    return sFactories;
}
}  // namespace

// The first factory under a name stays, and a later one with the same name is ignored. Only the
// pointer is stored, so the factory has to live until it is unregistered.
void OzmBindingFunctionRegistry::RegisterFactory(OzmBindingFunctionFactory* factory)
{
    if (!factory) return;
    const OzmString name(factory->GetFunctionName());
    std::lock_guard<std::mutex> lock(RegistryLock());
    if (!Registry().Find(name)) Registry().Insert(name, factory);
}

// Removal goes by name: whichever factory is registered under this factory's name is taken out.
void OzmBindingFunctionRegistry::UnregisterFactory(OzmBindingFunctionFactory* factory)
{
    if (!factory) return;
    const OzmString name(factory->GetFunctionName());
    std::lock_guard<std::mutex> lock(RegistryLock());
    Registry().Remove(name);
}

OzmBindingFunctionFactory* OzmBindingFunctionRegistry::FindFactory(const char* name)
{
    const OzmString key(name);
    std::lock_guard<std::mutex> lock(RegistryLock());
    FactoryMap::RecordType* record = Registry().Find(key);
    // The lock ends with this call while the pointer is used after it, so a factory must not be
    // destroyed while an operator may still ask it for a function.
    return record ? record->GetValue() : nullptr;
}

// ---- OzmBindingOperator ----------------------------------------------------------------

namespace {
template <class C>
C* CreateIn(OzmManager* manager, const OzmClassId& classId, const char* name, OzmObject* container)
{
    if (!manager) return nullptr;
    return static_cast<C*>(OzmManagerCreateObject(manager, classId, name, container, nullptr));
}

// Operators computing inside each other on this thread.
thread_local int sComputeDepth = 0;

// Marks one operator as computing for the length of a scope. The destructor undoes both marks on
// each way out, an exception included. Copying is barred because a second destructor would lower
// the depth twice.
struct ComputingScope
{
    explicit ComputingScope(bool& flag) : mFlag(flag)
    {
        mFlag = true;
        ++sComputeDepth;
    }
    ~ComputingScope()
    {
        mFlag = false;
        --sComputeDepth;
    }
    ComputingScope(const ComputingScope&) = delete;
    ComputingScope& operator=(const ComputingScope&) = delete;
    bool& mFlag;
};

// A reference property links to objects and has no value to copy out, so it is turned away here.
bool HoldsValues(const OzmProperty& property)
{
    return property.IsValid() && property.GetPropertyDataType().GetType() != eOzmReference;
}
}  // namespace

OzmBindingOperator* OzmBindingOperator::Create(OzmManager* manager, const char* name)
{
    return CreateIn<OzmBindingOperator>(manager, ClassId, name, nullptr);
}

OzmBindingOperator* OzmBindingOperator::Create(OzmObject* container, const char* name)
{
    if (!container) return nullptr;
    return CreateIn<OzmBindingOperator>(container->GetManager(), ClassId, name, container);
}

OzmObject* OzmBindingOperator::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmBindingOperator(manager, name), source);
}

OzmBindingOperator::~OzmBindingOperator()
{
    delete mFunction;
}

void OzmBindingOperator::InitializeFrom(const OzmObject* source)
{
    OzmBindingTableBase::InitializeFrom(source);
    // The copied properties may name another function, so the kept one is dropped and the next
    // Compute looks the name up again.
    delete mFunction;
    mFunction = nullptr;
}

void OzmBindingOperator::DefineProperties(bool force)
{
    OzmBindingTableBase::DefineProperties(force);
    OzmDefineProperty(FunctionName, RootProperty, OzmStringDT, sFunctionName, OzmString(sDefaultFunctionName),
                      eOzmString, force);
    OzmDefineProperty(TargetName, RootProperty, OzmStringDT, sTargetName, OzmString(sDefaultTargetName), eOzmString,
                      force);
}

void OzmBindingOperator::TearDown(bool recursive)
{
    // Set to null after the delete because the destructor deletes mFunction as well; otherwise the
    // function would be freed twice.
    delete mFunction;
    mFunction = nullptr;
    OzmBindingTableBase::TearDown(recursive);
}

// Null while the operator is connected to no implementation. ComputeEntry then fails for constants
// and operator entries but still serves property entries.
OzmImplementation* OzmBindingOperator::GetOwnerImplementation() const
{
    return static_cast<OzmImplementation*>(GetDstObject(OzmCriteria::ObjectType(OzmImplementation::ClassId), 0));
}

bool OzmBindingOperator::Compute(OzmObject* object, EOzmType* outType, void** outValue)
{
    if (!object || !outType || !outValue) return false;
    *outType = eOzmUndefined;
    *outValue = nullptr;
    // Inputs that lead back here would compute without end.
    if (mComputing || sComputeDepth >= kMaxDepth) return false;
    // Looked up once and kept: a later change of FunctionName takes effect only after
    // InitializeFrom or TearDown has dropped the function.
    if (!mFunction)
    {
        // An unknown name is looked up again next time.
        if (OzmBindingFunctionFactory* factory = OzmBindingFunctionRegistry::FindFactory(FunctionName.Get().Buffer()))
            mFunction = factory->NewFunction();
        if (!mFunction) return false;
    }
    // Made only after the check above found mComputing false, since its destructor sets the flag
    // to false. If operator A reads B and B reads A, the second call on A stops at that check and
    // B's read fails; both flags are cleared on the way out.
    ComputingScope scope(mComputing);
    return mFunction->Compute(this, object, outType, outValue);
}

// Resolves one input to a property of object, a constant of the owning implementation or the
// result of another operator. The outputs are cleared before the lookup, so if it fails, a
// non-null outValue can only come from a nested operator and still has to be released.
bool OzmBindingOperator::ComputeEntry(OzmObject* object, const char* entryName, EOzmType* outType, void** outValue)
{
    if (!object || !outType || !outValue) return false;
    *outType = eOzmUndefined;
    *outValue = nullptr;
    const OzmBindingTableEntry* entry = GetEntryForDestination(entryName);
    if (!entry) return false;
    const char* kind = entry->GetEntryType(true);
    OzmProperty property;
    if (std::strcmp(kind, OzmPropertyEntry::sKind) == 0)
    {
        property = object->RootProperty.FindHierarchical(entry->GetSource());
    }
    else if (std::strcmp(kind, OzmConstantEntry::sKind) == 0)
    {
        OzmImplementation* implementation = GetOwnerImplementation();
        if (!implementation) return false;
        property = implementation->GetConstants().FindHierarchical(entry->GetSource());
    }
    else if (std::strcmp(kind, OzmOperatorEntry::sKind) == 0)
    {
        OzmImplementation* implementation = GetOwnerImplementation();
        OzmBindingOperator* other =
            implementation ? implementation->GetOperatorByTargetName(entry->GetSource()) : nullptr;
        // The other operator computes for the same object, and its block is passed on unconverted
        // under its own type. Calls nest here, which is what the loop and depth checks in Compute
        // are for.
        return other && other->Compute(object, outType, outValue);
    }
    else
    {
        return false;
    }
    if (!HoldsValues(property)) return false;
    const EOzmType type = property.GetPropertyDataType().GetType();
    void* value = OzmTypeAllocate(type);
    // A compound has no value of its own.
    if (!value) return false;
    *outType = type;
    *outValue = value;
    // The type asked for is the property's own; converting is left to the typed readers.
    property.Get(value, type);
    return true;
}

// Finds the property itself, where ComputeEntry hands out its value, so that an Invert can write
// to it. Constants and operator results are refused, and result keeps its old value whenever the
// answer is false.
bool OzmBindingOperator::FindEntryProperty(OzmObject* object, const char* entryName, OzmProperty& result) const
{
    if (!object) return false;
    const OzmBindingTableEntry* entry = GetEntryForDestination(entryName);
    if (!entry || std::strcmp(entry->GetEntryType(true), OzmPropertyEntry::sKind) != 0) return false;
    OzmProperty property = object->RootProperty.FindHierarchical(entry->GetSource());
    if (!HoldsValues(property)) return false;
    result = property;
    return true;
}

// ---- Typed readers ----------------------------------------------------------------------

namespace {
// No check is made: value has to point to a T, which the callers ensure by looking at the type
// first.
template <class T>
const T& As(const void* value)
{
    return *static_cast<const T*>(value);
}

// The low 32 bits, as the int they make.
int Low32(uint64_t bits)
{
    // 4294967295 becomes -1, and 4294967301, which is 2^32 + 5, becomes 5.
    return int(uint32_t(bits));
}

// Truncation toward zero that stays defined: NaN gives 0 and values
// beyond the int range give its ends.
int TruncateToInt(double value)
{
    // NaN has to go first: it fails both comparisons below and would reach the cast, which is
    // undefined for it. 3.9 gives 3, -3.9 gives -3 and 1e10 gives 2147483647.
    if (std::isnan(value)) return 0;
    if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(value);
}

// atoi without its undefined overflow: the int range's ends instead.
int TextToInt(const char* text)
{
    // Reading stops at the first character that does not fit a number: "12px" gives 12 and "abc"
    // gives 0. strtoll itself stops at the ends of long long, so still longer numbers are clamped
    // too.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return int(value);
}

// Whether the value is one number, and that number.
bool Scalar(EOzmType type, const void* value, double& number)
{
    // number is set only when the answer is true. 64-bit integers beyond 2^53 may be rounded in a
    // double: 9007199254740993 becomes 9007199254740992.
    switch (type)
    {
    case eOzmChar:
        number = As<signed char>(value);
        return true;
    case eOzmUChar:
        number = As<unsigned char>(value);
        return true;
    case eOzmShort:
        number = As<short>(value);
        return true;
    case eOzmUShort:
        number = As<unsigned short>(value);
        return true;
    case eOzmUInt:
        number = As<uint32_t>(value);
        return true;
    case eOzmLongLong:
        number = double(As<int64_t>(value));
        return true;
    case eOzmULongLong:
        number = double(As<uint64_t>(value));
        return true;
    case eOzmHalfFloat:
        number = As<OzmHalfFloat>(value).ToFloat();
        return true;
    case eOzmBool:
        number = As<bool>(value) ? 1.0 : 0.0;
        return true;
    case eOzmInt:
    case eOzmEnum:
    case eOzmEnumList:
        number = As<int>(value);
        return true;
    case eOzmFloat:
        number = As<float>(value);
        return true;
    case eOzmDouble:
        number = As<double>(value);
        return true;
    default:
        return false;
    }
}

// Wide integers keep their low 32 bits, while floating values and text are clamped to the int
// range. A type without a case, half floats and distances among them, leaves result as the caller
// set it.
void ToInt(EOzmType type, const void* value, int& result)
{
    switch (type)
    {
    case eOzmChar:
        result = As<signed char>(value);
        break;
    case eOzmUChar:
        result = As<unsigned char>(value);
        break;
    case eOzmShort:
        result = As<short>(value);
        break;
    case eOzmUShort:
        result = As<unsigned short>(value);
        break;
    case eOzmUInt:
        result = Low32(As<uint32_t>(value));
        break;
    case eOzmLongLong:
        result = Low32(uint64_t(As<int64_t>(value)));
        break;
    case eOzmULongLong:
        result = Low32(As<uint64_t>(value));
        break;
    case eOzmBool:
        result = As<bool>(value) ? 1 : 0;
        break;
    case eOzmInt:
    case eOzmEnum:
    case eOzmEnumList:
        result = As<int>(value);
        break;
    case eOzmFloat:
        result = TruncateToInt(As<float>(value));
        break;
    case eOzmDouble:
        result = TruncateToInt(As<double>(value));
        break;
    case eOzmString:
        result = TextToInt(As<OzmString>(value).Buffer());
        break;
    default:
        break;
    }
}

void ToFloat(EOzmType type, const void* value, float& result)
{
    switch (type)
    {
    case eOzmUInt:
        result = float(As<uint32_t>(value));
        break;
    // 64-bit integers are not read as floats.
    case eOzmLongLong:
    case eOzmULongLong:
        break;
    case eOzmDistance:
        result = As<OzmDistance>(value).internalValue();
        break;
    default:
    {
        double number;
        if (Scalar(type, value, number)) result = type == eOzmFloat ? As<float>(value) : float(number);
        break;
    }
    }
}

void ToDouble3(EOzmType type, const void* value, OzmDouble3& result)
{
    double number;
    // A single number fills all three components: 2 gives (2, 2, 2). Otherwise only tuples of
    // three or four doubles are taken, and a fourth component is dropped.
    if (Scalar(type, value, number))
    {
        result = OzmDouble3(number, number, number);
        return;
    }
    if (type == eOzmDouble3 || type == eOzmDouble4)
    {
        const double* v = static_cast<const double*>(value);
        result = OzmDouble3(v[0], v[1], v[2]);
    }
}

void ToBool(EOzmType type, const void* value, bool& result)
{
    switch (type)
    {
    // Listed so that it does not reach Scalar below, which would convert it; result keeps the
    // caller's value.
    case eOzmHalfFloat:
        break;
    case eOzmBool:
        result = As<bool>(value);
        break;
    case eOzmString:
        // Only the exact text "true" counts: "True" and "1" give false.
        result = std::strcmp(As<OzmString>(value).Buffer(), "true") == 0;
        break;
    default:
    {
        // A NaN is not 0.
        double number;
        if (Scalar(type, value, number)) result = number != 0.0;
        break;
    }
    }
}

OzmString JoinNumbers(const double* values, int count)
{
    OzmString text;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0) text += ",";
        text += OzmString(values[i]);
    }
    return text;
}

// Small integers are written as numbers, chars included: the char 'A' gives "65". Wide ones go
// through Low32 first, so the unsigned 4294967295 reads "-1". Types without a case leave result
// unchanged.
void ToString(EOzmType type, const void* value, OzmString& result)
{
    switch (type)
    {
    case eOzmChar:
        result = OzmString(int(As<signed char>(value)));
        break;
    case eOzmUChar:
        result = OzmString(int(As<unsigned char>(value)));
        break;
    case eOzmShort:
        result = OzmString(int(As<short>(value)));
        break;
    case eOzmUShort:
        result = OzmString(int(As<unsigned short>(value)));
        break;
    case eOzmUInt:
        result = OzmString(Low32(As<uint32_t>(value)));
        break;
    case eOzmLongLong:
        result = OzmString(Low32(uint64_t(As<int64_t>(value))));
        break;
    case eOzmULongLong:
        result = OzmString(Low32(As<uint64_t>(value)));
        break;
    case eOzmHalfFloat:
        result = OzmString(As<OzmHalfFloat>(value).ToFloat());
        break;
    case eOzmBool:
        result = As<bool>(value) ? "true" : "false";
        break;
    case eOzmInt:
    case eOzmEnum:
    case eOzmEnumList:
        result = OzmString(As<int>(value));
        break;
    case eOzmFloat:
        result = OzmString(As<float>(value));
        break;
    case eOzmDouble:
        result = OzmString(As<double>(value));
        break;
    case eOzmDouble2:
        result = JoinNumbers(static_cast<const double*>(value), 2);
        break;
    case eOzmDouble3:
        result = JoinNumbers(static_cast<const double*>(value), 3);
        break;
    // A matrix gives its first row.
    case eOzmDouble4:
    case eOzmDouble4x4:
        result = JoinNumbers(static_cast<const double*>(value), 4);
        break;
    case eOzmString:
        result = As<OzmString>(value);
        break;
    case eOzmTime:
    {
        char buffer[128];
        result = As<OzmTime>(value).GetTimeString(buffer, sizeof buffer, 5, OzmTime::eDefaultMode,
                                                  OzmTime::eDefaultProtocol);
        break;
    }
    case eOzmBlob:
        result = "<blob>";
        break;
    case eOzmDistance:
    {
        const OzmDistance& distance = As<OzmDistance>(value);
        result = OzmString(distance.value()) + " " + distance.unitName();
        break;
    }
    case eOzmDateTime:
        result = As<OzmDateTime>(value).toString();
        break;
    default:
        break;
    }
}

// Computes the entry, converts what came back (whatever the answer) and
// releases it.
template <class T, class Convert>
bool ReadEntry(OzmBindingOperator& op, OzmObject* object, const char* entryName, T& result, Convert convert)
{
    OzmBindingValue value;
    const bool computed = op.ComputeEntry(object, entryName, &value.mType, &value.mValue);
    // Converted even when computed is false: ConditionalOperator may hand back a branch and still
    // answer false, so result can change on failure. On success it keeps the caller's starting
    // value if convert has no way from the type, which is why callers set it beforehand.
    if (value.mValue) convert(value.mType, value.mValue, result);
    return computed;
}
}  // namespace

bool OzmBindingOperator::ReadEntryAsInt(OzmObject* object, const char* entryName, int& result)
{
    return ReadEntry(*this, object, entryName, result, ToInt);
}

bool OzmBindingOperator::ReadEntryAsFloat(OzmObject* object, const char* entryName, float& result)
{
    return ReadEntry(*this, object, entryName, result, ToFloat);
}

bool OzmBindingOperator::ReadEntryAsDouble3(OzmObject* object, const char* entryName, OzmDouble3& result)
{
    return ReadEntry(*this, object, entryName, result, ToDouble3);
}

bool OzmBindingOperator::ReadEntryAsDistance(OzmObject* object, const char* entryName, OzmDistance& result)
{
    return ReadEntry(*this, object, entryName, result, [](EOzmType type, const void* value, OzmDistance& distance) {
        // Nothing but a distance is taken. A plain float has no unit, so it leaves distance as it
        // was, while the answer stays true.
        if (type == eOzmDistance) distance = As<OzmDistance>(value);
    });
}

bool OzmBindingOperator::ReadEntryAsString(OzmObject* object, const char* entryName, OzmString& result)
{
    return ReadEntry(*this, object, entryName, result, ToString);
}

bool OzmBindingOperator::ReadEntryAsBool(OzmObject* object, const char* entryName, bool& result)
{
    return ReadEntry(*this, object, entryName, result, ToBool);
}
