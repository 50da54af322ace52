#pragma once
// The header summary of version-5 files (a section of its own after the
// main one: content counts, template and password flags, scene info and
// the take list), what an importer asks before loading a scene, and the
// scene information with its thumbnail as these files store them.

#include "base/ozm_array.h"
#include "base/ozm_string.h"

class OzmDocumentInfo;
class OzmIO;
class OzmIOSettings;
class OzmManager;
class OzmScene;
class OzmTakeInfo;
class OzmThumbnail;

// The "Thumbnail" field of the current block as a new thumbnail (one
// integer value per image byte); null when absent, of another encoding or
// of no size.
OzmThumbnail* OzmReadThumbnailRecord5(OzmIO& io, OzmManager& manager);
// Nothing for a null thumbnail or one of no size.
void OzmWriteThumbnailRecord5(OzmIO& io, const OzmThumbnail* thumbnail);

// The "SceneInfo" field of the current block, thumbnail included; null when
// there is none or it is not "UserData".
OzmDocumentInfo* OzmReadSceneInfoRecord5(OzmIO& io, OzmManager& manager);
void OzmWriteSceneInfoRecord5(OzmIO& io, const OzmDocumentInfo& info);

// Searches the sections after the main one, last first, for a "Summary"
// record; when found, the import options take its counts and flags, takes
// its take list and sceneInfo (destroyed and replaced) its scene info, and
// the section is released. False when no section holds one.
bool OzmReadSummarySection(OzmIO& io, OzmManager& manager, OzmIOSettings* settings, OzmArray<OzmTakeInfo*>& takes,
                           OzmDocumentInfo*& sceneInfo);

// For a file without a summary: the import options as the current block
// tells them (model, device, character, actor, constraint and clip counts,
// the template mark, the password flag), and its take list. The block is
// rewound before and after.
void OzmScanSummaryFields(OzmIO& io, OzmIOSettings* settings, OzmArray<OzmTakeInfo*>& takes);

// What the writer's summary holds.
struct OzmSummaryContent
{
    bool mTemplate = false;
    bool mPassword = false;
    int mModels = 0;
    int mCharacters = 0;
    int mConstraints = 0;
    int mMedia = 0;
    OzmString mCurrentTake;
    const OzmDocumentInfo* mSceneInfo = nullptr;
    // Not owned; each becomes a "Take" record.
    OzmArray<const OzmTakeInfo*> mTakes;
};

// True when one of the scene's nodes is named "~ozmexport~" (after any
// name-space prefix): the scene is a template.
bool OzmIsTemplateScene(const OzmScene& scene);

// Appends the summary as a new section (nothing, and false, when the file
// cannot take one: not binary, encrypted or not open for writing).
bool OzmWriteSummarySection(OzmIO& io, const OzmSummaryContent& content);
