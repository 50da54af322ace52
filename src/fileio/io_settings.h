#pragma once
// OzmIOSettings: the tree of import and export options, an object of the
// manager whose options are properties below its root, named by "|" paths.
// Readers, writers and the plug-in registry only hold and pass it; the
// settings tree itself replaces this declaration.

#include "objects/object.h"

class OzmIOSettings : public OzmObject
{
public:
    OzmIOSettings() = delete;
};
