#pragma once
// The glue of OzmUserNotification (python/sip/objects/user_notification.sip)
// and of the manager's notification. Included through the module's header
// code, after the SIP API.

class OzmManager;
class OzmUserNotification;

// Detaches the wrappers of a notification that the SDK frees: the module's
// notification-destroyed hook.
void ozmUserNotificationDestroyed(OzmUserNotification* notification);

// Hands notification (null: none) over to the manager, which owns what it
// holds: its Python object stays alive while it is set, and the one it
// replaces, if made from Python, goes back to its Python object. One that
// another manager holds is refused (both would free it). False with a
// Python exception set on failure.
bool ozmSetUserNotification(OzmManager* manager, PyObject* managerWrapper, OzmUserNotification* notification,
                            PyObject* notificationWrapper);
