/*
 * Turns a 3DS file into scene objects in two stages that share one Records object. ReadRecords
 * runs the 3DS toolkit under its lock and Gather copies meshes, materials, lights, cameras and
 * keyframer motions into Records; the lock is gone before any scene object is touched. Builder
 * then works from those records alone: materials first, then meshes, lights and cameras, then
 * nodes, parents, curves and the take. Nodes, motions and records are paired by index or by name,
 * so the vectors keep null or made-up entries rather than lose places. ReadInto drives both stages
 * and ends by converting layer materials and textures to connections.
 */
#include "fileio/3ds/reader_3ds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/filter/anim_curve_filter_key_reducer.h"
#include "animation/filter/anim_curve_filter_unroll.h"
#include "base/amatrix.h"
#include "base/disk_file.h"
#include "base/path_utils.h"
#include "base/quaternion.h"
#include "base/vector4.h"
#include "fileio/3ds/3dsftk/ftk3ds.h"
#include "fileio/3ds/3dsftk/ftk3ds_database.h"
#include "fileio/3ds/3dsftk/ftk3ds_objects.h"
#include "fileio/3ds/3dsftk/ftk3ds_records.h"
#include "fileio/assemble/mesh_assembly.h"
#include "fileio/io_settings.h"
#include "fileio/material_converter.h"
#include "fileio/read/read_report.h"
#include "geometry/file_texture.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/surface_material.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/take_info.h"
#include "scenegraph/camera.h"
#include "scenegraph/global_camera_settings.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/light.h"
#include "scenegraph/marker.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// Used both for a file whose top chunk has the wrong tag and as the general text when building the
// scene fails without a more exact error in the status.
constexpr const char* kCorrupted = "File is corrupted (or invalid)";
// Reported by ConvertMesh when a face names a vertex past the mesh's list, or when there are faces
// but no vertex array.
constexpr const char* kInvalidData =
    "3DS-ERR_INVALID_DATA: The structure passed as an argument to the function has invalid or out of range data in "
    "its fields.";
// ReadInto appends an option's name straight to this, so the closing bar has to stay: with
// "Texture" the path ends in "Dexmo_3ds|Texture".
constexpr const char* kOptionRoot = "Import|AdvOptGrp|FileFormat|Dexmo_3ds|";
constexpr double kPi = 3.14159265358979323846;

// Which parts of the file to bring in. With no settings object these defaults stand, so everything
// is read. Gather looks at light and camera to skip those records altogether; the other switches
// act later, in ReadRecords for the scale and in Builder for the rest.
struct Options
{
    bool texture = true, material = true, animation = true, mesh = true, light = true, camera = true, filter = true,
         ambient = true, smoothing = true, referenceNode = true, rescaling = true;
};

// The textures made for one material. Either may be null: the material has no such map, textures
// are switched off, or the texture object could not be made.
struct TexturePair
{
    OzmFileTexture* first = nullptr;
    OzmFileTexture* second = nullptr;
};
}  // namespace

// Owns what the toolkit handed out, apart from its file and database. It outlives ReadRecords,
// because Builder reads the records after the toolkit's lock has been released and the database
// freed.
struct OzmReader3ds::Records
{
    ~Records()
    {
        // The loops take references to the slots because the release functions want the address of
        // the pointer. A slot is pushed as null before its record is fetched, so after an early
        // stop the last slot may still be null here.
        for (Ftk3dsMesh*& m : meshes) Ftk3dsReleaseMesh(&m);
        for (Ftk3dsMaterial*& m : materials) Ftk3dsReleaseMaterial(&m);
        for (Ftk3dsLight*& l : omnis) Ftk3dsReleaseLight(&l);
        for (Ftk3dsLight*& l : spots) Ftk3dsReleaseLight(&l);
        for (Ftk3dsCamera*& c : cameras) Ftk3dsReleaseCamera(&c);
        for (Ftk3dsObjectMotion*& m : objectMotions) Ftk3dsReleaseObjectMotion(&m);
        for (Ftk3dsOmniMotion*& m : omniMotions) Ftk3dsReleaseOmniMotion(&m);
        for (Ftk3dsSpotMotion*& m : spotMotions) Ftk3dsReleaseSpotMotion(&m);
        for (Ftk3dsCameraMotion*& m : cameraMotions) Ftk3dsReleaseCameraMotion(&m);
        Ftk3dsReleaseBackground(&background);
    }

    // File units to scene units: 2.54 or 1.0 by the rescaling option, times the file's master
    // scale when that is above zero. A master scale of 2 with rescaling on gives 5.08.
    double scale = 1.0;
    Ftk3dsColor ambient{0, 0, 0};
    // Null when the file's lookup gives no background; the cameras then keep their own background
    // colour.
    Ftk3dsBackground* background = nullptr;
    std::vector<Ftk3dsMesh*> meshes;
    std::vector<Ftk3dsMaterial*> materials;
    std::vector<Ftk3dsLight*> omnis;
    std::vector<Ftk3dsLight*> spots;
    std::vector<Ftk3dsCamera*> cameras;
    // Motions the file does not give (an object, light or camera without a
    // keyframer node) are made here and marked: their things keep the
    // places the records give.
    std::vector<Ftk3dsObjectMotion*> objectMotions;
    // Runs parallel to objectMotions, as the other FromFile vectors do to theirs: a push to one
    // needs a push to the other. False tells Builder to take a thing's place from its own record,
    // or for a mesh to leave its vertices in the world.
    std::vector<bool> objectFromFile;
    std::vector<Ftk3dsOmniMotion*> omniMotions;
    std::vector<bool> omniFromFile;
    std::vector<Ftk3dsSpotMotion*> spotMotions;
    std::vector<bool> spotFromFile;
    std::vector<Ftk3dsCameraMotion*> cameraMotions;
    std::vector<bool> cameraFromFile;
};

namespace {
using Records = OzmReader3ds::Records;

// Swaps the axes from the file's z up to the scene's y up: the file's z becomes y and its y
// becomes negative z. The point (1, 2, 3) with factor 2.54 gives (2.54, 7.62, -5.08). ConvertMesh,
// PositionValue and KeyRotation make the same swap, and all four must agree or pivots, keys and
// points drift apart.
OzmVector4 Position(const Ftk3dsPoint& p, double factor)
{
    return OzmVector4(p.x * factor, p.z * factor, -p.y * factor, 0.0);
}

// Key frames are counted at 30 per second whatever the scene's own time mode is, so frame 45 lies
// at 1.5 seconds.
OzmTime FrameTime(uint32_t frame)
{
    OzmTime time;
    time.SetFrame(OzmLongLong(frame), OzmTime::eFrames30);
    return time;
}

// The keys of a track worth writing: each one's frame above the last one
// written.
void WrittenKeys(const Ftk3dsTrack& track, std::vector<uint32_t>& keys)
{
    // The list holds indices into the track, not frames, since headers and values are both looked
    // up by index. Frames 0, 10, 10, 5, 20 leave indices 0, 1, 4: of two keys on one frame the
    // first stays, and a step back is dropped. Curves then get strictly rising times. The
    // comparison is with the last key kept, not with the last key seen.
    keys.clear();
    for (uint32_t k = 0; k < track.keys; ++k)
        if (keys.empty() || track.keyHeaders[k].frame > track.keyHeaders[keys.back()].frame) keys.push_back(k);
}

// A parameter counts only when its flag bit is set: 1 for tension, 2 for continuity, 4 for bias.
// Flags of 5 give the key's tension and bias with continuity 0, whatever the continuity field
// holds.
void KeyTCB(const Ftk3dsKeyHeader& key, float* tension, float* continuity, float* bias)
{
    *tension = (key.flags & 1) ? key.tension : 0.0f;
    *continuity = (key.flags & 2) ? key.continuity : 0.0f;
    *bias = (key.flags & 4) ? key.bias : 0.0f;
}

// The TCB keys of one track for up to three curves, gathered key by key
// and written to each curve at once, as KeySetTCB at keys 0 to n - 1
// leaves them. A curve that has keys already takes them one by one.
class TCBKeys
{
public:
    // Before the curves' brackets open (taking an engine records a change).
    void Begin(OzmAnimCurve* const* curves, int count, size_t keys)
    {
        // At most three curves, the size of the arrays below. The null engine marks a curve that
        // has keys already, which Write reads as the sign to go key by key. One TCBKeys serves
        // every track in turn, so all sizes and contents are set anew here.
        mCount = count;
        for (int c = 0; c < count; ++c) mEngines[c] = curves[c]->KeyGetCount() == 0 ? curves[c]->GetVFCurve() : nullptr;
        // Sets the key count that Write later reads back. Each slot from 0 to keys - 1 must be
        // given through Set, or Write would send a leftover time and value.
        mTimes.resize(keys);
        mFlags.assign(keys, OzmUInt32(OzmAnimCurveDef::eInterpolationCubic) | OzmAnimCurveDef::eTangentTCB);
        // Four words per key, of which Set fills three; the fourth stays zero from here.
        mWords.assign(keys * 4, 0u);
        for (int c = 0; c < count; ++c) mValues[c].resize(keys);
    }
    // The index w is the place among the written keys, not the key's index in the track. Values
    // holds one float per curve, in the order the curves were given to Begin.
    void Set(size_t w, OzmTime time, const float* values, float t, float c, float b)
    {
        mTimes[w] = time.Get();
        for (int ch = 0; ch < mCount; ++ch) mValues[ch][w] = values[ch];
        // The words are integers that carry the floats' bits, so they are copied as bytes; an
        // assignment would convert 0.5 to 0.
        std::memcpy(&mWords[w * 4], &t, 4);
        std::memcpy(&mWords[w * 4 + 1], &c, 4);
        std::memcpy(&mWords[w * 4 + 2], &b, 4);
    }
    void Write(OzmAnimCurve* const* curves)
    {
        const int n = int(mTimes.size());
        for (int ch = 0; ch < mCount; ++ch)
        {
            // When the engine takes the whole batch the curve is done. With no engine, or when the
            // batch is refused, the loop below sets the same keys one at a time from the same
            // buffers.
            if (mEngines[ch] &&
                mEngines[ch]->KeysAppendWritten(n, mTimes.data(), mValues[ch].data(), n, mFlags.data(), mWords.data()))
                continue;
            for (int w = 0; w < n; ++w)
            {
                float tcb[3];
                // Copies the first three words of the key back out as floats, the reverse of Set.
                std::memcpy(tcb, &mWords[size_t(w) * 4], sizeof tcb);
                curves[ch]->KeySetTCB(w, OzmTime(mTimes[size_t(w)]), mValues[ch][size_t(w)], tcb[0], tcb[1], tcb[2]);
            }
        }
    }

private:
    int mCount = 0;
    VFCurve* mEngines[3] = {};
    std::vector<OzmInt64> mTimes;
    std::vector<float> mValues[3];
    std::vector<OzmUInt32> mFlags, mWords;
};

// Builds a quaternion from the file's axis and angle, in radians, with the axis swapped as in
// Position and the angle's sign turned round. A quarter turn about the file's z (0, 0, 1) has axis
// (0, 1, 0) and half angle -pi/4, so the result is about (0, -0.707, 0, 0.707).
OzmQuaternion KeyRotation(const Ftk3dsRotation& r)
{
    OzmVector4 axis(r.x, r.z, -r.y, 0.0);
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // A zero axis would divide by zero. Left at zero, it gives a quaternion with no vector part,
    // which is no rotation whatever the angle.
    if (length > 0)
        for (int i = 0; i < 3; ++i) axis[i] /= length;
    const double half = -double(r.angle) / 2.0;
    OzmQuaternion q(axis[0] * std::sin(half), axis[1] * std::sin(half), axis[2] * std::sin(half), std::cos(half));
    q.Normalize();
    return q;
}

// Goes through a matrix, one rotation at a time, with no knowledge of the key before. Neighbouring
// keys can therefore come out a full turn apart, which is why AnimateRotation unrolls its curves
// afterwards.
OzmVector4 Euler(const OzmQuaternion& q)
{
    OzmAMatrix m;
    m.SetQ(q);
    return m.GetR();
}

// Makes the scene from gathered records; SetUpScene is the one way in and is meant to run once per
// object. The report, status, scene, records and file name are held by reference and must outlive
// the builder. The options are a copy, because SetUpScene turns animation off when no layer can be
// made.
class Builder
{
public:
    Builder(OzmReadReport& report, OzmStatus& status, OzmScene& scene, Records& records, const Options& options,
            const OzmString& fileName)
        : mReport(report), mStatus(status), mScene(scene), mRecords(records), mOptions(options), mFileName(fileName)
    {}

    bool SetUpScene();

private:
    // The scale to bake into points, pivots and translation keys. With a reference node that
    // node's scaling carries the whole scale, so this is 1.0; without one it is the full scale.
    // Using both at once would scale twice.
    double Factor() const { return mOptions.referenceNode ? 1.0 : mRecords.scale; }
    bool ConvertMaterials();
    OzmFileTexture* MakeTexture(const Ftk3dsMap& map, const std::string& name);
    void SetUpTexture(OzmFileTexture& texture, const Ftk3dsMap& map, bool first);
    OzmMesh* ConvertMesh(const Ftk3dsMesh& record, bool fileFrame, OzmArray<OzmSurfaceMaterial*>& materials);
    void CreateAttributes();
    void CreateNodes();
    void ShiftByPivot(size_t meshIndex, const Ftk3dsObjectMotion& motion, OzmNode& node);
    bool ParentByName(OzmNode* node, const char* parent);
    void Parent(OzmNode* node, const char* parent);
    void ParentTarget(OzmNode* node, OzmNode* target, const char* parent, const char* targetParent, bool spot);
    OzmNode* MakeNode(const std::string& name);
    bool AnimateVector(OzmProperty& property, const Ftk3dsTrack& track, const OzmDouble3& fallback,
                       OzmDouble3 (*convert)(const void* value, double factor));
    bool AnimateFloat(OzmProperty& property, const Ftk3dsTrack& track, double fallback);
    bool AnimateRotation(OzmNode& node, const Ftk3dsTrack& track);
    void ApplyReducer(OzmAnimCurve** curves, int count);
    bool Animate();
    void SetUpTake();

    OzmReadReport& mReport;
    OzmStatus& mStatus;
    OzmScene& mScene;
    Records& mRecords;
    Options mOptions;
    // The path of the 3DS file, needed to find textures beside it.
    const OzmString& mFileName;

    OzmAnimStack* mStack = nullptr;
    OzmAnimLayer* mLayer = nullptr;
    // The node that parentless nodes hang from: the scene's root, or the reference node below it.
    // Null until SetUpScene sets it, so Parent and ParentTarget may not run earlier.
    OzmNode* mTop = nullptr;
    // These maps are filled with emplace, so when a name repeats the first entry stays and later
    // ones cannot be found by name.
    std::unordered_map<std::string, TexturePair> mTexturesOfMaterial;
    std::unordered_map<std::string, OzmSurfaceMaterial*> mMaterialByName;
    std::unordered_map<std::string, size_t> mMaterialRecordByName;
    std::unordered_set<std::string> mTextureNames;
    std::unordered_map<std::string, OzmNode*> mNodeByName;

    // Per mesh record: its mesh and material list, and the pivots its
    // nodes shifted it by (each further pivot gets a copy of its own).
    struct MeshSlot
    {
        OzmMesh* mesh = nullptr;
        OzmArray<OzmSurfaceMaterial*> materials;
        // The pivot below means something only once this is true.
        bool shifted = false;
        Ftk3dsPoint pivot{0, 0, 0};
    };
    std::vector<MeshSlot> mMeshes;
    std::unordered_map<std::string, size_t> mMeshByName;
    std::vector<OzmLight*> mOmniLights;
    std::vector<OzmLight*> mSpotLights;
    std::vector<OzmMarker*> mSpotTargets;
    std::vector<OzmCamera*> mCameras;
    std::vector<OzmMarker*> mCameraTargets;
    // One entry per motion, null where the node could not be made, so that index i names the same
    // thing in the nodes and in the records' motions. Parenting and Animate rely on it. The light
    // and camera attributes above are parallel to the light and camera records instead.
    std::vector<OzmNode*> mObjectNodes;
    std::vector<OzmNode*> mOmniNodes;
    std::vector<OzmNode*> mSpotNodes, mSpotTargetNodes;
    std::vector<OzmNode*> mCameraNodes, mCameraTargetNodes;
    // Scratch for WrittenKeys, refilled for each track and kept as a member so its memory is
    // reused.
    std::vector<uint32_t> mKeys;
    TCBKeys mTCBKeys;
};

// --- Materials and textures ---------------------------------------------------------

OzmFileTexture* Builder::MakeTexture(const Ftk3dsMap& map, const std::string& name)
{
    // Gives null, with a notice in the report, when the object cannot be made; the material then
    // goes on without that texture. The image file itself is not opened here.
    OzmFileTexture* texture = OzmFileTexture::Create(&mScene, name.c_str());
    if (!texture)
    {
        std::string detail = "Unable to load texture file: ";
        detail += map.name;
        detail += " .\n";
        mReport.Notice(detail.c_str());
        return nullptr;
    }
    // Taken down after the object exists, so a failed texture does not use up its name.
    mTextureNames.insert(name);
    // The file holds a bare map name, so the image is looked for in the 3DS file's own folder:
    // "scenes/a.3ds" with map "wood.jpg" gives "scenes/wood.jpg".
    OzmString path = OzmPathUtils::GetFolderName(mFileName.Buffer());
    path += "/";
    path += map.name;
    texture->SetFileName(OzmPathUtils::Clean(path.Buffer()).Buffer());
    return texture;
}

// Carries the map's strength, placement and tiling to the texture. The flag tells a material's
// first map from its second; only the first sets how the texture and the material's own colour
// combine, with the default use at full strength and the model use below it.
void Builder::SetUpTexture(OzmFileTexture& texture, const Ftk3dsMap& map, bool first)
{
    texture.SetDefaultAlpha(map.percent);
    texture.SetBlendMode(OzmTexture::eTranslucent);
    if (first)
        texture.SetMaterialUse(map.percent >= 1.0f ? OzmFileTexture::eDefaultMaterial : OzmFileTexture::eModelMaterial);
    // The map is scaled and turned about the middle of the texture square (0.5, 0.5), while the
    // scene's texture transform works from the corner. The translation makes up the difference.
    // For nonzero scales both branches give the same result as the angle nears zero.
    const double us = map.uScale, vs = map.vScale, uo = map.uOffset, vo = map.vOffset, a = map.rotation;
    if (a != 0.0)
    {
        // The centre's offset is scaled, turned by -a degrees and moved back by 0.5. With scale 1,
        // no offset and a = 90, (-0.5, -0.5) turns to (-0.5, 0.5), so the translation is (0, 1).
        // That brings the turned centre (0.5, -0.5) back to (0.5, 0.5).
        const double px = -us * (uo + 0.5), py = (0.5 - vo) * (-vs);
        const double angle = -a * kPi / 180.0;
        const double rx = px * std::cos(angle) - py * std::sin(angle);
        const double ry = px * std::sin(angle) + py * std::cos(angle);
        texture.SetTranslation(rx + 0.5, ry + 0.5);
        texture.SetRotation(0.0, 0.0, -a);
    }
    else
    {
        // Scale 2 with no offset gives (0 + 0.5 * 0.5) * -2 = -0.5, so the centre goes 0.5 * 2 -
        // 0.5 = 0.5 and stays put. A zero scale would divide by zero and gives 0 instead. The v
        // offset has the opposite sign to the u offset.
        const double u = us != 0.0 ? (uo + (1.0 - 1.0 / us) * 0.5) * (-us) : 0.0;
        const double v = vs != 0.0 ? ((1.0 - 1.0 / vs) * 0.5 - vo) * (-vs) : 0.0;
        texture.SetTranslation(u, v);
    }
    texture.SetScale(us, vs);
    // A tiling value of exactly 1 repeats; any other value clamps. Both directions get the same
    // mode.
    const OzmTexture::EWrapMode wrap = map.tiling == 1 ? OzmTexture::eRepeat : OzmTexture::eClamp;
    texture.SetWrapMode(wrap, wrap);
}

// Makes one phong material per record and fills the name maps that ConvertMesh searches, so it has
// to run before the meshes are converted. False means that a material object could not be made; a
// missing texture is no failure.
bool Builder::ConvertMaterials()
{
    for (size_t j = 0; j < mRecords.materials.size(); ++j)
    {
        const Ftk3dsMaterial& record = *mRecords.materials[j];
        OzmSurfacePhong* phong = OzmSurfacePhong::Create(&mScene, record.name);
        if (!phong) return false;
        mMaterialByName.emplace(record.name, phong);
        mMaterialRecordByName.emplace(record.name, j);
        TexturePair pair;
        const Ftk3dsMap& map1 = record.maps[kFtk3dsMapTexture];
        const Ftk3dsMap& map2 = record.maps[kFtk3dsMapTexture2];
        if (mOptions.texture && map1.name[0])
        {
            // Texture names are kept distinct by adding the material's index: when "wood.jpg" is
            // taken, material 3 gets "wood.jpg-3" for its first map and would get "wood.jpg-3.2"
            // for its second. Only the object's name changes; the file path still comes from the
            // map's own name.
            std::string name = map1.name;
            if (mTextureNames.count(name)) name += "-" + std::to_string(j);
            pair.first = MakeTexture(map1, name);
            // Looked at only inside the first map's branch: a second map without a named first one
            // is ignored.
            if (map2.name[0])
            {
                std::string name2 = map2.name;
                if (mTextureNames.count(name2)) name2 += "-" + std::to_string(j) + ".2";
                pair.second = MakeTexture(map2, name2);
            }
        }
        mTexturesOfMaterial.emplace(record.name, pair);

        auto color = [](const Ftk3dsColor& c) { return OzmDouble3(c.r, c.g, c.b); };
        OzmDouble3 value = color(record.ambient);
        phong->Ambient.Set(&value, eOzmDouble3);
        double one = 1.0;
        phong->AmbientFactor.Set(&one, eOzmDouble);
        value = color(record.diffuse);
        phong->Diffuse.Set(&value, eOzmDouble3);
        phong->DiffuseFactor.Set(&one, eOzmDouble);
        value = color(record.specular);
        phong->Specular.Set(&value, eOzmDouble3);
        // A strength of 0.75 counts as full: 0.75 gives 1.0 and 0.375 gives 0.5. Strengths above
        // 0.75 go past 1.
        double factor = record.shinStrength / 0.75;
        phong->SpecularFactor.Set(&factor, eOzmDouble);
        // Maps shininess to a phong exponent from 1 to 1024: 0 gives 1, 0.25 gives 2^5 = 32, and
        // from 0.5 upwards the minimum holds it at 2^10 = 1024.
        double exponent = std::pow(2.0, 10.0 * std::min(2.0 * record.shininess, 1.0));
        phong->Shininess.Set(&exponent, eOzmDouble);
        // A self-lit material glows in its diffuse colour, with the percentage as the factor. At
        // zero the emissive properties keep their defaults.
        if (record.selfIllumPct != 0.0f)
        {
            value = color(record.diffuse);
            phong->Emissive.Set(&value, eOzmDouble3);
            double self = record.selfIllumPct;
            phong->EmissiveFactor.Set(&self, eOzmDouble);
        }
        double transparency = record.transparency;
        phong->TransparencyFactor.Set(&transparency, eOzmDouble);
        // With a white colour the factor alone decides how transparent the material is, equally in
        // all channels.
        OzmDouble3 white(1, 1, 1);
        phong->TransparentColor.Set(&white, eOzmDouble3);

        if (pair.first) SetUpTexture(*pair.first, map1, true);
        if (pair.second) SetUpTexture(*pair.second, map2, false);
    }
    return true;
}

// --- Meshes -------------------------------------------------------------------------

OzmMesh* Builder::ConvertMesh(const Ftk3dsMesh& record, bool fileFrame, OzmArray<OzmSurfaceMaterial*>& materials)
{
    // Null comes back only when the mesh object cannot be made. A record without faces gives an
    // empty mesh, even if it has vertices. After bad data the mesh comes back unfilled with the
    // error in mStatus, which ReadInto's last check finds. The materials list receives the
    // materials used, in the order in which the face indices name them.
    OzmMesh* mesh = OzmMesh::Create(&mScene, "");
    if (!mesh) return nullptr;
    const int n = record.vertices;
    const int f = record.faces;
    if (f == 0 || !record.faceArray) return mesh;
    auto fail = [&] {
        mStatus.SetCode(OzmStatus::eIndexOutOfRange, "%s", kInvalidData);
        return mesh;
    };
    // Checks all faces before any of them is used, since everything below indexes arrays by these
    // vertex numbers without looking again.
    for (int i = 0; i < f; ++i)
    {
        const Ftk3dsFace& face = record.faceArray[i];
        if (face.v1 >= n || face.v2 >= n || face.v3 >= n || !record.vertexArray) return fail();
    }

    // Control points: one per vertex, plus one per further smoothing
    // group that meets at a vertex. Each vertex keeps its own list of
    // entries, so finding a corner's entry never searches the table.
    const bool split = mOptions.smoothing && record.smoothArray;
    // Entries 0 to n - 1 belong to the vertices of the same number; extra entries are appended
    // after them. Source names an entry's vertex (-1 until a face uses it), next links to the same
    // vertex's following entry (-1 at the end), and mask holds the smoothing groups gathered so
    // far.
    std::vector<int> source(size_t(n), -1), next(size_t(n), -1);
    std::vector<uint32_t> mask(size_t(n), 0);
    // Two masks meet when they share a group. Faces in no group meet only others in no group, so
    // they get an entry apart from the smoothed ones.
    auto matches = [](uint32_t entry, uint32_t s) { return (entry & s) != 0 || (entry == 0 && s == 0); };
    if (split)
    {
        // Take vertex 5 of 8 with face masks 1, 2, then 3. The first fills entry 5 with mask 1.
        // The second shares no bit, so entry 8 is added with mask 2. The third meets entry 5,
        // whose mask grows to 3.
        for (int i = 0; i < f; ++i)
        {
            const Ftk3dsFace& face = record.faceArray[i];
            const uint32_t s = record.smoothArray[i];
            for (int v : {int(face.v1), int(face.v2), int(face.v3)})
            {
                if (source[size_t(v)] < 0)
                {
                    source[size_t(v)] = v;
                    mask[size_t(v)] = s;
                    continue;
                }
                // When the walk finds nothing, last is the end of the vertex's chain, where the
                // new entry is hooked on.
                int e = v, last = v;
                for (; e >= 0; last = e, e = next[size_t(e)])
                    if (matches(mask[size_t(e)], s)) break;
                if (e >= 0)
                {
                    mask[size_t(e)] |= s;
                    continue;
                }
                // The link is taken before the push, while source's size is still the new entry's
                // index. The three lists must grow together to stay parallel.
                next[size_t(last)] = int(source.size());
                source.push_back(v);
                mask.push_back(s);
                next.push_back(-1);
            }
        }
    }
    // A corner's control point: the first entry of its vertex whose mask
    // meets the face's (entries only grow, so this may be an earlier one
    // than the corner made).
    auto controlOf = [&](int v, uint32_t s) {
        // Each corner finds a match here when splitting: a nonzero mask only gains bits, and a
        // zero one meets nothing but zero. In the example of masks 1, 2 and 3 the face with mask 2
        // now ends on entry 5, whose mask is 3, and entry 8 is used by no one.
        if (!split) return v;
        for (int e = v; e >= 0; e = next[size_t(e)])
            if (matches(mask[size_t(e)], s)) return e;
        return v;
    };
    // Entries no corner ends on are left out.
    std::vector<int> corner(size_t(f) * 3);
    // Maps an entry to its final control point, or -1 while no corner has used it. With splitting,
    // points are numbered in the order the faces first reach them.
    std::vector<int> renumber(split ? source.size() : size_t(n), -1);
    int points = 0;
    for (int i = 0; i < f; ++i)
    {
        const Ftk3dsFace& face = record.faceArray[i];
        const uint32_t s = split ? record.smoothArray[i] : 0;
        const int vs[3] = {face.v1, face.v2, face.v3};
        for (int k = 0; k < 3; ++k)
        {
            const int c = controlOf(vs[k], s);
            corner[size_t(i) * 3 + size_t(k)] = c;
            if (renumber[size_t(c)] < 0 && split) renumber[size_t(c)] = points++;
        }
    }
    // Without splitting, the points are the file's vertices in the file's order, unused ones
    // included.
    if (!split)
    {
        points = n;
        for (int v = 0; v < n; ++v) renumber[size_t(v)] = v;
    }
    // The way back from a control point to its file vertex, for reading positions. Split points
    // share one vertex and so one position.
    std::vector<int> pointVertex(size_t(points), 0);
    for (size_t e = 0; e < renumber.size(); ++e)
        if (renumber[e] >= 0) pointVertex[size_t(renumber[e])] = split ? source[e] : int(e);

    // The file's vertices are in the world; a node placed by the keyframer
    // takes them back into its own frame.
    OzmAMatrix inverse;
    if (fileFrame)
    {
        // The matrix is four rows of three floats, with the translation in the last row; the
        // fourth column is filled in as 0, 0, 0, 1.
        const float* m = record.locMatrix;
        OzmAMatrix local;
        for (int r = 0; r < 4; ++r) local[r] = OzmDouble4(m[r * 3], m[r * 3 + 1], m[r * 3 + 2], r == 3 ? 1.0 : 0.0);
        const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                           m[2] * (m[3] * m[7] - m[4] * m[6]);
        // A nearly flat matrix has no usable inverse. The identity takes its place, translation
        // included, and the points stay as the file gives them.
        if (std::fabs(det) < 1e-6) local.SetIdentity();
        inverse = local.Inverse();
    }
    OzmMeshAssembly assembly;
    assembly.ReservePoints(points);
    std::vector<OzmVector4> positions(static_cast<size_t>(points));
    for (int p = 0; p < points; ++p)
    {
        const Ftk3dsPoint& v = record.vertexArray[pointVertex[size_t(p)]];
        // The inverse is applied in the file's axes, so it has to come before the axis swap and
        // the scale. The swap is that of Position, here with w = 1.
        OzmVector4 at(v.x, v.y, v.z, 1.0);
        if (fileFrame) at = inverse.MultT(at);
        const double k = Factor();
        positions[size_t(p)] = OzmVector4(at[0] * k, at[2] * k, -at[1] * k, 1.0);
        assembly.AddPoint(positions[size_t(p)]);
    }
    // UVs: one per vertex (0, 0 past the file's list); a corner names its
    // vertex's, by polygon vertex even where the corners follow the points.
    assembly.SetLayout(OzmMeshAssembly::eUV, OzmMeshAssembly::eCornerIndices);
    for (int v = 0; v < n; ++v)
    {
        const bool has = record.texArray && v < record.texVertices;
        assembly.AddUV(has ? OzmVector2(record.texArray[v].u, record.texArray[v].v) : OzmVector2(0, 0));
    }
    // Normals by control point: the sum of the unnormalised face normals.
    std::vector<OzmVector4> normals(size_t(points), OzmVector4(0, 0, 0, 0));
    for (int i = 0; i < f; ++i)
    {
        // The cross product of the edges p1-p2 and p1-p0, whose length is twice the triangle's
        // area, so larger faces weigh more in the sum. For p0 (1, 0, 0), p1 (0, 0, 0), p2 (0, 1,
        // 0) it is (0, 0, -1). Faces of separate smoothing groups end on separate control points,
        // so their normals do not mix and the edge between them stays hard.
        const int p0 = renumber[size_t(corner[size_t(i) * 3])], p1 = renumber[size_t(corner[size_t(i) * 3 + 1])],
                  p2 = renumber[size_t(corner[size_t(i) * 3 + 2])];
        const OzmVector4 a = positions[size_t(p2)] - positions[size_t(p1)];
        const OzmVector4 b = positions[size_t(p0)] - positions[size_t(p1)];
        const OzmVector4 normal(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0);
        for (int p : {p0, p1, p2}) normals[size_t(p)] += normal;
    }
    for (OzmVector4& normal : normals)
    {
        const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        // A point no face uses, or one whose normals cancel out, keeps a zero normal. It is still
        // added, because AddCorner uses the control point's number as the normal's index.
        if (length > 0) normal = OzmVector4(normal[0] / length, normal[1] / length, normal[2] / length, 0);
        assembly.AddNormal(normal);
    }

    // Per face: material, first and second texture.
    std::vector<int> faceMaterial(size_t(f), 0), faceTexture(size_t(f), 0), faceTexture2(size_t(f), 0);
    bool anyTexture = false, twoTextures = false;
    OzmArray<OzmTexture*> textures;
    // Each group gives one material to a list of faces. The material and texture indices are
    // worked out once per group and then written to its faces. A name that matches no material
    // leaves all of them at 0.
    for (uint16_t g = 0; g < record.materials; ++g)
    {
        const Ftk3dsFaceMaterial& group = record.matArray[g];
        int material = 0, texture = 0, texture2 = 0;
        auto found = mMaterialByName.find(group.name);
        if (found != mMaterialByName.end() && mOptions.material)
        {
            material = materials.Find(found->second);
            // Find gives a negative index for a material not in the list yet; adding it then fixes
            // the index that the faces will carry.
            if (material < 0) material = materials.Add(found->second);
            auto recordIndex = mMaterialRecordByName.find(group.name);
            const Ftk3dsMaterial* materialRecord = recordIndex != mMaterialRecordByName.end()
                                                       ? mRecords.materials[recordIndex->second]
                                                       : (mRecords.materials.empty() ? nullptr : mRecords.materials[0]);
            // Textures need UVs in the record as well as a named first map, so a mesh without
            // texture coordinates gets none.
            if (record.texArray && mOptions.texture && materialRecord &&
                materialRecord->maps[kFtk3dsMapTexture].name[0])
            {
                auto pair = mTexturesOfMaterial.find(group.name);
                if (pair != mTexturesOfMaterial.end())
                {
                    if (pair->second.first)
                    {
                        texture = textures.Find(pair->second.first);
                        if (texture < 0) texture = textures.Add(pair->second.first);
                        anyTexture = true;
                    }
                    if (pair->second.second)
                    {
                        // Both textures go into one shared list. A material's first texture is
                        // added before its second, so when both exist the second's index is at
                        // least 1, and 0 can stand for no second texture further down.
                        texture2 = textures.Find(pair->second.second);
                        if (texture2 < 0) texture2 = textures.Add(pair->second.second);
                        twoTextures = true;
                    }
                }
            }
        }
        for (uint16_t k = 0; k < group.faces; ++k)
        {
            const uint16_t face = group.faceIndex[k];
            // Face numbers past the end are skipped rather than treated as an error. A face listed
            // in several groups ends with the last group's values.
            if (face >= f) continue;
            faceMaterial[face] = material;
            faceTexture[face] = texture;
            faceTexture2[face] = texture2;
        }
    }

    assembly.ReservePolygons(f, f * 3);
    const bool anyMaterial = mOptions.material && record.materials > 0;
    for (int i = 0; i < f; ++i)
    {
        const Ftk3dsFace& face = record.faceArray[i];
        // Without the material option or any group the polygon gets -1, no material, instead of
        // index 0, which would name a material that is not there.
        assembly.BeginPolygon(anyMaterial ? faceMaterial[size_t(i)] : -1);
        const int vs[3] = {face.v1, face.v2, face.v3};
        for (int k = 0; k < 3; ++k)
        {
            const int p = renumber[size_t(corner[size_t(i) * 3 + size_t(k)])];
            // Control point and normal share a number; the UV index is the file's vertex, as the
            // UVs were added one per vertex and not one per split point.
            assembly.AddCorner(p, p, vs[k]);
        }
    }
    // The texture layers below build on layer 0 and its UVs, which the assembly puts in place, so
    // they wait until it has succeeded.
    if (!assembly.Build(*mesh, mStatus)) return mesh;

    if (anyTexture || twoTextures)
    {
        // Layer 0 names each face's first texture; a second texture goes
        // to layer 1, added over the first.
        mesh->InitTextureIndices(OzmLayerElement::eByPolygon, OzmLayerElement::eTextureDiffuse);
        OzmLayerElementTexture* element = mesh->GetLayer(0)->GetTextures(OzmLayerElement::eTextureDiffuse);
        // Layer 1 gets the same list in the same order, so a texture index means the same in both
        // layers.
        for (int t = 0; t < textures.GetCount(); ++t) element->GetDirectArray().Add(textures.GetAt(t));
        auto& indices = element->GetIndexArray();
        OzmLayerElementTexture* second = nullptr;
        if (twoTextures)
        {
            if (!mesh->GetLayer(1)) mesh->CreateLayer();
            OzmLayer* layer1 = mesh->GetLayer(1);
            if (layer1 && !layer1->GetTextures(OzmLayerElement::eTextureDiffuse))
            {
                second = OzmLayerElementTexture::Create(mesh, "");
                second->SetMappingMode(OzmLayerElement::eByPolygon);
                second->SetReferenceMode(OzmLayerElement::eIndexToDirect);
                second->SetBlendMode(OzmLayerElementTexture::eAdd);
                for (int t = 0; t < textures.GetCount(); ++t) second->GetDirectArray().Add(textures.GetAt(t));
                layer1->SetTextures(OzmLayerElement::eTextureDiffuse, second);
            }
            if (layer1 && !layer1->GetMaterials())
            {
                // Gets the same face material indices as layer 0, with 0 in place of -1 where the
                // mesh has no materials.
                OzmLayerElementMaterial* materials1 = OzmLayerElementMaterial::Create(mesh, "");
                materials1->SetMappingMode(OzmLayerElement::eByPolygon);
                materials1->SetReferenceMode(OzmLayerElement::eIndexToDirect);
                for (int i = 0; i < f; ++i) materials1->GetIndexArray().Add(anyMaterial ? faceMaterial[size_t(i)] : 0);
                layer1->SetMaterials(materials1);
            }
            // The second texture's UVs are the first's: one copy, made
            // after the faces.
            OzmLayerElementUV* uv0 = mesh->GetLayer(0)->GetUVs();
            if (layer1 && uv0 && !layer1->GetUVs())
            {
                OzmLayerElementUV* uv1 = OzmLayerElementUV::Create(mesh, uv0->GetName());
                *uv1 = *uv0;
                layer1->SetUVs(uv1);
            }
        }
        for (int i = 0; i < f; ++i)
        {
            // A face with first texture 0 and second texture 1 ends with index 1 in layer 0 and
            // index 0 in layer 1. A face without a second one writes its own texture to layer 0
            // and 0 to layer 1. One index is added per face, so layer 1 stays parallel to the
            // polygons.
            int t = faceTexture[size_t(i)], layer1Texture = 0;
            if (faceTexture2[size_t(i)] >= 1)
            {
                layer1Texture = t;
                t = faceTexture2[size_t(i)];
            }
            indices.SetAt(i, t);
            if (second) second->GetIndexArray().Add(layer1Texture);
        }
    }
    return mesh;
}

// Makes what the nodes will carry, before any node exists. Lists are parallel to the records, with
// null where an object could not be made. The mesh option is not looked at here; CreateNodes
// decides whether a mesh is attached.
void Builder::CreateAttributes()
{
    mMeshes.resize(mRecords.meshes.size());
    // The names of the object motions read from the file.
    std::unordered_set<std::string_view> fromFileNames;
    // The views point into the motions' own name arrays, which stay in place while the records
    // live. Motions made by Gather are left out, since their meshes must keep world positions.
    for (size_t m = 0; m < mRecords.objectMotions.size(); ++m)
        if (mRecords.objectFromFile[m]) fromFileNames.insert(mRecords.objectMotions[m]->name);
    for (size_t i = 0; i < mRecords.meshes.size(); ++i)
    {
        const Ftk3dsMesh& record = *mRecords.meshes[i];
        mMeshByName.emplace(record.name, i);
        // A mesh with a keyframer node goes into that node's frame. One without stays as the file
        // has it, because its made-up motion has no keys and leaves the node at the origin.
        const bool fromFile = fromFileNames.count(record.name) > 0;
        mMeshes[i].mesh = ConvertMesh(record, fromFile, mMeshes[i].materials);
    }
    for (Ftk3dsLight* record : mRecords.omnis)
    {
        OzmLight* light = OzmLight::Create(&mScene, "");
        if (light)
        {
            OzmLight::EType type = OzmLight::ePoint;
            light->LightType.Set(&type, eOzmEnum);
        }
        (void)record;
        mOmniLights.push_back(light);
    }
    for (Ftk3dsLight* record : mRecords.spots)
    {
        OzmLight* light = OzmLight::Create(&mScene, "");
        OzmMarker* target = OzmMarker::Create(&mScene, "");
        if (light)
        {
            OzmLight::EType type = OzmLight::eSpot;
            light->LightType.Set(&type, eOzmEnum);
            // The projector's image name is passed on as the file gives it, without the folder
            // that textures get.
            if (record->spot && record->spot->projector && record->spot->projectorName)
            {
                OzmString name(record->spot->projectorName);
                light->FileName.Set(&name, eOzmString);
            }
        }
        mSpotLights.push_back(light);
        mSpotTargets.push_back(target);
    }
    for (Ftk3dsCamera* record : mRecords.cameras)
    {
        OzmCamera* camera = OzmCamera::Create(&mScene, "");
        OzmMarker* target = OzmMarker::Create(&mScene, "");
        if (camera)
        {
            // The planes take the full scale rather than Factor(), so they are scaled even when
            // the reference node carries the scale. The far plane is also moved out ten times: a
            // far range of 100 at scale 2.54 becomes 2540.
            camera->SetNearPlane(record->nearRange * mRecords.scale);
            camera->SetFarPlane(record->farRange * mRecords.scale * 10.0);
            if (record->focalLength > 0.0f)
            {
                // The length is worked out from the field of view, so 48 gives 50; the record's
                // own focal length serves only as the test above.
                double focal = 2400.0 / record->fov;
                camera->FocalLength.Set(&focal, eOzmDouble);
            }
            camera->SetApertureMode(OzmCamera::eHorizontal);
            if (mRecords.background)
            {
                OzmDouble3 color(mRecords.background->solid.r, mRecords.background->solid.g,
                                 mRecords.background->solid.b);
                camera->BackgroundColor.Set(&color, eOzmDouble3);
            }
        }
        mCameras.push_back(camera);
        mCameraTargets.push_back(target);
    }
}

// --- Nodes and parents --------------------------------------------------------------

OzmNode* Builder::MakeNode(const std::string& name)
{
    // The map keeps the first node of a name. Later ones are made as well, but no child can be put
    // below them by name.
    OzmNode* node = OzmNode::Create(&mScene, name.c_str());
    if (node) mNodeByName.emplace(name, node);
    return node;
}

// Moves the mesh so that the motion's pivot becomes the node's origin, then attaches it. The first
// node shifts the shared mesh in place; a later node with the same pivot uses it as it is; one
// with another pivot converts the record again and shifts its own copy.
void Builder::ShiftByPivot(size_t meshIndex, const Ftk3dsObjectMotion& motion, OzmNode& node)
{
    MeshSlot& slot = mMeshes[meshIndex];
    OzmMesh* mesh = slot.mesh;
    bool copy = false;
    if (slot.shifted)
    {
        // A second node with the same pivot shares the mesh; another pivot
        // needs a mesh of its own.
        if (std::memcmp(&slot.pivot, &motion.pivot, sizeof motion.pivot) != 0)
        {
            // The slot goes on holding the first pivot, so two later nodes that share a second
            // pivot get one copy each. The new mesh numbers its materials from its own list, and
            // these go to the node here instead of the slot's.
            OzmArray<OzmSurfaceMaterial*> materials;
            mesh = ConvertMesh(*mRecords.meshes[meshIndex], true, materials);
            copy = true;
            if (mesh)
                for (int m = 0; m < materials.GetCount(); ++m) node.AddMaterial(materials.GetAt(m));
        }
    }
    if (!mesh) return;
    if (!slot.shifted || copy)
    {
        // Same swap and factor as the control points had in ConvertMesh, so the two can be
        // subtracted.
        const OzmVector4 pivot = Position(motion.pivot, Factor());
        OzmVector4* points = mesh->GetControlPoints();
        for (int p = 0; p < mesh->GetControlPointsCount(); ++p) points[p] -= pivot;
        if (!copy)
        {
            // Marks the shared points as moved. Without it the next node would shift them a second
            // time.
            slot.shifted = true;
            slot.pivot = motion.pivot;
        }
    }
    node.SetNodeAttribute(mesh);
    // Every node of a shared mesh lists its materials: the faces' indices
    // name them.
    if (!copy)
        for (int m = 0; m < slot.materials.GetCount(); ++m) node.AddMaterial(slot.materials.GetAt(m));
    OzmLayer* layer = mesh->GetLayer(0);
    OzmLayerElementTexture* textures = layer ? layer->GetTextures(OzmLayerElement::eTextureDiffuse) : nullptr;
    // Textures show only when the node asks for textured shading, so it is set where layer 0 lists
    // any.
    if (textures && textures->GetDirectArray().GetCount() > 0) node.SetShadingMode(OzmNode::eTextureShading);
}

// Makes a node for each motion, and a target node too for spots and cameras, without parenting any
// of them. A parent may come later in the file than its child, so links wait until all names are
// known.
void Builder::CreateNodes()
{
    for (size_t i = 0; i < mRecords.objectMotions.size(); ++i)
    {
        const Ftk3dsObjectMotion& motion = *mRecords.objectMotions[i];
        std::string name = motion.name;
        // An instance of "box" called "left" becomes node "box.left", yet the mesh is looked up by
        // the plain name "box". That is how several nodes come to share one mesh.
        if (motion.instance[0]) name += std::string(".") + motion.instance;
        OzmNode* node = MakeNode(name);
        if (node && mOptions.mesh)
        {
            auto found = mMeshByName.find(motion.name);
            if (found != mMeshByName.end() && mMeshes[found->second].mesh) ShiftByPivot(found->second, motion, *node);
        }
        // Pushed even when null, to keep the index in step with the motions.
        mObjectNodes.push_back(node);
    }
    for (size_t i = 0; i < mRecords.omniMotions.size(); ++i)
    {
        const Ftk3dsOmniMotion& motion = *mRecords.omniMotions[i];
        OzmNode* node = MakeNode(motion.name);
        // The light is found by name and the first match is taken. A motion that names no light
        // still gets its node, without an attribute, so children can hang from it.
        if (node && mOptions.light)
            for (size_t l = 0; l < mRecords.omnis.size(); ++l)
                if (std::strcmp(mRecords.omnis[l]->name, motion.name) == 0)
                {
                    if (mOmniLights[l]) node->SetNodeAttribute(mOmniLights[l]);
                    break;
                }
        mOmniNodes.push_back(node);
    }
    for (size_t i = 0; i < mRecords.spotMotions.size(); ++i)
    {
        const Ftk3dsSpotMotion& motion = *mRecords.spotMotions[i];
        OzmNode* node = MakeNode(motion.name);
        // The target's name comes from its owner's: "Spot01" gets "Spot01.Target". It goes into
        // the name map as well and so can be a parent.
        OzmNode* target = MakeNode(std::string(motion.name) + ".Target");
        if (mOptions.light)
            for (size_t l = 0; l < mRecords.spots.size(); ++l)
                if (std::strcmp(mRecords.spots[l]->name, motion.name) == 0)
                {
                    if (node && mSpotLights[l]) node->SetNodeAttribute(mSpotLights[l]);
                    if (target && mSpotTargets[l]) target->SetNodeAttribute(mSpotTargets[l]);
                    break;
                }
        mSpotNodes.push_back(node);
        mSpotTargetNodes.push_back(target);
    }
    for (size_t i = 0; i < mRecords.cameraMotions.size(); ++i)
    {
        const Ftk3dsCameraMotion& motion = *mRecords.cameraMotions[i];
        OzmNode* node = MakeNode(motion.name);
        OzmNode* target = MakeNode(std::string(motion.name) + ".Target");
        if (mOptions.camera)
            for (size_t c = 0; c < mRecords.cameras.size(); ++c)
                if (std::strcmp(mRecords.cameras[c]->name, motion.name) == 0)
                {
                    if (node && mCameras[c]) node->SetNodeAttribute(mCameras[c]);
                    if (target && mCameraTargets[c]) target->SetNodeAttribute(mCameraTargets[c]);
                    break;
                }
        mCameraNodes.push_back(node);
        mCameraTargetNodes.push_back(target);
    }
}

bool Builder::ParentByName(OzmNode* node, const char* parent)
{
    // False means there is no such node or the link was refused; in both cases the callers fall
    // back to mTop, so no node is left out of the scene.
    auto found = mNodeByName.find(parent);
    if (found == mNodeByName.end()) return false;
    // AddChild refuses a link that would close a cycle.
    return found->second->AddChild(node);
}

void Builder::Parent(OzmNode* node, const char* parent)
{
    if (!node) return;
    if (!parent[0] || !ParentByName(node, parent)) mTop->AddChild(node);
}

// Places a spot or camera and its target. A target with a named parent goes there. Otherwise it
// joins its owner's parent, or mTop when the owner has none or ended there. A parent that cannot
// be used also leads to mTop.
void Builder::ParentTarget(OzmNode* node, OzmNode* target, const char* parent, const char* targetParent, bool spot)
{
    // Comes first because the test on node->GetParent() below needs the result.
    Parent(node, parent);
    if (!target) return;
    if (targetParent[0])
    {
        if (!ParentByName(target, targetParent)) mTop->AddChild(target);
    }
    else if (!parent[0] || (node && node->GetParent() == mTop))
        mTop->AddChild(target);
    else if (!ParentByName(target, parent))
        mTop->AddChild(target);
    if (node)
    {
        node->SetTarget(target);
        // Spots get a further 90 degrees about z after they are aimed at the target; cameras do
        // not.
        if (spot) node->SetPostTargetRotation(OzmVector4(0, 0, 90, 0));
    }
}

// --- Animation ----------------------------------------------------------------------

void Builder::ApplyReducer(OzmAnimCurve** curves, int count)
{
    // Run after the keys are written and the curves' brackets closed, so it works on finished
    // curves. With the filter option off every written key stays.
    if (!mOptions.filter) return;
    OzmAnimCurveFilterKeyReducer reducer;
    reducer.SetPrecision(1.0);
    reducer.Apply(curves, count);
}

// Position in the shape AnimateVector wants: an untyped pointer to three floats in, a triple out.
// The axes must follow Position exactly.
OzmDouble3 PositionValue(const void* value, double factor)
{
    const Ftk3dsPoint& p = *static_cast<const Ftk3dsPoint*>(value);
    return OzmDouble3(p.x * factor, p.z * factor, -p.y * factor);
}

// A scale has no direction, so y and z change places without a sign: (1, 2, 3) becomes (1, 3, 2).
// The world scale does not apply, and the factor is ignored.
OzmDouble3 ScaleValue(const void* value, double)
{
    const Ftk3dsPoint& p = *static_cast<const Ftk3dsPoint*>(value);
    return OzmDouble3(p.x, p.z, p.y);
}

// Colour tracks are read as three floats in the same layout as a point, and pass through with no
// axis swap and no factor.
OzmDouble3 ColorValue(const void* value, double)
{
    const Ftk3dsPoint& p = *static_cast<const Ftk3dsPoint*>(value);
    return OzmDouble3(p.x, p.y, p.z);
}

// Sets the property to the first key's value, or to the fallback when the track is empty, and then
// writes the curves. The plain value is set even with animation off, so the scene shows the first
// key's pose. False means a curve could not be had; having nothing to animate counts as success.
bool Builder::AnimateVector(OzmProperty& property, const Ftk3dsTrack& track, const OzmDouble3& fallback,
                            OzmDouble3 (*convert)(const void* value, double factor))
{
    const Ftk3dsPoint* values = static_cast<const Ftk3dsPoint*>(track.values);
    OzmDouble3 first = track.keys && values ? convert(&values[0], Factor()) : fallback;
    property.Set(&first, eOzmDouble3);
    if (!track.keys || !values || !mOptions.animation || !mLayer) return true;
    if (!property.GetCurveNode(mLayer, true)) return false;
    OzmAnimCurve* curves[3];
    const char* channels[3] = {"X", "Y", "Z"};
    for (int c = 0; c < 3; ++c)
    {
        curves[c] = property.GetCurve(mLayer, channels[c], true);
        if (!curves[c]) return false;
    }
    WrittenKeys(track, mKeys);
    // Has to come before KeyModifyBegin and before any key is added, since it asks whether each
    // curve is still empty.
    mTCBKeys.Begin(curves, 3, mKeys.size());
    for (OzmAnimCurve* curve : curves)
    {
        curve->ResizeKeyBuffer(int(mKeys.size()));
        curve->KeyModifyBegin();
    }
    for (size_t w = 0; w < mKeys.size(); ++w)
    {
        // Header and value share the track's index mKeys[w], while w is the place in the curve.
        // Mixing them up would go unnoticed until a track had a dropped key.
        const Ftk3dsKeyHeader& key = track.keyHeaders[mKeys[w]];
        const OzmDouble3 value = convert(&values[mKeys[w]], Factor());
        float t, c, b;
        KeyTCB(key, &t, &c, &b);
        const float three[3] = {OzmFloat(value[0]), OzmFloat(value[1]), OzmFloat(value[2])};
        mTCBKeys.Set(w, FrameTime(key.frame), three, t, c, b);
    }
    mTCBKeys.Write(curves);
    for (OzmAnimCurve* curve : curves) curve->KeyModifyEnd();
    ApplyReducer(curves, 3);
    return true;
}

// The one-curve form of AnimateVector, for angles, roll and field of view. Values go through
// without conversion, so the float's own address serves as the array of one channel.
bool Builder::AnimateFloat(OzmProperty& property, const Ftk3dsTrack& track, double fallback)
{
    const float* values = static_cast<const float*>(track.values);
    double first = track.keys && values ? values[0] : fallback;
    property.Set(&first, eOzmDouble);
    if (!track.keys || !values || !mOptions.animation || !mLayer) return true;
    OzmAnimCurve* curve = property.GetCurve(mLayer, true);
    if (!curve) return false;
    WrittenKeys(track, mKeys);
    mTCBKeys.Begin(&curve, 1, mKeys.size());
    curve->ResizeKeyBuffer(int(mKeys.size()));
    curve->KeyModifyBegin();
    for (size_t w = 0; w < mKeys.size(); ++w)
    {
        const Ftk3dsKeyHeader& key = track.keyHeaders[mKeys[w]];
        float t, c, b;
        KeyTCB(key, &t, &c, &b);
        mTCBKeys.Set(w, FrameTime(key.frame), &values[mKeys[w]], t, c, b);
    }
    mTCBKeys.Write(&curve);
    curve->KeyModifyEnd();
    ApplyReducer(&curve, 1);
    return true;
}

// Rotation keys differ from the others in that each holds a turn relative to the key before. The
// still value is the first key alone.
bool Builder::AnimateRotation(OzmNode& node, const Ftk3dsTrack& track)
{
    const Ftk3dsRotation* values = static_cast<const Ftk3dsRotation*>(track.values);
    OzmVector4 first = track.keys && values ? Euler(KeyRotation(values[0])) : OzmVector4(0, 0, 0, 0);
    OzmDouble3 value(first[0], first[1], first[2]);
    node.LclRotation.Set(&value, eOzmDouble3);
    if (!track.keys || !values || !mOptions.animation || !mLayer) return true;
    if (!node.LclRotation.GetCurveNode(mLayer, true)) return false;
    OzmAnimCurve* curves[3];
    const char* channels[3] = {"X", "Y", "Z"};
    for (int c = 0; c < 3; ++c)
    {
        curves[c] = node.LclRotation.GetCurve(mLayer, channels[c], true);
        if (!curves[c]) return false;
    }
    WrittenKeys(track, mKeys);
    mTCBKeys.Begin(curves, 3, mKeys.size());
    for (OzmAnimCurve* curve : curves)
    {
        curve->ResizeKeyBuffer(int(mKeys.size()));
        curve->KeyModifyBegin();
    }
    // Each key turns on from the one before: the accumulated rotation is
    // the absolute one.
    OzmQuaternion accumulated(0, 0, 0, 1);
    for (size_t w = 0; w < mKeys.size(); ++w)
    {
        const Ftk3dsKeyHeader& key = track.keyHeaders[mKeys[w]];
        // The new turn goes on the left so that it acts after those before it. Turns of 30 and
        // then 20 degrees about one axis give keys at 30 and 50. Normalising each time keeps
        // rounding errors from growing along the track.
        accumulated = KeyRotation(values[mKeys[w]]) * accumulated;
        accumulated.Normalize();
        const OzmVector4 euler = Euler(accumulated);
        float t, c, b;
        KeyTCB(key, &t, &c, &b);
        const float three[3] = {OzmFloat(euler[0]), OzmFloat(euler[1]), OzmFloat(euler[2])};
        mTCBKeys.Set(w, FrameTime(key.frame), three, t, c, b);
    }
    mTCBKeys.Write(curves);
    for (OzmAnimCurve* curve : curves) curve->KeyModifyEnd();
    OzmAnimCurveFilterUnroll unroll;
    unroll.SetTestForPath(true);
    unroll.SetQualityTolerance(0.25);
    // Removes the jumps that come from working out each key's angles by themselves, such as 170
    // followed by -170, which becomes 190. It comes before the reducer, which would otherwise
    // judge keys by jumps that are no real motion.
    unroll.Apply(curves, 3);
    ApplyReducer(curves, 3);
    return true;
}

// Gives every node its still values and curves. It must run even with animation off, since
// positions, colours, intensity and angles are set here. Only an object's failure stops the read;
// results for lights and cameras are not looked at.
bool Builder::Animate()
{
    const OzmDouble3 zero(0, 0, 0), one(1, 1, 1);
    for (size_t i = 0; i < mRecords.objectMotions.size(); ++i)
    {
        OzmNode* node = mObjectNodes[i];
        if (!node) continue;
        const Ftk3dsObjectMotion& motion = *mRecords.objectMotions[i];
        if (!AnimateVector(node->LclTranslation, motion.position, zero, &PositionValue) ||
            !AnimateRotation(*node, motion.rotation) ||
            !AnimateVector(node->LclScaling, motion.scale, one, &ScaleValue))
        {
            mStatus.SetCode(OzmStatus::eFailure, "%s", kCorrupted);
            return false;
        }
    }
    for (size_t i = 0; i < mRecords.omniMotions.size(); ++i)
    {
        OzmNode* node = mOmniNodes[i];
        if (!node) continue;
        const Ftk3dsOmniMotion& motion = *mRecords.omniMotions[i];
        // Paired by index, as Gather lined the motions up with the lights; null when there are
        // more motions than records.
        const Ftk3dsLight* record = i < mRecords.omnis.size() ? mRecords.omnis[i] : nullptr;
        // A light without a keyframer node stands where its own record puts it. One with a node
        // but no position keys stands at zero.
        const OzmDouble3 place =
            !mRecords.omniFromFile[i] && record ? PositionValue(&record->position, Factor()) : zero;
        AnimateVector(node->LclTranslation, motion.position, place, &PositionValue);
        OzmNodeAttribute* attribute = node->GetNodeAttribute();
        if (attribute) AnimateVector(attribute->Color, motion.color, one, &ColorValue);
        if (OzmLight* light = OzmCast<OzmLight>(attribute))
            if (record)
            {
                // A multiplier of 1 is an intensity of 100, so 1.5 gives 150.
                double intensity = 100.0 * record->multiplier;
                light->Intensity.Set(&intensity, eOzmDouble);
            }
    }
    for (size_t i = 0; i < mRecords.spotMotions.size(); ++i)
    {
        const Ftk3dsSpotMotion& motion = *mRecords.spotMotions[i];
        const Ftk3dsLight* record = i < mRecords.spots.size() ? mRecords.spots[i] : nullptr;
        if (!record) continue;
        const bool fromFile = mRecords.spotFromFile[i];
        if (OzmNode* node = mSpotNodes[i])
        {
            AnimateVector(node->LclTranslation, motion.position,
                          fromFile ? zero : PositionValue(&record->position, Factor()), &PositionValue);
            OzmNodeAttribute* attribute = node->GetNodeAttribute();
            if (attribute) AnimateVector(attribute->Color, motion.color, one, &ColorValue);
            if (OzmLight* light = OzmCast<OzmLight>(attribute))
            {
                // For a spot without a node of its own the angle comes from its record; otherwise
                // the hotspot track gives it, with 45 when that track is empty.
                AnimateFloat(light->OuterAngle, motion.hotspot,
                             fromFile || !record->spot ? 45.0 : record->spot->hotspot);
                double intensity = 100.0 * record->multiplier;
                light->Intensity.Set(&intensity, eOzmDouble);
            }
        }
        if (OzmNode* target = mSpotTargetNodes[i])
            AnimateVector(target->LclTranslation, motion.target,
                          fromFile || !record->spot ? zero : PositionValue(&record->spot->target, Factor()),
                          &PositionValue);
    }
    for (size_t i = 0; i < mRecords.cameraMotions.size(); ++i)
    {
        const Ftk3dsCameraMotion& motion = *mRecords.cameraMotions[i];
        // Gather does not hold camera motions to the number of cameras, so one may have no record.
        // It then falls back to zero places, a field of view of 45 and no roll.
        const Ftk3dsCamera* record = i < mRecords.cameras.size() ? mRecords.cameras[i] : nullptr;
        const bool fromFile = mRecords.cameraFromFile[i];
        if (OzmNode* node = mCameraNodes[i])
        {
            AnimateVector(node->LclTranslation, motion.position,
                          fromFile || !record ? zero : PositionValue(&record->position, Factor()), &PositionValue);
            if (OzmCamera* camera = OzmCast<OzmCamera>(node->GetNodeAttribute()))
            {
                AnimateFloat(camera->FieldOfView, motion.fov, fromFile || !record ? 45.0 : record->fov);
                AnimateFloat(camera->Roll, motion.roll, fromFile || !record ? 0.0 : record->roll);
            }
        }
        if (OzmNode* target = mCameraTargetNodes[i])
            AnimateVector(target->LclTranslation, motion.target,
                          fromFile || !record ? zero : PositionValue(&record->target, Factor()), &PositionValue);
    }
    return true;
}

void Builder::SetUpTake()
{
    // Null when animation is off or the stack could not be made; there is then no take to
    // describe.
    if (!mStack) return;
    OzmTimeSpan span;
    OzmNode* root = mScene.GetRootNode();
    // With no keys, or with all of them at one time, the span would be empty. Frames 0 to 150,
    // five seconds at 30 a second, stand in for it.
    if (!root || !root->GetAnimationInterval(span, mStack) || span.GetStart() == span.GetStop())
    {
        OzmTime start, stop;
        start.SetFrame(0, OzmTime::eFrames30);
        stop.SetFrame(150, OzmTime::eFrames30);
        span.Set(start, stop);
    }
    const OzmString name = mStack->GetName();
    mScene.ActiveAnimStackName.Set(&name, eOzmString);
    OzmTakeInfo take;
    take.mName = name;
    take.mLocalTimeSpan = span;
    take.mReferenceTimeSpan = span;
    mScene.SetTakeInfo(take);
}

// The order matters: materials before meshes, which look them up; meshes before nodes, which
// attach them; all nodes and mTop before parents, which are found by name; the layer before
// Animate, which writes to it; and the take last, when the curves' span is known.
bool Builder::SetUpScene()
{
    if (OzmGlobalSettings* settings = mScene.GetGlobalSettings())
    {
        const Ftk3dsColor& a = mRecords.ambient;
        // With the option off the ambient light is set to black rather than left as the scene had
        // it.
        settings->SetAmbientColor(mOptions.ambient ? OzmColor(a.r, a.g, a.b, 1.0) : OzmColor(0, 0, 0, 1.0));
    }
    if (mRecords.background)
    {
        const Ftk3dsColor& solid = mRecords.background->solid;
        OzmDouble3 color(solid.r, solid.g, solid.b);
        OzmGlobalCameraSettings& cameras = mScene.GlobalCameraSettings();
        for (OzmCamera* camera :
             {cameras.GetCameraProducerPerspective(), cameras.GetCameraProducerTop(), cameras.GetCameraProducerBottom(),
              cameras.GetCameraProducerFront(), cameras.GetCameraProducerBack(), cameras.GetCameraProducerRight(),
              cameras.GetCameraProducerLeft()})
            if (camera) camera->BackgroundColor.Set(&color, eOzmDouble3);
    }
    if (mOptions.material && !ConvertMaterials()) return false;
    CreateAttributes();
    CreateNodes();
    mTop = mScene.GetRootNode();
    if (!mTop) return false;
    if (mOptions.referenceNode)
    {
        OzmNode* reference = OzmNode::Create(&mScene, "Ozm_Root");
        if (!reference) return false;
        mTop->AddChild(reference);
        // The whole scale sits on this one node, while Factor() gives 1 to everything below it.
        // Making it mTop puts the file's nodes under it.
        OzmDouble3 scaling(mRecords.scale, mRecords.scale, mRecords.scale);
        reference->LclScaling.Set(&scaling, eOzmDouble3);
        mTop = reference;
    }
    for (size_t i = 0; i < mObjectNodes.size(); ++i) Parent(mObjectNodes[i], mRecords.objectMotions[i]->parent);
    for (size_t i = 0; i < mOmniNodes.size(); ++i) Parent(mOmniNodes[i], mRecords.omniMotions[i]->parent);
    for (size_t i = 0; i < mSpotNodes.size(); ++i)
        ParentTarget(mSpotNodes[i], mSpotTargetNodes[i], mRecords.spotMotions[i]->parent,
                     mRecords.spotMotions[i]->targetParent, true);
    for (size_t i = 0; i < mCameraNodes.size(); ++i)
        ParentTarget(mCameraNodes[i], mCameraTargetNodes[i], mRecords.cameraMotions[i]->parent,
                     mRecords.cameraMotions[i]->targetParent, false);
    if (mOptions.animation)
    {
        mStack = OzmAnimStack::Create(&mScene, "Take 001");
        mLayer = mStack ? OzmAnimLayer::Create(&mScene, "Base Layer") : nullptr;
        if (mStack && mLayer)
            mStack->AddMember(mLayer);
        else
        {
            // A missing stack or layer is no error: animation is switched off and the scene is
            // built with still values.
            mStack = nullptr;
            mLayer = nullptr;
            mOptions.animation = false;
        }
    }
    if (!Animate()) return false;
    SetUpTake();
    return true;
}

// --- Gathering the records ----------------------------------------------------------

// False, with the toolkit's last text in status unless it holds an error
// already, when a toolkit error is pending.
bool Failed(OzmStatus& status)
{
    // True tells the caller to stop. The status keeps an error it has already, so the first cause
    // is the one reported. The toolkit's error is not cleared, so later calls go on giving true
    // until ReadRecords cleans up.
    if (!Ftk3dsErrorPending()) return false;
    if (!status.Error()) status.SetCode(OzmStatus::eFailure, "%s", Ftk3dsLastErrorText());
    return true;
}

// Copies the database's contents into records, then makes sure each mesh, light and camera has a
// motion to become a node from. On false the records may be half filled; their destructor frees
// what is there.
bool Gather(Ftk3dsDatabase* database, Records& records, const Options& options, OzmStatus& status)
{
    const uint32_t meshes = Ftk3dsMeshCount(database);
    if (Failed(status)) return false;
    for (uint32_t i = 0; i < meshes; ++i)
    {
        // The slot is pushed first and filled in place, so records owns whatever the call made
        // even when it ends in an error.
        records.meshes.push_back(nullptr);
        Ftk3dsGetMeshByIndex(database, i, &records.meshes.back());
        if (Failed(status)) return false;
        if (!records.meshes.back()) Ftk3dsInitMesh(&records.meshes.back(), 0, 0, 0);
    }
    if (options.light)
    {
        const uint32_t omnis = Ftk3dsOmniCount(database);
        // Failed in the loop's condition ends the loop at the first error; the check after the
        // loops turns that into the return.
        for (uint32_t i = 0; i < omnis && !Failed(status); ++i)
        {
            records.omnis.push_back(nullptr);
            Ftk3dsGetOmniByIndex(database, i, &records.omnis.back());
        }
        const uint32_t spots = Ftk3dsSpotCount(database);
        for (uint32_t i = 0; i < spots && !Failed(status); ++i)
        {
            records.spots.push_back(nullptr);
            Ftk3dsGetSpotByIndex(database, i, &records.spots.back());
        }
        if (Failed(status)) return false;
    }
    if (options.camera)
    {
        const uint32_t cameras = Ftk3dsCameraCount(database);
        for (uint32_t i = 0; i < cameras && !Failed(status); ++i)
        {
            records.cameras.push_back(nullptr);
            Ftk3dsGetCameraByIndex(database, i, &records.cameras.back());
        }
        if (Failed(status)) return false;
    }
    const uint32_t materials = Ftk3dsMaterialCount(database);
    for (uint32_t i = 0; i < materials && !Failed(status); ++i)
    {
        records.materials.push_back(nullptr);
        Ftk3dsGetMaterialByIndex(database, i, &records.materials.back());
    }
    if (Failed(status)) return false;
    // A record the lookup left empty cannot be: each index is below its count.
    for (Ftk3dsMaterial*& m : records.materials)
        if (!m) Ftk3dsInitMaterial(&m);
    for (Ftk3dsLight*& l : records.omnis)
        if (!l) Ftk3dsInitLight(&l);
    for (Ftk3dsLight*& l : records.spots)
        if (!l) Ftk3dsInitSpotLight(&l);
    for (Ftk3dsCamera*& c : records.cameras)
        if (!c) Ftk3dsInitCamera(&c);

    // Motions from the file, then a still one for each thing that has none.
    std::unordered_set<std::string> named;
    const uint32_t objectMotions = Ftk3dsObjectMotionCount(database);
    for (uint32_t i = 0; i < objectMotions && !Failed(status); ++i)
    {
        Ftk3dsObjectMotion* motion = nullptr;
        Ftk3dsGetObjectMotionByIndex(database, i, &motion);
        // Skipped in both vectors, which keeps them parallel. Objects are paired by name, so a gap
        // in the indices does no harm here.
        if (!motion) continue;
        named.insert(motion->name);
        records.objectMotions.push_back(motion);
        records.objectFromFile.push_back(true);
    }
    if (Failed(status)) return false;
    for (Ftk3dsMesh* mesh : records.meshes)
        if (named.insert(mesh->name).second)
        {
            Ftk3dsObjectMotion* motion = nullptr;
            Ftk3dsInitObjectMotion(&motion, 0, 0, 0, 0, 0);
            std::memcpy(motion->name, mesh->name, sizeof motion->name);
            records.objectMotions.push_back(motion);
            records.objectFromFile.push_back(false);
        }
    if (options.light)
    {
        // Motions pair with lights by index (the multiplier), so a light
        // keeps its index's motion when it has one of its own name.
        const uint32_t omniNodes = std::min<uint32_t>(uint32_t(records.omnis.size()), Ftk3dsOmniMotionCount(database));
        for (uint32_t i = 0; i < omniNodes && !Failed(status); ++i)
        {
            Ftk3dsOmniMotion* motion = nullptr;
            Ftk3dsGetOmniMotionByIndex(database, i, &motion);
            if (!motion)
            {
                Ftk3dsInitOmniMotion(&motion, 0, 0);
                std::memcpy(motion->name, records.omnis[i]->name, sizeof motion->name);
            }
            records.omniMotions.push_back(motion);
            records.omniFromFile.push_back(true);
        }
        for (size_t i = records.omniMotions.size(); i < records.omnis.size(); ++i)
        {
            Ftk3dsOmniMotion* motion = nullptr;
            Ftk3dsInitOmniMotion(&motion, 0, 0);
            std::memcpy(motion->name, records.omnis[i]->name, sizeof motion->name);
            records.omniMotions.push_back(motion);
            records.omniFromFile.push_back(false);
        }
        const uint32_t spotNodes = std::min<uint32_t>(uint32_t(records.spots.size()), Ftk3dsSpotMotionCount(database));
        for (uint32_t i = 0; i < spotNodes && !Failed(status); ++i)
        {
            Ftk3dsSpotMotion* motion = nullptr;
            Ftk3dsGetSpotMotionByIndex(database, i, &motion);
            if (!motion)
            {
                // The made motion takes the light's name and is marked false, so Animate places
                // the spot and its target from the light's record.
                Ftk3dsInitSpotMotion(&motion, 0, 0, 0, 0, 0, 0);
                std::memcpy(motion->name, records.spots[i]->name, sizeof motion->name);
                records.spotMotions.push_back(motion);
                records.spotFromFile.push_back(false);
                continue;
            }
            records.spotMotions.push_back(motion);
            records.spotFromFile.push_back(true);
        }
        // Starts where the list stands, so it makes motions only for the lights at the end that
        // have none.
        for (size_t i = records.spotMotions.size(); i < records.spots.size(); ++i)
        {
            Ftk3dsSpotMotion* motion = nullptr;
            Ftk3dsInitSpotMotion(&motion, 0, 0, 0, 0, 0, 0);
            std::memcpy(motion->name, records.spots[i]->name, sizeof motion->name);
            records.spotMotions.push_back(motion);
            records.spotFromFile.push_back(false);
        }
        if (Failed(status)) return false;
    }
    if (options.camera)
    {
        const uint32_t cameraNodes = Ftk3dsCameraMotionCount(database);
        for (uint32_t i = 0; i < cameraNodes && !Failed(status); ++i)
        {
            Ftk3dsCameraMotion* motion = nullptr;
            Ftk3dsGetCameraMotionByIndex(database, i, &motion);
            if (!motion) continue;
            records.cameraMotions.push_back(motion);
            records.cameraFromFile.push_back(true);
        }
        if (Failed(status)) return false;
        // Fills up by count, not by name: with three cameras and two motions, the third camera
        // gets a still one under its name. With more motions than cameras it does nothing.
        for (size_t i = records.cameraMotions.size(); i < records.cameras.size(); ++i)
        {
            Ftk3dsCameraMotion* motion = nullptr;
            Ftk3dsInitCameraMotion(&motion, 0, 0, 0, 0);
            std::memcpy(motion->name, records.cameras[i]->name, sizeof motion->name);
            records.cameraMotions.push_back(motion);
            records.cameraFromFile.push_back(false);
        }
    }
    return !Failed(status);
}
// The file read into records, under the toolkit's lock.
bool ReadRecords(const OzmString& fileName, Records& records, const Options& options, OzmStatus& status,
                 OzmReadStop& stop)
{
    // The toolkit's errors, files and hierarchy list are the process's:
    // one reader at a time, and every exit leaves them as they were. The
    // lock covers the toolkit's work only, never the scene's objects, whose
    // hooks may wait for a lock of the host (a script's interpreter lock)
    // that a thread waiting for this one holds.
    Ftk3dsLock lock;
    // Errors left from earlier use would make the first Failed call stop this read.
    Ftk3dsClearErrors();
    Ftk3dsSetStatus(&status);
    Ftk3dsFile* file = nullptr;
    Ftk3dsDatabase* database = nullptr;
    Ftk3dsMeshSet* meshSet = nullptr;
    // Holds references to the pointers, since they are still null here and get their values later.
    // It is declared after the lock, so it is destroyed first and its toolkit calls still run
    // under the lock.
    struct CleanUp
    {
        Ftk3dsFile*& file;
        Ftk3dsDatabase*& database;
        Ftk3dsMeshSet*& meshSet;
        const OzmString& name;
        ~CleanUp()
        {
            Ftk3dsReleaseMeshSet(&meshSet);
            Ftk3dsReleaseDatabase(&database);
            // An open that failed part way may leave the file in the toolkit's list without giving
            // its pointer back, so it is looked up by name.
            if (!file) file = Ftk3dsFindOpenFile(name.Buffer());
            if (file) Ftk3dsCloseFile(file);
            Ftk3dsClearErrors();
            // The toolkit must not go on pointing to this reader's status once the read is over.
            Ftk3dsSetStatus(nullptr);
        }
    } cleanUp{file, database, meshSet, fileName};

    bool ok = false;
    // Runs once; a break leads from any failed step to the report of where reading stopped.
    do {
        records.scale = options.rescaling ? 2.54 : 1.0;
        file = Ftk3dsOpenFile(fileName.Buffer(), "rb");
        if (Failed(status)) break;
        Ftk3dsInitDatabase(&database);
        Ftk3dsCreateDatabase(file, database);
        if (Failed(status)) break;
        // The top chunk must carry one of these two tags. Anything else, an empty database
        // included, is refused before its contents are read.
        if (!database->top || (database->top->tag != kFtk3dsM3dMagic && database->top->tag != kFtk3dsCMagic))
        {
            status.SetCode(OzmStatus::eFailure, "%s", kCorrupted);
            break;
        }
        Ftk3dsInitMeshSet(&meshSet);
        Ftk3dsGetMeshSet(database, &meshSet);
        if (Failed(status)) break;
        // A zero or negative master scale would flatten or mirror the scene, so it is ignored.
        if (meshSet->masterScale > 0) records.scale *= meshSet->masterScale;
        records.ambient = meshSet->ambientLight;
        Ftk3dsGetBackground(database, &records.background);
        if (Failed(status)) break;
        ok = Gather(database, records, options, status);
    } while (false);
    // Where the toolkit's reading stopped.
    if (!ok && file)
        stop.AtOffset(OzmUInt64(file->position), file->position >= file->fileSize ? "the file ends there" : nullptr);
    return ok;
}

}  // namespace

// --- The reader ---------------------------------------------------------------------

OzmReader3ds::OzmReader3ds(OzmManager& manager, int pluginId, OzmStatus& status) : OzmReader(manager, pluginId, status)
{}

// The records are memory of their own: they go without the toolkit's lock.
OzmReader3ds::~OzmReader3ds() = default;

bool OzmReader3ds::FileOpen(const char* fileName)
{
    // Cleared first, so a failed open leaves the reader closed even if another file was open
    // before.
    mOpen = false;
    // The toolkit opens the file itself inside Read, under its lock; here
    // only whether it can be opened is told.
    OzmDiskFile probe;
    if (!fileName || !probe.Open(fileName, 1, true))
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    probe.Close();
    mFileName = fileName;
    mOpen = true;
    return true;
}

bool OzmReader3ds::FileClose()
{
    // Just the flag, as no file handle is held between FileOpen and the read.
    mOpen = false;
    return true;
}

bool OzmReader3ds::IsFileOpen()
{
    return mOpen;
}

bool OzmReader3ds::ReadInto(OzmScene& scene)
{
    OzmStatus& status = GetStatus();
    Options options;
    if (const OzmIOSettings* settings = GetIOSettings())
    {
        // Each option is asked for with true as the fallback value.
        auto option = [&](const char* name) {
            std::string path = kOptionRoot;
            path += name;
            return settings->GetBoolProp(path.c_str(), true);
        };
        options.referenceNode = option("ReferenceNode");
        options.texture = option("Texture");
        options.material = option("Material");
        options.animation = option("Animation");
        options.mesh = option("Mesh");
        options.light = option("Light");
        options.camera = option("Camera");
        options.ambient = option("AmbientLight");
        options.rescaling = option("Rescaling");
        options.filter = option("Filter");
        options.smoothing = option("Smoothgroup");
    }

    // Replaces, and so frees, the records of an earlier read. The new ones stay with the reader
    // after this call, until the next read or its destruction.
    mRecords = std::make_unique<Records>();
    bool ok = ReadRecords(mFileName, *mRecords, options, status, ReadStop());
    if (ok)
    {
        OzmReadReport report(status, mFileName.Buffer(), GetManager().GetUserNotification());
        Builder builder(report, status, scene, *mRecords, options, mFileName);
        if (!builder.SetUpScene())
        {
            // SetUpScene can fail without a message, for instance when a material cannot be made;
            // a more exact error already in the status is kept.
            if (!status.Error()) status.SetCode(OzmStatus::eFailure, "%s", kCorrupted);
            ok = false;
        }
    }
    if (ok)
    {
        // Runs on the finished scene, since it works from the layers' materials and textures and
        // the nodes that hold them.
        OzmMaterialConverter converter(&GetManager(), nullptr);
        converter.ConvertToMaterialConnections(scene);
        // Catches errors put in the status by steps that did not stop the build, such as a mesh
        // whose faces name missing vertices.
        ok = !status.Error();
    }
    return ok;
}
