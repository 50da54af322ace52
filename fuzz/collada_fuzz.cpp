// Collada documents: any bytes open, or fail to open, and read, or fail to
// read, through the reader as the importer drives it, without crashing,
// and a read that says it succeeded leaves no error behind. Every <mesh>
// of a document that parses is also read on its own, and what the mesh
// grammar hands over must hold no index outside the lists it names; so is
// every <node> with its subtree, <visual_scene>, <camera> and <light>.
// Each <skin>, <morph>, channel sampler, <effect> and <image> is read alone
// too: what the grammar calls read holds the counts it promises. Every
// element of the library index is read as data by its kind.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/xml_reader.h"
#include "fileio/collada/collada_animation_data.h"
#include "fileio/collada/collada_controller_data.h"
#include "fileio/collada/collada_library_data.h"
#include "fileio/collada/collada_material_data.h"
#include "fileio/collada/collada_parser.h"
#include "fileio/collada/collada_reader.h"
#include "fileio/collada/collada_visual_scene_data.h"
#include "fuzz_input.h"
#include "fuzz_scratch.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

namespace {
struct Quiet : OzmColladaMessages
{
    void Error(const char*) override {}
    void Warning(const char*) override {}
    void Corrupt(const char*) override {}
};

void CheckMesh(const OzmColladaMeshData& data)
{
    for (int i = 0; i < data.mCorners.GetCount(); ++i)
        OZM_FUZZ_CHECK(data.mCorners.GetAt(i) >= 0 && data.mCorners.GetAt(i) < data.PointCount(), "corner");
    for (const OzmColladaLineData* lines : {&data.mLines, &data.mLineStrips})
        for (int i = 0; i < lines->mIndices.GetCount(); ++i)
            OZM_FUZZ_CHECK(lines->mIndices.GetAt(i) >= 0 && lines->mIndices.GetAt(i) < data.PointCount(), "line");
    for (int l = 0; l < data.mLayers.GetCount(); ++l)
    {
        const OzmColladaLayerData* layer = data.mLayers.GetAt(l);
        for (int i = 0; i < layer->mIndices.GetCount(); ++i)
            OZM_FUZZ_CHECK(layer->mIndices.GetAt(i) >= 0 && layer->mIndices.GetAt(i) < layer->ItemCount(), "layer");
    }
}

// Each nested node an item names is one of the node's children, each
// child named once; a transform's numbers are all finite.
void CheckNodeData(const OzmColladaNodeData& node)
{
    size_t named = 0;
    for (const OzmColladaNodeItem& item : node.mItems)
    {
        for (double value : item.mValues) OZM_FUZZ_CHECK(std::isfinite(value), "node number");
        OZM_FUZZ_CHECK(item.mValueCount >= 0 && item.mValueCount <= 16, "node number count");
        if (item.mKind != OzmColladaNodeItem::eNode) continue;
        OZM_FUZZ_CHECK(item.mChild == int(named), "nested node");
        ++named;
    }
    OZM_FUZZ_CHECK(named == node.mChildren.size(), "nested nodes");
    OZM_FUZZ_CHECK(!node.mCut || node.mItems.empty(), "cut node");
    for (const OzmColladaNodeData& child : node.mChildren) CheckNodeData(child);
}

// A node not nested in another is read with its subtree.
void CheckNode(OzmXmlElement element)
{
    if (element.Parent() && element.Parent().Is("node")) return;
    OzmColladaNodeData node;
    OzmColladaParseNode(element, node);
    CheckNodeData(node);
}

// A skin not refused holds every tuple its counts promise.
void CheckSkin(OzmXmlElement element)
{
    OzmColladaSkinData skin;
    OzmColladaParseSkin(element, skin);
    if (skin.mBroken || skin.mLateBroken) return;
    OZM_FUZZ_CHECK(skin.mVertexCount <= skin.mVCount.GetCount(), "skin vcount");
    OZM_FUZZ_CHECK(skin.mJointOffset < skin.mWidth && skin.mWeightOffset < skin.mWidth, "skin offsets");
    OzmInt64 tuples = 0;
    for (int i = 0; i < skin.mVertexCount; ++i) tuples += skin.mVCount.GetAt(i);
    OZM_FUZZ_CHECK(tuples * skin.mWidth <= skin.mV.GetCount(), "skin v");
    OZM_FUZZ_CHECK(skin.mInverseBinds.GetCount() <= skin.mJoints.GetCount(), "skin binds");
}

// Every channel names an animation of the library; a sampler read has as
// many values of every kind as keys, in time order, each finite (and, in
// an ASan run, inside the numbers its source holds).
void CheckSamplers(OzmColladaAnimationLibrary& library)
{
    for (int c = 0; c < library.GetChannelCount(); ++c)
    {
        const OzmColladaAnimationLibrary::Channel& channel = library.GetChannel(c);
        OZM_FUZZ_CHECK(channel.mAnimation >= 0 && channel.mAnimation < library.GetAnimationCount(), "channel");
        OzmColladaSampler sampler;
        OzmString why;
        const EOzmColladaSamplerRead read = library.ReadSampler(c, sampler, why);
        OZM_FUZZ_CHECK(read != eOzmColladaSamplerBroken || why.GetLen() > 0, "sampler why");
        if (read != eOzmColladaSamplerRead) continue;
        OZM_FUZZ_CHECK(sampler.mOutput.mCount == sampler.mKeys, "sampler output");
        OZM_FUZZ_CHECK(!sampler.mNames.GetCount() ||
                           sampler.mNames.GetCount() == OzmInt64(sampler.mNameStride) * sampler.mKeys,
                       "sampler names");
        OZM_FUZZ_CHECK(!sampler.mHasIn || sampler.mIn.mCount == sampler.mKeys, "sampler in");
        OZM_FUZZ_CHECK(!sampler.mHasOut || sampler.mOut.mCount == sampler.mKeys, "sampler out");
        for (int k = 0; k < sampler.mKeys; ++k)
        {
            OZM_FUZZ_CHECK(k == 0 || sampler.Time(k) > sampler.Time(k - 1), "sampler times");
            for (int v = 0; v < sampler.mOutput.mStride; ++v)
                OZM_FUZZ_CHECK(std::isfinite(sampler.Value(k, v)), "sampler value");
            for (const OzmColladaSourceView* tangent : {&sampler.mIn, &sampler.mOut})
                for (int v = 0; v < tangent->mStride && tangent->mValues; ++v)
                    OZM_FUZZ_CHECK(std::isfinite(OzmColladaSampler::At(*tangent, k * tangent->mStride + v)),
                                   "sampler tangent");
        }
    }
}

// An effect read on its own (no material's setparams): a shading element
// is named; only a parameter found has a value from it.
void CheckEffect(OzmXmlElement element)
{
    OzmColladaEffectData effect;
    OzmColladaParseEffect(OzmXmlElement(), element, effect);
    OZM_FUZZ_CHECK(effect.mKind != OzmColladaEffectData::eCommon || effect.mModel.GetLen() > 0, "effect model");
    for (const OzmColladaShadingChannel& channel : effect.mChannels)
        OZM_FUZZ_CHECK(channel.mHasParam || !channel.mParamFound, "effect param");
}

// Each item of a visual scene names an entry of its kind.
void CheckVisualScene(OzmXmlElement element)
{
    OzmColladaVisualSceneData scene;
    OzmColladaParseVisualScene(element, scene, 64);
    using Item = OzmColladaVisualSceneData::Item;
    for (const Item& item : scene.mItems)
    {
        if (item.mKind == Item::eNode)
            OZM_FUZZ_CHECK(item.mIndex >= 0 && size_t(item.mIndex) < scene.mNodes.size(), "scene node");
        if (item.mKind == Item::eTechnique)
            OZM_FUZZ_CHECK(item.mIndex >= 0 && size_t(item.mIndex) < scene.mTechniques.size(), "scene technique");
    }
    for (const OzmColladaNodeData& node : scene.mNodes) CheckNodeData(node);
}

bool VisitGrammar(OzmXmlElement element, void*)
{
    if (element.Is("visual_scene")) CheckVisualScene(element);
    if (element.Is("effect")) CheckEffect(element);
    if (element.Is("image"))
    {
        OzmColladaImageData image;
        OzmColladaParseImage(element, image);
        OZM_FUZZ_CHECK(image.mHasInit || !image.mPathOk, "image init");
        OZM_FUZZ_CHECK(!image.mPathOk || std::strlen(image.mPath.Buffer()) == image.mPath.GetLen(), "image path");
    }
    if (element.Is("skin")) CheckSkin(element);
    if (element.Is("morph"))
    {
        OzmColladaMorphData morph;
        OzmColladaParseMorph(element, morph);
        OZM_FUZZ_CHECK(morph.PairCount() <= morph.mTargets.GetCount(), "morph pairs");
    }
    if (element.Is("node")) CheckNode(element);
    if (element.Is("camera"))
    {
        OzmColladaCameraData camera;
        OzmColladaParseCamera(element, camera);
        OZM_FUZZ_CHECK(camera.mHasCommon || camera.mProjections.empty(), "camera");
    }
    if (element.Is("light"))
    {
        OzmColladaLightData light;
        OzmColladaParseLight(element, light);
        for (const OzmColladaParamGroup& kind : light.mKinds)
            for (const OzmColladaParam& param : kind.mParams)
                for (double value : param.mValues) OZM_FUZZ_CHECK(std::isfinite(value), "light number");
    }
    if (!element.Is("mesh")) return true;
    OzmColladaMeshData data;
    Quiet quiet;
    OzmArray<const char*> symbols;
    symbols.Add("a");
    symbols.Add("b");
    if (OzmColladaParseMesh(element, "fuzz", symbols, data, quiet)) CheckMesh(data);
    return false;
}
// Each indexed id finds its own entry, of its kind; what each kind reads
// keeps its promises: a material's effect only through its instance, a
// geometry's meshes counted in order and each one readable.
void CheckLibraries(OzmXmlElement root)
{
    OzmColladaLibraries libraries;
    libraries.Index(root, 64);
    Quiet quiet;
    OzmArray<const char*> symbols;
    symbols.Add("a");
    for (int i = 0; i < libraries.GetCount(); ++i)
    {
        OZM_FUZZ_CHECK(libraries.GetLine(i) >= 0, "library line");
        switch (libraries.GetKind(i))
        {
        case OzmColladaLibraries::eMaterial:
        {
            OzmColladaMaterialData material;
            libraries.ReadMaterial(i, material);
            OZM_FUZZ_CHECK(libraries.Find(material.mId.Buffer()) == i, "library id");
            OZM_FUZZ_CHECK(material.mHasInstance || !material.mHasEffect, "material effect");
            OZM_FUZZ_CHECK(material.mHasEffect || material.mEffect.mKind == OzmColladaEffectData::eNone,
                           "material effect kind");
            break;
        }
        case OzmColladaLibraries::eController:
        {
            OzmColladaControllerData controller;
            libraries.ReadController(i, controller);
            OZM_FUZZ_CHECK(libraries.Find(controller.mId.Buffer(), OzmColladaLibraries::eController) == i,
                           "library id");
            if (controller.mKind == OzmColladaControllerData::eSkin)
            {
                OzmColladaSkinData skin;
                libraries.ReadSkin(i, skin);
                OZM_FUZZ_CHECK(skin.mSource == controller.mSkinSource, "skin source");
            }
            break;
        }
        case OzmColladaLibraries::eGeometry:
        {
            OzmColladaGeometryData geometry;
            libraries.ReadGeometry(i, geometry);
            int meshes = 0;
            for (const OzmColladaGeometryData::Item& item : geometry.mItems)
            {
                if (item.mKind != OzmColladaGeometryData::Item::eMesh) continue;
                OZM_FUZZ_CHECK(item.mMesh == meshes++, "geometry mesh");
                OzmColladaMeshData data;
                if (libraries.ReadMesh(i, item.mMesh, symbols, data, quiet)) CheckMesh(data);
            }
            OzmColladaMeshData past;
            OZM_FUZZ_CHECK(!libraries.ReadMesh(i, meshes, symbols, past, quiet), "geometry past its meshes");
            break;
        }
        case OzmColladaLibraries::eCamera:
        {
            OzmColladaCameraData camera;
            libraries.ReadCamera(i, camera);
            OZM_FUZZ_CHECK(libraries.Find(camera.mId.Buffer()) == i, "library id");
            break;
        }
        case OzmColladaLibraries::eLight:
        {
            OzmColladaLightData light;
            libraries.ReadLight(i, light);
            OZM_FUZZ_CHECK(libraries.Find(light.mId.Buffer()) == i, "library id");
            break;
        }
        case OzmColladaLibraries::eImage:
        {
            OzmColladaImageData image;
            libraries.ReadImage(i, image);
            OZM_FUZZ_CHECK(libraries.Find(image.mId.Buffer()) == i, "library id");
            break;
        }
        case OzmColladaLibraries::eNode:
        {
            OzmColladaNodeData node;
            libraries.ReadNode(i, node, 64);
            CheckNodeData(node);
            break;
        }
        case OzmColladaLibraries::eEffect:
        case OzmColladaLibraries::eAnimation:
            break;
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OzmFuzzScratch scratch;
    const std::string path = scratch.Path() + "/input.dae";
    OzmFuzzWriteFile(path, std::string(reinterpret_cast<const char*>(data), size));

    OzmXmlReader xml;
    OzmXmlReadOptions options;
    options.mLargeText = true;
    if (xml.ParseMemory(data, size, options))
    {
        OzmColladaAnimationLibrary animations;
        animations.Parse(xml.Root(), 64);
        CheckSamplers(animations);
        xml.Walk(xml.Root(), &VisitGrammar, nullptr);
        CheckLibraries(xml.Root());
    }

    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmStatus status;
    {
        OzmReaderCollada reader(*manager, 0, status);
        if (reader.FileOpen(path.c_str()))
        {
            const bool read = reader.Read(scene);
            OZM_FUZZ_CHECK(!read || !status.Error(), status.GetErrorString());
            reader.FileClose();
        }
    }
    manager->Destroy();
    return 0;
}
