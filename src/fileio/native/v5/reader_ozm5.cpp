/*
 * Reads scenes of the older native layouts in two stages. GetReadOptions takes the import options,
 * take list and scene info from the summary section, or scans the main section when there is none.
 * Read then selects the main section, checks the password, empties the scene and hands over to
 * ReadScene. That runs the record passes in a fixed order, because later ones look up models,
 * objects and names that earlier ones left in its impl, and ends with the repairs of FinishScene.
 * The stages share mTakeInfos: while it is empty no animation is read, so GetReadOptions comes
 * first when takes are wanted.
 */
#include "fileio/native/v5/reader_ozm5.h"

#include "animation/scene_validator.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "fileio/material_converter.h"
#include "fileio/name_clash_strategy.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/object_checks.h"
#include "fileio/native/older_file_repairs.h"
#include "fileio/native/records/attribute_fields.h"
#include "fileio/native/records/legacy_fields.h"
#include "fileio/native/records/summary_records.h"
#include "fileio/native/v5/camera_records.h"
#include "fileio/native/v5/character_records.h"
#include "fileio/native/v5/legacy_links.h"
#include "fileio/native/v5/light_records.h"
#include "fileio/native/v5/media_records.h"
#include "fileio/native/v5/model_fields.h"
#include "fileio/native/v5/objects_layout.h"
#include "fileio/native/v5/reader_ozm5_impl.h"
#include "fileio/native/v5/take_records.h"
#include "objects/document.h"
#include "objects/status.h"
#include "objects/take_info.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

OzmReaderOzm5::OzmReaderOzm5(OzmManager& manager, OzmImporter* importer, int pluginId, OzmStatus& status)
    : OzmNativeReader(manager, importer, pluginId, status)
{
    // A null settings pointer is allowed from here on: the content options then count as on and
    // the relaxed check as off.
    if (importer) SetIOSettings(importer->GetIOSettings());
}

OzmReaderOzm5::~OzmReaderOzm5()
{
    ReplaceSceneInfo(nullptr);
}

void OzmReaderOzm5::ReplaceSceneInfo(OzmDocumentInfo* info)
{
    // The member is switched before the old info is destroyed, so it is not left pointing at a
    // destroyed object. Passing the info already held destroys nothing; passing null, as the
    // destructor does, releases it.
    OzmDocumentInfo* held = mSceneInfo.Get();
    mSceneInfo = info;
    if (held && held != info) held->Destroy();
}

void OzmReaderOzm5::DetectLegacyLayout(OzmIO& io, bool selectMain)
{
    int major = 0, minor = 0, revision = 0;
    OzmIO::SplitVersion(io.GetSectionVersion(0), major, minor, revision);
    // The number alone settles most files: 5.7.x is legacy, 5.8.1 is not. Only 5.8.0 passes both
    // tests undecided, as it occurs with either layout, and then the main section's fields decide.
    if (major < 5 || (major == 5 && minor < 8))
    {
        io.SetLegacyLayout(true);
        return;
    }
    if (major > 5 || minor > 8 || revision != 0)
    {
        io.SetLegacyLayout(false);
        return;
    }
    // If the main section cannot be selected, the flag keeps its former value. A caller passing
    // false must have that section selected already, since the count below looks in the current
    // one.
    if (selectMain && !io.SelectMainSection()) return;
    io.SetLegacyLayout(io.GetFieldInstanceCount("Definitions") == 0);
    if (selectMain) io.FinishSection();
}

bool OzmReaderOzm5::Open(const char* fileName, OzmUserStream* stream, void* streamData)
{
    OzmIOFileHeaderInfo local;
    // The importer's header info is filled only when there is both a file name and an importer;
    // otherwise the local one serves just long enough to take the render resolution from it.
    OzmIOFileHeaderInfo* header = fileName && mImporter ? mImporter->GetFileHeaderInfo() : &local;
    if (!OpenNormalWidth(fileName, stream, streamData, false, header)) return false;
    TakeRenderResolution(header->mDefaultRenderResolution);
    return true;
}

bool OzmReaderOzm5::GetReadOptions(bool parseFileAsNeeded)
{
    return GetReadOptions(nullptr, parseFileAsNeeded);
}

bool OzmReaderOzm5::GetReadOptions(OzmIO* codec, bool parseFileAsNeeded)
{
    OzmIO* io = codec ? codec : mIO;
    if (!io)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    // The options come from the file; the file itself is never written
    // here (no summary is appended to a file that is being read).
    OzmIOSettings* settings = GetIOSettings();
    if (io->GetCurrentSection() < 0)
    {
        // A plain pointer carries the scene info through the summary read while the member is
        // null; the member is set again from it whether or not a summary was found.
        OzmDocumentInfo* info = mSceneInfo.Get();
        mSceneInfo = nullptr;
        const bool summary = OzmReadSummarySection(*io, GetManager(), settings, mTakeInfos, info);
        mSceneInfo = info;
        if (summary)
        {
            DetectLegacyLayout(*io, true);
            return true;
        }
        // Without a summary the options can only come from scanning the main section, which the
        // caller may rule out. The section is released afterwards, so a later Read finds none
        // selected and selects it itself.
        if (!parseFileAsNeeded) return false;
        if (!io->SelectMainSection()) return false;
        DetectLegacyLayout(*io, false);
        ScanSummaryFields(*io);
        io->FinishSection();
        return true;
    }
    // A section is already selected: the scan works on the current block, and neither the layout
    // flag nor the selection is changed.
    if (!parseFileAsNeeded) return false;
    ScanSummaryFields(*io);
    return true;
}

void OzmReaderOzm5::ScanSummaryFields(OzmIO& io)
{
    OzmScanSummaryFields(io, GetIOSettings(), mTakeInfos);
    // The scene info of a file without a summary is the one it persists.
    if (io.BeginFieldRead("SceneGenericPersistence"))
    {
        if (io.BeginBlockRead())
        {
            ReplaceSceneInfo(OzmReadSceneInfoRecord5(io, GetManager()));
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
    // The scan has moved through fields that the scene read needs too; the reset lets them be
    // found again.
    io.ClearCurrentBlock();
}

bool OzmReaderOzm5::Read(OzmDocument* document)
{
    if (!document)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Invalid document handle");
        return false;
    }
    if (!document->Is(OzmScene::ClassId))
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Document not supported");
        return false;
    }
    return Read(document, nullptr);
}

bool OzmReaderOzm5::Read(OzmDocument* document, OzmIO* codec)
{
    if (!document || !document->Is(OzmScene::ClassId)) return false;
    OzmScene& scene = *static_cast<OzmScene*>(document);
    OzmIO* io = codec ? codec : mIO;
    OzmStatus& status = GetStatus();
    // Failures are gathered here instead of returning at once, so that the scene is emptied below
    // in each of these cases and a missing file or wrong password does not leave the former
    // contents in place. Only an unsuitable document returns earlier, untouched.
    bool ready = true;
    if (!io)
    {
        status.SetCode(OzmStatus::eFailure, "File not opened");
        ready = false;
    }
    else if (io->GetCurrentSection() < 0)
    {
        if (!io->SelectMainSection())
        {
            OzmString text("File is corrupted ");
            text += io->GetFileName();
            status.SetCode(OzmStatus::eInvalidFile, text.Buffer());
            ready = false;
        }
        DetectLegacyLayout(*io, false);
    }
    else if (!codec)
        io->ClearCurrentBlock();
    if (ready && !codec && io->IsPasswordProtected())
    {
        OzmIOSettings* settings = GetIOSettings();
        const OzmString password =
            settings ? settings->GetStringProp("Import|AdvOptGrp|FileFormat|Ozm|Password", "") : OzmString();
        if (!io->CheckPassword(password.Buffer()))
        {
            status.SetCode(OzmStatus::ePasswordError, "Wrong password");
            ready = false;
        }
    }
    scene.Clear();
    if (!ready) return false;
    return ReadScene(document, *io, codec != nullptr);
}

bool OzmReaderOzm5::ReadScene(OzmDocument* document, OzmIO& io, bool embedded)
{
    OzmScene& scene = *static_cast<OzmScene*>(document);
    OzmStatus& status = GetStatus();
    OzmIOSettings* settings = GetIOSettings();
    // Remembered so that the test near the end counts only an error raised during this read, not
    // one the caller's status already held.
    const bool erredBefore = status.Error();
    if (!embedded) io.ClearCurrentBlock();
    OzmReaderOzm5Impl impl(io, GetManager(), status, settings);
    impl.SetScene(&scene);
    OzmNode* root = scene.GetRootNode();
    if (!root) return false;
    bool read = true;
    // Legacy links are resolved once all models are read, and not at all if that failed. The other
    // branch gives no result, so read stays true there until a later step clears it.
    if (io.IsLegacyLayout())
        read = OzmVersion5Records::ReadModels(impl) && OzmResolveLegacyLinks5(io, status, impl.GetRegistry(), *root);
    else
        OzmReadObjects5(impl, impl.GetRegistry(), scene, *root);
    if (read)
    {
        OzmScenePasses5& passes = impl.GetPasses();
        if (io.IsLegacyLayout()) passes.ResolveClusterLinks(impl.GetModels(), *root, settings);
        // Before the backgrounds, which would otherwise take a duplicate.
        OzmVersion5Records::MergeDuplicateShading(scene, impl.GetObjects());
        passes.ConnectCameraBackgroundTextures(scene);
        // Sparse shape targets become full copies of their geometry.
        const OzmGeometryReadOptions& options = impl.GetGeometryOptions();
        if (options.mShape) OzmCompleteShapes(&scene, status, options);
        // Before the "Switcher" block, which then fills the switcher taken over.
        if (!io.IsLegacyLayout()) OzmTakeOverCameraModels5(scene, impl.GetRegistry());
        OzmReadSwitcherBlock(io, scene);
    }
    // From here on a failed step makes the remaining ones skip and leads to the common error exit.
    // Media and gobo reading return nothing that could clear read.
    if (read && (!settings || settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Texture", true)))
        OzmReadMedia5(io, scene, settings);
    if (read && (!settings || settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Gobo", true)))
        OzmVersion5Records::ReadGoboManager(impl, scene);
    if (read && io.IsLegacyLayout() &&
        (!settings || settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Character", true)))
        OzmReadCharacters5(io, scene, impl.GetModelNames());
    if (read) read = ReadSceneGenericPersistence(scene, io, impl);
    if (read && (!settings || settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Global_Settings", true)))
        ReadGlobalSettings(scene, io, &impl);
    // Connections refer to objects through the registry, so the objects must have been read by
    // now. The legacy layout had its links resolved right after the models.
    if (read && !io.IsLegacyLayout()) read = OzmReadConnections5(io, status, impl.GetRegistry());
    if (read && mTakeInfos.GetCount() > 0 && (!settings || settings->GetBoolProp("Import|IncludeGrp|Animation", true)))
        read = OzmReadTakes5(io, status, settings, scene, mTakeInfos, impl.GetModelNames());
    if (!read)
    {
        // The general message fills in only when the failing step set no error of its own.
        if (!status.Error()) status.SetCode(OzmStatus::eInvalidFile, "File is corrupted");
        return false;
    }
    const bool relaxed = settings && settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|RelaxedOzmCheck", false);
    // Only the cycle check decides the read; the object checks repair what
    // they can and tell of it as warnings once the read stands.
    OzmRepairingObjectChecks objectChecks;
    if (!relaxed)
    {
        // The records refuse cycles as they link; this catches any the
        // later passes could bring in.
        OzmSceneValidator validator(&scene, &status, nullptr);
        // A cycle ends the read before the object checks and FinishScene walk the scene. A relaxed
        // read skips both the cycle check and the object checks.
        if (!validator.Validate(OzmSceneValidator::kCycles, false)) return false;
        objectChecks.Run(scene);
    }
    FinishScene(scene, io.IsLegacyLayout());
    // Once connected and the names decoded: the offsets live in properties
    // named after the source.
    impl.GetPasses().ApplyParentOffsets();
    // A record left out for bad data leaves its error behind: the read then
    // fails, as with the other versions; a relaxed read succeeds and tells
    // of it as a warning. Either way no success carries an error.
    if (!erredBefore && status.Error())
    {
        if (!relaxed) return false;
        // The text is copied out first because Clear wipes the error it comes from. With one bad
        // record, a relaxed read thus returns true with one warning, while a normal one has
        // already returned false above, with the scene filled.
        const OzmString text(status.GetErrorString());
        status.Clear();
        status.AddWarning(text.Buffer());
    }
    objectChecks.Report(status);
    return true;
}

bool OzmReaderOzm5::ReadSceneGenericPersistence(OzmScene& scene, OzmIO& io, const OzmReaderOzm5Impl& records)
{
    // A file without this block is no failure; the false result can come only from the pose
    // reading.
    if (!io.BeginFieldRead("SceneGenericPersistence")) return true;
    bool read = true;
    if (io.BeginBlockRead())
    {
        OzmIOSettings* settings = GetIOSettings();
        const bool characters = !settings || settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Character", true);
        // Legacy pose entries name models, which only the name set holds.
        OzmPoseNodes5 nodes;
        if (io.IsLegacyLayout())
            nodes.mModels = &records.GetModelNames();
        else
            nodes.mObjects = &records.GetObjects();
        read = OzmReadPoses5(io, scene, GetManager(), settings, GetStatus(), nodes, characters);
        // The scene info, wherever it stands among the poses.
        io.ClearCurrentBlock();
        // Done even when the poses failed, so the block and field are closed on the same path
        // either way.
        scene.SetDocumentInfo(OzmReadSceneInfoRecord5(io, GetManager()));
        io.EndBlockRead();
    }
    io.EndFieldRead();
    return read;
}

void OzmReaderOzm5::ReadGlobalSettings(OzmScene& scene, OzmIO& io, OzmReaderOzm5Impl* records)
{
    if (io.IsLegacyLayout())
    {
        OzmReadSceneEnvironment(io, scene);
        const OzmProducerCameraHook producer{&OzmVersion5Records::ReadProducerCamera,
                                             static_cast<OzmRecordReader*>(records)};
        // Producer cameras need the model records of this read; without records the global
        // settings are read with no hook.
        OzmReadGlobalSettings5(io, scene, true, records ? &producer : nullptr);
        return;
    }
    // When the "Version5" field is absent, the scene keeps the environment and settings it has.
    if (!io.BeginFieldRead("Version5")) return;
    if (io.BeginBlockRead())
    {
        OzmReadSceneEnvironment(io, scene);
        OzmReadGlobalSettings5(io, scene, false);
        io.EndBlockRead();
    }
    io.EndFieldRead();
}

void OzmReaderOzm5::FinishScene(OzmScene& scene, bool legacyLayout)
{
    // Layer-element textures become material connections; a scene without
    // geometry has none.
    if (scene.GetGeometryCount() > 0)
        OzmMaterialConverter(scene.GetManager(), nullptr).ConvertToMaterialConnections(scene);
    OzmRemapSwitcherCameraIndices(scene);
    // Names are decoded only here, after the record passes of ReadScene, so its link, pose and
    // take readers still work with the names as the file spells them.
    OzmNameClashStrategyOzm5().DecodeScene(&scene);
    if (!legacyLayout) OzmFixOlderSkeletonInheritType(&scene);
    // These files keep spot angles only in the older properties.
    OzmFixOlderLightAngles(&scene, OzmLightAngleRule::eAlwaysCopy);
    // The files predate character versions: the whole upgrade runs.
    OzmUpgradeSceneCharacters(&scene, true);
    OzmReverseConstraintReferences(&scene);
    OzmPlaceProducerCameraNodes(scene);
}
