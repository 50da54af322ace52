/*
 * Checks a scene, or a single object, for broken hierarchy, out-of-range indices, undersized
 * arrays and invalid settings. Validate looks for cycles first and then runs the checks its bits
 * select; ValidateObjectArrays runs the geometry checks on one object. Those two return true for
 * good data, whereas the check methods return true for a failure. Each check builds its text in
 * the shared mMessage and then calls Report, so the text must be complete before that call and is
 * overwritten by the next one. In repair mode some bad data is emptied or destroyed as well as
 * reported.
 */
#include "animation/scene_validator.h"

#include <climits>
#include <unordered_map>

#include "animation/anim_curve.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "base/alloc.h"
#include "geometry/cluster.h"
#include "geometry/geometry_data_checks.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/line.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_curve.h"
#include "geometry/nurbs_surface.h"
#include "geometry/patch.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "geometry/surface_material.h"
#include "objects/status.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "scenegraph/selection.h"

namespace {

constexpr auto kMalformedScene = OzmStatus::EStatusCode(8);

// Reads an element's index array in place for the length of a check.
class IndexRead
{
public:
    // Leaves either a pointer with a positive count or null with 0, so callers need no test of
    // their own. A null array, an empty one and a refused lock all look like an empty list.
    explicit IndexRead(OzmLayerElementArrayTemplate<int>* array) : mArray(array)
    {
        if (!mArray) return;
        mCount = mArray->GetCount();
        if (mCount > 0) mData = mArray->GetLocked(OzmLayerElementArray::eReadLock);
        if (!mData) mCount = 0;
    }
    // The pointer is set only by a lock that succeeded, so each lock is released exactly once.
    ~IndexRead()
    {
        if (mData) mArray->Release(&mData);
    }
    // A copy would hold the same pointer and release the lock a second time.
    IndexRead(const IndexRead&) = delete;
    IndexRead& operator=(const IndexRead&) = delete;
    const int* Data() const { return static_cast<const int*>(mData); }
    int Count() const { return mCount; }

private:
    OzmLayerElementArrayTemplate<int>* mArray;
    void* mData = nullptr;
    int mCount = 0;
};

// The first value outside [low, high), or -1; a high of 0 or less is not
// tested. A min/max pass answers the common all-good case.
int FirstOutside(const int* values, int count, int low, int high)
{
    if (!values || count <= 0) return -1;
    // No value can lie in an empty range: with low 5 and high 3 the very first one is already
    // outside.
    if (high > 0 && high <= low) return 0;
    // Without an upper bound every value from low up to the largest int is good.
    const unsigned span = high > 0 ? unsigned(high) - unsigned(low) : unsigned(INT_MAX) - unsigned(low) + 1u;
    // The span counts the good values from low upwards. Low -1 and high 8 give 9, for -1 to 7; low
    // 0 without an upper bound gives 2147483648, which no int can hold, hence the unsigned
    // arithmetic.
    if (!OzmAnyOutside(values, count, low, span)) return -1;
    // Reached only when some value is bad; this slower pass finds which one comes first.
    for (int i = 0; i < count; ++i)
        if (values[i] < low || (high > 0 && values[i] >= high)) return i;
    return -1;
}

template <class T>
void AppendFormatted(OzmString& text, const char* before, T value, const char* after)
{
    text += before;
    text += value;
    text += after;
}

// Kind "Mesh" and name "Cube" give "Mesh(Cube) " with the closing blank, so further text can
// follow directly; a null name leaves the brackets empty. The result is the caller's own string,
// not a new one.
const OzmString& Prefixed(OzmString& out, const char* kind, const char* name)
{
    out = kind;
    out += "(";
    out += name ? name : "";
    out += ") ";
    return out;
}

}  // namespace

// What CheckLayerElement needs of a typed element.
struct OzmSceneValidator::ElementView
{
    int mDirectCount = 0;
    OzmLayerElementArrayTemplate<int>* mIndices = nullptr;

    // Takes the count by value but the index array by pointer, so a view must not outlive its
    // element. The pointer is not read until IndexRead locks it.
    template <class T>
    static ElementView Of(const OzmLayerElementTemplate<T>* element)
    {
        ElementView view;
        view.mDirectCount = element->GetDirectArray().GetCount();
        view.mIndices = element->GetIndexArrayPointer();
        return view;
    }
};

// How many entries a mapping mode calls for. A closed cube of 8 points and 6 quads needs 8 by
// control point, 24 by polygon vertex, 6 by polygon and 12 by edge. Geometry that is not a mesh
// has no polygons to count and gets 1 for those three modes; null geometry and unknown modes get
// 0.
int OzmLayerElementExpectedCount(const OzmGeometryBase* geometry, int mappingMode)
{
    if (!geometry) return 0;
    // The attribute type is tested first because the cast itself checks nothing.
    const OzmMesh* mesh =
        geometry->GetAttributeType() == OzmNodeAttribute::eMesh ? static_cast<const OzmMesh*>(geometry) : nullptr;
    switch (mappingMode)
    {
    case OzmLayerElement::eNone:
    case OzmLayerElement::eAllSame:
        return 1;
    case OzmLayerElement::eByControlPoint:
        return geometry->GetControlPointsCount();
    case OzmLayerElement::eByPolygonVertex:
        return mesh ? mesh->GetPolygonVertexCount() : 1;
    case OzmLayerElement::eByPolygon:
        return mesh ? mesh->GetPolygonCount() : 1;
    case OzmLayerElement::eByEdge:
        return mesh ? mesh->GetMeshEdgeCount() : 1;
    default:
        return 0;
    }
}

OzmSceneValidator::OzmSceneValidator(OzmObject* target, OzmStatus* status, OzmArray<OzmString*>* details)
    : mTarget(target), mStatus(status), mDetails(details)
{}

void OzmSceneValidator::Report(bool toStatus, bool toDetails)
{
    // Names inside the text come from files: never a format.
    if (toStatus && mStatus) mStatus->SetCode(kMalformedScene, mMessage.Buffer());
    if (toDetails && mDetails)
    {
        // Each message gets its own heap copy, since mMessage is reused by the next check. Once
        // added it belongs to the array's side: nothing here frees it later.
        OzmString* copy = OzmHookNew<OzmString>(mMessage);
        try
        {
            mDetails->Add(copy);
        }
        catch (...)
        {
            // The array did not take the copy, so it would leak if it were not deleted before the
            // exception goes on.
            OzmHookDelete(copy);
            throw;
        }
    }
}

bool OzmSceneValidator::Validate(OzmUInt32 bits, bool repair)
{
    mRepair = repair;
    bool good = true;
    // A cycle does not stop the object checks below; both results are gathered so that one run
    // reports as much as it can.
    if ((bits & kCycles) && CheckCycles()) good = false;
    // The mask covers bits 1 to 18; with none of them set the object checks are skipped
    // altogether.
    if ((bits & 0x7FFFE) && RunObjectChecks(bits)) good = false;
    return good;
}

bool OzmSceneValidator::RunObjectChecks(OzmUInt32 bits)
{
    // Failures are collected with |=, which does not short-circuit as || would, so a failing check
    // never keeps the later ones from running.
    bool failed = false;
    if (bits & kAnimLayers) failed |= CheckEmptyAnimLayers();
    if (bits & kAnimCurves) failed |= CheckAnimCurves();
    if ((bits & kGeometryPass) && mTarget)
    {
        const OzmCriteria geometries = OzmCriteria::ObjectType(OzmGeometry::ClassId);
        OzmString prefix;
        // The count is read again each time: a repair may destroy objects.
        for (int i = 0; i < mTarget->GetSrcObjectCount(geometries); ++i)
        {
            auto* geometry = static_cast<OzmGeometry*>(mTarget->GetSrcObject(geometries, i));
            if (!geometry) continue;
            prefix.Clear();
            // The geometry's own name wins. Without one the first node's name stands in, and
            // geometry shared by three nodes reads "Cube (3) references".
            if (OzmNode* node = geometry->GetNode(0)) prefix = node->GetName();
            const int nodes = geometry->GetNodeCount();
            if (nodes > 1) AppendFormatted(prefix, " (", nodes, ") references");
            if (*geometry->GetName()) prefix = geometry->GetName();
            // Each of the three tests the object's class itself and returns false for a class it
            // does not handle, so no choice is made here.
            failed |= CheckMesh(bits, geometry, prefix.Buffer());
            failed |= CheckNurbsAndPatch(bits, geometry, prefix.Buffer());
            failed |= CheckLine(bits, geometry, prefix.Buffer());
        }
        if (bits & kShapes) failed |= CheckShapes();
        if (bits & kSelectionNodes) failed |= CheckSelectionNodes();
    }
    // The time settings have no bit of their own here; they go along with either animation check.
    if (bits & (kAnimLayers | kAnimCurves)) failed |= CheckGlobalSettings();
    return failed;
}

bool OzmSceneValidator::ValidateObjectArrays(OzmObject* object, OzmUInt32 bits)
{
    // A null object is a failure, but an object for which no geometry bit is set counts as good
    // without being looked at. The repair flag is not set here and keeps the value it had.
    if (!object) return false;
    if (!(bits & kGeometryPass)) return true;
    const OzmString name = object->GetName();
    bool failed = CheckMesh(bits, object, name.Buffer());
    failed |= CheckNurbsAndPatch(bits, object, name.Buffer());
    failed |= CheckLine(bits, object, name.Buffer());
    return !failed;
}

// ---- Scene graph ----------------------------------------------------------------

bool OzmSceneValidator::CheckCycles()
{
    // A depth-first walk from the root. A child that is still on the current path closes a cycle:
    // in root, A, B, A the second A is met while the first is on the path. A child that is already
    // finished was merely reached by two ways and is not walked again. A target that is not a
    // scene passes.
    auto* scene = OzmCast<OzmScene>(mTarget);
    if (!scene) return false;
    enum : unsigned char
    {
        eFinished = 0,
        eFresh = 1,
        eOnPath = 2
    };
    // Every node met gets a state; nodes the scene does not list as its own
    // (reached through the hierarchy only) are walked once like the others.
    using Map =
        std::unordered_map<const OzmNode*, unsigned char, std::hash<const OzmNode*>, std::equal_to<const OzmNode*>,
                           OzmHookAllocator<std::pair<const OzmNode* const, unsigned char>>>;
    Map states;
    const OzmCriteria nodes = OzmCriteria::ObjectType(OzmNode::ClassId);
    const int count = scene->GetSrcObjectCount(nodes);
    states.reserve(size_t(count) + 1);
    for (int i = 0; i < count; ++i)
        if (auto* node = static_cast<OzmNode*>(scene->GetSrcObject(nodes, i))) states.emplace(node, eFresh);

    OzmNode* root = scene->GetRootNode();
    if (!root) return false;
    // An explicit stack: hierarchies can be deeper than the call stack.
    struct Frame
    {
        OzmNode* mNode;
        int mNext;
    };
    OzmArray<Frame> stack;
    bool cycle = false;
    auto enter = [&](OzmNode* node) {
        // Leaves an existing state alone and adds a fresh one only for a node not seen before.
        unsigned char& state = states.try_emplace(node, eFresh).first->second;
        if (state == eOnPath)
        {
            cycle = true;
            return;
        }
        if (state == eFinished) return;
        state = eOnPath;
        stack.Add(Frame{node, 0});
    };
    enter(root);
    while (!cycle && stack.GetCount() > 0)
    {
        // This reference is good only until enter adds a frame, which may move the array. So mNext
        // is advanced before the call, and the loop fetches the top anew each time round.
        Frame& top = stack.GetArray()[stack.GetCount() - 1];
        if (top.mNext < top.mNode->GetChildCount())
        {
            OzmNode* child = top.mNode->GetChild(top.mNext++);
            if (child) enter(child);
            continue;
        }
        // Only now have all children been walked; marking the node finished earlier would hide a
        // cycle that leads back to it.
        states[top.mNode] = eFinished;
        stack.RemoveLast();
    }
    if (!cycle) return false;
    mMessage = "Cycle(s) detected in the scene graph";
    // Goes to the status only; the details list gets no entry for a cycle.
    Report(true, false);
    return true;
}

// ---- Geometry --------------------------------------------------------------------

bool OzmSceneValidator::CheckMesh(OzmUInt32 bits, OzmObject* object, const char* prefix)
{
    auto* mesh = OzmCast<OzmMesh>(object);
    if (!mesh) return false;
    mMessage.Clear();
    OzmString kind;
    Prefixed(kind, "Mesh", prefix);
    bool failed = CheckGeometryLayersAndSkins(bits, mesh, kind);
    if (bits & kPolygonVertices)
    {
        // FirstOutside does not test an upper bound of 0, so a mesh with polygon vertices but no
        // control points would pass it. The second condition catches that case.
        if (FirstOutside(mesh->GetPolygonVertices(), mesh->GetPolygonVertexCount(), 0,
                         mesh->GetControlPointsCount() > 0 ? mesh->GetControlPointsCount() : 0) >= 0 ||
            (mesh->GetControlPointsCount() <= 0 && mesh->GetPolygonVertexCount() > 0))
        {
            mMessage = kind;
            mMessage += "[PolygonVertices]: Bad value in index array";
            Report();
            failed = true;
        }
    }
    if (bits & kLayerElements)
    {
        OzmString label;
        // Polygon groups are checked here and not with the other elements because they are always
        // measured against the polygon count, whatever their mapping mode says.
        for (int i = 0; i < mesh->GetElementPolygonGroupCount(); ++i)
        {
            OzmLayerElementPolygonGroup* group = mesh->GetElementPolygonGroup(i);
            if (!group) continue;
            label = kind;
            AppendFormatted(label, "[LayerElementPolygonGroup(", i, ")]: ");
            failed |=
                CheckLayerElement(group, ElementView::Of(group), mesh->GetPolygonCount(), "polygongroup", label, 0);
        }
    }
    return failed;
}

bool OzmSceneValidator::CheckNurbsAndPatch(OzmUInt32 bits, OzmObject* object, const char* prefix)
{
    // Each cast is tried only when the earlier ones failed, so at most one of the four pointers is
    // set and the branches below can rely on it.
    auto* nurbs = OzmCast<OzmNurbs>(object);
    auto* surface = nurbs ? nullptr : OzmCast<OzmNurbsSurface>(object);
    auto* curve = nurbs || surface ? nullptr : OzmCast<OzmNurbsCurve>(object);
    auto* patch = nurbs || surface || curve ? nullptr : OzmCast<OzmPatch>(object);
    if (!nurbs && !surface && !curve && !patch) return false;
    mMessage.Clear();
    OzmString kind;
    Prefixed(kind, nurbs ? "Nurbs" : surface ? "NurbsSurface" : curve ? "NurbsCurve" : "Patch", prefix);
    auto* geometry = static_cast<OzmGeometryBase*>(static_cast<OzmGeometry*>(object));
    const bool layersFailed = CheckGeometryLayersAndSkins(bits, geometry, kind);
    bool marked = false;
    bool consistent = true;
    auto report = [&](OzmString& text) {
        mMessage = text;
        Report();
        marked = true;
    };
    OzmString text;
    if (nurbs || surface)
    {
        // Both surface classes share this base, so mode and types are tested once for the two of
        // them.
        const OzmNurbsGrid& grid = nurbs ? static_cast<const OzmNurbsGrid&>(*nurbs) : *surface;
        // Tested as an int because the stored value may be none of the enumeration's own.
        const int mode = int(grid.GetSurfaceMode());
        if (mode < 0 || mode > 4)
        {
            text = kind;
            AppendFormatted(text, "Invalid surface mode(", mode, ")");
            report(text);
        }
        const int types[2] = {grid.GetUTypeValue(), grid.GetVTypeValue()};
        const char* names[2] = {"U", "V"};
        for (int d = 0; d < 2; ++d)
        {
            if (types[d] >= 0 && types[d] <= 2) continue;
            text = kind;
            text += "Invalid NURBS ";
            text += names[d];
            AppendFormatted(text, " type (", types[d], ")");
            report(text);
        }
        // Runs even after an invalid mode or type was reported; either result alone is enough for
        // the closing message.
        consistent = nurbs ? OzmNurbsDataConsistent(nurbs) : OzmNurbsSurfaceDataConsistent(surface);
    }
    else if (curve)
    {
        const int type = int(curve->GetType());
        if (type < 0 || type > 2)
        {
            text = kind;
            AppendFormatted(text, "Invalid NURBS  type (", type, ")");
            report(text);
        }
        consistent = OzmNurbsCurveDataConsistent(curve);
    }
    // A failure in layers or skins alone is passed on without the closing message, having been
    // reported already. After a bad mode or type the closing message follows the specific one.
    if (consistent && !marked) return layersFailed;
    mMessage = kind;
    mMessage += " contains unexpected data values";
    Report();
    return true;
}

bool OzmSceneValidator::CheckLine(OzmUInt32 bits, OzmObject* object, const char* prefix)
{
    auto* line = OzmCast<OzmLine>(object);
    if (!line) return false;
    mMessage.Clear();
    OzmString kind;
    Prefixed(kind, "Line", prefix);
    bool failed = CheckGeometryLayersAndSkins(bits, line, kind);
    // The bounds passed below are inclusive, hence the count less one, unlike the exclusive bound
    // of FirstOutside.
    const int indexCount = line->GetIndexArraySize();
    if (!OzmIndicesInRange(line->GetIndexArray().GetArray(), indexCount, 0, line->GetControlPointsCount() - 1))
    {
        mMessage = kind;
        mMessage += "[PointIndex]: Bad value in index array";
        Report();
        failed = true;
    }
    // End points refer to places in the index array, not to control points: with 10 indices, 0 to
    // 9 are good however many points the line has.
    if (!OzmIndicesInRange(line->GetEndPointArray().GetArray(), line->GetEndPointCount(), 0, indexCount - 1))
    {
        mMessage = kind;
        mMessage += "[EndPointIndex]: Bad value in index array";
        Report();
        failed = true;
    }
    return failed;
}

bool OzmSceneValidator::CheckGeometryLayersAndSkins(OzmUInt32 bits, OzmGeometryBase* geometry, const OzmString& kind)
{
    bool failed = false;
    // Taken from the first node only. Without a node it stays 0, and material indices then have no
    // upper bound to be tested against.
    int materials = 0;
    if (OzmNode* node = geometry->GetNode(0)) materials = node->GetMaterialCount();
    if (bits & kLayerElements) failed |= CheckLayerElements(geometry, kind, materials);
    auto* deformable = OzmCast<OzmGeometry>(geometry);
    if (!(bits & kSkins) || !deformable) return failed;

    // Only the skins that failed go in repair mode; the others are sound.
    OzmArray<OzmSkin*> doomed;
    const int points = geometry->GetControlPointsCount();
    OzmString text;
    const int skins = deformable->GetDeformerCount(OzmDeformer::eSkin);
    for (int i = 0; i < skins; ++i)
    {
        auto* skin = static_cast<OzmSkin*>(deformable->GetDeformer(i, OzmDeformer::eSkin));
        if (!skin) continue;
        bool skinFailed = false;
        const int type = int(skin->GetSkinningType());
        if (type < 0 || type > 3)
        {
            mMessage = kind;
            AppendFormatted(mMessage, "[Skin(", i, ") Unknown Type (");
            AppendFormatted(mMessage, "", type, ")]: ");
            Report();
            skinFailed = true;
        }
        // Clusters are reached through their skins, so this bit has an effect only together with
        // kSkins.
        if (bits & kClusters)
        {
            for (int j = 0; j < skin->GetClusterCount(); ++j)
            {
                OzmCluster* cluster = skin->GetCluster(j);
                if (!cluster) continue;
                text = kind;
                AppendFormatted(text, "[Skin(", i, ") ");
                AppendFormatted(text, "Cluster(", j, ")]: ");
                skinFailed |= CheckCluster(cluster, points, text);
            }
        }
        // One bad cluster condemns the whole skin, not just that cluster.
        if (skinFailed)
        {
            failed = true;
            if (mRepair) doomed.Add(skin);
        }
    }
    // Destroyed only after the loop, because removing a skin inside it would upset the count and
    // the indices being walked.
    for (int i = 0; i < doomed.GetCount(); ++i) doomed.GetAt(i)->Destroy();
    return failed;
}

bool OzmSceneValidator::CheckCluster(OzmCluster* cluster, int pointCount, const OzmString& prefix)
{
    bool failed = false;
    // Reports without leaving the method, so one cluster can give several messages. The value is
    // optional and appears in brackets when given.
    auto report = [&](const char* text, const int* value) {
        mMessage = prefix;
        mMessage += text;
        if (value) AppendFormatted(mMessage, " (", *value, ")");
        Report();
        failed = true;
    };
    const int subType = int(cluster->GetSubDeformerType());
    if (subType != OzmSubDeformer::eCluster) report("Unexpected deformer type", &subType);
    const int linkMode = int(cluster->GetLinkMode());
    if (linkMode < 0 || linkMode > 2) report("Invalid LinkMode", &linkMode);
    // An associate model is accepted in additive mode only.
    if (cluster->GetAssociateModel() && linkMode != OzmCluster::eAdditive)
        report("AssociatedModel not expected for the current LinkMode", &linkMode);
    const int count = cluster->GetControlPointIndicesCount();
    if (count < 0)
        report("Invalid size of internal arrays", nullptr);
    else if (FirstOutside(cluster->GetControlPointIndices().GetArray(), count, 0, pointCount) >= 0 ||
             (count > 0 && pointCount <= 0))
        report("Bad value in index array", nullptr);
    return failed;
}

// ---- Layer elements --------------------------------------------------------------

bool OzmSceneValidator::CheckLayerElements(OzmGeometryBase* geometry, const OzmString& kind, int materialCount)
{
    bool failed = false;
    OzmString label;
    // Builds a label such as "Mesh(Cube) [LayerElementUV(0)]: " and collects the result, so that
    // every family goes through the same path.
    auto run = [&](OzmLayerElement* element, const ElementView& view, const char* name, int index, int expected,
                   const char* word, int rule) {
        label = kind;
        label += "[LayerElement";
        label += name;
        AppendFormatted(label, "(", index, ")]: ");
        failed |= CheckLayerElement(element, view, expected, word, label, rule);
    };
    auto expectedOf = [&](const OzmLayerElement* element) {
        return OzmLayerElementExpectedCount(geometry, element->GetMappingMode());
    };
// Expected is pasted inside the loop, where it can name the element at hand; that is how
// expectedOf(element) follows each element's own mapping mode. Rule 0 accepts direct and indexed
// references, 1 demands direct and 2 refuses direct.
#define OZM_CHECK_KIND(Family, Name, Word, Rule, Expected)                                                             \
    for (int i = 0; i < geometry->GetElement##Family##Count(); ++i)                                                    \
        if (auto* element = geometry->GetElement##Family(i))                                                           \
            run(element, ElementView::Of(element), Name, i, Expected, Word, Rule);
    // Material indices are measured against the node's material count, so the mapping mode does
    // not matter for the bound.
    OZM_CHECK_KIND(Material, "Material", "material", 2, materialCount)
    OZM_CHECK_KIND(Normal, "Normal", "normals", 0, expectedOf(element))
    OZM_CHECK_KIND(VertexColor, "VertexColor", "vertex color", 0, expectedOf(element))
    OZM_CHECK_KIND(UV, "UV", "uv", 0, expectedOf(element))
    OZM_CHECK_KIND(Tangent, "Tangent", "tangent", 0, expectedOf(element))
    OZM_CHECK_KIND(Binormal, "Binormal", "binormal", 0, expectedOf(element))
    OZM_CHECK_KIND(Visibility, "Visibility", "visibility", 0, expectedOf(element))
    OZM_CHECK_KIND(Smoothing, "Smoothing", "smoothing", 1, expectedOf(element))
    OZM_CHECK_KIND(VertexCrease, "VertexCrease", "vertexcrease", 1, expectedOf(element))
    OZM_CHECK_KIND(EdgeCrease, "EdgeCrease", "edgecrease", 1, expectedOf(element))
    OZM_CHECK_KIND(Hole, "Hole", "hole", 1, expectedOf(element))
#undef OZM_CHECK_KIND
    return failed;
}

bool OzmSceneValidator::CheckLayerElement(OzmLayerElement* element, const ElementView& view, int expected,
                                          const char* word, const OzmString& prefix, int rule)
{
    const int mapping = int(element->GetMappingMode());
    // An invalid mapping is reported but does not end the check; the reference mode and arrays are
    // still looked at.
    if (mapping < OzmLayerElement::eNone || mapping > OzmLayerElement::eAllSame)
    {
        mMessage = prefix;
        AppendFormatted(mMessage, "Invalid mapping mode(", mapping, ")");
        Report();
    }
    if (mapping == OzmLayerElement::eNone) return false;
    // For the mappings by polygon vertex, polygon and edge, -1 is accepted as an index; for the
    // others 0 is the lowest. This counts only when the indices do not lead into the direct array.
    const int lowest = mapping == OzmLayerElement::eByPolygonVertex || mapping == OzmLayerElement::eByPolygon ||
                               mapping == OzmLayerElement::eByEdge
                           ? -1
                           : 0;
    const int reference = int(element->GetReferenceMode());
    const bool validReference = reference >= OzmLayerElement::eDirect && reference <= OzmLayerElement::eIndexToDirect;
    if (!validReference)
    {
        mMessage = prefix;
        AppendFormatted(mMessage, "Invalid reference mode(", reference, ")");
        Report();
    }
    bool bad = false;
    // Starts the text afresh, since an invalid mode may have left its own message here. From now
    // on it is sent only if something below turns out bad.
    mMessage = prefix;
    if (rule == 1 && reference != OzmLayerElement::eDirect)
    {
        mMessage += "Reference mode is not eDirect.";
        bad = true;
    }
    else if (rule == 2 && reference == OzmLayerElement::eDirect)
    {
        mMessage += "Reference mode is not eIndexToDirect.";
        bad = true;
    }
    else if (reference == OzmLayerElement::eDirect)
    {
        // An empty direct array passes, and so does one that is longer than needed. With 24
        // expected, 10 entries fail while 0 or 30 are good.
        const int n = view.mDirectCount;
        if (n != 0 && n < expected)
        {
            mMessage += "Reference mode is eDirect but ";
            mMessage += word;
            AppendFormatted(mMessage, " number of elements in the DirectArray (", n, ") is less than expected (");
            AppendFormatted(mMessage, "", expected, ").");
            bad = true;
        }
    }
    else if (validReference)
    {
        const bool toDirect = reference == OzmLayerElement::eIndexToDirect;
        // Indices into the direct array are bounded by its size: 10 entries allow -1 to 9. Other
        // indices are bounded by the expected count. A bound of 0 is not tested.
        const int high = toDirect ? view.mDirectCount : expected;
        const int low = toDirect ? -1 : lowest;
        // Lives only in this block, so the read lock is released before a repair below clears the
        // element.
        const IndexRead indices(view.mIndices);
        if (FirstOutside(indices.Data(), indices.Count(), low, high) >= 0)
        {
            mMessage += "Bad value in index array";
            bad = true;
        }
    }
    if (!bad) return false;
    if (mRepair)
    {
        element->Clear();
        mMessage += " LayerElement has been emptied because of unexpected bad data.";
    }
    Report();
    // A cleared element no longer counts as a failure, although it has been reported; without
    // repair the failure stands.
    return !mRepair;
}

// ---- Scene-wide geometry checks ---------------------------------------------------

bool OzmSceneValidator::CheckShapes()
{
    if (!mTarget) return false;
    bool failed = false;
    const OzmCriteria shapes = OzmCriteria::ObjectType(OzmShape::ClassId);
    OzmString kind;
    for (int i = 0; i < mTarget->GetSrcObjectCount(shapes); ++i)
    {
        auto* shape = static_cast<OzmShape*>(mTarget->GetSrcObject(shapes, i));
        if (!shape) continue;
        Prefixed(kind, "Shape", shape->GetName());
        mMessage.Clear();
        const OzmGeometry* base = shape->GetBaseGeometry();
        // The indices refer to the points of the base geometry, not to the shape's own.
        const int points = base ? base->GetControlPointsCount() : 0;
        const OzmArray<int>& indices = shape->GetControlPointIndices();
        const int count = indices.GetCount();
        if (count < 0)
        {
            mMessage = kind;
            mMessage += "Unexpected size of the ControlPointIndices array";
            Report();
            failed = true;
        }
        if (!OzmIndicesInRange(indices.GetArray(), count, 0, points - 1))
        {
            // Emptying it is a repair like the others: only when asked.
            if (mRepair)
            {
                // Indices and points are emptied together so that their counts still agree.
                shape->SetControlPointIndicesCount(0);
                shape->SetControlPointCount(0);
            }
            mMessage = kind;
            mMessage += "[EndPointIndex]: Bad value in index array";
            Report();
            failed = true;
        }
        failed |= CheckLayerElements(shape, kind, 0);
    }
    return failed;
}

bool OzmSceneValidator::CheckSelectionNodes()
{
    if (!mTarget) return false;
    bool failed = false;
    const OzmCriteria selections = OzmCriteria::ObjectType(OzmSelectionNode::ClassId);
    OzmString kind;
    for (int i = 0; i < mTarget->GetSrcObjectCount(selections); ++i)
    {
        auto* selection = static_cast<OzmSelectionNode*>(mTarget->GetSrcObject(selections, i));
        if (!selection) continue;
        const OzmArray<int>& vertices = selection->mVertexIndexArray;
        const OzmArray<int>& edges = selection->mEdgeIndexArray;
        const OzmArray<int>& polygons = selection->mPolygonIndexArray;
        // A selection of no components has nothing to test, so its object is not even looked up.
        if (vertices.GetCount() == 0 && edges.GetCount() == 0 && polygons.GetCount() == 0) continue;
        Prefixed(kind, "SelectionNode", selection->GetName());
        mMessage.Clear();
        OzmObject* object = selection->GetSelectionObject();
        OzmMesh* mesh = OzmCast<OzmMesh>(object);
        // The selected object may be the mesh itself or a node that carries it. A selection on
        // anything else is passed over, as there are no counts to compare with.
        if (!mesh)
            if (OzmNode* node = OzmCast<OzmNode>(object)) mesh = OzmCast<OzmMesh>(node->GetNodeAttribute());
        if (!mesh) continue;
        // Each list has its own upper bound: vertices the control points, edges the mesh edges and
        // polygons the polygon count. One bad list does not keep the others from being tested.
        auto test = [&](const OzmArray<int>& values, int count, const char* label) {
            if (OzmIndicesInRange(values.GetArray(), values.GetCount(), 0, count - 1)) return;
            mMessage = kind;
            mMessage += label;
            mMessage += ": Bad value in index array";
            Report();
            failed = true;
        };
        test(vertices, mesh->GetControlPointsCount(), "[VertexIndex]");
        test(edges, mesh->GetMeshEdgeCount(), "[EdgesIndex]");
        test(polygons, mesh->GetPolygonCount(), "[PolygoIndex]");
    }
    return failed;
}

// ---- Animation and time settings ---------------------------------------------------

bool OzmSceneValidator::CheckEmptyAnimLayers()
{
    if (!mTarget) return false;
    bool failed = false;
    const OzmCriteria stacks = OzmCriteria::ObjectType(OzmAnimStack::ClassId);
    const OzmCriteria layers = OzmCriteria::ObjectType(OzmAnimLayer::ClassId);
    OzmString text;
    for (int i = 0; i < mTarget->GetSrcObjectCount(stacks); ++i)
    {
        OzmObject* stack = mTarget->GetSrcObject(stacks, i);
        if (!stack) continue;
        const int layerCount = stack->GetSrcObjectCount(layers);
        for (int j = 0; j < layerCount; ++j)
        {
            OzmObject* layer = stack->GetSrcObject(layers, j);
            // Empty means no source object of any kind. A stack's only layer may be empty; in a
            // stack of two or more, each empty one is reported.
            if (!layer || layer->GetSrcObjectCount() != 0 || layerCount <= 1) continue;
            failed = true;
            // The text grows with the stack's name; it only goes to details.
            text = "Empty AnimLayer ";
            text += j;
            AppendFormatted(text, " on AnimStack(", i, ") [");
            text += stack->GetName();
            text += "]";
            mMessage = text;
            Report(false, true);
        }
    }
    return failed;
}

bool OzmSceneValidator::CheckAnimCurves()
{
    if (!mTarget) return false;
    bool failed = false;
    const OzmCriteria curves = OzmCriteria::ObjectType(OzmAnimCurve::ClassId);
    const auto interpolationBits = OzmAnimCurveDef::eInterpolationConstant | OzmAnimCurveDef::eInterpolationLinear |
                                   OzmAnimCurveDef::eInterpolationCubic;
    for (int i = 0; i < mTarget->GetSrcObjectCount(curves); ++i)
    {
        auto* curve = static_cast<OzmAnimCurve*>(mTarget->GetSrcObject(curves, i));
        if (!curve) continue;
        const int n = curve->KeyGetCount();
        const char* problem = nullptr;
        // Starting from the first key's own time makes the first comparison harmless. Equal times
        // pass; times of 0, 10, 5 fail at the third key.
        OzmTime previous = n > 0 ? curve->KeyGetTime(0) : OzmTime();
        // Stops at the first problem, so a curve is reported once at most.
        for (int j = 0; j < n && !problem; ++j)
        {
            const OzmTime time = curve->KeyGetTime(j);
            const OzmUInt32 interpolation = OzmUInt32(curve->KeyGetInterpolation(j));
            if (time < previous)
                problem = "Time value of key is not incremental";
            else if (!(interpolation & interpolationBits))
                problem = "Unknown Interpolation flag";
            else if ((interpolation & OzmAnimCurveDef::eInterpolationCubic) &&
                     !(OzmUInt32(curve->KeyGetTangentMode(j, false)) & 0xF00u))
                problem = "Unknown TangentMode flag";
            previous = time;
        }
        if (!problem && !failed && n > 1 && curve->KeyGetTime(n - 1) - curve->KeyGetTime(0) == OzmTime())
            problem = "Duration is zero";
        if (!problem) continue;
        mMessage.Clear();
        AppendFormatted(mMessage, "[Animation Curve (", i, ")]: ");
        mMessage += problem;
        Report();
        failed = true;
    }
    return failed;
}

bool OzmSceneValidator::CheckGlobalSettings()
{
    auto* scene = OzmCast<OzmScene>(mTarget);
    if (!scene) return false;
    OzmGlobalSettings* settings = scene->GetGlobalSettings();
    if (!settings) return false;
    bool failed = false;
    auto test = [&](int value, int highest, const char* text) {
        // As unsigned, -1 becomes 4294967295, so this one comparison refuses negative values as
        // well as those above the highest. The highest value itself is accepted.
        if (OzmUInt32(value) <= OzmUInt32(highest)) return;
        mMessage = "[GlobalSettings]: ";
        mMessage += text;
        AppendFormatted(mMessage, "(", value, ")");
        Report();
        failed = true;
    };
    test(int(settings->GetTimeMode()), 18, "Invalid TimeMode value");
    test(int(settings->GetTimeProtocol()), 2, "Invalid TimeProtocol value");
    test(settings->GetSnapOnFrameMode(), 3, "Invalid SnapOnFrameMode value");
    return failed;
}
