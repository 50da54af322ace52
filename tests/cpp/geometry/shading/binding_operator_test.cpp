/*
 * Checks what the built-in binding functions compute, how typed readers convert an entry, how
 * operators chain, what reverse computations write back and how functions are found by name. Most
 * checks are table rows: a setup fills an object with properties and connects entries to an
 * operator, then the parameterised test runs the computation and hands the result to the row's
 * check. Entries hold only names, so a setup may connect them before the property, constant or
 * operator they name exists. The registry is shared by the whole process and holds the built-in
 * functions only while a manager lives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/axis_system.h"
#include "base/double_tuples.h"
#include "base/symbol_pool.h"
#include "cpp/geometry/shading/shading_fixture.h"
#include "objects/blob.h"
#include "objects/date_time.h"
#include "objects/distance.h"
#include "objects/half_float.h"
#include "objects/type_helpers.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/counting_hooks.h"

namespace {
// What the functions work on: a shading object in a scene, the
// implementation the operators belong to, and the scene's node.
struct Work
{
    OzmScene* mScene;
    OzmObject* mObject;
    OzmImplementation* mImplementation;
    // The operator the test computes. The helpers below connect their entries to this one; a row
    // with an inner operator has to connect that one's inputs itself.
    OzmBindingOperator* mOperator;
};

// Only adds the property to the object; no operator reads it until an entry names it.
template <class T>
void Property(Work& s, const OzmDataType& dataType, const char* name, const T& value, EOzmType type)
{
    AddProperty(s.mObject, dataType, name, value, type);
}

// The property is called "p_" plus the input name, so input "Y" reads property "p_Y". With two
// different names, a lookup that confused input and property would find nothing.
void FloatInput(Work& s, const char* input, float value)
{
    const std::string name = std::string("p_") + input;
    Property(s, OzmFloatDT, name.c_str(), value, eOzmFloat);
    AddInput<OzmPropertyEntry>(s.mOperator, input, name.c_str());
}

// T, dataType and type have to describe the same type, as in OzmDoubleDT, 2.5 and eOzmDouble.
template <class T>
void Input(Work& s, const char* input, const OzmDataType& dataType, const T& value, EOzmType type)
{
    const std::string name = std::string("p_") + input;
    Property(s, dataType, name.c_str(), value, type);
    AddInput<OzmPropertyEntry>(s.mOperator, input, name.c_str());
}

// An operator of the implementation that the current one reads as input.
OzmBindingOperator* OperatorInput(Work& s, const char* input, const char* target, const char* function)
{
    // The entry names the target before that operator is added, which works because the name is
    // looked up during the computation. The returned operator has no inputs yet.
    AddInput<OzmOperatorEntry>(s.mOperator, input, target);
    return s.mImplementation->AddNewBindingOperator(target, function);
}

// One row of the function table. mResult and mType are separate expectations because an operator
// can answer false and still hand back a value, as the row "without predicate" does.
struct FunctionCase
{
    const char* mName;
    const char* mFunction;
    // Runs after the operator is created and before it is computed.
    std::function<void(Work&)> mSetup;
    bool mResult;
    EOzmType mType;  // eOzmUndefined: no value handed back
    // Gets the untyped value while the test still holds it and must not keep the pointer. Rows
    // that expect no value leave it null.
    std::function<void(const void*)> mCheck;
};

// gtest finds this through the argument's namespace, so it has to stay in the same one as
// FunctionCase. mName is worded to follow the function name, as in "OneOverXOp of 0".
void PrintTo(const FunctionCase& c, std::ostream* os)
{
    *os << c.mFunction << " " << c.mName;
}

// T comes from the argument and decides how the untyped value is read: Is(5.0f) reads a float,
// Is(2.5) a double. The literal therefore has to agree with the row's mType. The comparison is
// exact.
template <class T>
std::function<void(const void*)> Is(T expected)
{
    return [expected](const void* value) { EXPECT_EQ(*static_cast<const T*>(value), expected); };
}

// For results of trigonometry on float inputs, where an expected 0 comes out only close to 0.
std::function<void(const void*)> Near3(double x, double y, double z)
{
    return [=](const void* value) {
        const OzmDouble3& v = *static_cast<const OzmDouble3*>(value);
        EXPECT_NEAR(v[0], x, 1e-6);
        EXPECT_NEAR(v[1], y, 1e-6);
        EXPECT_NEAR(v[2], z, 1e-6);
    };
}

// Has to change the settings of the scene the object was created in, since IsSceneYUp gets no
// other input.
void SetUpAxis(Work& s, const OzmAxisSystem& axis)
{
    s.mScene->GetGlobalSettings()->SetAxisSystem(axis);
}

// A node of the scene linked from the object's "Target" property.
OzmNode* TargetNode(Work& s, const char* input)
{
    // The node is reached in two steps: the entry names the property "Target", and the property
    // has the node as its connected source. The caller gets the node back to set its transform.
    OzmNode* node = OzmNode::Create(s.mScene, "target");
    s.mScene->GetRootNode()->AddChild(node);
    OzmProperty target = OzmProperty::Create(s.mObject, OzmDouble3DT, "Target");
    target.ConnectSrcObject(node);
    AddInput<OzmPropertyEntry>(s.mOperator, input, "Target");
    return node;
}

const double kPi = 3.14159265358979323846;
// Set takes the address of the value, so the node rows need named objects here and cannot pass a
// temporary.
const OzmDouble3 kTranslation(1, 2, 3);
const OzmDouble3 kRotation(0, 30, 0);

// clang-format off
const FunctionCase kFunctions[] = {
    {"passes a value on with its own type", "AssignOp",
     [](Work& s) { Input(s, "X", OzmDoubleDT, 2.5, eOzmDouble); }, true, eOzmDouble, Is(2.5)},
    {"without X", "AssignOp", [](Work&) {}, false, eOzmUndefined, nullptr},
    {"property plus constant", "AddOp",
     [](Work& s) {
         // X is found on the object, Y among the constants of the implementation: 2 + 3 = 5.
         FloatInput(s, "X", 2.0f);
         AddConstant(s.mImplementation, OzmFloatDT, "three", 3.0f, eOzmFloat);
         AddInput<OzmConstantEntry>(s.mOperator, "Y", "three");
     }, true, eOzmFloat, Is(5.0f)},
    {"a text input reads as 0", "AddOp",
     [](Work& s) { Input(s, "X", OzmStringDT, OzmString("7"), eOzmString); FloatInput(s, "Y", 1.5f); },
     true, eOzmFloat, Is(1.5f)},
    {"constant of an operator outside an implementation", "AddOp",
     [](Work& s) {
         // Cuts the operator off from the implementation, the place where a constant entry is
         // looked up. X can still be read from the object, so the failure comes from Y.
         s.mOperator->DisconnectAllDstObject();
         FloatInput(s, "X", 2.0f);
         AddInput<OzmConstantEntry>(s.mOperator, "Y", "three");
     }, false, eOzmUndefined, nullptr},
    {"an operator's result as input", "AddOp",
     [](Work& s) {
         // The inner operator gives 2 x 2 = 4 and the outer one adds Y: 4 + 1 = 5. Both inner
         // inputs read the one constant, which is added only after the entries that name it.
         FloatInput(s, "Y", 1.0f);
         OzmBindingOperator* inner = OperatorInput(s, "X", "inner", "MultiplyOp");
         AddInput<OzmConstantEntry>(inner, "X", "two");
         AddInput<OzmConstantEntry>(inner, "Y", "two");
         AddConstant(s.mImplementation, OzmFloatDT, "two", 2.0f, eOzmFloat);
     }, true, eOzmFloat, Is(5.0f)},
    {"an operator entry naming no operator", "AddOp",
     [](Work& s) { FloatInput(s, "Y", 1.0f); AddInput<OzmOperatorEntry>(s.mOperator, "X", "nobody"); },
     false, eOzmUndefined, nullptr},
    {"5 - 2", "SubstractOp", [](Work& s) { FloatInput(s, "X", 5.0f); FloatInput(s, "Y", 2.0f); },
     true, eOzmFloat, Is(3.0f)},
    {"3 x 4", "MultiplyOp", [](Work& s) { FloatInput(s, "X", 3.0f); FloatInput(s, "Y", 4.0f); },
     true, eOzmFloat, Is(12.0f)},
    {"250 cm x 2", "MultiplyDistOp",
     [](Work& s) { Input(s, "X", OzmDistanceDT, OzmDistance(250.0f, "cm"), eOzmDistance); FloatInput(s, "Y", 2.0f); },
     true, eOzmFloat, Is(5.0f)},
    {"a plain float X keeps the default distance", "MultiplyDistOp",
     [](Work& s) { FloatInput(s, "X", 250.0f); FloatInput(s, "Y", 2.0f); }, true, eOzmFloat, Is(0.0f)},
    {"of 0", "OneOverXOp", [](Work& s) { FloatInput(s, "X", 0.0f); },
     true, eOzmFloat, Is(std::numeric_limits<float>::infinity())},
    {"2 to the 10th", "PowerOp", [](Work& s) { FloatInput(s, "X", 2.0f); FloatInput(s, "Y", 10.0f); },
     true, eOzmFloat, Is(1024.0f)},
    {"of 180", "DegreeToRadian", [](Work& s) { FloatInput(s, "X", 180.0f); }, true, eOzmFloat, Is(float(kPi))},
    {"of (180, 90, -45)", "VectorDegreeToVectorRadian",
     [](Work& s) { Input(s, "X", OzmDouble3DT, OzmDouble3(180, 90, -45), eOzmDouble3); },
     true, eOzmDouble3, Near3(kPi, kPi / 2, -kPi / 4)},
    {"Y up", "SphericalToCartesian",
     [](Work& s) {
         // Half pi as a float is off by about 4e-8, so the components expected to be 0 are not
         // exactly 0; Near3 allows for that.
         FloatInput(s, "rho", 2.0f); FloatInput(s, "theta", float(kPi / 2)); FloatInput(s, "phi", float(kPi / 2));
         Input(s, "YUp", OzmBoolDT, true, eOzmBool);
     }, true, eOzmDouble3, Near3(0, 0, -2)},
    {"Z up", "SphericalToCartesian",
     [](Work& s) {
         // Same radius and angles as in the row above; only YUp differs, and the length of 2 moves
         // from -Z to +Y.
         FloatInput(s, "rho", 2.0f); FloatInput(s, "theta", float(kPi / 2)); FloatInput(s, "phi", float(kPi / 2));
         Input(s, "YUp", OzmBoolDT, false, eOzmBool);
     }, true, eOzmDouble3, Near3(0, 2, 0)},
    {"without YUp", "SphericalToCartesian",
     [](Work& s) { FloatInput(s, "rho", 2.0f); FloatInput(s, "theta", 0.0f); FloatInput(s, "phi", 0.0f); },
     false, eOzmUndefined, nullptr},
    {"Y-up scene", "IsSceneYUp", [](Work& s) { SetUpAxis(s, OzmAxisSystem::VaskoYUp); }, true, eOzmBool, Is(true)},
    {"Z-up scene", "IsSceneYUp", [](Work& s) { SetUpAxis(s, OzmAxisSystem::VaskoZUp); }, true, eOzmBool, Is(false)},
    {"no scene", "IsSceneYUp", [](Work& s) { s.mObject->DisconnectAllDstObject(); }, false, eOzmUndefined, nullptr},
    {"a UV set name", "SymbolIDOp", [](Work& s) { Input(s, "StringEntry", OzmStringDT, OzmString("map9"), eOzmString); },
     true, eOzmInt, [](const void* value) {
         // Asks the symbol pool for the id of the same name and scope instead of fixing a number
         // in the row.
         EXPECT_EQ(*static_cast<const int*>(value), OzmGetSymbolId("map9", "UVMapName"));
     }},
    {"1 becomes 4", "SpotDistributionChooser", [](Work& s) { Input(s, "X", OzmIntDT, 1, eOzmInt); },
     true, eOzmInt, Is(4)},
    {"2 stays", "SpotDistributionChooser", [](Work& s) { Input(s, "X", OzmIntDT, 2, eOzmInt); },
     true, eOzmInt, Is(2)},
    {"0 stays", "SpotDistributionChooser", [](Work& s) { Input(s, "X", OzmIntDT, 0, eOzmInt); },
     true, eOzmInt, Is(0)},
    {"T, R and S", "TRSToMatrix",
     [](Work& s) {
         Input(s, "T", OzmDouble3DT, OzmDouble3(1, 2, 3), eOzmDouble3);
         Input(s, "R", OzmDouble3DT, OzmDouble3(0, 0, 0), eOzmDouble3);
         Input(s, "S", OzmDouble3DT, OzmDouble3(2, 2, 2), eOzmDouble3);
     }, true, eOzmDouble4x4, [](const void* value) {
         // The translation sits in the last row of the matrix and the scale on the diagonal. With
         // no rotation and whole numbers the result can be compared exactly.
         const OzmDouble4x4& m = *static_cast<const OzmDouble4x4*>(value);
         EXPECT_EQ(m[3], OzmDouble4(1, 2, 3, 1));
         EXPECT_EQ(m[0], OzmDouble4(2, 0, 0, 0));
     }},
    {"without S", "TRSToMatrix",
     [](Work& s) {
         // T and R alone do not make a matrix: S has no default of 1, the function answers false
         // and hands back nothing.
         Input(s, "T", OzmDouble3DT, OzmDouble3(1, 2, 3), eOzmDouble3);
         Input(s, "R", OzmDouble3DT, OzmDouble3(0, 0, 0), eOzmDouble3);
     }, false, eOzmUndefined, nullptr},
    {"predicate true", "ConditionalOperator",
     [](Work& s) { Input(s, "predicate", OzmBoolDT, true, eOzmBool); FloatInput(s, "ifTrue", 1.0f);
                    // The two branches hold different numbers, so taking the wrong one shows in
                    // the value.
                    FloatInput(s, "ifFalse", 2.0f); }, true, eOzmFloat, Is(1.0f)},
    {"predicate false", "ConditionalOperator",
     [](Work& s) { Input(s, "predicate", OzmBoolDT, false, eOzmBool); FloatInput(s, "ifTrue", 1.0f);
                    FloatInput(s, "ifFalse", 2.0f); }, true, eOzmFloat, Is(2.0f)},
    // The branch is still handed back, and released by the caller.
    {"without predicate", "ConditionalOperator",
     [](Work& s) { FloatInput(s, "ifTrue", 1.0f); FloatInput(s, "ifFalse", 2.0f); }, false, eOzmFloat, Is(2.0f)},
    {"the case", "SwitchOperator",
     [](Work& s) { Input(s, "switch", OzmIntDT, 2, eOzmInt); FloatInput(s, "case_2", 1.0f);
                    // The input read is "case_" plus the switch value, here "case_2". The default
                    // of 9 would show if the case were passed over.
                    FloatInput(s, "default", 9.0f); }, true, eOzmFloat, Is(1.0f)},
    {"no such case: the default", "SwitchOperator",
     [](Work& s) { Input(s, "switch", OzmIntDT, 7, eOzmInt); FloatInput(s, "case_2", 1.0f);
                    // 7 asks for "case_7", which has no entry, so the default is read.
                    FloatInput(s, "default", 9.0f); }, true, eOzmFloat, Is(9.0f)},
    {"neither case nor default", "SwitchOperator",
     [](Work& s) { Input(s, "switch", OzmIntDT, 7, eOzmInt); FloatInput(s, "case_2", 1.0f); },
     false, eOzmUndefined, nullptr},
    {"a case that fails with a value: the default", "SwitchOperator",
     [](Work& s) {
         // "failing" has no predicate, so it answers false and yet hands back the 9 of
         // "p_default". The switch must drop that value and read the default. Both ways carry a 9,
         // so the expected answer true is what tells them apart.
         Input(s, "switch", OzmIntDT, 7, eOzmInt);
         FloatInput(s, "default", 9.0f);
         OzmBindingOperator* failing = OperatorInput(s, "case_7", "failing", "ConditionalOperator");
         AddInput<OzmPropertyEntry>(failing, "ifFalse", "p_default");
     }, true, eOzmFloat, Is(9.0f)},
    {"a node's place", "NodePosition",
     [](Work& s) { TargetNode(s, "NodePosition")->LclTranslation.Set(&kTranslation, eOzmDouble3); },
     true, eOzmDouble4, Is(OzmDouble4(1, 2, 3, 0))},
    {"a node's rotation", "NodeDirection",
     [](Work& s) { TargetNode(s, "NodeDirection")->LclRotation.Set(&kRotation, eOzmDouble3); },
     true, eOzmDouble4, [](const void* value) {
         // The result is the rotation itself in degrees, 30 about Y, and not a unit vector. The
         // fourth component is not checked.
         const OzmDouble4& v = *static_cast<const OzmDouble4*>(value);
         EXPECT_NEAR(v[0], 0, 1e-9);
         EXPECT_NEAR(v[1], 30, 1e-9);
         EXPECT_NEAR(v[2], 0, 1e-9);
     }},
    {"a property without node", "NodePosition",
     [](Work& s) { Input(s, "NodePosition", OzmDouble3DT, OzmDouble3(1, 2, 3), eOzmDouble3); },
     false, eOzmUndefined, nullptr},
    {"a constant entry", "NodePosition",
     [](Work& s) { TargetNode(s, "unused"); AddInput<OzmConstantEntry>(s.mOperator, "NodePosition", "Target"); },
     false, eOzmUndefined, nullptr},
};
// clang-format on

class Functions : public ShadingTest, public ::testing::WithParamInterface<FunctionCase>
{};

// The order matters: the operator has to exist before the setup connects entries to it, and the
// setup has to be complete before Compute reads them.
TEST_P(Functions, Compute)
{
    const FunctionCase& c = GetParam();
    OzmScene* scene = OzmScene::Create(mManager, "scene");
    // Created in the scene and not directly in the manager, because IsSceneYUp finds the scene
    // through the object. The row "no scene" cuts exactly this link.
    OzmObject* object = OzmObject::Create(scene, "material");
    OzmImplementation* implementation = OzmImplementation::Create(mManager, "impl");
    Work s{scene, object, implementation, implementation->AddNewBindingOperator("out", c.mFunction)};
    c.mSetup(s);
    // Holds what Compute hands back and releases it at the end of the test, also when the answer
    // is false.
    OzmBindingValue value;
    EXPECT_EQ(s.mOperator->Compute(object, &value.mType, &value.mValue), c.mResult);
    EXPECT_EQ(value.mType, c.mType);
    // Has to be an ASSERT: the checks below dereference the value, so the test must stop if an
    // expected one is null.
    ASSERT_EQ(value.mValue != nullptr, c.mType != eOzmUndefined);
    // A row with nullptr as its check holds an empty std::function, which tests as false here and
    // would throw if called.
    if (c.mCheck) c.mCheck(value.mValue);
}

// gtest requires the generated names to be unique within a suite, so a new row needs a pair of
// function and mName that no other row has.
INSTANTIATE_TEST_SUITE_P(BuiltIn, Functions, ::testing::ValuesIn(kFunctions), OzmPrintedParamName());

// ---- Typed readers ------------------------------------------------------------------

// The value of the entry "in", and what one reader makes of it. A reader
// that cannot convert leaves its result at the sentinel it started with.
struct ReaderCase
{
    const char* mName;
    // Adds the property "in" with the row's source type and value.
    std::function<void(OzmObject*)> mValue;
    // Returns an AssertionResult instead of a bool so that a failure can say whether the reader
    // answered false or which value it left.
    std::function<::testing::AssertionResult(OzmBindingOperator*, OzmObject*)> mRead;
};

void PrintTo(const ReaderCase& c, std::ostream* os)
{
    *os << c.mName;
}

// The data types are read when the case runs: the table is built before
// they are.
template <class T>
std::function<void(OzmObject*)> Value(const OzmDataType& dataType, T value, EOzmType type)
{
    // Taking the address of a global is fine before the global is initialised, while copying the
    // data type now could copy an unset object. The value and its type are copied, since the
    // lambda outlives this call.
    const OzmDataType* late = &dataType;
    return [=](OzmObject* object) { AddProperty(object, *late, "in", value, type); };
}

// The ReadEntryAs methods share this shape and differ in T alone, which lets one template run them
// all.
template <class T>
using Reader = bool (OzmBindingOperator::*)(OzmObject*, const char*, T&);

// Both values go into the message, because the EXPECT_TRUE that receives the result sees only
// success or failure.
template <class T>
::testing::AssertionResult Same(const T& got, const T& expected)
{
    if (got == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ::testing::PrintToString(got) << " is not "
                                         << ::testing::PrintToString(expected);
}

::testing::AssertionResult Same(const OzmString& got, const OzmString& expected)
{
    // Goes through std::string so that a failure prints readable text. An OzmString argument picks
    // this overload over the template, as a non-template function wins when both match equally.
    return Same(std::string(got.Buffer()), std::string(expected.Buffer()));
}

// The start value has to differ from the expected one, otherwise a reader that wrote nothing would
// pass. "words to int give 0" therefore starts at -7.
template <class T>
std::function<::testing::AssertionResult(OzmBindingOperator*, OzmObject*)> Reads(Reader<T> reader, T start, T expected)
{
    return [=](OzmBindingOperator* op, OzmObject* object) {
        T result = start;
        // A reader that answers false fails the row at once, even if it left the expected value.
        if (!(op->*reader)(object, "in", result)) return ::testing::AssertionFailure() << "the reader failed";
        return Same(result, expected);
    };
}

// The reader answers true and leaves the result alone.
template <class T>
std::function<::testing::AssertionResult(OzmBindingOperator*, OzmObject*)> Keeps(Reader<T> reader, T sentinel)
{
    // The sentinel has to be a value the conversion would not give. The half float 0.0 would read
    // as false, so its bool row starts at true.
    return Reads(reader, sentinel, sentinel);
}

// T is deduced from the reader and from both values, so the literals must match it: 0 for kInt,
// 0.0f for kFloat. Reading as int keeps the low 32 bits of wider integers, so 0x100000005 gives 5
// and 0xFFFFFFFF gives -1, but it stops a double at the range, so 1e20 gives 2147483647.
constexpr Reader<int> kInt = &OzmBindingOperator::ReadEntryAsInt;
// Accepts a different set of sources than the int reader: a half float is read, text and long long
// are not. A distance is turned into inches, so 2.54 cm gives 1.
constexpr Reader<float> kFloat = &OzmBindingOperator::ReadEntryAsFloat;
// A single number is spread over the three components, so 3 gives (3, 3, 3), and a double4 loses
// its fourth. A double2 is left unread and not padded.
constexpr Reader<OzmDouble3> kDouble3 = &OzmBindingOperator::ReadEntryAsDouble3;
// A number is true unless it equals 0, and NaN equals nothing, so it gives true. Of the texts,
// "true" counts and "True" reads as false: the case matters.
constexpr Reader<bool> kBool = &OzmBindingOperator::ReadEntryAsBool;
// Floating-point values are printed with six decimals and joined by commas. A uint passes through
// a signed int, so 0xFFFFFFFF becomes "-1".
constexpr Reader<OzmString> kString = &OzmBindingOperator::ReadEntryAsString;
// A bare float has no unit and is not turned into a distance; the result stays as it was, with the
// answer still true.
constexpr Reader<OzmDistance> kDistance = &OzmBindingOperator::ReadEntryAsDistance;

// No double3 row expects a -7, so a component that was written by mistake shows.
const OzmDouble3 kSentinel3(-7, -7, -7);
// Sixteen different numbers, so the text row can tell the first matrix row from a column or any
// other row.
const OzmDouble4x4 kMatrix(OzmDouble4(1, 2, 3, 4), OzmDouble4(5, 6, 7, 8), OzmDouble4(9, 10, 11, 12),
                           OzmDouble4(13, 14, 15, 16));

// clang-format off
const ReaderCase kReaders[] = {
    // Int
    {"char to int", Value(OzmCharDT, static_cast<signed char>(-5), eOzmChar), Reads(kInt, 0, -5)},
    {"uchar to int", Value(OzmUCharDT, static_cast<unsigned char>(200), eOzmUChar), Reads(kInt, 0, 200)},
    {"uint to int keeps the bits", Value(OzmUIntDT, 0xFFFFFFFFu, eOzmUInt), Reads(kInt, 0, -1)},
    {"long long to int keeps the low bits", Value(OzmLongLongDT, int64_t(0x100000005), eOzmLongLong), Reads(kInt, 0, 5)},
    {"half float to int is not read", Value(OzmHalfFloatDT, OzmHalfFloat(2.0f), eOzmHalfFloat), Keeps(kInt, -7)},
    {"bool to int", Value(OzmBoolDT, true, eOzmBool), Reads(kInt, 0, 1)},
    {"float to int truncates toward zero", Value(OzmFloatDT, -2.7f, eOzmFloat), Reads(kInt, 0, -2)},
    {"double to int truncates toward zero", Value(OzmDoubleDT, 3.9, eOzmDouble), Reads(kInt, 0, 3)},
    {"huge double to int stops at the range", Value(OzmDoubleDT, 1e20, eOzmDouble), Reads(kInt, 0, 2147483647)},
    {"double3 to int is not read", Value(OzmDouble3DT, OzmDouble3(1, 2, 3), eOzmDouble3), Keeps(kInt, -7)},
    {"text to int", Value(OzmStringDT, OzmString("42"), eOzmString), Reads(kInt, 0, 42)},
    {"words to int give 0", Value(OzmStringDT, OzmString("many"), eOzmString), Reads(kInt, -7, 0)},
    {"time to int is not read", Value(OzmTimeDT, OzmTime(5), eOzmTime), Keeps(kInt, -7)},
    // Float
    {"long long to float is not read", Value(OzmLongLongDT, int64_t(5), eOzmLongLong), Keeps(kFloat, -7.0f)},
    {"uint to float", Value(OzmUIntDT, 7u, eOzmUInt), Reads(kFloat, 0.0f, 7.0f)},
    {"half float to float", Value(OzmHalfFloatDT, OzmHalfFloat(1.5f), eOzmHalfFloat), Reads(kFloat, 0.0f, 1.5f)},
    {"bool to float", Value(OzmBoolDT, true, eOzmBool), Reads(kFloat, 0.0f, 1.0f)},
    {"double to float narrows", Value(OzmDoubleDT, 0.1, eOzmDouble), Reads(kFloat, 0.0f, 0.1f)},
    {"double3 to float is not read", Value(OzmDouble3DT, OzmDouble3(1, 2, 3), eOzmDouble3), Keeps(kFloat, -7.0f)},
    {"text to float is not read", Value(OzmStringDT, OzmString("2.5"), eOzmString), Keeps(kFloat, -7.0f)},
    {"distance to float in inches", Value(OzmDistanceDT, OzmDistance(2.54f, "cm"), eOzmDistance),
     Reads(kFloat, 0.0f, 1.0f)},
    // Double3
    {"char to double3", Value(OzmCharDT, static_cast<signed char>(3), eOzmChar),
     Reads(kDouble3, kSentinel3, OzmDouble3(3, 3, 3))},
    {"unsigned long long to double3", Value(OzmULongLongDT, uint64_t(1) << 63, eOzmULongLong),
     Reads(kDouble3, kSentinel3, OzmDouble3(9223372036854775808.0, 9223372036854775808.0, 9223372036854775808.0))},
    {"double2 to double3 is not read", Value(OzmDouble2DT, OzmDouble2(1, 2), eOzmDouble2), Keeps(kDouble3, kSentinel3)},
    {"double3 to double3", Value(OzmDouble3DT, OzmDouble3(1, 2, 3), eOzmDouble3),
     Reads(kDouble3, kSentinel3, OzmDouble3(1, 2, 3))},
    {"double4 to double3 takes three", Value(OzmDouble4DT, OzmDouble4(1, 2, 3, 4), eOzmDouble4),
     Reads(kDouble3, kSentinel3, OzmDouble3(1, 2, 3))},
    {"matrix to double3 is not read", Value(OzmDouble4x4DT, kMatrix, eOzmDouble4x4), Keeps(kDouble3, kSentinel3)},
    {"text to double3 is not read", Value(OzmStringDT, OzmString("1"), eOzmString), Keeps(kDouble3, kSentinel3)},
    // Bool
    {"int 0 to bool", Value(OzmIntDT, 0, eOzmInt), Reads(kBool, true, false)},
    {"int 2 to bool", Value(OzmIntDT, 2, eOzmInt), Reads(kBool, false, true)},
    {"NaN to bool", Value(OzmDoubleDT, std::nan(""), eOzmDouble), Reads(kBool, false, true)},
    {"half float to bool is not read", Value(OzmHalfFloatDT, OzmHalfFloat(0.0f), eOzmHalfFloat), Keeps(kBool, true)},
    {"text true to bool", Value(OzmStringDT, OzmString("true"), eOzmString), Reads(kBool, false, true)},
    {"text True to bool", Value(OzmStringDT, OzmString("True"), eOzmString), Reads(kBool, true, false)},
    {"double4 to bool is not read", Value(OzmDouble4DT, OzmDouble4(0, 0, 0, 0), eOzmDouble4), Keeps(kBool, true)},
    // String
    {"char to text", Value(OzmCharDT, static_cast<signed char>(-5), eOzmChar), Reads(kString, OzmString(), OzmString("-5"))},
    {"uint to text keeps the bits", Value(OzmUIntDT, 0xFFFFFFFFu, eOzmUInt), Reads(kString, OzmString(), OzmString("-1"))},
    {"half float to text", Value(OzmHalfFloatDT, OzmHalfFloat(0.5f), eOzmHalfFloat),
     Reads(kString, OzmString(), OzmString("0.500000"))},
    {"bool to text", Value(OzmBoolDT, false, eOzmBool), Reads(kString, OzmString(), OzmString("false"))},
    {"double2 to text", Value(OzmDouble2DT, OzmDouble2(1, -2), eOzmDouble2),
     Reads(kString, OzmString(), OzmString("1.000000,-2.000000"))},
    {"double3 to text", Value(OzmDouble3DT, OzmDouble3(1, 2, 3), eOzmDouble3),
     Reads(kString, OzmString(), OzmString("1.000000,2.000000,3.000000"))},
    {"matrix to text gives its first row", Value(OzmDouble4x4DT, kMatrix, eOzmDouble4x4),
     Reads(kString, OzmString(), OzmString("1.000000,2.000000,3.000000,4.000000"))},
    {"blob to text", Value(OzmBlobDT, OzmBlob(4), eOzmBlob), Reads(kString, OzmString(), OzmString("<blob>"))},
    {"distance to text", Value(OzmDistanceDT, OzmDistance(250.0f, "cm"), eOzmDistance),
     Reads(kString, OzmString(), OzmString("250.000000 cm"))},
    {"date to text", Value(OzmDateTimeDT, OzmDateTime(2, 3, 2024, 4, 5, 6), eOzmDateTime),
     Reads(kString, OzmString(), OzmDateTime(2, 3, 2024, 4, 5, 6).toString())},
    // Distance
    {"distance to distance", Value(OzmDistanceDT, OzmDistance(3.0f, "m"), eOzmDistance),
     Reads(kDistance, OzmDistance(), OzmDistance(3.0f, "m"))},
    {"float to distance is not read", Value(OzmFloatDT, 3.0f, eOzmFloat), Keeps(kDistance, OzmDistance(7.0f, "m"))},
};
// clang-format on

class Readers : public ShadingTest, public ::testing::WithParamInterface<ReaderCase>
{};

// The readers are called directly on the operator and Compute never runs, so the function name
// "AssignOp" plays no part in the result.
TEST_P(Readers, Convert)
{
    OzmObject* object = OzmObject::Create(mManager, "material");
    OzmImplementation* implementation = OzmImplementation::Create(mManager, "impl");
    OzmBindingOperator* op = implementation->AddNewBindingOperator("out", "AssignOp");
    // Input and property are both called "in" here. The entry is connected first and the property
    // follows with mValue, before anything is read.
    AddInput<OzmPropertyEntry>(op, "in", "in");
    GetParam().mValue(object);
    EXPECT_TRUE(GetParam().mRead(op, object));
}

INSTANTIATE_TEST_SUITE_P(Table, Readers, ::testing::ValuesIn(kReaders), OzmPrintedParamName());

// ---- The operator -------------------------------------------------------------------

struct OperatorTest : ShadingTest
{
    // mManager belongs to the base class and is therefore ready when the initialisers use it. The
    // tests count on the 2.0 of "Value", for instance for the sum 4.0.
    OperatorTest()
        : mObject(OzmObject::Create(mManager, "material")), mImplementation(OzmImplementation::Create(mManager, "impl"))
    {
        AddProperty(mObject, OzmFloatDT, "Value", 2.0f, eOzmFloat);
    }

    // AssignOp of the property "Value" or of the named operator.
    OzmBindingOperator* Assign(const char* target, const char* from = nullptr)
    {
        // from may name an operator that is added later, or target itself; the cycle tests rely on
        // both. Without from the operator reads the property and so ends a chain.
        OzmBindingOperator* op = mImplementation->AddNewBindingOperator(target, "AssignOp");
        if (from)
            AddInput<OzmOperatorEntry>(op, "X", from);
        else
            AddInput<OzmPropertyEntry>(op, "X", "Value");
        return op;
    }

    // For tests that need the answer alone; the value handed back is released when the local goes
    // out of scope.
    bool Compute(OzmBindingOperator* op)
    {
        OzmBindingValue value;
        return op->Compute(mObject, &value.mType, &value.mValue);
    }

    OzmObject* mObject;
    OzmImplementation* mImplementation;
};

TEST_F(OperatorTest, OperatorsThatReachThemselvesAnswerFalse)
{
    // The X entry of "self" names "self". Without a guard the computation would call itself until
    // the stack ran out.
    OzmBindingOperator* self = Assign("self", "self");
    EXPECT_FALSE(Compute(self));
    // "a" names "b" before "b" exists, and "b" then closes the loop. Both are computed, so the
    // cycle has to be noticed from either end.
    OzmBindingOperator* a = Assign("a", "b");
    OzmBindingOperator* b = Assign("b", "a");
    EXPECT_FALSE(Compute(a));
    EXPECT_FALSE(Compute(b));
    // Reading the same operator twice, one after the other, is no cycle.
    OzmBindingOperator* shared = Assign("shared");
    // Both inputs read "shared", 2 + 2 = 4. An operator may thus count as visited only while it is
    // being computed; a mark left behind after X would make Y fail.
    OzmBindingOperator* twice = mImplementation->AddNewBindingOperator("twice", "AddOp");
    AddInput<OzmOperatorEntry>(twice, "X", "shared");
    AddInput<OzmOperatorEntry>(twice, "Y", "shared");
    OzmBindingValue value;
    ASSERT_TRUE(twice->Compute(mObject, &value.mType, &value.mValue));
    EXPECT_EQ(*static_cast<float*>(value.mValue), 4.0f);
    EXPECT_TRUE(Compute(shared));
}

TEST_F(OperatorTest, ChainsDeeperThanTheBoundAnswerFalse)
{
    // Operator k reads operator k + 1; the last one reads the property.
    auto chain = [&](int length) {
        // All chains live in the same implementation and operators are found by name, so the
        // length in the tag keeps the two chains apart.
        const std::string tag = "chain" + std::to_string(length) + "_";
        OzmBindingOperator* first = nullptr;
        for (int k = 0; k < length; ++k)
        {
            const std::string name = tag + std::to_string(k);
            const std::string next = tag + std::to_string(k + 1);
            // With length 3, operator 0 reads 1, 1 reads 2, and 2 gets no name and reads "Value".
            // The length is thus the number of operators, the last one included.
            OzmBindingOperator* op = Assign(name.c_str(), k + 1 < length ? next.c_str() : nullptr);
            if (!first) first = op;
        }
        return first;
    };
    // Pins the bound from both sides: exactly kMaxDepth operators still compute, one more does
    // not. No chain has a cycle, so the second failure comes from the depth alone.
    EXPECT_TRUE(Compute(chain(OzmBindingOperator::kMaxDepth)));
    EXPECT_FALSE(Compute(chain(OzmBindingOperator::kMaxDepth + 1)));
}

TEST_F(OperatorTest, TheFunctionIsChosenOnceFound)
{
    OzmBindingOperator* op = mImplementation->AddNewBindingOperator("out", "NoSuchFunction");
    // Both inputs are readable, which leaves the unknown function name as the reason for the first
    // failure.
    AddInput<OzmPropertyEntry>(op, "X", "Value");
    AddInput<OzmPropertyEntry>(op, "Y", "Value");
    EXPECT_FALSE(Compute(op));
    // An unknown name is looked up again; a known one is kept.
    const OzmString add("AddOp");
    op->FunctionName.Set(&add, eOzmString);
    OzmBindingValue sum;
    ASSERT_TRUE(op->Compute(mObject, &sum.mType, &sum.mValue));
    EXPECT_EQ(*static_cast<float*>(sum.mValue), 4.0f);
    const OzmString multiply("MultiplyOp");
    op->FunctionName.Set(&multiply, eOzmString);
    OzmBindingValue again;
    ASSERT_TRUE(op->Compute(mObject, &again.mType, &again.mValue));
    EXPECT_EQ(*static_cast<float*>(again.mValue), 4.0f);
    // A null object or a null place for the type is answered with false and must not be
    // dereferenced.
    EXPECT_FALSE(op->Compute(nullptr, &again.mType, &again.mValue));
    EXPECT_FALSE(op->Compute(mObject, nullptr, &again.mValue));
}

TEST_F(OperatorTest, EntriesThatCannotBeComputed)
{
    OzmBindingOperator* op = Assign("out");
    // The property exists, but it stands for a link to another object and has no value to copy.
    // "Group" likewise only holds other properties.
    OzmProperty::Create(mObject, OzmReferenceDT, "Link").ConnectSrcObject(OzmObject::Create(mManager, "linked"));
    OzmProperty::Create(mObject, OzmCompoundDT, "Group");
    AddInput<OzmPropertyEntry>(op, "link", "Link");
    AddInput<OzmPropertyEntry>(op, "group", "Group");
    AddInput<OzmPropertyEntry>(op, "missing", "NoProperty");
    // Names the existing property "Value" on purpose: the entry fails because of its kind and not
    // because its target is missing.
    AddInput<OzmSemanticEntry>(op, "semantic", "Value");
    AddInput<OzmConstantEntry>(op, "constant", "Factor");
    AddConstant(mImplementation, OzmFloatDT, "Factor", 0.5f, eOzmFloat);
    // No entry was ever connected for "unknown input"; the other names have one that leads to
    // nothing computable.
    for (const char* input : {"link", "group", "missing", "semantic", "unknown input"})
    {
        OzmBindingValue value;
        EXPECT_FALSE(op->ComputeEntry(mObject, input, &value.mType, &value.mValue)) << input;
        // A failed entry leaves the value null, so the caller has nothing to release.
        EXPECT_EQ(value.mValue, nullptr) << input;
    }
    // The plain property entry X is the counterpart to the failures: it is found, and under the
    // property's name "Value", not the input's "X".
    OzmProperty found;
    EXPECT_TRUE(op->FindEntryProperty(mObject, "X", found));
    EXPECT_EQ(found.GetName(), OzmString("Value"));
    // A constant computes, yet is not a property of the object.
    OzmBindingValue constant;
    EXPECT_TRUE(op->ComputeEntry(mObject, "constant", &constant.mType, &constant.mValue));
    EXPECT_FALSE(op->FindEntryProperty(mObject, "constant", found));
    // Failing to compute and failing to be found go together for a link: the property is on the
    // object and is still refused.
    EXPECT_FALSE(op->FindEntryProperty(mObject, "link", found));
}

TEST_F(OperatorTest, HierarchicalPropertyNames)
{
    OzmProperty group = OzmProperty::Create(mObject, OzmCompoundDT, "Group");
    // Created under the group and not on the object, so a search for "Inner" among the object's
    // own properties would not reach it.
    OzmProperty inner = OzmProperty::Create(group, OzmFloatDT, "Inner");
    const float value = 6.0f;
    inner.Set(&value, eOzmFloat);
    OzmBindingOperator* op = mImplementation->AddNewBindingOperator("out", "AssignOp");
    // The bar separates the levels: first "Group" on the object, then "Inner" within it.
    AddInput<OzmPropertyEntry>(op, "X", "Group|Inner");
    float read = 0.0f;
    EXPECT_TRUE(op->ReadEntryAsFloat(mObject, "X", read));
    EXPECT_EQ(read, 6.0f);
}

// What a computation hands back or reads in between is released, also
// when it answers false.
TEST_F(OperatorTest, ValuesAreReleasedOnEveryPath)
{
    // The text has to need memory of its own, otherwise a copy that was never released could go
    // unnoticed by the counts below.
    AddProperty(mObject, OzmStringDT, "Text", OzmString("a text long enough to live on the heap"), eOzmString);
    // Fails, yet hands back its "ifFalse" text.
    OzmBindingOperator* failing = mImplementation->AddNewBindingOperator("failing", "ConditionalOperator");
    AddInput<OzmPropertyEntry>(failing, "ifFalse", "Text");
    OzmBindingOperator* viaSwitch = mImplementation->AddNewBindingOperator("switch", "SwitchOperator");
    AddInput<OzmConstantEntry>(viaSwitch, "switch", "one");
    AddConstant(mImplementation, OzmIntDT, "one", 1, eOzmInt);
    // The switch takes 1 from the constant and asks "failing", which answers false with a text.
    // That text must be released before the default's copy is handed back, and the answer is then
    // true.
    AddInput<OzmOperatorEntry>(viaSwitch, "case_1", "failing");
    AddInput<OzmPropertyEntry>(viaSwitch, "default", "Text");
    OzmBindingOperator* viaReader = mImplementation->AddNewBindingOperator("reader", "SymbolIDOp");
    // Here a typed reader receives the failed text. It has to release it before it gives up, and
    // no value reaches the caller.
    AddInput<OzmOperatorEntry>(viaReader, "StringEntry", "failing");
    OzmBindingOperator* viaBranch = mImplementation->AddNewBindingOperator("branch", "ConditionalOperator");
    // A predicate that fails with a text leaves two texts to release: the one read for the
    // predicate and the one handed back from "ifFalse".
    AddInput<OzmOperatorEntry>(viaBranch, "predicate", "failing");
    AddInput<OzmPropertyEntry>(viaBranch, "ifFalse", "Text");

    struct Row
    {
        OzmBindingOperator* mOperator;
        bool mResult;
    };
    for (const Row& row : {Row{failing, false}, Row{viaSwitch, true}, Row{viaReader, false}, Row{viaBranch, false}})
    {
        // The first computation makes the functions.
        EXPECT_EQ(Compute(row.mOperator), row.mResult);
        // Created only after a first computation, because functions made there stay with their
        // operators and would count as blocks never freed. Compute releases its value before it
        // returns, so the counts have to be equal by the next line.
        OzmCountingHooks hooks;
        EXPECT_EQ(Compute(row.mOperator), row.mResult);
        EXPECT_EQ(hooks.Blocks(), hooks.Frees()) << row.mOperator->GetName();
    }
}

// ---- Reverse computations -----------------------------------------------------------

struct InverseCase
{
    const char* mName;
    const char* mFunction;
    // Gets the object and the operator alone; rows that expect a property to be written must add
    // it and its entry here.
    std::function<void(OzmObject*, OzmBindingOperator*)> mSetup;
    // Calls Invert itself instead of checking a finished result, since some rows need several
    // calls with different arguments.
    std::function<void(OzmBindingFunction*, OzmBindingOperator*, OzmObject*)> mCheck;
};

void PrintTo(const InverseCase& c, std::ostream* os)
{
    *os << c.mFunction << " " << c.mName;
}

// Runs Invert on in with setProperties; its answer and what it handed back.
template <class In>
bool Invert(OzmBindingFunction* function, OzmBindingOperator* op, OzmObject* object, const In& in, OzmBindingValue& out,
            bool setProperties = true, size_t index = 0)
{
    // Invert takes the place for the value before the one for the type, the reverse of Compute.
    // The input is passed untyped, so In has to be the type the function expects: 2.0f and not 2
    // for a float. The index tells a function with several inputs which one to solve for.
    return function->Invert(op, object, &in, &out.mValue, &out.mType, setProperties, index);
}

template <class T>
T Read(OzmObject* object, const char* name, EOzmType type)
{
    // Starts zeroed, so a Get that writes nothing yields a defined value and the comparison fails
    // cleanly.
    T value{};
    object->FindProperty(name).Get(&value, type);
    return value;
}

// The three values are exact in binary, so a search by equality can find them. "which" starts at
// 0, so writing a 2 is visible.
void FloatCases(OzmObject* object, OzmBindingOperator* op)
{
    AddProperty(object, OzmFloatDT, "c0", 0.25f, eOzmFloat);
    AddProperty(object, OzmFloatDT, "c1", 0.5f, eOzmFloat);
    AddProperty(object, OzmFloatDT, "c2", 0.75f, eOzmFloat);
    AddProperty(object, OzmIntDT, "which", 0, eOzmInt);
    AddInput<OzmPropertyEntry>(op, "case_0", "c0");
    AddInput<OzmPropertyEntry>(op, "case_1", "c1");
    AddInput<OzmPropertyEntry>(op, "case_2", "c2");
    AddInput<OzmPropertyEntry>(op, "switch", "which");
}

// clang-format off
const InverseCase kInverses[] = {
    {"finds the case holding the value", "SwitchOperator", FloatCases,
     [](OzmBindingFunction* f, OzmBindingOperator* op, OzmObject* object) {
         // 0.75 is the value of "c2", read through "case_2", so the answer is 2. It is handed back
         // as an int and also written into the property behind "switch".
         OzmBindingValue out;
         EXPECT_TRUE(Invert(f, op, object, 0.75f, out));
         EXPECT_EQ(out.mType, eOzmInt);
         EXPECT_EQ(*static_cast<int*>(out.mValue), 2);
         EXPECT_EQ(Read<int>(object, "which", eOzmInt), 2);
     }},
    {"no case: 0", "SwitchOperator", FloatCases,
     [](OzmBindingFunction* f, OzmBindingOperator* op, OzmObject* object) {
         // 0.6 matches none of the cases. That is no failure: the answer is true with 0, the same
         // as for a match on "case_0".
         OzmBindingValue out;
         EXPECT_TRUE(Invert(f, op, object, 0.6f, out));
         EXPECT_EQ(*static_cast<int*>(out.mValue), 0);
     }},
    {"without case_0", "SwitchOperator", [](OzmObject*, OzmBindingOperator*) {},
     [](OzmBindingFunction* f, OzmBindingOperator* op, OzmObject* object) {
         // The setup connects nothing. The search begins at "case_0", and without that entry there
         // is no list to search: the answer is false and no value is made.
         OzmBindingValue out;
         EXPECT_FALSE(Invert(f, op, object, 0.6f, out));
         EXPECT_EQ(out.mValue, nullptr);
     }},
    {"writes the predicate", "ConditionalOperator",
     [](OzmObject* object, OzmBindingOperator* op) {
         AddProperty(object, OzmIntDT, "p", 0, eOzmInt);
         AddInput<OzmPropertyEntry>(op, "predicate", "p");
     },
     [](OzmBindingFunction* f, OzmBindingOperator* op, OzmObject* object) {
         // The input is passed through as it is: 3 stays 3 in the result and in the property and
         // is not reduced to 0 or 1.
         OzmBindingValue out;
         EXPECT_TRUE(Invert(f, op, object, 3, out));
         EXPECT_EQ(*static_cast<int*>(out.mValue), 3);
         EXPECT_EQ(Read<int>(object, "p", eOzmInt), 3);
     }},
    {"index 1: metres into X's unit", "MultiplyDistOp",
     [](OzmObject* object, OzmBindingOperator* op) {
         AddProperty(object, OzmDistanceDT, "d", OzmDistance(10.0f, "cm"), eOzmDistance);
         AddProperty(object, OzmFloatDT, "f", 4.0f, eOzmFloat);
         AddInput<OzmPropertyEntry>(op, "X", "d");
         AddInput<OzmPropertyEntry>(op, "Y", "f");
     },
     [](OzmBindingFunction* f, OzmBindingOperator* op, OzmObject* object) {
         // Index 1 solves for the distance. The 2 metres become 200 in the centimetres "d" already
         // uses, and "f" is set from 4 to 1, so computing forward again gives 200 cm x 1 = 2.
         OzmBindingValue out;
         EXPECT_TRUE(Invert(f, op, object, 2.0f, out, true, 1));
         EXPECT_EQ(*static_cast<float*>(out.mValue), 200.0f);
         EXPECT_EQ(Read<OzmDistance>(object, "d", eOzmDistance), OzmDistance(200.0f, "cm"));
         EXPECT_EQ(Read<float>(object, "f", eOzmFloat), 1.0f);
     }},
    {"index 0 without Y's property", "MultiplyDistOp",
     [](OzmObject* object, OzmBindingOperator* op) {
         AddProperty(object, OzmDistanceDT, "d", OzmDistance(10.0f, "cm"), eOzmDistance);
         AddInput<OzmPropertyEntry>(op, "X", "d");
     },
     [](OzmBindingFunction* f, OzmBindingOperator* op, OzmObject* object) {
         // Index 0 takes a whole distance, hands it back and writes it to X. The factor behind Y
         // cannot be written, so the answer is false although "d" has already changed; false does
         // not mean that nothing was touched.
         OzmBindingValue out;
         EXPECT_FALSE(Invert(f, op, object, OzmDistance(3.0f, "m"), out, true, 0));
         EXPECT_EQ(*static_cast<OzmDistance*>(out.mValue), OzmDistance(3.0f, "m"));
         EXPECT_EQ(Read<OzmDistance>(object, "d", eOzmDistance), OzmDistance(3.0f, "m"));
         // Without setProperties the missing property does not matter and the answer is true.
         OzmBindingValue unwritten;
         EXPECT_TRUE(Invert(f, op, object, OzmDistance(1.0f, "m"), unwritten, false, 0));
         // Index 2 belongs to neither input: the answer is true and no value is made.
         OzmBindingValue other;
         EXPECT_TRUE(Invert(f, op, object, OzmDistance(1.0f, "m"), other, true, 2));
         EXPECT_EQ(other.mValue, nullptr);
     }},
    {"1 / in into X", "OneOverXOp",
     [](OzmObject* object, OzmBindingOperator* op) {
         AddProperty(object, OzmFloatDT, "x", 1.0f, eOzmFloat);
         AddInput<OzmPropertyEntry>(op, "X", "x");
     },
     [](OzmBindingFunction* f, OzmBindingOperator* op, OzmObject* object) {
         // 1 / 4 = 0.25, exact in a float, so the property can be compared with EXPECT_EQ.
         OzmBindingValue out;
         EXPECT_TRUE(Invert(f, op, object, 4.0f, out));
         EXPECT_EQ(Read<float>(object, "x", eOzmFloat), 0.25f);
     }},
    {"radians to degrees without a property", "DegreeToRadian", [](OzmObject*, OzmBindingOperator*) {},
     [](OzmBindingFunction* f, OzmBindingOperator* op, OzmObject* object) {
         // With no entry for X the degrees are still computed and handed back; the answer is false
         // only because they could not be written. The second call does not ask for writing and
         // gets true.
         OzmBindingValue out;
         EXPECT_FALSE(Invert(f, op, object, float(kPi), out));
         // Repeats the float multiplication so that the comparison can be exact; a literal 180
         // might differ in the last bit.
         EXPECT_EQ(*static_cast<float*>(out.mValue), float(kPi) * 57.29578f);
         OzmBindingValue unwritten;
         EXPECT_TRUE(Invert(f, op, object, float(kPi), unwritten, false));
     }},
    {"vector radians to degrees", "VectorDegreeToVectorRadian",
     [](OzmObject* object, OzmBindingOperator* op) {
         AddProperty(object, OzmDouble3DT, "v", OzmDouble3(), eOzmDouble3);
         AddInput<OzmPropertyEntry>(op, "X", "v");
     },
     [](OzmBindingFunction* f, OzmBindingOperator* op, OzmObject* object) {
         OzmBindingValue out;
         EXPECT_TRUE(Invert(f, op, object, OzmDouble3(kPi, 0, -kPi / 2), out));
         // The tolerance of 1e-9 asks for a conversion in double precision: the rounded factor
         // 57.29578 would miss 180 by more than 1e-6.
         const OzmDouble3 v = Read<OzmDouble3>(object, "v", eOzmDouble3);
         EXPECT_NEAR(v[0], 180, 1e-9);
         EXPECT_NEAR(v[2], -90, 1e-9);
     }},
    {"cartesian to spherical", "SphericalToCartesian", [](OzmObject*, OzmBindingOperator*) {},
     [](OzmBindingFunction* f, OzmBindingOperator* op, OzmObject* object) {
         // The length is sqrt(0 + 9 + 16) = 5 and the last angle is atan2(4, 3), about 0.927.
         // Nothing is connected and the answer is still true, unlike with DegreeToRadian above.
         OzmBindingValue out;
         EXPECT_TRUE(Invert(f, op, object, OzmDouble3(0, 3, 4), out));
         ASSERT_EQ(out.mType, eOzmDouble3);
         const OzmDouble3& v = *static_cast<OzmDouble3*>(out.mValue);
         EXPECT_NEAR(v[0], 5, 1e-6);
         EXPECT_NEAR(v[1], 0, 1e-6);
         EXPECT_NEAR(v[2], std::atan2(4.0, 3.0), 1e-6);
     }},
    {"a channel number to its symbol", "SymbolIDOp",
     [](OzmObject* object, OzmBindingOperator* op) {
         AddProperty(object, OzmStringDT, "uv", OzmString(), eOzmString);
         AddInput<OzmPropertyEntry>(op, "StringEntry", "uv");
     },
     [](OzmBindingFunction* f, OzmBindingOperator* op, OzmObject* object) {
         // The input 3 becomes the name "UVChannel_3", and the id of that name is handed back. The
         // text written to the property ends in this id and not in the 3 that went in.
         OzmBindingValue out;
         EXPECT_TRUE(Invert(f, op, object, 3, out));
         const int id = OzmGetSymbolId("UVChannel_3", "UVMapName");
         EXPECT_EQ(*static_cast<int*>(out.mValue), id);
         EXPECT_EQ(std::string(Read<OzmString>(object, "uv", eOzmString).Buffer()), "UVChannel_" + std::to_string(id));
     }},
    {"none", "AddOp", [](OzmObject*, OzmBindingOperator*) {},
     [](OzmBindingFunction* f, OzmBindingOperator* op, OzmObject* object) {
         // AddOp offers no way back from a sum to its inputs, so it answers false.
         OzmBindingValue out;
         EXPECT_FALSE(Invert(f, op, object, 1.0f, out));
     }},
};
// clang-format on

class Inverses : public ShadingTest, public ::testing::WithParamInterface<InverseCase>
{};

TEST_P(Inverses, Invert)
{
    const InverseCase& c = GetParam();
    OzmObject* object = OzmObject::Create(mManager, "material");
    // The pointer to the implementation is not kept, since it belongs to the manager and not to
    // this test.
    OzmBindingOperator* op = OzmImplementation::Create(mManager, "impl")->AddNewBindingOperator("out", c.mFunction);
    c.mSetup(object, op);
    // Invert is a method of the function and not of the operator, so the test makes a function of
    // its own through the registry.
    OzmBindingFunctionFactory* factory = OzmBindingFunctionRegistry::FindFactory(c.mFunction);
    ASSERT_NE(factory, nullptr);
    // NewFunction hands over a new object that the caller has to delete.
    std::unique_ptr<OzmBindingFunction> function(factory->NewFunction());
    c.mCheck(function.get(), op, object);
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, Inverses, ::testing::ValuesIn(kInverses), OzmPrintedParamName());

// ---- Registry -----------------------------------------------------------------------

class Constant : public OzmBindingFunction
{
public:
    // Follows the contract for Compute: set the type, allocate the value with OzmTypeAllocate for
    // that same type and leave its release to the caller.
    bool Compute(OzmBindingOperator*, OzmObject*, EOzmType* outType, void** outValue) const override
    {
        *outType = eOzmInt;
        *outValue = OzmTypeAllocate(eOzmInt);
        *static_cast<int*>(*outValue) = 41;
        return true;
    }
};

class NamedFactory : public OzmBindingFunctionFactory
{
public:
    explicit NamedFactory(const char* name) : mName(name) {}
    const char* GetFunctionName() const override { return mName; }
    OzmBindingFunction* NewFunction() const override { return new Constant(); }

private:
    // Not copied, so the text has to outlive the factory; the tests pass string literals.
    const char* mName;
};

TEST_F(ShadingTest, TheFirstRegistrationWins)
{
    // The registry stores the pointer to the factory itself, as the lookup of &custom shows. These
    // two live on the stack, so one that was accepted has to be unregistered before the test ends.
    NamedFactory secondAdd("AddOp");
    NamedFactory custom("Custom41");
    OzmBindingFunctionFactory* builtIn = OzmBindingFunctionRegistry::FindFactory("AddOp");
    ASSERT_NE(builtIn, nullptr);
    OzmBindingFunctionRegistry::RegisterFactory(&secondAdd);
    OzmBindingFunctionRegistry::RegisterFactory(&custom);
    // The second "AddOp" was ignored without replacing the first, which is why secondAdd needs no
    // unregistering.
    EXPECT_EQ(OzmBindingFunctionRegistry::FindFactory("AddOp"), builtIn);
    EXPECT_EQ(OzmBindingFunctionRegistry::FindFactory("Custom41"), &custom);
    // Names are compared with their case.
    EXPECT_EQ(OzmBindingFunctionRegistry::FindFactory("addop"), nullptr);
    OzmBindingFunctionRegistry::UnregisterFactory(&custom);
    EXPECT_EQ(OzmBindingFunctionRegistry::FindFactory("Custom41"), nullptr);
}

// A plain TEST, because the fixture would already hold a manager and the registry could not be
// seen empty.
TEST(BindingFunctionRegistry, ComesAndGoesWithTheManagers)
{
    // Holds only if no manager is alive anywhere in the process, so earlier tests must have
    // destroyed theirs.
    EXPECT_EQ(OzmBindingFunctionRegistry::FindFactory("AssignOp"), nullptr);
    OzmManager* first = OzmManager::Create();
    OzmManager* second = OzmManager::Create();
    const char* names[] = {"AssignOp",
                           "ConditionalOperator",
                           "SwitchOperator",
                           "TRSToMatrix",
                           "AddOp",
                           "SubstractOp",
                           "MultiplyOp",
                           "MultiplyDistOp",
                           "OneOverXOp",
                           "PowerOp",
                           "DegreeToRadian",
                           "VectorDegreeToVectorRadian",
                           "SphericalToCartesian",
                           "IsSceneYUp",
                           "SymbolIDOp",
                           "SpotDistributionChooser",
                           "NodePosition",
                           "NodeDirection"};
    for (const char* name : names)
    {
        OzmBindingFunctionFactory* factory = OzmBindingFunctionRegistry::FindFactory(name);
        ASSERT_NE(factory, nullptr) << name;
        EXPECT_STREQ(factory->GetFunctionName(), name);
    }
    // One of two managers goes and the functions stay; they are removed with the last one, as the
    // loop at the end checks for each name.
    first->Destroy();
    EXPECT_NE(OzmBindingFunctionRegistry::FindFactory("NodeDirection"), nullptr);
    second->Destroy();
    for (const char* name : names) EXPECT_EQ(OzmBindingFunctionRegistry::FindFactory(name), nullptr) << name;
}
}  // namespace
