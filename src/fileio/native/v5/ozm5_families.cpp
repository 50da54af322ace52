/*
 * Says which body reads each kind of version-5 object record, as a table of type and optional
 * subtype. OzmGetVersion5Families gives out the bare rows, and OzmVersion5Families wraps the same
 * rows in the view through which OzmReadObjects5 finds the family of a record. The last row takes
 * any type and reads nothing, so it has to stay last: a row placed after it would not be reached.
 */
#include "fileio/native/v5/ozm5_families.h"

#include "fileio/native/v5/character_records.h"
#include "fileio/native/v5/model_fields.h"
#include "fileio/native/v5/scene_objects.h"
#include "fileio/native/v7/ozm7_families.h"

namespace {
using enum OzmRecordMake;

// ---- The version-5 families -------------------------------------------------------
// Its own rows only: version 5 shares no layout with the version-7 table,
// whose rows it would see after these.
// clang-format off
const OzmRecordFamily kFamilies[] = {
    {.mType = "Model", .mClass = "OzmNode", .mVersions = kOzmRecordV5,
     .mRead = {.mMake = eByBody, .mBody = OzmVersion5Records::ReadModelObject}},
    {.mType = "Pose", .mClass = "OzmPose", .mVersions = kOzmRecordV5,
     .mRead = {.mMake = eByBody, .mBody = OzmVersion5Records::ReadPoseObject}},
    {.mType = "Constraint", .mClass = "OzmConstraint", .mVersions = kOzmRecordV5,
     .mRead = {.mMake = eByBody, .mBody = OzmVersion5Records::ReadConstraintObject}},
    {.mType = "Material", .mClass = "OzmSurfacePhong", .mVersions = kOzmRecordV5,
     .mRead = {.mMake = eByBody, .mBody = OzmVersion5Records::ReadSceneObject}},
    {.mType = "Texture", .mClass = "OzmFileTexture", .mVersions = kOzmRecordV5,
     .mRead = {.mMake = eByBody, .mBody = OzmVersion5Records::ReadSceneObject}},
    {.mType = "Video", .mClass = "OzmVideo", .mVersions = kOzmRecordV5,
     .mRead = {.mMake = eByBody, .mBody = OzmVersion5Records::ReadSceneObject}},
    {.mType = "Deformer", .mSubType = "Skin", .mClass = "OzmSkin", .mVersions = kOzmRecordV5,
     .mRead = {.mMake = eByBody, .mBody = OzmVersion5Records::ReadSceneObject}},
    {.mType = "Deformer", .mSubType = "Cluster", .mClass = "OzmCluster", .mVersions = kOzmRecordV5,
     .mRead = {.mMake = eByBody, .mBody = OzmVersion5Records::ReadSceneObject}},
    {.mType = "ControlSetPlug", .mSubType = "ControlSetPlug", .mClass = "OzmControlSetPlug",
     .mVersions = kOzmRecordV5, .mRead = {.mMake = eByBody, .mBody = OzmVersion5Records::ReadControlSetPlugObject}},
    {.mType = "GenericNode", .mClass = "OzmGenericNode", .mVersions = kOzmRecordV5,
     .mRead = {.mMake = eByBody, .mBody = OzmVersion5Records::ReadGenericNodeObject}},
    {.mType = kOzmAnyRecordType, .mClass = "OzmObject", .mVersions = kOzmRecordV5, .mRead = {.mMake = eNothing}},
};
// clang-format on
}  // namespace

// The rows are static, so the caller must not free them. count may be null; otherwise it gets the
// table's size divided by that of one row, 11 at present, and follows when a row is added.
const OzmRecordFamily* OzmGetVersion5Families(int* count)
{
    if (count) *count = int(sizeof(kFamilies) / sizeof(kFamilies[0]));
    return kFamilies;
}

// Table and size are taken as in OzmGetVersion5Families, so both give the same rows; kOzmRecordV5
// is the version the view stands for.
OzmVersion5Families::OzmVersion5Families(const OzmManager& manager)
    : OzmOlderVersionFamilies(kFamilies, int(sizeof(kFamilies) / sizeof(kFamilies[0])), kOzmRecordV5, manager)
{}
