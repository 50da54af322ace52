/*
 * Reads and writes the short description of a scene: template and password flags, object counts,
 * scene info and takes. OzmReadSummarySection takes it from a "Summary" field found by searching
 * the file's sections, while OzmScanSummaryFields works most of it out by counting the fields of
 * the file. Both put their results into the import settings, if given, and the take list.
 * OzmWriteSummarySection writes the form that the section reader expects, and the thumbnail and
 * scene info helpers serve both directions.
 */
#include "fileio/native/records/summary_records.h"

#include <cstring>

#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/scene_info_record.h"
#include "fileio/native/records/take_infos.h"
#include "fileio/native/records/thumbnail_fields.h"
#include "geometry/thumbnail.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/take_info.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
constexpr const char* kTemplateMark = "~ozmexport~";
constexpr const char* kOption = "Import|AdvOptGrp|FileFormat|Ozm|";

OzmString Option(const char* name)
{
    OzmString option(kOption);
    option += name;
    return option;
}

// For "Model" the option set is "Import|AdvOptGrp|FileFormat|Ozm|Model_Count". Null settings are
// ignored here, so callers can read the counts without testing first.
void SetCount(OzmIOSettings* settings, const char* name, int count)
{
    if (!settings) return;
    OzmString option = Option(name);
    option += "_Count";
    settings->SetIntProp(option.Buffer(), count);
}

// Everything up to the last colon is dropped before the comparison. "a:b:~ozmexport~" matches, but
// "x~ozmexport~" does not.
bool IsTemplateName(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, kTemplateMark) == 0;
}

// The fields named name inside every name block of the current block.
int CountInBlocks(OzmIO& io, const char* outer, const char* inner, const char* name)
{
    // Two inner blocks holding 2 and 3 fields of that name give 5. Every field and block that was
    // opened is closed again, so the stream is back where it began.
    int count = 0;
    if (!io.BeginFieldRead(outer)) return 0;
    if (io.BeginBlockRead())
    {
        while (io.BeginFieldRead(inner))
        {
            if (io.BeginBlockRead())
            {
                count += io.GetFieldInstanceCount(name);
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
        io.EndBlockRead();
    }
    io.EndFieldRead();
    return count;
}

// Goes through "Media" and its first "Video" field to the "Video" fields nested in that, and
// counts those whose "Type" is exactly "Clip". Entries without a type are not counted.
int CountClips(OzmIO& io)
{
    int clips = 0;
    if (!io.BeginFieldRead("Media")) return 0;
    if (io.BeginBlockRead())
    {
        if (io.BeginFieldRead("Video"))
        {
            if (io.BeginBlockRead())
            {
                while (io.BeginFieldRead("Video"))
                {
                    if (io.BeginBlockRead())
                    {
                        if (std::strcmp(io.ReadFieldString("Type", ""), "Clip") == 0) ++clips;
                        io.EndBlockRead();
                    }
                    io.EndFieldRead();
                }
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
        io.EndBlockRead();
    }
    io.EndFieldRead();
    return clips;
}
}  // namespace

OzmThumbnail* OzmReadThumbnailRecord5(OzmIO& io, OzmManager& manager)
{
    // One int per image byte, no properties; a short record gives none.
    return OzmReadEmbeddedThumbnail(io, manager, OzmThumbnailFieldStyle());
}

void OzmWriteThumbnailRecord5(OzmIO& io, const OzmThumbnail* thumbnail)
{
    OzmWriteEmbeddedThumbnail(io, thumbnail, OzmThumbnailFieldStyle());
}

OzmDocumentInfo* OzmReadSceneInfoRecord5(OzmIO& io, OzmManager& manager)
{
    // A malformed scene info is dropped quietly: the summary reports nothing.
    OzmStatus scratch;
    return OzmReadSceneInfoRecord(io, manager, scratch, [&](OzmDocumentInfo& info) {
        info.SetSceneThumbnail(OzmReadThumbnailRecord5(io, manager));
    });
}

void OzmWriteSceneInfoRecord5(OzmIO& io, const OzmDocumentInfo& info)
{
    // These files keep the texts only, no property table.
    OzmWriteSceneInfoRecord(
        io, info, [](const OzmObject&) {}, [&] { OzmWriteThumbnailRecord5(io, info.GetSceneThumbnail()); });
}

bool OzmReadSummarySection(OzmIO& io, OzmManager& manager, OzmIOSettings* settings, OzmArray<OzmTakeInfo*>& takes,
                           OzmDocumentInfo*& sceneInfo)
{
    // The search runs from the last section down to 1, so the last summary wins. Sections without
    // one are finished at once; the one found stays selected until its fields have been read.
    int found = -1;
    for (int section = io.GetLastSectionIndex(); section >= 1 && found < 0; --section)
    {
        if (!io.SelectSection(section)) continue;
        if (io.GetFieldInstanceCount("Summary") > 0)
            found = section;
        else
            io.FinishSection();
    }
    // Without a summary, takes and sceneInfo are left as the caller passed them.
    if (found < 0) return false;
    if (io.BeginFieldRead("Summary"))
    {
        if (io.BeginBlockRead())
        {
            const int version = io.ReadFieldInt("Version", 100);
            const bool isTemplate = io.ReadFieldBool("Template");
            const bool password = io.ReadFieldBool("PasswordProtection");
            if (settings)
            {
                settings->SetBoolProp(Option("Template").Buffer(), isTemplate);
                settings->SetBoolProp(Option("Password_Enable").Buffer(), password);
            }
            if (io.BeginFieldRead("ContentCount"))
            {
                if (io.BeginBlockRead())
                {
                    for (const char* name : {"Model", "Device", "Character", "Actor", "Constraint", "Media"})
                        SetCount(settings, name, io.ReadFieldInt(name, 0));
                    io.EndBlockRead();
                }
                io.EndFieldRead();
            }
            // Version 100 summaries are not searched for scene info, and the caller's sceneInfo
            // then stays in place.
            if (version > 100)
            {
                // The previous object is destroyed before the pointer is overwritten, so the
                // caller must hold no other pointer to it.
                if (sceneInfo) sceneInfo->Destroy();
                sceneInfo = OzmReadSceneInfoRecord5(io, manager);
            }
            OzmReadTakeInfos(io, settings, takes, OzmTakeFileFolder::eFileFolder);
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
    io.FinishSection();
    // True means that a summary section was found, even if its block could not be opened.
    return true;
}

void OzmScanSummaryFields(OzmIO& io, OzmIOSettings* settings, OzmArray<OzmTakeInfo*>& takes)
{
    io.ClearCurrentBlock();
    if (settings)
    {
        // There is no summary field to ask here, so the flag comes from the stream itself.
        settings->SetBoolProp(Option("Password_Enable").Buffer(), io.IsPasswordProtected());
        const int models = io.GetFieldInstanceCount("Model");
        SetCount(settings, "Model", models);
        // One marked model is enough, so the loop stops there. The option is only ever set to
        // true; without a mark it keeps its earlier value.
        for (int i = 0; i < models; ++i)
        {
            if (!io.BeginFieldReadAt("Model", i)) continue;
            const bool mark = IsTemplateName(io.ReadValueString());
            io.EndFieldRead();
            if (mark)
            {
                settings->SetBoolProp(Option("Template").Buffer(), true);
                break;
            }
        }
        SetCount(settings, "Device", io.GetFieldInstanceCount("Device"));
        // The scanned field names are in capitals, while the option names match those the section
        // reader sets.
        SetCount(settings, "Character", io.GetFieldInstanceCount("CHARACTER"));
        SetCount(settings, "Actor", io.GetFieldInstanceCount("ACTOR"));
        SetCount(settings, "Constraint", CountInBlocks(io, "Constraints", "Group", "Constraint"));
        SetCount(settings, "Media", CountClips(io));
    }
    OzmReadTakeInfos(io, settings, takes, OzmTakeFileFolder::eFileFolder);
    io.ClearCurrentBlock();
}

bool OzmIsTemplateScene(const OzmScene& scene)
{
    const int count = scene.GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
    {
        // Only objects connected directly to the scene are looked at, and those that are not nodes
        // are passed over. The name is taken with its namespace, which IsTemplateName strips.
        const OzmNode* node = OzmCast<OzmNode>(scene.GetSrcObject(i));
        if (node && IsTemplateName(node->GetNameWithNameSpacePrefix().Buffer())) return true;
    }
    return false;
}

bool OzmWriteSummarySection(OzmIO& io, const OzmSummaryContent& content)
{
    if (!io.BeginSection()) return false;
    io.BeginFieldWrite("Summary");
    io.BeginBlockWrite();
    // Any version above 100 makes OzmReadSummarySection look for the scene info written below.
    io.WriteFieldInt("Version", 101);
    io.WriteFieldBool("Template", content.mTemplate);
    io.WriteFieldBool("PasswordProtection", content.mPassword);
    io.BeginFieldWrite("ContentCount");
    io.BeginBlockWrite();
    io.WriteFieldString("Version", "100");
    io.WriteFieldInt("Model", content.mModels);
    // Devices and actors are always written as 0, so their fields exist for the reader but carry
    // no count.
    io.WriteFieldInt("Device", 0);
    io.WriteFieldInt("Character", content.mCharacters);
    io.WriteFieldInt("Actor", 0);
    io.WriteFieldInt("Constraint", content.mConstraints);
    io.WriteFieldInt("Media", content.mMedia);
    io.EndBlockWrite();
    io.EndFieldWrite();
    if (content.mSceneInfo) OzmWriteSceneInfoRecord5(io, *content.mSceneInfo);
    io.BeginFieldWrite("Takes");
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", 101);
    io.WriteFieldString("Current", content.mCurrentTake.Buffer());
    // The takes have no picture of their own here: each gets the scene's thumbnail, or null when
    // there is no scene info.
    const OzmThumbnail* thumbnail = content.mSceneInfo ? content.mSceneInfo->GetSceneThumbnail() : nullptr;
    for (int i = 0; i < content.mTakes.GetCount(); ++i)
    {
        const OzmTakeInfo& take = *content.mTakes.GetAt(i);
        io.BeginFieldWrite("Take");
        io.WriteValueString(take.mName.Buffer());
        io.BeginBlockWrite();
        if (!take.mDescription.IsEmpty()) io.WriteFieldString("Comments", take.mDescription.Buffer());
        io.WriteFieldTimeSpan("LocalTime", take.mLocalTimeSpan);
        io.WriteFieldTimeSpan("ReferenceTime", take.mReferenceTimeSpan);
        OzmWriteThumbnailRecord5(io, thumbnail);
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    // The ends mirror the beginnings: first the block and field of "Takes", then those of
    // "Summary", and only then the section.
    io.EndBlockWrite();
    io.EndFieldWrite();
    io.EndBlockWrite();
    io.EndFieldWrite();
    io.FinishSection();
    return true;
}
