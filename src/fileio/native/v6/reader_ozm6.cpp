/*
 * Reads version-6 native files: it opens one, gathers its axis system, units, time mode,
 * statistics and summary, and fills a document from its records. Open comes first, since without
 * mIO both the option and the document reads fail with "File not opened". Every step works on the
 * one codec in mIO, so the steps that select a section finish it again before the next begins.
 * Summary results travel through the import settings and mTakeInfos, which the document read later
 * hands to the take reader. Both Read overloads end in ReadBody, which drives a short-lived
 * OzmReaderOzm6Impl through the records in a fixed order.
 */
#include "fileio/native/v6/reader_ozm6.h"

#include <cstring>

#include "animation/scene_validator.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "fileio/name_clash_strategy.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/first_error.h"
#include "fileio/native/object_checks.h"
#include "fileio/native/records/legacy_fields.h"
#include "fileio/native/records/take_infos.h"
#include "fileio/native/v6/document_records.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "fileio/native/v6/take_records.h"
#include "fileio/native/v6/thumbnail_records.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/import_export_events.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/take_info.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/scene.h"

namespace {
// Each name serves twice: as the field read inside "ContentCount" and as the stem of the setting
// that keeps the count.
const char* const kCountNames[] = {"Model", "Device", "Character", "Actor", "Constraint", "Media"};

// "Model" gives "Import|AdvOptGrp|FileFormat|Ozm|Model_Count", the same path ReadLegacySummary
// spells out, so both ways of summarising fill the same setting.
OzmString CountOption(const char* name)
{
    OzmString option("Import|AdvOptGrp|FileFormat|Ozm|");
    option += name;
    option += "_Count";
    return option;
}

}  // namespace

OzmReaderOzm6::OzmReaderOzm6(OzmManager& manager, OzmImporter* importer, int pluginId, OzmStatus& status)
    : OzmNativeReader(manager, importer, pluginId, status)
{}

OzmReaderOzm6::~OzmReaderOzm6()
{
    DropSceneInfo();
}

void OzmReaderOzm6::DropSceneInfo()
{
    // The pointer is taken before mSceneInfo is cleared, as it could not be had from there
    // afterwards; clearing first also means mSceneInfo does not refer to the object while it is
    // being destroyed.
    OzmDocumentInfo* held = mSceneInfo.Get();
    mSceneInfo = nullptr;
    if (held) held->Destroy();
}

void OzmReaderOzm6::ClearTakeInfos()
{
    OzmClearTakeInfos(mTakeInfos);
}

bool OzmReaderOzm6::Open(const char* fileName, OzmUserStream* stream, void* streamData)
{
    OzmIOFileHeaderInfo local;
    // Without an importer the header goes into the local one, so header is valid below unless the
    // importer itself answers null.
    OzmIOFileHeaderInfo* header = mImporter ? mImporter->GetFileHeaderInfo() : &local;
    if (!OpenNormalWidth(fileName, stream, streamData, true, header)) return false;
    // A stream's resolution is not taken.
    if (fileName) TakeRenderResolution(header->mDefaultRenderResolution);
    mIO->FinishSection();
    // Both optional passes select section 0 for themselves and finish it, so they rely on the
    // FinishSection above and leave no place in the file for a later read to depend on.
    if (mParseGlobalSettings) ReadOpenTimeInfo();
    if (mParseStatistics) ReadStatistics();
    return true;
}

bool OzmReaderOzm6::GetAxisInfo(OzmAxisSystem* axisSystem, OzmSystemUnit* systemUnit)
{
    if (!axisSystem || !systemUnit) return false;
    *axisSystem = mAxisSystem;
    *systemUnit = mSystemUnit;
    return true;
}

bool OzmReaderOzm6::GetTimeMode(int& timeMode)
{
    // Zero stands for "no time mode read". mTimeMode is filled by ReadOpenTimeInfo, so the answer
    // is false when Open did not parse the global settings, and timeMode is then left untouched.
    if (mTimeMode == 0) return false;
    timeMode = mTimeMode;
    return true;
}

void OzmReaderOzm6::PluginReadParameters(OzmObject& parameters)
{
    // mImpl is set only while ReadBody runs its reading steps; a call at other times does nothing.
    if (mImpl) mImpl->ReadProperties(parameters, true);
}

// ---- Summary and statistics -------------------------------------------------------------

void OzmReaderOzm6::ReadTakeInfos()
{
    OzmReadTakeInfos(*mIO, GetIOSettings(), mTakeInfos, OzmTakeFileFolder::eFileFolder);
}

// Answers true as soon as a section with a "Summary" field is found, even if its block turns out
// not to open. The section is finished again on every way out.
bool OzmReaderOzm6::ReadSummary()
{
    int found = -1;
    // Searches from the last section back to 1, so the latest summary wins; section 0 is left to
    // the legacy path. With a last index of 3 and the summary in 2, section 3 is selected and
    // finished, then 2 stays selected for the reading below.
    for (int section = mIO->GetLastSectionIndex(); section >= 1 && found < 0; --section)
    {
        if (!mIO->SelectSection(section)) continue;
        if (mIO->GetFieldInstanceCount("Summary") > 0)
            found = section;
        else
            mIO->FinishSection();
    }
    if (found < 0) return false;
    OzmIOSettings* settings = GetIOSettings();
    if (mIO->BeginFieldRead("Summary"))
    {
        if (mIO->BeginBlockRead())
        {
            // A missing version counts as 100, which means that no scene info is read further
            // down.
            const int version = mIO->ReadFieldInt("Version", 100);
            if (settings)
            {
                settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Template", mIO->ReadFieldBool("Template"));
                settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Password_Enable",
                                      mIO->ReadFieldBool("PasswordProtection"));
            }
            if (mIO->BeginFieldRead("ContentCount"))
            {
                if (mIO->BeginBlockRead())
                {
                    for (const char* name : kCountNames)
                    {
                        // The field is read even when there are no settings to keep it; a missing
                        // count is stored as 0.
                        const int count = mIO->ReadFieldInt(name, 0);
                        if (settings) settings->SetIntProp(CountOption(name).Buffer(), count);
                    }
                    mIO->EndBlockRead();
                }
                mIO->EndFieldRead();
            }
            if (version > 100)
            {
                // The summary can be read more than once, by Open's statistics and again by
                // GetReadOptions, so the info of an earlier pass is destroyed before mSceneInfo is
                // overwritten.
                DropSceneInfo();
                // The file's problems are the read's to report.
                OzmStatus scratch;
                OzmReaderOzm6Impl impl(*mIO, GetManager(), scratch);
                mSceneInfo = OzmVersion6Records::ReadSceneInfoField(impl);
            }
            ReadTakeInfos();
            mIO->EndBlockRead();
        }
        mIO->EndFieldRead();
    }
    mIO->FinishSection();
    return true;
}

// Stands in for a missing "Summary" by counting fields directly. A section must already be
// selected; the current block is cleared before and after so that counting starts from the
// section's top level and the next reader does too.
void OzmReaderOzm6::ReadLegacySummary()
{
    mIO->ClearCurrentBlock();
    if (OzmIOSettings* settings = GetIOSettings())
    {
        settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Password_Enable", mIO->IsPasswordProtected());
        const int models = mIO->GetFieldInstanceCount("Model");
        settings->SetIntProp("Import|AdvOptGrp|FileFormat|Ozm|Model_Count", models);
        for (int i = 0; i < models; ++i)
        {
            if (!mIO->BeginFieldReadAt("Model", i)) continue;
            const char* name = mIO->ReadValueString();
            // Only the part after the last colon is compared: "Model::~ozmexport~" gives
            // "~ozmexport~" and matches, as does the bare name. The comparison is done before
            // EndFieldRead, so name is not used once its field is closed.
            const char* colon = std::strrchr(name, ':');
            const bool mark = std::strcmp(colon ? colon + 1 : name, "~ozmexport~") == 0;
            mIO->EndFieldRead();
            if (mark)
            {
                settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Template", true);
                break;
            }
        }
        settings->SetIntProp("Import|AdvOptGrp|FileFormat|Ozm|Device_Count", mIO->GetFieldInstanceCount("Device"));
    }
    ReadTakeInfos();
    mIO->ClearCurrentBlock();
}

void OzmReaderOzm6::ReadStatistics()
{
    mStatistics.Reset();
    // Set before anything is read, so statistics count as present, though empty, even when section
    // 0 cannot be selected.
    mHasStatistics = true;
    if (!mIO->SelectSection(0)) return;
    {
        // The scope ends impl before the block it read from is cleared and the section finished.
        // Problems go to the scratch status and do not fail Open.
        OzmStatus scratch;
        OzmReaderOzm6Impl impl(*mIO, GetManager(), scratch);
        impl.ReadDefinitionCounts(mStatistics);
    }
    mIO->ClearCurrentBlock();
    mIO->FinishSection();
    if (!ReadSummary()) return;
    // ReadSummary leaves its counts in the settings, and they are fetched back from there; without
    // settings there is nothing to merge.
    OzmIOSettings* settings = GetIOSettings();
    if (!settings) return;
    for (const char* name : kCountNames)
    {
        const int count = settings->GetIntProp(CountOption(name).Buffer(), 0);
        if (count <= 0) continue;
        bool listed = false;
        OzmString item;
        int itemCount = 0;
        // The definition counts take precedence: with "Model" listed at 10 and a summary count of
        // 12, the 10 stays. An item with a count of zero does not count as listed, and "Media" is
        // taken as listed when "Video" is.
        for (int i = 0; i < mStatistics.GetNbItems() && !listed; ++i)
            if (mStatistics.GetItemPair(i, item, itemCount) && itemCount > 0)
                listed = item == name || (std::strcmp(name, "Media") == 0 && item == "Video");
        if (!listed) mStatistics.AddItem(name, count);
    }
}

void OzmReaderOzm6::ReadOpenTimeInfo()
{
    if (!mIO->SelectSection(0)) return;
    if (mIO->BeginFieldRead("Objects"))
    {
        if (mIO->BeginBlockRead())
        {
            // The fields are read into a throwaway settings object, whose axis system, unit and
            // time mode are copied out before it is destroyed, so no scene is needed at open time.
            OzmGlobalSettings* temporary = OzmGlobalSettings::Create(&GetManager(), "TempGlobalSettings");
            if (temporary && mIO->BeginFieldRead("GlobalSettings"))
            {
                if (mIO->BeginBlockRead())
                {
                    OzmStatus scratch;
                    OzmReaderOzm6Impl impl(*mIO, GetManager(), scratch);
                    OzmVersion6Records::ReadGlobalSettingsFields(impl, *temporary);
                    mAxisSystem = temporary->GetAxisSystem();
                    mSystemUnit = temporary->GetSystemUnit();
                    mTimeMode = int(temporary->GetTimeMode());
                    mIO->EndBlockRead();
                }
                mIO->EndFieldRead();
            }
            if (temporary) temporary->Destroy();
            mIO->EndBlockRead();
        }
        mIO->EndFieldRead();
    }
    mIO->ClearCurrentBlock();
    mIO->FinishSection();
}

// Puts a caller's codec in place of the reader's own for one scope, with its version-7 mode off,
// and puts both back in the destructor, so early returns restore them too. A null codec changes
// nothing, and the reader's own mIO is used.
class OzmReaderOzm6::CodecInPlace
{
public:
    CodecInPlace(OzmReaderOzm6& reader, OzmIO* codec) : mReader(reader), mOwn(reader.mIO), mCodec(codec)
    {
        if (!mCodec) return;
        mReader.mIO = mCodec;
        mVersion7Mode = mCodec->IsVersion7Mode();
        mCodec->SetVersion7Mode(false);
    }
    ~CodecInPlace()
    {
        if (!mCodec) return;
        mCodec->SetVersion7Mode(mVersion7Mode);
        mReader.mIO = mOwn;
    }
    CodecInPlace(const CodecInPlace&) = delete;
    CodecInPlace& operator=(const CodecInPlace&) = delete;

private:
    OzmReaderOzm6& mReader;
    OzmIO* mOwn;
    OzmIO* mCodec;
    bool mVersion7Mode = false;
};

bool OzmReaderOzm6::GetReadOptions(OzmIO* codec, bool parseFileAsNeeded)
{
    CodecInPlace inPlace(*this, codec);
    return GetReadOptions(parseFileAsNeeded);
}

bool OzmReaderOzm6::GetReadOptions(bool parseFileAsNeeded)
{
    if (!mIO)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    // A codec already standing in a section is summarised from there, without selecting or
    // finishing anything, so that the caller keeps its section. This needs parseFileAsNeeded, as
    // it counts fields rather than reading a stored summary.
    if (mIO->GetCurrentSection() >= 0)
    {
        if (!parseFileAsNeeded) return false;
        ReadLegacySummary();
        return true;
    }
    if (ReadSummary()) return true;
    if (!parseFileAsNeeded || !mIO->SelectSection(0)) return false;
    ReadLegacySummary();
    mIO->FinishSection();
    return true;
}

// ---- Read -----------------------------------------------------------------------------

bool OzmReaderOzm6::Read(OzmDocument* document)
{
    if (!document)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Invalid document handle");
        return false;
    }
    OzmScene* scene = OzmCast<OzmScene>(document);
    if (scene) NotifyPluginsReadBegin(scene);
    const bool result = ReadBody(document, true);
    // Sent whatever the result, so that each begin notice has its matching end.
    if (scene) NotifyPluginsReadEnd(scene);
    return result;
}

bool OzmReaderOzm6::Read(OzmDocument* document, OzmIO* codec)
{
    if (!document)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Invalid document handle");
        return false;
    }
    CodecInPlace inPlace(*this, codec);
    // own is true only when no codec was given and the reader falls back on its own mIO.
    return ReadBody(document, !codec);
}

bool OzmReaderOzm6::ReadBody(OzmDocument* document, bool own)
{
    OzmIOSettings* settings = GetIOSettings();
    GetManager().NotifyPlugins(OzmEventPreImport(document));
    OzmFirstError first(GetStatus());
    first.Note();
    // An error already in the status, or one left there by a plugin during the pre-import event,
    // stops the read before the file is touched.
    bool result = !first.Seen();
    if (!mIO)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    if (result)
    {
        // With no section current, section 0 is selected. Otherwise the reader's own codec is set
        // back to the top of its section, while a caller's codec keeps the block it stands in.
        if (mIO->GetCurrentSection() < 0)
        {
            if (!mIO->SelectSection(0))
            {
                GetStatus().SetCode(OzmStatus::eInvalidFile, "File is corrupted: '%s'", mIO->GetFileName());
                result = false;
            }
        }
        else if (own)
            mIO->ClearCurrentBlock();
        if (result && !mIO->IsMainSectionComplete())
        {
            GetStatus().SetCode(OzmStatus::eInvalidFile, "File is corrupted: '%s'", mIO->GetFileName());
            ReadStop().Because("the file ends before its footer");
            result = false;
        }
    }
    // A caller's codec was opened, and its password checked, by the caller.
    if (result && own && mIO->IsPasswordProtected())
    {
        const OzmString password =
            settings ? settings->GetStringProp("Import|AdvOptGrp|FileFormat|Ozm|Password", OzmString()) : OzmString();
        if (!mIO->CheckPassword(password.Buffer()))
        {
            GetStatus().SetCode(OzmStatus::ePasswordError, "Wrong password");
            result = false;
        }
    }
    first.Note();
    OzmScene* scene = OzmCast<OzmScene>(document);
    // A refused file still empties the scene it was to fill.
    if (scene) scene->Clear();
    if (!result)
    {
        first.Restore();
        return false;
    }

    OzmReaderOzm6Impl impl(*mIO, GetManager(), GetStatus());
    impl.ReadOptions(settings);
    impl.SetProgress(mProgress);
    impl.SetDriver(this);
    // Declared after impl and so destroyed before it: mImpl is null again by the time impl goes
    // away, on every return.
    struct Running
    {
        OzmReaderOzm6Impl*& mSlot;
        ~Running() { mSlot = nullptr; }
    } running{mImpl};
    mImpl = &impl;
    // The order matters: definitions are read before the objects, and connections only after the
    // objects they join exist.
    impl.Begin(document);
    impl.ReadDocumentName(*document);
    impl.ReadReferences(*document);
    impl.ReadDefinitions();
    if (scene) OzmReadSwitcherBlock(*mIO, *scene);
    mIO->ClearCurrentBlock();
    impl.SetProgressPaused(false);
    impl.ReadObjects(*document);
    impl.SetProgressPaused(true);
    first.Note();
    if (scene && impl.GetOptions().mGlobalSettings) impl.ReadVersion5(*scene);
    impl.SetProgressPaused(false);
    impl.ReadConnections(*document);
    impl.NameExtractedTableFiles();
    impl.SetProgressPaused(true);
    first.Note();
    if (scene && impl.GetOptions().mAnimation)
    {
        const OzmString current =
            settings ? settings->GetStringProp("Import|AdvOptGrp|FileFormat|Ozm|Current_Take_Name", OzmString())
                     : OzmString();
        // The callbacks hold impl by reference, so reading must not outlive this block. They let
        // the take reader look up records and thumbnails through the same impl that read the
        // objects.
        const OzmVersion6Records::TakeReading reading{
            *mIO, GetStatus(), impl.GetOptions().mMergeLayersAndTimeWarps,
            [&impl](std::string_view name) { return impl.FindRecord(name); },
            [&impl](OzmIO& io) { return OzmVersion6Records::ReadEmbeddedThumbnail(impl, io); }};
        if (!OzmVersion6Records::ReadTakes(reading, *scene, mTakeInfos, current))
            GetStatus().AddWarning("A take could not be read");
        first.Note();
    }
    // Only the cycle check decides the import. The object checks repair what
    // they can and report apart, so that the end of the read neither takes
    // their report for a corrupt record nor turns it into a warning.
    OzmRepairingObjectChecks objectChecks;
    // Decoded first, so that the checks' messages name what the caller gets.
    if (scene) OzmNameClashStrategyOzm().DecodeScene(scene);
    if (scene && result && impl.GetOptions().mStrict)
    {
        OzmSceneValidator validator(scene, &GetStatus(), nullptr);
        // A cycle fails the read but does not return here: the scene is still finished below,
        // while the object checks and PostImport are skipped.
        if (!validator.Validate(OzmSceneValidator::kCycles, false)) result = false;
        first.Note();
        if (result) objectChecks.Run(*scene);
    }
    if (scene) impl.FinishScene(*scene);
    first.Note();
    // A strict read that has met an error skips this step; a relaxed one still runs it on what was
    // read.
    if (scene && result && !(first.Seen() && impl.GetOptions().mStrict)) impl.PostImport(*scene);

    const OzmString extractFolder =
        settings ? settings->GetStringProp("Import|IncludeGrp|EmbedTexture|ExtractFolder", OzmString()) : OzmString();
    // An empty folder setting is passed as null rather than as an empty path.
    const OzmString media = mIO->GetMediaFolder(false, extractFolder.IsEmpty() ? nullptr : extractFolder.Buffer());
    if (!media.IsEmpty())
    {
        if (!document->GetDocumentInfo()) document->SetDocumentInfo(OzmDocumentInfo::Create(&GetManager(), ""));
        if (OzmDocumentInfo* info = document->GetDocumentInfo()) info->DocumentEmbeddedUrl.Set(&media, eOzmString);
    }
    // A corrupt record fails a strict read; a relaxed one keeps what was read.
    if (first.Seen() && impl.GetOptions().mStrict) result = false;
    if (result) OzmReaderOzm6Impl::StripDocumentPrefixes(*document);
    if (result && mIO->IsTextCut())
    {
        // The scene holds what the file holds up to its end; the caller
        // learns that this may be part of one.
        OzmString warning("File '");
        warning += mIO->GetFileName();
        warning += "' is truncated: a block runs to the end of the file without its closing brace";
        GetStatus().AddWarning(warning.Buffer());
    }
    // After the worst status is settled: an unresolved reference is noted,
    // never in place of a corrupt record.
    impl.ReportUnresolvedReferences();
    if (!first.Seen() && GetStatus().Error())
    {
        // Only the references note: the read stands.
        GetStatus().SetCode(OzmStatus::eSuccess);
        GetStatus().AddWarning("Unresolved external references");
    }
    first.Restore();
    // For example, a relaxed read that met a corrupt record still has result true here: its
    // message becomes a warning and the caller gets true. In a strict read result is already
    // false, so the error stays in the status.
    if (result && GetStatus().Error())
    {
        // A relaxed read keeps what it read: the problem it met is told as
        // a warning, so that a read that succeeded leaves no error behind.
        const OzmString problem(GetStatus().GetErrorString());
        GetStatus().SetCode(OzmStatus::eSuccess);
        GetStatus().AddWarning(problem.Buffer());
    }
    // What the object checks repaired is told as a warning: a read that
    // stands leaves no error behind.
    if (result) objectChecks.Report(GetStatus());
    // Sent only for a read that stands, whereas the pre-import event goes out before any check; a
    // plugin cannot count on getting both.
    if (result) GetManager().NotifyPlugins(OzmEventPostImport(document));
    return result;
}
