/*
 * Drives the reading of a version-7 file into a document. Open finds the record-header width that
 * fits and leaves an open mIO, on which the other steps depend. GetReadOptions, GetAxisInfo and
 * GetTimeMode can then answer questions ahead of the import. Read wraps ReadBody, which checks the
 * file, empties the scene and runs the steps of a temporary OzmReaderOzm7Impl in a fixed order.
 * Along the way the first error is noted, so that the caller gets the cause and not a later
 * consequence.
 */
#include "fileio/native/v7/reader_ozm7.h"

#include <cstring>

#include "animation/scene_validator.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/first_error.h"
#include "fileio/native/object_checks.h"
#include "fileio/native/records/take_infos.h"
#include "fileio/native/v7/model_records.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/shading_records.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/import_export_events.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/take_info.h"
#include "platform/thread_locale.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/scene.h"

namespace {
// The header extension's "SceneInfo", read while the file is opened.
class SceneInfoHeader : public OzmIOFileHeaderInfo
{
public:
    SceneInfoHeader(OzmManager& manager, OzmStatus& status) : mManager(manager), mStatus(status) {}
    // An info nobody took is destroyed here, so a failed attempt to open leaves none behind.
    ~SceneInfoHeader() override { Drop(); }
    void Reset() override
    {
        OzmIOFileHeaderInfo::Reset();
        Drop();
    }
    bool ReadExtendedHeaderInformation(OzmIO* io) override
    {
        // The pointer is about to be overwritten, so an info from an earlier header read has to go
        // first.
        Drop();
        mInfo = OzmReadSceneInfoWithThumbnail(*io, mManager, mStatus);
        return true;
    }
    // Hands the info over to the caller; clearing the member keeps the destructor from destroying
    // it as well.
    OzmDocumentInfo* Take()
    {
        OzmDocumentInfo* info = mInfo;
        mInfo = nullptr;
        return info;
    }

private:
    void Drop()
    {
        if (mInfo) mInfo->Destroy();
        mInfo = nullptr;
    }

    OzmManager& mManager;
    OzmStatus& mStatus;
    OzmDocumentInfo* mInfo = nullptr;
};

// A text file has no footer: one cut where a section begins reads as a
// whole file. Its top-level sections come in a fixed order and "Takes"
// ends every file written with its animation: a file whose last section
// is another one says where it ends ("" for none).
OzmString TextCutBetweenSections(OzmIO& io)
{
    if (io.IsBinary()) return OzmString();
    static const char* const kOrder[] = {"GlobalSettings", "Documents",   "References", "Definitions",
                                         "Objects",        "Connections", "Takes"};
    constexpr int kSections = int(sizeof kOrder / sizeof kOrder[0]);
    // The counts below must see the top level, not the block the reader last stood in.
    io.ClearCurrentBlock();
    // Keeps the highest position found. With "GlobalSettings", "Definitions" and "Objects"
    // present, last ends as 4 and the text names "Objects"; a gap in between does not matter.
    int last = -1;
    for (int i = 0; i < kSections; ++i)
        if (io.GetFieldInstanceCount(kOrder[i]) > 0) last = i;
    // No known section at all gives -1 and says nothing about a cut; 6 is "Takes", the expected
    // end.
    if (last < 0 || last == kSections - 1) return OzmString();
    OzmString text("it ends after its ");
    text += kOrder[last];
    text += " section, without the Takes section that ends a file written with its animation";
    return text;
}
}  // namespace

OzmReaderOzm7::OzmReaderOzm7(OzmManager& manager, OzmImporter* importer, int pluginId, OzmStatus& status)
    : OzmNativeReader(manager, importer, pluginId, status)
{}

OzmReaderOzm7::~OzmReaderOzm7()
{
    DropSceneInfo(mHeaderSceneInfo);
    DropSceneInfo(mSceneInfoCopy);
}

// Empties the watched pointer before destroying the object, so the member never refers to one that
// is being torn down. A null pointer is fine.
void OzmReaderOzm7::DropSceneInfo(OzmWatchedPointer<OzmDocumentInfo>& info)
{
    OzmDocumentInfo* held = info.Get();
    info = nullptr;
    if (held) held->Destroy();
}

// Returns the copy made by GetReadOptions, or null before that call. The reader keeps ownership
// and destroys it on the next GetReadOptions or with itself.
OzmDocumentInfo* OzmReaderOzm7::GetSceneInfo()
{
    return mSceneInfoCopy;
}

// Opens by name, or on the stream when fileName is null. The header width is fixed when an OzmIO
// is created, so each of the two attempts builds a new one, and the settings it needs are applied
// before the file is opened.
bool OzmReaderOzm7::Open(const char* fileName, OzmUserStream* stream, void* streamData)
{
    const int cache = CacheSize();
    const OzmIO::BinaryType widths[2] = {OzmIO::BinaryLarge, OzmIO::BinaryNormal};
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        // Covers both the first attempt's object and one left from an earlier Open.
        if (mIO)
        {
            mIO->Reset();
            delete mIO;
            mIO = nullptr;
        }
        mIO = OzmIO::Create(widths[attempt], GetStatus());
        mIO->SetCacheSize(cache);
        mIO->SetVersion7Mode(true);
        SceneInfoHeader info(GetManager(), GetStatus());
        if (fileName) LendHeldFile(*mIO, fileName);
        bool opened = fileName ? mIO->OpenProject(fileName, this, false, false, &info)
                               : mIO->OpenProjectOnStream(stream, streamData, this, false, false, &info);
        if (opened)
        {
            DropSceneInfo(mHeaderSceneInfo);
            // Only the scene info changes hands here; the plain header values stay in info for
            // TakeHeader.
            mHeaderSceneInfo = info.Take();
            TakeHeader(info);
            mStatistics.Reset();
            mHasStatistics = false;
            if (mParseStatistics)
            {
                // A short-lived implementation counts the definitions now, without a document;
                // ReadBody builds its own later.
                OzmReaderOzm7Impl impl(*mIO, GetManager(), GetStatus());
                impl.ReadOptions(GetIOSettings());
                impl.ReadDefinitionCounts(mStatistics);
                mHasStatistics = true;
            }
            return true;
        }
        // A file of the other record-header width fails quietly; any other
        // failure (a version this reader refuses, a damaged file) is final.
        if (GetStatus().Error())
        {
            // Fetched now because the object that knows the version is deleted just below.
            mRefusedVersion = mIO->GetFileVersion();
            break;
        }
    }
    delete mIO;
    mIO = nullptr;
    return false;
}

void OzmReaderOzm7::TakeHeader(const OzmIOFileHeaderInfo& header)
{
    // The importer learns the header whole; the resolution is also this
    // reader's answer, so both say the same.
    if (mImporter) *mImporter->GetFileHeaderInfo() = header;
    // A resolution the header does not mark as valid leaves this reader's own answer unchanged.
    if (header.mDefaultRenderResolution.mIsOK) TakeRenderResolution(header.mDefaultRenderResolution);
}

bool OzmReaderOzm7::GetReadOptions(bool parseFileAsNeeded)
{
    if (!mIO)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    // The copy is renewed even when parseFileAsNeeded is false, although the method then returns
    // false.
    DropSceneInfo(mSceneInfoCopy);
    if (mHeaderSceneInfo)
    {
        mSceneInfoCopy = OzmDocumentInfo::Create(&GetManager(), "");
        if (mSceneInfoCopy) mSceneInfoCopy->CopyFrom(*mHeaderSceneInfo.Get());
    }
    if (!parseFileAsNeeded) return false;
    // Remembers whether a section was current already: only one selected here is finished at the
    // end, so the caller finds the state it left.
    bool selected = mIO->GetCurrentSection() >= 0;
    if (!selected && !mIO->SelectSection(0)) return false;
    mIO->ClearCurrentBlock();
    OzmIOSettings* settings = GetIOSettings();
    OzmReadTakeInfos(*mIO, settings, mTakeInfos, OzmTakeFileFolder::eMediaFolder);
    mIO->ClearCurrentBlock();
    if (settings)
    {
        settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Password_Enable", mIO->IsPasswordProtected());
        settings->SetIntProp("Import|AdvOptGrp|FileFormat|Ozm|Model_Count", mIO->GetFieldInstanceCount("Model"));
        settings->SetIntProp("Import|AdvOptGrp|FileFormat|Ozm|Device_Count", mIO->GetFieldInstanceCount("Device"));
        // A file exported as a template names one top-level model so.
        const int models = mIO->GetFieldInstanceCount("Model");
        for (int i = 0; i < models; ++i)
        {
            if (!mIO->BeginFieldReadAt("Model", i)) continue;
            // Records with an id carry it before the name.
            if (mIO->GetRemainingValueCount() >= 3) mIO->ReadValueInt64();
            const char* name = mIO->ReadValueString();
            // Only the part after the last colon is compared, so "Model::~ozmexport~" matches just
            // as the bare mark does.
            const char* colon = std::strrchr(name, ':');
            const bool mark = std::strcmp(colon ? colon + 1 : name, "~ozmexport~") == 0;
            mIO->EndFieldRead();
            if (mark)
            {
                settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Template", true);
                break;
            }
        }
    }
    if (!selected) mIO->FinishSection();
    return true;
}

bool OzmReaderOzm7::Read(OzmDocument* document)
{
    if (!document)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Invalid document handle");
        return false;
    }
    OzmScene* scene = OzmCast<OzmScene>(document);
    if (scene) NotifyPluginsReadBegin(scene);
    bool result;
    {
        // Numbers are parsed under the C locale, so a system that uses a decimal comma cannot
        // change their meaning. The scope ends before plugins hear that the read is over, and they
        // hear it for a failed read too.
        OzmPlatformCLocaleScope numbers;
        result = ReadBody(document);
    }
    if (scene) NotifyPluginsReadEnd(scene);
    return result;
}

// Reads the file's settings into a temporary object that the caller must destroy. Gives null when
// nothing is open, when a section is already current, or when the file has no such record.
OzmGlobalSettings* OzmReaderOzm7::ReadFileSettings()
{
    if (!mIO || mIO->GetCurrentSection() >= 0) return nullptr;
    OzmGlobalSettings* settings = OzmGlobalSettings::Create(&GetManager(), "");
    if (!settings) return nullptr;
    // The file's problems are the read's to report, not these answers'.
    OzmStatus scratch;
    OzmReaderOzm7Impl impl(*mIO, GetManager(), scratch);
    if (impl.ReadGlobalSettings(settings, true)) return settings;
    settings->Destroy();
    return nullptr;
}

// Either pointer may be null when the caller wants just the other answer; on failure neither
// target is touched.
bool OzmReaderOzm7::GetAxisInfo(OzmAxisSystem* axisSystem, OzmSystemUnit* systemUnit)
{
    OzmGlobalSettings* settings = ReadFileSettings();
    if (!settings) return false;
    if (axisSystem) *axisSystem = settings->GetAxisSystem();
    if (systemUnit) *systemUnit = settings->GetSystemUnit();
    settings->Destroy();
    return true;
}

bool OzmReaderOzm7::GetTimeMode(int& timeMode)
{
    OzmGlobalSettings* settings = ReadFileSettings();
    if (!settings) return false;
    timeMode = int(settings->GetTimeMode());
    settings->Destroy();
    return true;
}

// Works only while ReadBody is running its steps, the one time mImpl is set; otherwise the
// parameters stay as they are.
void OzmReaderOzm7::PluginReadParameters(OzmObject& parameters)
{
    if (mImpl) mImpl->ReadProperties70(&parameters);
}

bool OzmReaderOzm7::ReadBody(OzmDocument* document)
{
    GetManager().NotifyPlugins(OzmEventPreImport(document));
    OzmFirstError first(GetStatus());
    // An error already in the status at this point makes the import fail before the file is looked
    // at.
    first.Note();
    bool result = !first.Seen();
    if (!mIO)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        result = false;
    }
    else if (result)
    {
        // A section may still be current from an earlier call; then it is enough to go back to its
        // top level.
        if (mIO->GetCurrentSection() < 0)
        {
            if (!mIO->SelectSection(0))
            {
                GetStatus().SetCode(OzmStatus::eInvalidFile, "File is corrupted: '%s'", mIO->GetFileName());
                result = false;
            }
        }
        else
        {
            mIO->ClearCurrentBlock();
        }
        if (result && !mIO->IsMainSectionComplete())
        {
            GetStatus().SetCode(OzmStatus::eInvalidFile, "File is corrupted: '%s'", mIO->GetFileName());
            ReadStop().Because("the file ends before its footer");
            result = false;
        }
    }
    OzmIOSettings* settings = GetIOSettings();
    if (result && mIO->IsPasswordProtected())
    {
        OzmString password =
            settings ? settings->GetStringProp("Import|AdvOptGrp|FileFormat|Ozm|Password", OzmString()) : OzmString();
        if (!mIO->CheckPassword(password.Buffer()))
        {
            GetStatus().SetCode(OzmStatus::ePasswordError, "Wrong password");
            result = false;
        }
    }
    // Noted before the scene is cleared, so the reason for the refusal is the error restored
    // below.
    first.Note();
    // A file refused here (unreadable, cut short, wrong password) still
    // empties the scene it was to fill: the caller never keeps a mix of its
    // old content and a failed load.
    OzmScene* scene = OzmCast<OzmScene>(document);
    if (scene) scene->Clear();
    if (mHeaderSceneInfo)
    {
        // The member is emptied before the document receives the info; otherwise the reader's
        // destructor would destroy an object the document holds. This happens for a refused file
        // as well.
        OzmDocumentInfo* info = mHeaderSceneInfo.Get();
        mHeaderSceneInfo = nullptr;
        document->SetDocumentInfo(info);
    }
    if (!result)
    {
        first.Restore();
        return false;
    }

    OzmReaderOzm7Impl impl(*mIO, GetManager(), GetStatus());
    impl.ReadOptions(settings);
    impl.SetProgress(mProgress);
    impl.SetDriver(this);
    // Clears mImpl on every way out. It is declared after impl and so destroyed before it, which
    // means the member never points at a dead object.
    struct Running
    {
        OzmReaderOzm7Impl*& mSlot;
        ~Running() { mSlot = nullptr; }
    } running{mImpl};
    mImpl = &impl;
    impl.Begin(document);
    // Passes false because section 0 is already current and must stay so for the steps that
    // follow.
    if (scene) impl.ReadGlobalSettings(scene->GetGlobalSettings(), false);
    // From here a failing step only clears result: the later ones still run, and the note after
    // each keeps the earliest error. Connections come after objects because they link what those
    // records created.
    if (!impl.ReadDocuments(document)) result = false;
    first.Note();
    impl.ReadReferences(document);
    if (!impl.ReadDefinitions()) result = false;
    first.Note();
    impl.ReadTopLevelSwitcher(document);
    mIO->ClearCurrentBlock();
    if (!impl.ReadObjects(document)) result = false;
    first.Note();
    if (!impl.ReadConnections(document)) result = false;
    first.Note();
    if (mIO->GetFileVersion() <= 7200) OzmFixOlderLightAngles(document);
    // Catches errors from steps whose outcome is not returned, such as ReadReferences.
    if (first.Seen()) result = false;
    impl.ReportUnresolvedReferences();
    // Nothing is written to disk for a read that failed already.
    const OzmString extractFolder =
        settings ? settings->GetStringProp("Import|IncludeGrp|EmbedTexture|ExtractFolder", OzmString()) : OzmString();
    // Only the cycle check decides the import; the object checks repair
    // what they can and tell of it as warnings once the read stands.
    OzmRepairingObjectChecks objectChecks;
    if (result)
    {
        // The take infos are gathered by GetReadOptions; with an empty list there is nothing to
        // apply.
        if (impl.GetOptions().mAnimation && mTakeInfos.GetCount() > 0) impl.ApplyTakeInfos(document, mTakeInfos);
        if (!impl.ReadEmbedding(extractFolder.Buffer())) result = false;
        first.Note();
        if (scene && impl.GetGeometryOptions().mStrict)
        {
            OzmSceneValidator validator(scene, &GetStatus(), nullptr);
            if (!validator.Validate(OzmSceneValidator::kCycles, false)) result = false;
            first.Note();
            // The repairs run only on a scene that passed the cycle check; their findings are held
            // back until the final status is known.
            if (result) objectChecks.Run(*scene);
        }
    }
    if (first.Seen()) result = false;
    if (result)
    {
        // No error is noted after this point, so one raised by the fix-ups no longer fails the
        // import; it becomes a warning further down.
        impl.FinishScene(document, mIO->GetFileVersion());
        // Where this file's media went, for the application.
        OzmString media = mIO->GetMediaFolder(false, extractFolder.IsEmpty() ? nullptr : extractFolder.Buffer());
        if (!media.IsEmpty())
        {
            // The folder is kept in the document info, so a document without one gets an empty
            // info first.
            if (!document->GetDocumentInfo()) document->SetDocumentInfo(OzmDocumentInfo::Create(&GetManager(), ""));
            if (OzmDocumentInfo* info = document->GetDocumentInfo()) info->DocumentEmbeddedUrl.Set(&media, eOzmString);
        }
        impl.StripDocumentNamePrefixes(document);
        // The scene holds what the file holds up to its end; the caller
        // learns that this may be part of one.
        const OzmString cut = mIO->IsTextCut()
                                  ? OzmString("a block runs to the end of the file without its closing brace")
                                  : TextCutBetweenSections(*mIO);
        if (!cut.IsEmpty())
        {
            OzmString warning;
            if (*mIO->GetFileName())
            {
                warning = "File '";
                warning += mIO->GetFileName();
                warning += "'";
            }
            else
                warning = "The file";
            warning += mIO->IsTextCut() ? " is truncated: " : " may be truncated: ";
            warning += cut;
            GetStatus().AddWarning(warning.Buffer());
        }
    }
    first.Restore();
    if (result && GetStatus().Error())
    {
        // A read that stands leaves no error behind: what a later step met
        // is told as a warning.
        const OzmString problem(GetStatus().GetErrorString());
        // The error text was copied beforehand, because resetting the code may discard it.
        GetStatus().SetCode(OzmStatus::eSuccess);
        GetStatus().AddWarning(problem.Buffer());
    }
    if (result) objectChecks.Report(GetStatus());
    // Sent for a successful import only, whereas the pre-import event goes out every time; a
    // plugin cannot count on the two arriving in pairs.
    if (result) GetManager().NotifyPlugins(OzmEventPostImport(document));
    return result;
}
