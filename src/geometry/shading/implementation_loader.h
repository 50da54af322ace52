#pragma once
// Loads a shading implementation from its XML description. The root
// element (any name) gives the implementation's name in "render"; its
// children, in document order:
//
//   <language name version/>   <api name version/>   <root_bindings name/>
//   <constants> <float|integer|boolean|string name val/>
//               <color name valR valG valB/> </constants>
//   <bindings target name> <map_interface|map_bindings|map_operator
//               destination source/> <desc val tag/> <code val tag/> </bindings>
//   <operator function name> <map_interface|map_operator|map_constant
//               destination source/> </operator>
//
// Element names compare ignoring case, attribute names exactly; anything
// else is skipped. "val" of desc and code lists locations separated by
// "|", each resolved by the manager's external-reference manager.
//
// The file is read as a plain local file: nothing is fetched over the
// network, no DTD is loaded or validated and no entity is substituted.

class OzmImplementation;
class OzmObject;
class OzmObjectFilter;

// Builds a new implementation in object's manager from the file at path
// and connects it as a source object of object when filter (null: any)
// accepts it; then answers it. Otherwise null: a rejected implementation
// stays in the manager, unconnected. An unreadable or malformed file
// prints "Error: Cannot read file <path>" on the standard output and
// creates nothing.
OzmImplementation* OzmLoadShadingImplementation(const char* path, const OzmObjectFilter* filter, OzmObject* object);
