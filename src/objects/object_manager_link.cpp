/*
 * Forwards requests from objects to their manager and settles what happens when that pointer is
 * null: no object, no text, nothing forgotten, or the message destroyed here.
 */
#include "objects/object_manager_link.h"

#include "base/message.h"
#include "base/message_emitter.h"
#include "objects/manager.h"
#include "objects/object.h"

OzmObject* OzmManagerCreateObject(OzmManager* manager, const OzmClassId& classId, const char* name,
                                  OzmObject* container, const OzmObject* source)
{
    return manager ? manager->CreateNewObjectFromClassId(classId, name, container, source) : nullptr;
}

void OzmManagerForgetObject(OzmManager* manager, OzmObject* object)
{
    if (manager) manager->ForgetObject(object);
}

const char* OzmManagerLocalize(OzmManager* manager, const char* id)
{
    if (!manager || !id) return nullptr;
    // The manager answers the id itself when no catalogue knows it.
    const char* text = manager->Localize(id);
    // Compares pointers, not characters, so a translation spelled like the id but stored elsewhere
    // still counts as found.
    return text == id ? nullptr : text;
}

void OzmManagerEmitMessage(OzmManager* manager, OzmMessage* message)
{
    if (manager)
        manager->GetMessageEmitter()->Emit(message);
    else if (message)
        message->Destroy();
}
