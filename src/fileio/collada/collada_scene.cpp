/*
 * Builds a scene from a parsed Collada document. It indexes the library elements, with one record
 * for each that remembers what was read from it, and the animations; then it walks the visual
 * scene, turning nodes into scene nodes and pulling in geometries, controllers, lights, cameras
 * and library nodes where instances name them. A geometry is read once and shared, while a library
 * node is built anew for each instance. Links that need the finished tree, the skins and the
 * targets, are made after the walk, and a conversion of units comes last.
 */
#include "fileio/collada/collada_scene.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "animation/anim_curve.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "base/amatrix.h"
#include "base/math_constants.h"
#include "base/time_span.h"
#include "fileio/assemble/mesh_assembly.h"
#include "geometry/geometry.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/line.h"
#include "geometry/mesh.h"
#include "objects/criteria.h"
#include "objects/display_layer.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/property.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "scenegraph/camera.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"

namespace {
OzmString Text(std::string_view view)
{
    return OzmString(view.data(), view.size());
}

OzmDouble3 D3(const OzmVector4& v)
{
    return OzmDouble3(v[0], v[1], v[2]);
}

OzmVector4 V4(const OzmDouble3& d)
{
    return OzmVector4(d[0], d[1], d[2], 0.0);
}

// Builds the quaternion of a turn about an axis from half the angle, in radians. For the axis (0,
// 0, 1) and 90 degrees, h is 45 degrees, so the quaternion is about (0, 0, 0.7071, 0.7071).
OzmAMatrix RotationMatrix(double x, double y, double z, double degrees)
{
    const double h = degrees * 0.017453292519943295 * 0.5;
    const double s = std::sin(h);
    OzmAMatrix matrix;
    matrix.SetQ(OzmQuaternion(x * s, y * s, z * s, std::cos(h)));
    return matrix;
}

// ---- Transform element kinds --------------------------------------------------

enum EKind
{
    // The kinds below index the counts in IsSupportedStack and the limits in kKindLimits, so a new
    // kind needs its limit at the same position. This one is -1 and must be tested for before it
    // is used as an index.
    eNoKind = -1,
    eTranslation,
    eRotationOffset,
    eRotationPivot,
    eJointOrient,
    eRotation,
    ePostRotation,
    eRotationPivotInverse,
    eScalingOffset,
    eScalingPivot,
    eScaling,
    eScalingPivotInverse,
    eKindCount
};
// How many elements of each kind a node has room for, in the order of EKind: two translations,
// which are added together, three each of joint orient, rotation and post-rotation, one for each
// axis, and one of each other kind.
const int kKindLimits[eKindCount] = {2, 1, 1, 3, 3, 3, 1, 1, 1, 1, 1};

bool OneOf(const char* sid, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (std::strcmp(sid, name) == 0) return true;
    return false;
}

// The SID decides the role of a translate or a rotate, and an empty SID means the plain one. The
// same SID can mean different things: "rotatePivot" on a translate is the rotation pivot, but on a
// rotate it is no known kind. A scale is a scaling whatever its SID.
EKind Classify(OzmColladaNodeItem::EKind item, const char* sid)
{
    if (item == OzmColladaNodeItem::eTranslate)
    {
        if (OneOf(sid, {"translate", "translation", "location", "origin", ""})) return eTranslation;
        if (OneOf(sid, {"rotatePivotTranslation"})) return eRotationOffset;
        if (OneOf(sid, {"rotatePivot"})) return eRotationPivot;
        if (OneOf(sid, {"rotatePivotInverse"})) return eRotationPivotInverse;
        if (OneOf(sid, {"scalePivotTranslation"})) return eScalingOffset;
        if (OneOf(sid, {"scalePivot"})) return eScalingPivot;
        if (OneOf(sid, {"scalePivotInverse"})) return eScalingPivotInverse;
        return eNoKind;
    }
    if (item == OzmColladaNodeItem::eRotate)
    {
        if (OneOf(sid, {"jointOrientX", "jointOrientY", "jointOrientZ"})) return eJointOrient;
        if (OneOf(sid, {"rotateX", "rotateY", "rotateZ", "RotX", "RotY", "RotZ", "rotation_x", "rotation_y",
                        "rotation_z", "rotationX", "rotationY", "rotationZ", ""}))
            return eRotation;
        if (OneOf(sid,
                  {"post-rotationX", "post-rotationY", "post-rotationZ", "rotateAxisX", "rotateAxisY", "rotateAxisZ"}))
            return ePostRotation;
        return eNoKind;
    }
    if (item == OzmColladaNodeItem::eScale) return eScaling;
    return eNoKind;
}

// Tells whether each transform element of the node can go to a field of its own;
// ImportNodeTransforms bakes the elements into one matrix if not. A single matrix, an unknown SID
// or one element too many is enough to fail: three plain rotates pass, a fourth makes the count 4
// against a limit of 3. A node without transforms passes.
bool IsSupportedStack(const OzmColladaNodeData& node)
{
    int counts[eKindCount] = {};
    for (const OzmColladaNodeItem& child : node.mItems)
    {
        if (child.mKind == OzmColladaNodeItem::eMatrix) return false;
        // Instances, child nodes, <lookat>, <skew> and the like have no say in whether the stack
        // fits.
        if (child.mKind != OzmColladaNodeItem::eRotate && child.mKind != OzmColladaNodeItem::eTranslate &&
            child.mKind != OzmColladaNodeItem::eScale)
            continue;
        const EKind kind = Classify(child.mKind, child.mSid.Buffer());
        if (kind == eNoKind) return false;
        ++counts[kind];
    }
    for (int k = 0; k < eKindCount; ++k)
        if (counts[k] > kKindLimits[k]) return false;
    return true;
}

// The rotation of a <rotate> into v (degrees); the component written, 0 for
// an axis that is not a principal one (then all three are written).
int ReadRotate(const OzmColladaNodeItem& rotate, OzmVector4& v)
{
    // On a principal axis one component of v is written and the others keep their values, so
    // several rotates can fill one vector. With v at (0, 0, 30), a turn of 45 about (0, 1, 0)
    // gives (0, 45, 30) and returns 1.
    const double* values = rotate.mValues;
    const double x = values[0], y = values[1], z = values[2], a = values[3];
    // The comparisons are exact, so an axis such as (-1, 0, 0) takes the general way through a
    // quaternion below.
    if (x == 1.0 && y == 0.0 && z == 0.0)
    {
        v[0] = a;
        return 0;
    }
    if (x == 0.0 && y == 1.0 && z == 0.0)
    {
        v[1] = a;
        return 1;
    }
    if (x == 0.0 && y == 0.0 && z == 1.0)
    {
        v[2] = a;
        return 2;
    }
    const double h = a * 0.5 * 0.017453292519943295;
    const double s = std::sin(h);
    // Replaces all of v, including what earlier rotates put there.
    v.SetXYZ(OzmQuaternion(x * s, y * s, z * s, std::cos(h)));
    return 0;
}

// The rotation order of three rotates, given in reverse document order.
EOzmRotationOrder OrderFromAxes(const OzmArray<int>& axes)
{
    // With fewer than three rotates there is no full order to match, so the default holds. This is
    // also the case of a baked node, whose list stays empty.
    if (axes.GetCount() != 3) return eEulerXYZ;
    // Document order: the list reversed.
    const int a = axes.GetAt(2), b = axes.GetAt(1), c = axes.GetAt(0);
    struct Row
    {
        int mA, mB, mC;
        EOzmRotationOrder mOrder;
    };
    // Rotates written as Z, Y, X arrive here as {0, 1, 2} because they were collected from the
    // last to the first. That makes a, b, c equal to 2, 1, 0, the first row, hence XYZ: the rotate
    // written last is applied first. A list that repeats an axis, such as Z, Y, Z, matches no row
    // and falls through to XYZ.
    static const Row kRows[] = {{2, 1, 0, eEulerXYZ}, {1, 2, 0, eEulerXZY}, {0, 2, 1, eEulerYZX},
                                {2, 0, 1, eEulerYXZ}, {1, 0, 2, eEulerZXY}, {0, 1, 2, eEulerZYX}};
    for (const Row& row : kRows)
        if (row.mA == a && row.mB == b && row.mC == c) return row.mOrder;
    return eEulerXYZ;
}

// An element of an extension technique this reader does not import.
void WarnUnsupported(OzmColladaMessages& messages, const char* owner, const OzmString& profile, const OzmString& name)
{
    OzmString text("The unsupported element in ");
    text += owner;
    text += " ";
    text += profile;
    text += " extension: ";
    text += OzmColladaQuoted(name.Buffer());
    messages.Warning(text.Buffer());
}
}  // namespace

// ---- Messages ---------------------------------------------------------------------

void OzmColladaNotifier::Tell(const char* prefix, const char* text)
{
    // Without a user notification there is nowhere to tell the message, and it is dropped.
    if (OzmUserNotification* notification = mManager.GetUserNotification())
    {
        OzmString detail(prefix);
        detail += text;
        notification->AddDetail(OzmUserNotification::eFileIONotify, detail.Buffer());
    }
}

// ---- Asset and version --------------------------------------------------------------

void OzmColladaReadAsset(OzmXmlElement asset, OzmColladaAsset& out, OzmColladaMessages& messages)
{
    // Fields whose element is absent are left as they came in, so the caller passes an asset that
    // already holds the defaults. Where an element is repeated, the last one wins.
    out.mPresent = bool(asset);
    for (OzmXmlElement child = asset.FirstChild(); child; child = child.Next())
    {
        // Trimmed because the values are compared whole: "Z_UP" set on a line of its own must
        // still match.
        const std::string_view text = OzmColladaTrim(child.Text());
        if (child.Is("up_axis"))
        {
            if (text == "X_UP")
                out.mAxis =
                    OzmAxisSystem(OzmAxisSystem::eXAxis, OzmAxisSystem::eParityOdd, OzmAxisSystem::eRightHanded);
            else if (text == "Z_UP")
                out.mAxis =
                    OzmAxisSystem(OzmAxisSystem::eZAxis, OzmAxisSystem::EFrontVector(-OzmAxisSystem::eParityOdd),
                                  OzmAxisSystem::eRightHanded);
            else
            {
                // Y up serves both the value "Y_UP" and any value not known; the latter also gets
                // a warning, and the read goes on.
                out.mAxis =
                    OzmAxisSystem(OzmAxisSystem::eYAxis, OzmAxisSystem::eParityOdd, OzmAxisSystem::eRightHanded);
                if (text != "Y_UP")
                {
                    OzmString message("Unrecognized up_axis value: ");
                    message += Text(text);
                    messages.Warning(message.Buffer());
                }
            }
        }
        else if (child.Is("unit"))
            out.mUnit = OzmColladaUnit(child);
        else if (child.Is("contributor"))
        {
            // With several contributors, the last author and the last comments found are the ones
            // kept.
            for (OzmXmlElement item = child.FirstChild(); item; item = item.Next())
            {
                if (item.Is("author"))
                    out.mAuthor = Text(OzmColladaTrim(item.Text()));
                else if (item.Is("comments"))
                    out.mComment = Text(OzmColladaTrim(item.Text()));
            }
        }
        else if (child.Is("title"))
            out.mTitle = Text(text);
        else if (child.Is("subject"))
            out.mSubject = Text(text);
        else if (child.Is("keywords"))
            out.mKeywords = Text(text);
        else if (child.Is("revision"))
            out.mRevision = Text(text);
    }
}

void OzmColladaCheckVersion(const char* version, OzmColladaMessages& messages)
{
    const char* text = version ? version : "";
    // Byte order over at most four bytes, the terminator included.
    auto compare = [text](const char* with) { return std::strncmp(text, with, 4); };
    // The fourth byte compared is the terminator of "1.4", so longer versions sort after it:
    // "1.4.1" is not below "1.4" and is below "1.5", which gives no warning. "1.3.1" is told as
    // old and "1.5.0" as newer. A missing version is compared as empty text and counts as old.
    if (compare("1.4") < 0)
    {
        OzmString message("Old Collada format (");
        message += text;
        message += "). This format is weakly supported and could cause read errors. There is strong support for "
                   "Collada format 1.4.*.";
        messages.Warning(message.Buffer());
    }
    else if (compare("1.5") >= 0)
    {
        OzmString message("Collada format (");
        message += text;
        message += ")  newer than supported format 1.4.*. Might be weakly supported.";
        messages.Warning(message.Buffer());
    }
}

// ---- The builder ---------------------------------------------------------------------

namespace {
// Nodes made inside instanced library nodes, at most: this many, and more
// for each element of the document. Each instance copies a subtree and
// nested instances multiply, so a small file could ask for billions.
constexpr OzmInt64 kInstancedNodesBase = 1 << 16;
// The allowance grows with the document: 1000 elements give 65536 + 16 * 1000 = 81536 nodes.
constexpr OzmInt64 kInstancedNodesPerElement = 16;
}  // namespace

// The name, or the id when the name is empty; a non-empty id also goes to
// the string property "COLLADA_ID".
void OzmColladaSetObjectName(OzmObject& object, const char* name, const char* id)
{
    // An object with neither name nor id ends up with an empty name, not the one it had before.
    object.SetName(name && *name ? name : (id ? id : ""));
    if (!id || !*id) return;
    OzmProperty property = OzmProperty::Create(&object, OzmStringDT, "COLLADA_ID", "");
    if (!property.IsValid()) return;
    OzmString value(id);
    property.Set(&value, eOzmString);
}

OzmColladaSceneBuilder::OzmColladaSceneBuilder(OzmManager& manager, OzmStatus& status, const OzmXmlReader& document,
                                               OzmColladaMessages& messages)
    : mManager(manager), mStatus(status), mDocument(document), mMessages(messages), mDepth(OzmReadLimits().mMaxDepth)
{}

OzmColladaSceneBuilder::~OzmColladaSceneBuilder()
{
    // The entries come from BuildIdIndex and the target ids from ImportNodeExtra, both made with
    // new and owned by the builder.
    for (int i = 0; i < mEntries.GetCount(); ++i) delete mEntries.GetAt(i);
    for (int i = 0; i < mTargetIds.GetCount(); ++i) delete mTargetIds.GetAt(i);
}

OzmColladaSceneBuilder::Entry* OzmColladaSceneBuilder::FindEntry(const char* id) const
{
    const int index = mLibraries.Find(id);
    return index >= 0 ? mEntries.GetAt(index) : nullptr;
}

OzmColladaSceneBuilder::Entry* OzmColladaSceneBuilder::FindEntry(const char* id, OzmColladaLibraries::EKind kind) const
{
    const int index = mLibraries.Find(id, kind);
    return index >= 0 ? mEntries.GetAt(index) : nullptr;
}

// Adds one entry for each indexed element, in the order of the index, so that a position found in
// mLibraries is also the position in mEntries. Both forms of FindEntry rest on this, so it has to
// run before anything is looked up.
void OzmColladaSceneBuilder::BuildIdIndex()
{
    mLibraries.Index(mDocument.Root(), mDepth.Max());
    for (int i = 0; i < mLibraries.GetCount(); ++i)
    {
        Entry* entry = new Entry;
        entry->mIndex = i;
        mEntries.Add(entry);
    }
}

// Makes a layer the first time its name is asked for and returns the same one afterwards. A layer
// named by a node and one named by the scene's settings therefore become a single object. An empty
// name means no layer.
OzmDisplayLayer* OzmColladaSceneBuilder::DisplayLayer(const char* name)
{
    if (!name || !*name) return nullptr;
    if (void* found = mLayers.Find(name)) return static_cast<OzmDisplayLayer*>(found);
    OzmDisplayLayer* layer = OzmDisplayLayer::Create(mScene, name);
    mLayers.Add(name, layer);
    return layer;
}

OzmNode* OzmColladaSceneBuilder::NewHolder(OzmDisplayLayer* layer)
{
    OzmNode* holder = OzmNode::Create(mScene, "");
    if (layer) layer->AddMember(holder);
    return holder;
}

// ---- Geometry ---------------------------------------------------------------------

namespace {
// The assembly's kind of a layer input; false for one that makes nothing.
bool ElementKind(EOzmColladaLayerKind kind, OzmMeshAssembly::EElement& out)
{
    switch (kind)
    {
    case eOzmColladaNormal:
        out = OzmMeshAssembly::eElementNormal;
        return true;
    case eOzmColladaColor:
        out = OzmMeshAssembly::eElementColor;
        return true;
    case eOzmColladaUV:
        out = OzmMeshAssembly::eElementUV;
        return true;
    case eOzmColladaTangent:
        out = OzmMeshAssembly::eElementTangent;
        return true;
    case eOzmColladaBinormal:
        out = OzmMeshAssembly::eElementBinormal;
        return true;
    default:
        return false;
    }
}

void SetPoints(OzmGeometryBase& geometry, const OzmColladaMeshData& data)
{
    // The coordinates lie flat, three to a point, so point 2 takes values 6, 7 and 8. The fourth
    // component is set to 1.
    const int count = data.PointCount();
    geometry.InitControlPoints(count);
    OzmVector4* points = geometry.GetControlPoints();
    if (!points) return;
    const double* values = data.mPoints.GetArray();
    for (int i = 0; i < count; ++i) points[i] = OzmVector4(values[i * 3], values[i * 3 + 1], values[i * 3 + 2], 1.0);
}

// False, with why, when the assembly refuses what the grammar handed over.
bool BuildMesh(OzmMesh& mesh, const OzmColladaMeshData& data, OzmStatus& why)
{
    OzmMeshAssembly assembly;
    assembly.AddPoints(data.mPoints.GetArray(), data.PointCount());
    // Polygons of one or two corners are kept as the file gives them.
    assembly.SetMinimumCorners(1);
    const bool byPolygon = data.mMaterialMapping == OzmColladaMeshData::eByPolygon;
    assembly.AddPolygons(data.mPolygonStarts.GetArray(), data.PolygonCount(), data.mCorners.GetArray(),
                         data.mCorners.GetCount(), byPolygon ? data.mPolygonMaterials.GetArray() : nullptr);
    if (byPolygon && data.PolygonCount() == 0)
    {
        // Materials by polygon even without polygons.
        OzmMeshAssembly::Element materials;
        materials.mKind = OzmMeshAssembly::eElementMaterial;
        materials.mMapping = OzmLayerElement::eByPolygon;
        assembly.AddElement(materials);
    }
    // One index serves the whole mesh. The element points into data rather than copying, so data
    // has to live until Build has run below.
    if (data.mMaterialMapping == OzmColladaMeshData::eAllSame)
    {
        OzmMeshAssembly::Element materials;
        materials.mKind = OzmMeshAssembly::eElementMaterial;
        materials.mMapping = OzmLayerElement::eAllSame;
        materials.mIndices = &data.mAllSameMaterial;
        materials.mIndexCount = 1;
        assembly.AddElement(materials);
    }
    for (int i = 0; i < data.mLayers.GetCount(); ++i)
    {
        const OzmColladaLayerData& layer = *data.mLayers.GetAt(i);
        OzmMeshAssembly::Element element;
        // A layer kind the assembly has no counterpart for is passed over, and the other layers
        // are still added.
        if (!ElementKind(layer.mKind, element.mKind)) continue;
        element.mLayer = layer.mLayer;
        // A layer by point holds one value for each control point and is read directly; any other
        // goes by polygon corner and finds its values through the indices.
        element.mMapping = layer.mByPoint ? OzmLayerElement::eByControlPoint : OzmLayerElement::eByPolygonVertex;
        element.mReference = layer.mByPoint ? OzmLayerElement::eDirect : OzmLayerElement::eIndexToDirect;
        element.mValues = layer.mValues.GetArray();
        element.mWidth = layer.mWidth;
        element.mValueCount = layer.ItemCount();
        element.mIndices = layer.mIndices.GetArray();
        element.mIndexCount = layer.mIndices.GetCount();
        assembly.AddElement(element);
    }
    // Gives the mesh its first layer before assembly, even if the data brings no layer elements.
    if (mesh.GetLayerCount() == 0) mesh.CreateLayer();
    return assembly.Build(mesh, why);
}

void BuildLine(OzmLine& line, const OzmColladaMeshData& data, const OzmColladaLineData& lines)
{
    // One OzmLine holds a whole set of lines: the indices run on from one line to the next, and
    // the end points tell where each stops.
    SetPoints(line, data);
    OzmArray<int>& indices = line.GetIndexArray();
    indices = lines.mIndices;
    for (int i = 0; i < lines.mEndPoints.GetCount(); ++i) line.AddEndPoint(lines.mEndPoints.GetAt(i));
}
}  // namespace

// Reads a geometry the first time it is asked for and answers from its entry afterwards, so all
// instances share the same objects. The return value is the main object, the mesh if there is one,
// otherwise the last line; the entry lists everything made, which ImportNode then attaches. Null
// means an unknown id or nothing usable.
OzmGeometry* OzmColladaSceneBuilder::ReadGeometry(const char* id, const OzmArray<const char*>& symbols)
{
    Entry* entry = FindEntry(id, OzmColladaLibraries::eGeometry);
    if (!entry) return nullptr;
    if (entry->mRead)
        return entry->mObject && entry->mObject->GetClassId().Is(OzmGeometry::ClassId)
                   ? static_cast<OzmGeometry*>(entry->mObject)
                   : nullptr;
    // Marked before the reading starts, so a geometry that gives nothing is not read, and its
    // messages are not told, a second time.
    entry->mRead = true;
    const OzmColladaLineScope lineScope(mMessages, mLibraries.GetLine(entry->mIndex));
    OzmColladaGeometryData geometry;
    mLibraries.ReadGeometry(entry->mIndex, geometry);
    const OzmString& geometryId = geometry.mId;
    const OzmString& name = geometry.mName;
    OzmGeometry* result = nullptr;
    double factor = 1.0;
    using Item = OzmColladaGeometryData::Item;
    for (const Item& item : geometry.mItems)
    {
        if (item.mKind == Item::eMesh)
        {
            // Everything a previous <mesh> made goes.
            for (int i = 0; i < entry->mGeometries.GetCount(); ++i) entry->mGeometries.GetAt(i)->Destroy();
            entry->mGeometries.Clear();
            result = nullptr;
            OzmColladaMeshData data;
            const bool ok = mLibraries.ReadMesh(entry->mIndex, item.mMesh, symbols, data, mMessages);
            OzmLine* lastLine = nullptr;
            // Lines are kept only from a complete read.
            const OzmColladaLineData* lineSets[] = {&data.mLines, &data.mLineStrips};
            if (ok)
                for (const OzmColladaLineData* lines : lineSets)
                {
                    if (!lines->mPresent) continue;
                    OzmLine* line = OzmLine::Create(mScene, "");
                    OzmColladaSetObjectName(*line, name.Buffer(), geometryId.Buffer());
                    BuildLine(*line, data, *lines);
                    entry->mGeometries.Add(line);
                    lastLine = line;
                }
            // Without lines, a complete read gives a mesh even if it has no polygons, so that bare
            // points survive. With lines, a mesh is added only if there are primitives and at
            // least one polygon; otherwise the lines stand alone. After an incomplete read there
            // is neither mesh nor line.
            if (ok && (data.mHasPrimitives || !lastLine) && (!lastLine || data.PolygonCount() > 0))
            {
                OzmMesh* mesh = OzmMesh::Create(mScene, "");
                OzmColladaSetObjectName(*mesh, name.Buffer(), geometryId.Buffer());
                OzmStatus refused;
                if (!BuildMesh(*mesh, data, refused)) mMessages.Corrupt(refused.GetErrorString());
                // The mesh goes in front of the lines, since ImportNode attaches the objects in
                // this order.
                entry->mGeometries.InsertAt(0, mesh);
                result = mesh;
            }
            else
                result = lastLine;
        }
        else if (item.mKind == Item::eAsset)
        {
            // The geometry's own unit against that of the document, or against a unit of 1.0 when
            // the document gave none. The factor is just noted here and applied after the loop, so
            // it counts whether <asset> stands before or after <mesh>.
            if (item.mHasUnit)
                factor = item.mUnit.GetConversionFactorTo(mHasDocumentUnit ? mDocumentUnit : OzmSystemUnit(1.0));
        }
        else if (item.mKind == Item::eOther)
        {
            OzmString text("Unrecognized <geometry> element: ");
            text += item.mName;
            mMessages.Warning(text.Buffer());
        }
    }
    // With a factor of 100, a coordinate of 1.5 becomes 150. A factor that is infinite or not a
    // number is passed over, and the points stay as read.
    if (result && factor != 1.0 && std::isfinite(factor))
    {
        OzmVector4* points = result->GetControlPoints();
        for (int i = 0; points && i < result->GetControlPointsCount(); ++i)
            for (int c = 0; c < 3; ++c) points[i][c] *= factor;
    }
    entry->mObject = result;
    return result;
}

// ---- Nodes ------------------------------------------------------------------------------

void OzmColladaSceneBuilder::ChangeCurves(OzmProperty property, const double* offset, double factor)
{
    // Works in one of two ways: with an offset it adds one component to the keys of each of the X,
    // Y and Z curves, and without one it multiplies the keys of the property's single curve by
    // factor. An offset of (10, 0, 0) turns X keys of 1 and 2 into 11 and 12. It goes through
    // every layer of every stack because each clip keeps its curves in a layer of its own.
    const OzmCriteria stacks = OzmCriteria::ObjectType(OzmAnimStack::ClassId);
    const OzmCriteria layers = OzmCriteria::ObjectType(OzmAnimLayer::ClassId);
    const char* const axes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < mScene->GetSrcObjectCount(stacks); ++i)
    {
        auto* stack = static_cast<OzmAnimStack*>(mScene->GetSrcObject(stacks, i));
        for (int j = 0; j < stack->GetMemberCount(layers); ++j)
        {
            auto* layer = static_cast<OzmAnimLayer*>(stack->GetMember(layers, j));
            for (int c = 0; c < (offset ? 3 : 1); ++c)
            {
                OzmAnimCurve* curve = offset ? property.GetCurve(layer, axes[c]) : property.GetCurve(layer);
                for (int k = 0; curve && k < curve->KeyGetCount(); ++k)
                {
                    if (offset)
                        curve->KeyIncValue(k, OzmFloat(offset[c]));
                    else
                        curve->KeyMultValue(k, OzmFloat(factor));
                }
            }
        }
    }
}

// Reads the node's <lookat> into the eye, the interest and the up vector, and builds a frame whose
// Z row points from the interest back to the eye. With the eye at (0, 0, 10), the interest at the
// origin and up (0, 1, 0), z is (0, 0, 1) and x is (1, 0, 0), so the frame does not rotate.
// Without a <lookat> it returns false and leaves the arguments alone.
bool OzmColladaReadLookAt(const OzmColladaNodeData& node, OzmVector4& eye, OzmVector4& interest, OzmVector4& up,
                          OzmAMatrix& frame)
{
    const OzmColladaNodeItem* lookat = node.LookAt();
    if (!lookat) return false;
    // The caller's values fill in for what the element lacks: a <lookat> with three numbers
    // replaces the eye alone.
    double values[9] = {eye[0], eye[1], eye[2], interest[0], interest[1], interest[2], up[0], up[1], up[2]};
    for (int i = 0; i < lookat->mValueCount && i < 9; ++i) values[i] = lookat->mValues[i];
    eye = OzmVector4(values[0], values[1], values[2], 1.0);
    interest = OzmVector4(values[3], values[4], values[5], 1.0);
    up = OzmVector4(values[6], values[7], values[8], 0.0);
    up.Normalize();
    OzmVector4 z(eye[0] - interest[0], eye[1] - interest[1], eye[2] - interest[2], 0.0);
    z.Normalize();
    OzmVector4 x = up.CrossProduct(z);
    x[3] = 0.0;
    x.Normalize();
    // The up vector is kept as given, not made square to the others.
    frame.SetIdentity();
    for (int c = 0; c < 3; ++c)
    {
        frame[0][c] = x[c];
        frame[1][c] = up[c];
        frame[2][c] = z[c];
        frame[3][c] = interest[c];
    }
    return true;
}

// Works in one of two ways, chosen once for the whole node. If the stack is supported, each
// element goes to its own field of the node and brings its animation along. If not, the elements
// are multiplied into one matrix, which is split into translation, rotation and scaling at the
// end. An element of unknown structure ends the work early with false.
bool OzmColladaSceneBuilder::ImportNodeTransforms(const OzmColladaNodeData& data, OzmNode& node)
{
    node.SetTransformationInheritType(OzmTransform::eInheritRSrs);
    const OzmString& nodeId = data.mId;
    const bool pattern = IsSupportedStack(data);
    // Used when the stack is baked. For a <translate> followed by a <rotate>, the loop meets the
    // rotate first and gets R, then T * R, so a point is rotated before it is moved.
    OzmAMatrix accumulated;
    // The axis of each plain rotate, last in the document first, which is the order OrderFromAxes
    // expects.
    OzmArray<int> axes;
    // Children from last to first: each new element multiplies from the
    // left, so the first in the document ends outermost.
    for (int i = int(data.mItems.size()) - 1; i >= 0; --i)
    {
        const OzmColladaNodeItem& child = data.mItems[size_t(i)];
        const OzmString& sid = child.mSid;
        const double* values = child.mValues;
        switch (child.mKind)
        {
        case OzmColladaNodeItem::ePerspective:
        case OzmColladaNodeItem::eSkew:
        {
            // Told and left out of the product; it does not make a supported stack unsupported.
            OzmString text("<");
            text += child.mName;
            text += "> is not supported.";
            mMessages.Warning(text.Buffer());
            break;
        }
        case OzmColladaNodeItem::eMatrix:
        {
            // The file's numbers run along its rows, so number 3, the X translation, lands in
            // matrix[3][0], and number 7, the Y translation, in matrix[3][1].
            OzmAMatrix matrix;
            // Collada writes rows with the translation last: the transpose.
            for (int k = 0; k < 16; ++k) matrix[k % 4][k / 4] = values[k];
            accumulated = matrix * accumulated;
            // Animation is looked for under both names, whatever the SID of the element: for the
            // node "hip" these are "hip/matrix" and "hip/transform".
            ImportMatrixAnimation(node, (nodeId + "/matrix").Buffer());
            ImportMatrixAnimation(node, (nodeId + "/transform").Buffer());
            break;
        }
        case OzmColladaNodeItem::eRotate:
        {
            if (!pattern)
            {
                if (values[3] != 0.0)
                    accumulated = RotationMatrix(values[0], values[1], values[2], values[3]) * accumulated;
                break;
            }
            const EKind kind = Classify(child.mKind, sid.Buffer());
            if (kind == eJointOrient)
            {
                // Starts from the value already on the node, because up to three joint orients
                // each fill in one component.
                OzmVector4 v = node.GetPreRotation(OzmNode::eSourcePivot);
                ReadRotate(child, v);
                node.SetPreRotation(OzmNode::eSourcePivot, v);
                node.SetRotationActive(true);
            }
            else if (kind == ePostRotation)
            {
                OzmVector4 v = node.GetPostRotation(OzmNode::eSourcePivot);
                const int k = ReadRotate(child, v);
                // A "rotateAxis" angle is stored with its sign turned, a "post-rotation" angle as
                // it is: "rotateAxisX" of 30 becomes -30 in the X component. Ten characters are
                // compared, so the X, Y and Z forms all match.
                if (std::strncmp(sid.Buffer(), "rotateAxis", 10) == 0) v[k] = -v[k];
                node.SetPostRotation(OzmNode::eSourcePivot, v);
                node.SetRotationActive(true);
            }
            else if (kind == eRotation)
            {
                OzmVector4 v = V4(node.LclRotation.Get());
                const int k = ReadRotate(child, v);
                // Noted for the rotation order set at the end. Joint orients and post-rotations
                // are kept out, since they would spoil the count of three.
                axes.Add(k);
                OzmDouble3 value = D3(v);
                node.LclRotation.Set(&value, eOzmDouble3);
                node.SetRotationActive(true);
                const char* const axisNames[3] = {"X", "Y", "Z"};
                // The SID names the element and the axis names the curve: "rotateY" on the node
                // "hip" is sought as "hip/rotateY.ANGLE" and drives the Y component.
                ImportAnimatedValue(node.LclRotation, (nodeId + "/" + sid + ".ANGLE").Buffer(), axisNames[k], false);
            }
            break;
        }
        case OzmColladaNodeItem::eScale:
        {
            const double* s = values;
            if (!pattern)
            {
                if (s[0] != 1.0 || s[1] != 1.0 || s[2] != 1.0)
                {
                    OzmAMatrix scaling;
                    scaling.SetS(OzmVector4(s[0], s[1], s[2], 0.0));
                    accumulated = scaling * accumulated;
                }
            }
            else if (sid.GetLen() == 0 || std::strcmp(sid.Buffer(), "scale") == 0)
            {
                OzmDouble3 value(s[0], s[1], s[2]);
                node.LclScaling.Set(&value, eOzmDouble3);
                // A scale without a SID is still looked up as "scale", so its animation is sought
                // under the usual name.
                ImportVectorAnimation(node.LclScaling, nodeId, sid.GetLen() ? sid : OzmString("scale"), false);
            }
            else
            {
                OzmString text("Unknown <scale> element with SID ");
                text += OzmColladaQuoted(sid.Buffer());
                mMessages.Warning(text.Buffer());
            }
            break;
        }
        case OzmColladaNodeItem::eTranslate:
        {
            const double* t = values;
            const OzmVector4 v(t[0], t[1], t[2], 0.0);
            if (!pattern)
            {
                if (t[0] != 0.0 || t[1] != 0.0 || t[2] != 0.0)
                {
                    OzmAMatrix translation;
                    translation.SetT(v);
                    accumulated = translation * accumulated;
                }
                break;
            }
            switch (Classify(child.mKind, sid.Buffer()))
            {
            case eRotationPivot:
                node.SetRotationPivot(OzmNode::eSourcePivot, v);
                break;
            case eScalingPivot:
                node.SetScalingPivot(OzmNode::eSourcePivot, v);
                break;
            case eRotationOffset:
                node.SetRotationOffset(OzmNode::eSourcePivot, v);
                break;
            case eScalingOffset:
                node.SetScalingOffset(OzmNode::eSourcePivot, v);
                break;
            case eTranslation:
            {
                // Added rather than set, because a node may hold two: a "translate" of (1, 2, 3)
                // and an "origin" of (10, 0, 0) give (11, 2, 3).
                OzmDouble3 value = node.LclTranslation.Get();
                for (int c = 0; c < 3; ++c) value[c] += t[c];
                node.LclTranslation.Set(&value, eOzmDouble3);
                // Elements are read from last to first, so a translate written after the origin
                // has already had its animation imported. Its keys must move by the origin too, or
                // the animated node would lose that offset: an X key of 1 becomes 11 for an origin
                // of 10.
                if (sid == "origin")
                    ChangeCurves(node.LclTranslation, t, 1.0);  // keys read so far; later ones stay
                else
                    ImportVectorAnimation(node.LclTranslation, nodeId, sid, true);
                break;
            }
            // The inverse pivots end here. They count as part of a supported stack, but no field
            // of the node is set from them.
            default:
                break;
            }
            break;
        }
        case OzmColladaNodeItem::eUnknown:
        {
            OzmString text("Structure ");
            text += child.mName;
            text += " unknown\n";
            mMessages.Error(text.Buffer());
            return false;
        }
        default:
            // Not part of the transform; <asset> is a legal child of a node.
            break;
        }
    }
    if (!pattern)
    {
        // The loop has multiplied the elements together by now, and the node gets the parts of
        // that one product in place of the separate elements.
        const OzmDouble3 translation = D3(accumulated.GetT());
        const OzmDouble3 rotation = D3(accumulated.GetR());
        const OzmDouble3 scaling = D3(accumulated.GetS());
        node.LclTranslation.Set(&translation, eOzmDouble3);
        node.LclRotation.Set(&rotation, eOzmDouble3);
        node.SetRotationActive(true);
        node.LclScaling.Set(&scaling, eOzmDouble3);
        OzmString text("The transform of node ");
        text += OzmColladaQuoted(nodeId.Buffer());
        text += " is not compatible with OZM, so it is baked into TRS.";
        mMessages.Warning(text.Buffer());
    }
    ImportAnimatedValue(node.Visibility, (nodeId + "/visibility").Buffer(), nullptr, false);
    // Has to wait for the loop, which collects the axes. A baked node has collected none and gets
    // XYZ.
    node.SetRotationOrder(OzmNode::eSourcePivot, OrderFromAxes(axes));
    // Comes after the pivots, offsets, extra rotations and rotation order have been set, so that
    // the properties are brought in line with their final values.
    node.SyncPropertiesFromPivotData();
    return true;
}

void OzmColladaSceneBuilder::ImportNodeExtra(const OzmColladaTechnique& technique, OzmNode& node, const char* id)
{
    if (!technique.mKnown)
    {
        OzmString text("The unsupported technique element with profile ");
        text += OzmColladaQuoted(technique.mProfile.Buffer());
        text += " in node element ";
        text += OzmColladaQuoted(id);
        mMessages.Warning(text.Buffer());
        return;
    }
    for (const OzmColladaExtraItem& item : technique.mItems) switch (item.mKind)
        {
        case OzmColladaExtraItem::eVisibility:
            node.Visibility.Set(&item.mValue, eOzmDouble);
            break;
        case OzmColladaExtraItem::eTarget:
            // The target may be a node that is not built yet, so the pair is only noted, at the
            // same position in both arrays. ImportVisualScene looks the ids up once the tree is
            // complete.
            mTargetNodes.Add(&node);
            mTargetIds.Add(new OzmString(item.mText));
            break;
        case OzmColladaExtraItem::eUnsupported:
            WarnUnsupported(mMessages, "node", technique.mProfile, item.mText);
            break;
        }
}

// Puts the loss into the status, in addition to the message the caller has already told.
void OzmColladaSceneBuilder::SkippedInstanceNode(const char* url, const char* why)
{
    OzmString text("<instance_node> of ");
    text += OzmColladaQuoted(url);
    text += " was skipped: ";
    text += why;
    mStatus.AddWarning(text.Buffer());
}

// Builds a fresh copy of a library node for each instance. A url such as "#arm" is looked up in
// this document, while "other.dae#arm" names another file and is skipped with a warning. Null
// means there is nothing to add to the parent.
OzmNode* OzmColladaSceneBuilder::InstanceNode(const char* url)
{
    OzmString document;
    const OzmString fragment = OzmColladaUrlId(url, &document);
    if (document.GetLen() > 0)
    {
        OzmString text("External file reference is not supported: ");
        OzmString reference(document);
        reference += "#";
        reference += fragment;
        text += OzmColladaQuoted(reference.Buffer());
        mMessages.Warning(text.Buffer());
        SkippedInstanceNode(reference.Buffer(), "it names another file");
        return nullptr;
    }
    const int index = mLibraries.Find(fragment.Buffer(), OzmColladaLibraries::eNode);
    if (index < 0)
    {
        OzmString text("No <node> element with ID ");
        text += OzmColladaQuoted(fragment.Buffer());
        text += " exists.";
        mMessages.Error(text.Buffer());
        SkippedInstanceNode(fragment.Buffer(), "no <node> has that ID");
        return nullptr;
    }
    // mInstancing lists the library nodes being built at this moment, outermost first. If A
    // instances B and B instances A, the second request for A finds it in the list and stops;
    // otherwise the recursion would go on to the depth limit.
    for (int i = 0; i < mInstancing.GetCount(); ++i)
        if (mInstancing.GetAt(i) == index)
        {
            OzmString text("The <instance_node> of ");
            text += OzmColladaQuoted(fragment.Buffer());
            text += " instances itself: the cycle is not followed";
            mMessages.Error(text.Buffer());
            return nullptr;
        }
    mInstancing.Add(index);
    OzmColladaNodeData data;
    mLibraries.ReadNode(index, data, mDepth.Max());
    OzmNode* node = ImportNode(data);
    // Taken off as soon as the copy is done, whether or not ImportNode gave a node, so the same
    // library node may be instanced again beside this one. A return added between the two steps
    // would leave it marked as in progress.
    mInstancing.RemoveLast();
    return node;
}

// Builds one node with its transform, attributes and children, calling itself for nested nodes
// and, through InstanceNode, for instanced ones. Null means the node was refused, for its depth,
// its number or its id, and its whole subtree is left out with it.
OzmNode* OzmColladaSceneBuilder::ImportNode(const OzmColladaNodeData& data)
{
    const OzmColladaLineScope lineScope(mMessages, data.mLine);
    // Nested and instanced nodes both pass through here, so one count covers their combined depth.
    OzmReadDepthScope depth(mDepth);
    if (!depth.Entered())
    {
        OzmString text("Node ");
        text += OzmColladaQuoted(data.mId.Buffer());
        text += " is nested deeper than ";
        text += mDepth.Max();
        text += " levels: its subtree is not read";
        mMessages.Corrupt(text.Buffer());
        return nullptr;
    }
    // Nodes written directly in the visual scene are bounded by the size of the file and are not
    // counted. Inside an instance each node counts, nested ones included, because copies of copies
    // multiply: ten instances of a node that holds ten instances already make a hundred copies.
    if (mInstancing.GetCount() > 0)
    {
        const OzmInt64 budget = kInstancedNodesBase + kInstancedNodesPerElement * mElementCount;
        if (mInstancedNodes >= budget)
        {
            OzmString text("Instanced library nodes would make more than ");
            // The budget is a 64-bit number and the text takes an int, so it is capped before the
            // cast.
            text += int(budget < INT32_MAX ? budget : INT32_MAX);
            text += " nodes: the rest are not made";
            mMessages.Error(text.Buffer());
            return nullptr;
        }
        ++mInstancedNodes;
    }
    const OzmString& name = data.mName;
    const OzmString& id = data.mId;
    const OzmString& sid = data.mSid;
    if (!IsImportableNodeId(id.Buffer())) return nullptr;
    OzmDisplayLayer* layer = DisplayLayer(data.mLayer.Buffer());
    OzmNode* node = OzmNode::Create(mScene, "");
    if (layer) layer->AddMember(node);
    ImportNodeTransforms(data, *node);

    // The node that takes the next attribute. The first geometry, controller, light or camera goes
    // on the node itself, and each later one on a nameless child. For a geometry followed by a
    // light, the geometry lands on the node, the light on a new child, and the spare holder made
    // after the light is destroyed below the loop.
    OzmNode* holder = node;
    OzmArray<const char*> symbols;
    for (const OzmColladaNodeItem& item : data.mItems)
    {
        switch (item.mKind)
        {
        case OzmColladaNodeItem::eInstanceGeometry:
        {
            // Comes before the geometry is read, because the same list of symbols is handed on to
            // ReadGeometry.
            ImportBindMaterial(*holder, item, symbols);
            const OzmString fragment = OzmColladaUrlId(item.mUrl.Buffer());
            if (OzmGeometry* geometry = ReadGeometry(fragment.Buffer(), symbols))
            {
                holder->SetName(geometry->GetName());
                Entry* entry = FindEntry(fragment.Buffer());
                // A geometry may have given a mesh and lines as well; they all go on the same
                // holder, the mesh first.
                for (int i = 0; entry && i < entry->mGeometries.GetCount(); ++i)
                {
                    OzmObject* member = entry->mGeometries.GetAt(i);
                    if (member->GetClassId().Is(OzmNodeAttribute::ClassId))
                        holder->AddNodeAttribute(static_cast<OzmNodeAttribute*>(member));
                }
            }
            break;
        }
        case OzmColladaNodeItem::eInstanceController:
        {
            ImportBindMaterial(*holder, item, symbols);
            const OzmString fragment = OzmColladaUrlId(item.mUrl.Buffer());
            if (OzmGeometry* geometry = ReadController(fragment.Buffer(), symbols))
            {
                holder->SetName(geometry->GetName());
                holder->AddNodeAttribute(geometry);
            }
            break;
        }
        case OzmColladaNodeItem::eInstanceLight:
        {
            const OzmString fragment = OzmColladaUrlId(item.mUrl.Buffer());
            OzmObject* object = GetObjectById(OzmColladaLibraries::eLight, fragment.Buffer());
            if (object && object->GetClassId().Is(OzmLight::ClassId))
            {
                OzmLight* light = static_cast<OzmLight*>(object);
                holder->SetName(light->GetName());
                const int type = light->LightType.Get();
                // These two kinds of light have a direction, which the post-rotation turns by -90
                // degrees about X. It is kept apart from LclRotation, so the rotation read from
                // the file and its curves stay as they are.
                if (type == OzmLight::eSpot || type == OzmLight::eDirectional)
                {
                    holder->SetPostRotation(OzmNode::eSourcePivot, OzmVector4(-90.0, 0.0, 0.0));
                    holder->SetRotationActive(true);
                }
                holder->SetNodeAttribute(light);
            }
            break;
        }
        case OzmColladaNodeItem::eInstanceCamera:
        {
            const OzmString fragment = OzmColladaUrlId(item.mUrl.Buffer());
            OzmObject* object = GetObjectById(OzmColladaLibraries::eCamera, fragment.Buffer());
            if (object && object->GetClassId().Is(OzmCamera::ClassId))
            {
                OzmCamera* camera = static_cast<OzmCamera*>(object);
                holder->SetName(camera->GetName());
                OzmVector4 eye(0.0, 0.0, 0.0), interest(0.0, -1.0, 0.0), up(0.0, 1.0, 0.0);
                OzmAMatrix frame;
                // The <lookat> belongs to the node, not to the camera instance, so it is sought in
                // the node's data. Without one, the camera's position, interest and focus and the
                // holder's rotation are left as they were.
                if (OzmColladaReadLookAt(data, eye, interest, up, frame))
                {
                    const OzmDouble3 position(eye[0], eye[1], eye[2]);
                    const OzmDouble3 target(interest[0], interest[1], interest[2]);
                    const OzmDouble3 upVector(up[0], up[1], up[2]);
                    camera->Position.Set(&position, eOzmDouble3);
                    camera->InterestPosition.Set(&target, eOzmDouble3);
                    camera->UpVector.Set(&upVector, eOzmDouble3);
                    const OzmDouble3 rotation = D3(frame.GetR());
                    holder->LclRotation.Set(&rotation, eOzmDouble3);
                    const int source = OzmCamera::eFocusSrcCameraInterest;
                    camera->FocusSource.Set(&source, eOzmEnum);
                    // An eye at (0, 0, 10) looking at the origin focuses at a distance of 10.
                    const double distance = (eye - interest).Length();
                    camera->FocusDistance.Set(&distance, eOzmDouble);
                }
                // Applied with or without a <lookat>.
                holder->SetPostRotation(OzmNode::eSourcePivot, OzmVector4(0.0, -90.0, 0.0));
                holder->SetRotationActive(true);
                holder->SetNodeAttribute(camera);
            }
            break;
        }
        case OzmColladaNodeItem::eNode:
            // Children hang under the node itself and not under the holder, so extra attributes do
            // not change the hierarchy of the file. A child that was refused is passed over.
            if (OzmNode* nested = ImportNode(data.mChildren[size_t(item.mChild)])) node->AddChild(nested);
            break;
        case OzmColladaNodeItem::eInstanceNode:
            if (OzmNode* instanced = InstanceNode(item.mUrl.Buffer())) node->AddChild(instanced);
            break;
        case OzmColladaNodeItem::eExtra:
            for (const OzmColladaTechnique& technique : item.mTechniques)
                ImportNodeExtra(technique, *node, id.Buffer());
            break;
        case OzmColladaNodeItem::eLookAt:
        case OzmColladaNodeItem::eMatrix:
        case OzmColladaNodeItem::eRotate:
        case OzmColladaNodeItem::eScale:
        case OzmColladaNodeItem::eSkew:
        case OzmColladaNodeItem::eTranslate:
        case OzmColladaNodeItem::eAsset:
            // Read with the transform; <asset> is a legal child.
            break;
        case OzmColladaNodeItem::ePerspective:
        case OzmColladaNodeItem::eBoundingBox:
        case OzmColladaNodeItem::eUnknown:
        {
            OzmString text("Structure ");
            text += item.mName;
            text += " unknown";
            mMessages.Error(text.Buffer());
            break;
        }
        }
        // True just after an item has placed an attribute. A holder other than the node joins the
        // tree only now, so one that stays empty was never attached.
        if (holder->GetNodeAttribute())
        {
            if (holder != node) node->AddChild(holder);
            holder = NewHolder(layer);
        }
    }
    // The last holder made is a spare unless an attribute reached it, and it would otherwise stay
    // in the scene without a parent.
    if (holder != node && !holder->GetNodeAttribute()) holder->Destroy();

    // Done after the loop because the attributes name their holder after themselves, and the first
    // holder is the node. Set earlier, the node's own name would be lost.
    OzmColladaSetObjectName(*node, name.Buffer(), id.Buffer());
    // A node that has an attribute keeps it, even if it is a joint. A bare joint becomes a limb of
    // a skeleton, and another bare node gets a null if it has no children; with children it stays
    // without an attribute.
    if (!node->GetNodeAttribute())
    {
        if (data.mJoint)
        {
            OzmSkeleton* skeleton = OzmSkeleton::Create(mScene, "");
            OzmColladaSetObjectName(*skeleton, name.Buffer(), id.Buffer());
            skeleton->SetSkeletonType(OzmSkeleton::eLimbNode);
            node->SetNodeAttribute(skeleton);
        }
        else if (node->GetChildCount(false) == 0)
            node->SetNodeAttribute(OzmNull::Create(mScene, ""));
    }
    // Layer lists and targets find nodes through this map. A node refused further up never gets
    // here, so a reference to it finds nothing.
    if (id.GetLen() > 0) mNodesById.Set(id.Buffer(), node);
    if (sid.GetLen() > 0) mNodesBySid.Set(sid.Buffer(), node);
    return node;
}

// ---- Scene ---------------------------------------------------------------------------

void OzmColladaSceneBuilder::ImportSceneTechnique(const OzmColladaSceneTechnique& technique, const char* sceneId)
{
    if (!technique.mKnown)
    {
        OzmString text("The unsupported technique element with profile ");
        text += OzmColladaQuoted(technique.mProfile.Buffer());
        text += " in visual_scene element ";
        text += OzmColladaQuoted(sceneId);
        mMessages.Warning(text.Buffer());
        return;
    }
    OzmGlobalSettings* settings = mScene->GetGlobalSettings();
    for (const OzmColladaSceneSetting& setting : technique.mSettings) switch (setting.mKind)
        {
        case OzmColladaSceneSetting::eStartTime:
        case OzmColladaSceneSetting::eEndTime:
        {
            if (!settings) break;
            OzmTime time;
            time.SetSecondDouble(setting.mValue);
            OzmTimeSpan span;
            // The span is fetched, changed at one end and put back, so the start and end times may
            // come in either order and one alone leaves the other end as it was.
            settings->GetTimelineDefaultTimeSpan(span);
            if (setting.mKind == OzmColladaSceneSetting::eStartTime)
                span.SetStart(time);
            else
                span.SetStop(time);
            settings->SetTimelineDefaultTimeSpan(span);
            break;
        }
        case OzmColladaSceneSetting::eFrameRate:
        {
            if (!settings) break;
            const double rate = setting.mValue;
            OzmTime::EMode mode = OzmTime::ConvertFrameRateToTimeMode(rate, 1e-8);
            // A rate that matches no known mode within 1e-8 is kept as a custom rate, which is
            // stored before the mode that refers to it is set.
            if (mode == OzmTime::eDefaultMode || mode == OzmTime::eCustom)
            {
                settings->SetCustomFrameRate(rate);
                mode = OzmTime::eCustom;
            }
            settings->SetTimeMode(mode);
            break;
        }
        case OzmColladaSceneSetting::eLayer:
        {
            OzmDisplayLayer* layer = DisplayLayer(setting.mName.Buffer());
            if (!layer) break;
            std::string_view text(setting.mText.Buffer(), size_t(setting.mText.GetLen()));
            while (!text.empty())
            {
                const std::string_view token = OzmColladaFirstToken(text);
                // Blanks after the last id leave text that is not empty but holds no token;
                // without this the loop would not end.
                if (token.empty()) break;
                const OzmString id(token.data(), token.size());
                // An id that no node built so far carries is passed over.
                if (OzmNode* node = mNodesById.Find(id.Buffer())) layer->AddMember(node);
                // Each token is a view into text, so the distance from the start of text to the
                // token's end covers the blanks before it too. From "a b" this leaves " b", and
                // the next round leaves nothing.
                text.remove_prefix(size_t(token.data() + token.size() - text.data()));
            }
            break;
        }
        case OzmColladaSceneSetting::eUnsupported:
            WarnUnsupported(mMessages, "visual_scene", technique.mProfile, setting.mName);
            break;
        }
}

// Builds the tree in document order and then does what needs it complete: the skins, the targets
// and the change of unit, in that order.
void OzmColladaSceneBuilder::ImportVisualScene(const OzmColladaVisualSceneData& visualScene)
{
    OzmColladaSetObjectName(*mScene, visualScene.mName.Buffer(), visualScene.mId.Buffer());
    // Stands until the scene's own <asset> gives a unit. It starts equal to the document's unit
    // when there is one, so a scene without that element is not converted.
    OzmSystemUnit unit = mHasDocumentUnit ? mDocumentUnit : OzmSystemUnit::cm;
    OzmNode* root = mScene->GetRootNode();
    using Item = OzmColladaVisualSceneData::Item;
    for (const Item& item : visualScene.mItems)
    {
        const OzmColladaLineScope lineScope(mMessages, item.mLine);
        switch (item.mKind)
        {
        case Item::eNode:
            if (OzmNode* node = ImportNode(visualScene.mNodes[size_t(item.mIndex)]))
                if (root) root->AddChild(node);
            break;
        case Item::eTechnique:
            ImportSceneTechnique(visualScene.mTechniques[size_t(item.mIndex)], visualScene.mId.Buffer());
            break;
        case Item::eAsset:
            if (item.mHasUnit) unit = item.mUnit;
            break;
        case Item::eUnknown:
        {
            OzmString text("Structure ");
            text += item.mName;
            text += " unknown";
            mMessages.Error(text.Buffer());
            break;
        }
        }
    }
    BuildSkins();
    // An id that matches no node leaves its node without a target.
    for (int i = 0; i < mTargetNodes.GetCount(); ++i)
        if (OzmNode* target = mNodesById.Find(mTargetIds.GetAt(i)->Buffer())) mTargetNodes.GetAt(i)->SetTarget(target);
    // Nodes given in a unit of the scene's own are brought to the unit of the document. This waits
    // for the whole loop, so it does not matter where among the nodes the <asset> stands.
    if (mHasDocumentUnit && !(unit == mDocumentUnit) && root) mDocumentUnit.ConvertChildren(root, unit);
}

// Finds the visual scene that <scene> points to and imports it. Each way of missing it has its own
// message; the last case leaves the switch because its text needs the id that was sought.
bool OzmColladaSceneBuilder::ImportScene()
{
    OzmString fragment;
    OzmColladaVisualSceneData data;
    switch (OzmColladaReadScene(mDocument.Root(), fragment, data, mDepth.Max()))
    {
    case eOzmColladaSceneRead:
        ImportVisualScene(data);
        return true;
    case eOzmColladaNoScene:
        mMessages.Error("There is no <scene> element in this COLLADA file.");
        return false;
    case eOzmColladaNoInstance:
        mMessages.Error("There is no <instance_visual_scene> element in the <scene> element.");
        return false;
    case eOzmColladaNoLibrary:
        mMessages.Error("There is no <library_visual_scene> element in this COLLADA file.");
        return false;
    case eOzmColladaNoVisualScene:
        break;
    }
    OzmString text("There is no <visual_scene> element with ID ");
    text += OzmColladaQuoted(fragment.Buffer());
    text += ".";
    mMessages.Error(text.Buffer());
    return false;
}

// Sets up the shared state and then runs the steps in a fixed order: nodes look up library entries
// and animations while they are being built, so both indexes have to be ready before ImportScene.
// A null documentUnit is allowed; geometry units are then measured against a unit of 1.0 and the
// nodes are not converted.
void OzmColladaSceneBuilder::Build(OzmScene& scene, const OzmSystemUnit* documentUnit, OzmInt64 elementCount)
{
    mElementCount = elementCount;
    mScene = &scene;
    mHasDocumentUnit = documentUnit != nullptr;
    if (documentUnit) mDocumentUnit = *documentUnit;
    BuildIdIndex();
    mAnimationIndex.Parse(mDocument.Root(), mDepth.Max());
    ImportScene();
}
