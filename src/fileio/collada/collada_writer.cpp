/*
 * Turns a scene into one Collada 1.4.1 text. WriteFrom reads the options, encodes the names for
 * the length of the run, lets OzmColladaExport build the text and writes it to the file in one
 * piece. The exporter keeps a buffer for each library, so the walk over the nodes can write a
 * mesh, material or camera on first use while the node element is still open, and maps from object
 * to id keep shared objects single. Animations follow the whole tree, because they target ids the
 * tree has recorded. Build joins the buffers last.
 */
#include "fileio/collada/collada_writer.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "base/amatrix.h"
#include "base/number_text.h"
#include "base/path_utils.h"
#include "base/quaternion.h"
#include "base/time_span.h"
#include "fileio/assemble/export_mesh.h"
#include "fileio/collada/collada_scene.h"
#include "fileio/collada/collada_writer_text.h"
#include "fileio/export_anim_stack.h"
#include "fileio/io_settings.h"
#include "fileio/material_converter.h"
#include "fileio/name_clash_strategy.h"
#include "fileio/scene_renamer.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/converter.h"
#include "geometry/file_texture.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_surface.h"
#include "geometry/patch.h"
#include "geometry/shading/binding_table.h"
#include "geometry/shading/binding_table_entry.h"
#include "geometry/shading/implementation.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "geometry/surface_material.h"
#include "objects/criteria.h"
#include "objects/display_layer.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/camera.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
const char* const kNamespace = "http://www.collada.org/2005/11/COLLADASchema";

// Values below 1e-6 in size count as zero, so rounding noise such as 1e-9 in a pivot does not
// produce an element. The comparison is false for NaN, which therefore counts as zero too.
bool NonZero(double value)
{
    return std::fabs(value) >= 1e-6;
}

// Looks at the first three components; the fourth one of the vector has no part in a translation,
// rotation or scaling.
bool NonZero3(const OzmVector4& v)
{
    return NonZero(v[0]) || NonZero(v[1]) || NonZero(v[2]);
}

bool NonZero3(const OzmDouble3& v)
{
    return NonZero(v[0]) || NonZero(v[1]) || NonZero(v[2]);
}

// Meant for values whose rest is not zero: with value 1, a scaling of (1, 1, 1) gives false and
// (1, 2, 1) gives true.
bool DiffersFrom(const OzmVector4& v, double value)
{
    return NonZero(v[0] - value) || NonZero(v[1] - value) || NonZero(v[2] - value);
}

// The unit names of the usual scale factors (centimetres per unit).
const char* UnitName(double centimetres)
{
    struct Row
    {
        double mFactor;
        const char* mName;
    };
    static const Row kRows[] = {{0.1, "millimeter"}, {1.0, "centimeter"}, {2.54, "inch"},          {30.48, "foot"},
                                {91.44, "yard"},     {100.0, "meter"},    {100000.0, "kilometer"}, {160934.4, "mile"}};
    // The tolerance is relative because the factors run from 0.1 to 160934.4: an inch may be off
    // by 2.54e-9, a mile by about 1.6e-4. A factor that fits no row gets the neutral name, and its
    // size is still told by the meter attribute beside it.
    for (const Row& row : kRows)
        if (std::fabs(centimetres - row.mFactor) <= 1e-9 * row.mFactor) return row.mName;
    return "unit";
}

// The effect channels, in the order the schema wants them, with the
// material property of each colour and its factor.
struct Channel
{
    // Serves both as the element name and as the sid of the color or float inside it.
    const char* mElement;
    const char* mColor;   // null: a number channel
    const char* mFactor;  // multiplies the colour, or the number itself
};
const Channel kEmission{"emission", "EmissiveColor", "EmissiveFactor"};
const Channel kAmbient{"ambient", "AmbientColor", "AmbientFactor"};
const Channel kDiffuse{"diffuse", "DiffuseColor", "DiffuseFactor"};
const Channel kSpecular{"specular", "SpecularColor", "SpecularFactor"};
const Channel kShininess{"shininess", nullptr, "ShininessExponent"};
// Reflective and transparent name no factor: their colour goes out unscaled, and the factor is
// written beside it as a number channel of its own.
const Channel kReflective{"reflective", "ReflectionColor", nullptr};
const Channel kReflectivity{"reflectivity", nullptr, "ReflectionFactor"};
const Channel kTransparent{"transparent", "TransparentColor", nullptr};
const Channel kTransparency{"transparency", nullptr, "TransparencyFactor"};

// Effect compares these entries by address to see whether the chosen model has a channel, so the
// tables must point at the shared constants above and not at copies.
const Channel* const kPhongChannels[] = {&kEmission,   &kAmbient,      &kDiffuse,     &kSpecular,    &kShininess,
                                         &kReflective, &kReflectivity, &kTransparent, &kTransparency};
const Channel* const kLambertChannels[] = {&kEmission, &kAmbient, &kDiffuse, &kTransparent, &kTransparency};
const Channel* const kConstantChannels[] = {&kEmission, &kReflective, &kReflectivity, &kTransparent, &kTransparency};
// Channels that may carry a texture, with the property it hangs on.
const Channel* const kTextureChannels[] = {&kEmission, &kAmbient, &kDiffuse, &kSpecular, &kReflective, &kTransparent};

// False when the property is missing or cannot be read as a double, which lets callers tell an
// absent value from a zero.
bool ReadDouble(const OzmObject& object, const char* name, double& value)
{
    const OzmProperty property = object.FindProperty(name);
    return property.IsValid() && property.Get(&value, eOzmDouble);
}

bool ReadColor(const OzmObject& object, const char* name, OzmDouble3& value)
{
    const OzmProperty property = object.FindProperty(name);
    return property.IsValid() && property.Get(&value, eOzmDouble3);
}

// The implementation of a shader the material runs, in the CGFX language.
const OzmImplementation* CgfxShader(const OzmObject* implementation)
{
    // A shader without a root table is refused here, so both callers can dereference GetRootTable
    // without a test of their own.
    const OzmImplementation* shader = OzmCast<OzmImplementation>(implementation);
    if (!shader || shader->Language.Get() != "CGFX" || !shader->GetRootTable()) return nullptr;
    return shader;
}

// One layer element as an input of the primitives.
struct LayerInput
{
    const OzmLayerElement* mElement = nullptr;
    const char* mSemantic = "";
    int mSet = -1;  // -1: no "set"
    int mWidth = 0;
    std::string mSourceId;
    // True when value i of the element belongs to control point i. The element is then listed
    // under vertices and shares the vertex index, so the primitives carry no separate index for
    // it.
    bool mInVertices = false;
    OzmLayerElementArrayTemplate<int>* mIndexArray = nullptr;
    // Null when no index array is in use: the position that the mapping mode gives is then the
    // index itself. While this is set, mIndexArray holds a read lock that Geometry has to release.
    const int* mIndices = nullptr;  // locked items of mIndexArray
    int mIndexCount = 0;
    int mDirectCount = 0;
    // Keeps a bad index array down to one warning, however many corners run into it.
    bool mWarned = false;
};

// What one node's geometry was written as.
struct WrittenGeometry
{
    std::string mId;
    // An empty string holds the place of an index without a material, so that a symbol's position
    // stays equal to its material index.
    std::vector<std::string> mSymbols;    // by material index
    std::vector<int> mUVSets;             // layer indices with UVs
    // The skin controller if there is one, else the morph controller. A skin over a morph names
    // the morph as its source, so instancing the skin brings in both.
    std::string mController;              // the instanced controller, or empty
    std::vector<std::string> mSkeletons;  // roots of the skin's joints
};
}  // namespace

// One run of Write: reads the scene and builds the document's libraries.
class OzmColladaExport
{
public:
    OzmColladaExport(OzmManager& manager, OzmScene& scene, OzmColladaNotifier& messages)
        : mScene(scene), mMessages(messages), mManager(manager)
    {}

    // The whole document as text; false only when it cannot be built.
    bool Build(std::string& out);

    bool mTriangulate = true;
    // Chooses between one matrix element, animated by sampling, and separate translate, rotate and
    // scale elements with curves of their own. Transforms and NodeAnimations must both follow it,
    // because the animation channels target the sids that Transforms writes.
    bool mSingleMatrix = true;
    // Frames per second of sampled matrices (positive and finite).
    double mFrameRate = 30.0;

private:
    void Asset(OzmColladaXml& xml);
    void NodeTree(OzmColladaXml& xml, OzmNode& node);
    void Transforms(OzmColladaXml& xml, OzmNode& node);
    void Instance(OzmColladaXml& xml, OzmNode& node);
    void MeshInstance(OzmColladaXml& xml, OzmNode& node, OzmMesh& mesh);
    void SurfaceInstance(OzmColladaXml& xml, OzmNode& node, OzmGeometry& surface);
    // The geometry of mesh (and the controllers of deformed's skin and
    // shapes) written once for key; false when it cannot be.
    bool WriteGeometry(OzmNode& node, const OzmGeometry& key, const OzmMesh& deformed, OzmMesh& mesh);
    void DestroyTemporaryMesh(OzmGeometryConverter& converter, OzmMesh& mesh);
    void GeometryInstance(OzmColladaXml& xml, OzmNode& node, const WrittenGeometry& geometry);
    void BindMaterials(OzmColladaXml& xml, OzmNode& node, const WrittenGeometry& geometry);
    // node instances it first; the other nodes holding shared bind their
    // own materials to the same symbols.
    bool Geometry(OzmMesh& mesh, const std::string& base, OzmNode* node, const OzmObject* shared,
                  const OzmVector4* points, const OzmArray<OzmVector4>* normals, WrittenGeometry& out);
    std::string SkinController(OzmMesh& mesh, const std::string& base, const std::string& source,
                               std::vector<std::string>& skeletons);
    // weighted: the geometry whose channels hold the weights (the surface
    // a sampled mesh was made of, else source).
    std::string MorphController(const OzmMesh& source, OzmMesh& written, const OzmGeometry& weighted,
                                const std::string& base, const std::string& geometryId);
    std::string Material(OzmSurfaceMaterial& material);
    void Effect(OzmSurfaceMaterial& material, const std::string& id);
    void ShaderParameter(const OzmProperty& property, const char* ref);
    std::string Image(OzmFileTexture& texture);
    void AmbientLight(OzmColladaXml& visualScene);
    // The library id of the node's camera or light, written on first use;
    // empty when it cannot be written.
    std::string Camera(OzmNode& node, OzmCamera& camera);
    // A new curve of the field of view the focal-length curve gives, for
    // the caller to destroy; null when it cannot be made.
    OzmAnimCurve* FieldOfViewCurve(OzmCamera& camera, OzmAnimCurve& focal);
    std::string Light(OzmNode& node, OzmLight& light);
    // The curves of the export layer of node and its descendants.
    void NodeAnimations(OzmNode& node);
    // One curve as an <animation> in out; base names its sources, target is
    // written as it stands. scale divides values and 1D tangents; twoD
    // gives (time, value) tangents when a key is Bezier, else 1D ones.
    void CurveAnimation(OzmColladaXml& out, OzmAnimCurve& curve, const std::string& base, const std::string& target,
                        double scale, bool twoD);
    void MatrixAnimation(OzmColladaXml& out, OzmNode& node, const std::string& nodeId);
    void FloatSource(OzmColladaXml& out, const std::string& id, const std::vector<double>& values, int stride,
                     const char* param);
    void NameSource(OzmColladaXml& out, const std::string& id, const std::vector<const char*>& names);
    OzmAMatrix LocalMatrix(OzmNode& node, const OzmTime& time) const;
    // A curve of the export layer with at least two keys, or null.
    OzmAnimCurve* ExportCurve(OzmProperty& property, const char* channel) const;
    const std::string& NodeId(OzmNode& node);
    // A curve with a key in the export layer on the channel (-1: any).
    bool Animated(OzmProperty& property, int channel) const;
    void FindExportLayer();
    int SkinClusterCount(const OzmGeometry& geometry) const;
    // A node whose written geometry is skinned: the bind pose places it,
    // so it writes no transform.
    bool PlacedBySkin(const OzmNode& node) const;

    OzmScene& mScene;
    OzmColladaNotifier& mMessages;
    OzmManager& mManager;
    OzmColladaIds mIds;
    // Ids given out so far, for nodes, materials, textures, cameras and lights. For a material,
    // texture or camera an entry also means that its library element has been taken care of, so a
    // second user just refers to it. An empty string marks a light that has no Collada form.
    std::unordered_map<const OzmObject*, std::string> mObjectIds;
    // Keyed by the mesh or surface the scene holds, not by the temporary mesh that was written for
    // it, so another node with the same attribute finds the entry.
    std::unordered_map<const OzmObject*, WrittenGeometry> mGeometries;
    // Display layers by name: names of their own, apart from the ids.
    OzmAnimLayer* mExportLayer = nullptr;
    OzmAnimStack* mExportStack = nullptr;
    OzmColladaXml mAnimations{2};
    // A morphed mesh's weights source and the shape channel of each weight.
    std::unordered_map<const OzmObject*, std::pair<std::string, std::vector<std::pair<int, int>>>> mMorphWeights;
    std::unordered_set<const OzmObject*> mWeightsAnimated;
    // CurveAnimation and MatrixAnimation fill these afresh and read them back while writing their
    // sources, so one animation has to be finished before the next begins.
    std::vector<double> mTimes, mValues, mInTangents, mOutTangents;  // reused per curve
    std::vector<const char*> mInterpolations;
    OzmColladaIds mLayerIds;
    std::unordered_map<const OzmObject*, std::string> mLayerNames;
    std::vector<int> mFill, mJoints;  // skin influences, reused
    std::vector<double> mWeights;
    // Library contents, indented below their library element.
    OzmColladaXml mImages{2}, mMaterials{2}, mEffects{2}, mGeometriesXml{2}, mControllers{2}, mLights{2}, mCameras{2};
};

// The first caller takes the id, whoever that is: a joint or a target can be named before its own
// node element is written, and NodeTree later gets the same string. The lookup goes by object,
// which keeps two nodes of the same name apart.
const std::string& OzmColladaExport::NodeId(OzmNode& node)
{
    auto found = mObjectIds.find(&node);
    if (found != mObjectIds.end()) return found->second;
    // The names are encoded for the file already; ids stay unique beside
    // the ids made from other names.
    return mObjectIds.emplace(&node, mIds.Take(node.GetNameWithoutNameSpacePrefix(), "node")).first->second;
}

void OzmColladaExport::FindExportLayer()
{
    // The stack saved as current; its first layer.
    if (OzmAnimStack* stack = OzmExportAnimStack(mScene))
    {
        // Without a stack both pointers stay null; Animated and ExportCurve then report no curves,
        // and Build skips the animation walk.
        mExportStack = stack;
        mExportLayer = OzmCast<OzmAnimLayer>(stack->GetMember(OzmAnimLayer::ClassId, 0));
    }
}

// One key is enough here, while ExportCurve asks for two. With separate transform elements, a
// property with a single key therefore keeps its element but gets no animation.
bool OzmColladaExport::Animated(OzmProperty& property, int channel) const
{
    if (!mExportLayer) return false;
    const OzmAnimCurveNode* curves = property.GetCurveNode(mExportLayer, false);
    if (!curves) return false;
    for (int c = 0; c < curves->GetChannelsCount(); ++c)
    {
        if (channel >= 0 && c != channel) continue;
        const OzmAnimCurve* curve = curves->GetCurve(c);
        if (curve && curve->KeyGetCount() > 0) return true;
    }
    return false;
}

// Transforms and NodeAnimations both ask this, so a skinned node gets neither transform elements
// nor channels that would point at them. The four types let through are the ones Instance writes
// as geometry.
bool OzmColladaExport::PlacedBySkin(const OzmNode& node) const
{
    const OzmNodeAttribute* attribute = node.GetNodeAttribute();
    if (!attribute) return false;
    switch (attribute->GetAttributeType())
    {
    case OzmNodeAttribute::eMesh:
    case OzmNodeAttribute::eNurbs:
    case OzmNodeAttribute::ePatch:
    case OzmNodeAttribute::eNurbsSurface:
        break;
    default:
        return false;
    }
    const OzmGeometry* geometry = OzmCast<OzmGeometry>(attribute);
    return geometry && SkinClusterCount(*geometry) > 0;
}

// Adds up over the skins, since a geometry can carry several. A skin without clusters adds
// nothing, so a node with just such a skin keeps its transform.
int OzmColladaExport::SkinClusterCount(const OzmGeometry& geometry) const
{
    int clusters = 0;
    for (int i = 0; i < geometry.GetDeformerCount(OzmDeformer::eSkin); ++i)
        if (const OzmSkin* skin = OzmCast<OzmSkin>(geometry.GetDeformer(i, OzmDeformer::eSkin)))
            clusters += skin->GetClusterCount();
    return clusters;
}

// ---- Asset -----------------------------------------------------------------------

void OzmColladaExport::Asset(OzmColladaXml& xml)
{
    // Without document info its text fields are left out, while the contributor element, the time
    // stamps, the unit and the up axis still go in.
    const OzmDocumentInfo* info = mScene.GetSceneInfo();
    // The children are written in the sequence the schema fixes: contributor, created, keywords,
    // modified, revision, subject, title, unit, up_axis. Calls must not be reordered for tidiness.
    xml.Open("asset");
    xml.Open("contributor");
    if (info)
    {
        xml.Leaf("author", info->mAuthor.Buffer());
        xml.Leaf("authoring_tool", "OZM COLLADA exporter");
        xml.Leaf("comments", info->mComment.Buffer());
    }
    xml.Close();
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // The stamp ends in Z, which stands for UTC, so the time is broken down with gmtime_r and not
    // as local time. The tm structure counts years from 1900 and months from 0, hence the two
    // additions below.
    gmtime_r(&now, &utc);
    char stamp[64];
    std::snprintf(stamp, sizeof(stamp), "%d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    xml.Leaf("created", stamp);
    if (info) xml.Leaf("keywords", info->mKeywords.Buffer());
    xml.Leaf("modified", stamp);
    if (info)
    {
        xml.Leaf("revision", info->mRevision.Buffer());
        xml.Leaf("subject", info->mSubject.Buffer());
        xml.Leaf("title", info->mTitle.Buffer());
    }
    OzmGlobalSettings* settings = mScene.GetGlobalSettings();
    // The scale factor is in centimetres per unit and the attribute in metres per unit: 2.54 is
    // written as 0.0254 with the name inch. Without settings the file says 0.01 and centimeter.
    // OzmColladaUnit on the reading side multiplies by 100 again.
    const double centimetres = settings ? settings->GetSystemUnit().GetScaleFactor() : 1.0;
    char meter[kOzmColladaRealRoom];
    int length = 0;
    OzmColladaFormatReal(meter, centimetres / 100.0, length);
    xml.Open("unit").Attr("meter", std::string_view(meter, size_t(length))).Attr("name", UnitName(centimetres)).Close();
    const char* up = "Y_UP";
    if (settings)
    {
        const OzmAxisSystem axes = settings->GetAxisSystem();
        int sign = 1;
        // The axis system is labelled here, not converted: points and matrices go out as the scene
        // holds them. A downward or left-handed system has no label of its own, so it leads to a
        // warning.
        switch (axes.GetUpVector(sign))
        {
        case OzmAxisSystem::eXAxis:
            up = "X_UP";
            break;
        case OzmAxisSystem::eYAxis:
            up = "Y_UP";
            break;
        case OzmAxisSystem::eZAxis:
            up = "Z_UP";
            break;
        default:
            mMessages.Warning("Invalid up-axis: default Y up is used");
        }
        if (sign < 0) mMessages.Warning("Invalid direction for up-axis: exporter should convert scene.");
        if (axes.GetCoorSystem() == OzmAxisSystem::eLeftHanded)
            mMessages.Warning("Axis system is Left Handed: exporter should convert scene.");
    }
    xml.Leaf("up_axis", up);
    xml.Close();
}

// ---- Nodes -------------------------------------------------------------------------

void OzmColladaExport::NodeTree(OzmColladaXml& xml, OzmNode& node)
{
    // The reference stays good through the recursion below, although each child adds entries to
    // the map: an unordered_map does not move its elements when it grows.
    const std::string& id = NodeId(node);
    xml.Open("node").Attr("id", id).Attr("name", OzmColladaNcName(node.GetNameWithoutNameSpacePrefix(), "node"));
    // The sid is the id: skin joints name their nodes by sid.
    if (const OzmObject* layer = node.GetDstObject(OzmCriteria::ObjectType(OzmDisplayLayer::ClassId)))
    {
        auto found = mLayerNames.find(layer);
        if (found == mLayerNames.end())
            found = mLayerNames.emplace(layer, mLayerIds.Take(layer->GetNameWithoutNameSpacePrefix(), "layer")).first;
        xml.Attr("layer", found->second);
    }
    xml.Attr("sid", id);
    if (node.GetNodeAttribute() && node.GetNodeAttribute()->GetAttributeType() == OzmNodeAttribute::eSkeleton)
        xml.Attr("type", "JOINT");
    Transforms(xml, node);

    const OzmVector4 geometricT = node.GetGeometricTranslation(OzmNode::eSourcePivot);
    const OzmVector4 geometricR = node.GetGeometricRotation(OzmNode::eSourcePivot);
    const OzmVector4 geometricS = node.GetGeometricScaling(OzmNode::eSourcePivot);
    // One part away from rest is enough to bring in the extra node. Inside it the translation and
    // rotation are written in any case, the scale only when it differs from 1.
    const bool pivot = NonZero3(geometricT) || NonZero3(geometricR) || DiffersFrom(geometricS, 1.0);
    if (pivot)
    {
        // The geometric transform moves the attribute only: a child node
        // that holds the instance.
        const std::string pivotId = mIds.Take(id + "-Pivot");
        xml.Open("node").Attr("id", pivotId).Attr("name", pivotId);
        xml.Open("translate").BeginInline();
        for (int k = 0; k < 3; ++k) xml.Real(geometricT[k]);
        xml.Close();
        // The rotate element wants an axis and an angle in degrees. The vector part of a unit
        // quaternion is the axis times the sine of half the angle, the last part the cosine of
        // that half. A turn of 90 degrees about X is (0.7071, 0, 0, 0.7071), which gives the axis
        // (1, 0, 0) and 2 * acos(0.7071) = 90 degrees.
        OzmQuaternion q;
        q.ComposeSphericalXYZ(geometricR);
        double axis[3] = {q[0], q[1], q[2]};
        const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        for (double& a : axis) a = length > 9.999999974752427e-7 ? double(float(a / length)) : 0.0;
        // No rotation: any axis will do, and a zero one is no direction.
        if (!(length > 9.999999974752427e-7)) axis[0] = 1.0;
        // Rounding can push the last part slightly past 1, where acos returns NaN. The clamp makes
        // that an angle of 0.
        const double w = std::fmax(-1.0, std::fmin(1.0, q[3]));
        xml.Open("rotate").BeginInline();
        for (double a : axis) xml.Real(a);
        xml.Real(2.0 * std::acos(w) * 57.29577951308232);
        xml.Close();
        if (DiffersFrom(geometricS, 1.0))
        {
            xml.Open("scale").BeginInline();
            for (int k = 0; k < 3; ++k) xml.Real(geometricS[k]);
            xml.Close();
        }
        Instance(xml, node);
        xml.Close();
    }
    else
        Instance(xml, node);

    // Children before <extra>, as the schema wants.
    for (int i = 0; i < node.GetChildCount(); ++i)
        if (OzmNode* child = node.GetChild(i)) NodeTree(xml, *child);

    xml.Open("extra").Open("technique").Attr("profile", "FCOLLADA");
    // The sid lets a visibility curve name this element.
    xml.Open("visibility").Attr("sid", "visibility").BeginInline();
    xml.Real(node.Visibility.Get());
    xml.Close();
    xml.Close();
    if (OzmNode* target = node.GetTarget())
    {
        xml.Open("technique").Attr("profile", "OZM");
        xml.Leaf("target", "#" + NodeId(*target));
        xml.Close();
    }
    xml.Close();
    xml.Close();
}

namespace {
// Collada cameras look down -Z and spot and directional lights shine down
// -Z; the reader turns their nodes with a post-rotation that this undoes.
OzmVector4 AttributeTurn(const OzmNode& node)
{
    const OzmNodeAttribute* attribute = node.GetNodeAttribute();
    if (!attribute) return OzmVector4(0, 0, 0, 0);
    if (attribute->GetAttributeType() == OzmNodeAttribute::eCamera) return OzmVector4(0, 90, 0, 0);
    // A point light shines the same way whatever its rotation, so it needs no turn; neither do
    // light types and attributes that are not tested here.
    if (const OzmLight* light = OzmCast<OzmLight>(attribute))
    {
        const int type = light->LightType.Get();
        if (type == OzmLight::eSpot || type == OzmLight::eDirectional) return OzmVector4(90, 0, 0, 0);
    }
    return OzmVector4(0, 0, 0, 0);
}
}  // namespace

OzmAMatrix OzmColladaExport::LocalMatrix(OzmNode& node, const OzmTime& time) const
{
    // The local matrix with every pivot baked in, as the node evaluates.
    OzmAMatrix local = node.EvaluateGlobalTransform(time, OzmNode::eSourcePivot);
    // The global matrix is the parent's times the local one, so the parent's inverse in front
    // leaves the local part. A node without a parent keeps its global matrix.
    if (OzmNode* parent = node.GetParent())
        local = parent->EvaluateGlobalTransform(time, OzmNode::eSourcePivot).Inverse() * local;
    const OzmVector4 turn = AttributeTurn(node);
    if (NonZero3(turn))
    {
        // The turn goes where a post-rotation would: before the scaling.
        OzmAMatrix inverseTurn, scaling;
        inverseTurn.SetR(turn);
        inverseTurn = inverseTurn.Inverse();
        const OzmDouble3 s = node.LclScaling.Get();
        scaling.SetS(OzmVector4(s[0], s[1], s[2]));
        // With local = T * R * S the scaling has to come off before the turn and go back on after
        // it: T * R * S * S^-1 * turn^-1 * S = T * R * turn^-1 * S. A zero on some axis leaves the
        // scaling without an inverse, so the turn is then appended at the end.
        if (s[0] != 0.0 && s[1] != 0.0 && s[2] != 0.0)
            local = local * scaling.Inverse() * inverseTurn * scaling;
        else
            local = local * inverseTurn;
    }
    return local;
}

void OzmColladaExport::Transforms(OzmColladaXml& xml, OzmNode& node)
{
    if (PlacedBySkin(node)) return;

    // A sign of -1 writes the translation that takes a pivot back out: a pivot at (1, 2, 0) is
    // closed by (-1, -2, 0).
    auto vector = [&](const char* element, const char* sid, const double* v, double sign) {
        xml.Open(element).Attr("sid", sid).BeginInline();
        for (int k = 0; k < 3; ++k) xml.Real(sign * v[k]);
        xml.Close();
    };
    // One element turns about one axis, and the angle comes last: axis 1 with 30 degrees is
    // written 0 1 0 30. Separate elements give each axis a sid that a curve can target.
    auto rotate = [&](const char* sid, int axis, double angle) {
        xml.Open("rotate").Attr("sid", sid).BeginInline();
        for (int k = 0; k < 3; ++k) xml.Real(k == axis ? 1.0 : 0.0);
        xml.Real(angle);
        xml.Close();
    };

    if (mSingleMatrix)
    {
        // This is the matrix at time 0. If the node is animated, MatrixAnimation targets the same
        // sid with its samples.
        const OzmAMatrix local = LocalMatrix(node, OzmTime(0));
        xml.Open("matrix").Attr("sid", "matrix").BeginInline();
        // The matrix is indexed by column first, while Collada lists matrices row by row, hence
        // the swapped indices. The translation ends up as the fourth number of the first three
        // rows.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) xml.Real(local[c][r]);
        xml.Close();
        return;
    }

    const OzmNode::EPivotSet set = OzmNode::eSourcePivot;
    const OzmDouble3 t = node.LclTranslation.Get();
    const OzmDouble3 r = node.LclRotation.Get();
    const OzmDouble3 s = node.LclScaling.Get();
    const OzmVector4& rotationOffset = node.GetRotationOffset(set);
    const OzmVector4& rotationPivot = node.GetRotationPivot(set);
    const OzmVector4& scalingOffset = node.GetScalingOffset(set);
    const OzmVector4& scalingPivot = node.GetScalingPivot(set);
    // When the rotation space serves the limits alone, the pre- and post-rotation take no part in
    // the transform and are treated as zero. The turn of a camera or light is added after that and
    // so applies in both cases.
    const bool limitOnly = node.GetUseRotationSpaceForLimitOnly(set);
    const OzmVector4 pre = limitOnly ? OzmVector4(0, 0, 0, 0) : node.GetPreRotation(set);
    OzmVector4 post = limitOnly ? OzmVector4(0, 0, 0, 0) : node.GetPostRotation(set);
    post += AttributeTurn(node);
    const EOzmRotationOrder order = node.GetRotationOrder(set);
    const double tv[3] = {t[0], t[1], t[2]}, sv[3] = {s[0], s[1], s[2]};

    // Elements at rest are left out, unless animated: the curves of the
    // export layer need their target.
    if (NonZero3(t) || Animated(node.LclTranslation, -1)) vector("translate", "translate", tv, 1.0);
    // Collada multiplies the elements in the order they are written, so the sequence from here to
    // the end is the node's chain of offsets, pivots and rotations followed by the scaling. Each
    // pivot is entered before the part it belongs to and left right after. Moving one of these
    // lines changes the resulting transform.
    if (NonZero3(rotationOffset)) vector("translate", "rotatePivotTranslation", &rotationOffset[0], 1.0);
    if (NonZero3(rotationPivot)) vector("translate", "rotatePivot", &rotationPivot[0], 1.0);
    static const char* const kJoint[] = {"jointOrientX", "jointOrientY", "jointOrientZ"};
    static const char* const kRotate[] = {"rotateX", "rotateY", "rotateZ"};
    static const char* const kPost[] = {"post-rotationX", "post-rotationY", "post-rotationZ"};
    // Counting down writes Z, Y, X, which is the XYZ order seen from its end, as for the main
    // rotation below.
    for (int k = 2; k >= 0; --k)
        if (NonZero(pre[k])) rotate(kJoint[k], k, pre[k]);
    // Document order is the reverse of the order the rotations apply in.
    int axes[3] = {2, 1, 0};
    // For eEulerXZY the turn about X applies first, then Z, then Y, so the document lists Y, Z, X,
    // which is 1, 2, 0. An order without a case keeps the list for XYZ.
    switch (order)
    {
    case eEulerXZY:
        axes[0] = 1, axes[1] = 2, axes[2] = 0;
        break;
    case eEulerYZX:
        axes[0] = 0, axes[1] = 2, axes[2] = 1;
        break;
    case eEulerYXZ:
        axes[0] = 2, axes[1] = 0, axes[2] = 1;
        break;
    case eEulerZXY:
        axes[0] = 1, axes[1] = 0, axes[2] = 2;
        break;
    case eEulerZYX:
        axes[0] = 0, axes[1] = 1, axes[2] = 2;
        break;
    default:
        break;
    }
    // With the XYZ order an axis at rest can be left out. With another order all three elements
    // are written, even with angle 0, because their sequence is what shows the order.
    const bool allRotations = order != eEulerXYZ;
    for (int axis : axes)
        if (allRotations || NonZero(r[axis]) || Animated(node.LclRotation, axis)) rotate(kRotate[axis], axis, r[axis]);
    for (int k = 2; k >= 0; --k)
        if (NonZero(post[k])) rotate(kPost[k], k, post[k]);
    if (NonZero3(rotationPivot)) vector("translate", "rotatePivotInverse", &rotationPivot[0], -1.0);
    if (NonZero3(scalingOffset)) vector("translate", "scalePivotTranslation", &scalingOffset[0], 1.0);
    if (NonZero3(scalingPivot)) vector("translate", "scalePivot", &scalingPivot[0], 1.0);
    if (NonZero(sv[0] - 1) || NonZero(sv[1] - 1) || NonZero(sv[2] - 1) || Animated(node.LclScaling, -1))
        vector("scale", "scale", sv, 1.0);
    if (NonZero3(scalingPivot)) vector("translate", "scalePivotInverse", &scalingPivot[0], -1.0);
}

void OzmColladaExport::Instance(OzmColladaXml& xml, OzmNode& node)
{
    OzmNodeAttribute* attribute = node.GetNodeAttribute();
    if (!attribute) return;
    const std::string name = node.GetName();
    // The node element and its transform are already written when this runs, so returning after
    // the warning leaves a plain node without an instance.
    auto unsupported = [&](const char* what) {
        mMessages.Warning(
            (std::string(what) + "Only the transform data of node: '" + name + "' will be saved.").c_str());
    };
    switch (attribute->GetAttributeType())
    {
    case OzmNodeAttribute::eNull:
        unsupported("'Null' type not supported by COLLADA. ");
        return;
    case OzmNodeAttribute::eMarker:
        unsupported("'Marker' type not supported by COLLADA. ");
        return;
    case OzmNodeAttribute::eSkeleton:
        return;  // "type" JOINT on the node element
    case OzmNodeAttribute::eMesh:
        if (OzmMesh* mesh = OzmCast<OzmMesh>(attribute)) MeshInstance(xml, node, *mesh);
        return;
    case OzmNodeAttribute::eNurbs:
    case OzmNodeAttribute::ePatch:
    case OzmNodeAttribute::eNurbsSurface:
        mMessages.Warning(
            ("Nurbs and Patches not supported by COLLADA. Node '" + name + "' will be triangulated.").c_str());
        if (OzmGeometry* surface = OzmCast<OzmGeometry>(attribute)) SurfaceInstance(xml, node, *surface);
        return;
    case OzmNodeAttribute::eCamera:
        if (OzmCamera* camera = OzmCast<OzmCamera>(attribute))
        {
            const std::string id = Camera(node, *camera);
            if (!id.empty()) xml.Open("instance_camera").Attr("url", "#" + id).Close();
        }
        return;
    case OzmNodeAttribute::eLight:
        if (OzmLight* light = OzmCast<OzmLight>(attribute))
        {
            // Empty for a light type without a Collada element. The node then goes without an
            // instance, where a url would name an id that is not in the file.
            const std::string id = Light(node, *light);
            if (!id.empty()) xml.Open("instance_light").Attr("url", "#" + id).Close();
        }
        return;
    case OzmNodeAttribute::eCameraSwitcher:
        unsupported("'CameraSwitcher' type not supported by COLLADA. ");
        return;
    default:
        unsupported("Unknown type. ");
    }
}

void OzmColladaExport::MeshInstance(OzmColladaXml& xml, OzmNode& node, OzmMesh& source)
{
    // Nodes that share a mesh share one geometry. The first one writes it; the others find it here
    // and add an instance with material bindings of their own.
    auto found = mGeometries.find(&source);
    if (found == mGeometries.end())
    {
        // Triangulation works on a copy: the scene keeps its polygons.
        bool failed = false;
        // A null result means that source itself is written, and failed tells whether that calls
        // for the warning below. Without triangulation no copy is made at all.
        OzmMesh* temporary = mTriangulate ? OzmTriangulateForExport(mManager, source, &failed) : nullptr;
        OzmMesh* mesh = temporary ? temporary : &source;
        if (failed)
            mMessages.Warning(("The mesh of node '" + std::string(node.GetName()) +
                               "' could not be triangulated: its polygons are written as they are.")
                                  .c_str());
        // Source is the key as well as the mesh whose skin and shapes are read; the polygons and
        // points come from the mesh last named, which may be the copy. The copy can go right
        // afterwards, as what is kept about it is text and indices.
        const bool ok = WriteGeometry(node, source, source, *mesh);
        if (temporary) temporary->Destroy();
        if (!ok)
        {
            mMessages.Error(("Could not export the geometry of node " + std::string(node.GetName())).c_str());
            return;
        }
        // The entry was added inside WriteGeometry, and found still holds the end of the map from
        // before that insertion, so it is looked up afresh.
        found = mGeometries.find(&source);
    }
    GeometryInstance(xml, node, found->second);
}

bool OzmColladaExport::WriteGeometry(OzmNode& node, const OzmGeometry& key, const OzmMesh& deformed, OzmMesh& mesh)
{
    // The sequence below follows the references between the parts. The geometry's id is the source
    // of the morph, and the morph's id, if there is one, is the source of the skin. A mesh with
    // both forms the chain skin, morph, geometry, and a node instances the head of that chain.
    const std::string base = OzmColladaNcName(node.GetNameWithoutNameSpacePrefix(), "mesh");
    WrittenGeometry written;
    if (!Geometry(mesh, base, &node, &key, nullptr, nullptr, written)) return false;
    std::string morph;
    if (deformed.GetShapeCount() > 0) morph = MorphController(deformed, mesh, key, base, written.mId);
    if (SkinClusterCount(deformed) > 0)
        written.mController = SkinController(const_cast<OzmMesh&>(deformed), base, morph.empty() ? written.mId : morph,
                                             written.mSkeletons);
    // Without a skin, or with one that gave no joints, the morph is instanced. If that is empty as
    // well, the node instances the plain geometry.
    if (written.mController.empty()) written.mController = morph;
    mGeometries.emplace(&key, std::move(written));
    return true;
}

void OzmColladaExport::SurfaceInstance(OzmColladaXml& xml, OzmNode& node, OzmGeometry& surface)
{
    auto found = mGeometries.find(&surface);
    if (found == mGeometries.end())
    {
        // The converter samples a mesh that belongs to no node; it goes, with
        // the skin and shapes made for it, once written.
        OzmGeometryConverter converter(&mManager);
        OzmMesh* mesh = OzmSurfaceMeshForExport(mManager, surface);
        bool ok = false;
        if (mesh)
        {
            // The surface is the key and the holder of the weight channels, while the sampled mesh
            // gives polygons, skin and shapes. Later nodes with this surface thus find the result
            // although the mesh is gone.
            ok = WriteGeometry(node, surface, *mesh, *mesh);
            // Weight curves stay on the surface's channels.
            auto weights = mMorphWeights.find(mesh);
            // MorphController has filed the weights under the sampled mesh. NodeAnimations
            // searches by the node's attribute, which is the surface, so the entry moves to that
            // key. The old key has to go, because the mesh is about to be destroyed and its
            // address could be used again by another object.
            if (weights != mMorphWeights.end())
            {
                mMorphWeights[&surface] = std::move(weights->second);
                mMorphWeights.erase(mesh);
            }
            // Runs for a failed write too, so the mesh does not stay behind in the manager.
            DestroyTemporaryMesh(converter, *mesh);
        }
        if (!ok)
        {
            mMessages.Error(("Could not export the geometry of node " + std::string(node.GetName())).c_str());
            return;
        }
        found = mGeometries.find(&surface);
    }
    GeometryInstance(xml, node, found->second);
}

void OzmColladaExport::DestroyTemporaryMesh(OzmGeometryConverter& converter, OzmMesh& mesh)
{
    // Clusters go before their skin, and from the back, so that removing one does not shift those
    // still to be visited. The test after Destroy ends the loop if the skin is still attached, as
    // the same skin would otherwise come up again without end.
    while (OzmSkin* skin = OzmCast<OzmSkin>(mesh.GetDeformer(0, OzmDeformer::eSkin)))
    {
        for (int i = skin->GetClusterCount() - 1; i >= 0; --i)
            if (OzmCluster* cluster = skin->GetCluster(i)) cluster->Destroy();
        skin->Destroy();
        if (mesh.GetDeformer(0, OzmDeformer::eSkin) == skin) break;
    }
    // The shapes are reached through the blend shape channels, which are destroyed next. They are
    // therefore collected first and destroyed once the channels are gone.
    std::vector<OzmShape*> shapes;
    for (int b = 0; b < mesh.GetDeformerCount(OzmDeformer::eBlendShape); ++b)
        if (const OzmBlendShape* blend = OzmCast<OzmBlendShape>(mesh.GetDeformer(b, OzmDeformer::eBlendShape)))
            for (int c = 0; c < blend->GetBlendShapeChannelCount(); ++c)
                if (const OzmBlendShapeChannel* channel = blend->GetBlendShapeChannel(c))
                    for (int k = 0; k < channel->GetTargetShapeCount(); ++k)
                        if (OzmShape* shape = channel->GetTargetShape(k)) shapes.push_back(shape);
    converter.DestroyBlendShapes(&mesh, true);
    for (OzmShape* shape : shapes) shape->Destroy();
    mesh.Destroy();
}

void OzmColladaExport::GeometryInstance(OzmColladaXml& xml, OzmNode& node, const WrittenGeometry& geometry)
{
    if (geometry.mController.empty())
    {
        xml.Open("instance_geometry").Attr("url", "#" + geometry.mId);
        BindMaterials(xml, node, geometry);
        xml.Close();
        return;
    }
    // The skeleton elements name the nodes below which a reader looks for the joint sids. The
    // schema wants them ahead of bind_material.
    xml.Open("instance_controller").Attr("url", "#" + geometry.mController);
    for (const std::string& skeleton : geometry.mSkeletons) xml.Leaf("skeleton", "#" + skeleton);
    BindMaterials(xml, node, geometry);
    xml.Close();
}

void OzmColladaExport::BindMaterials(OzmColladaXml& xml, OzmNode& node, const WrittenGeometry& geometry)
{
    // The symbols cover the longest material list among the nodes that share the geometry, so this
    // node may have fewer materials than there are symbols, or more if the mesh has no material
    // element. The smaller count keeps both lookups in range.
    const int count = std::min(int(geometry.mSymbols.size()), node.GetMaterialCount());
    // A technique without any instance_material is not valid.
    bool opened = false;
    for (int i = 0; i < count; ++i)
    {
        OzmSurfaceMaterial* material = node.GetMaterial(i);
        if (!material || geometry.mSymbols[size_t(i)].empty()) continue;
        if (!opened) xml.Open("bind_material").Open("technique_common");
        opened = true;
        // The call to Material in this chain may write a new material, effect and images. They go
        // to other buffers, so the element that is open here is not disturbed.
        xml.Open("instance_material")
            .Attr("symbol", geometry.mSymbols[size_t(i)])
            .Attr("target", "#" + Material(*material));
        // Effects name the first UV set CHANNEL0, the next CHANNEL1, ...
        for (size_t channel = 0; channel < geometry.mUVSets.size(); ++channel)
        {
            // The channel counts the UV sets without gaps, while input_set repeats the layer index
            // used in the primitives. Layers 0 and 2 with UVs give CHANNEL0 with set 0 and
            // CHANNEL1 with set 2.
            xml.Open("bind_vertex_input").Attr("semantic", "CHANNEL" + std::to_string(channel));
            xml.Attr("input_semantic", "TEXCOORD").Attr("input_set", OzmInt64(geometry.mUVSets[channel])).Close();
        }
        xml.Close();
    }
    if (opened) xml.Close().Close();
}

// ---- Geometry ----------------------------------------------------------------------

bool OzmColladaExport::Geometry(OzmMesh& mesh, const std::string& base, OzmNode* node, const OzmObject* shared,
                                const OzmVector4* points, const OzmArray<OzmVector4>* normalsOverride,
                                WrittenGeometry& out)
{
    // Also used for morph targets, which come without a node, with points of their own and perhaps
    // with normals of their own, on the polygons of the same mesh. Without a node there are no
    // holders and no materials, so a target gets a single group and no symbols. Each call opens
    // and closes one geometry element, and calls must not overlap, since they share this buffer.
    OzmColladaXml& xml = mGeometriesXml;
    out.mId = mIds.Take(base + "-lib");
    const int pointCount = mesh.GetControlPointsCount();
    const OzmVector4* meshPoints = mesh.GetControlPoints();
    if (!points) points = meshPoints;

    xml.Open("geometry").Attr("id", out.mId).Attr("name", base + "Mesh");
    xml.Open("mesh");
    const std::string positionsId = mIds.Take(base + "-POSITION");
    std::vector<double> values;
    // Data holds count rows of width numbers, of which the first paramCount are written. Positions
    // are four wide with three written, so row 2 starts at data[8] and data[11] is passed over.
    // The array's count is rows times paramCount, the accessor's count the rows alone: 8 points
    // give 24 and 8.
    auto source3 = [&](const std::string& id, const double* data, int count, int width, const char* const* params,
                       int paramCount, const char* type) {
        const std::string arrayId = mIds.Take(id + "-array");
        xml.Open("source").Attr("id", id);
        xml.Open("float_array").Attr("id", arrayId).Attr("count", OzmInt64(count) * paramCount);
        xml.RawText() += count ? "\n" : "";
        xml.BeginList();
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < paramCount; ++c) xml.Real(data[size_t(i) * size_t(width) + size_t(c)]);
        if (count) xml.RawText() += '\n';
        xml.Close();
        xml.Open("technique_common").Open("accessor").Attr("source", "#" + arrayId).Attr("count", OzmInt64(count));
        xml.Attr("stride", OzmInt64(paramCount));
        for (int c = 0; c < paramCount; ++c) xml.Open("param").Attr("name", params[c]).Attr("type", type).Close();
        xml.Close().Close().Close();
    };
    static const char* const kXYZ[] = {"X", "Y", "Z"};
    static const char* const kST[] = {"S", "T"};
    static const char* const kRGBA[] = {"R", "G", "B", "A"};
    source3(positionsId, points ? &points[0][0] : nullptr, points ? pointCount : 0, 4, kXYZ, 3, "float");

    // The layer elements: normals, diffuse UVs and colours of every layer.
    std::vector<LayerInput> inputs;
    OzmArray<OzmVector4> vectors;
    OzmArray<OzmVector2> uvs;
    OzmArray<OzmVector4> colors;
    for (int k = 0; k < mesh.GetLayerCount(); ++k)
    {
        const OzmLayer* layer = mesh.GetLayer(k);
        if (!layer) continue;
        if (layer->GetPolygonGroups())
            mMessages.Warning(("Polygon groups are not supported (node " + base + ")").c_str());
        const OzmLayerElement* elements[3] = {layer->GetNormals(), layer->GetUVs(OzmLayerElement::eTextureDiffuse),
                                              layer->GetVertexColors()};
        for (int kind = 0; kind < 3; ++kind)
        {
            const OzmLayerElement* element = elements[kind];
            if (!element) continue;
            LayerInput input;
            input.mElement = element;
            const double* data = nullptr;
            int count = 0;
            const OzmLayerElementArrayTemplate<int>* indexArray = nullptr;
            if (kind == 0)
            {
                const auto* normal = static_cast<const OzmLayerElementNormal*>(element);
                // The override replaces the values only; the index array still comes from the
                // mesh's own element. MorphController therefore passes normals just when there are
                // as many of them as the mesh has, so that the old indices still fit.
                if (k == 0 && normalsOverride)
                    vectors = *normalsOverride;
                else
                    normal->GetDirectArray().CopyTo(vectors);
                data = vectors.GetCount() ? &vectors.GetArray()[0][0] : nullptr;
                count = vectors.GetCount();
                indexArray = normal->GetIndexArrayPointer();
                input.mSemantic = "NORMAL";
                input.mSourceId = mIds.Take(base + "-Normal" + std::to_string(k));
                source3(input.mSourceId, data, count, 4, kXYZ, 3, "float");
            }
            else if (kind == 1)
            {
                const auto* uv = static_cast<const OzmLayerElementUV*>(element);
                uv->GetDirectArray().CopyTo(uvs);
                data = uvs.GetCount() ? &uvs.GetArray()[0][0] : nullptr;
                count = uvs.GetCount();
                indexArray = uv->GetIndexArrayPointer();
                input.mSemantic = "TEXCOORD";
                input.mSet = k;
                // Kept for BindMaterials, which ties the texture channels of the effects to these
                // sets.
                out.mUVSets.push_back(k);
                input.mSourceId = mIds.Take(base + "-UV" + std::to_string(k));
                source3(input.mSourceId, data, count, 2, kST, 2, "float");
            }
            else
            {
                const auto* color = static_cast<const OzmLayerElementVertexColor*>(element);
                color->GetDirectArray().CopyTo(colors);
                values.resize(size_t(colors.GetCount()) * 4);
                for (int i = 0; i < colors.GetCount(); ++i)
                    for (int c = 0; c < 4; ++c) values[size_t(i) * 4 + size_t(c)] = colors.GetArray()[i][c];
                count = colors.GetCount();
                indexArray = color->GetIndexArrayPointer();
                input.mSemantic = "COLOR";
                input.mSet = k;
                input.mSourceId = mIds.Take(base + "-VERTEX_COLOR" + std::to_string(k));
                source3(input.mSourceId, values.data(), count, 4, kRGBA, 4, "float");
            }
            input.mDirectCount = count;
            // Index arrays are used for elements that are not in direct mode. The lock gives the
            // corner loop a plain int pointer and has to be paired with a Release on each path out
            // of here.
            const bool direct = element->GetReferenceMode() == OzmLayerElement::eDirect;
            if (!direct && indexArray)
            {
                input.mIndexArray = const_cast<OzmLayerElementArrayTemplate<int>*>(indexArray);
                input.mIndices = static_cast<const int*>(input.mIndexArray->GetLocked(OzmLayerElementArray::eReadLock));
                input.mIndexCount = input.mIndices ? indexArray->GetCount() : 0;
            }
            // Three things together make value i belong to point i: mapping by control point,
            // direct reference and as many values as points. An element that fails one of them
            // needs an index of its own at each corner.
            input.mInVertices =
                element->GetMappingMode() == OzmLayerElement::eByControlPoint && direct && count == pointCount;
            const OzmLayerElement::EMappingMode mapping = element->GetMappingMode();
            if (mapping != OzmLayerElement::eByControlPoint && mapping != OzmLayerElement::eByPolygonVertex &&
                mapping != OzmLayerElement::eByPolygon && mapping != OzmLayerElement::eAllSame)
            {
                mMessages.Warning(("A layer element of node " + base +
                                   " has a mapping mode that is not written: " + std::to_string(int(mapping)))
                                      .c_str());
                // A skipped element is not added to inputs, so the release loop at the end would
                // not see it. Its lock is given back here.
                if (input.mIndices)
                {
                    void* locked = const_cast<int*>(input.mIndices);
                    input.mIndexArray->Release(&locked);
                }
                continue;
            }
            input.mWidth = 1;
            inputs.push_back(input);
        }
    }

    const std::string verticesId = mIds.Take(base + "-VERTEX");
    xml.Open("vertices").Attr("id", verticesId);
    xml.Open("input").Attr("semantic", "POSITION").Attr("source", "#" + positionsId).Close();
    for (const LayerInput& input : inputs)
        if (input.mInVertices)
            xml.Open("input").Attr("semantic", input.mSemantic).Attr("source", "#" + input.mSourceId).Close();
    xml.Close();

    // Polygons by material, bucketed in one pass.
    const int polygonCount = mesh.GetPolygonCount();
    // Every node holding the geometry binds its own list: the groups cover
    // the longest one.
    std::vector<OzmNode*> holders;
    if (node) holders.push_back(node);
    if (node && shared)
    {
        const OzmCriteria nodes = OzmCriteria::ObjectType(OzmNode::ClassId);
        // The criteria select objects of the node class, which is what permits the static_cast.
        // The node itself is left out because it already heads the list, which gives its materials
        // the first say in naming the symbols.
        for (int i = 0, n = shared->GetDstObjectCount(nodes); i < n; ++i)
            if (auto* holder = static_cast<OzmNode*>(shared->GetDstObject(nodes, i)); holder != node)
                holders.push_back(holder);
    }
    int materialCount = 0;
    // If one node binds 2 materials and another 4, there are 4 groups. The first node leaves the
    // two higher symbols unbound, as BindMaterials stops at the end of its own list.
    for (const OzmNode* holder : holders) materialCount = std::max(materialCount, holder->GetMaterialCount());
    const OzmLayer* materialLayer = mesh.GetLayer(0, OzmLayerElement::eMaterial);
    const OzmLayerElementMaterial* materials = materialLayer ? materialLayer->GetMaterials() : nullptr;
    // Without a material element every polygon takes the first material.
    if (!materials) materialCount = std::min(materialCount, 1);
    std::vector<int> polygonMaterial(size_t(polygonCount), 0);
    // With one material or none, the polygons stay in group 0 as initialised and the indices need
    // not be read.
    if (materials && materialCount > 1)
    {
        const OzmLayerElementArrayTemplate<int>& indices = materials->GetIndexArray();
        const int count = indices.GetCount();
        // Serves for the whole mesh when the mapping is not by polygon. An empty index array gives
        // 0.
        const int first = count ? indices.GetAt(0) : 0;
        for (int p = 0; p < polygonCount; ++p)
        {
            int m =
                materials->GetMappingMode() == OzmLayerElement::eByPolygon ? (p < count ? indices.GetAt(p) : 0) : first;
            // An index outside the list falls back to group 0, so that the polygon is still
            // written: with 3 materials both -1 and 5 become 0. The result is used as an index
            // into the group vectors below without a further test.
            polygonMaterial[size_t(p)] = (m >= 0 && m < materialCount) ? m : 0;
        }
    }
    // There is at least one group, so a mesh without materials still gets its polygons written,
    // just without a material attribute.
    const int groups = materialCount > 0 ? materialCount : 1;
    std::vector<int> groupSizes(size_t(groups), 0);
    // Stays 1 while the group holds nothing but triangles. A single quad makes that group a
    // polylist, even if triangulation was asked for; the other groups are not affected.
    std::vector<char> groupTriangles(size_t(groups), 1);
    for (int p = 0; p < polygonCount; ++p)
    {
        const int m = polygonMaterial[size_t(p)];
        ++groupSizes[size_t(m)];
        if (mesh.GetPolygonSize(p) != 3) groupTriangles[size_t(m)] = 0;
    }
    for (int g = 0; g < groups; ++g)
    {
        if (materialCount > 0)
        {
            // Named after the first material found in that place.
            OzmSurfaceMaterial* material = nullptr;
            for (size_t h = 0; !material && h < holders.size(); ++h) material = holders[h]->GetMaterial(g);
            // A symbol is pushed for the group before an empty group may be skipped, because
            // mSymbols has to line up with the material index and back() has to be the symbol of
            // this group. The index in the name keeps materials of one name apart: two called Red
            // in places 0 and 1 give Red-0 and Red-1.
            out.mSymbols.push_back(material ? OzmColladaNcName(material->GetNameWithoutNameSpacePrefix(), "material") +
                                                  "-" + std::to_string(g)
                                            : std::string());
        }
        // Empty groups are dropped, except when there is just one: a mesh without polygons still
        // gets one primitive element, with count 0.
        if (groupSizes[size_t(g)] == 0 && groups > 1) continue;
        const bool triangles = mTriangulate && groupTriangles[size_t(g)];
        xml.Open(triangles ? "triangles" : "polylist").Attr("count", OzmInt64(groupSizes[size_t(g)]));
        if (materialCount > 0 && !out.mSymbols.back().empty()) xml.Attr("material", out.mSymbols.back());
        // Offset 0 is the vertex index, and each input outside vertices takes the next number. The
        // corner loop below must write its indices in this same sequence. With normals by polygon
        // vertex and one indexed UV set a corner takes three numbers: point, normal, UV.
        int offset = 0;
        xml.Open("input")
            .Attr("semantic", "VERTEX")
            .Attr("source", "#" + verticesId)
            .Attr("offset", OzmInt64(offset++));
        xml.Close();
        for (const LayerInput& input : inputs)
        {
            if (input.mInVertices) continue;
            xml.Open("input").Attr("semantic", input.mSemantic).Attr("source", "#" + input.mSourceId);
            xml.Attr("offset", OzmInt64(offset++));
            if (input.mSet >= 0) xml.Attr("set", OzmInt64(input.mSet));
            xml.Close();
        }
        if (!triangles)
        {
            xml.Open("vcount").RawText();
            xml.BeginList();
            for (int p = 0; p < polygonCount; ++p)
                if (polygonMaterial[size_t(p)] == g) xml.Integer(mesh.GetPolygonSize(p));
            xml.Close();
        }
        xml.Open("p").RawText();
        xml.BeginList();
        const int* corners = mesh.GetPolygonVertices();
        for (int p = 0; p < polygonCount; ++p)
        {
            if (polygonMaterial[size_t(p)] != g) continue;
            // The corners are one flat list over the whole mesh. Corner j of polygon p sits at
            // start + j, and the same number is the position of data mapped by polygon vertex: if
            // polygon 1 follows a quad, it starts at 4 and its corner 2 is number 6.
            const int start = mesh.GetPolygonVertexIndex(p);
            const int size = mesh.GetPolygonSize(p);
            for (int j = 0; j < size; ++j)
            {
                const int pv = start + j;
                const int point = corners[pv];
                xml.Integer(point);
                for (LayerInput& input : inputs)
                {
                    if (input.mInVertices) continue;
                    // The mapping mode first gives a position, and an index array, if there is
                    // one, then turns it into the number of the value. Corner 7 mapped by polygon
                    // vertex with mIndices[7] = 3 writes 3, without indices it writes 7. Data that
                    // is the same for the whole mesh stays at position 0.
                    int at = 0;
                    switch (input.mElement->GetMappingMode())
                    {
                    case OzmLayerElement::eByControlPoint:
                        at = point;
                        break;
                    case OzmLayerElement::eByPolygonVertex:
                        at = pv;
                        break;
                    case OzmLayerElement::eByPolygon:
                        at = p;
                        break;
                    default:
                        at = 0;
                    }
                    int index = at;
                    if (input.mIndices) index = at < input.mIndexCount ? input.mIndices[at] : -1;
                    // Such an index would point outside the source. A number has to be written all
                    // the same: leaving it out would shift the indices of the corners that follow.
                    // A position past the end of the index array arrives here as -1.
                    if (index < 0 || index >= input.mDirectCount)
                    {
                        if (!input.mWarned)
                            mMessages.Warning(("A " + std::string(input.mSemantic) + " index of node " + base +
                                               " is out of range: 0 is written.")
                                                  .c_str());
                        input.mWarned = true;
                        index = 0;
                    }
                    xml.Integer(index);
                }
            }
        }
        xml.Close();
        xml.Close();
    }
    // The last group is written, so the raw pointers are done with and their read locks end.
    for (LayerInput& input : inputs)
        if (input.mIndices)
        {
            void* locked = const_cast<int*>(input.mIndices);
            input.mIndexArray->Release(&locked);
        }
    xml.Close().Close();
    return true;
}

// ---- Controllers -----------------------------------------------------------------

std::string OzmColladaExport::SkinController(OzmMesh& mesh, const std::string& base, const std::string& source,
                                             std::vector<std::string>& skeletons)
{
    OzmColladaXml& xml = mControllers;
    // Returns an empty string, with nothing written to the library, when no cluster has a link;
    // WriteGeometry then falls back to the morph or the geometry. The clusters and joints vectors
    // grow together, so position j is the joint number in the name list, in the matrices and in
    // the influences alike.
    const std::string id = mIds.Take(base + "Controller");
    std::vector<const OzmCluster*> clusters;
    std::vector<std::string> joints;
    bool warned = false;
    const OzmCluster* firstCluster = nullptr;
    // The clusters of several skins are gathered into one controller, since a node instances a
    // single one.
    for (int s = 0; s < mesh.GetDeformerCount(OzmDeformer::eSkin); ++s)
    {
        const OzmSkin* skin = OzmCast<OzmSkin>(mesh.GetDeformer(s, OzmDeformer::eSkin));
        for (int c = 0; skin && c < skin->GetClusterCount(); ++c)
        {
            const OzmCluster* cluster = skin->GetCluster(c);
            // Taken ahead of the link test, so the bind shape matrix below can come from a cluster
            // that is itself left out for want of a link.
            if (!firstCluster) firstCluster = cluster;
            OzmNode* link = cluster ? cluster->GetLink() : nullptr;
            if (!link)
            {
                if (!warned) mMessages.Warning(("Not able to export all links for mesh " + base).c_str());
                warned = true;
                continue;
            }
            // An additive cluster is still written, with its weights as they are; the file has no
            // field that could tell the two modes apart.
            if (cluster->GetLinkMode() == OzmCluster::eAdditive)
            {
                mMessages.Warning(("link " + NodeId(*link) +
                                   "'s mode is not supported. It will be treated as mode "
                                   "eTotalOne.")
                                      .c_str());
                warned = true;
            }
            clusters.push_back(cluster);
            joints.push_back(NodeId(*link));
            // The topmost ancestor below the root finds the joints.
            OzmNode* top = link;
            while (top->GetParent() && top->GetParent()->GetParent()) top = top->GetParent();
            // With the chain root, Rig, Hips, Knee the climb from Knee stops at Rig, because Rig's
            // parent has no parent. The joints of one rig share that node, so it is listed once.
            const std::string& topId = NodeId(*top);
            bool known = false;
            for (const std::string& skeleton : skeletons) known = known || skeleton == topId;
            if (!known) skeletons.push_back(topId);
        }
    }
    if (clusters.empty()) return std::string();

    xml.Open("controller").Attr("id", id).Attr("name", id);
    xml.Open("skin").Attr("source", "#" + source);
    // A skin element has room for one bind shape matrix, while each cluster carries a transform of
    // the mesh. The one from the first cluster stands for the skin.
    OzmAMatrix bindShape;
    if (firstCluster) firstCluster->GetTransformMatrix(bindShape);
    xml.Open("bind_shape_matrix").BeginInline();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) xml.Real(bindShape[c][r]);
    xml.Close();

    const std::string jointsId = mIds.Take(id + "-Joints");
    const std::string jointsArray = mIds.Take(jointsId + "-array");
    // The joints are listed by name, and each name is the sid that NodeTree gives the node, which
    // is how a reader gets from here to the node.
    xml.Open("source").Attr("id", jointsId);
    xml.Open("Name_array").Attr("id", jointsArray).Attr("count", OzmInt64(joints.size()));
    xml.Names(joints);
    xml.Close();
    xml.Open("technique_common")
        .Open("accessor")
        .Attr("source", "#" + jointsArray)
        .Attr("count", OzmInt64(joints.size()));
    xml.Open("param").Attr("name", "JOINT").Attr("type", "name").Close();
    xml.Close().Close().Close();

    const std::string matricesId = mIds.Take(id + "-Matrices");
    const std::string matricesArray = mIds.Take(matricesId + "-array");
    xml.Open("source").Attr("id", matricesId);
    xml.Open("float_array").Attr("id", matricesArray).Attr("count", OzmInt64(clusters.size()) * 16);
    xml.RawText() += '\n';
    xml.BeginList();
    for (const OzmCluster* cluster : clusters)
    {
        // The link matrix places the joint at the time of binding. Its inverse, as INV_BIND_MATRIX
        // asks, takes points into the joint's space. There are 16 numbers for a joint, row by row,
        // in the sequence of the joint names.
        OzmAMatrix link;
        cluster->GetTransformLinkMatrix(link);
        const OzmAMatrix inverse = link.Inverse();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) xml.Real(inverse[c][r]);
    }
    xml.RawText() += '\n';
    xml.Close();
    xml.Open("technique_common").Open("accessor").Attr("source", "#" + matricesArray);
    xml.Attr("count", OzmInt64(clusters.size())).Attr("stride", OzmInt64(16));
    xml.Open("param").Attr("name", "TRANSFORM").Attr("type", "float4x4").Close();
    xml.Close().Close().Close();

    // Influences by control point, in joint order: counted, then placed
    // (a cluster that names a point twice counts its first entry).
    const int pointCount = mesh.GetControlPointsCount();
    // In the end starts[p] is the position of the first influence of point p. The first pass
    // counts into the slot after the point, the running sum turns counts into positions and the
    // second pass fills them. Counts of 2, 0, 1 become 0, 2, 2, 3, so point 2 has its one
    // influence at position 2. The extra slot holds the total.
    std::vector<int> starts(size_t(pointCount) + 1, 0);
    std::vector<int> lastJoint(size_t(pointCount), -1);
    for (int pass = 0; pass < 2; ++pass)
    {
        std::fill(lastJoint.begin(), lastJoint.end(), -1);
        for (size_t j = 0; j < clusters.size(); ++j)
        {
            const OzmArray<int>& indices = clusters[j]->GetControlPointIndices();
            for (int l = 0; l < indices.GetCount(); ++l)
            {
                const int point = indices.GetAt(l);
                // Remembering the last joint that touched a point is enough to spot a repeat,
                // because a cluster is read to its end before the next one begins. Both passes
                // must skip exactly the same entries, or the second would fill more slots than the
                // first has counted.
                if (point < 0 || point >= pointCount || lastJoint[size_t(point)] == int(j)) continue;
                lastJoint[size_t(point)] = int(j);
                if (pass == 0)
                    ++starts[size_t(point) + 1];
                else
                {
                    const OzmArray<double>& weights = clusters[j]->GetControlPointWeights();
                    const int at = starts[size_t(point)] + mFill[size_t(point)]++;
                    mJoints[size_t(at)] = int(j);
                    // An index without a weight counts as 0. Going through float cuts the weight
                    // to single precision.
                    mWeights[size_t(at)] = l < weights.GetCount() ? double(float(weights.GetAt(l))) : 0.0;
                }
            }
        }
        if (pass == 0)
        {
            // The total is known after this sum, so the joint and weight arrays can be sized once.
            // The fill counters start at 0 for the second pass.
            for (int i = 0; i < pointCount; ++i) starts[size_t(i) + 1] += starts[size_t(i)];
            mFill.assign(size_t(pointCount), 0);
            mJoints.assign(size_t(starts.back()), 0);
            mWeights.assign(size_t(starts.back()), 0.0);
        }
    }
    // The list opens with a 1.0 that no influence refers to, so the influence at position at uses
    // weight at + 1. Weights 0.25 and 0.75 on joints 0 and 1 give the list 1 0.25 0.75 and the
    // pairs 0 1 and 1 2 in the v element.
    std::vector<double> weightList{1.0};
    weightList.insert(weightList.end(), mWeights.begin(), mWeights.end());
    const std::string weightsId = mIds.Take(id + "-Weights");
    const std::string weightsArray = mIds.Take(weightsId + "-array");
    xml.Open("source").Attr("id", weightsId);
    xml.Open("float_array").Attr("id", weightsArray).Attr("count", OzmInt64(weightList.size()));
    xml.Reals(weightList.data(), weightList.size());
    xml.Close();
    xml.Open("technique_common").Open("accessor").Attr("source", "#" + weightsArray);
    xml.Attr("count", OzmInt64(weightList.size()));
    xml.Open("param").Attr("name", "WEIGHT").Attr("type", "float").Close();
    xml.Close().Close().Close();

    xml.Open("joints");
    xml.Open("input").Attr("semantic", "JOINT").Attr("source", "#" + jointsId).Close();
    xml.Open("input").Attr("semantic", "INV_BIND_MATRIX").Attr("source", "#" + matricesId).Close();
    xml.Close();
    xml.Open("vertex_weights").Attr("count", OzmInt64(pointCount));
    xml.Open("input").Attr("semantic", "JOINT").Attr("source", "#" + jointsId).Attr("offset", OzmInt64(0)).Close();
    xml.Open("input").Attr("semantic", "WEIGHT").Attr("source", "#" + weightsId).Attr("offset", OzmInt64(1)).Close();
    xml.Open("vcount").RawText();
    xml.BeginList();
    // The difference of neighbouring starts is the number of influences of the point. A point that
    // no cluster reaches writes 0, so that the list still has one number for each control point,
    // as the count above promises.
    for (int i = 0; i < pointCount; ++i) xml.Integer(starts[size_t(i) + 1] - starts[size_t(i)]);
    xml.Close();
    xml.Open("v").RawText();
    xml.BeginList();
    for (size_t at = 0; at < mJoints.size(); ++at)
    {
        xml.Integer(mJoints[at]);
        xml.Integer(OzmInt64(at) + 1);
    }
    xml.Close();
    xml.Close();
    xml.Close().Close();
    return id;
}

std::string OzmColladaExport::MorphController(const OzmMesh& source, OzmMesh& written, const OzmGeometry& weighted,
                                              const std::string& base, const std::string& geometryId)
{
    // These three grow together: position k means the same shape in the target list, in the
    // weights source and in mMorphWeights, from which NodeAnimations later builds the target of a
    // weight curve.
    std::vector<std::string> targets;
    std::vector<double> weights;
    std::vector<std::pair<int, int>> channels;  // (deformer, channel) of each weight
    const int pointCount = written.GetControlPointsCount();
    std::vector<OzmVector4> points;
    // The shapes of the source, on the points of the mesh written (a
    // triangulated copy keeps the control points).
    for (int b = 0; b < source.GetDeformerCount(OzmDeformer::eBlendShape); ++b)
    {
        const OzmBlendShape* blend = OzmCast<OzmBlendShape>(source.GetDeformer(b, OzmDeformer::eBlendShape));
        for (int c = 0; blend && c < blend->GetBlendShapeChannelCount(); ++c)
        {
            const OzmBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
            // The first target shape stands for the channel. A channel without a shape is passed
            // over, so weight k need not be channel k; that is why the deformer and channel
            // numbers are stored with each weight.
            OzmShape* shape = channel ? channel->GetTargetShape(0) : nullptr;
            if (!shape) continue;
            // The target: the written mesh with the shape's points where the
            // shape has them. The text is made here, no mesh object.
            points.assign(written.GetControlPoints(), written.GetControlPoints() + pointCount);
            // A shape may have fewer points than the mesh or more. Missing ones keep the place
            // they have in the mesh, and surplus ones are cut: for 100 mesh points and 80 shape
            // points the last 20 stay unmoved.
            const int shapePoints = std::min(pointCount, shape->GetControlPointsCount());
            for (int j = 0; j < shapePoints; ++j) points[size_t(j)] = shape->GetControlPoints()[j];
            WrittenGeometry target;
            OzmArray<OzmVector4> normals;
            const OzmLayerElementNormal* shapeNormals = shape->GetLayer(0) ? shape->GetLayer(0)->GetNormals() : nullptr;
            if (shapeNormals) shapeNormals->GetDirectArray().CopyTo(normals);
            const bool useNormals =
                shapeNormals && written.GetLayer(0) && written.GetLayer(0)->GetNormals() &&
                normals.GetCount() == written.GetLayer(0)->GetNormals()->GetDirectArray().GetCount();
            // The target becomes a full geometry in the geometry library. The controller library
            // is not touched until the loop is over, so a mesh whose channels hold no shapes
            // leaves nothing there.
            Geometry(written, OzmColladaNcName(shape->GetNameWithoutNameSpacePrefix(), "shape"), nullptr, nullptr,
                     points.data(), useNormals ? &normals : nullptr, target);
            targets.push_back(target.mId);
            const OzmBlendShape* weightedBlend =
                OzmCast<OzmBlendShape>(weighted.GetDeformer(b, OzmDeformer::eBlendShape));
            const OzmBlendShapeChannel* weightedChannel =
                weightedBlend ? weightedBlend->GetBlendShapeChannel(c) : nullptr;
            // The weight comes from the same deformer and channel position on the geometry the
            // scene holds, and from the mesh's own channel if there is none at that position.
            // Percent become a fraction: 50 is written as 0.5.
            weights.push_back((weightedChannel ? weightedChannel : channel)->DeformPercent.Get() / 100.0);
            channels.emplace_back(b, c);
        }
    }
    if (targets.empty()) return std::string();
    OzmColladaXml& xml = mControllers;
    const std::string id = mIds.Take(base + "-lib-morph");
    xml.Open("controller").Attr("id", id).Attr("name", id);
    xml.Open("morph").Attr("source", "#" + geometryId).Attr("method", "RELATIVE");
    const std::string targetsId = mIds.Take(id + "-targets");
    const std::string targetsArray = mIds.Take(targetsId + "-array");
    xml.Open("source").Attr("id", targetsId);
    xml.Open("IDREF_array").Attr("id", targetsArray).Attr("count", OzmInt64(targets.size()));
    xml.Names(targets);
    xml.Close();
    xml.Open("technique_common")
        .Open("accessor")
        .Attr("source", "#" + targetsArray)
        .Attr("count", OzmInt64(targets.size()));
    xml.Open("param").Attr("name", "MORPH_TARGET").Attr("type", "IDREF").Close();
    xml.Close().Close().Close();
    const std::string weightsId = mIds.Take(id + "-weights");
    const std::string weightsArray = mIds.Take(weightsId + "-array");
    mMorphWeights[&source] = {weightsId, channels};
    xml.Open("source").Attr("id", weightsId);
    xml.Open("float_array").Attr("id", weightsArray).Attr("count", OzmInt64(weights.size()));
    xml.Reals(weights.data(), weights.size());
    xml.Close();
    xml.Open("technique_common")
        .Open("accessor")
        .Attr("source", "#" + weightsArray)
        .Attr("count", OzmInt64(weights.size()));
    xml.Open("param").Attr("name", "MORPH_WEIGHT").Attr("type", "float").Close();
    xml.Close().Close().Close();
    xml.Open("targets");
    xml.Open("input").Attr("semantic", "MORPH_TARGET").Attr("source", "#" + targetsId).Close();
    xml.Open("input").Attr("semantic", "MORPH_WEIGHT").Attr("source", "#" + weightsId).Close();
    xml.Close();
    xml.Close().Close();
    return id;
}

// ---- Materials, effects and images ---------------------------------------------------

std::string OzmColladaExport::Material(OzmSurfaceMaterial& material)
{
    auto found = mObjectIds.find(&material);
    if (found != mObjectIds.end()) return found->second;
    const std::string id = mIds.Take(material.GetNameWithoutNameSpacePrefix(), "material");
    // Entered at once, so the test above is both the lookup of the id and the sign that the
    // library element exists. A material bound by ten nodes is written a single time.
    mObjectIds.emplace(&material, id);
    const std::string effectId = mIds.Take(id + "-fx");
    mMaterials.Open("material").Attr("id", id).Attr("name", id);
    mMaterials.Open("instance_effect").Attr("url", "#" + effectId);
    if (const OzmImplementation* shader = CgfxShader(material.GetImplementation(0)))
    {
        // The shader's parameters, each from the material property its
        // entry binds.
        const OzmBindingTable& table = *shader->GetRootTable();
        for (size_t i = 0; i < table.GetEntryCount(); ++i)
        {
            // An entry pairs a property of the material, its source, with a parameter of the
            // shader, its destination. Entries whose property the material does not have are
            // passed over.
            const OzmBindingTableEntry& entry = table.GetEntry(i);
            const OzmProperty property = material.FindPropertyHierarchical(entry.GetSource());
            if (property.IsValid()) ShaderParameter(property, entry.GetDestination());
        }
    }
    mMaterials.Close();
    mMaterials.Close();
    Effect(material, effectId);
    return id;
}

void OzmColladaExport::ShaderParameter(const OzmProperty& property, const char* ref)
{
    OzmColladaXml& xml = mMaterials;
    // Opens two elements, setparam and the one for the type, which the pair of Close calls at the
    // end of the method matches. A type without a case returns before this has run, so nothing
    // stays open.
    auto open = [&](const char* element) { xml.Open("setparam").Attr("ref", ref).Open(element); };
    // A connected file texture wins over the property's own value. The parameter then becomes a
    // surface that names the image, and the method ends with the first such texture.
    for (int i = 0; i < property.GetSrcObjectCount(); ++i)
        if (OzmFileTexture* texture = OzmCast<OzmFileTexture>(property.GetSrcObject(i)))
        {
            const std::string image = Image(*texture);
            open("surface");
            xml.Attr("type", "2D").Leaf("init_from", image).Close().Close();
            return;
        }
    switch (property.GetPropertyDataType().GetType())
    {
    case eOzmInt:
    {
        int value = 0;
        property.Get(&value, eOzmInt);
        open("int");
        xml.RawText() += std::to_string(value);
        break;
    }
    case eOzmFloat:
    {
        double value = 0.0;
        property.Get(&value, eOzmDouble);
        open("float");
        xml.BeginInline();
        xml.Real(value);
        break;
    }
    case eOzmDouble3:
    {
        OzmDouble3 value;
        property.Get(&value, eOzmDouble3);
        open("float3");
        xml.BeginInline();
        for (int k = 0; k < 3; ++k) xml.Real(value[k]);
        break;
    }
    case eOzmDouble4x4:
    {
        OzmAMatrix value;
        property.Get(&value, eOzmDouble4x4);
        open("float4x4");
        xml.BeginInline();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) xml.Real(value[c][r]);
        break;
    }
    default:
        // Text parameters have no place in an instance's <setparam>.
        mMessages.Warning(
            ("Shader parameter " + std::string(ref) + " is not written: its type has no Collada form.").c_str());
        return;
    }
    xml.Close().Close();
}

void OzmColladaExport::Effect(OzmSurfaceMaterial& material, const std::string& id)
{
    // Textures come from the material's channel connections; a channel
    // without one takes the texture that layer elements give the
    // material's polygons (read only: the scene stays as it is).
    const char* model = "phong";
    const Channel* const* channels = kPhongChannels;
    size_t channelCount = sizeof(kPhongChannels) / sizeof(kPhongChannels[0]);
    // The material's class decides first. The ShadingModel text is read for a material that is
    // neither phong nor lambert, and a text that is not recognised, without a CGFX shader to go
    // with it, keeps the phong channels set above.
    const bool phong = material.GetClassId().Is(OzmSurfacePhong::ClassId);
    const bool lambert = !phong && material.GetClassId().Is(OzmSurfaceLambert::ClassId);
    if (lambert)
    {
        model = "lambert";
        channels = kLambertChannels;
        channelCount = sizeof(kLambertChannels) / sizeof(kLambertChannels[0]);
    }
    else if (!phong)
    {
        OzmString shading;
        const OzmProperty property = material.FindProperty("ShadingModel");
        if (property.IsValid()) property.Get(&shading, eOzmString);
        if (shading == "constant")
        {
            model = "constant";
            channels = kConstantChannels;
            channelCount = sizeof(kConstantChannels) / sizeof(kConstantChannels[0]);
        }
        else if (shading == "blinn")
            model = "blinn";
        else if (const OzmImplementation* shader = CgfxShader(material.GetCurrentImplementation()))
        {
            // An FX Composer shader: an empty constant technique and the
            // shader's file as an import.
            const OzmBindingTable& table = *shader->GetRootTable();
            // The absolute address is preferred and the relative one steps in when it is empty.
            // This branch writes a complete effect and returns, so the channel and texture code
            // below does not apply to such a material.
            std::string url = table.DescAbsoluteURL.Get().Buffer();
            if (url.empty()) url = table.DescRelativeURL.Get().Buffer();
            OzmColladaXml& fx = mEffects;
            fx.Open("effect").Attr("id", id).Attr("name", OzmColladaNcName(material.GetNameWithoutNameSpacePrefix()));
            fx.Open("profile_COMMON").Open("technique").Attr("sid", "standard").Open("constant").Close();
            fx.Close().Close();
            fx.Open("extra").Attr("type", "import").Open("technique").Attr("profile", "NVIDIA_FXCOMPOSER");
            fx.Open("import").Attr("url", url).Attr("compiler_options", "");
            fx.Attr("profile", OzmPathUtils::GetExtensionName(url.c_str()).Buffer()).Close();
            fx.Close().Close().Close();
            return;
        }
    }

    // The textures of the channels: one each, and only where the model has
    // the channel.
    struct Bound
    {
        const Channel* mChannel;
        std::string mSampler;
    };
    std::vector<Bound> bound;
    OzmColladaXml& xml = mEffects;
    xml.Open("effect").Attr("id", id).Attr("name", OzmColladaNcName(material.GetNameWithoutNameSpacePrefix()));
    xml.Open("profile_COMMON");
    const std::string materialName = material.GetName();
    OzmTexture* layerTextures[OzmMaterialConverter::kChannelCount];
    // Gives one slot for each converter channel, empty where the layer elements have no texture
    // for the material. The slots are the second choice below.
    OzmMaterialConverter::GatherLayerTextures(material, layerTextures);
    for (const Channel* channel : kTextureChannels)
    {
        const OzmProperty property = material.FindProperty(channel->mColor);
        if (!property.IsValid()) continue;
        std::vector<OzmObject*> sources;
        bool connected = false;
        for (int i = 0; i < property.GetSrcObjectCount(); ++i)
        {
            sources.push_back(property.GetSrcObject(i));
            connected = connected || OzmCast<OzmTexture>(sources.back());
        }
        const int layerChannel = OzmMaterialConverter::ChannelOfProperty(channel->mColor);
        // The layer texture joins the list only if no texture is connected to the property, so a
        // direct connection wins. The channel number is tested first because it is used as an
        // index, and a negative one means there is no slot.
        if (!connected && layerChannel >= 0 && layerTextures[layerChannel])
            sources.push_back(layerTextures[layerChannel]);
        int textures = 0;
        for (OzmObject* object : sources)
        {
            OzmTexture* texture = OzmCast<OzmTexture>(object);
            if (!texture) continue;
            OzmFileTexture* file = OzmCast<OzmFileTexture>(object);
            bool allowed = false;
            // A channel belongs to the model if its address is in the chosen table. A specular
            // texture on a lambert material is turned away here with a warning, since that model
            // has no specular element to put it in.
            for (size_t c = 0; c < channelCount; ++c) allowed = allowed || channels[c] == channel;
            if (!allowed)
            {
                mMessages.Warning(("The " + std::string(model) + " material " + materialName + " has no " +
                                   channel->mElement + " channel: its texture " + object->GetName() +
                                   " is not written.")
                                      .c_str());
                continue;
            }
            if (!file)
            {
                mMessages.Warning(("Only file textures are written: texture " + std::string(object->GetName()) +
                                   " of material " + materialName + " is not.")
                                      .c_str());
                continue;
            }
            // Layered or other textures and channels outside the model were passed over before
            // this count, so the first file texture that can be written is the one kept.
            if (++textures > 1)
            {
                mMessages.Warning(("The " + std::string(channel->mElement) + " channel of material " + materialName +
                                   " holds one texture: " + object->GetName() + " is not written.")
                                      .c_str());
                continue;
            }
            const std::string image = Image(*file);
            // Collada reaches an image in two steps: the texture element names a sampler2D
            // parameter, whose source is a surface parameter, which in turn takes its data from
            // the image. Both sids are built from the image id.
            const std::string surface = image + "-surface";
            const std::string sampler = image + "-sampler";
            bool declared = false;
            // One image can serve several channels. Its two parameters are declared once, since a
            // repeated sid would be ambiguous, but each channel still gets an entry of its own in
            // bound.
            for (const Bound& b : bound) declared = declared || b.mSampler == sampler;
            if (!declared)
            {
                xml.Open("newparam").Attr("sid", surface);
                xml.Open("surface").Attr("type", "2D").Leaf("init_from", image).Close();
                xml.Close();
                xml.Open("newparam").Attr("sid", sampler);
                xml.Open("sampler2D").Leaf("source", surface).Close();
                xml.Close();
            }
            bound.push_back({channel, sampler});
        }
    }
    xml.Open("technique").Attr("sid", "standard");
    xml.Open(model);
    for (size_t c = 0; c < channelCount; ++c)
    {
        const Channel* channel = channels[c];
        if (!channel->mColor)
        {
            double value = 0.0;
            // A number channel without a readable property is left out altogether, where writing 0
            // would state a value the material does not have.
            if (!ReadDouble(material, channel->mFactor, value)) continue;
            xml.Open(channel->mElement).Open("float").Attr("sid", channel->mElement).BeginInline();
            xml.Real(value);
            xml.Close().Close();
            continue;
        }
        OzmDouble3 color(0, 0, 0);
        const bool hasColor = ReadColor(material, channel->mColor, color);
        double factor = 1.0;
        const bool hasFactor = channel->mFactor && ReadDouble(material, channel->mFactor, factor);
        // Without a colour, reflective and transparent are left out. Emission, ambient, diffuse
        // and specular in that position are written as black.
        if (!hasColor && !hasFactor && (channel == &kReflective || channel == &kTransparent)) continue;
        // A colour is multiplied by its factor: (0.8, 0.4, 0.2) at 0.5 gives (0.4, 0.2, 0.1), and
        // a missing factor counts as 1. A factor without a colour becomes a grey of that value, so
        // 0.5 gives (0.5, 0.5, 0.5).
        if (!hasColor)
            color = OzmDouble3(hasFactor ? factor : 0.0, hasFactor ? factor : 0.0, hasFactor ? factor : 0.0);
        else if (channel->mFactor)
            for (int k = 0; k < 3; ++k) color[k] *= factor;
        xml.Open(channel->mElement);
        // In this mode black means fully opaque, which suits a property that holds the colour let
        // through: (0, 0, 0) lets nothing pass.
        if (channel == &kTransparent) xml.Attr("opaque", "RGB_ZERO");
        const Bound* texture = nullptr;
        for (const Bound& b : bound)
            if (b.mChannel == channel) texture = &b;
        if (texture)
        {
            // Texture coordinates come from the first UV set; the material
            // binding maps CHANNEL0 to it.
            xml.Open("texture").Attr("texture", texture->mSampler).Attr("texcoord", "CHANNEL0").Close();
        }
        else
        {
            xml.Open("color").Attr("sid", channel->mElement).BeginInline();
            for (int k = 0; k < 3; ++k) xml.Real(color[k]);
            xml.Real(1.0);
            xml.Close();
        }
        xml.Close();
    }
    xml.Close().Close().Close().Close();
}

std::string OzmColladaExport::Image(OzmFileTexture& texture)
{
    auto found = mObjectIds.find(&texture);
    if (found != mObjectIds.end()) return found->second;
    const std::string id = mIds.Take(std::string(texture.GetNameWithoutNameSpacePrefix()) + "-image");
    mObjectIds.emplace(&texture, id);
    // The full file name is preferred, and the relative one is used when it is empty. Effects and
    // shader parameters refer to the returned id and do not deal with the path.
    std::string path = texture.GetFileName();
    if (path.empty()) path = texture.GetRelativeFileName();
    mImages.Open("image").Attr("id", id).Attr("name", OzmColladaNcName(texture.GetNameWithoutNameSpacePrefix()));
    mImages.Leaf("init_from", OzmColladaImageUri(path));
    mImages.Close();
    return id;
}

void OzmColladaExport::AmbientLight(OzmColladaXml& visualScene)
{
    OzmGlobalSettings* settings = mScene.GetGlobalSettings();
    if (!settings) return;
    const OzmColor ambient = settings->GetAmbientColor();
    // Collada has no scene-wide ambient setting, so the colour becomes an ambient light with a
    // node of its own to instance it. Black would add no light and is left out.
    if (!NonZero(ambient.mRed) && !NonZero(ambient.mGreen) && !NonZero(ambient.mBlue)) return;
    const std::string id = mIds.Take("SceneAmbient");
    mLights.Open("light").Attr("id", id).Attr("name", id);
    mLights.Open("technique_common").Open("ambient").Open("color").Attr("sid", "color").BeginInline();
    mLights.Real(ambient.mRed);
    mLights.Real(ambient.mGreen);
    mLights.Real(ambient.mBlue);
    mLights.Close().Close().Close().Close();
    const std::string nodeId = mIds.Take("SceneAmbientNode");
    visualScene.Open("node").Attr("id", nodeId).Attr("name", nodeId).Attr("sid", nodeId);
    visualScene.Open("instance_light").Attr("url", "#" + id).Close();
    visualScene.Close();
}

// ---- Cameras and lights --------------------------------------------------------------

namespace {
// Apertures go out in the scaled unit, cut (not rounded) to 5 decimals.
double ApertureText(double inches)
{
    // Multiplying by 100000, cutting and dividing back keeps five decimals: a product of 1.234567
    // comes out as 1.23456.
    return std::floor(inches * kColladaApertureFactor * 100000.0) / 100000.0;
}
}  // namespace

std::string OzmColladaExport::Camera(OzmNode& node, OzmCamera& camera)
{
    auto found = mObjectIds.find(&camera);
    if (found != mObjectIds.end()) return found->second;
    std::string name = camera.GetNameWithoutNameSpacePrefix();
    if (name.empty()) name = std::string(node.GetNameWithoutNameSpacePrefix()) + "-camera";
    const std::string id = mIds.Take(name, "camera");
    mObjectIds.emplace(&camera, id);
    OzmColladaXml& xml = mCameras;
    xml.Open("camera").Attr("id", id).Attr("name", id);
    xml.Open("optics").Open("technique_common");
    const double width = camera.GetApertureWidth(), height = camera.GetApertureHeight();
    // Both apertures must be positive for a ratio that means something. Otherwise aspect_ratio is
    // left out and no division takes place.
    const bool hasAspect = height > 0.0 && width > 0.0;
    const double aspect = hasAspect ? width / height : 1.0;
    // The sid repeats the element name, which is how a curve finds the value: NodeAnimations
    // targets the camera id followed by /xfov or /yfov.
    auto value = [&](const char* element, double v) {
        xml.Open(element).Attr("sid", element).BeginInline(), xml.Real(v), xml.Close();
    };
    if (camera.ProjectionType.Get() == OzmCamera::eOrthogonal)
    {
        xml.Open("orthographic");
        value("xmag", camera.OrthoZoom.Get());
        if (hasAspect) xml.Leaf("aspect_ratio", aspect);
    }
    else
    {
        xml.Open("perspective");
        // Collada allows xfov and yfov together only without aspect_ratio.
        switch (camera.GetApertureMode())
        {
        case OzmCamera::eHorizAndVert:
            value("xfov", camera.FieldOfViewX.Get());
            value("yfov", camera.FieldOfViewY.Get());
            break;
        case OzmCamera::eHorizontal:
            value("xfov", camera.FieldOfView.Get());
            if (hasAspect) xml.Leaf("aspect_ratio", aspect);
            break;
        case OzmCamera::eFocalLength:
            // The file has no focal length here, so it is turned into an angle. FieldOfViewCurve
            // uses the same conversion, which makes an animated camera agree with this resting
            // value.
            value("xfov", camera.ComputeFieldOfView(camera.FocalLength.Get()));
            if (hasAspect) xml.Leaf("aspect_ratio", aspect);
            break;
        case OzmCamera::eVertical:
            value("yfov", camera.FieldOfView.Get());
            if (hasAspect) xml.Leaf("aspect_ratio", aspect);
            break;
        default:
            mMessages.Warning(
                ("Unknown camera aperture mode for camera " + id + ": its field of view is written as vertical.")
                    .c_str());
            value("yfov", camera.FieldOfView.Get());
            if (hasAspect) xml.Leaf("aspect_ratio", aspect);
        }
    }
    value("znear", camera.GetNearPlane());
    value("zfar", camera.GetFarPlane());
    // Closes the projection and technique_common. The profile technique that follows is their
    // sibling inside optics.
    xml.Close().Close();
    xml.Open("technique").Attr("profile", "FCOLLADA");
    xml.Leaf("vertical_aperture", ApertureText(height));
    xml.Leaf("horizontal_aperture", ApertureText(width));
    xml.Leaf("lens_squeeze", camera.GetSqueezeRatio());
    xml.Close().Close().Close();
    return id;
}

std::string OzmColladaExport::Light(OzmNode& node, OzmLight& light)
{
    auto found = mObjectIds.find(&light);
    if (found != mObjectIds.end()) return found->second;
    const int type = light.LightType.Get();
    if (type != OzmLight::ePoint && type != OzmLight::eDirectional && type != OzmLight::eSpot)
    {
        // Area and volume lights have no Collada form: the node keeps its transform.
        mMessages.Error(("Unknown light type: " + std::to_string(type) + ". Only the transform data of node: '" +
                         node.GetName() + "' will be saved.")
                            .c_str());
        // The empty id is stored too. A light on several nodes therefore reports the error once,
        // and NodeAnimations sees that there is nothing for its curves to target.
        mObjectIds.emplace(&light, std::string());
        return std::string();
    }
    std::string name = light.GetNameWithoutNameSpacePrefix();
    if (name.empty()) name = std::string(node.GetNameWithoutNameSpacePrefix()) + "-light";
    const std::string id = mIds.Take(name, "light");
    mObjectIds.emplace(&light, id);
    OzmColladaXml& xml = mLights;
    xml.Open("light").Attr("id", id).Attr("name", id);
    xml.Open("technique_common")
        .Open(type == OzmLight::ePoint  ? "point"
              : type == OzmLight::eSpot ? "spot"
                                        : "directional");
    const OzmDouble3 color = light.Color.Get();
    xml.Open("color").Attr("sid", "color").BeginInline();
    for (int c = 0; c < 3; ++c) xml.Real(color[c]);
    xml.Close();
    if (type == OzmLight::eSpot)
        xml.Open("falloff_angle").Attr("sid", "angle").BeginInline(), xml.Real(light.OuterAngle.Get()), xml.Close();
    xml.Close().Close();
    // The common light elements have no intensity, so it goes into a profile technique. It is
    // written as a factor and not as a percentage: 150 becomes 1.5. NodeAnimations divides the
    // intensity curve by the same 100.
    xml.Open("technique").Attr("profile", "VASKO");
    xml.Open("intensity").Attr("sid", "intensity").BeginInline();
    xml.Real(light.Intensity.Get() / 100.0);
    xml.Close().Close().Close();
    return id;
}

// ---- Animation ----------------------------------------------------------------------

namespace {
const char* InterpolationName(OzmAnimCurveDef::EInterpolationType interpolation)
{
    switch (interpolation)
    {
    case OzmAnimCurveDef::eInterpolationConstant:
        return "STEP";
    case OzmAnimCurveDef::eInterpolationLinear:
        return "LINEAR";
    // A BEZIER key needs tangents to be read, so CurveAnimation writes tangent sources as soon as
    // one such key is present.
    case OzmAnimCurveDef::eInterpolationCubic:
        return "BEZIER";
    default:
        return "LINEAR";
    }
}
}  // namespace

OzmAnimCurve* OzmColladaExport::ExportCurve(OzmProperty& property, const char* channel) const
{
    if (!mExportLayer || !property.IsValid()) return nullptr;
    OzmAnimCurve* curve = channel ? property.GetCurve(mExportLayer, channel) : property.GetCurve(mExportLayer);
    // A single key describes no change over time and counts as no curve. Callers may pass the null
    // straight to the curve helper in NodeAnimations, which skips it.
    return curve && curve->KeyGetCount() >= 2 ? curve : nullptr;
}

OzmAnimCurve* OzmColladaExport::FieldOfViewCurve(OzmCamera& camera, OzmAnimCurve& focal)
{
    OzmAnimCurve* fov = OzmAnimCurve::Create(&mManager, "tmpFOV");
    if (!fov) return nullptr;
    // Same times, interpolations and tangent modes; values and user slopes
    // go through the lens formula. Automatic slopes follow the new values.
    fov->CopyFrom(focal, true);
    const int count = focal.KeyGetCount();
    auto angle = [&](double focalLength) { return camera.ComputeFieldOfView(focalLength); };
    for (int i = 0; i < count; ++i)
    {
        const double f = focal.KeyGetValue(i);
        const double value = angle(f);
        fov->KeySetValue(i, OzmFloat(value));
        if (focal.KeyGetInterpolation(i) != OzmAnimCurveDef::eInterpolationCubic ||
            !(focal.KeyGetTangentMode(i) & OzmAnimCurveDef::eTangentUser))
            continue;
        const double t = focal.KeyGetTime(i).GetSecondDouble();
        if (i + 1 < count)
        {
            // Here h is the length of the tangent handle in seconds. The new slope is the one
            // between the converted key and the converted end of the old handle. A key at 1 s with
            // focal length 30, slope 30, weight 1/3 and the next key at 2 s has h = 1/3 and a
            // handle end at 40, so the slope is (angle(40) - angle(30)) * 3. An h of 0 keeps the
            // copied slope and avoids the division.
            const double h = (focal.KeyGetTime(i + 1).GetSecondDouble() - t) * focal.KeyGetRightTangentWeight(i);
            if (h != 0.0)
                fov->KeySetRightDerivative(i, OzmFloat((angle(f + h * focal.KeyGetRightDerivative(i)) - value) / h));
        }
        if (i > 0)
        {
            const double h = (t - focal.KeyGetTime(i - 1).GetSecondDouble()) * focal.KeyGetLeftTangentWeight(i);
            if (h != 0.0)
                fov->KeySetLeftDerivative(i, OzmFloat((value - angle(f - h * focal.KeyGetLeftDerivative(i))) / h));
        }
    }
    return fov;
}

void OzmColladaExport::FloatSource(OzmColladaXml& out, const std::string& id, const std::vector<double>& values,
                                   int stride, const char* param)
{
    // The values are one flat list, and stride tells how many of them make a sample: 32 values
    // with stride 16 are two matrices. A matrix gets one param of type float4x4, a pair gets X and
    // Y, and a single value the name passed in. The array id is formed from id without asking
    // mIds, so the caller must pass an id that is already unique.
    out.Open("source").Attr("id", id);
    out.Open("float_array").Attr("id", id + "-array").Attr("count", OzmInt64(values.size()));
    out.Reals(values.data(), values.size());
    out.Close();
    out.Open("technique_common").Open("accessor").Attr("source", "#" + id + "-array");
    out.Attr("count", OzmInt64(values.size() / size_t(stride))).Attr("stride", OzmInt64(stride));
    static const char* const kMembers[] = {"X", "Y"};
    static const char* const kMatrix = "TRANSFORM";
    if (stride == 16)
        out.Open("param").Attr("name", kMatrix).Attr("type", "float4x4").Close();
    else
        for (int k = 0; k < stride; ++k)
        {
            out.Open("param").Attr("name", stride == 1 ? param : kMembers[k]).Attr("type", "float").Close();
        }
    out.Close().Close().Close();
}

void OzmColladaExport::NameSource(OzmColladaXml& out, const std::string& id, const std::vector<const char*>& names)
{
    out.Open("source").Attr("id", id);
    out.Open("Name_array").Attr("id", id + "-array").Attr("count", OzmInt64(names.size())).BeginList();
    std::string& text = out.RawText();
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (i > 0) text += ' ';
        text += names[i];
    }
    out.Close();
    out.Open("technique_common").Open("accessor").Attr("source", "#" + id + "-array");
    out.Attr("count", OzmInt64(names.size())).Attr("stride", OzmInt64(1));
    out.Open("param").Attr("name", "INTERPOLATION").Attr("type", "name").Close();
    out.Close().Close().Close();
}

void OzmColladaExport::CurveAnimation(OzmColladaXml& out, OzmAnimCurve& curve, const std::string& base,
                                      const std::string& target, double scale, bool twoD)
{
    const int count = curve.KeyGetCount();
    mTimes.resize(size_t(count));
    mValues.resize(size_t(count));
    mInterpolations.resize(size_t(count));
    bool bezier = false;
    for (int i = 0; i < count; ++i)
    {
        mTimes[size_t(i)] = curve.KeyGetTime(i).GetSecondDouble();
        // The scale turns percent into fractions: a key of 50 with scale 100 is written as 0.5.
        // The slopes below are divided in the same way, because a tangent has to be in the unit of
        // its value.
        mValues[size_t(i)] = curve.KeyGetValue(i) / scale;
        const OzmAnimCurveDef::EInterpolationType interpolation = curve.KeyGetInterpolation(i);
        mInterpolations[size_t(i)] = InterpolationName(interpolation);
        bezier = bezier || interpolation == OzmAnimCurveDef::eInterpolationCubic;
    }
    // One-dimensional curves carry tangents whatever their interpolation, two-dimensional ones
    // only with a Bezier key among them. If there are tangents, each key gets an entry, linear
    // ones included, since the sources are matched by position.
    const bool tangents = !twoD || bezier;
    const size_t stride = twoD ? 2 : 1;
    mInTangents.assign(tangents ? size_t(count) * stride : 0, 0.0);
    mOutTangents.assign(tangents ? size_t(count) * stride : 0, 0.0);
    for (int i = 0; tangents && i < count; ++i)
    {
        const double t = mTimes[size_t(i)], v = mValues[size_t(i)];
        // A weight is a fraction of the gap to the neighbouring key, a derivative a slope per
        // second. Keys at 1 s and 2 s with value 0, slope 3 and weight 1/3 at the first give the
        // point (1.333, 1) in the two-dimensional form and the bare offset 1 in the other. The
        // first key has no left neighbour and the last no right one, so those entries stay 0.
        if (i > 0)
        {
            const double dt = t - mTimes[size_t(i - 1)];
            const double w = curve.KeyGetLeftTangentWeight(i), d = curve.KeyGetLeftDerivative(i) / scale;
            if (twoD)
                mInTangents[size_t(i) * 2] = t - w * dt, mInTangents[size_t(i) * 2 + 1] = v - d * dt * w;
            else
                mInTangents[size_t(i)] = d * w * dt;
        }
        if (i + 1 < count)
        {
            const double dt = mTimes[size_t(i + 1)] - t;
            const double w = curve.KeyGetRightTangentWeight(i), d = curve.KeyGetRightDerivative(i) / scale;
            if (twoD)
                mOutTangents[size_t(i) * 2] = t + w * dt, mOutTangents[size_t(i) * 2 + 1] = v + d * dt * w;
            else
                mOutTangents[size_t(i)] = d * w * dt;
        }
    }
    // The sampler's id is the one that is made unique, and the sources add their suffixes to it.
    // The element that encloses them takes an id of its own.
    const std::string sampler = mIds.Take(base);
    out.Open("animation").Attr("id", mIds.Take(base + "-animation"));
    FloatSource(out, sampler + "-input", mTimes, 1, "TIME");
    FloatSource(out, sampler + "-output", mValues, 1, "VALUE");
    NameSource(out, sampler + "-interpolation", mInterpolations);
    if (tangents)
    {
        FloatSource(out, sampler + "-intan", mInTangents, int(stride), "IN_TANGENT");
        FloatSource(out, sampler + "-outtan", mOutTangents, int(stride), "OUT_TANGENT");
    }
    out.Open("sampler").Attr("id", sampler);
    out.Open("input").Attr("semantic", "INPUT").Attr("source", "#" + sampler + "-input").Close();
    out.Open("input").Attr("semantic", "OUTPUT").Attr("source", "#" + sampler + "-output").Close();
    if (tangents)
    {
        out.Open("input").Attr("semantic", "IN_TANGENT").Attr("source", "#" + sampler + "-intan").Close();
        out.Open("input").Attr("semantic", "OUT_TANGENT").Attr("source", "#" + sampler + "-outtan").Close();
    }
    out.Open("input").Attr("semantic", "INTERPOLATION").Attr("source", "#" + sampler + "-interpolation").Close();
    out.Close();
    out.Open("channel").Attr("source", "#" + sampler).Attr("target", target).Close();
    out.Close();
}

void OzmColladaExport::MatrixAnimation(OzmColladaXml& out, OzmNode& node, const std::string& nodeId)
{
    // Samples over the keys of the node, its attribute and its subtree.
    OzmTimeSpan span(OzmTime(INT64_MAX), OzmTime(-INT64_MAX));
    node.GetAnimationInterval(span, mExportStack, 0);
    // The span was set up inside out, from the largest time to the smallest. If no key has
    // narrowed it, start is still greater than stop, and the method leaves without writing. The
    // caller notices that by the empty buffer.
    const OzmInt64 start = span.GetStart().Get(), stop = span.GetStop().Get();
    if (start > stop) return;
    const double period = double(OzmTime::kTicksPerSecond) / mFrameRate;
    mTimes.clear();
    mValues.clear();
    mInterpolations.clear();
    // Each sample from the start, so that a fractional period does not drift.
    for (OzmInt64 k = 0;; ++k)
    {
        // Rounding the whole product keeps each sample within half a tick of its ideal time. A
        // period of 2.5 ticks gives the offsets 0, 3, 5, 8, where adding a rounded 3 each time
        // would give 0, 3, 6, 9.
        const OzmInt64 t = start + OzmInt64(std::llround(double(k) * period));
        if (t > stop) break;
        const OzmTime time(t);
        mTimes.push_back(time.GetSecondDouble());
        mInterpolations.push_back("LINEAR");
        const OzmAMatrix local = LocalMatrix(node, time);
        // The 16 numbers go in row by row, in the same sequence as in the matrix element of
        // Transforms, which the channel replaces as a whole.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) mValues.push_back(local[c][r]);
    }
    const std::string base = mIds.Take(nodeId + "-matrix");
    out.Open("animation").Attr("id", mIds.Take(base + "-animation"));
    FloatSource(out, base + "-input", mTimes, 1, "TIME");
    FloatSource(out, base + "-output", mValues, 16, "TRANSFORM");
    NameSource(out, base + "-interpolation", mInterpolations);
    out.Open("sampler").Attr("id", base);
    out.Open("input").Attr("semantic", "INPUT").Attr("source", "#" + base + "-input").Close();
    out.Open("input").Attr("semantic", "OUTPUT").Attr("source", "#" + base + "-output").Close();
    out.Open("input").Attr("semantic", "INTERPOLATION").Attr("source", "#" + base + "-interpolation").Close();
    out.Close();
    out.Open("channel").Attr("source", "#" + base).Attr("target", nodeId + "/matrix").Close();
    out.Close();
}

void OzmColladaExport::NodeAnimations(OzmNode& node)
{
    const std::string& nodeId = NodeId(node);
    // The curves are collected in a buffer of this node and wrapped in one animation element at
    // the end, so a node without curves leaves no empty element behind.
    OzmColladaXml out(3);
    int written = 0;
    auto curve = [&](OzmAnimCurve* found, const std::string& base, const std::string& target, double scale, bool twoD) {
        if (!found) return;
        CurveAnimation(out, *found, base, target, scale, twoD);
        ++written;
    };
    // A skinned mesh's node has no transform elements: the bind pose places it.
    const bool placed = !PlacedBySkin(node);
    const bool transformAnimated =
        Animated(node.LclTranslation, -1) || Animated(node.LclRotation, -1) || Animated(node.LclScaling, -1);
    // In this mode there is no separate element that a curve could target, so one animated
    // component is enough to sample the whole matrix.
    if (placed && mSingleMatrix)
    {
        if (transformAnimated)
        {
            MatrixAnimation(out, node, nodeId);
            // MatrixAnimation may return without writing, so the buffer and not the call tells
            // whether there is output.
            written += out.Empty() ? 0 : 1;
        }
    }
    else if (placed)
    {
        // The targets below are built from the sids that Transforms writes, such as translate.X
        // for a component or rotateX.ANGLE for an angle. A sid changed there has to be changed
        // here as well.
        static const char* const kAxes[] = {"X", "Y", "Z"};
        static const char* const kRotates[] = {"rotateX", "rotateY", "rotateZ"};
        for (int k = 0; k < 3; ++k)
            curve(ExportCurve(node.LclTranslation, kAxes[k]), nodeId + "-translate." + kAxes[k],
                  nodeId + "/translate." + kAxes[k], 1.0, true);
        for (int k = 0; k < 3; ++k)
            curve(ExportCurve(node.LclRotation, kAxes[k]), nodeId + "-" + kRotates[k] + ".ANGLE",
                  nodeId + "/" + kRotates[k] + ".ANGLE", 1.0, true);
        for (int k = 0; k < 3; ++k)
            curve(ExportCurve(node.LclScaling, kAxes[k]), nodeId + "-scale." + kAxes[k], nodeId + "/scale." + kAxes[k],
                  1.0, true);
    }
    // Not bound to the transform mode, and written for skinned nodes too, since the visibility
    // element is part of each node.
    curve(ExportCurve(node.Visibility, nullptr), nodeId + "-visibility", nodeId + "/visibility", 1.0, false);

    OzmNodeAttribute* attribute = node.GetNodeAttribute();
    // Looks the id up without creating one. An empty result means that the light or camera is not
    // in the file, and its curves are then left out.
    auto written_id = [&](OzmObject* object) -> std::string {
        auto found = mObjectIds.find(object);
        return found == mObjectIds.end() ? std::string() : found->second;
    };
    if (OzmLight* light = OzmCast<OzmLight>(attribute))
    {
        const std::string id = written_id(light);
        if (!id.empty())
        {
            static const char* const kAxes[] = {"X", "Y", "Z"};
            static const char* const kColors[] = {"R", "G", "B"};
            // The colour's curves are stored under the names X, Y and Z, while the file addresses
            // the same components as R, G and B.
            for (int k = 0; k < 3; ++k)
                curve(ExportCurve(light->Color, kAxes[k]), id + "-color." + kColors[k], id + "/color." + kColors[k],
                      1.0, false);
            curve(ExportCurve(light->Intensity, nullptr), id + "-intensity", id + "/intensity", 100.0, false);
            if (light->LightType.Get() == OzmLight::eSpot)
                curve(ExportCurve(light->OuterAngle, nullptr), id + "-angle", id + "/angle", 1.0, false);
        }
    }
    else if (OzmCamera* camera = OzmCast<OzmCamera>(attribute))
    {
        const std::string id = written_id(camera);
        // The target has to be the element that Camera has written for the same aperture mode,
        // with yfov for vertical and unknown modes. An orthographic camera has neither angle, so
        // it gets no curve.
        if (!id.empty() && camera->ProjectionType.Get() == OzmCamera::ePerspective) switch (camera->GetApertureMode())
            {
            case OzmCamera::eHorizAndVert:
                curve(ExportCurve(camera->FieldOfViewX, nullptr), id + "-xfov", id + "/xfov", 1.0, false);
                curve(ExportCurve(camera->FieldOfViewY, nullptr), id + "-yfov", id + "/yfov", 1.0, false);
                break;
            case OzmCamera::eHorizontal:
                curve(ExportCurve(camera->FieldOfView, nullptr), id + "-xfov", id + "/xfov", 1.0, false);
                break;
            case OzmCamera::eFocalLength:
                // The element carries the converted angle as "xfov", so the curve goes there too.
                if (OzmAnimCurve* focal = ExportCurve(camera->FocalLength, nullptr))
                    if (OzmAnimCurve* fov = FieldOfViewCurve(*camera, *focal))
                    {
                        mMessages.Warning("Camera Focal Length converted to Field Of View");
                        curve(fov, id + "-xfov", id + "/xfov", 1.0, false);
                        // FieldOfViewCurve made this curve for the export alone. Its keys are in
                        // the text by now, so it can go.
                        fov->Destroy();
                    }
                break;
            default:
                curve(ExportCurve(camera->FieldOfView, nullptr), id + "-yfov", id + "/yfov", 1.0, false);
            }
    }
    if (OzmGeometry* morphed = OzmCast<OzmGeometry>(attribute))
    {
        auto found = mMorphWeights.find(morphed);
        // A geometry on several nodes has one weights source: its curves go
        // out with the first node only.
        if (found != mMorphWeights.end() && mWeightsAnimated.insert(morphed).second)
        {
            const std::string& weightsId = found->second.first;
            const auto& channels = found->second.second;
            for (size_t k = 0; k < channels.size(); ++k)
            {
                // Leads weight k back to the deformer and channel it was read from. The keys are
                // percentages and are divided by 100 below, as the resting weights were.
                OzmAnimCurve* weight = morphed->GetShapeChannel(channels[k].first, channels[k].second, mExportLayer);
                if (!weight || weight->KeyGetCount() < 2) continue;
                // Targeted by index into the controller's weights source.
                const std::string index = std::to_string(k);
                curve(weight, weightsId + "-" + index, weightsId + "(" + index + ")", 100.0, false);
            }
        }
    }
    if (written > 0)
    {
        const std::string name = OzmColladaNcName(node.GetNameWithoutNameSpacePrefix(), "node");
        mAnimations.Open("animation").Attr("id", mIds.Take(nodeId + "-anim")).Attr("name", name);
        // Puts the collected text inside the element just opened; the buffer was created with a
        // depth of 3 so that its lines sit below it.
        mAnimations.Splice(out);
        mAnimations.Close();
    }
    for (int i = 0; i < node.GetChildCount(); ++i)
        if (OzmNode* child = node.GetChild(i)) NodeAnimations(*child);
}

// ---- Document ------------------------------------------------------------------------

bool OzmColladaExport::Build(std::string& out)
{
    // Has to come before the walk over the nodes: Transforms asks Animated which resting elements
    // must stay as targets, and that looks at the export layer.
    FindExportLayer();
    OzmColladaXml visualScene(2);
    std::string sceneName = mScene.GetNameWithoutNameSpacePrefix();
    if (sceneName.empty())
        if (const OzmDocumentInfo* info = mScene.GetSceneInfo())
            sceneName = OzmPathUtils::GetFileName(info->Original_FileName.Get().Buffer(), false).Buffer();
    const std::string sceneId = mIds.Take(sceneName, "dummy");
    visualScene.Open("visual_scene").Attr("id", sceneId).Attr("name", sceneId);
    OzmNode* root = mScene.GetRootNode();
    const int children = root ? root->GetChildCount() : 0;
    for (int i = 0; i < children; ++i)
        if (OzmNode* child = root->GetChild(i)) NodeTree(visualScene, *child);
    // A visual scene needs at least one node.
    if (children == 0) visualScene.Open("node").Attr("id", mIds.Take("empty")).Close();
    // Its node goes in behind the scene's own nodes and must be added while the visual scene
    // element is still open.
    AmbientLight(visualScene);
    if (mExportLayer)
        for (int i = 0; i < children; ++i)
            if (OzmNode* child = root->GetChild(i)) NodeAnimations(*child);

    visualScene.Open("extra");
    OzmGlobalSettings* settings = mScene.GetGlobalSettings();
    double frameRate = 30.0;
    OzmTimeSpan span;
    if (settings)
    {
        // A custom time mode carries its own rate, the others are looked up. This is the frame
        // rate of the scene, stated for the reader; the sampling of matrices goes by mFrameRate
        // instead.
        frameRate = settings->GetTimeMode() == OzmTime::eCustom ? settings->GetCustomFrameRate()
                                                                : OzmTime::GetFrameRate(settings->GetTimeMode());
        settings->GetTimelineDefaultTimeSpan(span);
    }
    // ReadTechnique on the reading side accepts frame_rate under this profile and start_time and
    // end_time under the next one, so names and profiles have to stay the same on both sides.
    visualScene.Open("technique").Attr("profile", "DEXMO3D").Leaf("frame_rate", frameRate).Close();
    visualScene.Open("technique").Attr("profile", "FCOLLADA");
    visualScene.Leaf("start_time", span.GetStart().GetSecondDouble());
    visualScene.Leaf("end_time", span.GetStop().GetSecondDouble());
    visualScene.Close();
    visualScene.Close();
    visualScene.Close();

    OzmColladaXml head;
    // The opening tag is put together by hand and stays open in this buffer. The matching end tag
    // is in the last text appended below.
    head.Str() = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    head.Str() += "<COLLADA xmlns=\"";
    head.Str() += kNamespace;
    head.Str() += "\" version=\"1.4.1\">";
    OzmColladaXml asset(1);
    Asset(asset);

    const int bad = mImages.BadNumbers() + mMaterials.BadNumbers() + mEffects.BadNumbers() +
                    mGeometriesXml.BadNumbers() + mControllers.BadNumbers() + mLights.BadNumbers() +
                    mCameras.BadNumbers() + visualScene.BadNumbers() + asset.BadNumbers();
    if (bad > 0)
        mMessages.Warning(
            (std::to_string(bad) + " values were infinite or not a number: 0 was written for each.").c_str());

    // Makes room for the two libraries with the long number lists and 64 KiB for the rest, to save
    // copying while the text grows. A larger rest is no problem, as the string still grows by
    // itself.
    out.reserve(mGeometriesXml.Str().size() + mControllers.Str().size() + 65536);
    out = head.Str();
    out += asset.Str();
    // The schema wants at least one entry in a library, so an empty buffer produces no element at
    // all.
    auto place = [&](const char* name, const OzmColladaXml& content) {
        if (content.Empty()) return;
        out += "\n  <";
        out += name;
        out += '>';
        out += content.Str();
        out += "\n  </";
        out += name;
        out += '>';
    };
    place("library_images", mImages);
    place("library_materials", mMaterials);
    place("library_effects", mEffects);
    place("library_geometries", mGeometriesXml);
    place("library_controllers", mControllers);
    place("library_animations", mAnimations);
    place("library_lights", mLights);
    place("library_cameras", mCameras);
    place("library_visual_scenes", visualScene);
    // Names the visual scene written above, which is the reference OzmColladaReadScene starts
    // from.
    out += "\n  <scene>\n    <instance_visual_scene url=\"#";
    out += sceneId;
    out += "\"/>\n  </scene>\n</COLLADA>\n";
    return true;
}

// ---- Writer ------------------------------------------------------------------------

bool OzmWriterCollada::FileCreate(const char* fileName)
{
    // An earlier file is closed first, even if the new name then turns out to be null or empty.
    FileClose();
    if (!fileName || !*fileName)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    return OzmDiskFileWriter::FileCreate(OzmPathUtils::Clean(fileName).Buffer());
}

bool OzmWriterCollada::PreprocessScene(OzmScene& scene)
{
    // Names are encoded so the file holds only what Collada names allow and
    // no two alike, reversibly: the reader decodes them. Pivots are
    // evaluated and meshes triangulated on copies while writing.
    OzmNameClashStrategyCollada().EncodeScene(&scene);
    // Textures held in layer elements are read where the effects are
    // written, without converting the scene.
    return true;
}

bool OzmWriterCollada::PostprocessScene(OzmScene& /*scene*/)
{
    // There is nothing to undo here: WriteFrom restores the names itself when its OzmKeptNames
    // goes out of scope.
    return true;
}

bool OzmWriterCollada::WriteFrom(OzmScene& scene)
{
    OzmColladaNotifier messages(GetManager(), GetStatus());
    OzmColladaExport run(GetManager(), scene, messages);
    if (OzmIOSettings* settings = GetIOSettings())
    {
        run.mTriangulate = settings->GetBoolProp("Export|AdvOptGrp|Collada|Triangulate", true);
        run.mSingleMatrix = settings->GetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", true);
        const double rate = settings->GetDoubleProp("Export|AdvOptGrp|Collada|FrameRate", 30.0);
        // MatrixAnimation divides by this rate. A rate of 0 would make the period infinite, and an
        // infinite rate would make it 0, so that its loop would never get past the end of the
        // span.
        if (std::isfinite(rate) && rate > 0.0)
            run.mFrameRate = rate;
        else
            messages.Warning("The FrameRate option is not a positive number: 30 frames per second are used.");
    }
    std::string text;
    bool ok;
    {
        // The caller's scene gets its own names back after the write.
        OzmKeptNames names(&scene);
        // Has to run inside this block and ahead of Build, which reads the encoded names from the
        // nodes and materials. The closing brace gives the scene its old names back; by then the
        // text already holds the encoded ones.
        PreprocessScene(scene);
        ok = run.Build(text);
    }
    if (!ok) return false;

    // The file takes the target's place when it is closed.
    if (mFile.Write(text.data(), text.size()) == text.size()) return true;
    // Reached when fewer bytes were written than the text has, for example on a full disk.
    ReportFileFailure("The file could not be written", mFile.DescribeFailure());
    return false;
}
