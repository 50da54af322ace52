#pragma once
// Record bodies of native geometry and deformer objects: meshes with
// their layer elements and "Layer" blocks, skins, clusters (also the older
// "Link" layout), blend shapes and blend-shape channels. The record
// families (record_families.h) reach them through geometry_records_impl.h.

class OzmScene;
class OzmStatus;

// The import options that these records read.
struct OzmGeometryReadOptions
{
    bool mStrict = true;
    bool mLink = true;
    bool mShape = true;
    bool mNormal = true;
    bool mBinormal = true;
    bool mTangent = true;
    bool mVertexColor = true;
    bool mPolygroup = true;
    bool mSmoothing = true;
    bool mUserData = true;
    bool mVisibility = true;
    bool mEdgeCrease = true;
    bool mVertexCrease = true;
    bool mHole = true;
    bool mLegacyShapeNormals = true;
};

// Turns every sparse target of scene that has a channel, blend shape and
// base into a full copy of its base: legacy targets get their normals
// regenerated, and a weight that older files keep on a property of the base
// moves to the target's channel.
void OzmCompleteShapes(OzmScene* scene, OzmStatus& status, const OzmGeometryReadOptions& options);
// Connects clusters read from "Link" fields to the nodes their names give.
void OzmBindLinkClusters(OzmScene* scene);
