#include "fileio/native/v5/model_registry.h"

#include "base/ozm_string.h"
#include "scenegraph/node.h"

OzmModelRegistry5::~OzmModelRegistry5()
{
    for (int i = 0; i < mKeys.GetCount(); ++i) delete mKeys.GetAt(i);
    for (int i = 0; i < mObjectKeys.GetCount(); ++i) delete mObjectKeys.GetAt(i);
}

void OzmNameModels5(OzmModelRegistry5& registry)
{
    // Added last to first in one go (a set sorts what was added at its next
    // lookup): among nodes of one name the set finds the one added last,
    // here the first record's.
    registry.mModelNames.Clear();
    for (int i = registry.mModels.GetCount() - 1; i >= 0; --i)
        registry.mModelNames.Add(registry.mModels.GetAt(i)->GetName(), registry.mModels.GetAt(i));
}
