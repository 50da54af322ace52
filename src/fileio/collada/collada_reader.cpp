/*
 * Parses a Collada file whole when it is opened and turns it into a scene when it is read. Opening
 * fills the parsed document, the asset values, and one clip record and one take for each animation
 * clip. Reading hands the document to a scene builder, which calls back here to learn which layer
 * the curves of an animation belong to. A read uses the parsed document up, so a second read needs
 * the file opened again.
 */
#include "fileio/collada/collada_reader.h"

#include <cstring>

#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "base/color.h"
#include "base/file_utils.h"
#include "base/unreadable_path.h"
#include "fileio/collada/collada_read_messages.h"
#include "fileio/name_clash_strategy.h"
#include "fileio/read/read_limits.h"
#include "fileio/read/read_report.h"
#include "objects/criteria.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/take_info.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/scene.h"

namespace {
constexpr const char* kUnableToParse = "Unable to parse xml/dae file";

// Both spans of stack become those of the keys layer holds; nothing
// changes when it holds none.
void SpanTheKeys(OzmAnimStack& stack, const OzmAnimLayer& layer)
{
    OzmArray<OzmObject*> nodes;
    OzmCollectSrcObjects(layer.RootProperty, OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId), nodes);
    // The span starts inside out, from plus to minus infinity, so it adds no time of its own to
    // what is gathered over the nodes.
    OzmTimeSpan span(OzmTime(OzmTime::kInfinite), OzmTime(OzmTime::kMinusInfinite));
    bool keyed = false;
    for (int i = 0; i < nodes.GetCount(); ++i)
        if (static_cast<const OzmAnimCurveNode*>(nodes.GetAt(i))->GetAnimationInterval(span)) keyed = true;
    // Without a key the span is still inside out and must not reach the stack.
    if (!keyed) return;
    stack.SetLocalTimeSpan(span);
    stack.SetReferenceTimeSpan(span);
}
}  // namespace

OzmReaderCollada::OzmReaderCollada(OzmManager& manager, int pluginId, OzmStatus& status)
    : OzmReader(manager, pluginId, status)
{}

OzmReaderCollada::~OzmReaderCollada()
{
    if (mOpen) FileClose();
    ClearTakes();
}

// Deletes what the two arrays own before emptying them. FileClose does not call this, so the takes
// stay listed after a close, until the next open or the destructor.
void OzmReaderCollada::ClearTakes()
{
    for (int i = 0; i < mTakes.GetCount(); ++i) delete mTakes.GetAt(i);
    mTakes.Clear();
    for (int i = 0; i < mClips.GetCount(); ++i) delete mClips.GetAt(i);
    mClips.Clear();
}

// Sets mOpen only after the parse and the depth check have both passed, so a file that fails
// either leaves the reader closed, even if another file was open before.
bool OzmReaderCollada::FileOpen(const char* fileName)
{
    if (mOpen) FileClose();
    OzmStatus& status = GetStatus();
    // A file that does not open is told as such, not as a parse failure.
    const OzmString unreadable = OzmWhyUnreadable(fileName);
    if (!unreadable.IsEmpty())
    {
        status.SetCode(OzmStatus::eFailure, "File not opened");
        ReadStop().Because(unreadable.Buffer());
        return false;
    }
    mFileName = fileName;
    // A reopened reader starts with no takes and no clips.
    ClearTakes();
    // Values of an earlier file must not show through where this one has no asset.
    mAsset = OzmColladaAsset();
    mParsed = false;
    OzmReadReport report(status, mFileName.Buffer(), GetManager().GetUserNotification());
    OzmColladaReadMessages notifier(report, status);
    OzmXmlReadOptions options;
    // Large arrays of numbers need large text nodes; a DOCTYPE is refused
    // before parsing goes on, so no entity can expand.
    options.mLargeText = true;
    const bool parsed = mXml.ParseFile(fileName, options);
    // Taken before the document can be cleared; the builder's limit on instanced nodes grows with
    // this count.
    mElementCount = mXml.ElementCount();
    if (!parsed || mXml.Depth() > OzmReadLimits().mMaxDepth)
    {
        if (!parsed)
            ReadStop().AtLine(mXml.ErrorLine(), mXml.ErrorText());
        else
            ReadStop().Because("elements nested too deep");
        // A parse error has a line to name; for excessive depth the scope gets 0 instead.
        const OzmColladaLineScope lineScope(notifier, parsed ? 0 : mXml.ErrorLine());
        mXml.Clear();
        status.SetCode(OzmStatus::eFailure, kUnableToParse);
        notifier.Error("Unable to parse xml/dae file\n");
        return false;
    }
    mOpen = true;
    mParsed = true;
    const OzmXmlElement root = mXml.Root();
    if (OzmXmlElement asset = root.FirstChild("asset"))
    {
        const OzmColladaLineScope lineScope(notifier, asset.Line());
        OzmColladaReadAsset(asset, mAsset, notifier);
    }
    if (OzmXmlElement library = root.FirstChild("library_animation_clips"))
        for (OzmXmlElement clip = library.FirstChild("animation_clip"); clip; clip = clip.Next("animation_clip"))
        {
            const char* id = clip.Attribute("id");
            // The take and the clip record are added together, so the same index in mTakes and
            // mClips means the same clip. A clip without an id gets an empty name in both.
            OzmTakeInfo* take = new OzmTakeInfo;
            take->mName = id ? id : "";
            OzmColladaClip* clipRecord = new OzmColladaClip;
            clipRecord->mId = take->mName;
            for (OzmXmlElement instance = clip.FirstChild("instance_animation"); instance;
                 instance = instance.Next("instance_animation"))
            {
                const OzmString animation = OzmColladaUrlId(instance.Attribute("url"));
                // The map serves as a set: the record is stored just to have a value that is not
                // null for Find to return. An animation instanced twice is added once.
                if (!clipRecord->mAnimations.Find(animation.Buffer()))
                    clipRecord->mAnimations.Add(animation.Buffer(), clipRecord);
            }
            mClips.Add(clipRecord);
            mTakes.Add(take);
        }
    // The result follows the status, so an error held there gives false although the reader is now
    // open.
    return !status.Error();
}

bool OzmReaderCollada::FileClose()
{
    if (!mOpen)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    mOpen = false;
    mFileName.Clear();
    return true;
}

bool OzmReaderCollada::GetReadOptions(bool)
{
    return true;
}

bool OzmReaderCollada::GetAxisInfo(OzmAxisSystem* axisSystem, OzmSystemUnit* systemUnit)
{
    if (!mOpen) return false;
    if (axisSystem) *axisSystem = mAsset.mAxis;
    if (systemUnit) *systemUnit = mAsset.mUnit;
    return true;
}

// Searches the clips in file order, and the first match wins: if clip A instances "walk" and "run"
// and clip B instances "run", the curves of "run" go to A's layer alone. A clip gets its stack
// when one of its animations is first asked for, so a clip that is never asked for leaves no empty
// stack.
OzmAnimLayer* OzmReaderCollada::GetAnimLayerForAnimation(const char* animationId)
{
    if (!mScene) return nullptr;
    for (int i = 0; i < mClips.GetCount(); ++i)
    {
        OzmColladaClip* clip = mClips.GetAt(i);
        if (!clip->mAnimations.Find(animationId ? animationId : "")) continue;
        if (!clip->mLayer)
        {
            OzmAnimStack* stack = OzmAnimStack::Create(mScene, clip->mId.Buffer());
            clip->mLayer = OzmAnimLayer::Create(mScene, "Layer0");
            stack->AddMember(clip->mLayer);
        }
        return clip->mLayer;
    }
    return mDefaultLayer;
}

bool OzmReaderCollada::Read(OzmDocument* document)
{
    // Only a scene is turned away here; another kind of document goes on to the checks of the base
    // reader.
    if (!mOpen && OzmCast<OzmScene>(document))
    {
        GetStatus().SetCode(OzmStatus::eFailure, kUnableToParse);
        return false;
    }
    return OzmReader::Read(document);
}

bool OzmReaderCollada::ReadInto(OzmScene& read)
{
    OzmStatus& status = GetStatus();
    OzmReadReport report(status, mFileName.Buffer(), GetManager().GetUserNotification());
    OzmColladaReadMessages notifier(report, status);
    if (!mParsed)
    {
        status.SetCode(OzmStatus::eFailure, kUnableToParse);
        return false;
    }
    OzmScene* scene = &read;
    // "Take 001" exists after every read, animated or not.
    OzmAnimStack* stack = OzmAnimStack::Create(scene, "Take 001");
    mDefaultLayer = OzmAnimLayer::Create(scene, "Layer0");
    stack->AddMember(mDefaultLayer);
    // Layers left from an earlier read were made in that read's scene, so they are forgotten
    // before the builder can ask for one.
    for (int i = 0; i < mClips.GetCount(); ++i) mClips.GetAt(i)->mLayer = nullptr;
    mScene = scene;
    const OzmXmlElement root = mXml.Root();
    bool ok = root.Is("COLLADA");
    if (ok)
    {
        {
            const OzmColladaLineScope lineScope(notifier, root.Line());
            OzmColladaCheckVersion(root.Attribute("version"), notifier);
        }
        OzmGlobalSettings* settings = scene->GetGlobalSettings();
        if (settings)
        {
            settings->SetAmbientColor(OzmColor(0.0, 0.0, 0.0, 1.0));
            settings->SetSystemUnit(mAsset.mUnit);
            settings->SetAxisSystem(mAsset.mAxis);
        }
        // Without a root asset the scene keeps whatever document info it has.
        if (mAsset.mPresent)
        {
            OzmDocumentInfo* info = OzmDocumentInfo::Create(&GetManager(), "");
            info->mAuthor = mAsset.mAuthor;
            info->mComment = mAsset.mComment;
            info->mTitle = mAsset.mTitle;
            info->mSubject = mAsset.mSubject;
            info->mKeywords = mAsset.mKeywords;
            info->mRevision = mAsset.mRevision;
            scene->SetDocumentInfo(info);
        }
        OzmColladaSceneBuilder builder(GetManager(), status, mXml, notifier);
        builder.SetFileName(mFileName.Buffer());
        // The lambda captures nothing; the reader travels as the context pointer and is cast back
        // inside.
        builder.SetLayerSource(
            [](void* context, const char* id) {
                return static_cast<OzmReaderCollada*>(context)->GetAnimLayerForAnimation(id);
            },
            this);
        builder.Build(*scene, &mAsset.mUnit, mElementCount);
        // No <animation_clip> gives "Take 001" a span: it takes that of its keys.
        SpanTheKeys(*stack, *mDefaultLayer);
        // Names a writer encoded or marked as clashes come back as they were.
        OzmNameClashStrategyCollada().DecodeScene(scene);
    }
    else
    {
        // A failure recorded earlier keeps its code and text.
        if (!status.Error()) status.SetCode(OzmStatus::eFailure, kUnableToParse);
        OzmString why("the root element is <");
        why += root.Name();
        why += ">, not <COLLADA>";
        ReadStop().AtLine(root.Line(), why.Buffer());
        const OzmColladaLineScope lineScope(notifier, root.Line());
        notifier.Error("Unable to parse xml/dae file\n");
    }
    // Runs on both paths. With mScene null again, GetAnimLayerForAnimation answers null, and with
    // mParsed false the next ReadInto fails until a file is opened.
    mXml.Clear();
    mParsed = false;
    mScene = nullptr;
    mDefaultLayer = nullptr;
    return ok && !status.Error();
}

// ---- The "dae" reader row ---------------------------------------------------------------
