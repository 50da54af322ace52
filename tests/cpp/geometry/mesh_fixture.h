/*
 * Sets up a manager and an empty mesh for a test and destroys the manager afterwards. Build and
 * TwoTriangles give the mesh its points and polygons, and Edges and Items copy arrays into vectors
 * that gtest can compare and print.
 */
#pragma once
// A manager with one mesh, and helpers that build small meshes.

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "geometry/layer.h"
#include "geometry/mesh.h"
#include "objects/manager.h"

struct MeshTest : ::testing::Test
{
    MeshTest() : mManager(OzmManager::Create()), mMesh(OzmMesh::Create(mManager, "mesh")) {}
    ~MeshTest() override { mManager->Destroy(); }
    // A copy would destroy the same manager a second time.
    MeshTest(const MeshTest&) = delete;
    MeshTest& operator=(const MeshTest&) = delete;

    // Control points 0..points-1 and one polygon per list.
    static void Build(OzmMesh* mesh, int points, std::initializer_list<std::initializer_list<int>> polygons)
    {
        mesh->InitControlPoints(points);
        for (const auto& polygon : polygons)
        {
            mesh->BeginPolygon();
            // Passed on as given, so tests can use -1 or an index past the points.
            for (int c : polygon) mesh->AddPolygon(c);
            mesh->EndPolygon();
        }
    }

    // The triangles (0, 1, 2) and (2, 1, 3) sharing the side 1-2.
    void TwoTriangles() { Build(mMesh, 4, {{0, 1, 2}, {2, 1, 3}}); }

    static std::vector<int> Edges(const OzmMesh* mesh)
    {
        std::vector<int> edges;
        for (int i = 0; i < mesh->GetMeshEdgeCount(); ++i) edges.push_back(mesh->GetMeshEdgeArray().GetAt(i));
        return edges;
    }

    template <class A>
    static std::vector<int> Items(const A& array)
    {
        std::vector<int> items;
        for (int i = 0; i < array.GetCount(); ++i) items.push_back(array.GetAt(i));
        return items;
    }

    // Declared before mMesh because members are initialised in this order and mMesh is created
    // from it.
    OzmManager* mManager;
    OzmMesh* mMesh;
};
