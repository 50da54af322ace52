#include "objects/class_registry.h"

#include <cstring>

#include "base/message.h"
#include "objects/callback.h"
#include "objects/collection.h"
#include "objects/container.h"
#include "objects/display_layer.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/object.h"
#include "objects/simple_objects.h"

namespace {
int CompareBytes(const char* a, const char* b)
{
    return std::strcmp(a, b);  // strcmp compares as unsigned char
}

struct NameLess
{
    bool operator()(const OzmClassId& a, const OzmClassId& b) const { return CompareBytes(a.GetName(), b.GetName()) < 0; }
};

typedef OzmSet<OzmClassId, NameLess> ClassSet;

// Emptied by OzmUnregisterClasses; at exit only its nodes remain to free.
ClassSet sClasses;

// Binary search of a tree by a probe that need not be a key; compare(key)
// answers <0, 0, >0 as the probe is below, at or above the key.
template <class Tree, class Compare>
typename Tree::RecordType* FindBy(const Tree& tree, Compare compare)
{
    typename Tree::RecordType* node = tree.GetRoot();
    while (node)
    {
        int order = compare(node->GetKey());
        if (order < 0)
            node = node->GetLeft();
        else if (order > 0)
            node = node->GetRight();
        else
            return node;
    }
    return nullptr;
}

ClassSet::RecordType* FindByName(const char* name)
{
    return FindBy(sClasses, [name](const OzmClassId& key) { return CompareBytes(name, key.GetName()); });
}

// Built-in classes in registration order; parents precede their children.
// A row's slot and allocate function are filled in when its class is built.
// The log message kinds are registered after OzmAnimEvalClassic; the other
// steps that run between rows (the animation curve allocator and key hooks
// after OzmAnimCurveVFCurve, the binding-operator functions after
// OzmBindingOperator) belong to those classes' subsystems.
const OzmBuiltInClass kBuiltIn[] = {
    {"OzmObject", -1, "Object", nullptr, nullptr, &OzmObject::ClassId, &OzmObject::Allocate},
    {"OzmThumbnail", 0, "Thumbnail", nullptr, "Thumbnail::", nullptr, nullptr},
    {"OzmDocumentInfo", 0, "SceneInfo", nullptr, nullptr, &OzmDocumentInfo::ClassId, &OzmDocumentInfo::Allocate},
    {"OzmGeometryWeightedMap", 0, "GeometryWeightedMap", nullptr, "GeometryWeightedMap::", nullptr, nullptr},
    {"OzmPose", 0, "Pose", nullptr, "Pose::", nullptr, nullptr},
    {"OzmControlSetPlug", 0, "ControlSetPlug", "ControlSetPlug", "ControlSetPlug::", nullptr, nullptr},
    {"OzmCharacterPose", 0, "Pose", "CharacterPose", "Pose::", nullptr, nullptr},
    {"OzmIOSettings", 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmCache", 0, "Cache", nullptr, "Cache::", nullptr, nullptr},
    {"OzmGlobalSettings", 0, "GlobalSettings", nullptr, nullptr, nullptr, nullptr},
    {"OzmIOBase", 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmEnvironment", 0, "VOzmEnvironment", nullptr, "VOzmEnvironment::", &OzmEnvironment::ClassId,
     &OzmEnvironment::Allocate},
    {"OzmObjectMetaData", 0, "ObjectMetaData", "ObjectMetaData", "ObjectMetaData::", &OzmObjectMetaData::ClassId,
     &OzmObjectMetaData::Allocate},
    {"OzmCollection", 0, "Collection", nullptr, "Collection::", &OzmCollection::ClassId, &OzmCollection::Allocate},
    {"OzmCollectionExclusive", 13, "CollectionExclusive", nullptr, "CollectionExclusive::", &OzmCollectionExclusive::ClassId,
     &OzmCollectionExclusive::Allocate},
    {"OzmDocument", 13, "Document", nullptr, "Document::", &OzmDocument::ClassId, &OzmDocument::Allocate},
    {"OzmScene", 15, "Scene", nullptr, "Scene::", nullptr, nullptr},
    {"OzmLibrary", 15, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmContainer", 0, "Container", "Container", "Container::", &OzmContainer::ClassId, &OzmContainer::Allocate},
    {"OzmContainerTemplate", 0, "Container", "ContainerTemplate", nullptr, &OzmContainerTemplate::ClassId,
     &OzmContainerTemplate::Allocate},
    {"OzmSceneReference", 0, "SceneReference", "SceneReference", "SceneReference::", nullptr, nullptr},
    {"OzmSelectionSet", 13, "Collection", "SelectionSet", "SelectionSet::", nullptr, nullptr},
    {"OzmSelectionNode", 0, "SelectionNode", nullptr, "SelectionNode::", nullptr, nullptr},
    {"OzmDisplayLayer", 14, "CollectionExclusive", "DisplayLayer", "DisplayLayer::", &OzmDisplayLayer::ClassId,
     &OzmDisplayLayer::Allocate},
    {"OzmMediaClip", 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmAudioLayer", 13, "AudioLayer", nullptr, "AudioLayer::", nullptr, nullptr},
    {"OzmAudio", 24, "Audio", "Clip", "Audio::", nullptr, nullptr},
    {"OzmAnimStack", 13, "AnimationStack", nullptr, "AnimStack::", nullptr, nullptr},
    {"OzmAnimLayer", 13, "AnimationLayer", nullptr, "AnimLayer::", nullptr, nullptr},
    {"OzmAnimCurveNode", 0, "AnimationCurveNode", nullptr, "AnimCurveNode::", nullptr, nullptr},
    {"OzmAnimCurveBase", 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmAnimCurve", 30, "AnimationCurve", nullptr, "AnimCurve::", nullptr, nullptr},
    {"OzmAnimCurveVFCurve", 31, "AnimationCurve", nullptr, nullptr, nullptr, nullptr},
    {"OzmAnimEvaluator", 0, nullptr, nullptr, "AnimEvaluator::", nullptr, nullptr},
    {"OzmAnimEvalClassic", 33, "AnimationEvaluator", nullptr, nullptr, nullptr, nullptr},
    {"OzmImporter", 10, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmExporter", 10, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmCallback", 0, nullptr, nullptr, nullptr, &OzmCallback::ClassId, nullptr},
    {"OzmEmbeddedFileCallback", 37, nullptr, nullptr, nullptr, &OzmEmbeddedFileCallback::ClassId,
     &OzmEmbeddedFileCallback::Allocate},
    {"OzmNode", 0, "Model", nullptr, "Model::", nullptr, nullptr},
    {"OzmGenericNode", 0, "GenericNode", "GenericNode", "", &OzmGenericNode::ClassId, &OzmGenericNode::Allocate},
    {"OzmDeformer", 0, "Deformer", nullptr, "Deformer::", nullptr, nullptr},
    {"OzmSubDeformer", 0, "SubDeformer", nullptr, "SubDeformer::", nullptr, nullptr},
    {"OzmConstraint", 0, "Constraint", "Constraint", "Constraint::", nullptr, nullptr},
    {"OzmVideo", 24, "Video", "Clip", "Video::", nullptr, nullptr},
    {"OzmSurfaceMaterial", 0, "Material", nullptr, "Material::", nullptr, nullptr},
    {"OzmNodeAttribute", 0, "NodeAttribute", "NodeAttribute", "NodeAttribute::", nullptr, nullptr},
    {"OzmSkin", 41, "Deformer", "Skin", nullptr, nullptr, nullptr},
    {"OzmBlendShape", 41, "Deformer", "BlendShape", nullptr, nullptr, nullptr},
    {"OzmVertexCacheDeformer", 41, "Deformer", "VertexCacheDeformer", nullptr, nullptr, nullptr},
    {"OzmCluster", 42, "Deformer", "Cluster", nullptr, nullptr, nullptr},
    {"OzmBlendShapeChannel", 42, "Deformer", "BlendShapeChannel", nullptr, nullptr, nullptr},
    {"OzmConstraintAim", 43, "Constraint", "Aim", nullptr, nullptr, nullptr},
    {"OzmConstraintParent", 43, "Constraint", "Parent-Child", nullptr, nullptr, nullptr},
    {"OzmConstraintPosition", 43, "Constraint", "Position From Positions", nullptr, nullptr, nullptr},
    {"OzmConstraintRotation", 43, "Constraint", "Rotation From Rotations", nullptr, nullptr, nullptr},
    {"OzmConstraintScale", 43, "Constraint", "Scale From Scales", nullptr, nullptr, nullptr},
    {"OzmCharacter", 43, "Constraint", "Character", nullptr, nullptr, nullptr},
    {"OzmConstraintSingleChainIK", 43, "Constraint", "Single Chain IK", nullptr, nullptr, nullptr},
    {"OzmConstraintCustom", 43, "Constraint", "Custom", nullptr, nullptr, nullptr},
    {"OzmCachedEffect", 46, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmLODGroup", 46, "NodeAttribute", "LodGroup", nullptr, nullptr, nullptr},
    {"OzmNull", 46, "NodeAttribute", "Null", nullptr, nullptr, nullptr},
    {"OzmMarker", 46, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmCamera", 46, "NodeAttribute", "Camera", nullptr, nullptr, nullptr},
    {"OzmCameraStereo", 64, "NodeAttribute", "CameraStereo", nullptr, nullptr, nullptr},
    {"OzmCameraSwitcher", 46, "NodeAttribute", "CameraSwitcher", nullptr, nullptr, nullptr},
    {"OzmLight", 46, "NodeAttribute", "Light", nullptr, nullptr, nullptr},
    {"OzmSkeleton", 46, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmOpticalReference", 46, "NodeAttribute", "Optical", nullptr, nullptr, nullptr},
    {"OzmLayerContainer", 46, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmGeometryBase", 70, "Geometry", nullptr, "Geometry::", nullptr, nullptr},
    {"OzmShape", 71, "Geometry", "Shape", nullptr, nullptr, nullptr},
    {"OzmGeometry", 71, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmMesh", 73, "Geometry", "Mesh", nullptr, nullptr, nullptr},
    {"OzmPatch", 73, "Geometry", "Patch", nullptr, nullptr, nullptr},
    {"OzmNurbs", 73, "Geometry", "Nurb", nullptr, nullptr, nullptr},
    {"OzmNurbsSurface", 73, "Geometry", "NurbsSurface", nullptr, nullptr, nullptr},
    {"OzmNurbsCurve", 73, "Geometry", "NurbsCurve", nullptr, nullptr, nullptr},
    {"OzmLine", 73, "Geometry", "Line", nullptr, nullptr, nullptr},
    {"OzmTrimNurbsSurface", 73, "Geometry", "TrimNurbsSurface", nullptr, nullptr, nullptr},
    {"OzmBoundary", 73, "Geometry", "Boundary", nullptr, nullptr, nullptr},
    {"OzmProceduralGeometry", 73, "Geometry", nullptr, nullptr, nullptr, nullptr},
    {"OzmSubDiv", 73, "Geometry", "Subdiv", nullptr, nullptr, nullptr},
    {"OzmImplementation", 0, "Implementation", nullptr, "Implementation::", nullptr, nullptr},
    {"OzmBindingTableBase", 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmBindingTable", 85, "BindingTable", nullptr, "BindingTable::", nullptr, nullptr},
    {"OzmBindingOperator", 85, "BindingOperator", nullptr, "BindingOperator::", nullptr, nullptr},
    {"OzmTexture", 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmFileTexture", 88, "Texture", nullptr, "Texture::", nullptr, nullptr},
    {"OzmLayeredTexture", 88, "LayeredTexture", nullptr, "LayeredTexture::", nullptr, nullptr},
    {"OzmProceduralTexture", 88, "ProceduralTexture", nullptr, "ProceduralTexture::", nullptr, nullptr},
    {"OzmSurfaceLambert", 45, "Material", nullptr, nullptr, nullptr, nullptr},
    {"OzmSurfacePhong", 92, "Material", nullptr, nullptr, nullptr, nullptr},
    {"OzmCameraManipulator", 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmProcessor", 0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmProcessorXRefCopy", 95, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmProcessorXRefCopyUserLibrary", 96, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"OzmProcessorShaderDependency", 95, nullptr, nullptr, nullptr, nullptr, nullptr},
};

constexpr int kBuiltInCount = int(sizeof(kBuiltIn) / sizeof(kBuiltIn[0]));
static_assert(kBuiltInCount == 99);
// The log message kinds are registered right after this row.
constexpr int kLogKindsAfterRow = 34;
static_assert(kLogKindsAfterRow < kBuiltInCount);
}  // namespace

bool OzmClassIdFileNameLess::operator()(const OzmClassId& a, const OzmClassId& b) const
{
    int order = CompareBytes(a.GetOzmFileTypeName(), b.GetOzmFileTypeName());
    if (order == 0) order = CompareBytes(a.GetOzmFileSubTypeName(), b.GetOzmFileSubTypeName());
    return order < 0;
}

OzmClassId OzmRegisterClass(const char* name, const OzmClassId& parent, OzmObjectAllocateFunc allocate,
                            const char* fileTypeName, const char* fileSubTypeName, OzmFileClassMap* fileClasses)
{
    if (FindByName(name ? name : "")) return OzmClassId();
    OzmClassId classId = OzmClassId::CreateRecord(name, parent, allocate, fileTypeName, fileSubTypeName);
    try
    {
        sClasses.Insert(classId);
        if (fileTypeName && fileClasses) fileClasses->Insert(classId);
    }
    catch (...)
    {
        sClasses.Remove(classId);
        classId.Destroy();
        throw;
    }
    return classId;
}

OzmClassId OzmFindClass(const char* name)
{
    ClassSet::RecordType* node = FindByName(name ? name : "");
    return node ? node->GetKey() : OzmClassId();
}

OzmClassId OzmFindFileClass(const OzmFileClassMap& fileClasses, const char* fileTypeName, const char* fileSubTypeName)
{
    const char* type = fileTypeName ? fileTypeName : "";
    const char* subType = fileSubTypeName ? fileSubTypeName : "";
    OzmFileClassMap::RecordType* node = FindBy(fileClasses, [type, subType](const OzmClassId& key) {
        int order = CompareBytes(type, key.GetOzmFileTypeName());
        return order != 0 ? order : CompareBytes(subType, key.GetOzmFileSubTypeName());
    });
    return node ? node->GetKey() : OzmClassId();
}

OzmClassId OzmGetNextClass(const OzmClassId& classId)
{
    ClassSet::RecordType* node;
    if (!classId.IsValid())
        node = sClasses.Minimum();
    else
    {
        node = FindByName(classId.GetName());
        if (node) node = node->Successor();
    }
    return node ? node->GetKey() : OzmClassId();
}

int OzmGetClassCount()
{
    return sClasses.GetCount();
}

const OzmBuiltInClass* OzmGetBuiltInClasses(int* count)
{
    if (count) *count = kBuiltInCount;
    return kBuiltIn;
}

void OzmRegisterBuiltInClasses(OzmFileClassMap* fileClasses)
{
    OzmClassId ids[kBuiltInCount];
    for (int i = 0; i < kBuiltInCount; ++i)
    {
        if (i == kLogKindsAfterRow + 1) OzmRegisterBuiltInLogMsgTypes();
        const OzmBuiltInClass& row = kBuiltIn[i];
        if (!row.mSlot) continue;
        OzmClassId parent = row.mParent >= 0 ? ids[row.mParent] : OzmClassId();
        ids[i] = OzmRegisterClass(row.mName, parent, row.mAllocate, row.mFileTypeName, row.mFileSubTypeName, fileClasses);
        if (row.mPrefix) ids[i].SetObjectTypePrefix(row.mPrefix);
        *row.mSlot = ids[i];
    }
}

void OzmUnregisterClasses()
{
    OzmUnregisterBuiltInLogMsgTypes();
    while (ClassSet::RecordType* first = sClasses.Minimum())
    {
        OzmClassId classId = first->GetKey();
        sClasses.RemoveNode(first);
        classId.Destroy();
    }
    // The slots would dangle; invalid, they answer as before the first manager.
    for (const OzmBuiltInClass& row : kBuiltIn)
        if (row.mSlot) *row.mSlot = OzmClassId();
}
