// The built-in binding functions, one small class each with its factory.
// Inputs are read by their entry names through the operator's readers;
// results are blocks from OzmTypeAllocate that the caller releases.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/amatrix.h"
#include "base/axis_system.h"
#include "base/double_tuples.h"
#include "base/symbol_pool.h"
#include "base/system_unit.h"
#include "base/vector4.h"
#include "geometry/shading/binding_operator.h"
#include "geometry/shading/entry_accessor.h"
#include "objects/distance.h"
#include "objects/type_helpers.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
const char* const kUVMapRealm = "UVMapName";

// The null check for Compute's four pointers. On failure the function answers false with the
// outputs untouched; OzmBindingOperator::Compute has already cleared them by then.
bool Given(const void* a, const void* b, const void* c, const void* d)
{
    return a && b && c && d;
}

// Hands value out as a new block of type.
template <class T>
bool Emit(EOzmType type, const T& value, EOzmType* outType, void** outValue)
{
    // The block is made for type while the assignment below is done as T, so the two must describe
    // the same storage: eOzmFloat needs a float, and a double passed with it would write past the
    // block.
    void* block = OzmTypeAllocate(type);
    *static_cast<T*>(block) = value;
    *outType = type;
    *outValue = block;
    return true;
}

// Writes value into the property behind the input; whether it was found.
bool WriteBack(OzmBindingOperator* op, OzmObject* object, const char* input, const void* value, EOzmType type)
{
    // Only an input bound to a property of object can be written. One bound to a constant or to
    // another operator gives false, with nothing changed.
    OzmProperty property;
    if (!op->FindEntryProperty(object, input, property)) return false;
    property.Set(value, type, true);
    return true;
}

// What a reverse computation of one value answers: with setProperties,
// whether the property behind input took the value.
template <class T>
bool EmitInverse(OzmBindingOperator* op, OzmObject* object, const char* input, bool setProperties, EOzmType type,
                 const T& value, EOzmType* outType, void** outValue)
{
    // The value is handed out before the write is tried, so on a false answer outValue still holds
    // a block that the caller has to release.
    Emit(type, value, outType, outValue);
    return !setProperties || WriteBack(op, object, input, &value, type);
}

// Counterpart of Given for Invert, with inValue required too. The type of inValue is not passed
// along: each Invert casts it to the type it expects, and the caller must supply exactly that.
bool InvertGiven(OzmBindingOperator* op, OzmObject* object, const void* inValue, void** outValue, EOzmType* outType)
{
    return op && object && inValue && outValue && outType;
}

// Two floats combined into one.
template <class Combine>
bool CombineFloats(OzmBindingOperator* op, OzmObject* object, EOzmType* outType, void** outValue, Combine combine)
{
    if (!Given(op, object, outType, outValue)) return false;
    float x = 0.0f;
    float y = 0.0f;
    // Y is not computed once X has failed. An entry that computes but has no float form, such as a
    // string, leaves the 0 set above and still counts as read.
    if (!op->ReadEntryAsFloat(object, "X", x) || !op->ReadEntryAsFloat(object, "Y", y)) return false;
    return Emit(eOzmFloat, float(combine(x, y)), outType, outValue);
}

// ---- Functions --------------------------------------------------------------------------

class AssignOp : public OzmBindingFunction
{
public:
    bool Compute(OzmBindingOperator* op, OzmObject* object, EOzmType* outType, void** outValue) const override
    {
        // ComputeEntry already allocates a block in the entry's own type, so the value passes
        // through without conversion and without Emit.
        return Given(op, object, outType, outValue) && op->ComputeEntry(object, "X", outType, outValue);
    }
};

class ConditionalOperator : public OzmBindingFunction
{
public:
    // The branch is computed even when the predicate cannot be read (then
    // "ifFalse"), and handed back; the answer is false all the same.
    bool Compute(OzmBindingOperator* op, OzmObject* object, EOzmType* outType, void** outValue) const override
    {
        if (!Given(op, object, outType, outValue)) return false;
        bool predicate = false;
        const bool read = op->ReadEntryAsBool(object, "predicate", predicate);
        // A failed read may still have set predicate, because the readers convert whatever value
        // came back. That is why read is tested along with it before the branch is picked.
        const bool computed = op->ComputeEntry(object, read && predicate ? "ifTrue" : "ifFalse", outType, outValue);
        return read && computed;
    }
    // The way back yields the predicate, taken from inValue as an int, not one of the branch
    // values. The answer is true even when the predicate could not be written, for instance
    // because it is bound to a constant.
    bool Invert(OzmBindingOperator* op, OzmObject* object, const void* inValue, void** outValue, EOzmType* outType,
                bool setProperties, size_t) const override
    {
        if (!InvertGiven(op, object, inValue, outValue, outType)) return false;
        EmitInverse(op, object, "predicate", setProperties, eOzmInt, *static_cast<const int*>(inValue), outType,
                    outValue);
        return true;
    }
};

class SwitchOperator : public OzmBindingFunction
{
public:
    // Turns the switch value into an entry name and computes that entry: 2 asks for "case_2". When
    // there is no such entry, or it fails, "default" is computed instead. A switch that cannot be
    // read fails outright, without trying the default.
    bool Compute(OzmBindingOperator* op, OzmObject* object, EOzmType* outType, void** outValue) const override
    {
        if (!Given(op, object, outType, outValue)) return false;
        int which = 0;
        if (!op->ReadEntryAsInt(object, "switch", which)) return false;
        char name[32];
        std::snprintf(name, sizeof name, "case_%d", which);
        if (op->ComputeEntry(object, name, outType, outValue)) return true;
        // A failed case may still have handed a value back.
        if (*outValue) OzmTypeDeallocate(*outType, *outValue);
        *outValue = nullptr;
        // Any leftover block has to be released before this call: ComputeEntry starts by setting
        // outValue to null, and the pointer would be lost.
        return op->ComputeEntry(object, "default", outType, outValue);
    }
    // The first case from 1 on whose value equals inValue, or 0; the kind
    // of value is that of "case_0" (three doubles or one float).
    bool Invert(OzmBindingOperator* op, OzmObject* object, const void* inValue, void** outValue, EOzmType* outType,
                bool setProperties, size_t) const override
    {
        if (!InvertGiven(op, object, inValue, outValue, outType)) return false;
        OzmProperty first;
        if (!op->FindEntryProperty(object, "case_0", first)) return false;
        const OzmDataType dataType = first.GetPropertyDataType();
        // Stays undefined when case_0 has some other type. The loop is then skipped, 0 is handed
        // out and the answer is still true.
        EOzmType wanted = eOzmUndefined;
        if (dataType == OzmDouble3DT)
            wanted = eOzmDouble3;
        else if (dataType == OzmFloatDT)
            wanted = eOzmFloat;
        int found = 0;
        // The entry count bounds the search, and numbers without an entry are passed over. With
        // the five entries "switch", "default" and case_0 to case_2, i runs from 1 to 4 and finds
        // nothing for 3 and 4. The first match ends the loop, so of two equal cases the lower
        // number is given.
        for (size_t i = 1; wanted != eOzmUndefined && i < op->GetEntryCount() && found == 0; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof name, "case_%zu", i);
            OzmBindingValue value;
            op->ComputeEntry(object, name, &value.mType, &value.mValue);
            if (!value.mValue || value.mType != wanted) continue;
            // Compared exactly, with no tolerance.
            const bool equal =
                wanted == eOzmFloat
                    ? *static_cast<const float*>(value.mValue) == *static_cast<const float*>(inValue)
                    : *static_cast<const OzmDouble3*>(value.mValue) == *static_cast<const OzmDouble3*>(inValue);
            if (equal) found = int(i);
        }
        // 0 stands for case_0 as well as for no match.
        Emit(eOzmInt, found, outType, outValue);
        if (setProperties) WriteBack(op, object, "switch", &found, eOzmInt);
        return true;
    }
};

class TRSToMatrix : public OzmBindingFunction
{
public:
    bool Compute(OzmBindingOperator* op, OzmObject* object, EOzmType* outType, void** outValue) const override
    {
        if (!Given(op, object, outType, outValue)) return false;
        OzmDouble3 t, r, s;
        // All three are read before the test, so a failing T does not keep R and S from being
        // computed.
        const bool readT = op->ReadEntryAsDouble3(object, "T", t);
        const bool readR = op->ReadEntryAsDouble3(object, "R", r);
        const bool readS = op->ReadEntryAsDouble3(object, "S", s);
        if (!readT || !readR || !readS) return false;
        // Typed as OzmDouble4x4 so that Emit stores the plain matrix eOzmDouble4x4 stands for, and
        // not an OzmAMatrix.
        const OzmDouble4x4 matrix = OzmAMatrix(OzmVector4(t), OzmVector4(r), OzmVector4(s));
        return Emit(eOzmDouble4x4, matrix, outType, outValue);
    }
};

// Has no Invert of its own, since a sum cannot tell its inputs: 5 may be 2 + 3 or 1 + 4. The base
// class answers false.
class AddOp : public OzmBindingFunction
{
public:
    bool Compute(OzmBindingOperator* op, OzmObject* object, EOzmType* outType, void** outValue) const override
    {
        return CombineFloats(op, object, outType, outValue, [](float x, float y) { return x + y; });
    }
};

class SubstractOp : public OzmBindingFunction
{
public:
    bool Compute(OzmBindingOperator* op, OzmObject* object, EOzmType* outType, void** outValue) const override
    {
        return CombineFloats(op, object, outType, outValue, [](float x, float y) { return x - y; });
    }
};

class MultiplyOp : public OzmBindingFunction
{
public:
    bool Compute(OzmBindingOperator* op, OzmObject* object, EOzmType* outType, void** outValue) const override
    {
        return CombineFloats(op, object, outType, outValue, [](float x, float y) { return x * y; });
    }
};

// The unit MultiplyDistOp works in: Compute converts X to it, and Invert converts from it to X's
// unit.
const OzmSystemUnit kMetre(100.0, 1.0);

class MultiplyDistOp : public OzmBindingFunction
{
public:
    // X in metres times Y.
    bool Compute(OzmBindingOperator* op, OzmObject* object, EOzmType* outType, void** outValue) const override
    {
        if (!Given(op, object, outType, outValue)) return false;
        OzmDistance x;
        float y = 0.0f;
        // X has to hold a distance; a bare number is not converted and leaves x as it was
        // constructed.
        if (!op->ReadEntryAsDistance(object, "X", x) || !op->ReadEntryAsFloat(object, "Y", y)) return false;
        // An X of 250 cm counts as 2.5 here; with Y 2 the result is 5, a plain float that carries
        // no unit.
        return Emit(eOzmFloat, x.valueAs(kMetre) * y, outType, outValue);
    }
    // Index 0: inValue is the distance X, with Y 1. Index 1: inValue is a
    // length in metres, given back in X's unit.
    bool Invert(OzmBindingOperator* op, OzmObject* object, const void* inValue, void** outValue, EOzmType* outType,
                bool setProperties, size_t index) const override
    {
        if (!InvertGiven(op, object, inValue, outValue, outType)) return false;
        const float one = 1.0f;
        // inValue points to an OzmDistance in this branch and to a float for index 1. The index
        // alone decides the cast, so the caller has to pair the two correctly.
        if (index == 0)
        {
            const OzmDistance& distance = *static_cast<const OzmDistance*>(inValue);
            Emit(eOzmDistance, distance, outType, outValue);
            if (!setProperties) return true;
            // Both writes are made before either answer is looked at, so Y becomes 1 even when X
            // could not be written.
            const bool wroteX = WriteBack(op, object, "X", &distance, eOzmDistance);
            const bool wroteY = WriteBack(op, object, "Y", &one, eOzmFloat);
            return wroteX && wroteY;
        }
        if (index != 1) return true;
        OzmDistance x;
        // X is read only for its unit; its present value plays no part.
        if (!op->ReadEntryAsDistance(object, "X", x)) return false;
        // With X in cm the factor is 100, so an inValue of 3 gives 300. X then takes 300 cm and Y
        // takes 1, from which Compute gets 3 m times 1, the 3 it started from.
        const float factor = float(kMetre.GetConversionFactorTo(x.unit()));
        const float value = factor * *static_cast<const float*>(inValue);
        Emit(eOzmFloat, value, outType, outValue);
        if (!setProperties) return true;
        const OzmDistance written(value, x.unit());
        const bool wroteX = WriteBack(op, object, "X", &written, eOzmDistance);
        const bool wroteY = WriteBack(op, object, "Y", &one, eOzmFloat);
        return wroteX && wroteY;
    }
};

class OneOverXOp : public OzmBindingFunction
{
public:
    bool Compute(OzmBindingOperator* op, OzmObject* object, EOzmType* outType, void** outValue) const override
    {
        if (!Given(op, object, outType, outValue)) return false;
        float x = 0.0f;
        if (!op->ReadEntryAsFloat(object, "X", x)) return false;
        return Emit(eOzmFloat, 1.0f / x, outType, outValue);
    }
    // The reciprocal is its own inverse, so the formula of Compute also leads back: 4 gives 0.25,
    // and 0.25 gives 4.
    bool Invert(OzmBindingOperator* op, OzmObject* object, const void* inValue, void** outValue, EOzmType* outType,
                bool setProperties, size_t) const override
    {
        if (!InvertGiven(op, object, inValue, outValue, outType)) return false;
        const float value = 1.0f / *static_cast<const float*>(inValue);
        return EmitInverse(op, object, "X", setProperties, eOzmFloat, value, outType, outValue);
    }
};

class PowerOp : public OzmBindingFunction
{
public:
    bool Compute(OzmBindingOperator* op, OzmObject* object, EOzmType* outType, void** outValue) const override
    {
        // X to the power Y, by way of exp(y * log(x)) in double: 2 and 3 give exp(3 * 0.693147),
        // about 8. This takes an X above 0; the log of a negative number is NaN, and so is the
        // result.
        return CombineFloats(op, object, outType, outValue,
                             [](float x, float y) { return std::exp(double(y) * std::log(double(x))); });
    }
};

class DegreeToRadian : public OzmBindingFunction
{
public:
    bool Compute(OzmBindingOperator* op, OzmObject* object, EOzmType* outType, void** outValue) const override
    {
        if (!Given(op, object, outType, outValue)) return false;
        float x = 0.0f;
        if (!op->ReadEntryAsFloat(object, "X", x)) return false;
        // The factor is pi / 180, so 180 gives about 3.14159.
        return Emit(eOzmFloat, x * 0.017453292f, outType, outValue);
    }
    bool Invert(OzmBindingOperator* op, OzmObject* object, const void* inValue, void** outValue, EOzmType* outType,
                bool setProperties, size_t) const override
    {
        if (!InvertGiven(op, object, inValue, outValue, outType)) return false;
        // The factor here is 180 / pi: what Compute made of 90, about 1.5708, comes back as 90 up
        // to float rounding.
        const float value = *static_cast<const float*>(inValue) * 57.29578f;
        return EmitInverse(op, object, "X", setProperties, eOzmFloat, value, outType, outValue);
    }
};

class VectorDegreeToVectorRadian : public OzmBindingFunction
{
public:
    bool Compute(OzmBindingOperator* op, OzmObject* object, EOzmType* outType, void** outValue) const override
    {
        if (!Given(op, object, outType, outValue)) return false;
        OzmDouble3 x;
        if (!op->ReadEntryAsDouble3(object, "X", x)) return false;
        // Each component is scaled on its own, in double precision throughout, where
        // DegreeToRadian works in float.
        return Emit(eOzmDouble3, Scaled(x, 0.017453292519943295), outType, outValue);
    }
    bool Invert(OzmBindingOperator* op, OzmObject* object, const void* inValue, void** outValue, EOzmType* outType,
                bool setProperties, size_t) const override
    {
        if (!InvertGiven(op, object, inValue, outValue, outType)) return false;
        const OzmDouble3 value = Scaled(*static_cast<const OzmDouble3*>(inValue), 57.29577951308232);
        return EmitInverse(op, object, "X", setProperties, eOzmDouble3, value, outType, outValue);
    }

private:
    static OzmDouble3 Scaled(const OzmDouble3& v, double factor)
    {
        return OzmDouble3(v[0] * factor, v[1] * factor, v[2] * factor);
    }
};

class SphericalToCartesian : public OzmBindingFunction
{
public:
    // Angles in radians; with "YUp" the polar axis is Y, else Z.
    bool Compute(OzmBindingOperator* op, OzmObject* object, EOzmType* outType, void** outValue) const override
    {
        if (!Given(op, object, outType, outValue)) return false;
        float rho = 0.0f, theta = 0.0f, phi = 0.0f;
        bool yUp = false;
        const bool readRho = op->ReadEntryAsFloat(object, "rho", rho);
        const bool readTheta = op->ReadEntryAsFloat(object, "theta", theta);
        const bool readPhi = op->ReadEntryAsFloat(object, "phi", phi);
        const bool readYUp = op->ReadEntryAsBool(object, "YUp", yUp);
        if (!readRho || !readTheta || !readPhi || !readYUp) return false;
        const double r = rho, t = theta, p = phi;
        // phi is measured from the polar axis and theta turns around it. With rho 2 and phi 0 the
        // point is (0, 2, 0) for YUp, else (0, 0, 2). The YUp form is the Z form (x, y, z) turned
        // into (x, z, -y); the minus sign makes this a rotation and not a mirroring.
        const OzmDouble3 point =
            yUp ? OzmDouble3(r * std::sin(p) * std::cos(t), r * std::cos(p), -r * std::sin(p) * std::sin(t))
                : OzmDouble3(r * std::sin(p) * std::cos(t), r * std::sin(p) * std::sin(t), r * std::cos(p));
        return Emit(eOzmDouble3, point, outType, outValue);
    }
    // (x, y, z) to (rho, theta, phi); writes no property.
    bool Invert(OzmBindingOperator* op, OzmObject* object, const void* inValue, void** outValue, EOzmType* outType,
                bool, size_t) const override
    {
        if (!InvertGiven(op, object, inValue, outValue, outType)) return false;
        const OzmDouble3& in = *static_cast<const OzmDouble3*>(inValue);
        const float x = float(in[0]), y = float(in[1]), z = float(in[2]);
        const float x2 = std::pow(x, 2.0f), y2 = std::pow(y, 2.0f), z2 = std::pow(z, 2.0f);
        const float s = x2 + y2;
        const OzmDouble3 out(std::sqrt(double(s + z2)), std::atan2(double(x), double(y)),
                             std::atan2(double(z), std::sqrt(double(s))));
        Emit(eOzmDouble3, out, outType, outValue);
        return true;
    }
};

class IsSceneYUp : public OzmBindingFunction
{
public:
    // True unless the scene's up axis is Z.
    bool Compute(OzmBindingOperator* op, OzmObject* object, EOzmType* outType, void** outValue) const override
    {
        if (!Given(op, object, outType, outValue)) return false;
        // The scene is looked for among the objects that object is connected to as a source.
        // Without one, or without settings, the answer is false and nothing is handed out. No
        // entry is read; op is only checked for null.
        auto* scene = static_cast<OzmScene*>(object->GetDstObject(OzmCriteria::ObjectType(OzmScene::ClassId), 0));
        OzmGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
        if (!settings) return false;
        int sign = 0;
        // The call also fills sign, which plays no part in the answer: only the axis counts.
        const bool yUp = settings->GetAxisSystem().GetUpVector(sign) != OzmAxisSystem::eZAxis;
        return Emit(eOzmBool, yUp, outType, outValue);
    }
};

class SymbolIDOp : public OzmBindingFunction
{
public:
    bool Compute(OzmBindingOperator* op, OzmObject* object, EOzmType* outType, void** outValue) const override
    {
        if (!Given(op, object, outType, outValue)) return false;
        OzmString text;
        if (!op->ReadEntryAsString(object, "StringEntry", text)) return false;
        return Emit(eOzmInt, OzmGetSymbolId(text.Buffer(), kUVMapRealm), outType, outValue);
    }
    // inValue n: the id of "UVChannel_<n>"; the input takes "UVChannel_<id>".
    bool Invert(OzmBindingOperator* op, OzmObject* object, const void* inValue, void** outValue, EOzmType* outType,
                bool setProperties, size_t) const override
    {
        if (!InvertGiven(op, object, inValue, outValue, outType)) return false;
        const OzmString channel = OzmString("UVChannel_") + *static_cast<const int*>(inValue);
        const int id = OzmGetSymbolId(channel.Buffer(), kUVMapRealm);
        Emit(eOzmInt, id, outType, outValue);
        if (!setProperties) return true;
        const OzmString written = OzmString("UVChannel_") + id;
        return WriteBack(op, object, "StringEntry", &written, eOzmString);
    }
};

class SpotDistributionChooser : public OzmBindingFunction
{
public:
    bool Compute(OzmBindingOperator* op, OzmObject* object, EOzmType* outType, void** outValue) const override
    {
        if (!Given(op, object, outType, outValue)) return false;
        int x = 0;
        if (!op->ReadEntryAsInt(object, "X", x)) return false;
        // 1 becomes 4 and other values pass through, so 1 and 4 give the same result. There is no
        // Invert that could tell them apart.
        return Emit(eOzmInt, x == 1 ? 4 : x, outType, outValue);
    }
};

// The node behind the property entry input, placed at time 0.
class NodeTransformFunction : public OzmBindingFunction
{
public:
    // input is kept as a pointer and not copied, so it has to outlive the function; the two
    // classes below pass string literals. position picks the translation of the node's transform,
    // else its rotation.
    NodeTransformFunction(const char* input, bool position) : mInput(input), mPosition(position) {}
    bool Compute(OzmBindingOperator* op, OzmObject* object, EOzmType* outType, void** outValue) const override
    {
        if (!Given(op, object, outType, outValue)) return false;
        const OzmBindingTableEntry* entry = op->GetEntryForDestination(mInput);
        // The entry must lead to a property, since the node is found through that property's
        // connections; a constant or an operator's result cannot serve.
        if (!entry || std::strcmp(entry->GetEntryType(true), OzmPropertyEntry::sKind) != 0) return false;
        OzmProperty property = object->RootProperty.FindHierarchical(entry->GetSource());
        if (!property.IsValid() || property.GetPropertyDataType().GetType() == eOzmReference) return false;
        auto* node = static_cast<OzmNode*>(property.GetSrcObject(OzmCriteria::ObjectType(OzmNode::ClassId), 0));
        if (!node) return false;
        const OzmAMatrix& global = node->EvaluateGlobalTransform(OzmTime(0), OzmNode::eSourcePivot, true, false);
        const OzmVector4 v = mPosition ? global.GetT() : global.GetR();
        return Emit(eOzmDouble4, OzmDouble4(v[0], v[1], v[2], v[3]), outType, outValue);
    }

private:
    const char* mInput;
    bool mPosition;
};

class NodePosition : public NodeTransformFunction
{
public:
    // The entry read has the function's own name: the operator's table needs a destination
    // "NodePosition".
    NodePosition() : NodeTransformFunction("NodePosition", true) {}
};

class NodeDirection : public NodeTransformFunction
{
public:
    NodeDirection() : NodeTransformFunction("NodeDirection", false) {}
};

// ---- Factories --------------------------------------------------------------------------

template <class F>
class Factory : public OzmBindingFunctionFactory
{
public:
    explicit constexpr Factory(const char* name) : mName(name) {}
    const char* GetFunctionName() const override { return mName; }
    // Each call makes a new function that the caller owns; OzmBindingOperator keeps it and deletes
    // it.
    OzmBindingFunction* NewFunction() const override { return new F(); }

private:
    const char* mName;
};

// One static object per function. The registry keeps pointers to these, and the name given here is
// the key that an operator's FunctionName has to match letter for letter.
Factory<AssignOp> sAssignOp("AssignOp");
Factory<ConditionalOperator> sConditionalOperator("ConditionalOperator");
Factory<SwitchOperator> sSwitchOperator("SwitchOperator");
Factory<TRSToMatrix> sTRSToMatrix("TRSToMatrix");
Factory<AddOp> sAddOp("AddOp");
Factory<SubstractOp> sSubstractOp("SubstractOp");
Factory<MultiplyOp> sMultiplyOp("MultiplyOp");
Factory<MultiplyDistOp> sMultiplyDistOp("MultiplyDistOp");
Factory<OneOverXOp> sOneOverXOp("OneOverXOp");
Factory<PowerOp> sPowerOp("PowerOp");
Factory<DegreeToRadian> sDegreeToRadian("DegreeToRadian");
Factory<VectorDegreeToVectorRadian> sVectorDegreeToVectorRadian("VectorDegreeToVectorRadian");
Factory<SphericalToCartesian> sSphericalToCartesian("SphericalToCartesian");
Factory<IsSceneYUp> sIsSceneYUp("IsSceneYUp");
Factory<SymbolIDOp> sSymbolIDOp("SymbolIDOp");
Factory<SpotDistributionChooser> sSpotDistributionChooser("SpotDistributionChooser");
Factory<NodePosition> sNodePosition("NodePosition");
Factory<NodeDirection> sNodeDirection("NodeDirection");

// In registration order.
OzmBindingFunctionFactory* const kBuiltIn[] = {
    &sAssignOp,
    &sConditionalOperator,
    &sSwitchOperator,
    &sTRSToMatrix,
    &sAddOp,
    &sSubstractOp,
    &sMultiplyOp,
    &sMultiplyDistOp,
    &sOneOverXOp,
    &sPowerOp,
    &sDegreeToRadian,
    &sVectorDegreeToVectorRadian,
    &sSphericalToCartesian,
    &sIsSceneYUp,
    &sSymbolIDOp,
    &sSpotDistributionChooser,
    &sNodePosition,
    &sNodeDirection,
};
}  // namespace

// Has to run before an operator can compute one of these functions, since Compute finds them by
// name in the registry. Calling it again changes nothing, as a name already taken keeps its
// factory.
void OzmRegisterBindingFunctions()
{
    for (OzmBindingFunctionFactory* factory : kBuiltIn) OzmBindingFunctionRegistry::RegisterFactory(factory);
}

// Takes the names out again. Operators that already hold a function go on using it, because they
// look in the registry only while they have none.
void OzmUnregisterBindingFunctions()
{
    for (OzmBindingFunctionFactory* factory : kBuiltIn) OzmBindingFunctionRegistry::UnregisterFactory(factory);
}
