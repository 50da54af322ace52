#pragma once
// The steps of a manager's life that reach the subsystems above the object
// model. The SDK's start-up file (src/sdk_startup.cpp), the one place that
// knows every subsystem, defines them; the manager calls them, which also
// keeps that file in every program linked with the static library.

#include "objects/class_registry.h"
#include "objects/class_roles.h"

class OzmManager;
class OzmManagerService;
class OzmObject;

// First manager of the process, before the symbol pool: the process-wide
// pools of the higher subsystems.
void OzmStartupCreatePools();
// Last manager, after the symbol pool.
void OzmStartupDestroyPools();

// The class that plays role (see objects/class_roles.h); null for none.
const OzmClassId* OzmStartupClassOfRole(EOzmClassRole role);

// Every manager: its IO plug-in registry, which the manager owns.
OzmManagerService* OzmStartupCreateIOPluginRegistry(OzmManager* manager);

// First manager: the built-in classes in table order, with the steps that
// run between rows, entered into the manager's file-class map.
void OzmStartupRegisterClasses(OzmFileClassMap* fileClasses);
// Every later manager: the built-in classes entered into its own file-class
// map, so that files read into it find the same classes.
void OzmStartupEnterFileClasses(OzmFileClassMap* fileClasses);
// Last manager: undoes the steps, empties the class set and makes the
// built-in slots invalid.
void OzmStartupUnregisterClasses();

// First thing at a manager's end: waits for the work that other threads
// still do for it (non-blocking imports and exports), which uses its objects.
void OzmStartupFinishWorkFor(OzmManager* manager);
// First thing in an object's Destroy: waits for the work that other threads
// still do with it (a non-blocking import or export that it runs or that
// reads into it or writes it). Cheap while no such work runs.
void OzmStartupFinishWorkOf(OzmObject* object);
