/*
 * Detects that a node named by a value's slot was destroyed, without touching the node. Writing or
 * remembering stores a pair of node wrapper and address on the value's wrapper. Reading checks
 * that pair against the slot first, then records the node afresh if it still stands.
 */
#include "sipAPIozm.h"

#include "glue/node_slot.h"

#include <cstdint>

#include "scenegraph/node.h"

namespace {

// The value's wrapper keeps the pair (node wrapper or None, node address)
// under this key.
const int kNodeSlotKey = 0x7f22;

}  // namespace

void ozmNodeSlotRemember(PyObject* valueWrapper, OzmNode* slot)
{
    if (!valueWrapper || valueWrapper == Py_None) return;
    PyObject* pair = NULL;
    if (slot)
    {
        PyObject* wrapper = sipConvertFromType(slot, sipType_OzmNode, NULL);
        if (!wrapper)
        {
            PyErr_Clear();
            return;
        }
        // N gives the wrapper's reference to the pair, so it is not released separately.
        pair = Py_BuildValue("(NK)", wrapper, (unsigned long long)(uintptr_t)slot);
    }
    else
    {
        pair = Py_BuildValue("(OK)", Py_None, 0ULL);
    }
    if (!pair)
    {
        PyErr_Clear();
        return;
    }
    sipKeepReference(valueWrapper, kNodeSlotKey, pair);
    Py_DECREF(pair);
}

PyObject* ozmNodeSlotRead(PyObject* valueWrapper, OzmNode*& slot)
{
    if (slot)
    {
        PyObject* pair = valueWrapper ? sipGetReference(valueWrapper, kNodeSlotKey) : NULL;
        // The pair counts only while its address equals the slot's; if the slot was changed
        // without remembering, a dead kept wrapper says nothing about the new node.
        if (pair && PyTuple_Check(pair) && PyTuple_GET_SIZE(pair) == 2 &&
            PyLong_AsUnsignedLongLong(PyTuple_GET_ITEM(pair, 1)) == (unsigned long long)(uintptr_t)slot)
        {
            PyObject* node = PyTuple_GET_ITEM(pair, 0);
            if (PyObject_TypeCheck(node, sipSimpleWrapper_Type) &&
                sipGetAddress(reinterpret_cast<sipSimpleWrapper*>(node)) == NULL)
                slot = nullptr;
        }
        Py_XDECREF(pair);
        PyErr_Clear();
    }
    if (!slot) Py_RETURN_NONE;
    ozmNodeSlotRemember(valueWrapper, slot);
    return sipConvertFromType(slot, sipType_OzmNode, NULL);
}

int ozmNodeSlotWrite(PyObject* valueWrapper, OzmNode*& slot, PyObject* value)
{
    int error = 0;
    OzmNode* node = nullptr;
    if (value != Py_None)
    {
        int state = 0;
        node = reinterpret_cast<OzmNode*>(
            sipForceConvertToType(value, sipType_OzmNode, NULL, SIP_NOT_NONE, &state, &error));
    }
    // A failed conversion returns before the slot or the kept pair changes.
    if (error) return error;
    slot = node;
    ozmNodeSlotRemember(valueWrapper, node);
    return 0;
}
