#pragma once
// Steps that the axis-system and the unit conversions of a scene share:
// finding a node's camera, light and scene, rewriting skin-cluster and pose
// matrices, and visiting each gathered curve node once.

#include <unordered_set>

#include "base/alloc.h"

class OzmAMatrix;
class OzmAnimCurve;
class OzmAnimCurveNode;
class OzmCamera;
class OzmLight;
class OzmMatrix;
class OzmNode;
class OzmScene;

// The node's default attribute when it is a camera (or a light), else null.
OzmCamera* OzmConversionCameraOf(const OzmNode* node);
OzmLight* OzmConversionLightOf(const OzmNode* node);
// The node's first scene, or null.
OzmScene* OzmConversionSceneOf(const OzmNode* node);
// A name that marks the node a scene conversion may put its whole change on.
bool OzmIsConversionRoot(const OzmNode* node);

// The transform, transform link and transform associate model matrices of
// every cluster of every skin of the node's geometry become left * matrix.
void OzmConvertClusterMatrices(OzmNode* node, const OzmAMatrix& left);

// Every pose entry of the scene that holds a global matrix, or a local one
// of a node directly below the scene's root node (where local and global
// agree), gets left * matrix and is stored again as a global matrix, at the
// end of its pose. Entries whose node is gone are left as they are.
void OzmConvertPoseMatrices(OzmScene* scene, const OzmMatrix& left);

// Every key value and tangent of the curve times factor, in one bracket.
void OzmScaleCurveKeys(OzmAnimCurve* curve, float factor);

// True the first time a curve node is offered: a curve node shared by
// several gathered nodes is converted once, not once per node.
class OzmCurveNodeOnce
{
public:
    bool First(const OzmAnimCurveNode* curveNode) { return mSeen.insert(curveNode).second; }

private:
    std::unordered_set<const OzmAnimCurveNode*, std::hash<const OzmAnimCurveNode*>,
                       std::equal_to<const OzmAnimCurveNode*>, OzmHookAllocator<const OzmAnimCurveNode*>>
        mSeen;
};
