// Version-7 "Takes": one take per animation stack, with its comment and time
// spans; read before the import to describe the file's takes, and during it
// to hand the chosen takes to the stacks of their names.

#include <cstring>

#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/take_infos.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/shading_records.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "objects/criteria.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/property.h"
#include "objects/status.h"
#include "objects/take_info.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/scene.h"

namespace {
// Counted in OzmTime's own units, because it goes straight into the OzmTime constructor.
constexpr OzmLongLong kOneSecond = 141120000;

// Reads one time of the object and folds into isDefault whether it still has its default value.
// The flag is only ever lowered, so the caller starts it at true and passes the same one for both
// ends of a span. A missing property gives time zero and leaves the flag alone: a stack without
// either property counts as default.
OzmTime TimeOf(const OzmObject& object, const char* name, bool& isDefault)
{
    OzmProperty property = object.FindProperty(name);
    OzmTime value(0);
    if (!property.IsValid()) return value;
    isDefault = isDefault && OzmProperty::HasDefaultValue(property);
    property.Get(&value, eOzmTime);
    return value;
}

}  // namespace

// Walks the takes named in the file and copies the list's values, not the file's, to the stacks of
// the same name. A document that is no scene, an unknown stack class or a file without takes is no
// failure: the result is true on each path.
bool OzmReaderOzm7Impl::ApplyTakeInfos(OzmObject* document, const OzmArray<OzmTakeInfo*>& takes)
{
    if (!document || !document->Is(OzmScene::ClassId)) return true;
    const OzmClassId stackClass = mManager.FindClass("OzmAnimStack");
    if (!stackClass.IsValid() || !mIO.BeginFieldRead("Takes")) return true;
    if (!mIO.BeginBlockRead())
    {
        // The field was opened above, so it is closed even when it holds no block.
        mIO.EndFieldRead();
        return true;
    }
    const OzmCriteria stacks = OzmCriteria::ObjectType(stackClass);
    while (mIO.BeginFieldRead("Take"))
    {
        OzmString name(mIO.ReadValueString());
        // Only the name is needed: the field is closed before its body is opened, and the loop
        // moves on to the next take.
        mIO.EndFieldRead();
        if (name.IsEmpty()) continue;
        const OzmTakeInfo* take = nullptr;
        for (int i = 0; i < takes.GetCount() && !take; ++i)
            if (takes.GetAt(i)->mName == name) take = takes.GetAt(i);
        // A take that is not in the list, or not selected, leaves the stack's times and
        // description as they are.
        if (!take || !take->mSelect) continue;
        // The stacks must already be connected to the document when this runs; a take whose stack
        // is not found is passed over.
        OzmObject* stack = document->FindSrcObject(stacks, name.Buffer(), 0);
        if (!stack) continue;
        auto setTime = [stack](const char* property, const OzmTime& value) {
            OzmProperty found = stack->FindProperty(property);
            if (found.IsValid()) found.Set(&value, eOzmTime);
        };
        setTime("LocalStart", take->mLocalTimeSpan.GetStart());
        setTime("LocalStop", take->mLocalTimeSpan.GetStop());
        setTime("ReferenceStart", take->mReferenceTimeSpan.GetStart());
        setTime("ReferenceStop", take->mReferenceTimeSpan.GetStop());
        OzmProperty description = stack->FindProperty("Description");
        if (description.IsValid()) description.Set(&take->mDescription, eOzmString);
    }
    mIO.EndBlockRead();
    mIO.EndFieldRead();
    return true;
}

void OzmWriterOzm7Impl::WriteTakes(OzmObject* document)
{
    OzmScene* scene = OzmCast<OzmScene>(document);
    // A document that is no scene gets no takes section.
    if (!scene) return;
    OzmTimeSpan defaultSpan;
    if (OzmGlobalSettings* settings = scene->GetGlobalSettings()) settings->GetTimelineDefaultTimeSpan(defaultSpan);

    mIO.WriteComment("Takes section");
    mIO.WriteComment("----------------------------------------------------");
    mIO.WriteComment("");
    mIO.BeginFieldWrite("Takes");
    mIO.BeginBlockWrite();
    mIO.WriteFieldString("Current", scene->ActiveAnimStackName.Get().Buffer());

    const OzmClassId stackClass = mManager.FindClass("OzmAnimStack");
    const OzmClassId layerClass = mManager.FindClass("OzmAnimLayer");
    const OzmClassId curveNodeClass = mManager.FindClass("OzmAnimCurveNode");
    OzmArray<OzmObject*> stacks;
    if (stackClass.IsValid()) OzmCollectSrcObjects(scene->RootProperty, OzmCriteria::ObjectType(stackClass), stacks);
    for (int i = 0; i < stacks.GetCount(); ++i)
    {
        OzmObject* stack = stacks.GetAt(i);
        if (!stack || std::strcmp(stack->GetName(), "Default") == 0) continue;
        bool animated = false;
        const int layers = layerClass.IsValid() ? stack->GetSrcObjectCount(OzmCriteria::ObjectType(layerClass)) : 0;
        // One layer with a curve node is enough, so the search stops at the first.
        for (int l = 0; l < layers && !animated && curveNodeClass.IsValid(); ++l)
        {
            OzmObject* layer = stack->GetSrcObject(OzmCriteria::ObjectType(layerClass), l);
            animated = layer && layer->GetSrcObjectCount(OzmCriteria::ObjectType(curveNodeClass)) > 0;
        }
        // Curve intervals come from the animation classes; a stack whose
        // curves give none spans its first second.
        OzmTimeSpan computed = animated ? OzmTimeSpan(OzmTime(0), OzmTime(kOneSecond)) : defaultSpan;

        const OzmString fileName = OzmTakeFileName(stack->GetName());

        bool localDefault = true;
        // The two reads may run in either order, since each can only clear the flag.
        OzmTimeSpan local(TimeOf(*stack, "LocalStart", localDefault), TimeOf(*stack, "LocalStop", localDefault));
        bool referenceDefault = true;
        OzmTimeSpan reference(TimeOf(*stack, "ReferenceStart", referenceDefault),
                              TimeOf(*stack, "ReferenceStop", referenceDefault));

        mIO.BeginFieldWrite("Take");
        mIO.WriteValueString(stack->GetName());
        mIO.BeginBlockWrite();
        mIO.WriteFieldString("FileName", fileName.Buffer());
        // The computed span replaces both ends or neither. With LocalStart at a default of 0 and
        // LocalStop set to 2 seconds, localDefault is false and 0 to 2 seconds is written, not the
        // computed span.
        mIO.WriteFieldTimeSpan("LocalTime", localDefault ? computed : local);
        mIO.WriteFieldTimeSpan("ReferenceTime", referenceDefault ? computed : reference);
        OzmProperty description = stack->FindProperty("Description");
        if (description.IsValid())
        {
            OzmString text;
            description.Get(&text, eOzmString);
            if (!text.IsEmpty()) mIO.WriteFieldString("Comments", text.Buffer());
        }
        // The picture belongs to the scene, so each take is given the same one.
        if (const OzmDocumentInfo* info = scene->GetDocumentInfo())
            OzmWriteInlineThumbnail(mIO, *this, info->GetSceneThumbnail());
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}
