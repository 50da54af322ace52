#pragma once
// The fields of selection nodes and selection sets beside their
// properties, the same in every native version: the node named by its
// selected object, the in-set flag and the index lists; the members of a
// set by name, selection nodes first.

class OzmIO;
class OzmSelectionNode;
class OzmSelectionSet;

void OzmWriteSelectionNodeFields(OzmIO& io, const OzmSelectionNode& node);
// "IsTheNodeInSet" and the index lists, appended; "Node" is left to the
// connections.
void OzmReadSelectionNodeFields(OzmIO& io, OzmSelectionNode& node);
// "NbMembers" and one "Member" per selection node and per object.
void OzmWriteSelectionSetMembers(OzmIO& io, OzmSelectionSet& set);
// "Model::" or "SelectionNode::" and name without any prefix it has, as
// the next value of the open field.
void OzmWritePrefixedName(OzmIO& io, const char* prefix, const char* name);
