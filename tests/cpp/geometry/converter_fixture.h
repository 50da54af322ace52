#pragma once
// A manager, a converter and helpers that build and read small meshes for
// the converter tests.

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

#include "geometry/converter.h"
#include "geometry/layer.h"
#include "geometry/mesh.h"
#include "objects/manager.h"

struct ConverterTest : ::testing::Test
{
    ConverterTest() : mManager(OzmManager::Create()), mConverter(mManager) {}
    ~ConverterTest() override { mManager->Destroy(); }
    ConverterTest(const ConverterTest&) = delete;
    ConverterTest& operator=(const ConverterTest&) = delete;

    // A mesh with the points given and one polygon per list.
    OzmMesh* NewMesh(std::initializer_list<std::array<double, 3>> points,
                     std::initializer_list<std::initializer_list<int>> polygons, const char* name = "mesh")
    {
        OzmMesh* mesh = OzmMesh::Create(mManager, name);
        mesh->InitControlPoints(int(points.size()));
        int i = 0;
        for (const auto& p : points) mesh->SetControlPointAt(OzmVector4(p[0], p[1], p[2]), i++);
        for (const auto& polygon : polygons)
        {
            mesh->BeginPolygon();
            for (int c : polygon) mesh->AddPolygon(c);
            mesh->EndPolygon();
        }
        return mesh;
    }

    // The unit quad in z = 0, counter-clockwise seen from +z.
    OzmMesh* UnitQuad() { return NewMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}); }

    // A quad (0 1 2 3) and a pentagon (1 4 5 6 2) sharing the side 1-2.
    OzmMesh* QuadAndPentagon()
    {
        return NewMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0.5, 0}, {2, 1, 0}},
                       {{0, 1, 2, 3}, {1, 4, 5, 6, 2}});
    }

    // The polygons as lists of control points.
    static std::vector<std::vector<int>> Polygons(const OzmMesh* mesh)
    {
        std::vector<std::vector<int>> polygons;
        for (int p = 0; p < mesh->GetPolygonCount(); ++p)
        {
            std::vector<int> corners;
            for (int i = 0; i < mesh->GetPolygonSize(p); ++i) corners.push_back(mesh->GetPolygonVertex(p, i));
            polygons.push_back(corners);
        }
        return polygons;
    }

    template <class A>
    static std::vector<int> Ints(const A& array)
    {
        std::vector<int> items;
        for (int i = 0; i < array.GetCount(); ++i) items.push_back(array.GetAt(i));
        return items;
    }

    // Whether the manager still holds the object.
    bool Alive(const OzmObject* object) const
    {
        for (int i = 0; i < mManager->GetObjectCount(); ++i)
            if (mManager->GetObject(i) == object) return true;
        return false;
    }

    // A by-edge smoothing element on layer 0 with the values given.
    static OzmLayerElementSmoothing* EdgeSmoothing(OzmMesh* mesh, std::initializer_list<int> values)
    {
        if (mesh->GetLayerCount() == 0) mesh->CreateLayer();
        OzmLayerElementSmoothing* smoothing = OzmLayerElementSmoothing::Create(mesh, "");
        smoothing->SetMappingMode(OzmLayerElement::eByEdge);
        for (int v : values) smoothing->GetDirectArray().Add(v);
        mesh->GetLayer(0)->SetSmoothing(smoothing);
        return smoothing;
    }

    OzmManager* mManager;
    OzmGeometryConverter mConverter;
};
