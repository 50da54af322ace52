/*
 * Builds small DXF texts for tests and runs scenes through the importer and exporter. Text, Face
 * and Layers return strings that can be joined, and Section wraps such a body in its opening and
 * closing pairs. Session extends the OBJ tests' session with a folder of its own: ImportText
 * writes a text there and imports it, while ExportDxf writes the session's scene to a given path.
 */
#pragma once
// DXF texts built from group pairs, imported and exported through the
// importer and exporter with the notifications they left.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "cpp/fileio/obj/obj_test_util.h"

namespace dxf_test {

using obj_test::ParamId;

// Pairs as "code\nvalue\n" lines: {0, "SECTION"}, {2, "ENTITIES"}, ...
struct Pair
{
    int code;
    std::string value;
};

inline std::string Text(std::initializer_list<Pair> pairs)
{
    std::string text;
    for (const Pair& pair : pairs) text += std::to_string(pair.code) + "\n" + pair.value + "\n";
    return text;
}

// A 3DFACE on layer with colour (omitted when 0) and corners.
inline std::string Face(const std::string& layer, int color, const std::vector<std::vector<double>>& corners)
{
    std::string text = "0\n3DFACE\n8\n" + layer + "\n";
    if (color) text += "62\n" + std::to_string(color) + "\n";
    for (size_t c = 0; c < 4; ++c)
    {
        // Missing corners repeat the last one, so a triangle's fourth corner equals its third. At
        // least one corner of three values is needed. Codes combine axis and corner: y of corner 2
        // goes under 10 * 2 + 2 = 22.
        const std::vector<double>& p = corners[c < corners.size() ? c : corners.size() - 1];
        for (int axis = 0; axis < 3; ++axis)
            text += std::to_string(10 * (axis + 1) + int(c)) + "\n" + std::to_string(p[size_t(axis)]) + "\n";
    }
    return text;
}

inline std::string Section(const std::string& name, const std::string& body)
{
    return "0\nSECTION\n2\n" + name + "\n" + body + "0\nENDSEC\n";
}

inline std::string Layers(const std::vector<std::pair<std::string, int>>& layers)
{
    std::string body = "0\nTABLE\n2\nLAYER\n70\n" + std::to_string(layers.size()) + "\n";
    for (const auto& [name, color] : layers)
        body += "0\nLAYER\n2\n" + name + "\n70\n0\n62\n" + std::to_string(color) + "\n";
    return Section("TABLES", body + "0\nENDTAB\n");
}

struct Session : obj_test::Session
{
    explicit Session(int derivation = 0) { settings->SetIntProp("Import|AdvOptGrp|Dxf|ObjectDerivation", derivation); }
    bool ImportText(const std::string& text)
    {
        WriteBytes(folder / "in.dxf", text);
        return Import(folder / "in.dxf");
    }
    bool ExportDxf(const std::string& path)
    {
        const int format = OzmIOPluginRegistry::Of(manager)->FindWriterIDByExtension("dxf");
        OzmExporter* exporter = OzmExporter::Create(manager, "");
        bool ok = exporter->Initialize(path.c_str(), format, settings);
        if (ok) ok = exporter->Export(scene);
        // The text is fetched before Destroy, because the status belongs to the exporter.
        status = exporter->GetStatus().GetErrorString();
        exporter->Destroy();
        return ok;
    }
    TempFolder folder;
};

// A point of a mesh node in scene space.
inline OzmVector4 World(OzmNode& node, int point)
{
    return node.EvaluateGlobalTransform().MultT(node.GetMesh()->GetControlPointAt(point));
}

}  // namespace dxf_test
