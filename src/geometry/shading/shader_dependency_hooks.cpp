/*
 * Gives shader dependency processing access to the description file locations of binding tables,
 * through a constant hook table that is in effect between the install and remove calls.
 */
#include "geometry/shading/shader_dependency_hooks.h"

#include "geometry/shading/binding_table.h"
#include "scenegraph/processor_shader_dependency.h"

namespace {
OzmProperty DescriptionUrls(OzmObject& object)
{
    // Objects of other classes yield a default-constructed property.
    if (!OzmBindingTable::ClassId.IsValid() || !object.Is(OzmBindingTable::ClassId)) return OzmProperty();
    return static_cast<OzmBindingTable&>(object).DescAbsoluteURL;
}

const OzmShaderDependencyHooks kHooks = {&DescriptionUrls};
}  // namespace

void OzmInstallShaderDependencyHooks()
{
    OzmSetShaderDependencyHooks(&kHooks);
}

void OzmRemoveShaderDependencyHooks()
{
    OzmSetShaderDependencyHooks(nullptr);
}
