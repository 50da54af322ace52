// OzmMesh: edge and vertex creases and polygon holes, kept in the first
// layer that holds such an element.

#include "geometry/layer.h"
#include "geometry/mesh.h"

namespace {
// The element's direct array when the element has the mapping the values
// need and stores them directly; null otherwise.
template <class T>
OzmLayerElementArrayTemplate<T>* Usable(OzmLayerElementTemplate<T>* element, OzmLayerElement::EMappingMode mapping)
{
    // The callers use an edge, point or polygon number as the position in the direct array, which
    // holds only when no index array stands in between, so an indexed element is refused.
    if (!element || element->GetMappingMode() != mapping || element->GetReferenceMode() != OzmLayerElement::eDirect)
        return nullptr;
    return element->GetDirectArrayPointer();
}

// An unusable element or a number out of range reads as T(), which is 0.0 for a crease and false
// for a hole, so a caller cannot tell a missing value from a stored zero. The mesh's own count and
// the array's count are both checked because they may differ.
template <class T>
T GetValue(OzmLayerElementArrayTemplate<T>* values, int index, int limit)
{
    if (!values || index < 0 || index >= limit || index >= values->GetCount()) return T();
    return values->GetAt(index);
}

// The array is not grown to fit: with 4 values stored, setting index 5 returns false even when the
// mesh has 10 edges.
template <class T>
bool SetValue(OzmLayerElementArrayTemplate<T>* values, int index, int limit, T value)
{
    if (!values || values->GetCount() == 0 || index < 0 || index >= limit || index >= values->GetCount()) return false;
    values->SetAt(index, value);
    // The write itself reports nothing that is used here; the array's status afterwards decides
    // the result.
    return values->GetStatus() == LockAccessStatus::eSuccess;
}

// Copies as many values as both arrays have. With 6 stored and 4 given, entries 0 to 3 change and
// 4 and 5 stay; with 10 given, the last 4 are ignored.
template <class T>
bool SetValues(OzmLayerElementArrayTemplate<T>* values, const OzmArray<T>* given)
{
    if (!values || !given || values->GetCount() == 0) return false;
    const int count = values->GetCount() < given->GetCount() ? values->GetCount() : given->GetCount();
    for (int i = 0; i < count; ++i) values->SetAt(i, given->GetAt(i));
    return true;
}

// A null out turns the call into a test for a usable element. On failure *out is left as it was.
template <class T>
bool GetValues(OzmLayerElementArrayTemplate<T>* values, OzmLayerElementArrayTemplate<T>** out)
{
    if (!values) return false;
    if (out) *out = values;
    return true;
}
}  // namespace

// A lambda called on the spot lets the macro stand as one argument while the layer is looked up
// once. With no such layer the typed null still lets Usable deduce its value type, and the helpers
// above accept the null result.
#define OZM_MESH_LAYER_VALUES(Getter, Kind, Mapping)                                                                   \
    [this]() {                                                                                                         \
        OzmLayer* layer = GetLayer(0, OzmLayerElement::Kind);                                                          \
        return Usable(layer ? layer->Getter() : nullptr, OzmLayerElement::Mapping);                                    \
    }()

double OzmMesh::GetEdgeCreaseInfo(int edge) const
{
    return GetValue(OZM_MESH_LAYER_VALUES(GetEdgeCrease, eEdgeCrease, eByEdge), edge, GetMeshEdgeCount());
}

bool OzmMesh::GetEdgeCreaseInfoArray(OzmLayerElementArrayTemplate<double>** values) const
{
    return GetValues(OZM_MESH_LAYER_VALUES(GetEdgeCrease, eEdgeCrease, eByEdge), values);
}

bool OzmMesh::SetEdgeCreaseInfo(int edge, double value)
{
    return SetValue(OZM_MESH_LAYER_VALUES(GetEdgeCrease, eEdgeCrease, eByEdge), edge, GetMeshEdgeCount(), value);
}

bool OzmMesh::SetEdgeCreaseInfoArray(const OzmArray<double>* values)
{
    // No mesh count limits this copy, unlike the single-value setter; the stored array's length
    // does.
    return SetValues(OZM_MESH_LAYER_VALUES(GetEdgeCrease, eEdgeCrease, eByEdge), values);
}

double OzmMesh::GetVertexCreaseInfo(int controlPoint) const
{
    return GetValue(OZM_MESH_LAYER_VALUES(GetVertexCrease, eVertexCrease, eByControlPoint), controlPoint,
                    GetControlPointsCount());
}

bool OzmMesh::GetVertexCreaseInfoArray(OzmLayerElementArrayTemplate<double>** values) const
{
    return GetValues(OZM_MESH_LAYER_VALUES(GetVertexCrease, eVertexCrease, eByControlPoint), values);
}

bool OzmMesh::SetVertexCreaseInfo(int controlPoint, double value)
{
    return SetValue(OZM_MESH_LAYER_VALUES(GetVertexCrease, eVertexCrease, eByControlPoint), controlPoint,
                    GetControlPointsCount(), value);
}

bool OzmMesh::SetVertexCreaseInfoArray(const OzmArray<double>* values)
{
    return SetValues(OZM_MESH_LAYER_VALUES(GetVertexCrease, eVertexCrease, eByControlPoint), values);
}

bool OzmMesh::GetPolyHoleInfo(int polygon) const
{
    return GetValue(OZM_MESH_LAYER_VALUES(GetHole, eHole, eByPolygon), polygon, GetPolygonCount());
}

bool OzmMesh::GetPolyHoleInfoArray(OzmLayerElementArrayTemplate<bool>** values) const
{
    return GetValues(OZM_MESH_LAYER_VALUES(GetHole, eHole, eByPolygon), values);
}

bool OzmMesh::SetPolyHoleInfo(int polygon, bool hole)
{
    return SetValue(OZM_MESH_LAYER_VALUES(GetHole, eHole, eByPolygon), polygon, GetPolygonCount(), hole);
}

bool OzmMesh::SetPolyHoleInfoArray(const OzmArray<bool>* values)
{
    return SetValues(OZM_MESH_LAYER_VALUES(GetHole, eHole, eByPolygon), values);
}

#undef OZM_MESH_LAYER_VALUES
