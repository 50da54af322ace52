/*
 * Turns a scene into Wavefront OBJ text, with an MTL library and copies of diffuse textures beside
 * it. WriteFrom renames the scene's objects for the format, lets one Export do the writing, then
 * restores the names. Export::Run opens the library, writes the "mtllib" line and walks the node
 * tree; WriteMesh puts out a mesh's points, texture coordinates, normals and faces, and EntryFor
 * adds a material to the library when a face first needs it. The number bases in Export carry on
 * from mesh to mesh, so meshes must be written one after another. FileClose comes last and commits
 * the library only after the OBJ file was kept and closed.
 */
#include "fileio/obj/obj_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/amatrix.h"
#include "base/file_utils.h"
#include "base/number_text.h"
#include "base/path_utils.h"
#include "fileio/assemble/export_deformation.h"
#include "fileio/assemble/export_mesh.h"
#include "fileio/io_settings.h"
#include "fileio/material_converter.h"
#include "fileio/obj/obj_records.h"
#include "fileio/renaming_strategy.h"
#include "fileio/scene_renamer.h"
#include "fileio/text_names.h"
#include "fileio/texture_sources.h"
#include "geometry/file_texture.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/surface_material.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "platform/file_system.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// Output hands its text to the file once it holds this much, 1 MiB.
constexpr size_t kFlushBytes = size_t(1) << 20;
// A material name is the first word of its record; a group name or a file
// name the whole rest, its blanks at either end trimmed. A line ending in
// '\\' goes on with the next.
constexpr OzmTextNameRules kMaterialNames{" ", "", "\\"};
constexpr OzmTextNameRules kRestNames{"", " ", " \\"};

// The name a texture's copy takes beside the file, which its "map_Kd"
// record gives.
std::string TextureEntryName(const char* source)
{
    // Both the copy's target and the "map_Kd" record take their name from here, so the record
    // matches the file on disk even when characters had to be replaced.
    return OzmTextName(OzmPathUtils::GetFileName(source).Buffer(), kRestNames);
}

void Notify(OzmUserNotification* notification, const std::string& text)
{
    if (notification) notification->AddDetail(OzmUserNotification::eFileIONotify, text.c_str());
}

// Text gathered in memory and handed to a file in large pieces.
class Output
{
public:
    // The 4096 bytes above the limit leave room for the piece that crosses it, so a short piece
    // does not make the string grow just before it is flushed.
    explicit Output(OzmDiskFile& file) : mFile(file) { mText.reserve(kFlushBytes + 4096); }
    // A failure here reaches nobody, so whoever needs the outcome calls Flush first and reads its
    // answer.
    ~Output() { Flush(); }

    Output& Text(const char* text)
    {
        mText += text;
        return Check();
    }
    Output& Text(const std::string& text)
    {
        mText += text;
        return Check();
    }
    Output& Char(char c)
    {
        mText += c;
        return Check();
    }
    // "%lf": six decimals.
    Output& Real(double value)
    {
        char number[kOzmNumberFixedRoom];
        const int length = OzmNumberFormatFixed(number, sizeof(number), value, 6);
        mText.append(number, size_t(length));
        return Check();
    }
    Output& Integer(OzmInt64 value)
    {
        char number[kOzmNumberRoom];
        const int length = OzmNumberFormatSigned(number, value);
        mText.append(number, size_t(length));
        return Check();
    }
    // Once a write has failed the answer stays false, even if later writes succeed. The text is
    // dropped in either case, so a failed piece is not tried again and a later Flush or the
    // destructor does not repeat it.
    bool Flush()
    {
        if (mText.empty()) return mOk;
        if (mFile.Write(mText.data(), mText.size()) != mText.size()) mOk = false;
        mText.clear();
        return mOk;
    }
    // The file's path and why a write failed.
    OzmString Failure() const { return mFile.DescribeFailure(); }
    bool Ok() const { return mOk; }

private:
    // Runs after each append, so a piece goes to the file whole and the text may exceed the limit
    // by the length of the last piece. A failure does not break the chain of calls; it is kept in
    // mOk until someone asks.
    Output& Check()
    {
        if (mText.size() >= kFlushBytes) Flush();
        return *this;
    }
    OzmDiskFile& mFile;
    std::string mText;
    bool mOk = true;
};

// An MTL colour record has no separate factor, so the factor is multiplied in before writing:
// (0.8, 0.4, 0) with 0.5 gives (0.4, 0.2, 0).
OzmDouble3 Scaled(const OzmDouble3& color, double factor)
{
    return OzmDouble3(color[0] * factor, color[1] * factor, color[2] * factor);
}

// One run of Write.
class Export
{
public:
    // The material library goes to library, left open for the writer to
    // commit with the OBJ file.
    Export(OzmWriterObj& writer, OzmScene& scene, const OzmString& fileName, OzmDiskFile& file, OzmDiskFile& library)
        : mWriter(writer), mScene(scene), mFileName(fileName), mObj(file), mMtlFile(library),
          mNotification(writer.GetManager().GetUserNotification())
    {}

    // To be called once per object, since the number bases and the material entries are not reset.
    // The answer covers the OBJ file alone; trouble with the library is told as a notification.
    bool Run();

private:
    // A material as the library names it. A null mMaterial is the "default" entry, for polygons
    // without a material.
    struct Entry
    {
        const OzmSurfaceMaterial* mMaterial;
        std::string mName;
    };

    bool AnyMaterial(const OzmNode* node) const;
    void WriteNode(OzmNode* node);
    void WriteMesh(OzmNode& node, OzmMesh& source);
    // The reference holds until the next call, which may grow mEntries and move its elements.
    const Entry& EntryFor(const OzmSurfaceMaterial* material);
    void WriteMaterial(const Entry& entry);
    void WriteTransparency(Output& out, const OzmDouble3& color, double factor);

    OzmWriterObj& mWriter;
    OzmScene& mScene;
    const OzmString& mFileName;
    Output mObj;
    OzmDiskFile& mMtlFile;
    // Null while no library is open. Then no "usemtl" line is written, no material is described
    // and no texture is copied.
    Output* mMtl = nullptr;
    OzmUserNotification* mNotification;
    bool mTriangulate = true;
    bool mDeformation = true;
    bool mUseDissolve = false;
    bool mMaterials = false;
    // The file number of the current mesh's index 0. OBJ counts from 1 through the whole file, so
    // after a first mesh of 8 points this is 9. The two bases below do the same for "vt" and "vn"
    // lines.
    OzmInt64 mVertexBase = 1;
    OzmInt64 mUVBase = 1;
    OzmInt64 mNormalBase = 1;
    // In order of first use, which is also their order in the library.
    std::vector<Entry> mEntries;
    // Maps a material to its place in mEntries. Places are kept rather than pointers, because the
    // vector moves its elements as it grows. Null is a valid key.
    std::unordered_map<const OzmSurfaceMaterial*, size_t> mEntryIndex;
    OzmRenamingStrategyNumber mEntryNumbering;
    std::unordered_set<std::string> mEntryNames;
    // Scratch, kept across meshes.
    std::vector<OzmVector4> mPoints;
    std::vector<OzmVector4> mNormals;
    std::vector<OzmVector4> mMoved;
    std::vector<int> mUVIndices;
    std::vector<int> mNormalIndices;
    std::string mGroupName;
};

// Searches depth first and stops at the first mesh node with a material. Run needs the answer
// before any group is written, because the "mtllib" line goes at the head of the file.
bool Export::AnyMaterial(const OzmNode* node) const
{
    if (!node) return false;
    if (node->GetMesh() && node->GetMaterialCount() > 0) return true;
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (AnyMaterial(node->GetChild(i))) return true;
    return false;
}

bool Export::Run()
{
    // Without settings the members' initial values hold: triangulated, deformed, and transparency
    // written as "Tf" and "Tr".
    if (const OzmIOSettings* settings = mWriter.GetIOSettings())
    {
        mTriangulate = settings->GetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Triangulate", true);
        mDeformation = settings->GetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Deformation", true);
        mUseDissolve = settings->GetBoolProp("Export|AdvOptGrp|FileFormat|Obj|UseDissolveFactor", false);
    }
    mMaterials = AnyMaterial(mScene.GetRootNode());
    mObj.Text("# \n# Wavefront OBJ file\n# Created with Plumaret OZM SDK\n# \n");
    Output* library = nullptr;
    if (mMaterials)
    {
        const OzmString path = OzmObjLibraryPath(mFileName.Buffer());
        // When the library cannot be opened the export goes on without it: mMtl stays null, so the
        // OBJ file gets neither a "mtllib" nor a "usemtl" line and names nothing that does not
        // exist.
        if (mMtlFile.OpenReplacing(path.Buffer(), 3, true))
        {
            library = new Output(mMtlFile);
            mMtl = library;
            mMtl->Text("# \n# Wavefront material file\n# Created with Plumaret OZM SDK\n# \n");
            mObj.Text("mtllib ").Text(OzmPathUtils::GetFileName(path.Buffer()).Buffer()).Text("\n\n");
        }
        else
            Notify(mNotification, std::string("Unable to create material library \"") + path.Buffer() +
                                      "\": " + mMtlFile.GetFailureReason().Buffer() + "\n");
    }
    WriteNode(mScene.GetRootNode());
    // Flushed here and not left to the destructor, so that a failure on the last piece still
    // counts in the answer.
    bool ok = mObj.Flush();
    if (library)
    {
        // A failed library does not change ok. Closing it here also makes FileClose find it not
        // open and pass over the commit.
        if (!library->Flush())
        {
            Notify(mNotification,
                   std::string("Error writing the material library: ") + mMtlFile.DescribeFailure().Buffer() + "\n");
            // The library there before stays.
            mMtlFile.Close();
        }
        // Flush has emptied the text by now, so the destructor writes nothing, even when the file
        // was closed just above.
        delete library;
        mMtl = nullptr;
    }
    if (!ok) mWriter.ReportFileFailure("Error writing the file", mObj.Failure());
    return ok;
}

// Writes a node before its children. A node with neither a mesh nor a surface that can be turned
// into one writes nothing itself, but its children are still visited.
void Export::WriteNode(OzmNode* node)
{
    if (!node) return;
    if (OzmMesh* mesh = node->GetMesh())
        WriteMesh(*node, *mesh);
    else if (OzmNodeAttribute* attribute = node->GetNodeAttribute())
    {
        // NURBS, NURBS surfaces and patches are written as the triangles of
        // a temporary mesh; the scene keeps its surfaces.
        if (OzmMesh* surface = OzmSurfaceMeshForExport(mWriter.GetManager(), *attribute))
        {
            WriteMesh(*node, *surface);
            // The temporary mesh belongs to this call and is released once its text is out;
            // WriteMesh destroys only the triangulated mesh it makes itself.
            surface->Destroy();
        }
    }
    for (int i = 0; i < node->GetChildCount(); ++i) WriteNode(node->GetChild(i));
}

// Gives the library entry of a material, making it and writing its description on first use.
// Materials no written polygon uses therefore do not reach the library.
const Export::Entry& Export::EntryFor(const OzmSurfaceMaterial* material)
{
    // Looked up by pointer, not by name: two materials of the same name get an entry each, told
    // apart by the unique name made below.
    auto found = mEntryIndex.find(material);
    if (found != mEntryIndex.end()) return mEntries[found->second];
    std::string base = material ? material->GetNameWithoutNameSpacePrefix() : "default";
    if (base.empty()) base = "material";
    OzmFitTextName(base, kMaterialNames);
    const std::string name = OzmObjUniqueName(mEntryNumbering, mEntryNames, base);
    // The size before the push is the place the new entry will take, so the map has to be filled
    // first.
    mEntryIndex.emplace(material, mEntries.size());
    mEntries.push_back(Entry{material, name});
    WriteMaterial(mEntries.back());
    return mEntries.back();
}

// Writes transparency in one of two forms. With the dissolve setting, "d" is opacity, one minus
// the colour's mean times the factor: (1, 1, 1) with 0.25 gives "d 0.750000". The mean loses any
// tint, and "Tf" is then written as plain white. Otherwise the colour goes to "Tf" and the factor
// to "Tr", not multiplied together.
void Export::WriteTransparency(Output& out, const OzmDouble3& color, double factor)
{
    if (!mUseDissolve)
    {
        out.Text("Tf ").Real(color[0]).Char(' ').Real(color[1]).Char(' ').Real(color[2]).Char('\n');
        out.Text("Tr ").Real(factor).Char('\n');
    }
    else
    {
        out.Text("d ").Real(1.0 - ((color[0] + color[1] + color[2]) / 3.0) * factor).Char('\n');
        out.Text("Tf 1.000000 1.000000 1.000000\n");
    }
}

// Describes one material: its name, its diffuse texture, then its colours by the kind of material.
// Called from EntryFor alone, so a texture is copied at most once for each material.
void Export::WriteMaterial(const Entry& entry)
{
    if (!mMtl) return;
    Output& out = *mMtl;
    out.Text("\nnewmtl ").Text(entry.mName).Char('\n');
    // A standard file texture on the diffuse colour: its file is copied
    // beside the .obj file and named without a folder. A failed copy is
    // told and the name still written.
    const OzmSurfaceMaterial* source = entry.mMaterial;
    OzmProperty diffuse = source ? source->FindProperty(OzmSurfaceMaterial::sDiffuse) : OzmProperty();
    const OzmFileTexture* texture = diffuse.IsValid() ? OzmCast<OzmFileTexture>(diffuse.GetSrcObject(0)) : nullptr;
    // Layers are looked at only when nothing at all is connected to the diffuse property; a
    // connected object of another kind keeps them out.
    if (!texture && source && !(diffuse.IsValid() && diffuse.GetSrcObject(0)))
    {
        // A texture held in layer elements, read without converting the
        // scene.
        OzmTexture* layered[OzmMaterialConverter::kChannelCount];
        OzmMaterialConverter::GatherLayerTextures(*source, layered);
        texture = OzmCast<OzmFileTexture>(layered[0]);
    }
    if (texture && texture->GetTextureUse() == OzmTexture::eStandard && *texture->GetFileName())
    {
        const char* path = texture->GetFileName();
        OzmPlatformFileInfo info;
        OzmString refusal;
        FILE* in = OzmOpenTextureSource(*texture, info, refusal);
        if (refusal.IsEmpty())
        {
            // The call closes in. A null in is told there as a texture that could not be found,
            // unless a file of that name is already in the folder.
            OzmObjCopyOpenTexture(OzmPathUtils::GetFolderName(mFileName.Buffer()).Buffer(), path, in, mNotification);
            out.Text("map_Kd ").Text(TextureEntryName(path)).Char('\n');
        }
        else
        {
            // Named by a file read and not to be copied: named where it is.
            const std::string text = std::string("Texture file not copied: \"") + path + "\" " + refusal.Buffer();
            mWriter.GetStatus().AddWarning(text.c_str());
            Notify(mNotification, text + ".\n");
            // The full path is written here, since no copy lies beside the OBJ file for a bare
            // name to find.
            out.Text("map_Kd ").Text(OzmTextName(path, kRestNames)).Char('\n');
        }
    }
    auto color = [&](const char* keyword, const OzmDouble3& value) {
        out.Text(keyword).Char(' ').Real(value[0]).Char(' ').Real(value[1]).Char(' ').Real(value[2]).Char('\n');
    };
    const OzmSurfaceMaterial* material = entry.mMaterial;
    // Tried before Lambert because it writes more: a material matching both would lose its "Ks"
    // and "Ns" records if the order were turned round.
    if (const OzmSurfacePhong* phong = OzmCast<OzmSurfacePhong>(material))
    {
        color("Ka", Scaled(phong->Ambient.Get(), phong->AmbientFactor.Get()));
        color("Kd", Scaled(phong->Diffuse.Get(), phong->DiffuseFactor.Get()));
        color("Ks", Scaled(phong->Specular.Get(), phong->SpecularFactor.Get()));
        out.Text("illum 2\n");
        out.Text("Ns ").Real(phong->Shininess.Get()).Char('\n');
        WriteTransparency(out, phong->TransparentColor.Get(), phong->TransparencyFactor.Get());
        return;
    }
    if (const OzmSurfaceLambert* lambert = OzmCast<OzmSurfaceLambert>(material))
    {
        color("Ka", Scaled(lambert->Ambient.Get(), lambert->AmbientFactor.Get()));
        color("Kd", Scaled(lambert->Diffuse.Get(), lambert->DiffuseFactor.Get()));
        out.Text("illum 1\n");
        WriteTransparency(out, lambert->TransparentColor.Get(), lambert->TransparencyFactor.Get());
        return;
    }
    // The "default" entry has no properties to read, so it gets its name and an illumination model
    // only.
    if (!material)
    {
        out.Text("illum 2\n");
        return;
    }
    // Any other material: what its properties of these names hold.
    auto factorOf = [&](const char* name, double fallback) {
        // The fallback stays in value when the material has no such property.
        OzmProperty property = material->FindProperty(name);
        double value = fallback;
        if (property.IsValid()) property.Get(&value, eOzmDouble);
        return value;
    };
    // False when the property is absent or cannot be read as a colour; value is then not to be
    // used.
    auto colorOf = [&](const char* name, OzmDouble3& value) {
        OzmProperty property = material->FindProperty(name);
        return property.IsValid() && property.Get(&value, eOzmDouble3);
    };
    // For each row the MTL keyword, then the property holding the colour and the one holding its
    // factor.
    const char* const kColors[][3] = {
        {"Ka", "AmbientColor", "AmbientFactor"},
        {"Kd", "DiffuseColor", "DiffuseFactor"},
        {"Ks", "SpecularColor", "SpecularFactor"},
    };
    for (const auto& row : kColors)
    {
        OzmDouble3 value;
        // A colour that cannot be read leaves its record out; an absent factor counts as 1.0, so
        // the colour is written unscaled.
        if (colorOf(row[1], value)) color(row[0], Scaled(value, factorOf(row[2], 1.0)));
    }
    out.Text("illum 2\n");
    // Scaled by 100, unlike the Phong branch, which writes its shininess as it stands: 0.2 here
    // becomes "Ns 20.000000".
    if (material->FindProperty("ShininessExponent").IsValid())
        out.Text("Ns ").Real(factorOf("ShininessExponent", 0.0) * 100.0).Char('\n');
    OzmDouble3 emissive;
    const bool hasColor = colorOf("EmissiveColor", emissive);
    const bool hasFactor = material->FindProperty("EmissiveFactor").IsValid();
    // Either property is enough. An absent colour counts as white and an absent factor passes 1.0.
    // EmissiveFactor is turned round: 0.25 passes 0.75, which with white and the dissolve setting
    // gives "d 0.250000".
    if (hasColor || hasFactor)
        WriteTransparency(out, hasColor ? emissive : OzmDouble3(1, 1, 1),
                          hasFactor ? 1.0 - factorOf("EmissiveFactor", 0.0) : 1.0);
}

// The material index of a polygon as its element gives it: -1 for none.
// Without an element, or with one the same for all that holds no index,
// the node's first material is the mesh's.
int PolygonMaterial(const OzmMesh& mesh, const OzmLayerElementMaterial* element, int polygon)
{
    if (!element) return 0;
    const OzmLayerElementArrayTemplate<int>* indices = element->GetIndexArrayPointer();
    if (!indices) return element->GetMappingMode() == OzmLayerElement::eAllSame ? 0 : -1;
    if (element->GetMappingMode() == OzmLayerElement::eAllSame && indices->GetCount() == 0) return 0;
    int at = -1;
    switch (element->GetMappingMode())
    {
    case OzmLayerElement::eAllSame:
        at = 0;
        break;
    case OzmLayerElement::eByPolygon:
        at = polygon;
        break;
    case OzmLayerElement::eByControlPoint:
        // The entry of the polygon's first corner's point.
        at = mesh.GetPolygonVertex(polygon, 0);
        break;
    case OzmLayerElement::eByPolygonVertex:
        // The place of the polygon's first corner among all corners; the other corners' entries
        // are not looked at.
        at = mesh.GetPolygonVertexIndex(polygon);
        break;
    default:
        return -1;
    }
    // Catches a negative point index as well as an index array shorter than the mesh needs.
    // WriteMesh turns the -1 into a null material, hence the "default" entry.
    if (at < 0 || at >= indices->GetCount()) return -1;
    return indices->GetAt(at);
}

// Writes one mesh as a group: points, texture coordinates and normals first, then the faces that
// refer to them by number. It reads from the triangulated mesh when there is one, but takes
// deformers from source.
void Export::WriteMesh(OzmNode& node, OzmMesh& source)
{
    // Null when triangulation is off or gave no mesh; the source is then written with its polygons
    // as they are.
    OzmMesh* temporary = mTriangulate ? OzmTriangulateForExport(mWriter.GetManager(), source) : nullptr;
    OzmMesh* mesh = temporary ? temporary : &source;
    const OzmAMatrix global = node.EvaluateGlobalTransform();
    // The inverse transpose keeps normals at right angles to the surface under uneven scaling.
    // With x scaled by 2, the edge (1, -1, 0) becomes (2, -1, 0) and the normal (1, 1, 0) becomes
    // (0.5, 1, 0): their product is still 0.
    const OzmAMatrix normalMatrix = global.Inverse().Transpose();

    const int pointCount = mesh->GetControlPointsCount();
    const OzmVector4* points = mesh->GetControlPoints();
    mPoints.assign(points, points + pointCount);

    const OzmLayerElementNormal* normalElement = mesh->GetElementNormal(0);
    mNormals.clear();
    if (normalElement)
    {
        const OzmLayerElementArrayTemplate<OzmVector4>& direct = normalElement->GetDirectArray();
        mNormals.reserve(size_t(direct.GetCount()));
        for (int i = 0; i < direct.GetCount(); ++i) mNormals.push_back(direct.GetAt(i));
    }
    // Deformation on the copies; the mesh's own arrays stay as they are.
    const bool deform =
        mDeformation && pointCount == source.GetControlPointsCount() &&
        (source.GetDeformerCount(OzmDeformer::eBlendShape) > 0 || source.GetDeformerCount(OzmDeformer::eSkin) > 0);
    // The deformers belong to source and work on its points, so the copies are deformed only when
    // the mesh being written has as many points.
    if (deform)
    {
        // Normals can follow the deformation only when there is exactly one for each control
        // point, held directly. In any other layout they are written undeformed.
        const bool normalsByPoint =
            normalElement && normalElement->GetMappingMode() == OzmLayerElement::eByControlPoint &&
            normalElement->GetReferenceMode() == OzmLayerElement::eDirect && int(mNormals.size()) == pointCount;
        if (normalsByPoint)
        {
            // The tip of each normal, point plus normal, is deformed like a point, and the new
            // normal is the deformed tip minus the deformed point. Point (1, 0, 0) with normal (0,
            // 0, 1) has its tip at (1, 0, 1); a quarter turn about x leaves the point and takes
            // the tip to (1, -1, 0), so the normal becomes (0, -1, 0).
            mMoved.resize(size_t(pointCount));
            for (int i = 0; i < pointCount; ++i)
            {
                mMoved[size_t(i)] = mPoints[size_t(i)];
                for (int k = 0; k < 3; ++k) mMoved[size_t(i)][k] += mNormals[size_t(i)][k];
            }
            OzmApplyBlendShapes(source, mMoved.data(), pointCount);
            OzmApplySkinDeformation(source, global, &OzmEvaluatedGlobalMatrix, mMoved.data(), pointCount);
        }
        // Must come after the tips were built, since they start from the undeformed points. Both
        // sets go through blend shapes first and skin second, or their difference would mean
        // nothing.
        OzmApplyBlendShapes(source, mPoints.data(), pointCount);
        OzmApplySkinDeformation(source, global, &OzmEvaluatedGlobalMatrix, mPoints.data(), pointCount);
        if (normalsByPoint)
            for (int i = 0; i < pointCount; ++i)
                for (int k = 0; k < 3; ++k) mNormals[size_t(i)][k] = mMoved[size_t(i)][k] - mPoints[size_t(i)][k];
    }

    mGroupName.assign(node.GetNameWithoutNameSpacePrefix());
    OzmFitTextName(mGroupName, kRestNames);
    mObj.Text("g ").Text(mGroupName).Char('\n');
    for (int i = 0; i < pointCount; ++i)
    {
        const OzmVector4 p = global.MultT(mPoints[size_t(i)]);
        mObj.Text("v ").Real(p[0]).Char(' ').Real(p[1]).Char(' ').Real(p[2]).Char('\n');
    }
    // The set mapped to the diffuse texture is preferred, as that is the texture the library
    // names; failing that, the first set is taken.
    const OzmLayerElementUV* uvElement = mesh->GetElementUV(0, OzmLayerElement::eTextureDiffuse);
    if (!uvElement) uvElement = mesh->GetElementUV(0);
    int uvCount = 0;
    if (uvElement)
    {
        const OzmLayerElementArrayTemplate<OzmVector2>& direct = uvElement->GetDirectArray();
        uvCount = direct.GetCount();
        for (int i = 0; i < uvCount; ++i)
        {
            const OzmVector2 uv = direct.GetAt(i);
            mObj.Text("vt ").Real(uv[0]).Char(' ').Real(uv[1]).Char('\n');
        }
    }
    // Each written normal has its own "vn" line and number.
    const int normalCount = int(mNormals.size());
    for (int i = 0; i < normalCount; ++i)
    {
        OzmVector4 n =
            normalMatrix.MultT(OzmVector4(mNormals[size_t(i)][0], mNormals[size_t(i)][1], mNormals[size_t(i)][2], 0.0));
        // MultT moves points; a direction drops the translation again.
        for (int k = 0; k < 3; ++k) n[k] -= normalMatrix.Get(3, k);
        // A normal of zero length is written as it is. Leaving it out would shift the number of
        // every normal after it.
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length > 0.0)
            for (int k = 0; k < 3; ++k) n[k] /= length;
        mObj.Text("vn ").Real(n[0]).Char(' ').Real(n[1]).Char(' ').Real(n[2]).Char('\n');
    }

    // The direct index of each corner's texture coordinate and normal (-1
    // for none), worked out once.
    const int corners = mesh->GetPolygonVertexCount();
    // An array stays empty when its element is absent, and the face loop then does not read it.
    mUVIndices.assign(uvElement ? size_t(corners) : 0, -1);
    mNormalIndices.assign(normalElement ? size_t(corners) : 0, -1);
    // at counts corners through all polygons in order, the same numbering GetPolygonVertexIndex
    // gives, so the face loop can find a corner as start + k.
    for (int p = 0, at = 0; p < mesh->GetPolygonCount(); ++p)
        for (int k = 0, size = mesh->GetPolygonSize(p); k < size && at < corners; ++k, ++at)
        {
            if (uvElement) mesh->GetLayerElementDirectIndex(*uvElement, p, k, mUVIndices[size_t(at)]);
            if (normalElement) mesh->GetLayerElementDirectIndex(*normalElement, p, k, mNormalIndices[size_t(at)]);
        }

    const OzmLayerElementMaterial* materialElement = mesh->GetElementMaterial(0);
    const int materialCount = node.GetMaterialCount();
    // Needed because null is itself a possible material: comparing with current alone would write
    // no "usemtl" for a mesh that begins with polygons without one, and they would keep the
    // previous mesh's material.
    bool first = true;
    const OzmSurfaceMaterial* current = nullptr;
    const int polygons = mesh->GetPolygonCount();
    for (int p = 0; p < polygons; ++p)
    {
        if (mMtl)
        {
            const int index = PolygonMaterial(*mesh, materialElement, p);
            const OzmSurfaceMaterial* material =
                index >= 0 && index < materialCount ? node.GetMaterial(index) : nullptr;
            // Written only on a change, so a run of polygons with one material shares one line.
            if (first || material != current)
            {
                // On a material's first use this also writes its description to the library.
                mObj.Text("usemtl ").Text(EntryFor(material).mName).Char('\n');
                current = material;
                first = false;
            }
        }
        const int size = mesh->GetPolygonSize(p);
        const int start = mesh->GetPolygonVertexIndex(p);
        // A polygon names texture coordinates and normals only when every
        // corner has one that was written.
        bool withUV = uvElement != nullptr, withNormal = normalElement != nullptr;
        // One corner without a valid index drops that kind for the whole polygon, because the
        // corners of an OBJ face must all have the same form. A triangle with texture indices 0, 1
        // and -1 is written with none.
        for (int k = 0; k < size; ++k)
        {
            const int uv = withUV ? mUVIndices[size_t(start + k)] : 0;
            const int normal = withNormal ? mNormalIndices[size_t(start + k)] : 0;
            if (uv < 0 || uv >= uvCount) withUV = false;
            if (normal < 0 || normal >= normalCount) withNormal = false;
        }
        mObj.Char('f');
        for (int k = 0; k < size; ++k)
        {
            const int vertex = mesh->GetPolygonVertex(p, k);
            // Mesh indices count from 0 and the bases from 1: with a vertex base of 9, index 0 is
            // written as 9. A negative index is written as the mesh's first point, so the face
            // keeps its number of corners.
            mObj.Char(' ').Integer((vertex < 0 ? 0 : vertex) + mVertexBase);
            if (withUV) mObj.Char('/').Integer(mUVIndices[size_t(start + k)] + mUVBase);
            if (withNormal)
            {
                // The empty place of the texture coordinate has to be marked: "9//4" is point 9
                // with normal 4, while "9/4" would be read as texture coordinate 4.
                if (!withUV) mObj.Char('/');
                mObj.Char('/').Integer(mNormalIndices[size_t(start + k)] + mNormalBase);
            }
        }
        mObj.Char('\n');
    }
    // Advanced by the lines written, not by those the faces used. After a first mesh of 8 points
    // and 24 normals the next one starts at 9 and 25.
    mVertexBase += pointCount;
    mUVBase += uvCount;
    mNormalBase += normalCount;
    // Comes last, since mesh, its elements and its arrays are read from the temporary up to here.
    if (temporary) temporary->Destroy();
}
}  // namespace

// "out/Chair.OBJ" gives "out/chair.mtl", and a bare "Chair.obj" gives "chair.mtl". Only the file
// name is lower-cased, as changing the folder's case could point to another folder.
OzmString OzmObjLibraryPath(const char* objPath)
{
    const OzmString folder = OzmPathUtils::GetFolderName(objPath);
    OzmString name = OzmPathUtils::GetFileName(objPath, false).Lower();
    name += ".mtl";
    return folder.GetLen() ? OzmPathUtils::Bind(folder.Buffer(), name.Buffer(), false) : name;
}

// Opens the source and leaves the rest to OzmObjCopyOpenTexture, which also handles a source that
// did not open.
bool OzmObjCopyTextureFile(const char* folder, const char* source, OzmUserNotification* notification)
{
    OzmPlatformFileInfo info;
    return OzmObjCopyOpenTexture(folder, source, OzmFileOpenRegular(source, info), notification);
}

bool OzmObjCopyOpenTexture(const char* folder, const char* source, FILE* in, OzmUserNotification* notification)
{
    const std::string name = TextureEntryName(source);
    const OzmString target = OzmPathUtils::Bind(folder, name.c_str(), true);
    // A file already there is kept, whatever it holds.
    if (OzmFileOrFolderExists(target.Buffer()))
    {
        // in belongs to this function from the call on, so each way out has to close it when it is
        // not null.
        if (in) std::fclose(in);
        return true;
    }
    // Asked only after the target was looked for: a source that cannot be opened does no harm when
    // its copy is already in place.
    if (!in)
    {
        Notify(notification, std::string("Unable to locate texture file \"") + source + "\".\n");
        return false;
    }
    // Our own file beside the target takes its name only when no entry has
    // taken it meanwhile; nothing of another's is replaced.
    OzmDiskFile out;
    bool ok = out.OpenReplacing(target.Buffer(), 3, true, false);
    char buffer[64 * 1024];
    while (ok)
    {
        // fread gives 0 at the end of the file and on an error alike; ferror tells them apart
        // after the loop.
        const size_t got = std::fread(buffer, 1, sizeof(buffer), in);
        if (got == 0) break;
        if (out.Write(buffer, got) != got) ok = false;
    }
    // Has to be read before the stream is closed.
    const bool readFailed = std::ferror(in) != 0;
    std::fclose(in);
    // The target's name is taken only by a complete copy; after a failed read or write there is no
    // commit.
    if (ok && !readFailed) ok = out.Commit();
    out.Close();
    if (ok && !readFailed) return true;
    // A file that took the name meanwhile counts as done.
    if (out.GetFailureError() == EEXIST) return true;
    const std::string reason = readFailed ? "the texture could not be read" : out.GetFailureReason().Buffer();
    Notify(notification, std::string("Error writing texture file \"") + target.Buffer() + "\": " + reason + "\n");
    return false;
}

// Closes the OBJ file first and then settles the library by the outcome. The answer is the OBJ
// file's; a library that fails to commit is told to the notification only.
bool OzmWriterObj::FileClose()
{
    // Asked before the base class closes mFile, after which IsOpen could no longer tell.
    const bool kept = KeepsOutput() && mFile.IsOpen();
    const bool closed = OzmDiskFileWriter::FileClose();
    if (!mMtlFile.IsOpen()) return closed;
    // Without a new OBJ file the library is closed uncommitted, so that an earlier OBJ file does
    // not end up beside a library made for another export.
    if (!kept || !closed)
        mMtlFile.Close();
    else if (!mMtlFile.Commit())
        if (OzmUserNotification* notification = GetManager().GetUserNotification())
            notification->AddDetail(
                OzmUserNotification::eFileIONotify,
                (OzmString("Error writing the material library: ") + mMtlFile.DescribeFailure() + "\n").Buffer());
    return closed;
}

bool OzmWriterObj::PreprocessScene(OzmScene& scene)
{
    // Names fit for OBJ: blanks and other characters a group or material
    // name cannot hold become "_", and names that clash, also by case
    // alone (readers group faces by name, ignoring case), are marked apart.
    OzmSceneRenamer(&scene).RenameFor(OzmSceneRenamer::eVASKO_TO_OZM_PW70);
    // Textures are taken from the materials' diffuse connections as they
    // are: the scene is not converted.
    return true;
}

// Nothing to undo here: WriteFrom restores the names itself and does not look at this answer.
bool OzmWriterObj::PostprocessScene(OzmScene& /*scene*/)
{
    return false;
}

bool OzmWriterObj::WriteFrom(OzmScene& scene)
{
    // The caller's scene gets its own names back after the write.
    OzmKeptNames names(&scene);
    PreprocessScene(scene);
    bool ok;
    {
        // Group and material names are read from the scene while this runs, so it has to be
        // finished before the names are restored.
        Export run(*this, scene, mFileName, mFile, mMtlFile);
        ok = run.Run();
    }
    PostprocessScene(scene);
    names.Restore();
    return ok;
}
