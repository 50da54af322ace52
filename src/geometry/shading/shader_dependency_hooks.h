#pragma once
// What the scene graph's shader dependency processor asks of the binding
// tables: the property listing a table's description files. Installed once
// the binding table class is registered.

void OzmInstallShaderDependencyHooks();
void OzmRemoveShaderDependencyHooks();
