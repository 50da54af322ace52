#pragma once
// OzmSceneValidator: checks a loaded scene (or one geometry object) for data
// the rest of the system cannot use safely. A bit mask picks the checks:
//   0x1      cycles in the node hierarchy (Validate only)
//   0x2      empty animation layers, and the global settings
//   0x4      animation curve keys, and the global settings
//   0x8      mesh polygon-vertex indices
//   0xFFF0   layer elements of geometries and mesh polygon groups
//   0x10000  skinning types; 0x20000 with it: each skin's clusters
//   0x40000  shapes; 0x80000 selection nodes (both inside the geometry pass)
// Each problem becomes one message: status code 8 with the text, and a copy
// in the details list when there is one. In repair mode bad layer elements
// are emptied, faulty skins destroyed and shapes with bad indices emptied.

#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/ozm_types.h"

class OzmCluster;
class OzmGeometryBase;
class OzmLayerElement;
class OzmObject;
class OzmStatus;

// The count a layer element of geometry with the mapping mode should hold:
// 0 for a null geometry or an unknown mapping.
int OzmLayerElementExpectedCount(const OzmGeometryBase* geometry, int mappingMode);

class OzmSceneValidator
{
public:
    static constexpr OzmUInt32 kCycles = 0x1;
    static constexpr OzmUInt32 kAnimLayers = 0x2;
    static constexpr OzmUInt32 kAnimCurves = 0x4;
    static constexpr OzmUInt32 kPolygonVertices = 0x8;
    static constexpr OzmUInt32 kLayerElements = 0xFFF0;
    static constexpr OzmUInt32 kSkins = 0x10000;
    static constexpr OzmUInt32 kClusters = 0x20000;
    static constexpr OzmUInt32 kShapes = 0x40000;
    static constexpr OzmUInt32 kSelectionNodes = 0x80000;
    static constexpr OzmUInt32 kGeometryPass = 0x7FFF8;

    // None of the three is owned; any may be null (a null target passes).
    OzmSceneValidator(OzmObject* target, OzmStatus* status, OzmArray<OzmString*>* details);
    OzmSceneValidator(const OzmSceneValidator&) = delete;
    OzmSceneValidator& operator=(const OzmSceneValidator&) = delete;

    // True when nothing failed. The object checks run even after a cycle.
    bool Validate(OzmUInt32 bits, bool repair);
    // The mesh, NURBS/patch and line checks of one object, named after it.
    bool ValidateObjectArrays(OzmObject* object, OzmUInt32 bits);

    // The last message built, and the repair flag of the last Validate.
    const char* GetMessage() const { return mMessage.Buffer(); }
    bool GetRepair() const { return mRepair; }

    // The individual checks answer true when they found a failure.
    bool CheckMesh(OzmUInt32 bits, OzmObject* object, const char* prefix);
    bool CheckNurbsAndPatch(OzmUInt32 bits, OzmObject* object, const char* prefix);
    bool CheckLine(OzmUInt32 bits, OzmObject* object, const char* prefix);
    bool CheckShapes();
    bool CheckSelectionNodes();
    bool CheckEmptyAnimLayers();
    bool CheckAnimCurves();
    bool CheckGlobalSettings();
    bool CheckCycles();

private:
    struct ElementView;

    bool CheckGeometryLayersAndSkins(OzmUInt32 bits, OzmGeometryBase* geometry, const OzmString& kind);
    bool CheckLayerElements(OzmGeometryBase* geometry, const OzmString& kind, int materialCount);
    bool CheckLayerElement(OzmLayerElement* element, const ElementView& view, int expected, const char* word,
                           const OzmString& prefix, int rule);
    bool CheckCluster(OzmCluster* cluster, int pointCount, const OzmString& prefix);
    bool RunObjectChecks(OzmUInt32 bits);
    // Status (code 8, literal text) and details; the two may be skipped.
    void Report(bool toStatus = true, bool toDetails = true);

    OzmObject* mTarget;
    OzmStatus* mStatus;
    OzmArray<OzmString*>* mDetails;
    OzmString mMessage;
    bool mRepair = false;
};
