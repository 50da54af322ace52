/*
 * Moves ownership of a notification between its Python wrapper and the manager that holds it, and
 * detaches wrappers when the SDK frees one.
 */
#include "sipAPIozm.h"

#include "glue/user_notification_wrap.h"

#include "glue/object_wrap.h"
#include "objects/manager.h"
#include "objects/user_notification.h"

void ozmUserNotificationDestroyed(OzmUserNotification* notification)
{
    ozmDetachFreedWrappers(notification, sipType_OzmUserNotification);
}

bool ozmSetUserNotification(OzmManager* manager, PyObject* managerWrapper, OzmUserNotification* notification,
                            PyObject* notificationWrapper)
{
    // Read before the call that replaces it, as its wrapper is needed afterwards.
    OzmUserNotification* previous = manager->GetUserNotification();
    // A wrapper not owned by Python is accepted only if this manager already holds its
    // notification.
    if (notification && notification != previous &&
        !sipIsPyOwned(reinterpret_cast<sipSimpleWrapper*>(notificationWrapper)))
    {
        PyErr_SetString(PyExc_ValueError, "the notification belongs to another manager");
        return false;
    }
    manager->SetUserNotification(notification);
    // Setting the same notification again must not give it back to Python.
    if (previous && previous != notification)
    {
        PyObject* wrapper = sipGetPyObject(previous, sipType_OzmUserNotification);
        if (wrapper) sipTransferBack(wrapper);
    }
    if (notification) sipTransferTo(notificationWrapper, managerWrapper);
    return true;
}
