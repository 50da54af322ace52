// Version-7 constraint records: the reader's and the writer's steps, and the
// fix-up of older files' reference direction.

#include "fileio/native/v7/constraint_records.h"

#include <cstring>

#include "animation/character/constraint.h"
#include "animation/character/constraint_parent.h"
#include "fileio/native/ozm_io.h"
#include "fileio/native/record_fields.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/property.h"

namespace {
constexpr int kOffsetCount = 6;

// The "Offset" field of an older parent record: six numbers, rotation then
// translation. False, with nothing read past its end, for any other field.
bool ReadOlderParentOffset(OzmIO& io, double (&values)[kOffsetCount])
{
    return io.ReadFieldInt("Version", 100) == 101 && OzmReadFieldNumbers(io, "Offset", values, kOffsetCount);
}

bool EndsWith(const char* text, const char* suffix)
{
    const size_t length = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    return length >= suffixLength && std::strcmp(text + length - suffixLength, suffix) == 0;
}

// The first ".Offset R" property takes the rotation; its ".Offset T" twin,
// when there is one, the translation.
void ApplyOlderParentOffset(OzmObject& constraint, const double (&values)[kOffsetCount])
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
        name = name.Left(name.GetLen() - (sizeof(kRotation) - 1));
        name += ".Offset T";
        OzmProperty translation = root.Find(name.Buffer());
        if (translation.IsValid())
        {
            const OzmDouble4 value(values[3], values[4], values[5], 0.0);
            translation.Set(&value, eOzmDouble4);
        }
        return;
    }
}

}  // namespace

bool OzmReaderOzm7Impl::ReadConstraintRecord(OzmObject* container, const char* subType, const char* name, OzmInt64 id)
{
    const OzmClassId classId = mManager.FindOzmFileClass("Constraint", subType);
    if (!classId.IsValid() || !classId.Is(OzmConstraint::ClassId)) return false;
    if (!mOptions.mConstraint || !container) return true;
    OzmObject* object = mManager.CreateNewObjectFromClassId(classId, name);
    if (!object) return true;
    MapObject(id, object);
    container->ConnectSrcObject(object);
    double offset[kOffsetCount] = {};
    const bool older = object->Is(OzmConstraintParent::ClassId) && ReadOlderParentOffset(mIO, offset);
    ReadObjectProperties(object);
    if (older) ApplyOlderParentOffset(*object, offset);
    return true;
}

void OzmWriterOzm7Impl::WriteConstraint(OzmObject* constraint)
{
    const bool character = static_cast<OzmConstraint*>(constraint)->GetConstraintType() == OzmConstraint::eCharacter;
    if (!(character ? mOptions.mCharacter : mOptions.mConstraint)) return;
    const char* subType = constraint->GetClassId().GetOzmFileSubTypeName();
    WriteObjectHeader(constraint, "Constraint", subType);
    mIO.BeginBlockWrite();
    mIO.WriteFieldString("Type", subType);
    mIO.WriteFieldInt("MultiLayer", 0);
    if (character)
        WriteCharacterBody(constraint);
    else
        WriteObjectProperties(constraint);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}
