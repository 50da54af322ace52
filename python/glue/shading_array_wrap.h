#pragma once
// OzmSurfaceMaterialArray and OzmTextureArray keep their elements' wrappers
// as an OzmObjectArray does (glue/object_array_wrap.h), so an element whose
// object was destroyed raises instead of being read. Included through the
// module's header code, after the SIP API.

#include "base/ozm_array.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "glue/document_array_wrap.h"  // Fill
#include "glue/object_array_wrap.h"

typedef OzmSurfaceMaterial* OzmSurfaceMaterialPtr;
typedef OzmArray<OzmSurfaceMaterialPtr> OzmSurfaceMaterialArray;
typedef OzmTexture* OzmTexturePtr;
typedef OzmArray<OzmTexturePtr> OzmTextureArray;

namespace ozmArrayWrap {

template <class F>
bool Store(PyObject* self, OzmArray<OzmSurfaceMaterial*>* array, OzmSurfaceMaterial* argument, PyObject* argumentObject,
           F&& store)
{
    return StoreObject(self, array, argument, argumentObject, store);
}

template <class F>
bool Store(PyObject* self, OzmArray<OzmTexture*>* array, OzmTexture* argument, PyObject* argumentObject, F&& store)
{
    return StoreObject(self, array, argument, argumentObject, store);
}

inline bool MergeKeeps(PyObject* self, const OzmArray<OzmSurfaceMaterial*>* array, PyObject* other)
{
    return MergeKeptObjects(self, other) && PruneKept(self, array);
}

inline bool MergeKeeps(PyObject* self, const OzmArray<OzmTexture*>* array, PyObject* other)
{
    return MergeKeptObjects(self, other) && PruneKept(self, array);
}

inline void SetResult(OzmSurfaceMaterial*& result, OzmSurfaceMaterial* const& value)
{
    result = static_cast<OzmSurfaceMaterial*>(LiveElement(value, "OzmSurfaceMaterial"));
}

inline void SetResult(OzmTexture*& result, OzmTexture* const& value)
{
    result = static_cast<OzmTexture*>(LiveElement(value, "OzmTexture"));
}

}  // namespace ozmArrayWrap
