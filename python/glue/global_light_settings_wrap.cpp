#include "sipAPIozm.h"

#include "glue/global_light_settings_wrap.h"

#include "objects/status.h"

namespace {

// The settings' wrapper keeps its plane views under this key; each view
// keeps the settings' wrapper alive under the positive one.
const int kPlaneViewsKey = -0x7e20;
const int kSettingsKey = 0x7e20;
// A sharing settings object keeps the wrapper it was made from here (the
// copy constructor's KeepReference in the .sip file).
const int kSharedFromKey = 0x7e21;

// Settings sharing one record keep their plane views in one place: the
// wrapper the first of them was made from.
PyObject* RecordWrapper(PyObject* settingsWrapper)
{
    for (;;)
    {
        PyObject* from = sipGetReference(settingsWrapper, kSharedFromKey);
        if (!from) return settingsWrapper;
        Py_DECREF(from);  // kept alive by the sharer
        settingsWrapper = from;
    }
}

// A view of a stored plane, remembered by the settings' wrapper.
PyObject* ShadowPlaneView(PyObject* settingsWrapper, void* plane)
{
    settingsWrapper = RecordWrapper(settingsWrapper);
    PyObject* views = sipGetReference(settingsWrapper, kPlaneViewsKey);
    if (!views || !PyList_Check(views))
    {
        Py_XDECREF(views);
        views = PyList_New(0);
        if (!views) return NULL;
        sipKeepReference(settingsWrapper, kPlaneViewsKey, views);
    }
    PyObject* view = sipConvertFromType(plane, sipType_OzmGlobalLightSettings_ShadowPlane, NULL);
    // Views that only the list still holds are dropped, so repeated reads do
    // not grow it; a view already listed is not listed twice.
    bool listed = false;
    for (Py_ssize_t i = PyList_GET_SIZE(views); view && i-- > 0;)
    {
        PyObject* item = PyList_GET_ITEM(views, i);
        if (item == view)
            listed = true;
        else if (Py_REFCNT(item) == 1 && PyList_SetSlice(views, i, i + 1, NULL) < 0)
            Py_CLEAR(view);
    }
    if (view && !listed && PyList_Append(views, view) < 0) Py_CLEAR(view);
    Py_DECREF(views);
    // The view keeps the settings' wrapper alive.
    if (view) sipKeepReference(view, kSettingsKey, settingsWrapper);
    return view;
}

// Detaches every plane view that the settings' wrapper handed out.
void DetachShadowPlaneViews(PyObject* settingsWrapper)
{
    settingsWrapper = RecordWrapper(settingsWrapper);
    PyObject* views = sipGetReference(settingsWrapper, kPlaneViewsKey);
    if (views && PyList_Check(views))
    {
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(views); ++i)
        {
            PyObject* view = PyList_GET_ITEM(views, i);
            if (!PyObject_TypeCheck(view, sipSimpleWrapper_Type)) continue;
            // The vectors read from the plane are views into it as well.
            for (const char* member : {"mOrigin", "mNormal"})
            {
                if (sipGetAddress(reinterpret_cast<sipSimpleWrapper*>(view)) == NULL) break;
                PyObject* vector = PyObject_GetAttrString(view, member);
                if (vector && PyObject_TypeCheck(vector, sipSimpleWrapper_Type))
                {
                    sipSimpleWrapper* wrapper = reinterpret_cast<sipSimpleWrapper*>(vector);
                    sipInstanceDestroyedEx(&wrapper);
                }
                else
                {
                    PyErr_Clear();
                }
                Py_XDECREF(vector);
            }
            if (sipGetAddress(reinterpret_cast<sipSimpleWrapper*>(view)) != NULL)
            {
                sipSimpleWrapper* wrapper = reinterpret_cast<sipSimpleWrapper*>(view);
                sipInstanceDestroyedEx(&wrapper);
            }
        }
        PyList_SetSlice(views, 0, PyList_GET_SIZE(views), NULL);
    }
    Py_XDECREF(views);
}

}  // namespace

PyObject* ozmGetShadowPlane(PyObject* self, OzmGlobalLightSettings* settings, int index, OzmStatus* status)
{
    OzmGlobalLightSettings::ShadowPlane* plane = settings->GetShadowPlane(index, status);
    if (!plane) Py_RETURN_NONE;
    return ShadowPlaneView(self, plane);
}

void ozmRestoreDefaultLightSettings(PyObject* self, OzmGlobalLightSettings* settings)
{
    DetachShadowPlaneViews(self);
    settings->RestoreDefaultSettings();
}

void ozmAddShadowPlane(PyObject* self, OzmGlobalLightSettings* settings,
                       const OzmGlobalLightSettings::ShadowPlane& plane)
{
    DetachShadowPlaneViews(self);
    settings->AddShadowPlane(plane);
}

void ozmRemoveAllShadowPlanes(PyObject* self, OzmGlobalLightSettings* settings)
{
    DetachShadowPlaneViews(self);
    settings->RemoveAllShadowPlanes();
}
