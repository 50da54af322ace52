#pragma once
// The library elements of a Collada document by id, without a manager:
// effects, materials, images, geometries, controllers, lights, cameras,
// nodes and animations. Each is handed out as plain data, parsed when it is
// asked for, so an element no instance names is never read.

#include "base/name_set.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/xml_reader.h"
#include "fileio/collada/collada_controller_data.h"
#include "fileio/collada/collada_material_data.h"
#include "fileio/collada/collada_parser.h"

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
    // A node with its subtree, nodes nested deeper than maxDepth cut.
    void ReadNode(int index, OzmColladaNodeData& out, int maxDepth) const;

    // The element itself, for what is not yet read as data.
    OzmXmlElement Element(int index) const;

private:
    struct Entry;
    void Register(OzmXmlElement parent, const char* name, EKind kind, int depth, int maxDepth);

    OzmNameSet mIds{256, true};  // id -> Entry
    OzmArray<Entry*> mEntries;   // owned
};
