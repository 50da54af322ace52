/*
 * Passes single layer elements between Python and the SDK as raw memory. An element going out is
 * copied into a block owned by a pointer object of a type built at first use, which frees the
 * block when it dies. An element coming in is handed to an address holder along with the array's
 * data type and item size.
 */
#include "sipAPIozm.h"

#include <cstdint>
#include <cstring>

#include "geometry/layer_element_array.h"
#include "glue/arguments.h"
#include "glue/layer_array_wrap.h"
#include "glue/property_value_wrap.h"

namespace {
// A subtype of sip.voidptr with one more slot, placed after the base's
// fields, holding the block it owns.
PyTypeObject* sOwnedType = nullptr;
Py_ssize_t sBlockOffset = 0;

// Valid only for instances of the owned type, whose creation sets the offset; the slot lies past
// the end of a plain sip.voidptr.
void** BlockSlot(PyObject* self)
{
    return reinterpret_cast<void**>(reinterpret_cast<char*>(self) + sBlockOffset);
}

void Dealloc(PyObject* self)
{
    PyTypeObject* type = Py_TYPE(self);
    PyMem_Free(*BlockSlot(self));
    type->tp_free(self);
    // An instance of a type made at run time holds a reference to that type, given back once the
    // instance's memory is freed.
    Py_DECREF(type);
}

PyTypeObject* OwnedType()
{
    if (sOwnedType) return sOwnedType;
    PyTypeObject* base = sipVoidPtr_Type;
    // Rounds the base size up to pointer alignment: with 8-byte pointers, 44 becomes 51 and then
    // 48, while 40 stays 40. The instance size below adds one pointer to this.
    sBlockOffset = (base->tp_basicsize + Py_ssize_t(alignof(void*)) - 1) & ~(Py_ssize_t(alignof(void*)) - 1);
    PyType_Slot slots[] = {
        {Py_tp_dealloc, reinterpret_cast<void*>(&Dealloc)},
        {Py_tp_doc, const_cast<char*>("A sip.voidptr that owns the item it designates.")},
        {0, nullptr},
    };
    PyType_Spec spec = {"ozm.OwnedItemPointer", int(sBlockOffset + Py_ssize_t(sizeof(void*))), 0, Py_TPFLAGS_DEFAULT,
                        slots};
    PyObject* bases = PyTuple_Pack(1, reinterpret_cast<PyObject*>(base));
    if (!bases) return nullptr;
    sOwnedType = reinterpret_cast<PyTypeObject*>(PyType_FromSpecWithBases(&spec, bases));
    Py_DECREF(bases);
    return sOwnedType;
}
}  // namespace

PyObject* ozmOwnedItemPointer(const void* item, size_t size)
{
    PyTypeObject* type = OwnedType();
    if (!type) return nullptr;
    // At least one byte, so that the address is never null.
    void* block = PyMem_Calloc(1, size ? size : 1);
    if (!block) return PyErr_NoMemory();
    // Without an item the block stays zeroed.
    if (item && size) std::memcpy(block, item, size);
    // The base constructor takes the address as an integer, and the true size, so an empty item
    // still reports 0 although its block has one byte.
    PyObject* pointer = PyObject_CallFunction(reinterpret_cast<PyObject*>(type), "Kn",
                                              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(block)),
                                              static_cast<Py_ssize_t>(size));
    if (!pointer)
    {
        // The slot was never filled, so no deallocation will free the block.
        PyMem_Free(block);
        return nullptr;
    }
    *BlockSlot(pointer) = block;
    return pointer;
}

// The pointer must come from the function above, as its type is not checked here; the address
// lasts only as long as that object.
void* ozmOwnedItemAddress(PyObject* pointer)
{
    return *BlockSlot(pointer);
}

bool ozmTakeItem(OzmValueAddress& address, PyObject* args, const void* converted, const OzmLayerElementArray& array)
{
    return address.Take(ozmAddressArgument(args), const_cast<void*>(converted), array.GetDataType(),
                        array.GetItemSize(), false);
}
