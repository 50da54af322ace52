/*
 * Wraps a transform's member without copying it, tying the owner's lifetime to the wrapper.
 */
#include "sipAPIozm.h"

#include "glue/transform_wrap.h"

PyObject* ozmTransformMember(void* member, const sipTypeDef* type, PyObject* owner)
{
    PyObject* wrapper = sipConvertFromType(member, type, NULL);
    if (wrapper != NULL) sipKeepReference(wrapper, 0x7f01, owner);
    return wrapper;
}
