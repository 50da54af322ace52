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
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "fileio/native/v6/writer_ozm6_impl.h"
#include "objects/document.h"
#include "objects/manager.h"

bool OzmReaderOzm6Impl::ReadConstraintRecord(const OzmRecordHead& head)
{
    const OzmClassId classId = mManager.FindOzmFileClass("Constraint", head.mSubType);
    // A sub-type no class answers to is read as a generic object.
    if (!classId.IsValid() || !classId.Is(OzmConstraint::ClassId)) return false;
    if (!mOptions.mConstraint) return true;
    OzmObject* constraint = OzmCreateFromTemplate(&mManager, head.mName, head.mReferenced, classId, &mTemplates);
    if (!constraint) return true;
    ReadProperties(*constraint);
    double offset[kOzmParentOffsetCount] = {};
    if (constraint->Is(OzmConstraintParent::ClassId) && OzmReadParentOffsetFields(mIO, offset))
        OzmApplyParentOffset(*constraint, offset);
    Store(mFullName.Buffer(), constraint);
    Connect(*static_cast<OzmDocument*>(head.mContainer), constraint);
    return true;
}

void OzmWriterOzm6Impl::WriteConstraintRecord(OzmObject& object)
{
    OzmConstraint& constraint = static_cast<OzmConstraint&>(object);
    OzmCharacter* character = OzmCast<OzmCharacter>(&object);
    if (!(character ? mOptions.mCharacter : mOptions.mConstraint) || !OzmIsSavable(&object)) return;
    const char* subType = object.GetClassId().GetOzmFileSubTypeName();
    if (!WriteObjectHeader(object, "Constraint"))
    {
        mIO.EndFieldWrite();
        return;
    }
    mIO.BeginBlockWrite();
    mIO.WriteFieldString("Type", subType ? subType : "");
    mIO.WriteFieldInt("MultiLayer", 0);
    WriteObjectProperties(object);
    if (character)
        WriteCharacterFields(*character);
    else if (const OzmConstraintParent* parent = OzmCast<OzmConstraintParent>(&constraint))
        OzmWriteParentOffsetFields(mIO, *parent);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}
