#pragma once
// Record bodies of version-7 geometry and deformer objects: meshes with
// their layer elements and "Layer" blocks, skins, clusters (also the older
// "Link" layout), blend shapes and blend-shape channels.

class OzmGeometry;
class OzmGeometryBase;
class OzmScene;
class OzmIO;
class OzmObject;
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

// Reads the body of object's record (the codec is in its block), after its
// "Properties70". False when the object cannot be kept. Kinds without a
// body of their own answer true and read nothing.
// container is where targets kept inside a mesh record are created.
bool OzmReadGeometryRecordBody(OzmIO& io, OzmStatus& status, const OzmGeometryReadOptions& options, OzmObject* object,
                               OzmObject* container);
// Turns every sparse target of scene that has a channel, blend shape and
// base into a full copy of its base: legacy targets get their normals
// regenerated, and a weight that older files keep on a property of the base
// moves to the target's channel.
void OzmCompleteShapes(OzmScene* scene, OzmStatus& status, const OzmGeometryReadOptions& options);
// Connects clusters read from "Link" fields to the nodes their names give.
void OzmBindLinkClusters(OzmScene* scene);
// Writes the fields that follow object's "Properties70"; exportVersion is
// the year of the export version name (2011 for "OZM201100").
void OzmWriteGeometryRecordBody(OzmIO& io, OzmObject* object, int exportVersion);
// The "Version" a record of object starts with, 0 for none.
int OzmGeometryRecordVersion(const OzmObject* object);

// The count a layer element of geometry with mapping mode should hold.
int OzmLayerElementExpectedCount(const OzmGeometryBase* geometry, int mappingMode);
