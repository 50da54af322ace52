/*
 * Writes and reads the index lists and in-set flag of a selection node, and writes the names that
 * identify a node's object and a set's members. Names go out through one helper that gives each
 * exactly the prefix asked for. An empty index list produces no field, and a missing field adds
 * nothing on reading, so the two sides agree without a count in the file. Nodes are written before
 * direct objects in a set.
 */
#include "fileio/native/records/selection_fields.h"

#include <cstring>

#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "fileio/native/codec/ozm_io.h"
#include "scenegraph/selection.h"

namespace {
// Appends every value of the field to list; the values are already in
// memory, so the list grows no further than the file's own content.
void ReadIndexList(OzmIO& io, const char* name, OzmArray<int>& list)
{
    // A missing field leaves the list as it is.
    if (!io.BeginFieldRead(name)) return;
    // Taken once before the loop, because each read lowers the number of values remaining.
    const int count = io.GetRemainingValueCount();
    for (int i = 0; i < count; ++i) list.Add(io.ReadValueInt());
    io.EndFieldRead();
}

void WriteIndexList(OzmIO& io, const char* name, const OzmArray<int>& list)
{
    if (list.GetCount() == 0) return;
    io.BeginFieldWrite(name);
    for (int i = 0; i < list.GetCount(); ++i) io.WriteValueInt(list.GetAt(i));
    io.EndFieldWrite();
}
}  // namespace

void OzmWritePrefixedName(OzmIO& io, const char* prefix, const char* name)
{
    // Cuts after the first "::" only: "Model::Cube" gives "Cube", while "A::B::C" gives "B::C".
    // The name must not be null, since strstr reads it.
    const char* mark = std::strstr(name, "::");
    OzmString text(prefix);
    text += mark ? mark + 2 : name;
    io.WriteValueString(text.Buffer());
}

void OzmWriteSelectionNodeFields(OzmIO& io, const OzmSelectionNode& node)
{
    OzmObject* selected = node.GetSelectionObject();
    io.BeginFieldWrite("Node");
    // Without a selected object the node's own name is written, still under "Model::".
    OzmWritePrefixedName(io, "Model::", selected ? selected->GetName() : node.GetName());
    io.EndFieldWrite();
    io.WriteFieldBool("IsTheNodeInSet", node.mIsTheNodeInSet);
    WriteIndexList(io, "VertexIndexArray", node.mVertexIndexArray);
    WriteIndexList(io, "EdgeIndexArray", node.mEdgeIndexArray);
    WriteIndexList(io, "PolygonIndexArray", node.mPolygonIndexArray);
}

void OzmReadSelectionNodeFields(OzmIO& io, OzmSelectionNode& node)
{
    node.mIsTheNodeInSet = io.ReadFieldBool("IsTheNodeInSet", false);
    ReadIndexList(io, "VertexIndexArray", node.mVertexIndexArray);
    ReadIndexList(io, "EdgeIndexArray", node.mEdgeIndexArray);
    ReadIndexList(io, "PolygonIndexArray", node.mPolygonIndexArray);
}

void OzmWriteSelectionSetMembers(OzmIO& io, OzmSelectionSet& set)
{
    io.WriteFieldInt("NbMembers", set.GetSrcObjectCount());
    OzmArray<OzmSelectionNode*> nodes;
    OzmArray<OzmObject*> objects;
    set.GetSelectionNodesAndDirectObjects(nodes, objects);
    for (int n = 0; n < nodes.GetCount(); ++n)
    {
        io.BeginFieldWrite("Member");
        OzmWritePrefixedName(io, "SelectionNode::", nodes.GetAt(n)->GetName());
        io.EndFieldWrite();
    }
    for (int o = 0; o < objects.GetCount(); ++o)
    {
        io.BeginFieldWrite("Member");
        OzmWritePrefixedName(io, "Model::", objects.GetAt(o)->GetName());
        io.EndFieldWrite();
    }
}
