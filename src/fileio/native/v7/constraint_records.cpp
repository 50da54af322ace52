// Version-7 constraint records: the reader's and the writer's steps, and the
// fix-up of older files' reference direction.

#include "fileio/native/v7/constraint_records.h"

#include "animation/character/constraint.h"
#include "animation/character/constraint_parent.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/constraint_fields.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/property.h"

bool OzmReaderOzm7Impl::ReadConstraintRecord(OzmObject* container, const char* subType, const char* name, OzmInt64 id)
{
    const OzmClassId classId = mManager.FindOzmFileClass("Constraint", subType);
    if (!classId.IsValid() || !classId.Is(OzmConstraint::ClassId)) return false;
    if (!mOptions.mConstraint || !container) return true;
    OzmObject* object = mManager.CreateNewObjectFromClassId(classId, name);
    if (!object) return true;
    MapObject(id, object);
    container->ConnectSrcObject(object);
    double offset[kOzmParentOffsetCount] = {};
    const bool older = object->Is(OzmConstraintParent::ClassId) && OzmReadParentOffsetFields(mIO, offset);
    ReadObjectProperties(object);
    if (older) OzmApplyParentOffset(*object, offset);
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
