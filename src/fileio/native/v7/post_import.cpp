// Version-7 reads: the fix-ups of a scene once every section was read.

#include "fileio/native/v7/constraint_records.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "objects/collection.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "scenegraph/scene.h"

void OzmReaderOzm7Impl::FinishScene(OzmObject* document, int fileVersion)
{
    if (!document || !document->Is(OzmScene::ClassId)) return;
    OzmScene* scene = static_cast<OzmScene*>(document);

    // Every animation stack gets a layer to hold its curves.
    const OzmClassId stackClass = mManager.FindClass("OzmAnimStack");
    const OzmClassId layerClass = mManager.FindClass("OzmAnimLayer");
    if (stackClass.IsValid() && layerClass.IsValid())
    {
        const OzmCriteria stacks = OzmCriteria::ObjectType(stackClass);
        const int count = scene->GetSrcObjectCount(stacks);
        for (int i = 0; i < count; ++i)
        {
            OzmObject* stack = scene->GetSrcObject(stacks, i);
            if (!stack || !stack->Is(OzmCollection::ClassId) ||
                stack->GetSrcObjectCount(OzmCriteria::ObjectType(layerClass)) > 0)
                continue;
            if (OzmObject* layer = mManager.CreateNewObjectFromClassId(layerClass, "Base Layer", scene))
                static_cast<OzmCollection*>(stack)->AddMember(layer);
        }
    }

    // Files up to 7400 link constrained objects the other way round.
    if (fileVersion <= 7400 && mOptions.mConstraint) OzmReverseConstraintReferences(scene);
}
