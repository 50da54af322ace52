#pragma once
// The SDK's start-up wiring: the one file above every layer, allowed to know
// every subsystem. It defines the manager's start-up steps
// (objects/startup.h) and holds the table of built-in classes.

#include "objects/class_registry.h"

// The built-in classes in registration order, parents before children.
const OzmBuiltInClass* OzmGetBuiltInClasses(int* count);
// The set-up steps that run between rows of that table.
const OzmClassTableStep* OzmGetBuiltInClassSteps(int* count);
