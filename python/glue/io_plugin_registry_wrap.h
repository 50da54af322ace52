#pragma once
// The glue of OzmIOPluginRegistry (python/sip/fileio/io_plugin_registry.sip):
// reader formats whose readers a Python callable makes. Included through the
// module's header code, after the SIP API.

class OzmIOPluginRegistry;
class OzmManager;

// Detaches the wrapper of a registry that the SDK frees (the manager's, with
// its manager): the module's registry-destroyed hook.
void ozmIOPluginRegistryDestroyed(OzmIOPluginRegistry* registry);

// Registers a reader format for each str of the list extensions, described
// by the str of descriptions at the same place; factory(manager, sub-format,
// format id) makes their readers. firstId and count receive the entries
// added ((-1, 0) when none). False with a Python exception set when a list
// holds something other than str.
bool ozmRegisterPythonReader(OzmIOPluginRegistry& registry, PyObject* factory, PyObject* extensions,
                             PyObject* descriptions, int& firstId, int& count, bool replace);

// A new reader of format formatId for Python, None when the format makes
// none. A reader a Python factory made is its own Python object, given back
// to Python.
PyObject* ozmCreateReader(const OzmIOPluginRegistry& registry, OzmManager& manager, int formatId);
