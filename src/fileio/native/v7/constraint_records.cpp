// Version-7 constraint records: the reader's and the writer's steps, and the
// fix-up of older files' reference direction.

#include "fileio/native/v7/constraint_records.h"

#include "animation/character/constraint.h"
#include "animation/character/constraint_parent.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/constraint_fields.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v7/character_records.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/property.h"

namespace OzmVersion7Records {

// Reads and writes constraint records, with characters sharing the record frame on writing but
// filling it through WriteCharacterBody. Reading picks the class from the record's sub-type,
// creates the object, maps its id and connects it to its container before its content is read.
// Older parent offsets are read ahead of the properties but applied after them, so that reading
// the properties cannot overwrite the result.
bool ReadConstraint(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmManager& manager = reader.GetManager();
    const OzmClassId classId = manager.FindOzmFileClass("Constraint", head.mSubType);
    if (!classId.IsValid() || !classId.Is(OzmConstraint::ClassId)) return false;
    OzmObject* container = head.mContainer;
    if (!reader.ReadsConstraints() || !container) return true;
    OzmObject* object = manager.CreateNewObjectFromClassId(classId, head.mName);
    if (!object) return true;
    reader.MapRecordObject(head.mId, object);
    container->ConnectSrcObject(object);
    OzmIO& io = reader.GetIO();
    double offset[kOzmParentOffsetCount] = {};
    const bool older = object->Is(OzmConstraintParent::ClassId) && OzmReadParentOffsetFields(io, offset);
    reader.ReadRecordProperties(*object);
    if (older) OzmApplyParentOffset(*object, offset);
    return true;
}

void WriteConstraint(OzmRecordWriter& writer, OzmObject& constraint)
{
    const bool character = static_cast<OzmConstraint&>(constraint).GetConstraintType() == OzmConstraint::eCharacter;
    // The option is tested before the record head is written, so a constraint that is switched off
    // leaves no trace in the file.
    if (!(character ? writer.WritesCharacters() : writer.WritesConstraints())) return;
    OzmIO& io = writer.GetIO();
    const char* subType = constraint.GetClassId().GetOzmFileSubTypeName();
    writer.WriteRecordHead(constraint, "Constraint", subType);
    io.BeginBlockWrite();
    io.WriteFieldString("Type", subType);
    io.WriteFieldInt("MultiLayer", 0);
    // The character's body goes inside the block opened above, and the record is closed here for
    // both kinds.
    if (character)
        WriteCharacterBody(writer, constraint);
    else
        writer.WriteRecordProperties(constraint);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

}  // namespace OzmVersion7Records
