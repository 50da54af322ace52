#pragma once
// The nodes below a root by name, found as root.FindChild(name, true)
// finds them (the first in depth-first order wins), with one walk of the
// tree made at the first lookup: for readers that resolve many names.

#include "base/name_set.h"

class OzmNode;

class OzmNodeNameIndex
{
public:
    explicit OzmNodeNameIndex(const OzmNode& root) : mRoot(root) {}

    // The tree must not change between the first lookup and the last.
    OzmNode* Find(const char* name);

private:
    const OzmNode& mRoot;
    OzmNameSet mNodes{64, true};
    bool mBuilt = false;
};
