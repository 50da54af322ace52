// Writes the media seeds of the native_scene target: one small version-7
// scene in each form (binary, text, enciphered, with a password), holding
// what the whole import path touches beside the scene itself: an animation
// stack whose take names the take file "walk.tak", an audio clip carrying
// its sound in "Content", and an "Embedding" section with a file, a second
// file of the same name, a file the target plants a dangling link for and
// an entry whose name names no file. The
// version-7 writer's records write the scene (without the property
// templates, which the other seeds carry, to keep these small); the
// "Embedding" section, which the writer never writes, is added through the
// codec. Beside them, the version-6 seeds in the same four forms, written
// by the version-6 writer: the scene's information, display layers with
// user properties and connections, a nested document, time markers, a
// shadow plane, and a skinned triangle with normals and a target beside a
// camera node, with a bind pose and a selection set. And version-5 seeds,
// written by the version-5 writer: nodes with attributes, limits, targets
// and user properties, plain and with a password.
//
//   native_scene_seeds <folder>

#include <cstdio>
#include <filesystem>
#include <string>

#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/audio.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/v5/writer_ozm5.h"
#include "fileio/native/v6/writer_ozm6.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "fileio/ozm_io_header_info.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "objects/blob.h"
#include "objects/display_layer.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/camera.h"
#include "scenegraph/global_light_settings.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/marker.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"
#include "scenegraph/selection.h"
#include "scenegraph/skeleton.h"

namespace {
namespace fs = std::filesystem;

// The password of the seed that has one; the target imports with it.
constexpr const char* kPassword = "seed";

struct Form
{
    const char* name;
    bool binary;
    bool encrypted;
    bool password;
};

void Block(OzmIO& io, const char* name, void (*content)(OzmIO&))
{
    io.BeginFieldWrite(name);
    io.BeginBlockWrite();
    content(io);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void EmbeddedFile(OzmIO& io, const char* name, const char* bytes)
{
    io.BeginFieldWrite("File");
    io.BeginBlockWrite();
    io.WriteFieldString("Filename", name);
    io.BeginFieldWrite("Content");
    const int size = int(std::char_traits<char>::length(bytes));
    io.WriteValueInt(size);
    io.BeginBlockWrite();
    io.BeginFieldWrite("BinaryData");
    io.WriteValueBinary(bytes, size);
    io.EndFieldWrite();
    io.EndBlockWrite();
    io.EndFieldWrite();
    io.EndBlockWrite();
    io.EndFieldWrite();
}

bool WriteSeed(const Form& form, const std::string& path, const std::string& sound)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "Scene");
    OzmNode* node = OzmNode::Create(scene, "node");
    scene->GetRootNode()->AddChild(node);
    OzmAnimStack* stack = OzmAnimStack::Create(scene, "walk");
    OzmString description("in the scene file");
    stack->Description.Set(&description, eOzmString);
    stack->AddMember(OzmAnimLayer::Create(scene, "base"));
    OzmString current("walk");
    scene->ActiveAnimStackName.Set(&current, eOzmString);
    OzmAudio::Create(scene, "clip")->SetFileName(sound.c_str());

    OzmStatus status;
    {
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = 7700;
        if (io.CreateProjectFile(path.c_str(), nullptr, form.binary, form.encrypted, &info))
        {
            OzmWriterOzm7Impl records(io, *manager, status);
            records.GetOptions().mEmbedMedia = true;
            records.Begin(scene);
            records.WriteDocuments(scene);
            records.WriteObjects(scene);
            if (form.password) io.SetPassword(kPassword);
            records.WriteConnections(scene);
            records.WriteTakes(scene);
            Block(io, "Embedding", [](OzmIO& out) {
                EmbeddedFile(out, "textures/tex.png", "first");
                EmbeddedFile(out, "other/tex.png", "second");
                EmbeddedFile(out, "dangling.png", "third");
                EmbeddedFile(out, "..", "named nothing");
            });
            io.CloseProject();
        }
    }
    manager->Destroy();
    if (status.Error()) std::fprintf(stderr, "%s: %s\n", path.c_str(), status.GetErrorString());
    return !status.Error();
}
// The records of models, geometry, deformers, poses and selections.
void AddVersion6Records(OzmScene* scene)
{
    OzmNode* body = OzmNode::Create(scene, "body");
    OzmMesh* mesh = OzmMesh::Create(scene, "body");
    body->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(body);
    mesh->InitControlPoints(3);
    for (int i = 0; i < 3; ++i) mesh->SetControlPointAt(OzmVector4(i, i % 2, 0, 0), i);
    mesh->BeginPolygon();
    for (int i = 0; i < 3; ++i) mesh->AddPolygon(i);
    mesh->EndPolygon();
    mesh->CreateLayer();
    auto* normals = OzmLayerElementNormal::Create(mesh, "");
    normals->SetMappingMode(OzmLayerElement::eByControlPoint);
    for (int i = 0; i < 3; ++i) normals->GetDirectArray().Add(OzmVector4(0, 0, 1, 0));
    mesh->GetLayer(0)->SetNormals(normals);
    OzmBlendShape* blend = OzmBlendShape::Create(scene, "Face");
    mesh->AddDeformer(blend);
    OzmShape* shape = OzmShape::Create(scene, "Face.Open");
    shape->InitControlPoints(3);
    for (int i = 0; i < 3; ++i) shape->SetControlPointAt(OzmVector4(i, i % 2, i == 1 ? 1 : 0, 0), i);
    OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(scene, "Open");
    channel->AddTargetShape(shape);
    blend->AddBlendShapeChannel(channel);
    OzmNode* bone = OzmNode::Create(scene, "bone");
    bone->SetNodeAttribute(OzmSkeleton::Create(scene, "bone"));
    scene->GetRootNode()->AddChild(bone);
    OzmSkin* skin = OzmSkin::Create(scene, "skin");
    mesh->AddDeformer(skin);
    OzmCluster* cluster = OzmCluster::Create(scene, "cluster");
    cluster->SetLink(bone);
    cluster->AddControlPointIndex(1, 0.5);
    skin->AddCluster(cluster);
    OzmNode* eye = OzmNode::Create(scene, "eye");
    eye->SetNodeAttribute(OzmCamera::Create(scene, "eye"));
    scene->GetRootNode()->AddChild(eye);
    OzmPose* pose = OzmPose::Create(scene, "bind");
    pose->SetIsBindPose(true);
    pose->Add(body, OzmMatrix());
    pose->Add(bone, OzmMatrix());
    OzmSelectionSet* set = OzmSelectionSet::Create(scene, "set");
    OzmSelectionNode* faces = OzmSelectionNode::Create(scene, "faces");
    faces->SetSelectionObject(body);
    faces->mPolygonIndexArray.Add(0);
    set->AddMember(faces);
    set->AddMember(bone);
}

bool WriteVersion6Seed(const Form& form, const std::string& path)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "Scene");
    OzmDocumentInfo* info = OzmDocumentInfo::Create(manager, "");
    info->mTitle = "seed";
    scene->SetDocumentInfo(info);
    OzmDisplayLayer* first = OzmDisplayLayer::Create(scene, "first");
    OzmDisplayLayer* second = OzmDisplayLayer::Create(scene, "second");
    first->RootProperty.ConnectSrcObject(second);
    OzmProperty count = OzmProperty::Create(first, OzmIntDT, "Count");
    count.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    count.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
    count.SetLimits(0.0, 10.0);
    OzmProperty data = OzmProperty::Create(first, OzmBlobDT, "Data");
    data.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    OzmBlob blob;
    blob.Assign("blob bytes of the seed", 22);
    data.Set(&blob, eOzmBlob);
    OzmProperty::Create(first, OzmDoubleDT, "Driven").ConnectSrcProperty(second->Color);
    OzmDocument* nested = OzmDocument::Create(scene, "Library");
    OzmDisplayLayer::Create(nested, "mast");
    OzmGlobalSettings::TimeMarker marker;
    marker.mName = "mark";
    scene->GetGlobalSettings()->AddTimeMarker(marker);
    scene->GlobalLightSettings().AddShadowPlane(OzmGlobalLightSettings::ShadowPlane());
    AddVersion6Records(scene);

    OzmStatus status;
    OzmIOSettings* settings = OzmIOSettings::Create(manager, "out");
    settings->SetBoolProp("Export|AdvOptGrp|Ozm|Password_Enable", form.password);
    settings->SetStringProp("Export|AdvOptGrp|Ozm|Password", OzmString(form.password ? kPassword : ""));
    bool ok = false;
    {
        const int mode = !form.binary     ? OzmWriterOzm6::eASCII
                         : form.encrypted ? OzmWriterOzm6::eEncrypted
                                          : OzmWriterOzm6::eBinary;
        OzmWriterOzm6 writer(*manager, nullptr, mode, 3, status);
        writer.SetIOSettings(settings);
        ok = writer.FileCreate(path.c_str()) && writer.Write(scene);
        ok = writer.FileClose() && ok;
    }
    manager->Destroy();
    if (!ok) std::fprintf(stderr, "%s: %s\n", path.c_str(), status.GetErrorString());
    return ok;
}

bool WriteVersion5Seed(bool password, const std::string& path)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "Scene");
    OzmNode* hips = OzmNode::Create(scene, "hips");
    scene->GetRootNode()->AddChild(hips);
    OzmSkeleton* skeleton = OzmSkeleton::Create(scene, "");
    hips->SetNodeAttribute(skeleton);
    OzmNode* marker = OzmNode::Create(scene, "marker");
    hips->AddChild(marker);
    marker->SetNodeAttribute(OzmMarker::Create(scene, ""));
    hips->SetTarget(marker);
    hips->GetRotationLimits().SetActive(true);
    OzmProperty speed = OzmProperty::Create(marker, OzmDoubleDT, "Speed (Number)");
    speed.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    speed.SetLimits(0.0, 10.0);

    OzmStatus status;
    OzmIOSettings* settings = OzmIOSettings::Create(manager, "out");
    settings->SetBoolProp("Export|AdvOptGrp|Ozm|Password_Enable", password);
    settings->SetStringProp("Export|AdvOptGrp|Ozm|Password", OzmString(password ? kPassword : ""));
    bool ok = false;
    {
        OzmWriterOzm5 writer(*manager, nullptr, 0, status);
        writer.SetIOSettings(settings);
        ok = writer.FileCreate(path.c_str()) && writer.Write(scene);
        ok = writer.FileClose() && ok;
    }
    manager->Destroy();
    if (!ok) std::fprintf(stderr, "%s: %s\n", path.c_str(), status.GetErrorString());
    return ok;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const fs::path folder(argv[1]);
    std::error_code error;
    fs::create_directories(folder, error);
    // The clip's sound, named like the embedded files so that its
    // extraction meets them; a relative name keeps this folder's path out
    // of the seeds.
    fs::current_path(folder, error);
    const fs::path sounds = "sound-source";
    fs::create_directories(sounds, error);
    const std::string sound = (sounds / "tex.png").string();
    if (FILE* file = std::fopen(sound.c_str(), "wb"))
    {
        std::fputs("sound", file);
        std::fclose(file);
    }
    const Form forms[] = {
        {"media-binary.ozm", true, false, false},
        {"media-ascii.ozm", false, false, false},
        {"media-encrypted.ozm", true, true, false},
        {"media-password.ozm", true, false, true},
    };
    bool ok = true;
    for (const Form& form : forms) ok = WriteSeed(form, form.name, sound) && ok;
    const Form version6[] = {
        {"v6-binary.ozm", true, false, false},
        {"v6-ascii.ozm", false, false, false},
        {"v6-encrypted.ozm", true, true, false},
        {"v6-password.ozm", true, false, true},
    };
    for (const Form& form : version6) ok = WriteVersion6Seed(form, form.name) && ok;
    ok = WriteVersion5Seed(false, "v5-binary.ozm") && ok;
    ok = WriteVersion5Seed(true, "v5-password.ozm") && ok;
    fs::remove_all(sounds, error);
    return ok ? 0 : 1;
}
