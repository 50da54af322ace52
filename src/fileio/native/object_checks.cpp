#include "fileio/native/object_checks.h"

#include <cstring>

#include "animation/scene_validator.h"
#include "base/hook_new.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

namespace {
// Skins with their clusters, shapes and selection nodes.
constexpr OzmUInt32 kObjectChecks = OzmSceneValidator::kSkins | OzmSceneValidator::kClusters |
                                    OzmSceneValidator::kShapes | OzmSceneValidator::kSelectionNodes;
}  // namespace

OzmRepairingObjectChecks::~OzmRepairingObjectChecks()
{
    for (int i = 0; i < mMessages.GetCount(); ++i) OzmHookDelete(mMessages.GetAt(i));
}

void OzmRepairingObjectChecks::Run(OzmScene& scene)
{
    OzmSceneValidator(&scene, nullptr, &mMessages).Validate(kObjectChecks, true);
}

void OzmRepairingObjectChecks::Report(OzmStatus& status) const
{
    // The status cuts its text: once full, the rest would only be compared.
    for (int i = 0; i < mMessages.GetCount(); ++i)
    {
        if (std::strlen(status.GetErrorString()) >= OzmStatus::kMaxErrorLength) break;
        status.AddWarning(mMessages.GetAt(i)->Buffer());
    }
}
