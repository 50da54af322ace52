// Version-5 light records: a light's fields inline in its model record, and
// the top-level "GoboManager" block with one "Gobo" per distinct image and
// switch set and one "LightGobo" pair per light that projects one.

#include <cstdio>
#include <cstring>
#include <vector>

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/attribute_fields.h"
#include "fileio/native/v5/reader_ozm5_impl.h"
#include "fileio/native/v5/writer_ozm5_impl.h"
#include "objects/criteria.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
struct Gobo
{
    OzmString mName;
    OzmString mPath;
    bool mSwitches[3] = {false, false, false};
};

bool Switch(const OzmProperty& property)
{
    OzmBool value = false;
    property.Get(&value, eOzmBool);
    return value;
}

void PutSwitch(OzmProperty& property, bool value)
{
    const OzmBool stored = value;
    property.Set(&stored, eOzmBool);
}
}  // namespace

void OzmWriterOzm5Impl::WriteLight(OzmLight& light)
{
    mIO.WriteFieldString("Type", "Light");
    mIO.WriteFieldString("TypeFlags", "Light");
    mIO.WriteFieldInt("GeometryVersion", 123);
    mIO.WriteFieldInt("LightTypeVersion", 202);
    mIO.WriteFieldInt("LightType", int(light.LightType.Get()));
    mIO.WriteFieldInt("CastLight", Switch(light.CastLightOnObject) ? 1 : 0);
    const OzmDouble3 color = light.Color.Get();
    mIO.WriteFieldDoubles("Color", color.Buffer(), 3);
    mIO.WriteFieldDouble("Intensity", light.Intensity.Get());
    mIO.WriteFieldDouble("ConeAngle", light.OuterAngle.Get());
    mIO.WriteFieldDouble("Fog", light.Fog.Get());
}

void OzmWriterOzm5Impl::WriteGoboManager(OzmScene& scene)
{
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
    if (pairs.empty()) return;
    mIO.BeginFieldWrite("GoboManager");
    mIO.BeginBlockWrite();
    for (auto gobo = gobos.rbegin(); gobo != gobos.rend(); ++gobo)
    {
        mIO.BeginFieldWrite("Gobo");
        mIO.BeginBlockWrite();
        mIO.WriteFieldInt("Version", 250);
        mIO.WriteFieldString("GoboName", gobo->mName.Buffer());
        mIO.WriteFieldString("GoboPath", gobo->mPath.Buffer());
        mIO.BeginFieldWrite("DrawComponent");
        for (bool on : gobo->mSwitches) mIO.WriteValueInt(on ? 1 : 0);
        mIO.EndFieldWrite();
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }
    for (const auto& [node, gobo] : pairs)
    {
        mIO.BeginFieldWrite("LightGobo");
        mIO.WriteValueString(node.Buffer());
        mIO.WriteValueString(gobo.Buffer());
        mIO.EndFieldWrite();
    }
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

void OzmReaderOzm5Impl::ReadGoboManager(OzmScene& scene)
{
    if (!mIO.BeginFieldRead("GoboManager")) return;
    if (!mIO.BeginBlockRead())
    {
        mIO.EndFieldRead();
        return;
    }
    std::vector<Gobo> gobos;
    while (mIO.BeginFieldRead("Gobo"))
    {
        if (mIO.BeginBlockRead())
        {
            Gobo gobo;
            gobo.mName = OzmObject::StripPrefix(mIO.ReadFieldString("GoboName", ""));
            gobo.mPath = mIO.ReadFieldString("GoboPath", "");
            if (mIO.BeginFieldRead("DrawComponent"))
            {
                for (bool& on : gobo.mSwitches)
                    if (mIO.GetRemainingValueCount() > 0) on = mIO.ReadValueInt() != 0;
                mIO.EndFieldRead();
            }
            gobos.push_back(gobo);
            mIO.EndBlockRead();
        }
        mIO.EndFieldRead();
    }
    OzmNode* root = scene.GetRootNode();
    while (mIO.BeginFieldRead("LightGobo"))
    {
        const OzmString nodeName(OzmObject::StripPrefix(mIO.GetRemainingValueCount() > 0 ? mIO.ReadValueString() : ""));
        const OzmString goboName(OzmObject::StripPrefix(mIO.GetRemainingValueCount() > 0 ? mIO.ReadValueString() : ""));
        mIO.EndFieldRead();
        OzmNode* node = root ? root->FindChild(nodeName.Buffer(), true) : nullptr;
        OzmLight* light = node ? node->GetLight() : nullptr;
        if (!light) continue;
        for (Gobo& gobo : gobos)
        {
            if (std::strcmp(gobo.mName.Buffer(), goboName.Buffer()) != 0) continue;
            light->FileName.Set(&gobo.mPath, eOzmString);
            PutSwitch(light->DrawGroundProjection, gobo.mSwitches[0]);
            PutSwitch(light->DrawVolumetricLight, gobo.mSwitches[1]);
            PutSwitch(light->DrawFrontFacingVolumetricLight, gobo.mSwitches[2]);
            break;
        }
    }
    mIO.EndBlockRead();
    mIO.EndFieldRead();
}
