#pragma once
// OzmDxfScene: builds the faces a DXF parser reads into a scene, grouped
// into one node per layer, per entity or per block (with a node per
// INSERT), with colour materials from the colour indexes. DXF's z-up
// positions (x, y, z) become (x, z, -y); with the reference node, a node
// "Ozm_Root" turned 90 degrees about x turns them back. What is skipped is
// told as a notice of the read report, at its line.

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/ozm_types.h"
#include "fileio/assemble/mesh_assembly.h"
#include "fileio/renaming_strategy.h"

class OzmDxfParser;
class OzmMesh;
class OzmNode;
class OzmReadReport;
class OzmScene;
class OzmStatus;
class OzmSurfaceMaterial;
struct OzmDxfFace;
struct OzmDxfInsert;
struct OzmReadStop;

class OzmDxfScene
{
public:
    enum EDerivation
    {
        eByLayer,
        eByEntity,
        eByBlock
    };
    struct Options
    {
        int mDerivation = eByLayer;
        bool mWeld = true;  // equal corners of one mesh are one point
        bool mReferenceNode = true;
    };

    // report tells the notices; status and stop a failure. All outlive
    // the scene.
    OzmDxfScene(OzmReadReport& report, OzmStatus& status, OzmReadStop& stop, OzmScene& scene);

    // Reads the text through parser into the scene. False with status and
    // stop told when the text is cut or a node cannot be made.
    bool Build(OzmDxfParser& parser, const Options& options);

private:
    // Faces gathered for one mesh: its points, in the assembly, and per
    // face its corner count, colour and point indexes.
    struct Lists
    {
        OzmMeshAssembly mAssembly;
        std::vector<int> mFaces;
    };
    struct LayerLists
    {
        std::string mName;  // as first met
        Lists mLists;
    };

    bool Fail();
    // A notice at the line of the text's offset at (a pair's start).
    void Notify(const std::string& text, size_t at);
    std::string UniqueName(const char* name);
    // Tells the faces the last polyline left out, if any.
    void NotifyDropped();
    void NewLists(Lists& lists, bool weld);

    // The face's distinct corners in reverse order as (x, z, -y, 1)
    // relative to base, and their count: 0 for a face of fewer than three.
    static int FaceCorners(const OzmDxfFace& face, const double base[3], OzmVector4 corners[4]);
    void AddFace(Lists& lists, const OzmVector4* corners, int count, int color);
    // The polyline the parser read last, its points moved by base (in
    // scene axes).
    void AddPolyline(Lists& lists, const double* base);
    Lists& LayerListsFor(std::string_view layer);

    bool EntitiesByLayer();
    bool EntitiesByEntity();
    // A node of its own for one entity, holding the mesh makeMesh(node)
    // gives, or dropped when it gives none: false when no node can be made.
    template <class MakeMesh>
    bool EntityNode(const char* name, MakeMesh makeMesh);
    bool BlockEntities(const std::string& name, OzmNode* parent, const OzmDxfInsert& insert, const double base[3],
                       bool topLevel);
    bool DoInsert(OzmNode* parent, const double base[3]);

    OzmSurfaceMaterial* ColorMaterial(int color);
    // Mesh builders: each gives the node its materials and answers the
    // mesh, or null (having destroyed what it made).
    OzmMesh* BuildFromLists(Lists& lists, OzmNode& node, bool winding);
    OzmMesh* FaceMesh(const OzmVector4* corners, int count, int color, OzmNode& node);
    // The mesh assembly builds, or null (the reason in the status).
    OzmMesh* MeshOf(OzmMeshAssembly& assembly);

    OzmReadReport& mReport;
    OzmStatus& mStatus;
    OzmReadStop& mStop;
    OzmScene& mScene;
    OzmDxfParser* mParser = nullptr;
    OzmNode* mParent = nullptr;
    size_t mNoticeAt = 0;  // the offset of the notice being told
    bool mWeld = true;
    std::array<OzmSurfaceMaterial*, 256> mColorMaterials;
    int mMaterialCount = 0;
    OzmRenamingStrategyNumber mRenaming;
    std::vector<std::string> mInserting;  // the blocks being read, outermost first
    OzmUInt64 mPairBudget = 0;
    bool mBudgetTold = false;
    std::map<std::string, LayerLists> mLayerLists;
    std::string_view mLastLayer;  // in the text
    Lists* mLastLists = nullptr;
    // Scratch.
    std::string mKey;
    std::vector<int> mCorners;
};
