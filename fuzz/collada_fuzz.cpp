// Collada documents: any bytes open, or fail to open, and read, or fail to
// read, through the reader as the importer drives it, without crashing,
// and a read that says it succeeded leaves no error behind. Every <mesh>
// of a document that parses is also read on its own, and what the mesh
// grammar hands over must hold no index outside the lists it names; so is
// every <node> (without its subtree), <camera> and <light>.

#include <cmath>
#include <cstdint>
#include <string>

#include "base/xml_reader.h"
#include "fileio/collada/collada_parser.h"
#include "fileio/collada/collada_reader.h"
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

// Each item of a node names a child of it; a transform's numbers are all
// finite.
void CheckNode(OzmXmlElement element)
{
    OzmColladaNodeData node;
    OzmColladaParseNode(element, node);
    for (const OzmColladaNodeItem& item : node.mItems)
    {
        OZM_FUZZ_CHECK(item.mElement && item.mElement.Parent().Key() == element.Key(), "node item");
        for (double value : item.mValues) OZM_FUZZ_CHECK(std::isfinite(value), "node number");
    }
}

bool VisitGrammar(OzmXmlElement element, void*)
{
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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OzmFuzzScratch scratch;
    const std::string path = scratch.Path() + "/input.dae";
    OzmFuzzWriteFile(path, std::string(reinterpret_cast<const char*>(data), size));

    OzmXmlReader xml;
    OzmXmlReadOptions options;
    options.mLargeText = true;
    if (xml.ParseMemory(data, size, options)) xml.Walk(xml.Root(), &VisitGrammar, nullptr);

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
