/*
 * Carries a parent constraint's offsets between a record block and the constraint. Reading takes
 * two steps: the numbers are first read into a plain array, then applied to the constraint's
 * properties, which are found by the end of their names. Writing asks the constraint for its first
 * source's offsets and lays them out in the order the reading side expects.
 */
#include "fileio/native/records/constraint_fields.h"

#include <cstring>

#include "animation/character/constraint_parent.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/record_fields.h"
#include "objects/object.h"
#include "objects/property.h"

namespace {
bool EndsWith(const char* text, const char* suffix)
{
    const size_t length = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    return length >= suffixLength && std::strcmp(text + length - suffixLength, suffix) == 0;
}
}  // namespace

bool OzmReadParentOffsetFields(OzmIO& io, double (&values)[kOzmParentOffsetCount])
{
    // A block without "Version" falls back to 100 and fails the test, and "Offset" is then not
    // looked at.
    return io.ReadFieldInt("Version", 100) == 101 && OzmReadFieldNumbers(io, "Offset", values, kOzmParentOffsetCount);
}

void OzmApplyParentOffset(OzmObject& constraint, const double (&values)[kOzmParentOffsetCount])
{
    static const char kRotation[] = ".Offset R";
    const OzmProperty& root = constraint.RootProperty;
    for (OzmProperty property = root.GetFirstDescendent(); property.IsValid();
         property = root.GetNextDescendent(property))
    {
        OzmString name = property.GetName();
        if (!EndsWith(name.Buffer(), kRotation)) continue;
        const OzmDouble3 rotation(values[0], values[1], values[2]);
        property.Set(&rotation, eOzmDouble3);
        // Both names share what precedes the suffix: "A.Offset R" loses its nine characters, and
        // "A.Offset T" is looked up.
        name = name.Left(name.GetLen() - (sizeof(kRotation) - 1));
        name += ".Offset T";
        OzmProperty translation = root.Find(name.Buffer());
        if (translation.IsValid())
        {
            const OzmDouble4 value(values[3], values[4], values[5], 0.0);
            translation.Set(&value, eOzmDouble4);
        }
        // Stops at the first match, whether or not its twin was found.
        return;
    }
}

void OzmWriteParentOffsetFields(OzmIO& io, const OzmConstraintParent& constraint)
{
    const OzmObject* source = constraint.GetConstraintSource(0);
    if (!source) return;
    const OzmVector4 rotation = constraint.GetRotationOffset(source);
    const OzmVector4 translation = constraint.GetTranslationOffset(source);
    // Rotation fills places 0 to 2 and translation 3 to 5, as OzmApplyParentOffset takes them.
    const double values[9] = {rotation[0], rotation[1], rotation[2], translation[0], translation[1], translation[2],
                              0.0,         0.0,         0.0};
    io.WriteFieldInt("Version", 101);
    io.WriteFieldDoubles("Offset", values, 9);
}
