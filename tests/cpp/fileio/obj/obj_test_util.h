#pragma once
// OBJ files in a temporary folder imported and exported through the
// importer and exporter, with the notifications they left.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/io_plugin_registry.h"
#include "fileio/io_settings.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace obj_test {

// A table row's stable id as the test's name.
template <class Row>
std::string ParamId(const ::testing::TestParamInfo<Row>& info)
{
    return info.param.id;
}

struct Session
{
    Session() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene"))
    {
        OzmUserNotification::Create(manager, nullptr, "");
        settings = OzmIOSettings::Create(manager, "settings");
    }
    ~Session() { manager->Destroy(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Imports path into scene; status holds what the importer said.
    bool Import(const std::string& path)
    {
        OzmImporter* importer = OzmImporter::Create(manager, "");
        bool ok = importer->Initialize(path.c_str(), -1, settings);
        if (ok) ok = importer->Import(scene);
        status = importer->GetStatus().GetErrorString();
        code = importer->GetStatus().GetCode();
        importer->Destroy();
        return ok;
    }

    bool Export(const std::string& path)
    {
        OzmIOPluginRegistry* registry = OzmIOPluginRegistry::Of(manager);
        const int format = registry->FindWriterIDByExtension("obj");
        OzmExporter* exporter = OzmExporter::Create(manager, "");
        bool ok = exporter->Initialize(path.c_str(), format, settings);
        if (ok) ok = exporter->Export(scene);
        status = exporter->GetStatus().GetErrorString();
        exporter->Destroy();
        return ok;
    }

    // Every detail of the file entry, joined.
    std::string Notes() const
    {
        std::string text;
        OzmUserNotification* notification = manager->GetUserNotification();
        const OzmAccumulatorEntry* entry =
            notification ? notification->GetEntry(OzmUserNotification::eFileIONotify) : nullptr;
        for (int i = 0; entry && i < entry->GetDetailCount(); ++i) text += entry->GetDetail(i).Buffer();
        return text;
    }

    // The nodes with meshes, depth first.
    std::vector<OzmNode*> MeshNodes() const
    {
        std::vector<OzmNode*> nodes;
        Collect(scene->GetRootNode(), nodes);
        return nodes;
    }

    OzmManager* manager;
    OzmScene* scene;
    OzmIOSettings* settings;
    std::string status;
    OzmStatus::EStatusCode code = OzmStatus::eSuccess;

private:
    static void Collect(OzmNode* node, std::vector<OzmNode*>& nodes)
    {
        if (node->GetMesh()) nodes.push_back(node);
        for (int i = 0; i < node->GetChildCount(); ++i) Collect(node->GetChild(i), nodes);
    }
};

// The positions of a polygon's corners, "x y z" each, joined by "|".
inline std::string PolygonText(const OzmMesh& mesh, int polygon)
{
    std::string text;
    for (int k = 0; k < mesh.GetPolygonSize(polygon); ++k)
    {
        const OzmVector4 p = mesh.GetControlPointAt(mesh.GetPolygonVertex(polygon, k));
        char corner[96];
        std::snprintf(corner, sizeof(corner), "%s%g %g %g", k ? "|" : "", p[0], p[1], p[2]);
        text += corner;
    }
    return text;
}

}  // namespace obj_test
