#pragma once
// The library elements of a Collada document by id, without a manager:
// effects, materials, images, geometries, controllers, lights, cameras,
// nodes and animations. Each is handed out as plain data, parsed when it is
// asked for, so an element no instance names is never read.

#include <vector>

#include "base/name_counts.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/system_unit.h"
#include "base/xml_reader.h"
#include "fileio/collada/collada_controller_data.h"
#include "fileio/collada/collada_material_data.h"
#include "fileio/collada/collada_parser.h"

// A <geometry>: its texts and its children in document order, meshes
// counted (each read on its own with OzmColladaLibraries::ReadMesh).
struct OzmColladaGeometryData
{
    struct Item
    {
        enum EKind
        {
            eMesh,
            eAsset,
            eExtra,
            eOther
        };
        EKind mKind = eOther;
        int mMesh = 0;          // eMesh: which <mesh> of the geometry, from 0
        bool mHasUnit = false;  // eAsset: it has a <unit>, mUnit
        OzmSystemUnit mUnit;
        OzmString mName;  // eOther: the element's name
    };
    OzmString mId, mName;
    std::vector<Item> mItems;
};

class OzmColladaLibraries
{
public:
    // The element kinds, in the order their libraries are indexed.
    enum EKind
    {
        eEffect,
        eMaterial,
        eImage,
        eGeometry,
        eController,
        eLight,
        eCamera,
        eNode,
        eAnimation
    };

    OzmColladaLibraries() = default;
    ~OzmColladaLibraries();
    OzmColladaLibraries(const OzmColladaLibraries&) = delete;
    OzmColladaLibraries& operator=(const OzmColladaLibraries&) = delete;

    // Indexes every library of each kind under root in document order,
    // with elements of the kind nested in one another; a later element of
    // an id replaces an earlier one in its place. Elements deeper than
    // maxDepth below their library are left out. The document must outlive
    // what is read from it.
    void Index(OzmXmlElement root, int maxDepth);

    // The index of id (null counts as empty), or -1.
    int Find(const char* id) const;
    // Find(id), when its element is of kind; else -1.
    int Find(const char* id, EKind kind) const;
    int GetCount() const { return mEntries.GetCount(); }
    EKind GetKind(int index) const;
    // Where the element starts in the file.
    long GetLine(int index) const;
    // The element name of a kind: "camera", ...
    static const char* ElementName(EKind kind);

    void ReadCamera(int index, OzmColladaCameraData& out) const;
    void ReadLight(int index, OzmColladaLightData& out) const;
    // A material with the effect its instance names, read with the
    // instance's parameters when that id names an effect.
    void ReadMaterial(int index, OzmColladaMaterialData& out) const;
    void ReadImage(int index, OzmColladaImageData& out) const;
    // A controller (out a new one) and, once its joints can be found, the
    // influences of its first <skin>.
    void ReadController(int index, OzmColladaControllerData& out) const;
    void ReadSkin(int index, OzmColladaSkinData& out) const;
    // A geometry's texts and children, and one of its meshes, read with the
    // material symbols an instance binds (in the node's material order):
    // false when it cannot be kept, problems told through messages.
    void ReadGeometry(int index, OzmColladaGeometryData& out) const;
    bool ReadMesh(int index, int mesh, const OzmArray<const char*>& symbols, OzmColladaMeshData& out,
                  OzmColladaMessages& messages) const;
    // A node with its subtree, nodes nested deeper than maxDepth cut.
    void ReadNode(int index, OzmColladaNodeData& out, int maxDepth) const;

private:
    struct Entry;
    OzmXmlElement Element(int index) const;
    void Register(OzmXmlElement parent, const OzmXmlName& name, EKind kind, int depth, int maxDepth);

    // The mesh ReadMesh read last, so that reading a geometry's meshes in
    // order walks its children once.
    mutable int mLastGeometry = -1, mLastMesh = -1;
    mutable OzmXmlElement mLastMeshElement;
    mutable OzmNameCounts mIds;  // id -> index of mEntries
    OzmArray<Entry*> mEntries;   // owned
};
