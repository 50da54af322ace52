// The node's materials: its source objects of class OzmSurfaceMaterial, in
// connection order. They live with the material class, above the node.

#include <cstring>

#include "geometry/surface_material.h"
#include "scenegraph/node.h"

namespace {

// Built on each call, so it uses the class id in force at that moment.
OzmCriteria MaterialCriteria()
{
    return OzmCriteria::ObjectType(OzmSurfaceMaterial::ClassId);
}

}  // namespace

// Returns the last material index after connecting, not a lookup of the given material: with two
// materials already there, a newly connected third gives 2.
int OzmNode::AddMaterial(OzmSurfaceMaterial* material)
{
    ConnectSrcObject(material);
    return GetMaterialCount() - 1;
}

bool OzmNode::RemoveMaterial(OzmSurfaceMaterial* material)
{
    return DisconnectSrcObject(material);
}

int OzmNode::GetMaterialCount() const
{
    return GetSrcObjectCount(MaterialCriteria());
}

// An index outside the material list gives null. Indices count materials only, skipping other
// source objects.
OzmSurfaceMaterial* OzmNode::GetMaterial(int index) const
{
    const OzmCriteria materials = MaterialCriteria();
    if (index < 0 || index >= GetSrcObjectCount(materials)) return nullptr;
    return static_cast<OzmSurfaceMaterial*>(GetSrcObject(materials, index));
}

void OzmNode::RemoveAllMaterials()
{
    DisconnectAllSrcObject(MaterialCriteria());
}

// The comparison is exact and case-sensitive; among equal names the first in connection order
// wins, and a null name or no match gives -1.
int OzmNode::GetMaterialIndex(const char* name) const
{
    if (!name) return -1;
    const OzmCriteria materials = MaterialCriteria();
    const int count = GetSrcObjectCount(materials);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(GetSrcObject(materials, i)->GetName(), name) == 0) return i;
    return -1;
}
