/*
 * Writes a scene as version-5 records, either into a binary file it creates or into the block a
 * caller has open. Create opens the codec; the one-argument Write then checks the document,
 * prepares the scene, runs the two-argument Write on that codec and undoes the preparation
 * whatever the outcome. The two-argument Write marks names apart and puts out the sections in a
 * fixed order, media first; takes and the main sections after them are skipped once the status
 * holds an error. The scene is changed in place meanwhile, so mPrepared and a names guard keep
 * what must be given back.
 */
#include "fileio/native/v5/writer_ozm5.h"

#include "animation/anim_curve_node.h"
#include "base/path_utils.h"
#include "fileio/export_anim_stack.h"
#include "fileio/exporter.h"
#include "fileio/io_settings.h"
#include "fileio/name_clash_strategy.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/legacy_fields.h"
#include "fileio/native/records/summary_records.h"
#include "fileio/native/records/take_infos.h"
#include "fileio/native/v5/camera_records.h"
#include "fileio/native/v5/character_records.h"
#include "fileio/native/v5/light_records.h"
#include "fileio/native/v5/media_records.h"
#include "fileio/native/v5/take_records.h"
#include "fileio/native/v5/writer_ozm5_impl.h"
#include "fileio/scene_renamer.h"
#include "geometry/converter.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_surface.h"
#include "objects/criteria.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/status.h"
#include "objects/take_info.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
constexpr int kFileVersion = 5800;
}  // namespace

OzmWriterOzm5::OzmWriterOzm5(OzmManager& manager, OzmExporter* exporter, int pluginId, OzmStatus& status)
    : OzmNativeWriter(manager, eBinary, kFileVersion, pluginId, status), mExporter(exporter)
{
    if (exporter) SetIOSettings(exporter->GetIOSettings());
}

// Gives back a preparation that no PostprocessScene followed, so the scene's nodes and properties
// must still exist when the writer is destroyed.
OzmWriterOzm5::~OzmWriterOzm5()
{
    // The shell closes a file still open.
    UndoPreparation();
}

bool OzmWriterOzm5::Create(const char* fileName, OzmUserStream* stream, void* streamData)
{
    if (!fileName && !stream) return false;
    delete mIO;
    mIO = OzmIO::Create(OzmIO::BinaryNormal, GetStatus());
    OzmIOSettings* settings = GetIOSettings();
    mIO->SetCacheSize(settings ? settings->GetIntProp("Export|AdvOptGrp|Cache|CacheSize", 8) : 8);
    mIO->SetLegacyLayout(true);
    // The legacy layout's header holds nothing the write finds: the create
    // writes it.
    mStarted = true;
    mWriteFailed = false;
    OzmIOFileHeaderInfo local;
    OzmIOFileHeaderInfo* header = mExporter ? mExporter->GetFileHeaderInfo() : &local;
    header->mCreationTimeStampPresent = false;
    header->mFileVersion = kFileVersion;
    bool created;
    if (fileName)
    {
        OzmString workPath;
        OzmGetCurrentWorkPath(workPath);
        const OzmString path = OzmPathUtils::Bind(workPath.Buffer(), fileName, true);
        created = mIO->CreateProjectFile(path.Buffer(), this, true, false, header);
    }
    else
        created = mIO->CreateProjectOnStream(stream, streamData, this, true, false, header);
    if (created) return true;
    // A codec left behind here would let Write go on with a file that was never created; a null
    // one makes it report "File not created".
    delete mIO;
    mIO = nullptr;
    return false;
}

// What UndoPreparation needs to give the scene back. The first three arrays run in parallel, as do
// the last three: entry i of each belongs to the same property or the same node, so add to them
// together.
struct OzmWriterOzm5::Prepared
{
    // Transform curve nodes made for the file, with whether their property
    // was animated before.
    OzmArray<OzmAnimCurveNode*> mCurveNodes;
    OzmArray<OzmProperty*> mCurveProperties;
    OzmArray<bool> mWasAnimated;
    // Nodes whose surface is written as the NURBS made from it.
    OzmArray<OzmNode*> mSurfaceNodes;
    OzmArray<OzmNodeAttribute*> mSurfaces;
    OzmArray<OzmNodeAttribute*> mMadeNurbs;
};

// Returns false on every path, prepared or not, so the result says nothing about whether there is
// something to undo; mPrepared does.
bool OzmWriterOzm5::PreprocessScene(OzmScene& scene)
{
    // Names are marked apart by the write itself, which gives them back.
    if (GetFileExportVersion() != kPreparedVersion) return false;
    UndoPreparation();
    OzmNode* root = scene.GetRootNode();
    if (!root) return false;
    mPrepared = new Prepared;
    PrepareNode(*root);
    OzmGeometryConverter converter(&GetManager());
    const OzmCriteria nodes = OzmCriteria::ObjectType(OzmNode::ClassId);
    for (int i = 0, count = scene.GetSrcObjectCount(nodes); i < count; ++i)
    {
        OzmNode* node = static_cast<OzmNode*>(scene.GetSrcObject(nodes, i));
        // A node with further attributes would lose them to the swap.
        if (node->GetNodeAttributeCount() != 1) continue;
        auto* surface = OzmCast<OzmNurbsSurface>(node->GetNodeAttribute());
        if (!surface) continue;
        OzmNurbs* nurbs = converter.ConvertNurbsSurfaceToNurbs(surface);
        if (!nurbs) continue;
        node->SetNodeAttribute(nurbs);
        mPrepared->mSurfaceNodes.Add(node);
        mPrepared->mSurfaces.Add(surface);
        mPrepared->mMadeNurbs.Add(nurbs);
    }
    return false;
}

// Needs mPrepared set. Takes the node itself first, then its children recursively, so the call on
// the root reaches the whole tree.
void OzmWriterOzm5::PrepareNode(OzmNode& node)
{
    Prepared& prepared = *mPrepared;
    for (OzmProperty* property : {&node.LclTranslation, &node.LclRotation, &node.LclScaling})
    {
        // Only a property without a curve node gets one and an entry: a node with a curve node on
        // translation alone adds two entries, for rotation and scaling. A curve node that was
        // there before is not recorded, as the undo would destroy it.
        if (property->GetCurveNode(false)) continue;
        // Read before the curve node is made, so that the undo puts back the scene's own value.
        const bool animated = property->GetFlag(OzmPropertyFlags::eAnimated);
        OzmAnimCurveNode* made = property->GetCurveNode(true);
        if (!made) continue;
        prepared.mCurveNodes.Add(made);
        prepared.mCurveProperties.Add(property);
        prepared.mWasAnimated.Add(animated);
    }
    for (int i = 0; i < node.GetChildCount(); ++i) PrepareNode(*node.GetChild(i));
}

void OzmWriterOzm5::UndoPreparation()
{
    if (!mPrepared) return;
    Prepared& prepared = *mPrepared;
    // The surface goes back first; destroying the NURBS earlier would take away the attribute the
    // node still holds.
    for (int i = prepared.mSurfaceNodes.GetCount() - 1; i >= 0; --i)
    {
        prepared.mSurfaceNodes.GetAt(i)->SetNodeAttribute(prepared.mSurfaces.GetAt(i));
        prepared.mMadeNurbs.GetAt(i)->Destroy();
    }
    for (int i = prepared.mCurveNodes.GetCount() - 1; i >= 0; --i)
    {
        prepared.mCurveNodes.GetAt(i)->Destroy();
        // Set after the curve node is gone, so the flag ends at its recorded value whatever making
        // and destroying the node did to it.
        prepared.mCurveProperties.GetAt(i)->ModifyFlag(OzmPropertyFlags::eAnimated, prepared.mWasAnimated.GetAt(i));
    }
    delete mPrepared;
    mPrepared = nullptr;
}

bool OzmWriterOzm5::PostprocessScene(OzmScene&)
{
    UndoPreparation();
    return GetFileExportVersion() == kPreparedVersion;
}

bool OzmWriterOzm5::Write(OzmDocument* document)
{
    // A failed write drops the file at its close.
    if (!document)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Invalid document handle");
        mWriteFailed = true;
        return false;
    }
    if (!document->Is(OzmScene::ClassId))
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Document not supported");
        mWriteFailed = true;
        return false;
    }
    OzmScene& scene = *static_cast<OzmScene*>(document);
    PreprocessScene(scene);
    const bool written = Write(document, nullptr);
    // Runs before the result is looked at, so a failed write gives the scene back too.
    PostprocessScene(scene);
    if (!written) mWriteFailed = true;
    return written;
}

// Does the writing for both uses: a null codec means the writer's own mIO. It does not call
// PreprocessScene, so an embedded scene is written unprepared.
bool OzmWriterOzm5::Write(OzmDocument* document, OzmIO* codec)
{
    if (!document || !document->Is(OzmScene::ClassId)) return false;
    OzmIO* io = codec ? codec : mIO;
    OzmStatus& status = GetStatus();
    if (!io)
    {
        status.SetCode(OzmStatus::eFailure, "File not created");
        return false;
    }
    OzmScene& scene = *static_cast<OzmScene*>(document);
    // Names alike within a class are marked apart for the file (the reader
    // takes the marks off); the caller's scene gets its names back.
    OzmKeptNames names(&scene);
    OzmNameClashStrategyOzm5().EncodeScene(&scene);
    // Only what this write meets fails it: an earlier warning stays as it
    // was and is given back at the end of a write that succeeds.
    const OzmStatus earlier = status;
    status.Clear();
    const bool legacy = io->IsLegacyLayout();
    io->SetLegacyLayout(true);
    OzmIOSettings* options = GetIOSettings();
    // The media names given here stay for the records written after, and
    // go with the media writer at the end of this write.
    OzmMediaWriter5 media(scene);
    // Stays 0 when the texture option is off, and the summary then states no media.
    int clips = 0;
    if (!options || options->GetBoolProp("Export|AdvOptGrp|Ozm|Texture", true))
        clips = media.Write(*io, options && options->GetBoolProp("Export|AdvOptGrp|Ozm|EMBEDDED", false));
    OzmWriterOzm5Impl impl(*io, GetManager(), status, GetIOSettings());
    if (OzmNode* root = scene.GetRootNode()) impl.WriteModels(*root);
    OzmVersion5Records::WriteSwitcher(impl, scene);
    if (!GetIOSettings() || GetIOSettings()->GetBoolProp("Export|AdvOptGrp|Ozm|Gobo", true))
        OzmVersion5Records::WriteGoboManager(impl, scene);
    // From here to the global settings a section is written only while the status holds no error;
    // the switcher and gobo calls above do not ask for it.
    bool written = !status.Error();
    if (written)
    {
        OzmIOSettings* settings = GetIOSettings();
        const OzmString password =
            settings ? settings->GetStringProp("Export|AdvOptGrp|Ozm|Password", "") : OzmString();
        // An option that is on with an empty password sets none; WriteSummary makes the same test
        // for its password flag, so the two must change together.
        if (settings && settings->GetBoolProp("Export|AdvOptGrp|Ozm|Password_Enable", true) && !password.IsEmpty())
            io->SetPassword(password.Buffer());
        written = !status.Error();
    }
    // Written, never stored: the take infos as this write made them.
    OzmArray<OzmTakeInfo*> takes;
    if (written && (!options || options->GetBoolProp("Export|AdvOptGrp|Ozm|Animation", true)))
    {
        OzmWriteTakes5(*io, status, scene, takes);
        written = !status.Error();
    }
    const bool characters = !options || options->GetBoolProp("Export|AdvOptGrp|Ozm|Character", true);
    if (written && characters)
    {
        OzmWriteCharacters5(*io, scene);
        written = !status.Error();
    }
    if (written)
    {
        WriteSceneGenericPersistence(scene, *io);
        written = !status.Error();
    }
    if (written && characters)
    {
        OzmWriteConstraints5(*io, scene);
        written = !status.Error();
    }
    if (written && (!options || options->GetBoolProp("Export|AdvOptGrp|Ozm|Global_Settings", true)))
    {
        OzmWriteSceneEnvironment(*io, scene);
        // The hook carries impl as an untyped pointer that its callback casts back, so it must
        // point to this very type; the producer cameras then share the model state used by
        // WriteModels.
        const OzmProducerCameraHook producer{&OzmWriterOzm5Impl::WriteProducerCamera, &impl};
        OzmWriteGlobalSettings5(*io, scene, &producer);
        written = !status.Error();
    }
    io->SetLegacyLayout(legacy);
    // A file of the writer's own ends its main section and gets the
    // summary; an embedded scene is part of the caller's section.
    if (!codec && io->IsBinary())
    {
        io->FinishSection();
        WriteSummary(scene, *io, clips, takes);
    }
    // Only after the summary, whose content borrows these pointers.
    OzmClearTakeInfos(takes);
    io->Flush();
    // The status is asked again since the summary and the flush come after the last update of
    // written. The text about disk space stands in only when the error brought none of its own.
    if (!written || status.Error())
    {
        if (!status.GetErrorString()[0]) status.SetCode(OzmStatus::eFailure, "Out of disk space");
        return false;
    }
    status = earlier;
    return true;
}

void OzmWriterOzm5::WriteSceneGenericPersistence(OzmScene& scene, OzmIO& io)
{
    OzmIOSettings* options = GetIOSettings();
    const bool characters = !options || options->GetBoolProp("Export|AdvOptGrp|Ozm|Character", true);
    const OzmDocumentInfo* info = scene.GetDocumentInfo();
    // Avoids an empty block: with no scene info and no poses, a scene with 2 character poses still
    // gets nothing here when the character option is off.
    if (!info && scene.GetPoseCount() == 0 && (!characters || scene.GetCharacterPoseCount() == 0)) return;
    io.BeginFieldWrite("SceneGenericPersistence");
    io.BeginBlockWrite();
    // With the character option off this counts as written and the plain poses follow. A failure
    // leaves out the rest, yet block and field are still closed so the nesting stays balanced.
    const bool written = !characters || OzmWriteCharacterPoses5(io, scene, GetManager(), options, GetStatus());
    if (written) OzmWritePoses5(io, scene);
    if (written && info) OzmWriteSceneInfoRecord5(io, *info);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

bool OzmWriterOzm5::WriteSummary(OzmScene& scene, OzmIO& io, int clips, const OzmArray<OzmTakeInfo*>& takes)
{
    OzmIOSettings* settings = GetIOSettings();
    OzmSummaryContent content;
    content.mTemplate = OzmIsTemplateScene(scene);
    if (settings) settings->SetBoolProp("Export|AdvOptGrp|Ozm|Template", content.mTemplate);
    const OzmString password = settings ? settings->GetStringProp("Export|AdvOptGrp|Ozm|Password", "") : OzmString();
    content.mPassword =
        settings && settings->GetBoolProp("Export|AdvOptGrp|Ozm|Password_Enable", true) && !password.IsEmpty();
    const OzmNode* root = scene.GetRootNode();
    content.mModels = root ? root->GetChildCount(true) : 0;
    // The only constraints these files hold are the characters.
    content.mCharacters = scene.GetCharacterCount();
    content.mConstraints = content.mCharacters;
    content.mMedia = clips;
    content.mSceneInfo = scene.GetDocumentInfo();
    content.mCurrentTake = OzmSavedCurrentStackName(scene);
    for (int i = 0; i < takes.GetCount(); ++i) content.mTakes.Add(takes.GetAt(i));
    return OzmWriteSummarySection(io, content);
}
