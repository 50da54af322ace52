/*
 * Wraps a character's control set without giving Python ownership, and makes each wrapper hold the
 * other under opposite keys.
 */
#include "sipAPIozm.h"

#include "glue/character_wrap.h"

#include "animation/character/control_set.h"

PyObject* ozmControlSetView(PyObject* characterWrapper, OzmControlSet* set)
{
    const int kControlSetKey = -0x7e40;
    PyObject* view = sipConvertFromType(set, sipType_OzmControlSet, NULL);
    if (view)
    {
        sipKeepReference(characterWrapper, kControlSetKey, view);
        sipKeepReference(view, -kControlSetKey, characterWrapper);
    }
    return view;
}
