/*
 * Turns a scene into DXF text in two passes. Gather walks the nodes and lists those with a mesh to
 * write, settling their layer names. Run then writes the sections in order, going through that one
 * list for the layer table and again for the entities, so both use the same names. Output collects
 * the group code and value lines and remembers a failed write, which Run reports once at the end.
 * WriteFrom runs it all, and temporary meshes live as long as the Export object.
 */
#include "fileio/dxf/dxf_writer.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "base/amatrix.h"
#include "base/number_text.h"
#include "base/path_utils.h"
#include "fileio/assemble/export_deformation.h"
#include "fileio/assemble/export_mesh.h"
#include "fileio/dxf/dxf_colors.h"
#include "fileio/io_settings.h"
#include "fileio/text_names.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/surface_material.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
constexpr size_t kFlushBytes = size_t(1) << 20;
// Characters layer names may not hold; a value line loses its trailing
// blanks on reading.
constexpr OzmTextNameRules kLayerNames{"<>/\\\":;?*|=`,", "", " "};

// Text gathered in memory and handed to the file in large pieces.
class Output
{
public:
    // The room beyond the flush size lets the pair that crosses the limit usually fit without the
    // buffer growing.
    explicit Output(OzmDiskFile& file) : mFile(file) { mText.reserve(kFlushBytes + 4096); }
    ~Output() { Flush(); }

    // A group code right-aligned in three characters, on its own line.
    Output& Code(int code)
    {
        // Code 0 becomes "  0", 62 becomes " 62" and 999 stays as it is. The value line must
        // follow, so no size check is made here.
        char number[kOzmNumberRoom];
        const int length = OzmNumberFormatSigned(number, code);
        for (int i = length; i < 3; ++i) mText += ' ';
        mText.append(number, size_t(length));
        mText += '\n';
        return *this;
    }
    Output& Text(int code, const char* text)
    {
        Code(code);
        mText += text;
        mText += '\n';
        return Check();
    }
    Output& Integer(int code, OzmInt64 value)
    {
        Code(code);
        char number[kOzmNumberRoom];
        const int length = OzmNumberFormatSigned(number, value);
        mText += "   ";
        mText.append(number, size_t(length));
        mText += '\n';
        return Check();
    }
    // "%lf": six decimals.
    Output& Real(int code, double value)
    {
        Code(code);
        char number[kOzmNumberFixedRoom];
        const int length = OzmNumberFormatFixed(number, sizeof(number), value, 6);
        mText.append(number, size_t(length));
        mText += '\n';
        return Check();
    }
    // A failure sticks: mOk never returns to true, so the result of the last call covers all
    // earlier pieces. The text is dropped even when its write failed, which keeps the buffer
    // bounded.
    bool Flush()
    {
        if (mText.empty()) return mOk;
        if (mFile.Write(mText.data(), mText.size()) != mText.size()) mOk = false;
        mText.clear();
        return mOk;
    }
    // The file's path and why a write failed.
    OzmString Failure() const { return mFile.DescribeFailure(); }

private:
    // Called after a whole pair, so the buffer is handed over between pairs. The result of the
    // flush is not needed here because mOk keeps it.
    Output& Check()
    {
        if (mText.size() >= kFlushBytes) Flush();
        return *this;
    }
    OzmDiskFile& mFile;
    std::string mText;
    bool mOk = true;
};

// The DXF colour of a material: its diffuse colour times its factor.
int MaterialColor(const OzmSurfaceMaterial* material)
{
    // No material gives 0. A material lacking either property counts as black for the colour or 1
    // for the factor.
    if (!material) return 0;
    OzmDouble3 color(0, 0, 0);
    double factor = 1.0;
    OzmProperty diffuse = material->FindProperty(OzmSurfaceMaterial::sDiffuse);
    if (diffuse.IsValid()) diffuse.Get(&color, eOzmDouble3);
    OzmProperty scale = material->FindProperty(OzmSurfaceMaterial::sDiffuseFactor);
    if (scale.IsValid()) scale.Get(&factor, eOzmDouble);
    return OzmDxfRgbToColorIndex(OzmDouble3(color[0] * factor, color[1] * factor, color[2] * factor));
}

// A node written: its mesh (a temporary one when triangulated) and names.
struct Entry
{
    OzmNode* mNode;
    OzmMesh* mMesh;
    // Null when mMesh is the node's own mesh, otherwise the same pointer as mMesh. Export destroys
    // what is here and must not destroy mMesh itself.
    OzmMesh* mTemporary;
    std::string mLayer;
};

class Export
{
public:
    Export(OzmWriterDxf& writer, OzmScene& scene, OzmDiskFile& file)
        : mWriter(writer), mScene(scene), mOut(file), mNotification(writer.GetManager().GetUserNotification())
    {}
    // Temporary meshes are needed until the last polyline is written, so they are released here
    // and not after each entry.
    ~Export()
    {
        for (Entry& entry : mEntries)
            if (entry.mTemporary) entry.mTemporary->Destroy();
    }

    bool Run();

private:
    void Gather(OzmNode* node);
    std::string LayerName(const OzmNode& node);
    void WritePolyline(const Entry& entry);

    OzmWriterDxf& mWriter;
    OzmScene& mScene;
    Output mOut;
    OzmUserNotification* mNotification;
    bool mDeformation = true;
    // Off: meshes are written as they are, quads whole and larger
    // polygons as fans; surfaces are always triangulated.
    bool mTriangulate = true;
    // In the order of the walk, a parent before its children.
    std::vector<Entry> mEntries;
    // Lower-case forms of the names given out so far.
    std::unordered_set<std::string> mLayerKeys;
    // Scratch, kept across meshes.
    std::vector<OzmVector4> mPoints;
    std::vector<int> mColors;
};

// Gives a name that fits the layer rules and differs from those already given. With "Wall" taken,
// a node "wall" becomes "wall1", and a further "WALL" becomes "WALL2", since "wall1" is taken too.
std::string Export::LayerName(const OzmNode& node)
{
    // Names are made unique (DXF compares them without case).
    std::string name = node.GetNameWithoutNameSpacePrefix();
    if (name.empty()) name = "Mesh";
    OzmFitTextName(name, kLayerNames);
    // Folds A to Z only; other bytes are compared as they are.
    auto key = [](const std::string& text) {
        std::string lower = text;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return lower;
    };
    std::string unique = name;
    // The number is added to the fitted name, not to the last attempt, so the tries are name1,
    // name2 and so on.
    for (int n = 1; mLayerKeys.count(key(unique)); ++n) unique = name + std::to_string(n);
    mLayerKeys.insert(key(unique));
    return unique;
}

// Depth first. Children are visited even when the node itself has nothing to write.
void Export::Gather(OzmNode* node)
{
    if (!node) return;
    OzmMesh* mesh = node->GetMesh();
    OzmMesh* temporary = nullptr;
    if (mesh)
    {
        // When no triangulated mesh comes back, the node's own mesh is written instead.
        if (mTriangulate && (temporary = OzmTriangulateForExport(mWriter.GetManager(), *mesh))) mesh = temporary;
    }
    else if (OzmNodeAttribute* attribute = node->GetNodeAttribute())
    {
        const OzmNodeAttribute::EType type = attribute->GetAttributeType();
        temporary = OzmSurfaceMeshForExport(mWriter.GetManager(), *attribute);
        // Either kind of NURBS left without triangles is named, not dropped
        // unseen.
        if ((type == OzmNodeAttribute::eNurbs || type == OzmNodeAttribute::eNurbsSurface) && !temporary &&
            mNotification)
        {
            mNotification->AddEntry(OzmUserNotification::eFileIONotifyDXFNotSupportNurbs, "Unsupported NURBS",
                                    "The OZM plug-in does not support NURBS in DXF format. The following NURBS "
                                    "object(s) will not be exported: ",
                                    2);
            mNotification->AddDetail(OzmUserNotification::eFileIONotifyDXFNotSupportNurbs, node);
        }
        mesh = temporary;
    }
    // The layer name is made only for a node that is written, so the others use up no names.
    if (mesh) mEntries.push_back(Entry{node, mesh, temporary, LayerName(*node)});
    for (int i = 0; i < node->GetChildCount(); ++i) Gather(node->GetChild(i));
}

bool Export::Run()
{
    if (const OzmIOSettings* settings = mWriter.GetIOSettings())
    {
        mDeformation = settings->GetBoolProp("Export|AdvOptGrp|Dxf|Deformation", true);
        mTriangulate = settings->GetBoolProp("Export|AdvOptGrp|Dxf|Triangulate", true);
    }
    OzmNode* root = mScene.GetRootNode();
    const int children = root ? root->GetChildCount() : 0;
    // The root itself is not gathered. All names must be known before writing starts, because the
    // layer table comes before the entities.
    if (root)
        for (int i = 0; i < children; ++i) Gather(root->GetChild(i));

    mOut.Text(999, "OZM Draftwell (*.DXF) exporter");
    mOut.Text(0, "SECTION").Text(2, "HEADER");
    mOut.Text(9, "$DRWLVER").Text(1, "DW1008");
    mOut.Text(9, "$UCSORG").Text(10, "0.0").Text(20, "0.0").Text(30, "0.0");
    mOut.Text(9, "$UCSXDIR").Text(10, "1.0").Text(20, "0.0").Text(30, "0.0");
    mOut.Text(9, "$TILEMODE").Integer(70, 1);
    mOut.Text(9, "$UCSYDIR").Text(10, "0.0").Text(20, "1.0").Text(30, "0.0");
    mOut.Text(0, "ENDSEC");

    mOut.Text(0, "SECTION").Text(2, "TABLES");
    if (children > 0)
    {
        // The layers below name CONTINUOUS as their line type, so it is defined before them.
        mOut.Text(0, "TABLE").Text(2, "LTYPE").Integer(70, 1);
        mOut.Text(0, "LTYPE").Text(2, "CONTINUOUS").Integer(70, 64).Text(3, "Solid line").Integer(72, 65);
        mOut.Integer(73, 0).Text(40, "0.0");
        mOut.Text(0, "ENDTAB");
        mOut.Text(0, "TABLE").Text(2, "LAYER").Integer(70, root->GetChildCount(true));
        for (const Entry& entry : mEntries)
        {
            int color = entry.mNode->GetMaterialCount() > 0
                            ? MaterialColor(entry.mNode->GetMaterial(entry.mNode->GetMaterialCount() - 1))
                            : 250;
            // In DXF a negative layer colour means the layer is off: 250 becomes -250.
            if (!entry.mNode->GetVisibility()) color = -color;
            mOut.Text(0, "LAYER").Text(2, entry.mLayer.c_str()).Integer(70, 0).Integer(62, color);
            mOut.Text(6, "CONTINUOUS");
        }
        mOut.Text(0, "ENDTAB");
    }
    mOut.Text(0, "ENDSEC");
    mOut.Text(0, "SECTION").Text(2, "BLOCKS").Text(0, "ENDSEC");
    mOut.Text(0, "SECTION").Text(2, "ENTITIES");
    for (const Entry& entry : mEntries) WritePolyline(entry);
    mOut.Text(0, "ENDSEC");
    mOut.Text(0, "EOF");
    // Flushing here rather than leaving it to the destructor lets a failure in the last piece
    // still be reported.
    const bool ok = mOut.Flush();
    if (!ok) mWriter.ReportFileFailure("Error writing the file", mOut.Failure());
    return ok;
}

// The material index of what the element maps at position at: -1 for none.
int MaterialAt(const OzmLayerElementMaterial& element, int at)
{
    // A missing index array or a position outside it gives -1, which colorOf turns into colour 0.
    const OzmLayerElementArrayTemplate<int>* indices = element.GetIndexArrayPointer();
    if (!indices || at < 0 || at >= indices->GetCount()) return -1;
    return indices->GetAt(at);
}

// Writes a header with the counts, then the point records, then the face records. Faces refer to
// points by their place in the file, so the points must keep the mesh's order.
void Export::WritePolyline(const Entry& entry)
{
    OzmNode& node = *entry.mNode;
    const OzmMesh& mesh = *entry.mMesh;
    const char* layer = entry.mLayer.c_str();
    const OzmAMatrix global = node.EvaluateGlobalTransform();

    // The colour of each of the node's materials, worked out once.
    const int materialCount = node.GetMaterialCount();
    mColors.resize(size_t(materialCount));
    for (int i = 0; i < materialCount; ++i) mColors[size_t(i)] = MaterialColor(node.GetMaterial(i));
    // The last material, as in the layer table, so the polyline and its layer agree.
    const int nodeColor = materialCount > 0 ? mColors[size_t(materialCount - 1)] : 0;
    auto colorOf = [&](int material) {
        return material >= 0 && material < materialCount ? mColors[size_t(material)] : 0;
    };

    const int pointCount = mesh.GetControlPointsCount();
    const OzmVector4* points = mesh.GetControlPoints();
    mPoints.assign(points, points + pointCount);
    // Deformation on the copies; the mesh's own points stay as they are.
    OzmGeometry* source = node.GetGeometry();
    // Deformers address points by index, so they apply only when the written mesh has as many
    // points as the node's geometry. A surface's triangles with another point count are written
    // undeformed.
    if (mDeformation && source && pointCount == source->GetControlPointsCount() &&
        (source->GetDeformerCount(OzmDeformer::eBlendShape) > 0 || source->GetDeformerCount(OzmDeformer::eSkin) > 0))
    {
        // Shapes come before the skin, which then moves the already shaped points.
        OzmApplyBlendShapes(*source, mPoints.data(), pointCount);
        OzmApplySkinDeformation(*source, global, &OzmLocalChainGlobalMatrix, mPoints.data(), pointCount);
    }

    // Polygons of more than four corners go as fans of triangles.
    const int polygons = mesh.GetPolygonCount();
    // Must equal the number of face records written below. A triangle and a hexagon give 1 + 4 =
    // 5.
    OzmInt64 faces = 0;
    for (int p = 0; p < polygons; ++p)
    {
        const int size = mesh.GetPolygonSize(p);
        faces += size > 4 ? size - 2 : 1;
    }
    mOut.Text(0, "POLYLINE").Text(8, layer);
    if (materialCount > 0) mOut.Integer(62, nodeColor);
    mOut.Integer(66, 1).Text(10, "0.0").Text(20, "0.0").Text(30, "0.0").Integer(70, 64);
    mOut.Integer(71, pointCount).Integer(72, faces);

    const OzmLayerElementMaterial* element = mesh.GetElementMaterial(0);
    const OzmLayerElement::EMappingMode mapping = element ? element->GetMappingMode() : OzmLayerElement::eNone;
    for (int i = 0; i < pointCount; ++i)
    {
        mOut.Text(0, "VERTEX").Text(8, layer);
        if (mapping == OzmLayerElement::eByControlPoint) mOut.Integer(62, colorOf(MaterialAt(*element, i)));
        // The points are still local after deformation; the global transform is applied here,
        // once.
        const OzmVector4 p = global.MultT(mPoints[size_t(i)]);
        // 192 is 128 + 64, which marks a polyface point; a face record carries 128 alone.
        mOut.Real(10, p[0]).Real(20, p[1]).Real(30, p[2]).Integer(70, 192);
    }
    // DXF counts points from 1, so vertex 0 is written as 1. A negative vertex is treated as
    // vertex 0.
    auto number = [&](int p, int k) {
        const int vertex = mesh.GetPolygonVertex(p, k);
        return OzmInt64(vertex < 0 ? 0 : vertex) + 1;
    };
    for (int p = 0; p < polygons; ++p)
    {
        const int size = mesh.GetPolygonSize(p);
        // Starts one face record; the caller adds its corners. A colour mapped by polygon wins
        // over the node's colour. With neither, no colour is written and the layer's applies.
        // Triangles of one fan share the colour of polygon p.
        auto face = [&]() {
            mOut.Text(0, "VERTEX").Text(8, layer);
            if (mapping == OzmLayerElement::eByPolygon)
                mOut.Integer(62, colorOf(MaterialAt(*element, p)));
            else if (nodeColor > 0)
                mOut.Integer(62, nodeColor);
            mOut.Text(10, "0.0").Text(20, "0.0").Text(30, "0.0").Integer(70, 128);
        };
        if (size <= 4)
        {
            face();
            // Corners go out in reverse: a quad writes corner 3 under 71, then 2, 1 and 0 under 72
            // to 74.
            for (int k = 0; k < size; ++k) mOut.Integer(71 + k, number(p, size - 1 - k));
        }
        else
            for (int j = 1; j + 1 < size; ++j)
            {
                // The triangle (0, j, j + 1), last corner first.
                face();
                // A pentagon gives the corners (2, 1, 0), (3, 2, 0) and (4, 3, 0): three records,
                // matching size - 2 in the count. The fan assumes that corner 0 sees the whole
                // polygon, as in a convex one.
                mOut.Integer(71, number(p, j + 1)).Integer(72, number(p, j)).Integer(73, number(p, 0));
            }
    }
    mOut.Text(0, "SEQEND").Text(8, layer);
}
}  // namespace

bool OzmWriterDxf::PreprocessScene(OzmScene& /*scene*/)
{
    // Names are written as they are (layer names made fit and unique on
    // the way out): the scene is not renamed.
    return true;
}

// WriteFrom ignores this result, so false does not make the export fail.
bool OzmWriterDxf::PostprocessScene(OzmScene& /*scene*/)
{
    return false;
}

bool OzmWriterDxf::WriteFrom(OzmScene& scene)
{
    PreprocessScene(scene);
    bool ok;
    {
        // The inner scope ends the export, destroying its temporary meshes, before
        // PostprocessScene is called.
        Export run(*this, scene, mFile);
        ok = run.Run();
    }
    PostprocessScene(scene);
    return ok;
}
