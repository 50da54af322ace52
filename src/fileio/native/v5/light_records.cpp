// Version-5 light records: a light's fields inline in its model record, and
// the top-level "GoboManager" block with one "Gobo" per distinct image and
// switch set and one "LightGobo" pair per light that projects one.

#include "fileio/native/v5/light_records.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/attribute_fields.h"
#include "objects/criteria.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// The writer makes these from lights and the reader fills them from "Gobo" blocks. mName ties a
// "LightGobo" pair to its image. The switches keep one order everywhere: ground projection,
// volumetric light, front-facing volumetric light.
struct Gobo
{
    OzmString mName;
    OzmString mPath;
    bool mSwitches[3] = {false, false, false};
};

// The value starts false, so a Get that stores nothing reads as off.
bool Switch(const OzmProperty& property)
{
    OzmBool value = false;
    property.Get(&value, eOzmBool);
    return value;
}

// Set takes an address with a type tag, so the bool is first copied into an OzmBool that matches
// eOzmBool.
void PutSwitch(OzmProperty& property, bool value)
{
    const OzmBool stored = value;
    property.Set(&stored, eOzmBool);
}
}  // namespace

// The fields go straight into the block the caller has open; no block is begun or ended here.
void OzmVersion5Records::WriteLight(OzmRecordWriter& writer, OzmLight& light)
{
    OzmIO& io = writer.GetIO();
    io.WriteFieldString("Type", "Light");
    io.WriteFieldString("TypeFlags", "Light");
    io.WriteFieldInt("GeometryVersion", 123);
    io.WriteFieldInt("LightTypeVersion", 202);
    io.WriteFieldInt("LightType", int(light.LightType.Get()));
    io.WriteFieldInt("CastLight", Switch(light.CastLightOnObject) ? 1 : 0);
    const OzmDouble3 color = light.Color.Get();
    io.WriteFieldDoubles("Color", color.Buffer(), 3);
    io.WriteFieldDouble("Intensity", light.Intensity.Get());
    io.WriteFieldDouble("ConeAngle", light.OuterAngle.Get());
    io.WriteFieldDouble("Fog", light.Fog.Get());
}

// Gobos and pairs are collected before anything is written, so the block is opened only when there
// is something to put in it. Say lights A and B share one image and switch set and C has another:
// A makes gobo-0, B uses up number 1 but names gobo-0, and C makes gobo-2. The file then holds
// gobo-2, gobo-0 and the pairs of A, B and C.
void OzmVersion5Records::WriteGoboManager(OzmRecordWriter& writer, OzmScene& scene)
{
    OzmIO& io = writer.GetIO();
    OzmArray<OzmObject*> lights;
    OzmCollectSrcObjects(scene.RootProperty, OzmCriteria::ObjectType(OzmLight::ClassId), lights);
    std::vector<Gobo> gobos;
    std::vector<std::pair<OzmString, OzmString>> pairs;  // node name, gobo name
    int counter = 0;
    for (int i = 0; i < lights.GetCount(); ++i)
    {
        OzmLight& light = *static_cast<OzmLight*>(lights.GetAt(i));
        const OzmString path = light.FileName.Get();
        OzmNode* node = light.GetNode(0);
        // A light without an image, or one on no node, is skipped before the counter moves, so it
        // uses no number.
        if (path.IsEmpty() || !node) continue;
        Gobo gobo;
        char name[32];
        std::snprintf(name, sizeof(name), "gobo-%d", counter++);
        gobo.mName = name;
        gobo.mPath = path;
        gobo.mSwitches[0] = Switch(light.DrawGroundProjection);
        gobo.mSwitches[1] = Switch(light.DrawVolumetricLight);
        gobo.mSwitches[2] = Switch(light.DrawFrontFacingVolumetricLight);
        // A light sharing an earlier gobo names it; its number stays used.
        const Gobo* same = nullptr;
        // Paths are compared byte for byte, so two spellings of one file make two gobos. The same
        // image with a different switch also makes its own gobo, since the switches are stored
        // with the gobo and not with the pair.
        for (const Gobo& earlier : gobos)
            if (std::strcmp(earlier.mPath.Buffer(), path.Buffer()) == 0 &&
                std::memcmp(earlier.mSwitches, gobo.mSwitches, sizeof(gobo.mSwitches)) == 0)
            {
                same = &earlier;
                break;
            }
        pairs.emplace_back(node->GetNameWithNameSpacePrefix(), same ? same->mName : gobo.mName);
        if (!same) gobos.push_back(gobo);
    }
    // Each gobo was added along with a pair, so no pairs also means no gobos.
    if (pairs.empty()) return;
    io.BeginFieldWrite("GoboManager");
    io.BeginBlockWrite();
    // The gobos go out last first, while the pairs below keep the order of the lights. The reader
    // matches by name, so it does not depend on either order.
    for (auto gobo = gobos.rbegin(); gobo != gobos.rend(); ++gobo)
    {
        io.BeginFieldWrite("Gobo");
        io.BeginBlockWrite();
        io.WriteFieldInt("Version", 250);
        io.WriteFieldString("GoboName", gobo->mName.Buffer());
        io.WriteFieldString("GoboPath", gobo->mPath.Buffer());
        io.BeginFieldWrite("DrawComponent");
        // Three values in one field, in the order of mSwitches; the reader takes them back by
        // position.
        for (bool on : gobo->mSwitches) io.WriteValueInt(on ? 1 : 0);
        io.EndFieldWrite();
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    for (const auto& [node, gobo] : pairs)
    {
        io.BeginFieldWrite("LightGobo");
        io.WriteValueString(node.Buffer());
        io.WriteValueString(gobo.Buffer());
        io.EndFieldWrite();
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// All gobos are read before the first pair, because a pair only names its gobo. The lights must
// already hang on their nodes in the scene, as each is found through its node's name.
void OzmVersion5Records::ReadGoboManager(OzmRecordReader& reader, OzmScene& scene)
{
    OzmIO& io = reader.GetIO();
    if (!io.BeginFieldRead("GoboManager")) return;
    // A field that was begun must be ended even when it holds no block.
    if (!io.BeginBlockRead())
    {
        io.EndFieldRead();
        return;
    }
    std::vector<Gobo> gobos;
    while (io.BeginFieldRead("Gobo"))
    {
        if (io.BeginBlockRead())
        {
            Gobo gobo;
            gobo.mName = OzmObject::StripPrefix(io.ReadFieldString("GoboName", ""));
            gobo.mPath = io.ReadFieldString("GoboPath", "");
            if (io.BeginFieldRead("DrawComponent"))
            {
                // A field with fewer than three values leaves the remaining switches false.
                for (bool& on : gobo.mSwitches)
                    if (io.GetRemainingValueCount() > 0) on = io.ReadValueInt() != 0;
                io.EndFieldRead();
            }
            gobos.push_back(gobo);
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
    OzmNode* root = scene.GetRootNode();
    while (io.BeginFieldRead("LightGobo"))
    {
        // The values are read in the order they were written, node first and gobo second. A
        // missing value becomes an empty name.
        const OzmString nodeName(OzmObject::StripPrefix(io.GetRemainingValueCount() > 0 ? io.ReadValueString() : ""));
        const OzmString goboName(OzmObject::StripPrefix(io.GetRemainingValueCount() > 0 ? io.ReadValueString() : ""));
        io.EndFieldRead();
        OzmNode* node = root ? root->FindChild(nodeName.Buffer(), true) : nullptr;
        OzmLight* light = node ? node->GetLight() : nullptr;
        if (!light) continue;
        for (Gobo& gobo : gobos)
        {
            // The first gobo of a matching name is applied and the search stops. A pair whose gobo
            // is not found leaves its light as it was.
            if (std::strcmp(gobo.mName.Buffer(), goboName.Buffer()) != 0) continue;
            light->FileName.Set(&gobo.mPath, eOzmString);
            PutSwitch(light->DrawGroundProjection, gobo.mSwitches[0]);
            PutSwitch(light->DrawVolumetricLight, gobo.mSwitches[1]);
            PutSwitch(light->DrawFrontFacingVolumetricLight, gobo.mSwitches[2]);
            break;
        }
    }
    io.EndBlockRead();
    io.EndFieldRead();
}
