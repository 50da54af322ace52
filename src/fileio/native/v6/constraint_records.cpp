// Version-6 constraint records: the header's sub-type word names the kind;
// everything a constraint holds travels as properties and connections, but
// a parent constraint's first offsets, and a character's links.

#include "animation/character/character.h"
#include "animation/character/constraint.h"
#include "animation/character/constraint_parent.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/constraint_fields.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v6/character_records.h"
#include "fileio/native/v6/plain_records.h"
#include "objects/manager.h"

namespace OzmVersion6Records {

bool ReadConstraint(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmManager& manager = reader.GetManager();
    const OzmClassId classId = manager.FindOzmFileClass("Constraint", head.mSubType);
    // A sub-type no class answers to is read as a generic object.
    if (!classId.IsValid() || !classId.Is(OzmConstraint::ClassId)) return false;
    // Asked only after the class is known: with the import option off a known constraint is
    // dropped by returning true, where false would bring it in as a generic object.
    if (!reader.ReadsConstraints()) return true;
    OzmObject* constraint =
        OzmCreateFromTemplate(&manager, head.mName, head.mReferenced, classId, reader.GetRecordTemplates());
    if (!constraint) return true;
    reader.ReadRecordProperties(*constraint);
    double offset[kOzmParentOffsetCount] = {};
    // Only a parent constraint is asked for these fields, and when they cannot be read it keeps
    // what its properties gave it.
    if (constraint->Is(OzmConstraintParent::ClassId) && OzmReadParentOffsetFields(reader.GetIO(), offset))
        OzmApplyParentOffset(*constraint, offset);
    reader.KeepRecordObject(constraint);
    JoinDocument(head, constraint);
    return true;
}

void WriteConstraint(OzmRecordWriter& writer, OzmObject& object)
{
    OzmConstraint& constraint = static_cast<OzmConstraint&>(object);
    OzmCharacter* character = OzmCast<OzmCharacter>(&object);
    // Each kind follows its own option: with characters on and constraints off, a character is
    // written and a parent constraint is not.
    if (!(character ? writer.WritesCharacters() : writer.WritesConstraints()) || !OzmIsSavable(&object)) return;
    const char* subType = object.GetClassId().GetOzmFileSubTypeName();
    OzmIO& io = writer.GetIO();
    // A false result means no body follows, but the record's field is open already and must be
    // ended before leaving.
    if (!writer.WriteRecordHead(object, "Constraint", nullptr))
    {
        io.EndFieldWrite();
        return;
    }
    io.BeginBlockWrite();
    io.WriteFieldString("Type", subType ? subType : "");
    io.WriteFieldInt("MultiLayer", 0);
    writer.WriteRecordProperties(object);
    // These fields come after the properties, the order in which ReadConstraint and ReadCharacter
    // read them. Other constraint kinds add none.
    if (character)
        WriteCharacterFields(writer, *character);
    else if (const OzmConstraintParent* parent = OzmCast<OzmConstraintParent>(&constraint))
        OzmWriteParentOffsetFields(io, *parent);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

}  // namespace OzmVersion6Records
