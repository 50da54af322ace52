#include "fileio/native/v7/reader_ozm7_impl.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "animation/anim_curve.h"
#include "animation/audio.h"
#include "fileio/io_settings.h"
#include "fileio/native/ozm_io.h"
#include "fileio/native/property_record.h"
#include "fileio/native/v7/anim_records.h"
#include "fileio/native/v7/geometry_records.h"
#include "fileio/native/v7/model_records.h"
#include "fileio/progress.h"
#include "fileio/reader.h"
#include "fileio/statistics.h"
#include "objects/document.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"

namespace {
// Names and kinds read from a record are cut to these sizes.
constexpr size_t kMaxName = 1022;
constexpr size_t kMaxKind = 31;

struct Text
{
    char mBuffer[kMaxName + 1];
    const char* c_str() const { return mBuffer; }
    void Take(const char* from, size_t limit = kMaxName)
    {
        size_t length = strnlen(from ? from : "", limit);
        std::memcpy(mBuffer, from ? from : "", length);
        mBuffer[length] = '\0';
    }
};

enum class Scope
{
    eAny,
    eSceneOnly,  // ignored outside a scene
    eInScene     // a generic object outside a scene
};

enum class Option
{
    eNone,
    eShape,
    eAnimation,
    eAudio,
    eAnimationOrAudio
};

enum class Kind
{
    eClass,           // an object of the named class
    eGeneric,         // a class resolved from type and sub-type under the named parent
    eIgnore,          // no object
    ePluginParameters,
    eNodeAttribute,
    eMaterial,
    eTexture,
    eGlobalSettings,
    eSceneReference,
    eConstraint,  // a constraint of the class named by the sub-type
    eModel,
    ePose,
    eSelectionNode,
    eCharacter,
    eCharacterPose
};
}  // namespace

// One row of the dispatch table: the first row whose type and sub-type
// (null: any) match a record decides what it becomes.
struct OzmReaderOzm7Impl::Row
{
    const char* mType;
    const char* mSubType;
    Kind mKind;
    const char* mClass;  // the class made, or the parent of a generic class
    Scope mScope;
    Option mOption;
    bool mVersion;  // the body starts with an unused "Version"
};

namespace {
// clang-format off
const OzmReaderOzm7Impl::Row kRows[] = {
    {"PluginParameters", nullptr, Kind::ePluginParameters, nullptr, Scope::eAny, Option::eNone, false},
    {"SceneInfo", nullptr, Kind::eIgnore, nullptr, Scope::eAny, Option::eNone, false},
    {"Model", nullptr, Kind::eModel, "OzmNode", Scope::eAny, Option::eNone, false},
    {"NodeAttribute", nullptr, Kind::eNodeAttribute, "OzmNodeAttribute", Scope::eAny, Option::eNone, false},
    {"Geometry", "Mesh", Kind::eClass, "OzmMesh", Scope::eAny, Option::eNone, false},
    // Seam(OzmNurbs): "Nurb" records
    {"Geometry", "Nurb", Kind::eClass, "OzmNurbs", Scope::eAny, Option::eNone, false},
    // Seam(OzmNurbsSurface): "NurbsSurface" records
    {"Geometry", "NurbsSurface", Kind::eClass, "OzmNurbsSurface", Scope::eAny, Option::eNone, false},
    // Seam(OzmPatch): "Patch" records
    {"Geometry", "Patch", Kind::eClass, "OzmPatch", Scope::eAny, Option::eNone, false},
    // Seam(OzmNurbsCurve): "NurbsCurve" records
    {"Geometry", "NurbsCurve", Kind::eClass, "OzmNurbsCurve", Scope::eAny, Option::eNone, false},
    // Seam(OzmTrimNurbsSurface): "TrimNurbsSurface" records
    {"Geometry", "TrimNurbsSurface", Kind::eClass, "OzmTrimNurbsSurface", Scope::eAny, Option::eNone, false},
    // Seam(OzmBoundary): "Boundary" records
    {"Geometry", "Boundary", Kind::eClass, "OzmBoundary", Scope::eAny, Option::eNone, false},
    {"Geometry", "Line", Kind::eClass, "OzmLine", Scope::eAny, Option::eNone, false},
    {"Geometry", "Shape", Kind::eClass, "OzmShape", Scope::eAny, Option::eShape, false},
    {"Geometry", nullptr, Kind::eGeneric, "OzmGeometry", Scope::eAny, Option::eNone, false},
    {"Material", nullptr, Kind::eMaterial, "OzmSurfaceMaterial", Scope::eAny, Option::eNone, false},
    // Seam(OzmFileTexture): "Texture" records
    {"Texture", nullptr, Kind::eTexture, "OzmFileTexture", Scope::eAny, Option::eNone, false},
    // Seam(OzmThumbnail): "Thumbnail" records
    {"Thumbnail", nullptr, Kind::eClass, "OzmThumbnail", Scope::eAny, Option::eNone, false},
    // Seam(OzmVideo): "Video" records
    {"Video", nullptr, Kind::eClass, "OzmVideo", Scope::eAny, Option::eNone, false},
    // Seam(OzmReaderOzm7Impl): the "Container" record's embedded template files
    {"Container", nullptr, Kind::eClass, "OzmContainer", Scope::eInScene, Option::eNone, false},
    {"Deformer", "Skin", Kind::eClass, "OzmSkin", Scope::eSceneOnly, Option::eNone, false},
    {"Deformer", "Cluster", Kind::eClass, "OzmCluster", Scope::eSceneOnly, Option::eNone, false},
    // Seam(OzmVertexCacheDeformer): "VertexCacheDeformer" records
    {"Deformer", "VertexCacheDeformer", Kind::eClass, "OzmVertexCacheDeformer", Scope::eSceneOnly, Option::eNone, true},
    {"Deformer", "BlendShape", Kind::eClass, "OzmBlendShape", Scope::eSceneOnly, Option::eShape, true},
    {"Deformer", "BlendShapeChannel", Kind::eClass, "OzmBlendShapeChannel", Scope::eSceneOnly, Option::eShape, false},
    {"Deformer", nullptr, Kind::eGeneric, "OzmDeformer", Scope::eSceneOnly, Option::eNone, false},
    {"Pose", "CharacterPose", Kind::eCharacterPose, "OzmCharacterPose", Scope::eSceneOnly, Option::eNone, false},
    {"Pose", "BindPose", Kind::ePose, "OzmPose", Scope::eSceneOnly, Option::eNone, false},
    {"Pose", "RestPose", Kind::ePose, "OzmPose", Scope::eSceneOnly, Option::eNone, false},
    {"GenericNode", nullptr, Kind::eClass, "OzmGenericNode", Scope::eAny, Option::eNone, true},
    {"Constraint", "Character", Kind::eCharacter, "OzmCharacter", Scope::eAny, Option::eNone, false},
    {"Constraint", nullptr, Kind::eConstraint, "OzmConstraint", Scope::eAny, Option::eNone, false},
    {"ControlSetPlug", "ControlSetPlug", Kind::eClass, "OzmControlSetPlug", Scope::eInScene, Option::eNone, true},
    {"ControlSetPlug", nullptr, Kind::eIgnore, nullptr, Scope::eAny, Option::eNone, false},
    // Seam(OzmCache): "Cache" records
    {"Cache", nullptr, Kind::eClass, "OzmCache", Scope::eInScene, Option::eNone, false},
    {"GlobalSettings", nullptr, Kind::eGlobalSettings, nullptr, Scope::eInScene, Option::eNone, false},
    // Seam(OzmImplementation): "Implementation" records
    {"Implementation", nullptr, Kind::eClass, "OzmImplementation", Scope::eAny, Option::eNone, true},
    // Seam(OzmBindingTable): "BindingTable" records
    {"BindingTable", nullptr, Kind::eClass, "OzmBindingTable", Scope::eAny, Option::eNone, false},
    // Seam(OzmBindingOperator): "BindingOperator" records
    {"BindingOperator", nullptr, Kind::eClass, "OzmBindingOperator", Scope::eAny, Option::eNone, false},
    {"SelectionNode", nullptr, Kind::eSelectionNode, "OzmSelectionNode", Scope::eAny, Option::eNone, false},
    {"Collection", "SelectionSet", Kind::eClass, "OzmSelectionSet", Scope::eAny, Option::eNone, false},
    {"Collection", nullptr, Kind::eClass, "OzmCollection", Scope::eAny, Option::eNone, true},
    {"Document", nullptr, Kind::eClass, "OzmDocument", Scope::eAny, Option::eNone, true},
    // Seam(OzmLayeredTexture): "LayeredTexture" records
    {"LayeredTexture", nullptr, Kind::eClass, "OzmLayeredTexture", Scope::eAny, Option::eNone, false},
    // Seam(OzmProceduralTexture): "ProceduralTexture" records
    {"ProceduralTexture", nullptr, Kind::eClass, "OzmProceduralTexture", Scope::eAny, Option::eNone, false},
    {"ObjectMetaData", nullptr, Kind::eClass, "OzmObjectMetaData", Scope::eAny, Option::eNone, false},
    {"AnimationStack", nullptr, Kind::eClass, "OzmAnimStack", Scope::eAny, Option::eAnimationOrAudio, false},
    {"AnimationLayer", nullptr, Kind::eClass, "OzmAnimLayer", Scope::eAny, Option::eAnimation, false},
    {"AnimationCurveNode", nullptr, Kind::eClass, "OzmAnimCurveNode", Scope::eAny, Option::eAnimation, false},
    {"AnimationCurve", nullptr, Kind::eClass, "OzmAnimCurve", Scope::eAny, Option::eAnimation, false},
    {"AudioLayer", nullptr, Kind::eClass, "OzmAudioLayer", Scope::eAny, Option::eAudio, false},
    {"Audio", nullptr, Kind::eClass, "OzmAudio", Scope::eAny, Option::eAudio, false},
    {"SceneReference", nullptr, Kind::eSceneReference, "OzmSceneReference", Scope::eAny, Option::eNone, false},
};
// clang-format on
const OzmReaderOzm7Impl::Row kGenericRow{nullptr, nullptr, Kind::eGeneric, "OzmObject", Scope::eAny, Option::eNone,
                                         false};

bool IsIdValue(OzmIO& io)
{
    if (io.GetRemainingValueCount() < 1) return false;
    if (!io.IsBinary()) return true;
    char code = io.GetNextValueType();
    return code == 'L' || code == 'I';
}

bool IsStringValue(OzmIO& io)
{
    return io.GetRemainingValueCount() >= 1 && (!io.IsBinary() || io.GetNextValueType() == 'S');
}
}  // namespace

OzmReaderOzm7Impl::OzmReaderOzm7Impl(OzmIO& io, OzmManager& manager, OzmStatus& status)
    : mIO(io), mManager(manager), mStatus(status)
{}

OzmReaderOzm7Impl::~OzmReaderOzm7Impl()
{
    ClearTypeNames();
    ClearReferenceTable();
}

void OzmReaderOzm7Impl::ReadOptions(const OzmIOSettings* settings)
{
    if (!settings) return;
    mOptions.mShape = settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Shape", true);
    mOptions.mAnimation = settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Animation", true);
    mOptions.mAudio = settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Audio", true);
    mOptions.mConstraint = settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Constraint", true);
    mOptions.mExtractEmbeddedData = settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|ExtractEmbeddedData", true);
    mOptions.mKeepProducerCamSrcObj =
        settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|KeepProducerCamSrcObj", false);
    mOptions.mExtractFolder = settings->GetStringProp("Import|IncludeGrp|EmbedTexture|ExtractFolder", OzmString());
    const char* prefix = "Import|AdvOptGrp|FileFormat|Ozm|";
    auto option = [&](const char* name, bool fallback) {
        char path[128];
        std::snprintf(path, sizeof(path), "%s%s", prefix, name);
        return settings->GetBoolProp(path, fallback);
    };
    OzmGeometryReadOptions& g = mGeometryOptions;
    g.mStrict = !option("RelaxedOzmCheck", false);
    g.mLink = option("Link", true);
    g.mShape = mOptions.mShape;
    g.mNormal = option("LayerElementNormal", true);
    g.mBinormal = option("LayerElementBinormal", true);
    g.mTangent = option("LayerElementTangent", true);
    g.mVertexColor = option("LayerElementVertexColor", true);
    g.mPolygroup = option("LayerElementPolygroup", true);
    g.mSmoothing = option("LayerElementSmoothing", true);
    g.mUserData = option("LayerElementUserData", true);
    g.mVisibility = option("LayerElementVisibility", true);
    g.mEdgeCrease = option("LayerElementEdgeCrease", true);
    g.mVertexCrease = option("LayerElementVertexCrease", true);
    g.mHole = option("LayerElementHole", true);
    g.mLegacyShapeNormals = option("CalculateLegacyShapeNormal", true);
}

void OzmReaderOzm7Impl::ClearTypeNames()
{
    for (int i = 0; i < mTypeNames.GetCount(); ++i) delete mTypeNames.GetAt(i);
    mTypeNames.Clear();
}

void OzmReaderOzm7Impl::Begin(OzmObject* document)
{
    mTemplates.Clear();
    ClearTypeNames();
    mObjects.clear();
    mIds.clear();
    mReferences.Clear();
    ClearReferenceTable();
    mDocumentRootIds.Clear();
    mSkippedConnections = 0;
    mCanceled = false;
    mDocument = document;
    mScene = document && document->Is(OzmScene::ClassId) ? static_cast<OzmScene*>(document) : nullptr;
}

// ---- Ids ---------------------------------------------------------------------

void OzmReaderOzm7Impl::MapObject(OzmInt64 id, OzmObject* object)
{
    if (!object) return;
    mObjects.try_emplace(id, object);
    mIds.try_emplace(object, id);
}

OzmObject* OzmReaderOzm7Impl::FindObject(OzmInt64 id) const
{
    if (id == 0 && mScene) return mScene->GetRootNode();
    auto found = mObjects.find(id);
    return found == mObjects.end() ? nullptr : found->second;
}

void OzmReaderOzm7Impl::UnmapObject(const OzmObject* object)
{
    auto found = mIds.find(object);
    if (found == mIds.end()) return;
    auto mapped = mObjects.find(found->second);
    if (mapped != mObjects.end() && mapped->second == object) mObjects.erase(mapped);
    mIds.erase(found);
}

bool OzmReaderOzm7Impl::FindId(const OzmObject* object, OzmInt64& id) const
{
    auto found = mIds.find(object);
    if (found == mIds.end()) return false;
    id = found->second;
    return true;
}

void OzmReaderOzm7Impl::MapReference(const char* name, OzmObject* object)
{
    if (name && *name && !mReferences.Find(name)) mReferences.Add(name, object);
}

// ---- Definitions -------------------------------------------------------------

bool OzmReaderOzm7Impl::ReadDefinitions()
{
    ClearTypeNames();
    if (!mIO.BeginFieldRead("Definitions")) return true;
    if (!mIO.BeginBlockRead())
    {
        mIO.EndFieldRead();
        return true;
    }
    mIO.ReadFieldInt("Version", 0);
    OzmNameSet seen(64, true);
    Text type;
    Text className;
    while (mIO.BeginFieldRead("ObjectType"))
    {
        type.Take(mIO.ReadValueString());
        const bool character = std::strcmp(type.c_str(), "Character") == 0;
        if (character) type.Take("Constraint");
        if (seen.Find(type.c_str()))
        {
            mIO.EndFieldRead();
            continue;
        }
        seen.Add(type.c_str(), nullptr);
        mTypeNames.Add(new OzmString(type.c_str()));
        if (mIO.BeginBlockRead())
        {
            while (mIO.BeginFieldRead("PropertyTemplate"))
            {
                className.Take(mIO.ReadValueString());
                if (mIO.BeginBlockRead())
                {
                    // Only a class of the declared type gets a template: the
                    // file names no other class into being.
                    OzmClassId classId = mManager.FindClass(className.c_str());
                    const char* classType = classId.GetOzmFileTypeName(true);
                    bool allowed = classId.IsValid() && !classId.Is(OzmDocument::ClassId) &&
                                   (strcasecmp(classType, type.c_str()) == 0 ||
                                    (character && strcasecmp(classType, "Character") == 0));
                    if (allowed && !mTemplates.Find(classId))
                        if (OzmObject* object = OzmCreateTemplateObject(&mManager, classId))
                        {
                            OzmReadProperties70(mIO, *object, mStatus, &mTypeWords);
                            mTemplates.Add(classId, object);
                        }
                    mIO.EndBlockRead();
                }
                mIO.EndFieldRead();
            }
            mIO.EndBlockRead();
        }
        mIO.EndFieldRead();
    }
    mIO.EndBlockRead();
    mIO.EndFieldRead();
    return true;
}

void OzmReaderOzm7Impl::ReadDefinitionCounts(OzmStatistics& statistics)
{
    if (!mIO.SelectSection(0)) return;
    if (mIO.BeginFieldRead("Definitions"))
    {
        if (mIO.BeginBlockRead())
        {
            Text type;
            while (mIO.BeginFieldRead("ObjectType"))
            {
                type.Take(mIO.ReadValueString());
                int count = 0;
                if (mIO.BeginBlockRead())
                {
                    count = mIO.ReadFieldInt("Count", 0);
                    mIO.EndBlockRead();
                }
                // Constraints the import leaves out are not counted either.
                if (mOptions.mConstraint || std::strcmp(type.c_str(), "Constraint") != 0)
                    statistics.AddItem(type.c_str(), count);
                mIO.EndFieldRead();
            }
            mIO.EndBlockRead();
        }
        mIO.EndFieldRead();
    }
    mIO.ClearCurrentBlock();
    mIO.FinishSection();
}

// ---- Objects -----------------------------------------------------------------

const OzmReaderOzm7Impl::Row* OzmReaderOzm7Impl::FindRow(const char* type, const char* subType) const
{
    for (const auto& row : kRows)
        if (std::strcmp(row.mType, type) == 0 && (!row.mSubType || std::strcmp(row.mSubType, subType) == 0))
            return &row;
    return &kGenericRow;
}

void OzmReaderOzm7Impl::NotSupported(const char* type, const char* subType)
{
    // Kinds whose classes the SDK does not define (their rows carry the
    // class that waits): the record is not read, and the read says so
    // rather than dropping the object unseen.
    mStatus.SetCode(OzmStatus::eFailure, "[%s] %s records are not supported yet", type, *subType ? subType : type);
}

void OzmReaderOzm7Impl::ReadObjectProperties(OzmObject* object)
{
    if (!object) return;
    if (mProgress && !mProgressPaused) mProgress->Update(1.0f, object->GetName());
    OzmReadProperties70(mIO, *object, mStatus, &mTypeWords);
}

bool OzmReaderOzm7Impl::ReadProperties70(OzmObject* object)
{
    return !object || OzmReadProperties70(mIO, *object, mStatus, &mTypeWords);
}

OzmObject* OzmReaderOzm7Impl::CreateForRow(const Row& row, const char* type, const char* subType, const char* name,
                                           OzmInt64 id, OzmObject* referenced)
{
    OzmClassId classId = mManager.FindClass(row.mClass);
    if (!classId.IsValid())
    {
        NotSupported(type, subType);
        return nullptr;
    }
    switch (row.mKind)
    {
    case Kind::eGeneric:
        classId = OzmResolveFileClass(&mManager, type, subType, classId);
        break;
    case Kind::eNodeAttribute:
    {
        if (id == 0) return nullptr;
        OzmClassId own = OzmNodeAttributeClassForSubType(mManager, subType);
        if (own.IsValid())
        {
            classId = own;
            break;
        }
        OzmClassId found = mManager.FindOzmFileClass(type, subType);
        classId = found.IsValid() && found.Is(classId) ? found : OzmResolveFileClass(&mManager, type, subType, classId);
        break;
    }
    default:
        break;
    }
    bool cloned = false;
    return OzmCreateFromTemplate(&mManager, name, referenced, classId, &mTemplates, &cloned);
}

bool OzmReaderOzm7Impl::ReadObject(OzmObject* container, const char* type, const char* subType, const char* name,
                                   OzmInt64 id, OzmObject* referenced)
{
    // An earlier record's error outlives this record's success. Copied only
    // when there is one, which is rare.
    OzmStatus before;
    if (mStatus.Error()) before = mStatus;
    if (OzmObject* root = FindDocumentRoot(type, id))
    {
        ReadObjectProperties(root);
        return true;
    }
    const Row* row = FindRow(type, subType);
    const bool inScene = container && container->Is(OzmScene::ClassId);
    if (row->mScope == Scope::eSceneOnly && !inScene) return true;
    if (row->mScope == Scope::eInScene && !inScene) row = &kGenericRow;

    bool optionOn = true;
    switch (row->mOption)
    {
    case Option::eShape:
        optionOn = mOptions.mShape;
        break;
    case Option::eAnimation:
        optionOn = mOptions.mAnimation;
        break;
    case Option::eAudio:
        optionOn = mOptions.mAudio;
        break;
    case Option::eAnimationOrAudio:
        optionOn = mOptions.mAnimation || mOptions.mAudio;
        break;
    case Option::eNone:
        break;
    }
    // A shape record without its option is read as a generic geometry.
    if (!optionOn && std::strcmp(type, "Geometry") == 0) row = FindRow(type, "");
    else if (!optionOn) return true;

    switch (row->mKind)
    {
    case Kind::eIgnore:
        return true;
    case Kind::ePluginParameters:
        // The name is the plug-in's, the sub-type its version.
        if (mDriver) mDriver->ReadPluginParameters(name, subType);
        return true;
    case Kind::eConstraint:
        if (ReadConstraintRecord(container, subType, name, id)) return true;
        row = &kGenericRow;  // a sub-type that names no constraint class
        break;
    case Kind::eCharacterPose:
        ReadCharacterPoseRecord(container, name, id);
        return true;
    case Kind::eMaterial:
        ReadMaterialRecord(container, subType, name, id, referenced);
        if (!mStatus.Error() && before.Error()) mStatus = before;
        return true;
    case Kind::eGlobalSettings:
        if (mScene) ReadObjectProperties(reinterpret_cast<OzmObject*>(mScene->GetGlobalSettings()));
        return true;
    case Kind::eTexture:
    {
        OzmClassId custom = mManager.FindClass("QURNTextureDefinition");
        if (custom.IsValid())
        {
            Row named = *row;
            named.mClass = "QURNTextureDefinition";
            OzmObject* object = CreateForRow(named, type, subType, name, id, referenced);
            if (object)
            {
                MapObject(id, object);
                container->ConnectSrcObject(object);
                ReadObjectProperties(object);
            }
            return true;
        }
        break;
    }
    default:
        break;
    }

    OzmObject* object = CreateForRow(*row, type, subType, name, id, referenced);
    if (object)
    {
        if (row->mKind == Kind::eSceneReference)
            mManager.AddReference(object);
        else
        {
            MapObject(id, object);
            container->ConnectSrcObject(object);
        }
        if (row->mVersion) mIO.ReadFieldInt("Version", 100);
        switch (row->mKind)
        {
        case Kind::eModel:
            ReadModel(object);
            break;
        case Kind::eNodeAttribute:
            ReadNodeAttribute(object, subType);
            break;
        case Kind::ePose:
            ReadPose(object, subType);
            break;
        case Kind::eSelectionNode:
            ReadSelectionNode(object);
            break;
        case Kind::eCharacter:
            ReadCharacter(object);
            break;
        default:
            if (object->Is(OzmAudio::ClassId))
            {
                ReadAudio(object);
                break;
            }
            ReadObjectProperties(object);
            if (object->Is(OzmAnimCurve::ClassId))
            {
                OzmReadAnimCurveContent(mIO, mStatus, *static_cast<OzmAnimCurve*>(object));
                break;
            }
            if (!OzmReadGeometryRecordBody(mIO, mStatus, mGeometryOptions, object, container))
            {
                // A mesh naming points it lacks, or a target with more points
                // than indices, is not kept.
                UnmapObject(object);
                object->Destroy();
                return true;
            }
            break;
        }
    }
    if (!mStatus.Error() && before.Error()) mStatus = before;
    return true;
}

bool OzmReaderOzm7Impl::ReadObjects(OzmObject* document)
{
    if (!document || !mIO.BeginFieldRead("Objects")) return true;
    if (!mIO.BeginBlockRead())
    {
        mIO.EndFieldRead();
        return true;
    }

    // Nodes and their attributes first, textures before videos; constraints
    // and the timeline kinds last.
    OzmArray<const char*> order;
    for (int i = 0; i < mTypeNames.GetCount(); ++i) order.Add(mTypeNames.GetAt(i)->Buffer());
    auto moveTo = [&order](const char* name, bool front) {
        for (int i = 0; i < order.GetCount(); ++i)
            if (std::strcmp(order.GetAt(i), name) == 0)
            {
                const char* taken = order.RemoveAt(i);
                if (front)
                    order.InsertAt(0, taken);
                else
                    order.Add(taken);
                return;
            }
    };
    for (const char* name : {"Video", "Texture", "ProceduralTexture", "Material", "Model", "NodeAttribute"})
        moveTo(name, true);
    for (const char* name : {"Constraint", "TimelineX", "TimelineXTrack", "Clip", "Folder"}) moveTo(name, false);

    Text name;
    Text subType;
    Text referenceName;
    for (int t = 0; t < order.GetCount() && !mCanceled; ++t)
    {
        const char* type = order.GetAt(t);
        while (!mCanceled && mIO.BeginFieldRead(type))
        {
            OzmInt64 id = IsIdValue(mIO) ? mIO.ReadValueInt64() : 0;
            name.Take(OzmObject::StripPrefix(mIO.ReadValueString()));
            subType.Take(mIO.ReadValueString());
            OzmObject* referenced = nullptr;
            OzmObject* container = document;
            while (IsStringValue(mIO))
            {
                const char* word = mIO.ReadValueString();
                if (std::strcmp(word, "ReferenceTo") == 0 && IsStringValue(mIO))
                {
                    referenceName.Take(mIO.ReadValueString());
                    referenced = FindReference(referenceName.c_str());
                }
                else if (std::strcmp(word, "Doc") == 0 && IsIdValue(mIO))
                {
                    OzmObject* found = FindObject(mIO.ReadValueInt64());
                    if (found && found->Is(OzmDocument::ClassId)) container = found;
                }
                else
                    break;
            }
            if (mIO.BeginBlockRead())
            {
                ReadObject(container, type, subType.c_str(), name.c_str(), id, referenced);
                mIO.EndBlockRead();
                if (mProgress && mProgress->IsCanceled()) mCanceled = true;
            }
            mIO.EndFieldRead();
            if (mStatus.GetCode() == OzmStatus::eInvalidFile)
            {
                mStatus.SetCode(OzmStatus::eInvalidFile, "File is corrupted: '%s'", mIO.GetFileName());
                mCanceled = true;
            }
        }
    }
    mIO.EndBlockRead();
    mIO.EndFieldRead();
    return !mCanceled;
}

// ---- Connections -------------------------------------------------------------

void OzmReaderOzm7Impl::ReportSkippedConnection(const char* kind, OzmInt64 source, OzmInt64 destination)
{
    ++mSkippedConnections;
    OzmUserNotification* notification = mManager.GetUserNotification();
    if (!notification || !notification->IsInitialized()) return;
    char text[128];
    std::snprintf(text, sizeof(text), "Connection %s from %" PRId64 " to %" PRId64 " names no object read; skipped",
                  kind, static_cast<int64_t>(source), static_cast<int64_t>(destination));
    notification->AddDetail(OzmUserNotification::eFileIONotify, text);
}

bool OzmReaderOzm7Impl::ReadConnections(OzmObject* document)
{
    if (!mIO.BeginFieldRead("Connections")) return true;
    if (!mIO.BeginBlockRead())
    {
        mIO.EndFieldRead();
        return true;
    }
    Text kindText;
    Text sourceName;
    Text destinationName;
    while (mIO.BeginFieldRead("C"))
    {
        if (mProgress && !mProgressPaused) mProgress->Update(1.0f, "");
        kindText.Take(mIO.ReadValueString(), kMaxKind);
        const char* kind = kindText.c_str();
        const bool known = std::strlen(kind) == 2 &&
                           (!std::strcmp(kind, "OO") || !std::strcmp(kind, "OD") || !std::strcmp(kind, "OP") ||
                            !std::strcmp(kind, "EP") || !std::strcmp(kind, "PO") || !std::strcmp(kind, "PP"));
        if (!known)
        {
            mIO.EndFieldRead();
            continue;
        }
        const bool sourceIsProperty = kind[0] == 'P';
        const bool destinationIsProperty = kind[1] == 'P';
        const bool sourceIsDocument = kind[0] == 'E';

        bool complete = true;
        OzmInt64 sourceId = 0;
        OzmInt64 destinationId = 0;
        OzmObject* source = document;
        if (!sourceIsDocument)
        {
            complete = IsIdValue(mIO);
            sourceId = complete ? mIO.ReadValueInt64() : 0;
            source = complete ? FindObject(sourceId) : nullptr;
            if (sourceIsProperty)
            {
                complete = complete && IsStringValue(mIO);
                sourceName.Take(complete ? mIO.ReadValueString() : "");
            }
        }
        complete = complete && IsIdValue(mIO);
        destinationId = complete ? mIO.ReadValueInt64() : 0;
        OzmObject* destination = complete ? FindObject(destinationId) : nullptr;
        if (destinationIsProperty)
        {
            complete = complete && IsStringValue(mIO);
            destinationName.Take(complete ? mIO.ReadValueString() : "");
        }

        OzmProperty sourceProperty;
        OzmProperty destinationProperty;
        if (source && sourceIsProperty) sourceProperty = source->RootProperty.FindHierarchical(sourceName.c_str());
        if (destination && destinationIsProperty)
            destinationProperty = destination->RootProperty.FindHierarchical(destinationName.c_str());
        if (!complete || !source || !destination || (sourceIsProperty && !sourceProperty.IsValid()) ||
            (destinationIsProperty && !destinationProperty.IsValid()))
        {
            ReportSkippedConnection(kind, sourceId, destinationId);
            mIO.EndFieldRead();
            continue;
        }

        OzmProperty target = destinationIsProperty ? destinationProperty : destination->RootProperty;
        if (sourceIsProperty)
        {
            if (!target.IsConnectedSrcProperty(sourceProperty)) target.ConnectSrcProperty(sourceProperty);
        }
        else if (destinationIsProperty)
        {
            if (!target.IsConnectedSrcObject(source)) target.ConnectSrcObject(source);
        }
        else if (!target.IsConnectedSrcObject(source))
            target.ConnectSrcObject(source);
        else
        {
            // A texture may be layered twice, and a material given to a node twice.
            OzmClassId layered = mManager.FindClass("OzmLayeredTexture");
            OzmClassId texture = mManager.FindClass("OzmTexture");
            OzmClassId material = mManager.FindClass("OzmSurfaceMaterial");
            bool twice = (layered.IsValid() && destination->Is(layered) && texture.IsValid() && source->Is(texture)) ||
                         (destination->Is(OzmNode::ClassId) && material.IsValid() && source->Is(material));
            if (twice) target.ConnectSrcObject(source);
        }
        mIO.EndFieldRead();
    }
    mIO.EndBlockRead();
    mIO.EndFieldRead();
    return true;
}
