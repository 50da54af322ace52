#pragma once
// Node slots: the OzmNode* member (mNode) of a value that scripts own, such
// as a character link, a control-set link or an effector
// (python/sip/animation/character.sip, control_set.sip). A node may be
// destroyed while a value names it. The value's wrapper keeps the wrapper of
// the node it last saw in the slot and that node's address; the module
// detaches a node's wrappers when the node goes, so a kept wrapper that lost
// its address while the slot still holds that address tells that the node
// is gone, and the slot then reads as None and is cleared. Included through
// the module's header code, after the SIP API.

class OzmNode;

// The node held in slot as a Python object: None when there is none, or when
// the node the value's wrapper last saw there has gone.
PyObject* ozmNodeSlotRead(PyObject* valueWrapper, OzmNode*& slot);

// Notes the node slot holds now, so that its going can be told later.
void ozmNodeSlotRemember(PyObject* valueWrapper, OzmNode* slot);

// Stores value, an OzmNode or None, in slot: the pointer only, the node is
// not told. Non-zero with a Python exception set when value is neither.
int ozmNodeSlotWrite(PyObject* valueWrapper, OzmNode*& slot, PyObject* value);

// A new copy of source for the wrapper self: a copy of a value whose node has
// gone holds no node either.
template <class T>
T* ozmNodeSlotCopy(PyObject* self, PyObject* sourceWrapper, const T& source)
{
    PyObject* node = ozmNodeSlotRead(sourceWrapper, const_cast<T&>(source).mNode);
    Py_XDECREF(node);
    PyErr_Clear();
    T* copy = new T(source);
    ozmNodeSlotRemember(self, copy->mNode);
    return copy;
}

// found, the answer of an SDK call that filled value (null when the caller
// asked for none): the node it holds now is noted.
template <class T>
bool ozmNodeSlotFilled(PyObject* valueWrapper, const T* value, bool found)
{
    if (found && value) ozmNodeSlotRemember(valueWrapper, value->mNode);
    return found;
}
