#pragma once
// What objects ask of their manager, each behind one function so the
// manager can answer once it keeps its object lists.

class OzmClassId;
class OzmManager;
class OzmMessage;
class OzmObject;

// A new object of the class, made by the class's allocate function;
// connected as a source of container when one is given.
OzmObject* OzmManagerCreateObject(OzmManager* manager, const OzmClassId& classId, const char* name,
                                  OzmObject* container, const OzmObject* source);
// The manager stops listing the object (it is being destroyed).
void OzmManagerForgetObject(OzmManager* manager, OzmObject* object);
// The manager's translation of id; null: none available.
const char* OzmManagerLocalize(OzmManager* manager, const char* id);
// Posts message through the manager's emitter, which destroys it; without
// a manager the message is destroyed unread.
void OzmManagerEmitMessage(OzmManager* manager, OzmMessage* message);
