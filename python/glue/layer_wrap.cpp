/*
 * Builds a Python list of newly allocated UV element copies, one per set the layer reports, each
 * handed to SIP as a new instance.
 */
#include "sipAPIozm.h"

#include "glue/layer_wrap.h"

#include <new>

#include "geometry/layer.h"
#include "geometry/layer_elements.h"

PyObject* ozmUVSetCopies(const OzmLayer& layer)
{
    const OzmArray<OzmLayerElementUV*> sets = layer.GetUVSets();
    PyObject* list = PyList_New(sets.GetCount());
    for (int i = 0; list && i < sets.GetCount(); ++i)
    {
        OzmLayerElementUV* copy = nullptr;
        try
        {
            copy = new OzmLayerElementUV(*sets.GetAt(i), true);
        }
        catch (const std::bad_alloc&)
        {
            PyErr_NoMemory();
        }
        PyObject* item = copy ? sipConvertFromNewType(copy, sipType_OzmLayerElementUV, NULL) : NULL;
        if (!item)
        {
            // No wrapper took the copy over, so it is freed here; clearing the list then releases
            // the items already stored.
            delete copy;
            Py_CLEAR(list);
            break;
        }
        PyList_SET_ITEM(list, i, item);
    }
    return list;
}
