#pragma once
// OzmGeometryBase: the layer container with control points, the base of
// every geometry and of blend-shape targets. It carries the visibility,
// shadow and bounding-box properties, and finds, counts, creates and
// removes elements across all of its layers. Control points and layers
// are its off-loadable content (WriteContentTo / ReadContentFrom).

#include "base/ozm_array.h"
#include "base/string_list.h"
#include "base/vector4.h"
#include "geometry/layer_container.h"
#include "geometry/layer_elements.h"
#include "geometry/pod_buffer.h"

class OzmGeometryBase : public OzmLayerContainer
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmGeometryBase* Create(OzmManager* manager, const char* name);
    static OzmGeometryBase* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The layer-container copy, then an exact copy of the control points.
    OzmObject& CopyFrom(const OzmObject& source) override;
    bool WriteContentTo(OzmUserStream& stream) const override;
    bool ReadContentFrom(OzmUserStream& stream) override;
    void CompactMemory() override;
    void DefineProperties(bool force) override;
    // Frees the control points, then the layers.
    void ClearContent() override;

    // ---- Control points ------------------------------------------------------
    // A negative index reads (0, 0, 0, 0) and writes nothing.
    void InitControlPoints(int count);
    // With leaveUnset the new points are not zeroed: for a caller that
    // writes every one before anything reads them.
    void InitControlPoints(int count, bool leaveUnset);
    void SetControlPointCount(int count);
    // Takes points' storage as the control points (whatever they were),
    // leaving points empty: a reader's parsed array without a copy.
    void AdoptControlPoints(OzmPodBuffer<OzmVector4>& points);
    int GetControlPointsCount() const { return mPointCount; }
    // Writable; null when there are none.
    OzmVector4* GetControlPoints() const { return mPointCount ? mPoints : nullptr; }
    OzmVector4 GetControlPointAt(int index) const;
    // Grows the array to index + 1 points when needed.
    void SetControlPointAt(const OzmVector4& point, int index);
    // Nothing without layers; the normal goes to layer 0's normal element.
    void SetControlPointAt(const OzmVector4& point, const OzmVector4& normal, int index, bool search = false);
    void SetControlPointNormalAt(const OzmVector4& normal, int index, bool search = false);
    // Only while the content is loaded; w is ignored.
    void ComputeBBox();
    unsigned int MemorySize() const;

    // ---- Elements across layers ---------------------------------------------
    // Create: an element in every layer lacking one (the last is answered),
    // or in a new layer when none lacks one. Get: the n-th layer's, in
    // layer order. Remove: empties the first slot holding it; the element
    // stays registered.
#define OZM_GEOMETRY_ELEMENT_FAMILY(Name, Type, Kind)                                                                  \
    Type* CreateElement##Name()                                                                                        \
    {                                                                                                                  \
        return static_cast<Type*>(CreateElementOfType(OzmLayerElement::Kind));                                         \
    }                                                                                                                  \
    Type* GetElement##Name(int n = 0) const                                                                            \
    {                                                                                                                  \
        return static_cast<Type*>(GetElementOfType(n, OzmLayerElement::Kind));                                         \
    }                                                                                                                  \
    int GetElement##Name##Count() const                                                                                \
    {                                                                                                                  \
        return GetLayerCount(OzmLayerElement::Kind);                                                                   \
    }                                                                                                                  \
    bool RemoveElement##Name(Type* element)                                                                            \
    {                                                                                                                  \
        return RemoveElementOfType(element, OzmLayerElement::Kind);                                                    \
    }
    OZM_GEOMETRY_ELEMENT_FAMILY(Normal, OzmLayerElementNormal, eNormal)
    OZM_GEOMETRY_ELEMENT_FAMILY(Binormal, OzmLayerElementBinormal, eBiNormal)
    OZM_GEOMETRY_ELEMENT_FAMILY(Tangent, OzmLayerElementTangent, eTangent)
    OZM_GEOMETRY_ELEMENT_FAMILY(Material, OzmLayerElementMaterial, eMaterial)
    OZM_GEOMETRY_ELEMENT_FAMILY(PolygonGroup, OzmLayerElementPolygonGroup, ePolygonGroup)
    OZM_GEOMETRY_ELEMENT_FAMILY(VertexColor, OzmLayerElementVertexColor, eVertexColor)
    OZM_GEOMETRY_ELEMENT_FAMILY(Smoothing, OzmLayerElementSmoothing, eSmoothing)
    OZM_GEOMETRY_ELEMENT_FAMILY(VertexCrease, OzmLayerElementCrease, eVertexCrease)
    OZM_GEOMETRY_ELEMENT_FAMILY(EdgeCrease, OzmLayerElementCrease, eEdgeCrease)
    OZM_GEOMETRY_ELEMENT_FAMILY(Visibility, OzmLayerElementVisibility, eVisibility)
#undef OZM_GEOMETRY_ELEMENT_FAMILY
    OzmLayerElementHole* CreateElementHole()
    {
        return static_cast<OzmLayerElementHole*>(CreateElementOfType(OzmLayerElement::eHole));
    }
    OzmLayerElementHole* GetElementHole(int n = 0) const
    {
        return static_cast<OzmLayerElementHole*>(GetElementOfType(n, OzmLayerElement::eHole));
    }
    int GetElementHoleCount() const
    {
        return GetLayerCount(OzmLayerElement::eHole);
    }
    OzmLayerElementUserData* GetElementUserData(int n = 0) const
    {
        return static_cast<OzmLayerElementUserData*>(GetElementOfType(n, OzmLayerElement::eUserData));
    }

    // ---- UV sets ---------------------------------------------------------------
    // Null when any UV set already has this name.
    OzmLayerElementUV* CreateElementUV(const char* name,
                                       OzmLayerElement::EType channel = OzmLayerElement::eTextureDiffuse);
    // Layers in order, channels ascending within a layer; eUnknown counts
    // every channel.
    OzmLayerElementUV* GetElementUV(int n = 0, OzmLayerElement::EType channel = OzmLayerElement::eUnknown) const;
    OzmLayerElementUV* GetElementUV(const char* name) const;
    int GetElementUVCount(OzmLayerElement::EType channel = OzmLayerElement::eUnknown) const;
    bool RemoveElementUV(OzmLayerElementUV* element);
    void GetUVSetNames(OzmStringList& names) const;

    // ---- Normals, tangents and binormals -----------------------------------------
    // By control point, or by polygon vertex when count is above 0 and
    // differs from the control-point count; eDirect, n zero items.
    void InitNormals(int count = 0, bool leaveUnset = false);
    void InitTangents(int count = 0, int layerIndex = 0, const char* name = "");
    void InitBinormals(int count = 0, int layerIndex = 0, const char* name = "");
    // Copies the other geometry's element into this one (made when missing).
    void InitNormals(const OzmGeometryBase* other);
    void InitTangents(const OzmGeometryBase* other, int layerIndex = 0);
    void InitBinormals(const OzmGeometryBase* other, int layerIndex = 0);
    bool GetNormals(OzmLayerElementArrayTemplate<OzmVector4>** normals) const;
    bool GetNormalsIndices(OzmLayerElementArrayTemplate<int>** indices) const;
    bool GetTangents(OzmLayerElementArrayTemplate<OzmVector4>** tangents, int layerIndex = 0) const;
    bool GetBinormals(OzmLayerElementArrayTemplate<OzmVector4>** binormals, int layerIndex = 0) const;

    // ---- Elements by kind (the families above) -----------------------------------
    OzmLayerElement* CreateElementOfType(OzmLayerElement::EType type, bool isUV = false);
    OzmLayerElement* GetElementOfType(int n, OzmLayerElement::EType type, bool isUV = false) const;
    bool RemoveElementOfType(OzmLayerElement* element, OzmLayerElement::EType type, bool isUV = false);

    OzmPropertyT<bool> PrimaryVisibility;
    OzmPropertyT<bool> CastShadow;
    OzmPropertyT<bool> ReceiveShadow;
    OzmPropertyT<OzmDouble3> BBoxMin;
    OzmPropertyT<OzmDouble3> BBoxMax;

protected:
    OzmGeometryBase(OzmManager* manager, const char* name) : OzmLayerContainer(manager, name) {}
    ~OzmGeometryBase() override;

private:
    void InitVectors(OzmLayerElement::EType type, int count, int layerIndex, const char* name, bool leaveUnset);
    void CopyVectors(const OzmGeometryBase* other, OzmLayerElement::EType type, int layerIndex);
    OzmLayer* LayerOrAppend(int layerIndex);

    // Keeps the first points, zeroes new ones unless leaveUnset; capacity
    // grows geometrically unless exact.
    void ResizePoints(int count, bool exact, bool leaveUnset = false);
    void FreePoints();

    OzmVector4* mPoints = nullptr;
    int mPointCount = 0;
    int mPointCapacity = 0;
};
